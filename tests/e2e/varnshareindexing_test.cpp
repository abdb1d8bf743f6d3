// The real Varn program indexing one flat folder of 100,000 small MP3 files
// from a fresh start (no attribute cache yet), as a download folder is
// shared: peers who keep asking for its shared-file list meanwhile each get
// the whole list, once for each build of it, and their requests share
// builds of the list instead of costing one each, also a thousand repeats
// from one peer that leaves and from one that reads; and a termination
// signal early in the indexing ends the program within seconds, the
// attributes read so far and its other files saved.
//
// Every wait is for real socket traffic on 127.0.0.1 or the program's
// output, and bounded in time.
#include "bench/mp3library.h"
#include "tests/e2e/programpaths.h"
#include "wiretestsupport.h"

#include <QDataStream>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using e2e::Framed;
using e2e::PeerInit;
using e2e::PM_GET_SHARED_FILE_LIST;
using e2e::PM_SHARED_FILE_LIST;
using e2e::SM_SET_WAIT_PORT;
using e2e::U32;
using e2e::Wire;

constexpr int kFlatFiles = 100000;

// What a shared-file list holds: its folders, its files, and how many of
// them carry attributes (were indexed when the list was written). Folders
// -1 when the list cannot be read.
struct ListSummary {
    int folders = -1;
    int files = 0;
    int withAttributes = 0;
};

ListSummary Summarize(const QByteArray& compressed)
{
    ListSummary summary;
    // qUncompress wants the size first (big-endian) and grows past it.
    const QByteArray list = qUncompress(QByteArray("\x01\x00\x00\x00", 4) + compressed);
    QDataStream in(list);
    in.setByteOrder(QDataStream::LittleEndian);
    auto skipText = [&in] {
        quint32 length = 0;
        in >> length;
        return in.skipRawData(int(length)) == int(length);
    };
    quint32 folders = 0;
    in >> folders;
    for (quint32 f = 0; f < folders; ++f) {
        quint32 files = 0;
        if (!skipText())
            return ListSummary();
        in >> files;
        for (quint32 i = 0; i < files; ++i) {
            quint8 code = 0;
            quint64 size = 0;
            quint32 pairs = 0;
            in >> code;
            if (code != 1 || !skipText())
                return ListSummary();
            in >> size;
            if (!skipText())
                return ListSummary();
            in >> pairs;
            if (in.skipRawData(int(8 * pairs)) != int(8 * pairs) || in.status() != QDataStream::Ok)
                return ListSummary();
            ++summary.files;
            summary.withAttributes += pairs > 0 ? 1 : 0;
        }
    }
    summary.folders = in.status() == QDataStream::Ok ? int(folders) : -1;
    return summary;
}

// The last "Indexing <file> (<indexed>/<found>)" the status bar showed
// among the lines read so far, as (indexed, found); (-1, -1) when none.
std::pair<int, int> LastIndexingStatus(const std::string& transcript)
{
    const std::string prefix = "status Indexing ";
    const size_t at = transcript.rfind(prefix);
    if (at == std::string::npos)
        return {-1, -1};
    const size_t end = transcript.find('\n', at);
    const std::string line = transcript.substr(at, end == std::string::npos ? std::string::npos : end - at);
    const size_t open = line.rfind('(');
    const size_t slash = line.rfind('/');
    if (open == std::string::npos || slash == std::string::npos || slash < open)
        return {-1, -1};
    return {std::atoi(line.c_str() + open + 1), std::atoi(line.c_str() + slash + 1)};
}

class VarnShareIndexingTest : public e2e::VarnServerTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(e2e::VarnServerTest::SetUp());
        m_folder = m_root.filePath("Downloads");
        ASSERT_TRUE(bench::WriteFlatMp3Folder(m_folder.toStdString(), kFlatFiles));
        // A first start makes the account; then the folder is shared in the
        // saved files, and Varn starts from them without an attribute cache.
        ASSERT_NO_FATAL_FAILURE(e2e::MakeVarnAccount(MARLPINE_VARN, m_environment, m_port));
        m_saved = m_root.filePath("config") + "/MarlPine";
        ASSERT_NO_FATAL_FAILURE(e2e::WriteFile(m_saved + "/shared.cfg", e2e::VarnSharedFolders({{m_folder, 0}})));
        ASSERT_FALSE(QFile::exists(m_saved + "/attributes.cfg"));
        ASSERT_NO_FATAL_FAILURE(
            e2e::StartVarn(m_varn, MARLPINE_VARN, e2e::WithFreedMemoryReturned(m_environment), m_port));
    }

    void TearDown() override
    {
        if (m_varn.IsRunning())
            EXPECT_TRUE(m_varn.Quit()) << m_varn.Transcript();
    }

    // Logs a stranger in at the server, and asks it for Varn's listening
    // port as a stranger does; 0 when none came.
    quint16 VarnPeerPort(Wire& server, const QByteArray& user, quint16 ownPort)
    {
        if (!server.Connect(m_port) || !e2e::WireLogIn(server, user, "pw2"))
            return 0;
        server.Send(SM_SET_WAIT_PORT, U32(ownPort) + U32(0) + U32(0));
        return e2e::WirePeerPort(server, "alice");
    }

    // Waits until the status bar shows the indexing under way, at least
    // `indexed` files in; the (indexed, found) shown, or (-1, -1).
    std::pair<int, int> WaitForIndexing(int indexed)
    {
        const QByteArray line = m_varn.WaitForLine([&](const QByteArray& l) {
            return l.startsWith("status Indexing ") && LastIndexingStatus(l.toStdString() + "\n").first >= indexed;
        });
        return line.isNull() ? std::make_pair(-1, -1) : LastIndexingStatus(line.toStdString() + "\n");
    }

    QString m_folder, m_saved;
    e2e::Child m_varn{"Varn"};
};

// Three peers each ask for the list twenty times at once, twice over, while
// the attributes of the folder's files are merged one after another: every
// asker gets a whole list, no earlier in the indexing than the one answered
// before it on its connection, and never one build twice, however often it
// asked; so the askers share a few builds of the list: a build for each ask
// would have the window thread write, and the sharing thread hold, 7 MB per
// ask.
TEST_F(VarnShareIndexingTest, PeersAskingForTheListDuringTheFirstIndexingShareItsBuilds)
{
    constexpr int kPeers = 3;
    constexpr int kAsksAtOnce = 20;
    constexpr int kRounds = 2;
    ASSERT_TRUE(m_varn.WaitForExact("status Logged in as alice")) << m_varn.Transcript();
    const std::pair<int, int> started = WaitForIndexing(1);
    ASSERT_EQ(started.second, kFlatFiles) << m_varn.Transcript();

    // The peers find Varn's port through the server, as a stranger does.
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    Wire server;
    const quint16 varnPort = VarnPeerPort(server, "mallory", listener.serverPort());
    ASSERT_NE(varnPort, 0) << m_server.Transcript() << m_varn.Transcript();
    std::vector<std::unique_ptr<Wire>> peers;
    for (int p = 0; p < kPeers; ++p) {
        peers.push_back(std::make_unique<Wire>());
        ASSERT_TRUE(peers.back()->Connect(varnPort));
        peers.back()->Send(PeerInit("browser" + QByteArray::number(p), "P"));
    }

    std::map<QByteArray, ListSummary> summaries;
    std::vector<std::vector<QByteArray>> lists(kPeers);
    std::vector<int> lastIndexed(kPeers, 0);
    int firstIndexed = -1;
    // The peer's next list, which must be whole and no older than the one
    // before it; its summary, folders -1 when none came.
    auto next = [&](int p) {
        const QByteArray reply = peers[size_t(p)]->NextWithCode(PM_SHARED_FILE_LIST);
        if (reply.isNull())
            return ListSummary();
        // Those of one build are the same bytes: each is read once.
        auto known = summaries.find(reply);
        if (known == summaries.end())
            known = summaries.emplace(reply, Summarize(reply)).first;
        const ListSummary list = known->second;
        EXPECT_EQ(list.folders, 1) << "peer " << p << ", list " << lists[size_t(p)].size();
        EXPECT_EQ(list.files, kFlatFiles) << "peer " << p << ", list " << lists[size_t(p)].size();
        EXPECT_GE(list.withAttributes, lastIndexed[size_t(p)]) << "an older list after a newer one";
        lastIndexed[size_t(p)] = list.withAttributes;
        if (firstIndexed < 0)
            firstIndexed = list.withAttributes;
        lists[size_t(p)].push_back(reply);
        return list;
    };
    for (int round = 0; round < kRounds; ++round) {
        // Once the index has moved on from every list read so far: a list
        // kept from before would be sent again, rightly, to a peer that
        // asks after it came.
        const int newest = *std::max_element(lastIndexed.begin(), lastIndexed.end());
        if (round > 0 && newest < kFlatFiles)
            ASSERT_GT(WaitForIndexing(newest + 1).first, newest) << m_varn.Transcript();
        const QByteArray asks = QByteArray(Framed(U32(PM_GET_SHARED_FILE_LIST))).repeated(kAsksAtOnce);
        for (auto& peer : peers)
            peer->SendRaw(asks);
        // A list answers the round (or the one before, whose builds may
        // still have been under way).
        for (int p = 0; p < kPeers; ++p)
            ASSERT_EQ(next(p).folders, 1) << "round " << round << ", peer " << p << "\n" << m_varn.Transcript();
    }
    for (int p = 0; p < kPeers; ++p) {
        const std::vector<QByteArray>& got = lists[size_t(p)];
        EXPECT_EQ(std::set<QByteArray>(got.begin(), got.end()).size(), got.size())
            << "peer " << p << " got a build twice";
    }
    // The lists were asked for while the index changed.
    EXPECT_LT(firstIndexed, kFlatFiles);
    EXPECT_GT(summaries.size(), 1u);
    EXPECT_TRUE(m_varn.IsRunning());
}

// Two peers each ask for the list a thousand times at once while the
// first indexing runs: one leaves at once, though the server still knows
// its address (a port nobody listens on), so that its answers wait in
// Varn while it tries to reach it; the other stays and reads, and asks once
// more when more files are indexed than its first list holds. Each gets
// one answer per build it waited for, however often it asked, so the
// reader's next list is another build; and Varn's memory stays where the
// indexing takes it: answers held for every repeat would add a list's size
// a thousand times over.
TEST_F(VarnShareIndexingTest, APeerRepeatingItsAskDuringTheFirstIndexingGetsOneAnswerPerBuildInBoundedMemory)
{
    constexpr int kRepeats = 1000;
    ASSERT_TRUE(m_varn.WaitForExact("status Logged in as alice")) << m_varn.Transcript();
    ASSERT_EQ(WaitForIndexing(1).second, kFlatFiles) << m_varn.Transcript();
    const qint64 pid = m_varn.ProcessId();
    ASSERT_GT(pid, 0);

    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    Wire server;
    const quint16 varnPort = VarnPeerPort(server, "reader", listener.serverPort());
    ASSERT_NE(varnPort, 0) << m_server.Transcript() << m_varn.Transcript();
    // The leaver's address at the server: a port that was free a moment ago.
    quint16 goneInPort = 0;
    {
        QTcpServer gone;
        ASSERT_TRUE(gone.listen(QHostAddress::LocalHost, 0));
        goneInPort = gone.serverPort();
    }
    Wire leaverAtServer;
    ASSERT_NE(VarnPeerPort(leaverAtServer, "leaver", goneInPort), 0) << m_server.Transcript();

    const qint64 before = e2e::StatusKiB(pid, "VmRSS");
    ASSERT_GT(before, 0);
    ASSERT_NO_FATAL_FAILURE(e2e::ResetPeakMemory(pid));
    const QByteArray asks = QByteArray(Framed(U32(PM_GET_SHARED_FILE_LIST))).repeated(kRepeats);
    {
        Wire leaver;
        ASSERT_TRUE(leaver.Connect(varnPort));
        leaver.Send(PeerInit("leaver", "P"));
        leaver.SendRaw(asks);
        leaver.Close();
    }
    Wire reader;
    ASSERT_TRUE(reader.Connect(varnPort));
    reader.Send(PeerInit("reader", "P"));
    reader.SendRaw(asks);

    // The reader's first list, written while the index changed; its next
    // comes from a later build, whether it waited for one since its repeats
    // or only for the one its last request begins.
    const QByteArray first = reader.NextWithCode(PM_SHARED_FILE_LIST);
    ASSERT_FALSE(first.isNull()) << m_varn.Transcript();
    const ListSummary firstList = Summarize(first);
    ASSERT_LT(firstList.withAttributes, kFlatFiles) << "the indexing ended before the list was written";
    ASSERT_GT(WaitForIndexing(firstList.withAttributes + 1).first, firstList.withAttributes) << m_varn.Transcript();
    reader.Send(U32(PM_GET_SHARED_FILE_LIST));
    const QByteArray second = reader.NextWithCode(PM_SHARED_FILE_LIST);
    ASSERT_FALSE(second.isNull()) << m_varn.Transcript();
    const ListSummary secondList = Summarize(second);
    const qint64 peak = e2e::StatusKiB(pid, "VmHWM");

    std::cout << "the reader's lists hold " << firstList.withAttributes << " and " << secondList.withAttributes
              << " files' attributes; resident " << before / 1024 << " MiB before the requests, at most " << peak / 1024
              << " MiB since" << std::endl;
    for (const ListSummary& list : {firstList, secondList}) {
        EXPECT_EQ(list.folders, 1);
        EXPECT_EQ(list.files, kFlatFiles);
    }
    EXPECT_TRUE(second != first) << "one build answered the reader twice";
    EXPECT_GE(secondList.withAttributes, firstList.withAttributes);
    // The indexing itself takes Varn's memory up by less; a list costs
    // several MiB, a thousand of them gigabytes.
    EXPECT_LT(peak - before, 768 * 1024) << "KiB before " << before << ", peak since " << peak;
    EXPECT_TRUE(m_varn.IsRunning());
}

// The signal comes once the indexing is under way, with nearly all of the
// folder still to read: the program ends normally within seconds, without
// reading the rest of the folder, its attribute cache holds every file it
// indexed, and the files a quit saves are written again.
TEST_F(VarnShareIndexingTest, ATerminationSignalEarlyInTheFirstIndexingEndsWithinSecondsWithItsStateSaved)
{
    const std::pair<int, int> shown = WaitForIndexing(100);
    ASSERT_EQ(shown.second, kFlatFiles) << m_varn.Transcript();
    ASSERT_LT(shown.first, kFlatFiles / 2) << "the indexing is nearly done already";

    const QDateTime signalled = QDateTime::currentDateTime();
    QElapsedTimer ending;
    ending.start();
    EXPECT_TRUE(m_varn.Terminate()) << m_varn.Transcript();
    const qint64 endedMs = ending.elapsed();
    std::cout << "ended " << endedMs << " ms after the signal, " << shown.first << " files indexed before it"
              << std::endl;
    // Generous for a loaded machine under the sanitizers: the program ends
    // within a second or two, where reading the rest of the folder takes
    // more than twenty.
    EXPECT_LT(endedMs, 10000) << "the program read the rest of the folder first";

    // The attribute cache: a count, then the files. It holds at least what
    // the status bar showed indexed before the signal.
    QFile cache(m_saved + "/attributes.cfg");
    ASSERT_TRUE(cache.open(QIODevice::ReadOnly)) << "no attribute cache written";
    const QByteArray bytes = cache.readAll();
    ASSERT_GE(bytes.size(), 4);
    const quint32 cached = e2e::ToU32(bytes);
    const std::pair<int, int> last = LastIndexingStatus(m_varn.Transcript());
    EXPECT_GE(int(cached), last.first);
    EXPECT_LT(int(cached), kFlatFiles);
    // Written again as a quit writes them (the file system's clock may be
    // a tick behind).
    for (const char* file : {"shared.cfg", "login.cfg"}) {
        const QFileInfo saved(m_saved + "/" + file);
        EXPECT_TRUE(saved.exists()) << file;
        EXPECT_GE(saved.lastModified(), signalled.addMSecs(-50)) << file;
    }
}

} // namespace
