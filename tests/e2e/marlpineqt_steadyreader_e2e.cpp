// MarlpineQt uploads a large shared file to a downloader who reads it slowly
// but steadily, a little every tenth of a second, as one behind a speed
// limit or on a slow line does. The kernel then holds more of the file than
// he takes in a minute, and nothing more is handed over for long stretches:
// the upload goes on all the same as long as he takes bytes, and he never
// waits for one that is due. One who stops taking bytes is told that the
// upload failed, once he has taken nothing for half a minute.
//
// The program is the real one, sharing a folder from its stored data. The
// downloader is the test itself, logged in at the local server and
// listening for the program's connections, speaking the wire.
//
// Every wait is for real socket traffic on 127.0.0.1 and bounded in time.
#include "tests/e2e/drivertestsupport.h"
#include "tests/e2e/programpaths.h"
#include "tests/e2e/wiretestsupport.h"

#include <QEventLoop>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <functional>
#include <iostream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using e2e::Str;
using e2e::ToU32;
using e2e::U32;
using e2e::U64;

// Larger than anything the test reads, so that the upload never ends.
constexpr int kTideBytes = 12 * 1024 * 1024;
const QByteArray kTideName = "Steady Tide Sessions.flac";

// The downloader's pace: 12 KiB a second, taken every tenth of one.
constexpr qint64 kBytesPerSecond = 12 * 1024;
constexpr int kReadEveryMs = 100;
// A stretch with nothing handed over that the half-minute check of the
// stalls meets at least once (it fails what has not moved for over 30 s).
constexpr qint64 kStillMs = 65000;
// How long the steady reader reads at the most.
constexpr int kReadingLimitMs = 180000;
// What the reader who stops takes first: 10 s at his pace.
constexpr int kStopAfterBytes = 120 * 1024;

// A non-blocking connection read and written a frame at a time, or, once it
// carries the file, at the reader's pace.
struct Connection {
    int fd = -1;
    QByteArray in;
    bool closed = false;
    bool isFile = false;
    bool greeted = false;
};

// The downloader: logged in at the server, listening for the program's
// connections, and reading the file's connection at his pace.
class SteadyDownloader {
public:
    ~SteadyDownloader()
    {
        for (const Connection& c : m_connections)
            ::close(c.fd);
        if (m_listening >= 0)
            ::close(m_listening);
    }

    // Listens and logs in at the server as user; false when either fails.
    bool Start(quint16 serverPort, const QByteArray& user)
    {
        m_user = user;
        m_listening = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listening < 0 || ::bind(m_listening, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_listening, 16) != 0 ||
            ::getsockname(m_listening, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return false;
        m_port = ntohs(address.sin_port);
        if (!m_server.Connect(serverPort) || !e2e::WireLogIn(m_server, user, user + "pw"))
            return false;
        m_server.Send(e2e::SM_SET_WAIT_PORT, U32(m_port) + U32(0) + U32(0));
        return true;
    }
    e2e::Wire& Server() { return m_server; }

    // Opens a message connection to the peer's port, greeting it.
    bool ConnectTo(quint16 port)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        Connection c;
        c.fd = fd;
        c.greeted = true;
        m_connections.push_back(c);
        m_toPeer = fd;
        SendFrame(fd, e2e::PeerInit(m_user, "P"));
        return true;
    }
    void SendToPeer(const QByteArray& body) { SendFrame(m_toPeer, body); }

    // From now on reads the file's connection at the pace; stops taking
    // bytes once this many were read (-1: never).
    void ReadUpTo(qint64 bytes) { m_readLimit = bytes; }

    // One step of the reader: takes what came on every connection and
    // answers it, and reads what is due of the file.
    void Step()
    {
        Accept();
        for (Connection& c : m_connections) {
            if (c.closed)
                continue;
            if (c.isFile && m_offsetSent) {
                ReadFile(c);
                continue;
            }
            Receive(c);
            Handle(c);
        }
    }

    // Search replies that came, uncompressed.
    const QList<QByteArray>& SearchReplies() const { return m_searchReplies; }
    // Names of the files the program said failed to upload.
    const QList<QByteArray>& Failed() const { return m_failed; }
    bool FileConnected() const { return m_offsetSent; }
    bool FileClosed() const { return m_fileClosed; }
    const QByteArray& Received() const { return m_received; }
    // Milliseconds since the offset was sent (-1: not yet).
    qint64 ReadingMs() const { return m_offsetSent ? m_clock.elapsed() : -1; }
    // The most bytes that were due but not there at one step, after the
    // first seconds of the file's connection.
    qint64 LongestWaitBytes() const { return m_longestShortfall; }
    // The ports of the file's connection: the program's end and the
    // downloader's.
    quint16 PeerFilePort() const { return m_peerFilePort; }
    quint16 Port() const { return m_port; }

private:
    static void SendFrame(int fd, const QByteArray& body)
    {
        const QByteArray frame = e2e::Framed(body);
        ::send(fd, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL);
    }

    void Accept()
    {
        for (;;) {
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const int fd =
                ::accept4(m_listening, reinterpret_cast<sockaddr*>(&from), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0)
                return;
            Connection c;
            c.fd = fd;
            m_connections.push_back(c);
        }
    }

    static void Receive(Connection& c)
    {
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got > 0) {
                c.in.append(buffer, int(got));
                continue;
            }
            if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                c.closed = true;
            return;
        }
    }

    void Handle(Connection& c)
    {
        for (;;) {
            if (c.in.size() < 4 || c.in.size() < 4 + int(ToU32(c.in)))
                return;
            const QByteArray body = c.in.mid(4, int(ToU32(c.in)));
            if (!c.greeted) {
                // The greeting: its kind, the user, the connection's type.
                if (body.size() < 9 || body.at(0) != '\1')
                    return;
                const int userLength = int(ToU32(body, 1));
                const QByteArray type = body.mid(5 + userLength + 4, int(ToU32(body, 5 + userLength)));
                if (type == "F") {
                    // The token follows unframed, then the offset is ours.
                    if (c.in.size() < 4 + body.size() + 4)
                        return;
                    c.in.remove(0, 4 + body.size() + 4);
                    c.isFile = true;
                    c.greeted = true;
                    sockaddr_in peer{};
                    socklen_t length = sizeof peer;
                    ::getpeername(c.fd, reinterpret_cast<sockaddr*>(&peer), &length);
                    m_peerFilePort = ntohs(peer.sin_port);
                    m_received = c.in;
                    c.in.clear();
                    const QByteArray offset = U64(0);
                    ::send(c.fd, offset.constData(), size_t(offset.size()), MSG_NOSIGNAL);
                    m_offsetSent = true;
                    m_clock.start();
                    return;
                }
                c.greeted = true;
                c.in.remove(0, 4 + body.size());
                continue;
            }
            c.in.remove(0, 4 + body.size());
            if (body.size() < 4)
                continue;
            const quint32 code = ToU32(body);
            if (code == e2e::PM_FILE_SEARCH_RESULT) {
                m_searchReplies.append(qUncompress(QByteArray("\x00\x10\x00\x00", 4) + body.mid(4)));
            } else if (code == e2e::PM_TRANSFER_REQUEST && body.size() >= 12 && ToU32(body, 4) == 1) {
                // An upload to us: accepted.
                m_token = ToU32(body, 8);
                SendFrame(c.fd, U32(e2e::PM_TRANSFER_RESPONSE) + U32(m_token) + QByteArray(1, '\1'));
            } else if (code == e2e::PM_UPLOAD_FAILED && body.size() >= 8) {
                m_failed.append(body.mid(8, int(ToU32(body, 4))));
            }
        }
    }

    // Takes what is due by now at the pace, in one piece.
    void ReadFile(Connection& c)
    {
        const qint64 due = m_clock.elapsed() * kBytesPerSecond / 1000;
        qint64 wanted = due - m_received.size();
        if (m_readLimit >= 0)
            wanted = std::min(wanted, m_readLimit - m_received.size());
        if (wanted <= 0)
            return;
        QByteArray piece(int(wanted), '\0');
        qint64 got = 0;
        while (got < wanted) {
            const ssize_t n = ::recv(c.fd, piece.data() + got, size_t(wanted - got), MSG_DONTWAIT);
            if (n > 0) {
                got += n;
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                c.closed = true;
                m_fileClosed = true;
            }
            break;
        }
        m_received.append(piece.constData(), int(got));
        // The first seconds open the connection's windows.
        if (m_clock.elapsed() > 5000)
            m_longestShortfall = std::max(m_longestShortfall, wanted - got);
    }

    QByteArray m_user;
    int m_listening = -1;
    quint16 m_port = 0;
    e2e::Wire m_server;
    std::vector<Connection> m_connections;
    int m_toPeer = -1;
    QList<QByteArray> m_searchReplies;
    QList<QByteArray> m_failed;
    quint32 m_token = 0;
    bool m_offsetSent = false;
    bool m_fileClosed = false;
    quint16 m_peerFilePort = 0;
    QElapsedTimer m_clock;
    QByteArray m_received;
    qint64 m_readLimit = -1;
    qint64 m_longestShortfall = 0;
};

// The bytes the system holds in a loopback connection's send queue, of the
// end at port `local` whose other end is at `remote` (-1: not found).
qint64 SendQueueBytes(quint16 local, quint16 remote)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray localEnd = "0100007F:" + QByteArray::number(local, 16).toUpper().rightJustified(4, '0');
    const QByteArray remoteEnd = "0100007F:" + QByteArray::number(remote, 16).toUpper().rightJustified(4, '0');
    for (QByteArray line = table.readLine(); !line.isEmpty(); line = table.readLine()) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 4 && fields[1] == localEnd && fields[2] == remoteEnd)
            return fields[4].split(':').value(0).toLongLong(nullptr, 16);
    }
    return -1;
}

// Runs the test's event loop, the downloader taking a step every tenth of
// a second, until the condition holds; false after the deadline.
bool StepUntil(SteadyDownloader& bob, const std::function<bool()>& condition, int deadlineMs)
{
    QElapsedTimer clock;
    clock.start();
    bob.Step();
    while (!condition()) {
        if (clock.elapsed() > deadlineMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(kReadEveryMs, &loop, &QEventLoop::quit);
        loop.exec();
        bob.Step();
    }
    return true;
}

class SteadyReaderTest : public e2e::DriverTest {
protected:
    QStringList ServerOptions() const override { return {"--direct-search", "--quiet"}; }

    void TearDown() override
    {
        if (m_alice.IsRunning())
            EXPECT_TRUE(m_alice.Terminate()) << m_alice.Transcript();
    }

    // Alice's program, sharing one large file from its stored data, and bob
    // logged in; bob finds the file, asks her for it, accepts her upload
    // and sends the offset on the file's connection she opens.
    void StartUpload()
    {
        const QString share = m_root.filePath("Shared Music");
        m_content = e2e::Content(kTideBytes, 7);
        ASSERT_NO_FATAL_FAILURE(e2e::WriteFile(share + "/" + QString::fromUtf8(kTideName), m_content));
        const QString copies = m_root.filePath("data") + "/MarlpineQt/MarlpineQt/1";
        ASSERT_TRUE(QDir().mkpath(copies));
        e2e::ClientDataCopy data;
        const QList<QPair<QByteArray, QByteArray>> settings =
            QList<QPair<QByteArray, QByteArray>>{{"username", "alice"},
                                                 {"password", "alicepw"},
                                                 {"server_port", QByteArray::number(m_serverPort)},
                                                 {"download_folder", QFile::encodeName(m_root.filePath("downloads"))},
                                                 {"use_upnp", "no"},
                                                 {"use_natpmp", "no"}} +
            e2e::OwnListeningPorts();
        for (const auto& setting : settings)
            data.Setting(setting.first, setting.second);
        data.Relate(data.Item("shared_folder", QFile::encodeName(share)), data.Item("shared_public", "1"));
        QFile seed(copies + "/marlpine-client.dat.1000");
        ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
        seed.write(data.Bytes());
        seed.close();
        ASSERT_TRUE(m_alice.Start(MARLPINE_QT_BINARY, m_environment));

        ASSERT_TRUE(m_bob.Start(m_serverPort, "bob"));
        const quint16 alicePort = e2e::WirePeerPort(m_bob.Server(), "alice");
        ASSERT_NE(alicePort, 0) << Transcripts();
        ASSERT_TRUE(m_bob.ConnectTo(alicePort));
        m_path = FindFile();
        ASSERT_FALSE(m_path.isEmpty()) << Transcripts();
        m_bob.SendToPeer(U32(e2e::PM_QUEUE_UPLOAD) + Str(m_path));
        ASSERT_TRUE(StepUntil(
            m_bob, [&] { return m_bob.FileConnected() || !m_bob.Failed().isEmpty(); },
            e2e::ControlledProgram::kPollLimitMs))
            << Transcripts();
        ASSERT_TRUE(m_bob.Failed().isEmpty()) << Transcripts();
    }

    // Asks alice, through the server's search, for the file until she names
    // it; the name she knows it by.
    QByteArray FindFile()
    {
        QByteArray path;
        quint32 token = 100;
        QElapsedTimer asked;
        StepUntil(
            m_bob,
            [&] {
                for (const QByteArray& reply : m_bob.SearchReplies()) {
                    // The user, the token, the count, then the first
                    // record: a code and its name.
                    const int at = 4 + int(ToU32(reply)) + 4 + 4 + 1;
                    if (reply.size() > at + 4 && reply.contains(kTideName))
                        path = reply.mid(at + 4, int(ToU32(reply, at)));
                }
                // Until her share is read, searches go unanswered.
                if (path.isEmpty() && (!asked.isValid() || asked.elapsed() > 2000)) {
                    m_bob.Server().Send(e2e::SM_FILE_SEARCH, U32(token++) + Str("steady tide"));
                    asked.start();
                }
                return !path.isEmpty();
            },
            e2e::ControlledProgram::kPollLimitMs);
        return path;
    }

    // The bytes alice's system holds for bob on the file's connection.
    qint64 AlicesQueue() const { return SendQueueBytes(m_bob.PeerFilePort(), m_bob.Port()); }

    std::string Transcripts() { return m_alice.Transcript() + m_server.Transcript(); }

    QByteArray m_content;
    QByteArray m_path;
    e2e::ControlledProgram m_alice;
    SteadyDownloader m_bob;
};

// Bob reads on steadily; alice's system holds about 4 MiB for him, and takes
// more of her only once a megabyte or more of that has gone, some 90 s at
// his pace. The test reads on until it has seen her hand over more after a
// stretch of more than a minute in which she handed over nothing, which the
// half-minute check of the stalls meets at least once.
TEST_F(SteadyReaderTest, AReaderWhoTakesBytesSteadilyIsServedThroughLongStretchesWithNothingHandedOver)
{
    ASSERT_NO_FATAL_FAILURE(StartUpload());
    qint64 queue = 0;
    qint64 handedOverMs = 0; // on bob's reading clock
    qint64 longestStillMs = 0;
    qint64 largestQueue = 0;
    QElapsedTimer sampled;
    sampled.start();
    StepUntil(
        m_bob,
        [&] {
            if (sampled.elapsed() >= 1000) {
                sampled.restart();
                const qint64 now = AlicesQueue();
                largestQueue = std::max(largestQueue, now);
                if (now > queue) {
                    longestStillMs = std::max(longestStillMs, m_bob.ReadingMs() - handedOverMs);
                    handedOverMs = m_bob.ReadingMs();
                }
                queue = now;
            }
            return longestStillMs >= kStillMs || !m_bob.Failed().isEmpty() || m_bob.FileClosed();
        },
        kReadingLimitMs);
    const qint64 stillMs = std::max(longestStillMs, m_bob.ReadingMs() - handedOverMs);
    const std::string seen = "after " + std::to_string(m_bob.ReadingMs() / 1000) + " s and " +
                             std::to_string(m_bob.Received().size() / 1024) + " KiB read, alice's queue up to " +
                             std::to_string(largestQueue / 1024) + " KiB, nothing handed over for up to " +
                             std::to_string(stillMs / 1000) + " s";
    std::cout << seen << std::endl;
    EXPECT_TRUE(m_bob.Failed().isEmpty()) << "alice said the upload failed " << seen << "\n" << Transcripts();
    EXPECT_FALSE(m_bob.FileClosed()) << seen;
    EXPECT_GE(longestStillMs, kStillMs) << seen;
    EXPECT_EQ(m_bob.LongestWaitBytes(), 0) << "bob waited for bytes that were due " << seen;
    EXPECT_TRUE(m_bob.Received() == m_content.left(m_bob.Received().size()));
}

// Bob takes ten seconds' worth and then nothing more: alice says the upload
// failed, not before he took nothing for half a minute (less the second by
// which her half-minute timer, kept to whole seconds, may come early); she
// does within the minute after, which the deadline stretches for a busy
// machine.
TEST_F(SteadyReaderTest, AReaderWhoStopsTakingBytesHearsTheUploadFailed)
{
    ASSERT_NO_FATAL_FAILURE(StartUpload());
    m_bob.ReadUpTo(kStopAfterBytes);
    ASSERT_TRUE(StepUntil(
        m_bob, [&] { return m_bob.Received().size() >= kStopAfterBytes || !m_bob.Failed().isEmpty(); }, e2e::kStepMs))
        << Transcripts();
    QElapsedTimer stopped;
    stopped.start();
    ASSERT_TRUE(StepUntil(
        m_bob, [&] { return !m_bob.Failed().isEmpty(); }, 150000))
        << "no upload-failed message " << stopped.elapsed() / 1000 << " s after bob stopped\n"
        << Transcripts();
    std::cout << "failed " << stopped.elapsed() << " ms after bob stopped reading" << std::endl;
    EXPECT_EQ(m_bob.Failed(), QList<QByteArray>{m_path});
    EXPECT_GE(stopped.elapsed(), 28500);
}

} // namespace
