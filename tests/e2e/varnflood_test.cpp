// The real Varn program under the load of many connections, started as a
// desktop session starts it: with an open-file limit of 1,024, soft and
// hard. A stranger logged in to the local server opens 1,100 connections
// to Varn's listening port that identify themselves or say nothing, and
// holds them: a search the server hands over is still answered, over a
// connection Varn opens to the searcher. Two dozen connections from one
// address, each part-way through a frame of the largest size, leave Varn's
// memory within 256 MiB of where it was, and a fresh peer is answered. With
// its frame budget full of frames that stopped, two honest peers' answers
// arriving at their pace still come whole, and so does a slow answer beside
// frames that fill the budget while they trickle slower, or that open with a
// burst and return each time they are closed.
//
// Every wait is for real socket traffic on 127.0.0.1 and bounded in time.
#include "pacedpeertestsupport.h"
#include "tests/e2e/programpaths.h"
#include "wiretestsupport.h"

#include <QTcpServer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// How long the slow answer beside the holders may take at the most: a
// fail-safe.
constexpr int kSlowAnswerLimitMs = 150000;

using e2e::Framed;
using e2e::PeerInit;
using e2e::PM_USER_INFO_REPLY;
using e2e::PM_USER_INFO_REQUEST;
using e2e::SM_FILE_SEARCH;
using e2e::SM_SET_WAIT_PORT;
using e2e::Str;
using e2e::U32;
using e2e::Wire;

constexpr int kIdleConnections = 1100;
constexpr int kPartialFrames = 24;
constexpr quint32 kLargestFrame = 0x9FFFFF;

// Plain sockets for the many connections: each writes what it is given at
// once and is never read.
class RawConnections {
public:
    ~RawConnections()
    {
        for (int fd : m_fds)
            close(fd);
    }
    // Opens count connections to the port, a few dozen under way at a time,
    // each sending first what first() gives for it (nothing when empty);
    // how many are open when all are done or the time is up. From the given
    // loopback address (host order) when one is given.
    int Open(quint16 port, int count, const std::function<QByteArray(int)> &first = nullptr, quint32 from = 0)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::vector<pollfd> pending;
        QElapsedTimer clock;
        clock.start();
        int next = 0;
        while ((next < count || !pending.empty()) && clock.elapsed() < 3 * e2e::kStepMs) {
            while (next < count && pending.size() < 32) {
                const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
                if (fd < 0)
                    return Count();
                if (from != 0) {
                    sockaddr_in source{};
                    source.sin_family = AF_INET;
                    source.sin_addr.s_addr = htonl(from);
                    if (bind(fd, reinterpret_cast<const sockaddr *>(&source), sizeof source) != 0) {
                        close(fd);
                        return Count();
                    }
                }
                const int rc = connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
                if (rc != 0 && errno != EINPROGRESS) {
                    close(fd);
                    continue;
                }
                pending.push_back(pollfd{fd, POLLOUT, 0});
                m_first.push_back(next++);
            }
            if (poll(pending.data(), pending.size(), 100) <= 0)
                continue;
            for (size_t i = pending.size(); i-- > 0;) {
                if (pending[i].revents == 0)
                    continue;
                const int fd = pending[i].fd;
                const int index = m_first[i];
                int error = 0;
                socklen_t length = sizeof error;
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
                pending.erase(pending.begin() + long(i));
                m_first.erase(m_first.begin() + long(i));
                if (error != 0) {
                    close(fd);
                    continue;
                }
                fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) & ~O_NONBLOCK);
                m_fds.push_back(fd);
                if (first)
                    Write(fd, first(index));
            }
        }
        for (const pollfd &p : pending)
            close(p.fd);
        m_first.clear();
        return Count();
    }
    int Fd(int i) const { return m_fds[size_t(i)]; }
    // How many the other side has closed.
    int Closed() const
    {
        int closed = 0;
        for (int fd : m_fds) {
            char byte = 0;
            const ssize_t got = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
            closed += got == 0 || (got < 0 && (errno == ECONNRESET || errno == EPIPE)) ? 1 : 0;
        }
        return closed;
    }
    int Count() const { return int(m_fds.size()); }

    // Writes the bytes whole; false when the other end ended the
    // connection first.
    static bool Write(int fd, const QByteArray &bytes)
    {
        qint64 done = 0;
        while (done < bytes.size()) {
            const ssize_t n = send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }

private:
    std::vector<int> m_fds;
    std::vector<int> m_first; // the index of each connection under way
};

class VarnFloodTest : public e2e::VarnServerTest {
protected:
    void SetUp() override
    {
        // This test holds many connections itself.
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        ASSERT_GE(limit.rlim_max, rlim_t(2 * kIdleConnections + 256)) << "the test needs more descriptors";
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);

        ASSERT_NO_FATAL_FAILURE(e2e::VarnServerTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(e2e::WriteFile(m_root.filePath("Public/bluegrove song.txt"), "a public song"));

        // A first start makes the account; then the folder is shared in the
        // saved files, and Varn starts from them as a session would, with
        // the open-file limit of 1,024.
        ASSERT_NO_FATAL_FAILURE(e2e::MakeVarnAccount(MARLPINE_VARN, m_environment, m_port));
        ASSERT_NO_FATAL_FAILURE(e2e::WriteFile(m_root.filePath("config") + "/MarlPine/shared.cfg",
                                               e2e::VarnSharedFolders({{m_root.filePath("Public"), 0}})));
        // Frames refused part-way are freed, not kept: resident is held.
        QProcessEnvironment environment = e2e::WithFreedMemoryReturned(m_environment);
        environment.insert("MARLPINE_SERVER_PORT", QString::number(m_port));
        environment.insert("MARLPINE_TEST_DRIVE", "1");
        ASSERT_TRUE(m_varn.Start("/bin/sh", {"-c", "ulimit -Sn 1024 && ulimit -Hn 1024 && exec \"$0\"", MARLPINE_VARN},
                                 environment));
        ASSERT_TRUE(m_varn.WaitForExact("ready")) << m_varn.Transcript();
        ASSERT_TRUE(m_varn.WaitForExact("status Logged in as alice")) << m_varn.Transcript();

        // The stranger logs in, tells the server where it listens, and
        // finds Varn's listening port.
        ASSERT_TRUE(m_listener.listen(QHostAddress::LocalHost, 0));
        ASSERT_TRUE(m_serverLink.Connect(m_port));
        ASSERT_TRUE(e2e::WireLogIn(m_serverLink, "mallory", "pw2")) << m_server.Transcript();
        m_serverLink.Send(SM_SET_WAIT_PORT, U32(m_listener.serverPort()) + U32(0) + U32(0));
        m_varnPort = e2e::WirePeerPort(m_serverLink, "alice");
        ASSERT_NE(m_varnPort, 0) << m_varn.Transcript();
    }

    void TearDown() override { EXPECT_TRUE(m_varn.Quit()) << m_varn.Transcript(); }

    std::string Transcripts() { return m_varn.Transcript() + m_server.Transcript(); }

    // Asks Varn for carol's user information, which carol sends at her slow
    // pace while holders keep Varn busy and its frame budget full. Varn
    // reads each connection in its turn: while a byte of carol's waits for
    // it, it reads at most a few turns' worth of each of the holders'
    // connections, seen from the wire, however slow the machine. And the
    // answer comes whole, with its picture of that size, over the connection
    // it began on. holdersRead() tells what Varn read of the holders'
    // connections so far, closedNow() how many of them it closed.
    void ExpectSlowAnswerInTurn(e2e::PacedAnswerer &carol, const char *pictureSize, int connections,
                                const e2e::StarvationWatch::Others &holdersRead, int closedBefore,
                                const std::function<int()> &closedNow)
    {
        e2e::StarvationWatch watch([&carol](const e2e::WireReads &wire, int64_t *arrived,
                                            int64_t *read) { return carol.ReadByProgram(wire, arrived, read); },
                                   holdersRead);
        // Her address from the server and the answer wait behind all that
        // work: on a machine that the rest of the run keeps busy, it was
        // seen to start 50 s late. The time is only a fail-safe.
        m_varn.SetStepLimit(kSlowAnswerLimitMs);
        m_varn.Tell("userinfo carol");
        const QByteArray info =
            m_varn.WaitForEvent([](const QByteArray &line) { return line.startsWith("userinfo carol "); });
        EXPECT_LE(watch.MostReadPastHer(), e2e::StarvationWatch::kTurnBytes * connections)
            << "Varn read that many bytes of the holders' while one of carol's waited";
        EXPECT_TRUE(info.startsWith("userinfo carol description carol on a slow line|") &&
                    info.endsWith(QByteArray("|picture ") + pictureSize))
            << "user info: " << carol.Written() << " bytes sent, " << watch.HersRead() << " read by Varn, cut "
            << carol.Cut() << "; " << info.toStdString();
        EXPECT_FALSE(carol.Cut());
        EXPECT_EQ(carol.Requests(), 1);
        std::cout << "holders closed: " << closedBefore << " before the answer, " << closedNow() - closedBefore
                  << " while it came in " << carol.SendingMs() << " ms; while a byte of carol's waited, Varn read "
                  << watch.MostReadPastHer() / 1024 << " KiB of the holders' at the most (" << watch.HersRead() / 1024
                  << " KiB of hers and " << watch.TheirsRead() / 1024 << " KiB of theirs in all)" << std::endl;
        EXPECT_TRUE(m_varn.IsRunning());
    }

    e2e::Child m_varn{"Varn"};
    quint16 m_varnPort = 0;
    QTcpServer m_listener;
    Wire m_serverLink;
};

TEST_F(VarnFloodTest, WithOverAThousandIdleConnectionsASearchIsStillAnswered)
{
    // Nine in ten say who they are as soon as they are open, and nothing
    // more; the others say nothing at all.
    RawConnections idle;
    const int opened = idle.Open(m_varnPort, kIdleConnections, [](int i) {
        return i % 10 == 9 ? QByteArray() : Framed(PeerInit("idle" + QByteArray::number(i), "P"));
    });
    EXPECT_EQ(opened, kIdleConnections);

    // The search reaches Varn through the server; Varn connects to the
    // searcher to answer.
    m_serverLink.Send(SM_FILE_SEARCH, U32(4242) + Str("bluegrove"));
    ASSERT_TRUE(m_listener.waitForNewConnection(e2e::kStepMs)) << Transcripts();
    Wire answer(m_listener.nextPendingConnection());
    EXPECT_TRUE(e2e::SearchReplyNaming(answer, "bluegrove song.txt").contains("bluegrove song.txt")) << Transcripts();
    EXPECT_TRUE(m_varn.IsRunning());
}

TEST_F(VarnFloodTest, UnfinishedLargestFramesFromOneAddressLeaveMemoryBounded)
{
    const qint64 pid = m_varn.ProcessId();
    ASSERT_GT(pid, 0);
    const qint64 before = e2e::StatusKiB(pid, "VmRSS");
    ASSERT_GT(before, 0);
    ASSERT_NO_FATAL_FAILURE(e2e::ResetPeakMemory(pid));

    RawConnections senders;
    ASSERT_EQ(senders.Open(m_varnPort, kPartialFrames), kPartialFrames);
    const QByteArray part(int(kLargestFrame - (1u << 20)), 'f');
    int kept = 0;
    for (int i = 0; i < kPartialFrames; ++i) {
        const QByteArray start = Framed(PeerInit("big" + QByteArray::number(i), "P")) + U32(kLargestFrame);
        if (RawConnections::Write(senders.Fd(i), start) && RawConnections::Write(senders.Fd(i), part))
            ++kept;
    }
    EXPECT_LT(kept, kPartialFrames) << "no connection was refused";

    // A fresh peer is answered, after all of the above has been read.
    Wire fresh;
    ASSERT_TRUE(fresh.Connect(m_varnPort));
    fresh.Send(PeerInit("fresh", "P"));
    fresh.Send(PM_USER_INFO_REQUEST, QByteArray());
    EXPECT_FALSE(fresh.NextWithCode(PM_USER_INFO_REPLY).isNull()) << Transcripts();

    const qint64 peak = e2e::StatusKiB(pid, "VmHWM");
    EXPECT_LT(peak - before, 256 * 1024) << "KiB before " << before << ", peak since " << peak;
    EXPECT_TRUE(m_varn.IsRunning());
}

// Connections from five addresses, each part-way through frames that fill
// the budget of its address: four addresses fill all of it, so the
// connections holding the most with the stalest frames make way for the
// fifth, and a fresh peer from yet another address is answered at once.
TEST_F(VarnFloodTest, PartialFramesFromFiveAddressesFillingTheBudgetLeaveAFreshPeerAnswered)
{
    constexpr int kAddresses = 5;
    constexpr int kPerAddress = 8;
    // Eight such frames fill an address's 64 MiB, four addresses the 256 MiB:
    // the fifth address's frames take the room of eight others.
    constexpr quint32 kFrame = 8u << 20;
    RawConnections senders;
    for (int a = 0; a < kAddresses; ++a) {
        const int before = senders.Count();
        senders.Open(
            m_varnPort, kPerAddress,
            [a](int i) { return Framed(PeerInit("part" + QByteArray::number(a * kPerAddress + i), "P")); },
            0x7F000000u | quint32(10 + a));
        ASSERT_EQ(senders.Count() - before, kPerAddress);
    }
    // Each frame up to its last KiB.
    const QByteArray part(int(kFrame - 1024), 'f');
    for (int i = 0; i < senders.Count(); ++i) {
        if (RawConnections::Write(senders.Fd(i), U32(kFrame)))
            RawConnections::Write(senders.Fd(i), part);
    }
    QElapsedTimer waited;
    waited.start();
    while (senders.Closed() < kPerAddress && waited.elapsed() < 240000)
        poll(nullptr, 0, 5);
    ASSERT_GE(senders.Closed(), kPerAddress) << Transcripts();

    // A fresh peer from another address asks for her information and gets
    // it.
    QElapsedTimer answered;
    answered.start();
    Wire fresh;
    ASSERT_TRUE(fresh.Connect(m_varnPort, QHostAddress(QStringLiteral("127.0.0.20"))));
    fresh.Send(PeerInit("fresh", "P"));
    fresh.Send(PM_USER_INFO_REQUEST, QByteArray());
    EXPECT_FALSE(fresh.NextWithCode(PM_USER_INFO_REPLY).isNull()) << Transcripts();
    std::cout << "fresh peer answered in " << answered.elapsed() << " ms (goal: 2000)" << std::endl;
    // Most connections are kept: only those that made way were closed.
    EXPECT_LE(senders.Closed(), senders.Count() / 2);
    EXPECT_TRUE(m_varn.IsRunning());
}

// 256 connections from 256 addresses each sent 1 MiB of a frame of 1 MiB
// and 64 bytes, then only a byte now and then to look fresh: together they
// hold all 256 MiB of the frame budget. Varn then asks two peers at once, who answer each at its own
// steady pace: bob's shared-file list, larger than any of those frames, in
// the browse window, and carol's user information in its window. Room for
// them comes from the frames that stopped: both answers come whole, over
// the connection they began on.
TEST_F(VarnFloodTest, AnswersArrivingAtTheirPaceComeWholeBesideIdleFramesFillingTheBudget)
{
    constexpr int kHolders = 256;
    constexpr int kMiB = 1024 * 1024;
    const qint64 pid = m_varn.ProcessId();
    ASSERT_GT(pid, 0);
    const qint64 before = e2e::StatusKiB(pid, "VmRSS");
    ASSERT_GT(before, 0);

    // 4 MiB at 1 MiB/s, and 2 MiB at 0.5 MiB/s: four seconds each.
    constexpr int kFolders = 16;
    e2e::PacedAnswerer bob("bob", QHostAddress("127.0.0.61"), e2e::PM_GET_SHARED_FILE_LIST,
                           e2e::SharedFileListReply(4 * kMiB, kFolders), kMiB);
    e2e::PacedAnswerer carol("carol", QHostAddress("127.0.0.62"), PM_USER_INFO_REQUEST,
                             e2e::UserInfoReply("carol on a slow line", e2e::BmpPicture(1024, 682)), kMiB / 2);
    ASSERT_TRUE(bob.Start(m_port));
    ASSERT_TRUE(carol.Start(m_port));

    e2e::PartialFrameHolders holders;
    ASSERT_TRUE(holders.Open(
        m_varnPort, kHolders, [](int i) { return PeerInit("holder" + QByteArray::number(i), "P"); }, kMiB + 64, kMiB,
        240000))
        << Transcripts();
    // Varn has read them all, and they have stood idle for longer than a
    // frame may be quiet and still count as moving: it holds nearly 256 MiB
    // more.
    ASSERT_TRUE(holders.WaitUntilReadAndIdle(1500, 120000)) << Transcripts();
    EXPECT_GE(e2e::StatusKiB(pid, "VmRSS") - before, 240 * 1024);

    m_varn.Tell("browse bob");
    m_varn.Tell("userinfo carol");
    const QByteArray folders =
        m_varn.WaitForEvent([](const QByteArray &line) { return line.startsWith("folders bob "); });
    const QByteArray info =
        m_varn.WaitForEvent([](const QByteArray &line) { return line.startsWith("userinfo carol "); });
    EXPECT_TRUE(info.startsWith("userinfo carol description carol on a slow line|") &&
                info.endsWith("|picture 1024x682"))
        << "user info: " << carol.Written() << " bytes sent, cut " << carol.Cut() << "; " << info.toStdString();
    ASSERT_FALSE(folders.isNull()) << "list: " << bob.Written() << " bytes sent, cut " << bob.Cut();
    std::set<QByteArray> shown;
    for (const QByteArray &hex : folders.mid(int(qstrlen("folders bob "))).split('|'))
        shown.insert(QByteArray::fromHex(hex));
    for (int f = 0; f < kFolders; ++f)
        EXPECT_EQ(shown.count("@@music\\Honest " + QByteArray::number(f)), 1u) << folders.toStdString();
    // Each over its first connection, asked once.
    for (const e2e::PacedAnswerer *peer : {&bob, &carol}) {
        EXPECT_FALSE(peer->Cut());
        EXPECT_EQ(peer->Requests(), 1);
    }
    EXPECT_TRUE(m_varn.IsRunning());
}

// 256 connections from eight addresses each sent part of a frame, up to
// 1 MiB at 64 KiB/s, and keep sending the rest at 24 to 30 KiB/s, as frames
// on slow lines do: together they fill the 256 MiB of the frame budget, and
// room is made from the slowest of them, also for more that keep coming.
// Carol then answers with her user information at 48 KiB/s, faster than any
// of them from her first bytes on, though slower than a part of a frame a second:
// it comes whole, over the connection it began on, while holders make way.
TEST_F(VarnFloodTest, AnAnswerFasterThanTricklingHoldersComesWholeBesideThem)
{
    constexpr int kKiB = 1024;
    const qint64 pid = m_varn.ProcessId();
    ASSERT_GT(pid, 0);
    const qint64 before = e2e::StatusKiB(pid, "VmRSS");
    ASSERT_GT(before, 0);

    // 192 KiB at 48 KiB/s: four seconds.
    e2e::PacedAnswerer carol("carol", QHostAddress("127.0.0.62"), PM_USER_INFO_REQUEST,
                             e2e::UserInfoReply("carol on a slow line", e2e::BmpPicture(256, 256)), 48 * kKiB);
    ASSERT_TRUE(carol.Start(m_port));

    e2e::PartialFrameHolders holders;
    int closedBefore = 0;
    const std::string unset = e2e::FillWithTricklingHolders(holders, m_varnPort, pid, before, &closedBefore);
    ASSERT_TRUE(unset.empty()) << unset << "\n" << Transcripts();

    ExpectSlowAnswerInTurn(
        carol, "256x256", e2e::kTricklingHolders + e2e::kTricklingNewcomers,
        [&](const e2e::WireReads &wire) { return holders.ReadByProgram(wire); }, closedBefore,
        [&] { return holders.Closed(); });
}

// Holders from a dozen addresses, eight from each, announce a frame of
// 9.5 MiB (Varn takes none of 10 MiB), send 3 MiB of it at once and then
// 30 KiB/s, and connect again 1.2 s after they are closed: they keep the
// 256 MiB of the frame budget full of frames fresh from their bursts. Carol
// then answers with her user information at 48 KiB/s: it comes whole, over
// the connection it began on, while the holders make way.
TEST_F(VarnFloodTest, AnAnswerComesWholeBesideHoldersWhoseFramesOpenWithABurst)
{
    constexpr int kKiB = 1024;
    constexpr int kHolders = 96;
    ASSERT_GT(m_varn.ProcessId(), 0);

    // 384 KiB at 48 KiB/s: eight seconds.
    e2e::PacedAnswerer carol("carol", QHostAddress("127.0.0.62"), PM_USER_INFO_REQUEST,
                             e2e::UserInfoReply("carol on a slow line", e2e::BmpPicture(256, 512)), 48 * kKiB);
    ASSERT_TRUE(carol.Start(m_port));

    e2e::BurstingHolders holders(m_varnPort, kHolders, 9728 * kKiB, 3 * 1024 * kKiB);
    // Each has sent its burst, and Varn has closed a quarter as many to make
    // room.
    ASSERT_TRUE(e2e::PumpUntil([&] { return holders.BurstsSent() && holders.Closed() >= kHolders / 4; }, 180000))
        << holders.Closed() << " closed\n"
        << Transcripts();
    const int closedBefore = holders.Closed();
    ExpectSlowAnswerInTurn(
        carol, "256x512", kHolders, [&](const e2e::WireReads &wire) { return holders.ReadByProgram(wire); },
        closedBefore, [&] { return holders.Closed(); });
}

} // namespace
