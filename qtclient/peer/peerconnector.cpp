/*
 * Opens connections to other users. A request item in the data store ties a user and a connection
 * type to a direct socket attempt and, when a server exists, a request relayed through it.
 * ConnectToUser sends the relayed request and either starts the direct attempt or asks for the
 * address first; OnUserAddressKnown then resumes the attempt. A request ends when one of its
 * sockets connects, or through CheckConnectToPeerRequest once neither half remains, which signals
 * ConnectionToUserFailed. Relayed requests from others are answered by opening a socket back, and
 * ExpireAttempts removes halves of either kind once they reach the attempt lifetime.
 */
#include "qtclient/peer/peerconnector.h"

#include "qtclient/peer/peerframe.h"
#include "qtclient/peer/peeritems.h"
#include "qtclient/peer/peermessenger.h"
#include "qtclient/peer/peersocket.h"

#include "qtclient/shell/server.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/log.h"

#include <QHostAddress>
#include <QTcpSocket>

using namespace PeerItems;

namespace {

// 10/8, 172.16/12 and 192.168/16 (the private ranges), 127/8 (loopback) and
// 169.254/16 (link-local).
bool IsLocalNetworkAddress(quint32 address)
{
    return (address >> 24) == 10 || (address >> 20) == 0xAC1 || (address >> 16) == 0xC0A8 || (address >> 24) == 127 ||
           (address >> 16) == 0xA9FE;
}

} // namespace

bool PeerConnector::MayBeUsersAnswer(quint32 from, quint32 given)
{
    // A given address of zero, or one equal to the sender's, is accepted. An answer from a
    // private, loopback or link-local sender is accepted whatever was given: given 0x01020304, a
    // sender of 0x0A000002 passes, while 0x05060708 does not.
    return given == 0 || from == given || IsLocalNetworkAddress(from);
}

PeerConnector::PeerConnector(PeerMessenger& messenger, Sockets& sockets) : m_messenger(messenger), m_sockets(sockets) {}

void PeerConnector::ConnectToUser(const QString& user, const QString& type)
{
    DataStore& store = Store();
    const Item userItem = store.GetType("user").GetItem(user);
    Log(PeerItems::kPeerMessengerArea, 1,
        QStringLiteral("Attempting peer connection of type %1 to user %2").arg(type, user), userItem);

    const Item typeItem = store.GetType("peer_connection_type").GetItem(type);
    // A request already related to both this user and this type means an attempt is running; a
    // second one would open another socket and send another relayed request.
    if (store.FirstCommonRelatedOfPair(userItem, typeItem, "connect_to_peer_request")) {
        Log(PeerItems::kPeerMessengerArea, 2,
            QStringLiteral("Connection attempt to same user of same type already in progress, not re-attempting."),
            userItem);
        return;
    }

    const Item request = store.GetType("connect_to_peer_request").NewItem();
    request.Relate(userItem);
    request.Relate(typeItem);

    if (Server* server = Server::Instance()) {
        Log(PeerItems::kPeerMessengerArea, 2, QStringLiteral("Also sending indirect connection request."), userItem);
        // The returned token keys both the monotonic send time and the indirect item, which is how
        // OnIndirectPeerConnectionFailure and ExpireAttempts find this half later.
        const quint32 token = server->SendConnectToPeer(user, type);
        m_indirectSentAt.insert(token, m_sockets.MonotonicNow());
        const Item indirect = store.GetType("indirect_connect_to_peer_request").CreateItem(token);
        // The text time is kept too, since ExpireAttempts falls back on it when the token has no
        // monotonic entry.
        SetValue(indirect, "send_time", m_sockets.NowText());
        indirect.Relate(userItem);
        indirect.Relate(typeItem);
        request.Relate(indirect);
    }

    // Without an address, the request waits in status getting_address until OnUserAddressKnown
    // starts the direct attempt.
    if (userItem.Has("user_address")) {
        StartDirectAttempt(request, userItem, type);
    } else {
        Log(PeerItems::kPeerMessengerArea, 2, QStringLiteral("User address not found, requesting address"), userItem);
        SetValue(request, "connect_to_peer_request_status", "getting_address");
        if (Server* server = Server::Instance())
            server->RequestPeerAddress(user);
    }
}

void PeerConnector::StartDirectAttempt(const Item& request, const Item& user, const QString& type)
{
    DataStore& store = Store();
    const std::pair<int, bool> port = m_messenger.ChooseUserPort(user);
    const quint32 address = user.Get("user_address").toUInt();

    auto* socket = new PeerSocket(&m_messenger);
    // The item is named by the socket's key, which is how the connected, error and expiry handlers
    // find the attempt again; each of them calls ForgetAttempt.
    const Item item = store.GetType("connect_to_peer_request_socket").CreateItem(Key(socket));
    m_sockets.NoteAttemptOpened(socket);
    SetValue(item, "socket_creation_time", m_sockets.NowText());
    item.Relate(user);
    SetValue(item, "peer_connection_type", type);
    if (port.second)
        item.Ensure("is_obfuscated");
    SetValue(request, "connect_to_peer_request_status", "connecting");
    request.Relate(item);

    QObject::connect(socket, &QAbstractSocket::connected, &m_messenger, &PeerMessenger::OnConnectToPeerSocketConnected);
    QObject::connect(socket, &QAbstractSocket::errorOccurred, &m_messenger, &PeerMessenger::OnConnectToPeerSocketError);
    // The outcome arrives through connected or errorOccurred, which reach
    // OnConnectToPeerSocketConnected or OnConnectToPeerSocketError through the messenger.
    socket->connectToHost(QHostAddress(address), quint16(port.first));
}

void PeerConnector::OnUserAddressKnown(const Item& user)
{
    const ItemSet requests = user.Related("connect_to_peer_request");
    if (requests.IsEmpty())
        return;
    Log(PeerItems::kPeerMessengerArea, 1, QStringLiteral("User %1 address arrived").arg(user.toQString()), user);
    for (const Item& request : requests) {
        if (!request.IsAlive())
            continue;
        // Only requests still waiting for an address start an attempt; those already connecting
        // keep their socket.
        if (Text(request, "connect_to_peer_request_status") != QLatin1String("getting_address"))
            continue;
        const QString type = Text(request, "peer_connection_type");
        Log(PeerItems::kPeerMessengerArea, 2, QStringLiteral("Attempting direct connection of type %1").arg(type),
            user);
        StartDirectAttempt(request, user, type);
    }
}

void PeerConnector::OnConnectToPeerSocketConnected(QTcpSocket* socket)
{
    if (!socket)
        return;
    socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    const Item item = Find("connect_to_peer_request_socket", Key(socket));
    // A socket whose attempt item is gone, for example after expiry, is closed and deleted rather
    // than used.
    if (!item) {
        socket->disconnect(&m_messenger);
        socket->close();
        socket->deleteLater();
        return;
    }
    const bool obfuscated = item.Has("is_obfuscated");
    const Item userItem = item.Get("user");
    const QString user = userItem.toQString();
    const QString type = Text(item, "peer_connection_type");
    Log(PeerItems::kPeerMessengerArea, 1,
        QStringLiteral("Direct %1connection of type %2 to user %3 successful").arg(Prefix(obfuscated), type, user),
        userItem);

    // The init message is written before the socket is routed, so it is the first thing the other
    // side reads.
    m_messenger.WriteMessage(socket, PeerFrame::PeerInit(GlobalSetting("username"), type), obfuscated);
    // The attempt's error handler must not run once connected; for type P the messaging error
    // handler is connected again below.
    QObject::disconnect(socket, &QAbstractSocket::errorOccurred, nullptr, nullptr);

    const Item request = item.Get("connect_to_peer_request");
    // Once one socket connects, the whole request is disposed of, with no failure signal.
    item.Remove();
    m_sockets.ForgetAttempt(socket);
    if (request)
        DisposeConnectToPeerRequest(request);

    // P sockets stay with the messenger and are read in turns, F and D sockets go to other
    // components through signals, and any other type is closed.
    if (type == QLatin1String("P")) {
        PeerMessenger::ReadInTurns(socket);
        QObject::connect(socket, &QIODevice::readyRead, &m_messenger, &PeerMessenger::OnSocketReadyToRead);
        QObject::connect(socket, &QIODevice::bytesWritten, &m_messenger, &PeerMessenger::onSocketBytesWritten);
        QObject::connect(socket, &QAbstractSocket::errorOccurred, &m_messenger, &PeerMessenger::OnSocketError);
        QObject::connect(socket, &QAbstractSocket::disconnected, &m_messenger, &PeerMessenger::OnSocketClosed);
        m_sockets.OpenMessagingConnection(socket, user, obfuscated);
    } else if (type == QLatin1String("F")) {
        m_sockets.HandOver(socket);
        emit m_messenger.FileConnectionAccepted(user, socket);
    } else if (type == QLatin1String("D")) {
        m_sockets.HandOver(socket);
        emit m_messenger.DNetConnectionAccepted(user, socket);
    } else {
        socket->disconnect(&m_messenger);
        socket->close();
        socket->deleteLater();
    }
}

void PeerConnector::OnConnectToPeerSocketError(QObject* socket)
{
    if (!socket)
        return;
    const Item item = Find("connect_to_peer_request_socket", Key(socket));
    socket->disconnect(&m_messenger);
    // Only a QObject is given, so the cast decides whether there is a device to close.
    if (auto* device = qobject_cast<QIODevice*>(socket))
        device->close();
    socket->deleteLater();
    // The socket is discarded even when no attempt item knows it.
    if (!item)
        return;
    const Item userItem = item.Get("user");
    Log(PeerItems::kPeerMessengerArea, 1,
        QStringLiteral("Direct connection of type %1 to user %2 failed")
            .arg(Text(item, "peer_connection_type"), userItem.toQString()),
        userItem);
    const Item request = item.Get("connect_to_peer_request");
    item.Remove();
    m_sockets.ForgetAttempt(socket);
    // The request survives this failure if its relayed half is still pending.
    if (request)
        CheckConnectToPeerRequest(request);
}

void PeerConnector::CheckConnectToPeerRequest(const Item& request)
{
    const Item userItem = request.Get("user");
    const QString user = userItem.toQString();
    const QString type = Text(request, "peer_connection_type");
    Log(PeerItems::kPeerMessengerArea, 1,
        QStringLiteral("Inspecting peer connection request of type %1 to user %2 for possible removal.")
            .arg(type, user),
        userItem);
    // A request stays while either half is pending; failure is reported only when neither is left.
    if (request.Has("connect_to_peer_request_socket")) {
        Log(PeerItems::kPeerMessengerArea, 2, QStringLiteral("Socket found. Not removing request."), userItem);
        return;
    }
    if (request.Has("indirect_connect_to_peer_request")) {
        Log(PeerItems::kPeerMessengerArea, 2, QStringLiteral("Indirect request found. Not removing request."),
            userItem);
        return;
    }
    Log(PeerItems::kPeerMessengerArea, 2, QStringLiteral("Neither socket nor indirect request found. Removing."),
        userItem);
    // Gone before the signal, so that a receiver may try again at once.
    request.Remove();
    emit m_messenger.ConnectionToUserFailed(user, type);
}

void PeerConnector::DisposeConnectToPeerRequest(const Item& request)
{
    const Item userItem = request.Get("user");
    Log(PeerItems::kPeerMessengerArea, 1,
        QStringLiteral("Disposing of peer connection request of type %1 to user %2")
            .arg(Text(request, "peer_connection_type"), userItem.toQString()),
        userItem);
    // Removed without a signal, since a socket for it connected.
    request.Remove();
}

void PeerConnector::OnIndirectPeerConnectionFailure(uint i_req)
{
    // An unknown token, already expired or answered, is ignored.
    const Item indirect = Find("indirect_connect_to_peer_request", i_req);
    if (!indirect)
        return;
    const Item userItem = indirect.Get("user");
    Log(PeerItems::kPeerMessengerArea, 1,
        QStringLiteral("Indirect connection of type %1 to user %2 failed")
            .arg(Text(indirect, "peer_connection_type"), userItem.toQString()),
        userItem);
    const Item request = indirect.Get("connect_to_peer_request");
    indirect.Remove();
    if (request)
        CheckConnectToPeerRequest(request);
}

void PeerConnector::OnPeerConnectionRequest(const Item& request)
{
    // A removed request, or one that already has a socket answering it, is not answered a second
    // time.
    if (!request.IsAlive() || request.Has("peer_connection_request_socket"))
        return;
    DataStore& store = Store();
    const Item userItem = request.Get("user");
    const std::pair<int, bool> port = m_messenger.ChooseUserPort(userItem);
    const quint32 address = userItem.Get("user_address").toUInt();

    auto* socket = new PeerSocket(&m_messenger);
    // The flag goes on the request because OnIndirectResponseSocketConnected reads it from there,
    // not from the socket item.
    if (port.second)
        request.Ensure("is_obfuscated");
    QObject::connect(socket, &QAbstractSocket::connected, &m_messenger,
                     &PeerMessenger::OnIndirectResponseSocketConnected);
    // Unlike a direct attempt, errors and disconnects go to the messenger's general socket
    // handlers from the start.
    QObject::connect(socket, &QAbstractSocket::errorOccurred, &m_messenger, &PeerMessenger::OnSocketError);
    QObject::connect(socket, &QAbstractSocket::disconnected, &m_messenger, &PeerMessenger::OnSocketClosed);
    const Item item = store.GetType("peer_connection_request_socket").CreateItem(Key(socket));
    request.Relate(item);
    m_sockets.NoteAttemptOpened(socket);
    SetValue(item, "socket_creation_time", m_sockets.NowText());
    Log(PeerItems::kPeerMessengerArea, 1,
        QStringLiteral("Indirect %1peer connection requested from user %2")
            .arg(Prefix(port.second), userItem.toQString()),
        userItem);
    socket->connectToHost(QHostAddress(address), quint16(port.first));
}

void PeerConnector::OnIndirectResponseSocketConnected(QTcpSocket* socket)
{
    if (!socket)
        return;
    socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    const Item item = Find("peer_connection_request_socket", Key(socket));
    const Item request = item.Get("peer_connection_request");
    // With no request there is nothing to answer: the socket is closed and any leftover item
    // removed.
    if (!request) {
        socket->disconnect(&m_messenger);
        socket->close();
        socket->deleteLater();
        if (item)
            item.Remove();
        return;
    }
    const bool obfuscated = request.Has("is_obfuscated");
    const Item userItem = request.Get("user");
    const QString user = userItem.toQString();
    const QString type = Text(request, "peer_connection_type");

    // The first message carries the request's id, read before the request item is removed below.
    m_messenger.WriteMessage(socket, PeerFrame::RelayedReply(request.Get("peer_connection_request_id").toUInt()),
                             obfuscated);
    item.Remove();
    m_sockets.ForgetAttempt(socket);
    Log(PeerItems::kPeerMessengerArea, 1,
        QStringLiteral("Response %1connection to indirect request from %2, type %3 opened")
            .arg(Prefix(obfuscated), user, type),
        userItem);
    request.Remove();

    if (type == QLatin1String("P")) {
        PeerMessenger::ReadInTurns(socket);
        QObject::connect(socket, &QIODevice::readyRead, &m_messenger, &PeerMessenger::OnSocketReadyToRead);
        QObject::connect(socket, &QIODevice::bytesWritten, &m_messenger, &PeerMessenger::onSocketBytesWritten);
        m_sockets.OpenMessagingConnection(socket, user, obfuscated);
    } else if (type == QLatin1String("F")) {
        PeerMessenger::ReadInTurns(socket);
        QObject::connect(socket, &QIODevice::readyRead, &m_messenger, &PeerMessenger::OnSocketReadyToRead);
        QObject::connect(socket, &QIODevice::bytesWritten, &m_messenger, &PeerMessenger::onSocketBytesWritten);
        m_sockets.AwaitFileToken(socket, user);
    } else if (type == QLatin1String("D")) {
        m_sockets.HandOver(socket);
        emit m_messenger.DNetConnectionRequested(user, socket);
    } else {
        socket->disconnect(&m_messenger);
        socket->close();
        socket->deleteLater();
    }
}

void PeerConnector::ForgetIndirectRequest(quint32 token)
{
    // Only the monotonic send time goes; the indirect item, if any, is still aged by its send_time
    // text.
    m_indirectSentAt.remove(token);
}

void PeerConnector::ExpireAttempts()
{
    DataStore& store = Store();

    // 2. Relayed halves the server never answered.
    for (const QByteArray& name : NamesOf("indirect_connect_to_peer_request")) {
        const Item item = store.GetType("indirect_connect_to_peer_request").FindItem(name);
        if (!item)
            continue;
        const auto sent = m_indirectSentAt.constFind(item.toUInt());
        // The age comes from the monotonic send time when the token is still known, and otherwise
        // from send_time. Only ages below the lifetime are kept, so an age exactly equal to it
        // already expires.
        if (m_sockets.AgeMs(sent == m_indirectSentAt.constEnd() ? nullptr : &sent.value(), item.Get("send_time")) <
            PeerMessenger::kConnectAttemptLifetimeMs)
            continue;
        const Item userItem = item.Get("user");
        Log(PeerItems::kPeerMessengerArea, 1,
            QStringLiteral("Indirect connection request of type %1 to %2 expired, removing.")
                .arg(Text(item, "peer_connection_type"), userItem.toQString()),
            userItem);
        const Item request = item.Get("connect_to_peer_request");
        // The indirect item is removed first so that CheckConnectToPeerRequest no longer finds the
        // relayed half.
        item.Remove();
        if (request)
            CheckConnectToPeerRequest(request);
    }

    // 3. Direct attempts that take too long.
    for (const QByteArray& name : NamesOf("connect_to_peer_request_socket")) {
        const Item item = store.GetType("connect_to_peer_request_socket").FindItem(name);
        // The socket is found by the same name that keys its attempt item.
        QObject* socket = ObjectNamed(name);
        if (!item || m_sockets.AgeMs(m_sockets.SocketSince(socket), item.Get("socket_creation_time")) <
                         PeerMessenger::kConnectAttemptLifetimeMs)
            continue;
        const Item userItem = item.Get("user");
        Log(PeerItems::kPeerMessengerArea, 1,
            QStringLiteral("Direct connection attempt of type %1 to %2 timed out, closing.")
                .arg(Text(item, "peer_connection_type"), userItem.toQString()),
            userItem);
        const Item request = item.Get("connect_to_peer_request");
        item.Remove();
        m_sockets.ForgetAttempt(socket);
        // Disconnecting from the messenger before the close keeps the close's signals away from
        // the attempt handlers.
        socket->disconnect(&m_messenger);
        static_cast<QTcpSocket*>(socket)->close();
        socket->deleteLater();
        // The request ends only if its relayed half is gone too.
        if (request)
            CheckConnectToPeerRequest(request);
    }
}
