// The wire as a stranger speaks it, for the tests that reach a real program
// only through sockets: framed messages out and in over one connection, a
// log-in at the local central server, a peer's greeting, and the listening
// port the server knows for a user (the relay and the port that never
// answers: loopbackstandins.h).
//
// Every wait is for real socket traffic on 127.0.0.1 and bounded in time.
#pragma once

#include "tests/e2e/drivertestsupport.h"
#include "tests/e2e/loopbackstandins.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

#include <memory>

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
constexpr quint32 SM_CONNECT_TO_PEER = 18;
constexpr quint32 PM_GET_SHARED_FILE_LIST = 4;
constexpr quint32 PM_SHARED_FILE_LIST = 5;
constexpr quint32 PM_FILE_SEARCH_RESULT = 9;
constexpr quint32 PM_USER_INFO_REQUEST = 15;
constexpr quint32 PM_USER_INFO_REPLY = 16;
constexpr quint32 PM_TRANSFER_REQUEST = 40;
constexpr quint32 PM_TRANSFER_RESPONSE = 41;
constexpr quint32 PM_QUEUE_UPLOAD = 43;
constexpr quint32 PM_UPLOAD_FAILED = 46;
constexpr quint32 PM_UPLOAD_DENIED = 50;

// 127.0.0.1, as an address goes in a message.
constexpr quint32 kLoopbackAddress = 0x7F000001;

inline quint32 ToU32(const QByteArray& bytes, int at = 0)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

// The body behind its length.
inline QByteArray Framed(const QByteArray& body)
{
    return U32(quint32(body.size())) + body;
}

// The server's request, framed, that the program connect for the user to
// his listening port at 127.0.0.1 (a relayed request), with the token he
// gave, for a peer connection ("P").
inline QByteArray ConnectToPeer(const QByteArray& user, quint16 port, quint32 token)
{
    return Framed(U32(SM_CONNECT_TO_PEER) + Str(user) + Str("P") + U32(kLoopbackAddress) + U32(port) + U32(token) +
                  QByteArray(1, '\0'));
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

// The next connection to the listener, its own (the listener may go
// first); null when none came within the limit.
inline std::unique_ptr<Wire> AcceptedWire(QTcpServer& listener, int limitMs = kStepMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!listener.hasPendingConnections() && clock.elapsed() < limitMs) {
        listener.waitForNewConnection(50);
        QCoreApplication::processEvents();
    }
    if (!listener.hasPendingConnections())
        return nullptr;
    QTcpSocket* socket = listener.nextPendingConnection();
    socket->setParent(nullptr);
    return std::make_unique<Wire>(socket);
}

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

} // namespace e2e
