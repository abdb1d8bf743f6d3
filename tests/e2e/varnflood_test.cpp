// The real Varn program under the load of many connections, started as a
// desktop session starts it: with an open-file limit of 1,024, soft and
// hard. A stranger logged in to the local server opens 1,100 connections
// to Varn's listening port that identify themselves or say nothing, and
// holds them: a search the server hands over is still answered, over a
// connection Varn opens to the searcher. Two dozen connections from one
// address, each part-way through a frame of the largest size, leave Varn's
// memory within 256 MiB of where it was, and a fresh peer is answered.
//
// Every wait is for real socket traffic on 127.0.0.1 and bounded in time.
#include "drivertestsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using e2e::Str;
using e2e::U32;

constexpr quint32 SM_LOGIN = 1;
constexpr quint32 SM_SET_WAIT_PORT = 2;
constexpr quint32 SM_GET_PEER_ADDRESS = 3;
constexpr quint32 SM_FILE_SEARCH = 26;
constexpr quint32 PM_FILE_SEARCH_RESULT = 9;
constexpr quint32 PM_USER_INFO_REQUEST = 15;
constexpr quint32 PM_USER_INFO_REPLY = 16;

constexpr int kIdleConnections = 1100;
constexpr int kPartialFrames = 24;
constexpr quint32 kLargestFrame = 0x9FFFFF;

quint32 FloodU32(const QByteArray &bytes, int at = 0)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

QByteArray FloodPeerInit(const QByteArray &user, const QByteArray &type)
{
    return QByteArray(1, '\1') + Str(user) + Str(type) + U32(0);
}

QByteArray Framed(const QByteArray &body)
{
    return U32(quint32(body.size())) + body;
}

// A framed connection the test speaks on: frames out, frames in.
class FloodWire {
public:
    explicit FloodWire(QTcpSocket *socket = new QTcpSocket) : m_socket(socket) {}
    bool Connect(quint16 port)
    {
        m_socket->connectToHost(QHostAddress::LocalHost, port);
        return m_socket->waitForConnected(e2e::kStepMs);
    }
    void Send(const QByteArray &body)
    {
        m_socket->write(Framed(body));
        while (m_socket->bytesToWrite() > 0 && m_socket->waitForBytesWritten(e2e::kStepMs)) {}
    }
    void Send(quint32 code, const QByteArray &payload) { Send(U32(code) + payload); }

    // The next frame body; null when none came in time.
    QByteArray Next()
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            if (m_buffer.size() >= 4) {
                const int length = int(FloodU32(m_buffer));
                if (m_buffer.size() >= 4 + length) {
                    const QByteArray body = m_buffer.mid(4, length);
                    m_buffer.remove(0, 4 + length);
                    return body;
                }
            }
            while (m_socket->bytesAvailable() == 0) {
                if (m_socket->state() != QAbstractSocket::ConnectedState || clock.elapsed() > e2e::kStepMs)
                    return QByteArray();
                m_socket->waitForReadyRead(50);
                QCoreApplication::processEvents();
            }
            m_buffer += m_socket->readAll();
        }
    }
    QByteArray NextWithCode(quint32 code)
    {
        for (QByteArray body = Next(); !body.isNull(); body = Next()) {
            if (body.size() >= 4 && FloodU32(body) == code)
                return body.mid(4);
        }
        return QByteArray();
    }

private:
    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_buffer;
};

// One field of /proc/<pid>/status, in KiB.
qint64 FloodStatusKiB(qint64 pid, const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ":"))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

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
    // how many are open when all are done or the time is up.
    int Open(quint16 port, int count, const std::function<QByteArray(int)> &first = nullptr)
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

class VarnFloodTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(e2e::MakePrivateEnvironment(m_root, &m_environment, "leak:libQt5Multimedia.so\n"));
        // This test holds many connections itself.
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        ASSERT_GE(limit.rlim_max, rlim_t(2 * kIdleConnections + 256)) << "the test needs more descriptors";
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);

        ASSERT_TRUE(m_server.Start(MARLPINE_LOCALSERVER_FOR_VARN, {"--port", "0", "--direct-search"}, m_environment));
        const QByteArray listening = m_server.WaitForPrefix("listening 127.0.0.1:");
        ASSERT_FALSE(listening.isNull()) << m_server.Transcript();
        m_port = listening.mid(int(qstrlen("listening 127.0.0.1:"))).toUShort();
        ASSERT_TRUE(m_server.WaitForExact("ready")) << m_server.Transcript();

        const QString song = m_root.filePath("Public/bluegrove song.txt");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(song).path()));
        QFile file(song);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("a public song");
        file.close();

        // A first start makes the account; then the folder is shared in the
        // saved files, and Varn starts from them as a session would, with
        // the open-file limit of 1,024.
        {
            e2e::Child first("Varn (first start)");
            ASSERT_NO_FATAL_FAILURE(e2e::StartVarn(first, MARLPINE_VARN, m_environment, m_port));
            ASSERT_NO_FATAL_FAILURE(e2e::LogInVarn(first));
            ASSERT_TRUE(first.Quit()) << first.Transcript();
        }
        QFile shared(m_root.filePath("config") + "/MarlPine/shared.cfg");
        ASSERT_TRUE(shared.open(QIODevice::WriteOnly));
        shared.write(U32(0) + U32(0) + QByteArray(2, '\0') + U32(1) + Str(m_root.filePath("Public").toUtf8()) + U32(0));
        shared.close();
        QProcessEnvironment environment = m_environment;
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
        const QByteArray digest = QCryptographicHash::hash("mallorypw2", QCryptographicHash::Md5).toHex();
        m_serverLink.Send(SM_LOGIN, Str("mallory") + Str("pw2") + U32(156) + Str(digest) + U32(1));
        const QByteArray login = m_serverLink.NextWithCode(SM_LOGIN);
        ASSERT_TRUE(!login.isEmpty() && login[0] == 1) << m_server.Transcript();
        m_serverLink.Send(SM_SET_WAIT_PORT, U32(m_listener.serverPort()) + U32(0) + U32(0));
        QElapsedTimer clock;
        clock.start();
        while (m_varnPort == 0 && clock.elapsed() < e2e::kStepMs) {
            m_serverLink.Send(SM_GET_PEER_ADDRESS, Str("alice"));
            const QByteArray address = m_serverLink.NextWithCode(SM_GET_PEER_ADDRESS);
            if (address.size() >= 4 + 5 + 8)
                m_varnPort = quint16(FloodU32(address, 4 + 5 + 4));
        }
        ASSERT_NE(m_varnPort, 0) << m_varn.Transcript();
    }

    void TearDown() override { EXPECT_TRUE(m_varn.Quit()) << m_varn.Transcript(); }

    std::string Transcripts() { return m_varn.Transcript() + m_server.Transcript(); }

    QTemporaryDir m_root;
    QProcessEnvironment m_environment;
    e2e::Child m_server{"marlpine-localserver"};
    e2e::Child m_varn{"Varn"};
    quint16 m_port = 0;
    quint16 m_varnPort = 0;
    QTcpServer m_listener;
    FloodWire m_serverLink;
};

TEST_F(VarnFloodTest, WithOverAThousandIdleConnectionsASearchIsStillAnswered)
{
    // Nine in ten say who they are as soon as they are open, and nothing
    // more; the others say nothing at all.
    RawConnections idle;
    const int opened = idle.Open(m_varnPort, kIdleConnections, [](int i) {
        return i % 10 == 9 ? QByteArray() : Framed(FloodPeerInit("idle" + QByteArray::number(i), "P"));
    });
    EXPECT_EQ(opened, kIdleConnections);

    // The search reaches Varn through the server; Varn connects to the
    // searcher to answer.
    m_serverLink.Send(SM_FILE_SEARCH, U32(4242) + Str("bluegrove"));
    ASSERT_TRUE(m_listener.waitForNewConnection(e2e::kStepMs)) << Transcripts();
    FloodWire answer(m_listener.nextPendingConnection());
    QByteArray found;
    for (QByteArray result = answer.NextWithCode(PM_FILE_SEARCH_RESULT); !result.isNull();
         result = answer.NextWithCode(PM_FILE_SEARCH_RESULT)) {
        // qUncompress wants the size first (big-endian); 1 MiB is ample.
        found = qUncompress(QByteArray("\x00\x10\x00\x00", 4) + result);
        if (found.contains("bluegrove song.txt"))
            break;
    }
    EXPECT_TRUE(found.contains("bluegrove song.txt")) << Transcripts();
    EXPECT_TRUE(m_varn.IsRunning());
}

TEST_F(VarnFloodTest, UnfinishedLargestFramesFromOneAddressLeaveMemoryBounded)
{
    const qint64 pid = m_varn.ProcessId();
    ASSERT_GT(pid, 0);
    const qint64 before = FloodStatusKiB(pid, "VmRSS");
    ASSERT_GT(before, 0);
    {
        // Count the peak from here.
        QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(pid));
        ASSERT_TRUE(clear.open(QIODevice::WriteOnly));
        clear.write("5");
    }

    RawConnections senders;
    ASSERT_EQ(senders.Open(m_varnPort, kPartialFrames), kPartialFrames);
    const QByteArray part(int(kLargestFrame - (1u << 20)), 'f');
    int kept = 0;
    for (int i = 0; i < kPartialFrames; ++i) {
        const QByteArray start = Framed(FloodPeerInit("big" + QByteArray::number(i), "P")) + U32(kLargestFrame);
        if (RawConnections::Write(senders.Fd(i), start) && RawConnections::Write(senders.Fd(i), part))
            ++kept;
    }
    EXPECT_LT(kept, kPartialFrames) << "no connection was refused";

    // A fresh peer is answered, after all of the above has been read.
    FloodWire fresh;
    ASSERT_TRUE(fresh.Connect(m_varnPort));
    fresh.Send(FloodPeerInit("fresh", "P"));
    fresh.Send(PM_USER_INFO_REQUEST, QByteArray());
    EXPECT_FALSE(fresh.NextWithCode(PM_USER_INFO_REPLY).isNull()) << Transcripts();

    const qint64 peak = FloodStatusKiB(pid, "VmHWM");
    EXPECT_LT(peak - before, 256 * 1024) << "KiB before " << before << ", peak since " << peak;
    EXPECT_TRUE(m_varn.IsRunning());
}

} // namespace
