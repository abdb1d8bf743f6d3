// MarlpineQt's upload queue as its transfers window keeps it, against the
// local server and downloaders speaking the wire. While the server has not
// said again who is online, after it dropped her connection, the queued
// uploads of users online stay, through the half-minute clean-up and "Clear
// Complete and Aborted" alike, and are offered when the slot frees; a user
// the server said is offline loses his five minutes on. A user whose last
// upload went is no longer followed unless something else of hers holds him.
//
// The program is steered through its control channel. Where minutes must
// pass, its wall clock is moved forward (clockahead.c); its timers keep
// their pace, and the server tells when each half-minute comes, by the
// program's attempts to log in again while it keeps her out.
#include "tests/e2e/programpaths.h"
#include "tests/e2e/wiretestsupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace {

using e2e::Child;
using e2e::Contains;
using e2e::Str;
using e2e::ToU32;

constexpr quint32 PM_PLACE_IN_LINE = 44;
constexpr quint32 PM_PLACE_IN_LINE_REQUEST = 51;
constexpr quint32 SM_REMOVE_USER = 6;
constexpr quint32 SM_GET_OWN_PRIVILEGES_STATUS = 92;

// How far the program's clock moves at a time: the five minutes of the
// clean-up and a little more.
constexpr qint64 kFiveMinutesOn = 330;

// A user logged in at the server who speaks to alice over a messaging
// connection to her listening port.
struct Downloader {
    QByteArray name;
    e2e::Wire server;
    e2e::Wire peer;
};

class MarlpineQtUploadQueueTest : public e2e::DriverTest {
protected:
    // The server reads commands (drop, let-in) and prints alice's log-ins,
    // the users she asks it to report (5) or to stop reporting (6), her
    // question about her privileges (92), the last she asks at each log-in,
    // and the private messages she acknowledges (23).
    QStringList ServerOptions() const override
    {
        return {"--direct-search", "--quiet", "--commands", "--show-frames", "1,5,6,23,92"};
    }

    void SetUp() override
    {
        e2e::DriverTest::SetUp();
        // What the server prints may wait for the program's next half-minute.
        m_server.SetStepLimit(e2e::ControlledProgram::kPollLimitMs);
    }
    void TearDown() override
    {
        if (m_bobStarted) {
            EXPECT_TRUE(m_bob.Quit()) << m_bob.Transcript();
        }
        if (m_aliceStarted) {
            EXPECT_TRUE(m_alice.Terminate()) << m_alice.Transcript();
        }
    }

    // alice's program from stored data naming her account, with the
    // settings given, her wall clock movable; she shares the folder through
    // the options page and lists the users given through the user list.
    void StartAlice(const QList<QPair<QByteArray, QByteArray>>& settings, const QString& folder,
                    const QList<QByteArray>& listed = {})
    {
        m_clock.setFileName(m_root.filePath("clock-ahead"));
        ASSERT_TRUE(m_clock.open(QIODevice::ReadWrite));
        ASSERT_NO_FATAL_FAILURE(MoveClockAhead(0));
        const QList<QPair<QByteArray, QByteArray>> account{{"username", "alice"},
                                                           {"password", "alicepw"},
                                                           {"server_port", QByteArray::number(m_serverPort)},
                                                           {"use_upnp", "no"},
                                                           {"use_natpmp", "no"}};
        const QList<QPair<QByteArray, QByteArray>> ports = e2e::OwnListeningPorts();
        m_port = ports.first().second.toUShort();
        ASSERT_NO_FATAL_FAILURE(e2e::SeedProgramData(m_root.filePath("data"), account + ports + settings));
        QProcessEnvironment environment = m_environment;
        environment.insert("LD_PRELOAD", MARLPINE_CLOCK_AHEAD_LIBRARY);
        environment.insert("MARLPINE_CLOCK_AHEAD", m_clock.fileName());
        ASSERT_TRUE(m_alice.Start(MARLPINE_QT_BINARY, environment));
        m_aliceStarted = true;
        ASSERT_TRUE(m_alice.AskUntil({"title", "MainWindow"}, Contains("[alice]")));

        m_alice.Result({"tab", "MainWindow", "tabControl", "optionsTab"});
        m_alice.Result({"tab", "MainWindow", "optionsTabControl", "fileSharingOptionsTab"});
        m_alice.Result({"focus", "MainWindow", "sharedFoldersList"});
        ASSERT_TRUE(m_alice.AskUntil({"toolbar"}, [](const QString& bar) { return bar.contains("Share Folder"); }));
        m_alice.Result({"action", "Share Folder"});
        ASSERT_EQ(m_alice.WaitShown("AddSharedFolderDialog"), "Add Shared Folder") << m_alice.Transcript();
        m_alice.Result({"set", "AddSharedFolderDialog", "selectedFolderEdit", folder});
        m_alice.Result({"press", "AddSharedFolderDialog", "OK"});

        for (const QByteArray& user : listed) {
            m_alice.Result({"tab", "MainWindow", "tabControl", "tab_2"});
            m_alice.Result({"tab", "MainWindow", "userListTabs", "userListPage"});
            m_alice.Result({"focus", "MainWindow", "userListTree"});
            ASSERT_TRUE(m_alice.AskUntil({"toolbar"}, Contains("Add User")));
            m_alice.Result({"action", "Add User"});
            ASSERT_EQ(m_alice.WaitShown("AddUserDialog"), "Add User");
            m_alice.Result({"set", "AddUserDialog", "userNameEdit", QString::fromUtf8(user)});
            m_alice.Result({"click", "AddUserDialog", "addUserButton"});
            ASSERT_TRUE(m_alice.AskUntil({"text", "AddUserDialog", "statusEdit"}, Contains("User added to list.")));
            m_alice.Result({"invoke", "AddUserDialog", "close"});
        }

        // Her uploads, with the focus where their action bar shows.
        m_alice.Result({"tab", "MainWindow", "tabControl", "transfersTab"});
        m_alice.Result({"tab", "MainWindow", "transfersTabControl", "uploadsTab"});
    }

    void MoveClockAhead(qint64 seconds)
    {
        m_ahead += seconds;
        ASSERT_TRUE(m_clock.seek(0));
        ASSERT_EQ(m_clock.write(reinterpret_cast<const char*>(&m_ahead), sizeof m_ahead), qint64(sizeof m_ahead));
        ASSERT_TRUE(m_clock.flush());
    }

    // bob, run headless, finds the files alice shares whose names hold the
    // word: each as "<hex folder> <hex name> <size>", by name. A search
    // sent before her share is indexed gets no answer and is sent again.
    QMap<QByteArray, QByteArray> FindAliceFiles(const QByteArray& word, int count)
    {
        QMap<QByteArray, QByteArray> found;
        for (int attempt = 0; attempt < 5 && found.size() < count; ++attempt) {
            m_bob.Tell("search " + word.toHex());
            const QList<QByteArray> sent = m_bob.WaitForPrefix("searched ").split(' ');
            if (sent.size() != 3)
                break;
            const QByteArray prefix = "search-result-file alice " + sent[1] + " ";
            // Stops reading once all are found: another wait would only run out.
            while (found.size() < count) {
                const QByteArray line = m_bob.WaitForPrefix(prefix);
                if (line.isNull())
                    break;
                const QByteArray file = line.mid(prefix.size());
                found.insert(QByteArray::fromHex(file.split(' ').value(1)), file);
            }
        }
        EXPECT_EQ(found.size(), count) << m_bob.Transcript() << m_alice.Transcript();
        return found;
    }
    static std::vector<std::string> Names(const QList<QByteArray>& files)
    {
        std::vector<std::string> names;
        for (const QByteArray& file : files)
            names.push_back(file.toStdString());
        return names;
    }
    // A file as peers ask for it: the folder, a backslash, the name.
    static QByteArray Path(const QByteArray& found)
    {
        const QList<QByteArray> words = found.split(' ');
        return QByteArray::fromHex(words.value(0)) + '\\' + QByteArray::fromHex(words.value(1));
    }

    // A downloader logged in at the server.
    Downloader& LogIn(const QByteArray& name)
    {
        m_downloaders.emplace_back();
        Downloader& downloader = m_downloaders.back();
        downloader.name = name;
        EXPECT_TRUE(downloader.server.Connect(m_serverPort));
        EXPECT_TRUE(e2e::WireLogIn(downloader.server, name, name + "pw"));
        return downloader;
    }
    // The downloader connects to alice and asks her to queue the files.
    void AskToQueue(Downloader& downloader, const QList<QByteArray>& files)
    {
        if (!downloader.peer.IsOpen()) {
            ASSERT_TRUE(downloader.peer.Connect(m_port));
            downloader.peer.Send(e2e::PeerInit(downloader.name, "P"));
        }
        for (const QByteArray& file : files)
            downloader.peer.Send(e2e::PM_QUEUE_UPLOAD, Str(file));
    }

    // The files of those asked for that have a place in her queue, read up
    // to her answer to a request for her information, which she sends once
    // she has answered the rest.
    static std::vector<std::string> Placed(Downloader& downloader, const QList<QByteArray>& files)
    {
        for (const QByteArray& file : files)
            downloader.peer.Send(PM_PLACE_IN_LINE_REQUEST, Str(file));
        downloader.peer.Send(e2e::PM_USER_INFO_REQUEST, QByteArray());
        std::vector<std::string> placed;
        for (QByteArray body = downloader.peer.Next(); !body.isNull(); body = downloader.peer.Next()) {
            if (ToU32(body) == PM_PLACE_IN_LINE)
                placed.push_back(body.mid(8, int(ToU32(body, 4))).toStdString());
            if (ToU32(body) == e2e::PM_USER_INFO_REPLY)
                return placed;
        }
        ADD_FAILURE() << downloader.name.toStdString() << ": no answer to the request for her information";
        return placed;
    }

    // Presses "Clear Complete and Aborted" on her uploads list.
    void ClearCompleteAndAborted()
    {
        m_alice.Result({"focus", "MainWindow", "uploadsList"});
        ASSERT_TRUE(m_alice.AskUntil({"toolbar"}, Contains("Clear Complete and Aborted")));
        m_alice.Result({"action", "Clear Complete and Aborted"});
        // The action runs after its reply; a question after it is answered
        // once it ran.
        m_alice.Result({"toolbar"});
    }

    // Waits for the server to print a frame of alice's of the code, sent
    // as herself once logged in or, with the code of a log-in, as a
    // connection logging in as her; the frame's bytes after the code.
    QByteArray AliceSent(quint32 code)
    {
        const QByteArray line = m_server.WaitForLine([&](const QByteArray& l) { return IsAlices(l, code); });
        EXPECT_FALSE(line.isNull()) << m_alice.Transcript();
        return QByteArray::fromHex(line.split(' ').value(3));
    }
    static bool IsAlices(const QByteArray& line, quint32 code)
    {
        const QList<QByteArray> words = line.split(' ');
        if (words.value(0) != "frame" || words.value(2) != QByteArray::number(code))
            return false;
        return words.value(1) == "alice" ||
               (words.value(1).startsWith('#') && words.value(3).startsWith(Str("alice").toHex()));
    }

    e2e::ControlledProgram m_alice{"MarlpineQt alice"};
    bool m_aliceStarted = false;
    Child m_bob{"qt-peer-driver bob"};
    bool m_bobStarted = false;
    quint16 m_port = 0;
    QFile m_clock;
    qint64 m_ahead = 0;
    std::list<Downloader> m_downloaders;
};

// One upload slot, held by bob's steady download. fred, on her user list,
// and sam, a stranger, queue three files each and olga one; olga then logs
// out. The server drops alice's connection and keeps her out for a while;
// her clock moves five minutes on. The half-minute clean-up, then "Clear
// Complete and Aborted", run while she cannot know who is online: every
// upload keeps its place, also once she is back and the server has said
// fred and sam are online and olga is not. bob's download ends: fred's
// first file is offered. Five minutes on, olga's upload is gone, sam's
// stay.
TEST_F(MarlpineQtUploadQueueTest, QueuedUploadsOfUsersOnlineOutlastADroppedServerConnection)
{
    const QString folder = m_root.filePath("share/queue");
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        // Longer than the test lasts at bob's pace; its bytes are never
        // written to the disk.
        QFile big(folder + "/big download.bin");
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(qint64(1) << 30));
    }
    for (int i = 1; i <= 3; ++i)
        e2e::WriteFile(folder + QString("/song %1.mp3").arg(i), e2e::Content(100000, quint32(i)));

    // fred is online before she lists him.
    Downloader& fred = LogIn("fred");
    ASSERT_NO_FATAL_FAILURE(StartAlice({{"upload_slots", "1"},
                                        {"immediately_upload_small_files_enabled", "no"},
                                        {"clear_complete_aborted_uploads", "yes"},
                                        {"upload_speed_limit", "64"},
                                        {"upload_speed_limit_enabled", "yes"}},
                                       folder, {"fred"}));
    ASSERT_NO_FATAL_FAILURE(StartQtDriver(m_bob, "bob"));
    m_bobStarted = true;
    const QByteArray big = FindAliceFiles("download", 1).value("big download.bin");
    ASSERT_FALSE(big.isEmpty());
    QList<QByteArray> songs;
    for (const QByteArray& found : FindAliceFiles("song", 3))
        songs << Path(found);
    ASSERT_EQ(songs.size(), 3);
    m_bob.Tell("download alice " + big);
    ASSERT_FALSE(m_bob.WaitForPrefix("download-progress ").isNull()) << m_bob.Transcript() << m_alice.Transcript();

    ASSERT_NO_FATAL_FAILURE(AskToQueue(fred, songs));
    Downloader& sam = LogIn("sam");
    ASSERT_NO_FATAL_FAILURE(AskToQueue(sam, songs));
    Downloader& olga = LogIn("olga");
    ASSERT_NO_FATAL_FAILURE(AskToQueue(olga, songs.mid(0, 1)));
    EXPECT_EQ(Placed(fred, songs), Names(songs));
    EXPECT_EQ(Placed(sam, songs), Names(songs));
    ASSERT_EQ(Placed(olga, songs), Names(songs.mid(0, 1)));
    olga.server.Close();

    // The server drops her connection; her first attempt to log in again
    // comes at a half-minute, whose clean-up found everyone's status fresh.
    // Her clock moves on right after it, so that bob's download has made
    // progress on the new clock long before the next half-minute, which
    // would otherwise take it for stalled.
    m_server.Tell("drop alice");
    ASSERT_TRUE(m_server.WaitForExact("dropped alice")) << m_server.Transcript();
    AliceSent(e2e::SM_LOGIN);
    ASSERT_NO_FATAL_FAILURE(MoveClockAhead(kFiveMinutesOn));
    // At the next half-minute the statuses and entries are five minutes old.
    AliceSent(e2e::SM_LOGIN);
    EXPECT_EQ(Placed(fred, songs), Names(songs)) << m_alice.Transcript();
    EXPECT_EQ(Placed(sam, songs), Names(songs));
    EXPECT_EQ(Placed(olga, songs), Names(songs.mid(0, 1)));
    ASSERT_NO_FATAL_FAILURE(ClearCompleteAndAborted());
    EXPECT_EQ(Placed(fred, songs), Names(songs)) << m_alice.Transcript();
    EXPECT_EQ(Placed(sam, songs), Names(songs));
    EXPECT_EQ(Placed(olga, songs), Names(songs.mid(0, 1)));

    // Back in, she asks about them again: fred and sam are online, olga is
    // not.
    m_server.Tell("let-in alice");
    AliceSent(SM_GET_OWN_PRIVILEGES_STATUS);
    EXPECT_EQ(Placed(fred, songs), Names(songs)) << m_alice.Transcript();
    EXPECT_EQ(Placed(sam, songs), Names(songs));
    EXPECT_EQ(Placed(olga, songs), Names(songs.mid(0, 1)));

    // bob's download ends: the slot is free, and the first upload queued
    // is offered.
    EXPECT_TRUE(m_bob.Quit()) << m_bob.Transcript();
    m_bobStarted = false;
    const QByteArray offer = fred.peer.NextWithCode(e2e::PM_TRANSFER_REQUEST);
    ASSERT_GE(offer.size(), 12) << m_alice.Transcript();
    EXPECT_EQ(offer.mid(12, int(ToU32(offer, 8))).toStdString(), songs.first().toStdString());

    // Five minutes on, olga's upload goes at a half-minute; sam keeps his.
    ASSERT_NO_FATAL_FAILURE(MoveClockAhead(kFiveMinutesOn));
    QElapsedTimer waited;
    waited.start();
    while (!Placed(olga, songs).empty() && waited.elapsed() < e2e::ControlledProgram::kPollLimitMs)
        m_alice.WaitForOutput(500);
    EXPECT_EQ(Placed(olga, songs), std::vector<std::string>()) << m_alice.Transcript();
    EXPECT_EQ(Placed(sam, songs), Names(songs)) << m_alice.Transcript();
}

// dan and eve, strangers online, each queue a file, are offered it and
// refuse it; eve also writes to alice, whose chat with her holds her. "Clear
// Complete and Aborted" removes both refused uploads: alice tells the server
// to stop reporting dan, and not eve, and after her next log-in asks about
// eve again and not about dan.
TEST_F(MarlpineQtUploadQueueTest, AUserWhoseLastUploadWentIsNoLongerFollowedUnlessAChatHoldsHim)
{
    const QString folder = m_root.filePath("share/little");
    e2e::WriteFile(folder + "/tune.mp3", e2e::Content(100000, 7));
    ASSERT_NO_FATAL_FAILURE(
        StartAlice({{"upload_slots", "1"}, {"immediately_upload_small_files_enabled", "no"}}, folder));
    ASSERT_NO_FATAL_FAILURE(StartQtDriver(m_bob, "bob"));
    m_bobStarted = true;
    const QByteArray tune = Path(FindAliceFiles("tune", 1).value("tune.mp3"));
    ASSERT_FALSE(tune.isEmpty());

    Downloader& eve = LogIn("eve");
    eve.server.Send(e2e::SM_MESSAGE_USER, Str("alice") + Str("a tune for me?"));
    AliceSent(e2e::SM_MESSAGE_ACKED);
    for (const QByteArray& name : {QByteArray("eve"), QByteArray("dan")}) {
        Downloader& downloader = name == "eve" ? eve : LogIn(name);
        ASSERT_NO_FATAL_FAILURE(AskToQueue(downloader, {tune}));
        const QByteArray offer = downloader.peer.NextWithCode(e2e::PM_TRANSFER_REQUEST);
        ASSERT_GE(offer.size(), 8) << m_alice.Transcript();
        downloader.peer.Send(e2e::PM_TRANSFER_RESPONSE, offer.mid(4, 4) + '\0' + Str("Cancelled"));
        // Refused: the row shows the reason, and the slot is free again.
        ASSERT_TRUE(m_alice.AskUntil({"rows", "MainWindow", "uploadsList"}, [&](const QString& rows) {
            return rows.count("|Cancelled|") == (name == "eve" ? 1 : 2);
        }));
    }

    ASSERT_NO_FATAL_FAILURE(ClearCompleteAndAborted());
    EXPECT_EQ(AliceSent(SM_REMOVE_USER).mid(4).toStdString(), "dan") << m_alice.Transcript();

    m_server.Tell("drop alice");
    ASSERT_TRUE(m_server.WaitForExact("dropped alice")) << m_server.Transcript();
    m_server.Tell("let-in alice");
    std::vector<std::string> followed;
    const QByteArray asked = m_server.WaitForLine([&](const QByteArray& line) {
        const QList<QByteArray> words = line.split(' ');
        if (words.value(0) != "frame" || words.value(1) != "alice")
            return false;
        if (words.value(2) == "5" || words.value(2) == "6")
            followed.push_back((words.value(2) + " " + QByteArray::fromHex(words.value(3)).mid(4)).toStdString());
        return words.value(2) == QByteArray::number(SM_GET_OWN_PRIVILEGES_STATUS);
    });
    ASSERT_FALSE(asked.isNull()) << m_alice.Transcript();
    std::sort(followed.begin(), followed.end());
    EXPECT_EQ(followed, std::vector<std::string>{"5 eve"}) << m_alice.Transcript();
}

} // namespace
