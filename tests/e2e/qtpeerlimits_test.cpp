// The Qt client under the load the network brings by itself, seen from the
// wire: more idle connections to its listening port than its open-file limit
// allows, and connections from one address each part-way through a frame of
// the largest size. It keeps answering searches, logs in again after the
// server went away, keeps its memory bounded and answers a fresh peer; and
// with its frame budget full of frames that stopped, two honest peers'
// answers arriving at their pace still come whole, and so does a slow
// answer beside frames that fill the budget while they trickle slower, or
// that open with a burst and return each time they are closed. Names a peer
// made up to fill the strangers' share of the upload queue, once gone, make
// room for a stranger who is online; near that share's bound, every queue
// request of a new downloader is either queued or refused with its reason,
// and strangers online keep their uploads also while her server connection
// is down.
#include "tests/e2e/pacedpeertestsupport.h"
#include "tests/e2e/wiretestsupport.h"

#include <QStandardPaths>

#include <algorithm>
#include <list>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// How long the slow answer beside the holders may take at the most: a
// fail-safe.
constexpr int kSlowAnswerLimitMs = 150000;

using e2e::Child;
using e2e::U32;

QByteArray PeerInitFrame(const QByteArray& user)
{
    return e2e::Framed(e2e::PeerInit(user, "P"));
}

// Raw connections to a port of 127.0.0.1, opened and watched without an
// event loop of their own: the test's loop keeps reading the programs'
// output meanwhile.
class RawSockets {
public:
    ~RawSockets()
    {
        for (int fd : m_fds)
            ::close(fd);
    }

    // Opens count more, a few at a time (the listening queue is short), each
    // batch given a few seconds to connect; false when one could not even
    // start connecting. From the given loopback address (host order) when
    // one is given.
    bool Open(quint16 port, int count, int batchMs = 60000, quint32 from = 0)
    {
        constexpr int kBatch = 40;
        for (int opened = 0; opened < count;) {
            std::vector<int> batch;
            for (; opened < count && int(batch.size()) < kBatch; ++opened) {
                const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
                if (fd < 0)
                    return false;
                if (from != 0) {
                    sockaddr_in source{};
                    source.sin_family = AF_INET;
                    source.sin_addr.s_addr = htonl(from);
                    if (::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) {
                        ::close(fd);
                        return false;
                    }
                }
                sockaddr_in address{};
                address.sin_family = AF_INET;
                address.sin_port = htons(port);
                address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
                    ::close(fd);
                    return false;
                }
                batch.push_back(fd);
                m_fds.push_back(fd);
            }
            Until([&] { return Writable(batch) == int(batch.size()); }, batchMs);
        }
        return true;
    }
    int Count() const { return int(m_fds.size()); }
    // Writes the bytes on every n-th connection (errors ignored: some are
    // closed by now).
    void Send(const std::function<QByteArray(int)>& bytes, int every)
    {
        for (int i = 0; i < Count(); i += every) {
            const QByteArray data = bytes(i);
            ::send(m_fds[size_t(i)], data.constData(), size_t(data.size()), MSG_NOSIGNAL);
        }
    }
    // Sends what the connection takes now: the count, or -1 once it is
    // closed.
    qint64 SendSome(int index, const QByteArray& bytes)
    {
        const ssize_t sent =
            ::send(m_fds[size_t(index)], bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
        return sent;
    }
    // Appends what has arrived on the connection.
    void Receive(int index, QByteArray& into)
    {
        char buffer[4096];
        for (ssize_t got; (got = ::recv(m_fds[size_t(index)], buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
            into.append(buffer, int(got));
    }
    // How many the other side has closed.
    int Closed() const
    {
        int closed = 0;
        for (int fd : m_fds) {
            char byte = 0;
            const ssize_t got = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
            closed += got == 0 || (got < 0 && (errno == ECONNRESET || errno == EPIPE)) ? 1 : 0;
        }
        return closed;
    }

    // Lets the test's event loop run (reading the programs' output) until the
    // condition holds; false after the deadline.
    static bool Until(const std::function<bool()>& condition, int deadlineMs = 60000)
    {
        return e2e::PumpUntil(condition, deadlineMs);
    }

private:
    static int Writable(const std::vector<int>& fds)
    {
        std::vector<pollfd> polled;
        for (int fd : fds)
            polled.push_back({fd, POLLOUT, 0});
        ::poll(polled.data(), polled.size(), 0);
        int writable = 0;
        for (const pollfd& p : polled)
            writable += (p.revents & (POLLOUT | POLLERR | POLLHUP)) ? 1 : 0;
        return writable;
    }

    std::vector<int> m_fds;
};

class QtPeerLimitsTest : public e2e::DriverTest {
protected:
    // Searches reach every other user straight from the server.
    QStringList ServerOptions() const override { return {"--direct-search", "--quiet"}; }

    void SetUp() override
    {
        // The test holds more connections than a desktop session's limit.
        ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &m_limit), 0);
        rlimit raised = m_limit;
        raised.rlim_cur = raised.rlim_max;
        setrlimit(RLIMIT_NOFILE, &raised);
        e2e::DriverTest::SetUp();
    }
    void TearDown() override
    {
        for (Child* driver : {&m_alice, &m_bob})
            EXPECT_TRUE(driver->Quit()) << driver->Transcript();
        setrlimit(RLIMIT_NOFILE, &m_limit);
    }

    // Starts the driver of alice, limited to that many open files when
    // given, up to its log-in; her plain listening port.
    quint16 StartAlice(int openFiles, const QProcessEnvironment& environment)
    {
        QStringList arguments{"alice", "alicepw", QString::number(m_serverPort)};
        QString program = MARLPINE_QT_PEER_DRIVER;
        if (openFiles > 0) {
            arguments.prepend(program);
            arguments.prepend(QStringLiteral("--nofile=%1:%1").arg(openFiles));
            program = QStandardPaths::findExecutable("prlimit");
        }
        EXPECT_TRUE(m_alice.Start(program, arguments, environment));
        const QList<QByteArray> ports = m_alice.WaitForPrefix("listening ").split(' ');
        EXPECT_EQ(ports.size(), 3) << m_alice.Transcript();
        EXPECT_TRUE(m_alice.WaitForExact("connected")) << m_alice.Transcript();
        return ports.value(1).toUShort();
    }

    // Asks alice for carol's user information, which carol sends at her slow
    // pace while holders keep alice busy and her frame budget full. Alice
    // reads each connection in its turn: while a byte of carol's waits for
    // her, she reads at most a few turns' worth of each of the holders'
    // connections, seen from the wire, however slow the machine. And the
    // answer comes whole, over the connection it began on. holdersRead()
    // tells what alice read of the holders' connections so far,
    // closedNow() how many of them she closed.
    void ExpectSlowAnswerInTurn(e2e::PacedAnswerer& carol, const QByteArray& picture, int connections,
                                const e2e::StarvationWatch::Others& holdersRead, int closedBefore,
                                const std::function<int()>& closedNow)
    {
        e2e::StarvationWatch watch([&carol](const e2e::WireReads& wire, int64_t* arrived,
                                            int64_t* read) { return carol.ReadByProgram(wire, arrived, read); },
                                   holdersRead);
        // Her address from the server and the answer wait behind all that
        // work: on a machine that the rest of the run keeps busy, it was
        // seen to start 50 s late. The time is only a fail-safe.
        m_alice.SetStepLimit(kSlowAnswerLimitMs);
        m_alice.Tell("user-info carol");
        const QByteArray info =
            m_alice.WaitForEvent([](const QByteArray& line) { return line.startsWith("user-info carol "); });
        EXPECT_LE(watch.MostReadPastHer(), e2e::StarvationWatch::kTurnBytes * connections)
            << "alice read that many bytes of the holders' while one of carol's waited";
        const QList<QByteArray> words = info.split(' ');
        ASSERT_EQ(words.size(), 7) << "user info: " << carol.Written() << " bytes sent, " << watch.HersRead()
                                   << " read by alice, cut " << carol.Cut() << ", closed by alice's frame budget "
                                   << m_alice.Count("Frame from 127.0.0.62 ") << " time(s); "
                                   << info.left(100).toStdString();
        EXPECT_TRUE(words[3] == picture.toHex()) << "a picture of " << words[3].size() / 2 << " bytes";
        EXPECT_FALSE(carol.Cut());
        EXPECT_EQ(carol.Requests(), 1);
        std::cout << "holders closed: " << closedBefore << " before the answer, " << closedNow() - closedBefore
                  << " while it came in " << carol.SendingMs() << " ms; while a byte of carol's waited, alice read "
                  << watch.MostReadPastHer() / 1024 << " KiB of the holders' at the most (" << watch.HersRead() / 1024
                  << " KiB of hers and " << watch.TheirsRead() / 1024 << " KiB of theirs in all)" << std::endl;
    }

    // --- the strangers' share of her upload queue ---------------------------

    // What one user may queue, and what users not on her user list may
    // queue together.
    static constexpr int kTunes = 200;
    static constexpr int kStrangersBound = 5000;

    // Starts alice sharing kTunes small files, "tune <i>.mp3", with one
    // upload slot and no small file let past the slots, so that at most one
    // upload is under way and the rest stays queued; learns, from her answer
    // to a search of the user logged in over server, the folder part of the
    // names peers ask for them by.
    void StartAliceSharingTunes(e2e::Wire& server, const QByteArray& user)
    {
        m_port = StartAlice(0, m_environment);
        ASSERT_NE(m_port, 0);
        for (const QByteArray& setting :
             {QByteArray("upload_slots 1"), QByteArray("immediately_upload_small_files_enabled no")}) {
            m_alice.Tell("set " + setting);
            ASSERT_TRUE(m_alice.WaitForExact("set " + setting)) << m_alice.Transcript();
        }
        const QString folder = m_root.filePath("tunes");
        ASSERT_TRUE(QDir().mkpath(folder));
        for (int i = 0; i < kTunes; ++i) {
            QFile file(folder + QString("/tune %1.mp3").arg(i));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(e2e::Content(64, i));
        }
        m_alice.Tell("share " + folder.toUtf8());
        ASSERT_TRUE(m_alice.WaitForExact("shared " + QByteArray::number(kTunes))) << m_alice.Transcript();

        e2e::Wire asker;
        ASSERT_TRUE(asker.Connect(m_port));
        asker.Send(e2e::PeerInit(user, "P"));
        server.Send(e2e::SM_FILE_SEARCH, U32(77) + e2e::Str("tune"));
        const QByteArray reply = e2e::SearchReplyNaming(asker, "tune 0.mp3");
        // The user, the token, the count, then the first record: a code and
        // its name.
        const int at = 4 + int(e2e::ToU32(reply)) + 4 + 4 + 1;
        ASSERT_GT(reply.size(), at + 4) << m_alice.Transcript();
        const QByteArray first = reply.mid(at + 4, int(e2e::ToU32(reply, at)));
        m_prefix = first.left(first.lastIndexOf('\\') + 1);
        ASSERT_FALSE(m_prefix.isEmpty()) << first.toStdString();
    }

    // A tune's name as peers ask for it, as a string of the wire.
    QByteArray Tune(int i) const { return e2e::Str(m_prefix + "tune " + QByteArray::number(i) + ".mp3"); }
    // Messages of the code naming the tunes first to last - 1, one after
    // the other, to be written at once.
    QByteArray ForTunes(quint32 code, int first, int last) const
    {
        QByteArray frames;
        for (int i = first; i < last; ++i)
            frames += e2e::Framed(U32(code) + Tune(i));
        return frames;
    }

    // What she answered to messages written at once under a user's name,
    // read up to her answer to a request for her information, which she
    // sends once she has handled them.
    struct Answers {
        QList<QByteArray> refusals; // the file and the reason, as sent
        QList<QByteArray> places;   // the file of each place answered
        int queued = -1;            // her queued uploads, as her information says
    };
    Answers AskAlice(const QByteArray& user, const QByteArray& frames)
    {
        e2e::Wire peer;
        EXPECT_TRUE(peer.Connect(m_port));
        peer.Send(e2e::PeerInit(user, "P"));
        peer.SendRaw(frames);
        peer.Send(e2e::PM_USER_INFO_REQUEST, QByteArray());
        Answers answers;
        for (QByteArray body = peer.Next(); !body.isNull(); body = peer.Next()) {
            const quint32 code = e2e::ToU32(body);
            if (code == 50)
                answers.refusals.append(body.mid(4));
            else if (code == 44)
                answers.places.append(body.mid(4, 4 + int(e2e::ToU32(body, 4))));
            if (code != e2e::PM_USER_INFO_REPLY)
                continue;
            // The description, no picture, the slots, then the queue.
            const int at = 4 + 4 + int(e2e::ToU32(body, 4)) + 1 + 4;
            EXPECT_EQ(body.at(at - 5), '\0');
            answers.queued = body.size() >= at + 4 ? int(e2e::ToU32(body, at)) : -1;
            return answers;
        }
        ADD_FAILURE() << user.toStdString() << ": no answer to the request for her information";
        return answers;
    }

    // Users logged in at the server, one after the other, each asking her
    // for as many tunes as he may, until her queue holds count uploads of
    // theirs; they stay logged in, so the server answers that they are
    // online when she asks. Returns the uploads queued, or -1 when any
    // request was refused.
    int FillWithStrangersOnline(std::list<e2e::Wire>& online, int count)
    {
        int queued = 0;
        for (int n = 0; queued < count; ++n) {
            const QByteArray fan = "fan" + QByteArray::number(n);
            online.emplace_back();
            if (!online.back().Connect(m_serverPort) || !e2e::WireLogIn(online.back(), fan, fan + "pw"))
                return -1;
            const Answers answers = AskAlice(fan, ForTunes(43, 0, std::min(kTunes, count - queued)));
            if (!answers.refusals.isEmpty() || answers.queued < 0)
                return -1;
            queued = answers.queued;
        }
        return queued;
    }

    rlimit m_limit{};
    Child m_alice{"qt-peer-driver alice"};
    Child m_bob{"qt-peer-driver bob"};
    quint16 m_port = 0;
    QByteArray m_prefix;
};

TEST_F(QtPeerLimitsTest, IdleConnectionsBeyondTheOpenFileLimitLeaveSearchesAndLogInWorking)
{
    constexpr int kOpenFiles = 1024;
    constexpr int kIdle = 1100;
    rlimit own{};
    getrlimit(RLIMIT_NOFILE, &own);
    if (own.rlim_cur < rlim_t(kIdle + 400))
        GTEST_SKIP() << "the test cannot hold " << kIdle << " connections";
    if (QStandardPaths::findExecutable("prlimit").isEmpty())
        GTEST_SKIP() << "no prlimit";

    const quint16 port = StartAlice(kOpenFiles, m_environment);
    ASSERT_NE(port, 0);
    const QString folder = m_root.filePath("share");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile song(folder + "/cobalt sky.mp3");
    ASSERT_TRUE(song.open(QIODevice::WriteOnly));
    song.write(e2e::Content(4096, 7));
    song.close();
    m_alice.Tell("share " + folder.toUtf8());
    ASSERT_TRUE(m_alice.WaitForExact("shared 1")) << m_alice.Transcript();
    StartQtDriver(m_bob, "bob");

    // More connections than alice may hold files, each saying who it is and
    // sending nothing else (what has not said who it is goes after a
    // minute anyway; these would stay for two).
    // (A client that no longer accepts leaves them waiting to connect.)
    RawSockets idle;
    ASSERT_TRUE(idle.Open(port, kIdle, 3000));
    idle.Send([](int i) { return PeerInitFrame("idle" + QByteArray::number(i)); }, 1);
    // She closes the oldest of them to take the newer ones, keeping room
    // for her own work.
    EXPECT_TRUE(RawSockets::Until([&] { return idle.Closed() >= kIdle - kOpenFiles; }, e2e::kStepMs))
        << idle.Closed() << " closed\n"
        << m_alice.Transcript();

    // A search the server hands her over is answered.
    m_bob.Tell("search " + QByteArray("cobalt").toHex());
    const QList<QByteArray> sent = m_bob.WaitForPrefix("searched ").split(' ');
    ASSERT_EQ(sent.size(), 3) << m_bob.Transcript();
    EXPECT_FALSE(m_bob.WaitForPrefix("search-result alice " + sent[1] + " 1 ").isNull())
        << m_bob.Transcript() << m_alice.Transcript();

    // The server goes away and comes back on its port: she logs in again
    // (at her next reconnection attempt, within half a minute).
    m_server.Terminate();
    Child restarted{"marlpine-localserver again"};
    quint16 serverPort = m_serverPort;
    ASSERT_NO_FATAL_FAILURE(
        e2e::StartLocalServer(restarted, MARLPINE_LOCALSERVER, m_environment, &serverPort, ServerOptions()));
    m_alice.SetStepLimit(60000);
    EXPECT_TRUE(m_alice.WaitForExact("connected")) << m_alice.Transcript();
}

TEST_F(QtPeerLimitsTest, PartialLargestFramesFromOneAddressStayWithinTheBudgetAndAFreshPeerIsAnswered)
{
    constexpr quint32 kLargest = 52428800;
    constexpr int kConnections = 24;
    constexpr int kMiB = 1024 * 1024;
    const quint16 port = StartAlice(0, e2e::WithFreedMemoryReturned(m_environment));
    ASSERT_NE(port, 0);
    const qint64 before = e2e::StatusKiB(m_alice.ProcessId(), "VmRSS");
    ASSERT_GT(before, 0);

    // Each connection says who it is, then sends all but the last MiB of a
    // frame of the largest size.
    RawSockets partial;
    ASSERT_TRUE(partial.Open(port, kConnections));
    partial.Send([](int i) { return PeerInitFrame("big" + QByteArray::number(i)); }, 1);
    const QByteArray chunk(kMiB, 'x');
    // The length, then the body: a code no client acts on and filler.
    std::vector<qint64> left(kConnections, 4 + qint64(kLargest) - kMiB);
    std::vector<QByteArray> pending(kConnections, U32(kLargest) + U32(0x7FFFFFF0));
    ASSERT_TRUE(RawSockets::Until(
        [&] {
            bool done = true;
            for (int i = 0; i < kConnections; ++i) {
                if (left[size_t(i)] <= 0)
                    continue;
                done = false;
                if (pending[size_t(i)].isEmpty()) {
                    const qint64 size = qMin<qint64>(left[size_t(i)], chunk.size());
                    pending[size_t(i)] = chunk.left(int(size));
                }
                QByteArray& bytes = pending[size_t(i)];
                const qint64 sent = partial.SendSome(i, bytes);
                if (sent < 0) {
                    left[size_t(i)] = 0;
                    continue;
                }
                left[size_t(i)] -= sent;
                bytes.remove(0, int(sent));
            }
            return done;
        },
        240000));
    EXPECT_LE(e2e::StatusKiB(m_alice.ProcessId(), "VmRSS") - before, 256 * 1024) << m_alice.Transcript();

    // A fresh peer asks for her information and gets it.
    RawSockets fresh;
    ASSERT_TRUE(fresh.Open(port, 1));
    fresh.Send([](int) { return PeerInitFrame("fresh") + e2e::Framed(U32(15)); }, 1);
    QByteArray reply;
    EXPECT_TRUE(RawSockets::Until([&] {
        fresh.Receive(0, reply);
        return reply.size() >= 8 && reply.mid(4, 4) == U32(16);
    })) << reply.toHex().left(64).toStdString()
        << m_alice.Transcript();
    EXPECT_LE(e2e::StatusKiB(m_alice.ProcessId(), "VmRSS") - before, 256 * 1024);
}

// Connections from five addresses, each part-way through frames that fill
// the budget of its address: four addresses fill all of it, so the
// connections holding the most with the stalest frames make way for the
// fifth, and a fresh peer from yet another address is answered at once.
TEST_F(QtPeerLimitsTest, PartialFramesFromFiveAddressesFillingTheBudgetLeaveAFreshPeerAnswered)
{
    constexpr int kAddresses = 5;
    constexpr int kPerAddress = 8;
    constexpr int kConnections = kAddresses * kPerAddress;
    constexpr int kMiB = 1024 * 1024;
    // Eight such frames fill an address's 64 MiB, four addresses the 256 MiB:
    // the fifth address's frames take the room of eight others.
    constexpr quint32 kFrame = 8 * kMiB;
    const quint16 port = StartAlice(0, m_environment);
    ASSERT_NE(port, 0);

    RawSockets partial;
    for (int a = 0; a < kAddresses; ++a)
        ASSERT_TRUE(partial.Open(port, kPerAddress, 60000, 0x7F000000u | quint32(10 + a)));
    partial.Send([](int i) { return PeerInitFrame("part" + QByteArray::number(i)); }, 1);
    // The length, then the body up to its last KiB: a code no client acts
    // on and filler.
    const QByteArray chunk(kMiB, 'x');
    std::vector<qint64> left(kConnections, 4 + qint64(kFrame) - 1024);
    std::vector<QByteArray> pending(kConnections, U32(kFrame) + U32(0x7FFFFFF0));
    ASSERT_TRUE(RawSockets::Until(
        [&] {
            bool done = true;
            for (int i = 0; i < kConnections; ++i) {
                if (left[size_t(i)] <= 0)
                    continue;
                done = false;
                if (pending[size_t(i)].isEmpty())
                    pending[size_t(i)] = chunk.left(int(qMin<qint64>(left[size_t(i)], chunk.size())));
                QByteArray& bytes = pending[size_t(i)];
                const qint64 sent = partial.SendSome(i, bytes);
                if (sent < 0) {
                    left[size_t(i)] = 0;
                    continue;
                }
                left[size_t(i)] -= sent;
                bytes.remove(0, int(sent));
            }
            return done;
        },
        240000));
    ASSERT_TRUE(RawSockets::Until([&] { return partial.Closed() >= kPerAddress; }, 240000))
        << partial.Closed() << " closed\n"
        << m_alice.Transcript();

    // A fresh peer from another address asks for her information and gets
    // it.
    QElapsedTimer answered;
    answered.start();
    RawSockets fresh;
    ASSERT_TRUE(fresh.Open(port, 1, 60000, 0x7F000000u | 20u));
    fresh.Send([](int) { return PeerInitFrame("fresh") + e2e::Framed(U32(15)); }, 1);
    QByteArray reply;
    EXPECT_TRUE(RawSockets::Until([&] {
        fresh.Receive(0, reply);
        return reply.size() >= 8 && reply.mid(4, 4) == U32(16);
    })) << reply.toHex().left(64).toStdString()
        << m_alice.Transcript();
    std::cout << "fresh peer answered in " << answered.elapsed() << " ms (goal: 2000)" << std::endl;
    // Most connections are kept: only those that made way were closed.
    EXPECT_LE(partial.Closed(), kConnections / 2);
}

// A peer that asks to queue her files under one name after another, each
// name as many files as one user may queue, until the users who are not on
// her user list have their 5,000 uploads queued together, and then leaves:
// the names were made up, and the server knows nobody by them. A stranger
// who is online then asks for a file: it is queued, not refused, and the
// oldest upload of a name that left made room for it, so the share stays at
// its bound.
TEST_F(QtPeerLimitsTest, NamesThatLeftMakeRoomInTheStrangersShareForAStrangerOnline)
{
    constexpr int kNames = kStrangersBound / kTunes;
    // mallory, logged in at the server.
    e2e::Wire server;
    ASSERT_TRUE(server.Connect(m_serverPort));
    ASSERT_TRUE(e2e::WireLogIn(server, "mallory", "pw")) << m_server.Transcript();
    ASSERT_NO_FATAL_FAILURE(StartAliceSharingTunes(server, "mallory"));

    for (int n = 0; n < kNames; ++n) {
        const Answers answers = AskAlice("cycler" + QByteArray::number(n), ForTunes(43, 0, kTunes));
        ASSERT_TRUE(answers.refusals.isEmpty()) << n << m_alice.Transcript();
    }
    EXPECT_EQ(AskAlice("mallory", ForTunes(43, 0, 1)).refusals, QList<QByteArray>()) << m_alice.Transcript();

    EXPECT_EQ(AskAlice("mallory", ForTunes(51, 0, 1)).places, QList<QByteArray>{Tune(0)}) << m_alice.Transcript();
    EXPECT_EQ(AskAlice("cycler0", ForTunes(51, 0, 2)).places, QList<QByteArray>{Tune(1)}) << m_alice.Transcript();
}

// Strangers online hold all but six places of the strangers' share. A
// downloader she has not seen before asks for twelve tunes in one write, as
// a folder download does, while she does not know yet whether he is online:
// each request is either queued, and its place answered when asked, or
// refused with its reason; none is lost, neither his earlier requests to his
// later ones nor the strangers' uploads. Then her server connection is
// lost, and she no longer knows whether anybody is online: a stranger who
// asks for a tune meanwhile is refused with its reason, and everyone's
// uploads stay, since not being known to be online is not being offline.
TEST_F(QtPeerLimitsTest, AtTheStrangersBoundEachRequestIsQueuedOrRefusedAndOnlyUsersSaidOfflineMakeRoom)
{
    constexpr int kShort = 6;
    constexpr int kAsked = 12;
    std::list<e2e::Wire> online(1);
    ASSERT_TRUE(online.back().Connect(m_serverPort));
    ASSERT_TRUE(e2e::WireLogIn(online.back(), "seeker", "pw")) << m_server.Transcript();
    ASSERT_NO_FATAL_FAILURE(StartAliceSharingTunes(online.back(), "seeker"));
    const int filled = FillWithStrangersOnline(online, kStrangersBound - kShort);
    ASSERT_EQ(filled, kStrangersBound - kShort) << m_alice.Transcript();

    // He is online, but she has not asked the server about him yet.
    online.emplace_back();
    ASSERT_TRUE(online.back().Connect(m_serverPort));
    ASSERT_TRUE(e2e::WireLogIn(online.back(), "newcomer", "pw")) << m_server.Transcript();
    const Answers asked = AskAlice("newcomer", ForTunes(43, 0, kAsked));
    const Answers placed = AskAlice("newcomer", ForTunes(51, 0, kAsked));
    int queued = 0;
    for (int i = 0; i < kAsked; ++i) {
        const bool refused = asked.refusals.contains(Tune(i) + e2e::Str("Too many files"));
        const bool hasPlace = placed.places.contains(Tune(i));
        EXPECT_TRUE(refused != hasPlace) << "tune " << i << (refused ? " refused and queued" : " lost");
        queued += hasPlace ? 1 : 0;
    }
    EXPECT_EQ(asked.refusals.size() + placed.places.size(), kAsked) << m_alice.Transcript();
    // The share was full before his last requests (an upload that started
    // meanwhile may have left one more place).
    EXPECT_GE(queued, kShort);
    EXPECT_LT(queued, kAsked);
    std::cout << queued << " of " << kAsked << " queued, " << asked.refusals.size() << " refused" << std::endl;
    // The oldest stranger online keeps every upload.
    EXPECT_EQ(AskAlice("fan0", ForTunes(51, 0, kTunes)).places.size(), kTunes) << m_alice.Transcript();

    // Her server connection is lost.
    m_server.Terminate();
    ASSERT_TRUE(m_alice.WaitForExact("disconnected")) << m_alice.Transcript();
    const Answers late = AskAlice("latecomer", ForTunes(43, 0, 1));
    EXPECT_EQ(late.refusals, QList<QByteArray>{Tune(0) + e2e::Str("Too many files")}) << m_alice.Transcript();
    EXPECT_EQ(AskAlice("latecomer", ForTunes(51, 0, 1)).places, QList<QByteArray>());
    EXPECT_EQ(AskAlice("fan0", ForTunes(51, 0, kTunes)).places.size(), kTunes) << m_alice.Transcript();
    EXPECT_EQ(AskAlice("newcomer", ForTunes(51, 0, kAsked)).places.size(), queued) << m_alice.Transcript();
}

// 256 connections from 256 addresses each sent 1 MiB of a frame of 1 MiB
// and 64 bytes, then only a byte now and then to look fresh: together they
// hold all 256 MiB of the frame budget. Two peers then answer her at once, each at its own steady pace:
// bob's shared-file list, larger than any of those frames, and carol's user
// information. Room for them comes from the frames that stopped: both
// answers come whole, over the connection they began on.
TEST_F(QtPeerLimitsTest, AnswersArrivingAtTheirPaceComeWholeBesideIdleFramesFillingTheBudget)
{
    constexpr int kHolders = 256;
    constexpr int kMiB = 1024 * 1024;
    const quint16 port = StartAlice(0, e2e::WithFreedMemoryReturned(m_environment));
    ASSERT_NE(port, 0);
    const qint64 pid = m_alice.ProcessId();
    const qint64 before = e2e::StatusKiB(pid, "VmRSS");
    ASSERT_GT(before, 0);

    // 8 MiB at 2 MiB/s, and 3 MiB at 0.75 MiB/s: four seconds each.
    int files = 0;
    e2e::PacedAnswerer bob("bob", QHostAddress("127.0.0.61"), e2e::PM_GET_SHARED_FILE_LIST,
                           e2e::SharedFileListReply(8 * kMiB, 16, &files), 2 * kMiB);
    const QByteArray picture = e2e::BmpPicture(1024, 1024);
    e2e::PacedAnswerer carol("carol", QHostAddress("127.0.0.62"), e2e::PM_USER_INFO_REQUEST,
                             e2e::UserInfoReply("carol on a slow line", picture), 3 * kMiB / 4);
    ASSERT_TRUE(bob.Start(m_serverPort));
    ASSERT_TRUE(carol.Start(m_serverPort));

    e2e::PartialFrameHolders holders;
    ASSERT_TRUE(holders.Open(
        port, kHolders, [](int i) { return e2e::PeerInit("holder" + QByteArray::number(i), "P"); }, kMiB + 64, kMiB,
        240000))
        << m_alice.Transcript();
    // She has read them all, and they have stood idle for longer than a
    // frame may be quiet and still count as moving: she holds nearly 256 MiB
    // more.
    ASSERT_TRUE(holders.WaitUntilReadAndIdle(1500, 120000)) << m_alice.Transcript();
    EXPECT_GE(e2e::StatusKiB(pid, "VmRSS") - before, 240 * 1024);

    m_alice.Tell("browse bob");
    m_alice.Tell("user-info carol");
    const QByteArray share =
        m_alice.WaitForEvent([](const QByteArray& line) { return line.startsWith("user-share bob "); });
    const QByteArray info =
        m_alice.WaitForEvent([](const QByteArray& line) { return line.startsWith("user-info carol "); });
    EXPECT_EQ(share, "user-share bob " + QByteArray::number(files))
        << "list: " << bob.Written() << " bytes sent, cut " << bob.Cut();
    // The user, the description, the picture (too long to show when it
    // differs), the slots, the queue and the free slot.
    const QList<QByteArray> words = info.split(' ');
    ASSERT_EQ(words.size(), 7) << "user info: " << carol.Written() << " bytes sent, cut " << carol.Cut() << "; "
                               << info.left(100).toStdString();
    EXPECT_EQ(words[2], QByteArray("carol on a slow line").toHex());
    EXPECT_TRUE(words[3] == picture.toHex()) << "a picture of " << words[3].size() / 2 << " bytes";
    EXPECT_EQ(words.mid(4), (QList<QByteArray>{"2", "0", "1"}));
    // Each over its first connection, asked once.
    for (const e2e::PacedAnswerer* peer : {&bob, &carol}) {
        EXPECT_FALSE(peer->Cut());
        EXPECT_EQ(peer->Requests(), 1);
    }
}

// 256 connections from eight addresses each sent part of a frame, up to
// 1 MiB at 64 KiB/s, and keep sending the rest at 24 to 30 KiB/s, as frames
// on slow lines do: together they fill the 256 MiB of the frame budget, and
// room is made from the slowest of them, also for more that keep coming.
// Carol then answers with her user information at 48 KiB/s, faster than any
// of them from her first bytes on:
// it comes whole, over the connection it began on, while holders make way.
TEST_F(QtPeerLimitsTest, AnAnswerFasterThanTricklingHoldersComesWholeBesideThem)
{
    constexpr int kKiB = 1024;
    const quint16 port = StartAlice(0, e2e::WithFreedMemoryReturned(m_environment));
    ASSERT_NE(port, 0);
    const qint64 pid = m_alice.ProcessId();
    const qint64 before = e2e::StatusKiB(pid, "VmRSS");
    ASSERT_GT(before, 0);

    // 192 KiB at 48 KiB/s: four seconds.
    const QByteArray picture = e2e::BmpPicture(256, 256);
    e2e::PacedAnswerer carol("carol", QHostAddress("127.0.0.62"), e2e::PM_USER_INFO_REQUEST,
                             e2e::UserInfoReply("carol on a slow line", picture), 48 * kKiB);
    ASSERT_TRUE(carol.Start(m_serverPort));

    e2e::PartialFrameHolders holders;
    int closedBefore = 0;
    const std::string unset = e2e::FillWithTricklingHolders(holders, port, pid, before, &closedBefore);
    ASSERT_TRUE(unset.empty()) << unset << "\n" << m_alice.Transcript();

    ExpectSlowAnswerInTurn(
        carol, picture, e2e::kTricklingHolders + e2e::kTricklingNewcomers,
        [&](const e2e::WireReads& wire) { return holders.ReadByProgram(wire); }, closedBefore,
        [&] { return holders.Closed(); });
}

// Holders from a dozen addresses, two from each, announce a frame of 48 MiB,
// send 16 MiB of it at once and then 30 KiB/s, and connect again 1.2 s
// after they are closed: they keep the 256 MiB of the frame budget full of
// frames fresh from their bursts. Carol then answers with her user
// information at 48 KiB/s: it comes whole, over the connection it began on,
// while the holders make way.
TEST_F(QtPeerLimitsTest, AnAnswerComesWholeBesideHoldersWhoseFramesOpenWithABurst)
{
    constexpr int kKiB = 1024;
    constexpr int kMiB = 1024 * kKiB;
    constexpr int kHolders = 24;
    const quint16 port = StartAlice(0, e2e::WithFreedMemoryReturned(m_environment));
    ASSERT_NE(port, 0);

    // 384 KiB at 48 KiB/s: eight seconds.
    const QByteArray picture = e2e::BmpPicture(256, 512);
    e2e::PacedAnswerer carol("carol", QHostAddress("127.0.0.62"), e2e::PM_USER_INFO_REQUEST,
                             e2e::UserInfoReply("carol on a slow line", picture), 48 * kKiB);
    ASSERT_TRUE(carol.Start(m_serverPort));

    e2e::BurstingHolders holders(port, kHolders, 48 * kMiB, 16 * kMiB);
    // Each has sent its burst, and she has closed as many to make room.
    ASSERT_TRUE(e2e::PumpUntil([&] { return holders.BurstsSent() && holders.Closed() >= kHolders; }, 180000))
        << holders.Closed() << " closed\n"
        << m_alice.Transcript();
    const int closedBefore = holders.Closed();
    ExpectSlowAnswerInTurn(
        carol, picture, kHolders, [&](const e2e::WireReads& wire) { return holders.ReadByProgram(wire); }, closedBefore,
        [&] { return holders.Closed(); });
}

} // namespace
