// The wire as a stranger speaks it, for the tests that reach a real program
// only through sockets: framed messages out and in over one connection, a
// log-in at the local central server, a peer's greeting, and the listening
// port the server knows for a user.
//
// Every wait is for real socket traffic on 127.0.0.1 and bounded in time.
#pragma once

#include "tests/e2e/drivertestsupport.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

#include <cerrno>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace e2e {

// Codes of the messages the tests send and await: the central server's
// (SM_) and a peer's (PM_).
constexpr quint32 SM_LOGIN = 1;
constexpr quint32 SM_SET_WAIT_PORT = 2;
constexpr quint32 SM_GET_PEER_ADDRESS = 3;
constexpr quint32 SM_FILE_SEARCH = 26;
constexpr quint32 SM_CAN_PARENT = 100;
constexpr quint32 SM_MESSAGE_USER = 22;
constexpr quint32 SM_MESSAGE_ACKED = 23;
constexpr quint32 PM_GET_SHARED_FILE_LIST = 4;
constexpr quint32 PM_SHARED_FILE_LIST = 5;
constexpr quint32 PM_FILE_SEARCH_RESULT = 9;
constexpr quint32 PM_USER_INFO_REQUEST = 15;
constexpr quint32 PM_USER_INFO_REPLY = 16;

inline quint32 ToU32(const QByteArray& bytes, int at = 0)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

// The body behind its length.
inline QByteArray Framed(const QByteArray& body)
{
    return U32(quint32(body.size())) + body;
}

// The greeting that opens a peer connection, unframed: the user and the
// connection's type ("P" messages, "F" a file), token 0.
inline QByteArray PeerInit(const QByteArray& user, const QByteArray& type)
{
    return QByteArray(1, '\1') + Str(user) + Str(type) + U32(0);
}

// A connection the test speaks the wire on: frames out, frames in, and
// every byte that ever came in.
class Wire {
public:
    // A connection still to be made, or one already made (taken over).
    explicit Wire(QTcpSocket* socket = new QTcpSocket) : m_socket(socket) {}

    bool Connect(quint16 port)
    {
        testsupport::WaitStarts();
        m_socket->connectToHost(QHostAddress::LocalHost, port);
        if (m_socket->waitForConnected(kStepMs))
            return true;
        if (m_socket->error() == QAbstractSocket::SocketTimeoutError)
            testsupport::WaitRanOut("a connection to port " + std::to_string(port), kStepMs);
        return false;
    }
    // From a loopback address of its own (127.0.0.x).
    bool Connect(quint16 port, const QHostAddress& from)
    {
        if (!m_socket->bind(from))
            return false;
        return Connect(port);
    }
    bool IsOpen() const { return m_socket->state() == QAbstractSocket::ConnectedState; }
    void SendRaw(const QByteArray& bytes)
    {
        m_socket->write(bytes);
        while (m_socket->bytesToWrite() > 0 && m_socket->waitForBytesWritten(kStepMs)) {}
    }
    void Send(const QByteArray& body) { SendRaw(Framed(body)); }
    // Ends the connection as a peer that leaves does: what was written
    // still goes out, then the far end sees the end of the stream.
    void Close()
    {
        m_socket->disconnectFromHost();
        if (m_socket->state() != QAbstractSocket::UnconnectedState)
            m_socket->waitForDisconnected(kStepMs);
    }
    void Send(quint32 code, const QByteArray& payload) { Send(U32(code) + payload); }

    // The next frame body; null when none came in time or the connection
    // ended first.
    QByteArray Next()
    {
        testsupport::WaitStarts();
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            if (m_buffer.size() >= 4) {
                const int length = int(ToU32(m_buffer));
                if (m_buffer.size() >= 4 + length) {
                    const QByteArray body = m_buffer.mid(4, length);
                    m_buffer.remove(0, 4 + length);
                    return body;
                }
            }
            if (!Read(clock))
                return QByteArray();
        }
    }
    // The next message with the code (its payload, after the code).
    QByteArray NextWithCode(quint32 code)
    {
        for (QByteArray body = Next(); !body.isNull(); body = Next()) {
            if (body.size() >= 4 && ToU32(body) == code)
                return body.mid(4);
        }
        return QByteArray();
    }
    // Reads until the far end closes; false when it stays open past a step.
    bool WaitForEnd()
    {
        testsupport::WaitStarts();
        QElapsedTimer clock;
        clock.start();
        while (Read(clock)) {}
        return m_socket->state() != QAbstractSocket::ConnectedState;
    }

    const QByteArray& Received() const { return m_received; }

private:
    // Waits for more bytes, letting the other programs' output be read
    // meanwhile; false at the end of the stream or of the step.
    bool Read(QElapsedTimer& clock)
    {
        while (m_socket->bytesAvailable() == 0) {
            if (m_socket->state() != QAbstractSocket::ConnectedState)
                return false;
            if (clock.elapsed() > kStepMs)
                return testsupport::WaitRanOut("bytes on a connection", kStepMs);
            m_socket->waitForReadyRead(50);
            QCoreApplication::processEvents();
        }
        const QByteArray bytes = m_socket->readAll();
        m_buffer += bytes;
        m_received += bytes;
        return true;
    }

    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_buffer;
    QByteArray m_received;
};

// Logs in at the local central server over the connection as user, as a
// client of version 156 does; whether the server let it in.
inline bool WireLogIn(Wire& server, const QByteArray& user, const QByteArray& password)
{
    const QByteArray digest = QCryptographicHash::hash(user + password, QCryptographicHash::Md5).toHex();
    server.Send(SM_LOGIN, Str(user) + Str(password) + U32(156) + Str(digest) + U32(1));
    const QByteArray reply = server.NextWithCode(SM_LOGIN);
    return !reply.isEmpty() && reply[0] == 1;
}

// The listening port the server gives for the user, asked again until the
// user has told the server one; 0 when none came within a step.
inline quint16 WirePeerPort(Wire& server, const QByteArray& user)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kStepMs) {
        server.Send(SM_GET_PEER_ADDRESS, Str(user));
        const QByteArray address = server.NextWithCode(SM_GET_PEER_ADDRESS);
        // The user's name, the address (4 bytes), then the port.
        if (address.size() >= 4 + user.size() + 8) {
            const quint16 port = quint16(ToU32(address, 4 + user.size() + 4));
            if (port != 0)
                return port;
        }
    }
    testsupport::WaitRanOut("a listening port of " + user.toStdString() + "'s at the server", kStepMs);
    return 0;
}

// The search replies that come over the peer connection, uncompressed, up
// to the first that names the file: that one, or the last (empty when none
// came) when none does in time.
inline QByteArray SearchReplyNaming(Wire& peer, const QByteArray& file)
{
    QByteArray reply;
    for (QByteArray found = peer.NextWithCode(PM_FILE_SEARCH_RESULT); !found.isNull();
         found = peer.NextWithCode(PM_FILE_SEARCH_RESULT)) {
        // qUncompress wants the size first (big-endian); 1 MiB is ample.
        reply = qUncompress(QByteArray("\x00\x10\x00\x00", 4) + found);
        if (reply.contains(file))
            break;
    }
    return reply;
}

// Stands between Varn and the local server and passes every byte on, the
// server's in whole frames; the test may put frames of its own between
// them, as if the server sent those too.
class ServerRelay : public QObject {
public:
    explicit ServerRelay(quint16 serverPort) : m_serverPort(serverPort)
    {
        m_listener.listen(QHostAddress::LocalHost, 0);
        connect(&m_listener, &QTcpServer::newConnection, this, [this] { OnConnection(); });
    }

    quint16 Port() const { return m_listener.serverPort(); }

    // Frames to Varn, after the server's whole frames passed on so far.
    void SendToVarn(const QByteArray& frames)
    {
        if (m_client)
            m_client->write(frames);
    }

protected:
    // Whether a whole frame from the server goes on to Varn now; the relay
    // forgets a frame it does not pass.
    virtual bool Pass(const QByteArray&) { return true; }

    QPointer<QTcpSocket> m_client;
    QPointer<QTcpSocket> m_server;

private:
    void OnConnection()
    {
        QTcpSocket* client = m_listener.nextPendingConnection();
        auto* server = new QTcpSocket(this);
        client->setParent(this);
        m_client = client;
        m_server = server;
        m_fromServer.clear();
        // Written before the connection is made, bytes wait in the socket.
        server->connectToHost(QHostAddress::LocalHost, m_serverPort);
        connect(client, &QTcpSocket::readyRead, this, [client, server] { server->write(client->readAll()); });
        connect(server, &QTcpSocket::readyRead, this, [this, client, server] {
            m_fromServer += server->readAll();
            Forward(client);
        });
        connect(client, &QTcpSocket::disconnected, server, &QTcpSocket::disconnectFromHost);
        connect(server, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
    }

    void Forward(QTcpSocket* client)
    {
        while (m_fromServer.size() >= 8) {
            const int length = int(ToU32(m_fromServer));
            if (m_fromServer.size() < 4 + length)
                return;
            const QByteArray frame = m_fromServer.left(4 + length);
            m_fromServer.remove(0, 4 + length);
            if (Pass(frame))
                client->write(frame);
        }
    }

    QTcpServer m_listener;
    quint16 m_serverPort;
    QByteArray m_fromServer;
};

// A listening port whose connections never complete: its accept queue is
// full and nobody accepts, so the system drops further attempts unanswered.
class DeadEndPort {
public:
    DeadEndPort()
    {
        m_listening = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(m_listening, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(m_listening, 0) != 0 ||
            getsockname(m_listening, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        for (int i = 0; i < 8; ++i) {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            m_queued.push_back(fd);
            if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
                continue;
            pollfd wait{fd, POLLOUT, 0};
            if (errno != EINPROGRESS || poll(&wait, 1, 200) == 0) {
                m_full = true;
                break;
            }
        }
    }
    ~DeadEndPort() { Close(); }

    quint16 Port() const { return m_port; }
    bool Full() const { return m_full; }
    // Connections still trying are refused at their next try.
    void Close()
    {
        for (int fd : m_queued)
            close(fd);
        m_queued.clear();
        if (m_listening >= 0)
            close(m_listening);
        m_listening = -1;
    }

private:
    int m_listening = -1;
    quint16 m_port = 0;
    bool m_full = false;
    std::vector<int> m_queued;
};

} // namespace e2e
