/*
 * Wraps one accepted TCP socket for the local server. The constructor records the peer's IPv4
 * address and the local port, then wires the socket's signals. onReadyRead turns the stream into
 * frames and emits frameReceived for each one; a frame whose announced length is over the limit
 * emits frameRefused and aborts instead. A disconnect, a socket error and abort all lead to
 * onDisconnected, which emits closed only once. send writes a framed body only while the socket is
 * connected.
 */
#include "tests/localserver/clientsession.h"

#include "tests/localserver/wire.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QtEndian>

namespace localserver {

ClientSession::ClientSession(QTcpSocket* socket, quint64 id, QObject* parent)
    : QObject(parent), m_socket(socket), m_id(id)
{
    // Parenting the socket to the session makes the socket die with the session.
    m_socket->setParent(this);
    bool ok = false;
    // A peer that is not IPv4 leaves ok false, so address() reports 0.
    const quint32 ip = m_socket->peerAddress().toIPv4Address(&ok);
    m_address = ok ? ip : 0;
    m_localPort = m_socket->localPort();
    connect(m_socket, &QTcpSocket::readyRead, this, &ClientSession::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &ClientSession::onDisconnected);
    // A socket error is treated as a disconnect; m_closedSignalled keeps a following disconnected
    // signal from emitting closed a second time.
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) { onDisconnected(); });
}

ClientSession::~ClientSession() = default;

void ClientSession::send(const QByteArray& body)
{
    // A reply to a connection that is closing or closed is dropped without error.
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    m_socket->write(frame(body));
}

void ClientSession::closeAfterWrite()
{
    m_socket->disconnectFromHost();
}

void ClientSession::abort()
{
    m_socket->abort();
    // Emits closed at once instead of waiting on socket signals.
    onDisconnected();
}

bool ClientSession::isOpen() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

void ClientSession::onReadyRead()
{
    // Frames are cut from whatever has arrived; a frame's body is collected
    // only as its bytes come in, so an announced length alone allocates
    // nothing.
    while (!m_closedSignalled) {
        if (!m_readingBody) {
            if (m_socket->bytesAvailable() < 4)
                return;
            char header[4];
            if (m_socket->read(header, 4) != 4)
                return;
            // The length counts the body only, and the body includes the 4-byte code.
            m_frameLength = qFromLittleEndian<quint32>(header);
            if (m_frameLength > kMaxFrameLength) {
                emit frameRefused(this, m_frameLength);
                abort();
                return;
            }
            m_buffer.clear();
            m_readingBody = true;
        }
        // Example: a 10-byte frame with 6 bytes already buffered reads at most 4 more bytes.
        const qint64 missing = static_cast<qint64>(m_frameLength) - m_buffer.size();
        if (missing > 0) {
            const QByteArray chunk = m_socket->read(missing);
            if (chunk.isEmpty())
                return;
            m_buffer.append(chunk);
            if (m_buffer.size() < static_cast<int>(m_frameLength))
                return;
        }
        m_readingBody = false;
        const QByteArray body = m_buffer;
        m_buffer.clear();
        // A body too short to hold a code carries no message.
        if (body.size() < 4)
            continue;
        // The code is the body's first 4 bytes, little-endian; the body is passed whole, code
        // included. The loop then tries the next frame, unless a slot has closed the session
        // during the emit.
        emit frameReceived(this, qFromLittleEndian<quint32>(body.constData()), body);
    }
}

void ClientSession::onDisconnected()
{
    if (m_closedSignalled)
        return;
    m_closedSignalled = true;
    emit closed(this);
}

} // namespace localserver
