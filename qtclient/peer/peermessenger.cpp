#include "qtclient/peer/peermessenger.h"

#include "qtclient/peer/peerframe.h"
#include "qtclient/peer/peersocket.h"

#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/log.h"
#include "qtclient/store/periodictimers.h"
#include "qtclient/shell/server.h"

#include <QElapsedTimer>
#include <QIODevice>
#include <QTcpSocket>
#include <QtEndian>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <vector>

PeerMessenger* PeerMessenger::s_instance = nullptr;
bool PeerMessenger::s_destroyed = false;

namespace {

const QString kArea = QStringLiteral("Peer Messenger");
const QString kGuardArea = QStringLiteral("Auto Disable Ports");

DataStore& Store()
{
    return DataStore::Instance();
}

ItemKey Key(const void* object)
{
    return ItemKey(object);
}

Item Find(const char* typeName, const ItemKey& key)
{
    return Store().GetType(typeName).FindItem(key);
}

// A single-valued attribute: the value item named by the text replaces the
// previous one.
void SetValue(const Item& item, const char* valueType, const ItemKey& value)
{
    item.Relate(Store().GetType(valueType).CreateItem(value));
}

QString Text(const Item& item, const char* attribute)
{
    return item.Get(attribute).toQString();
}

QString Prefix(bool obfuscated)
{
    return obfuscated ? QStringLiteral("obfuscated ") : QString();
}

// A positive whole-number setting, or its default when absent or unusable.
qint64 PositiveSetting(const char* key, qint64 fallback)
{
    bool ok = false;
    const qint64 value = GlobalSetting(key).toLongLong(&ok);
    return ok && value > 0 ? value : fallback;
}

qint64 DefaultMonotonicMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

// Names of every store item that exists now, so a walk can find each again
// by name after earlier steps removed items.
std::vector<QByteArray> NamesOf(const char* typeName)
{
    std::vector<QByteArray> names;
    for (const Item& item : ItemSet::AllOfType(typeName))
        names.push_back(item.toByteArray());
    return names;
}

// The socket an item is named by (the name is the socket's address).
QObject* ObjectNamed(const QByteArray& name)
{
    bool ok = false;
    const quintptr address = quintptr(name.toULongLong(&ok, 10));
    return ok ? reinterpret_cast<QObject*>(address) : nullptr;
}

} // namespace

// --- construction --------------------------------------------------------------

PeerMessenger::PeerMessenger()
    : m_monotonicMs(&DefaultMonotonicMs)
    , m_now([] { return QDateTime::currentDateTime(); })
{
    s_instance = this;
    s_destroyed = false;

    Server* server = Server::Instance();
    if (server)
        connect(server, &Server::Connected, this, &PeerMessenger::OnConnectedToServer);

    RegisterTypes();
    m_sendOrderCounter = 0;
    Subscribe();

    if (server) {
        connect(server, &Server::IndirectPeerConnectionFailure, this,
                &PeerMessenger::OnIndirectPeerConnectionFailure);
        connect(server, &Server::PeerAddressReceived, this, &PeerMessenger::SetUserAddressAndPorts);
    }
    connect(PeriodicTimers::Instance()->FiveSecondTimer(), &QTimer::timeout, this,
            &PeerMessenger::everyFiveSeconds);
    if (DataSaver* saver = DataSaver::Instance())
        connect(saver, &DataSaver::dataLoaded, this, &PeerMessenger::OnDataLoaded);

    std::srand(unsigned(std::time(nullptr)));
    m_folderRequestToken = 0;
}

PeerMessenger::~PeerMessenger()
{
    s_destroyed = true;
    if (s_instance == this)
        s_instance = nullptr;
    m_connectionTimes.clear();
    m_readStates.clear();
    // The sockets still ours go with the servers and with this object; none
    // of them may call back while that happens.
    for (QTcpServer* server : {&m_plainServer, &m_obfuscatedServer}) {
        server->close();
        for (QObject* child : server->children())
            child->disconnect(this);
    }
    for (QObject* child : children())
        child->disconnect(this);
}

PeerMessenger* PeerMessenger::Instance()
{
    return s_instance;
}

void PeerMessenger::SetClock(std::function<qint64()> monotonicMs, std::function<QDateTime()> now)
{
    m_monotonicMs = std::move(monotonicMs);
    m_now = std::move(now);
}

void PeerMessenger::RegisterTypes()
{
    DataStore& store = Store();
    const struct {
        const char* name;
        TypeKind kind;
        bool autoCreate;
    } types[] = {
        {"uninitialized_socket", TypeKind::Entity, false},
        {"peer_socket", TypeKind::Entity, false},
        {"connection_open_time", TypeKind::Value, true},
        {"last_activity_time", TypeKind::Entity, true},
        {"is_obfuscated", TypeKind::Value, true},
        {"peer_connection_request", TypeKind::Entity, false},
        {"peer_connection_request_id", TypeKind::Value, true},
        {"peer_connection_type", TypeKind::Value, true},
        {"peer_connection_request_socket", TypeKind::Entity, false},
        {"user_address", TypeKind::Value, true},
        {"user_port", TypeKind::Value, true},
        {"user_obfuscated_port", TypeKind::Value, true},
        {"socket_creation_time", TypeKind::Value, true},
        {"unsent_message", TypeKind::Entity, true},
        {"send_order", TypeKind::Value, true},
        {"send_time", TypeKind::Value, true},
        {"connect_to_peer_request", TypeKind::Entity, true},
        {"connect_to_peer_request_status", TypeKind::Value, true},
        {"connect_to_peer_request_socket", TypeKind::Entity, true},
        {"indirect_connect_to_peer_request", TypeKind::Entity, true},
    };
    for (const auto& t : types)
        store.CreateType(t.name, t.kind, t.autoCreate);

    // (type, partner, partner's items hold many, type's items hold many)
    const struct {
        const char* type;
        const char* partner;
        int manyA;
        int manyB;
    } relations[] = {
        {"peer_socket", "user", 1, 0},
        {"peer_socket", "connection_open_time", 1, 0},
        {"peer_socket", "last_activity_time", 1, 0},
        {"peer_socket", "is_obfuscated", 1, 0},
        {"uninitialized_socket", "is_obfuscated", 1, 0},
        {"peer_connection_request", "peer_connection_request_id", 1, 0},
        {"peer_connection_request", "peer_connection_request_socket", 0, 0},
        {"peer_connection_request", "user", 1, 0},
        {"peer_connection_request", "peer_connection_type", 1, 0},
        {"peer_connection_request", "is_obfuscated", 1, 0},
        {"peer_connection_request_socket", "socket_creation_time", 1, 0},
        {"user", "user_address", 1, 0},
        {"user", "user_port", 1, 0},
        {"user", "user_obfuscated_port", 1, 0},
        {"unsent_message", "user", 1, 0},
        {"unsent_message", "send_order", 0, 0},
        {"unsent_message", "send_time", 1, 0},
        {"connect_to_peer_request", "connect_to_peer_request_status", 1, 0},
        {"connect_to_peer_request", "connect_to_peer_request_socket", 0, 0},
        {"connect_to_peer_request", "user", 1, 0},
        {"connect_to_peer_request", "peer_connection_type", 1, 0},
        {"connect_to_peer_request", "indirect_connect_to_peer_request", 0, 0},
        {"connect_to_peer_request_socket", "socket_creation_time", 1, 0},
        {"indirect_connect_to_peer_request", "send_time", 1, 0},
        {"connect_to_peer_request_socket", "user", 1, 0},
        {"connect_to_peer_request_socket", "peer_connection_type", 1, 0},
        {"connect_to_peer_request_socket", "is_obfuscated", 1, 0},
        {"indirect_connect_to_peer_request", "user", 1, 0},
        {"indirect_connect_to_peer_request", "peer_connection_type", 1, 0},
    };
    for (const auto& r : relations)
        store.GetType(r.type).RelateByName(r.partner, r.manyA, r.manyB);
}

void PeerMessenger::Subscribe()
{
    DataStore& store = Store();
    using Handler = EventHandler<PeerMessenger, Item>;

    Type& peerSocket = store.GetType("peer_socket");
    peerSocket.itemAddedHandlers.Insert(new Handler(this, &PeerMessenger::OnPeerSocketCreated));
    peerSocket.itemRemovedHandlers.Insert(new Handler(this, &PeerMessenger::OnPeerSocketRemoved));
    // The objects these items are named by belong to the messenger; they go
    // with their items, whoever removes them.
    store.GetType("unsent_message")
        .itemRemovedHandlers.Insert(new Handler(this, &PeerMessenger::OnUnsentMessageRemoved));
    store.GetType("indirect_connect_to_peer_request")
        .itemRemovedHandlers.Insert(new Handler(this, &PeerMessenger::OnIndirectRequestRemoved));

    EventPath* request = EventPath::FromType(store, "peer_connection_request");
    EventPath::Step(request, "peer_connection_request_id", MaskRelated);
    EventPath::Step(request, "peer_connection_type", MaskRelated);
    EventPath* requester = EventPath::Step(request, "user", MaskRelated);
    EventPath::Step(requester, "user_address", MaskRelated);
    EventPath::Step(requester, "user_port", MaskRelated);
    EventPath::Step(requester, "user_obfuscated_port", MaskRelated);
    store.Subscribe(request, new Handler(this, &PeerMessenger::OnPeerConnectionRequest));

    EventPath* user = EventPath::FromType(store, "user");
    EventPath::Step(user, "user_address", MaskRelated);
    EventPath::Step(user, "user_port", MaskRelated);
    EventPath::Step(user, "user_obfuscated_port", MaskRelated);
    store.Subscribe(user, new Handler(this, &PeerMessenger::OnUserAddressKnown));
}

// --- times -----------------------------------------------------------------------

QString PeerMessenger::NowText() const
{
    return m_now().toString(Qt::TextDate);
}

qint64 PeerMessenger::AgeMs(const qint64* monotonicStamp, const Item& textValue) const
{
    if (monotonicStamp)
        return MonotonicNow() - *monotonicStamp;
    const QDateTime then = QDateTime::fromString(textValue.toQString(), Qt::TextDate);
    if (!then.isValid())
        return std::numeric_limits<qint64>::max();
    return then.msecsTo(m_now());
}

const qint64* PeerMessenger::SocketSince(const QObject* socket) const
{
    const auto it = m_socketSince.constFind(socket);
    return it == m_socketSince.constEnd() ? nullptr : &it.value();
}

// --- listening ports ---------------------------------------------------------------

void PeerMessenger::OnDataLoaded()
{
    auto chooseRandomPorts = [] {
        const int r = std::rand() % 16382;
        SetGlobalSetting("listening_port", 49152 + r);
        SetGlobalSetting("obfuscated_listening_port", 49153 + r);
    };

    if (GlobalSetting("listening_port").toInt() == 0)
        chooseRandomPorts();
    if (GlobalSetting("obfuscated_listening_port").toInt() == 0)
        SetGlobalSetting("obfuscated_listening_port", GlobalSetting("listening_port").toInt() + 1);

    Type& global = Store().GetType("global");
    const Item chosen = global.FindItem("new_listening_port");
    if (const Item value = chosen.Get("global_value")) {
        const int port = value.toInt();
        if (IsValidListeningPort(port)) {
            SetGlobalSetting("listening_port", port);
            SetGlobalSetting("obfuscated_listening_port", port + 1);
        } else {
            Log(kArea, 1, QStringLiteral("New listening port %1 refused: its obfuscated port would be %2")
                              .arg(value.toQString())
                              .arg(qint64(port) + 1));
        }
        chosen.Remove();
    }

    // A stored pair that cannot be listened on (a listening port of 65535
    // leaves no obfuscated port above it) is chosen again.
    const int port = GlobalSetting("listening_port").toInt();
    if (!IsValidListeningPort(port)) {
        Log(kArea, 1, QStringLiteral("Listening port %1 cannot be used, choosing another").arg(port));
        chooseRandomPorts();
    } else {
        const int obfuscated = GlobalSetting("obfuscated_listening_port").toInt();
        if (obfuscated < 1 || obfuscated > 65535)
            SetGlobalSetting("obfuscated_listening_port", port + 1);
    }

    connect(&m_plainServer, &QTcpServer::newConnection, this, &PeerMessenger::OnNewConnection,
            Qt::UniqueConnection);
    connect(&m_obfuscatedServer, &QTcpServer::newConnection, this, &PeerMessenger::OnNewObfuscatedConnection,
            Qt::UniqueConnection);

    if (GlobalSettingIs("enable_listening_ports", "yes"))
        EnableListeningPorts(true);
}

void PeerMessenger::EnableListeningPorts(bool enable)
{
    m_plainServer.close();
    m_obfuscatedServer.close();
    if (!enable)
        return;
    const struct {
        QTcpServer* server;
        int port;
    } servers[] = {
        {&m_plainServer, GlobalSetting("listening_port").toInt()},
        {&m_obfuscatedServer, GlobalSetting("obfuscated_listening_port").toInt()},
    };
    for (const auto& s : servers) {
        // Port 0 would let the system pick one that nobody was told about.
        if (s.port < 1 || s.port > 65535)
            continue;
        if (!s.server->listen(m_listenAddress, quint16(s.port)))
            Log(kArea, 1, QStringLiteral("Could not listen on port %1: %2").arg(s.port).arg(s.server->errorString()));
    }
}

void PeerMessenger::SetAutoDisableListeningPorts(bool)
{
}

void PeerMessenger::OnConnectedToServer()
{
    const int port = GlobalSetting("listening_port").toInt();
    const int obfuscated = GlobalSetting("obfuscated_listening_port").toInt();
    if (Server* server = Server::Instance())
        server->SendSetWaitPort(port, obfuscated);
    const QString me = GlobalSetting("username");
    if (me.isEmpty())
        return;
    const Item own = Store().GetType("user").GetItem(me);
    SetValue(own, "user_address", kLocalHostAddress);
    SetValue(own, "user_port", port);
    SetValue(own, "user_obfuscated_port", obfuscated);
}

// --- accepting -----------------------------------------------------------------------

void PeerMessenger::OnNewConnection()
{
    Accept(m_plainServer, false);
}

void PeerMessenger::OnNewObfuscatedConnection()
{
    Accept(m_obfuscatedServer, true);
}

void PeerMessenger::Accept(QTcpServer& server, bool obfuscated)
{
    QTcpSocket* socket = server.nextPendingConnection();
    if (!socket)
        return;
    socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    connect(socket, &QIODevice::readyRead, this, &PeerMessenger::OnSocketReadyToRead);
    connect(socket, &QIODevice::bytesWritten, this, &PeerMessenger::onSocketBytesWritten);
    connect(socket, &QAbstractSocket::errorOccurred, this, &PeerMessenger::OnSocketError);
    connect(socket, &QAbstractSocket::disconnected, this, &PeerMessenger::OnSocketClosed);
    m_socketSince.insert(socket, MonotonicNow());
    const Item item = Store().GetType("uninitialized_socket").CreateItem(Key(socket));
    if (obfuscated)
        item.Ensure("is_obfuscated");
    CountIncomingConnection();
}

void PeerMessenger::CountIncomingConnection()
{
    if (!GlobalSettingIs("auto_disable_listening_ports", "yes") ||
        VolatileSetting("auto_disable_ports_time").toLongLong() != 0)
        return;
    const qint64 now = MonotonicNow();
    m_connectionTimes.push_back(now);
    const qint64 seconds = PositiveSetting("auto_disable_listening_ports_connection_seconds", 60);
    const qint64 window = seconds * 1000;
    while (!m_connectionTimes.empty() && m_connectionTimes.front() < now - window)
        m_connectionTimes.pop_front();
    const qint64 limit = PositiveSetting("auto_disable_listening_ports_connection_count", 1000);
    const qint64 count = qint64(m_connectionTimes.size());
    if (count < limit)
        return;
    SetVolatileSetting("auto_disable_ports_time", m_now().toMSecsSinceEpoch());
    m_portsPausedAtMs = now;
    EnableListeningPorts(false);
    Log(kGuardArea, 1,
        QStringLiteral("Disabling listening ports, %1 connection attempts in last %2 seconds").arg(count).arg(seconds));
    m_connectionTimes.clear();
}

// --- frames --------------------------------------------------------------------------

bool PeerMessenger::WriteMessage(QIODevice* socket, const MemStream& message, bool obfuscated)
{
    const QByteArray frame = obfuscated
        ? PeerFrame::Obfuscated(message.data(), message.size(), PeerFrame::RandomKey())
        : PeerFrame::Plain(message.data(), message.size());
    if (socket->write(frame) < 0) {
        Log(kArea, 1, QStringLiteral("Error writing message to socket: %1").arg(socket->errorString()));
        return false;
    }
    return true;
}

int PeerMessenger::ReadBufferCapacity(const QObject* socket) const
{
    const auto it = m_readStates.find(socket);
    return it == m_readStates.end() ? -1 : it->second.body.capacity();
}

namespace {

// Makes room for needed bytes in a body that is being received, at most
// doubling what is held: the storage follows the bytes that arrived, never
// the length the peer announced.
void GrowBody(MemStream& body, qint64 needed, quint32 frameLength)
{
    if (body.capacity() >= needed)
        return;
    qint64 capacity = qMax<qint64>(needed, qint64(body.capacity()) * 2);
    capacity = qMin<qint64>(capacity, qMax<qint64>(needed, frameLength));
    MemStream grown;
    grown.reserve(int(capacity));
    if (body.size() > 0) {
        std::memcpy(grown.writePointer(), body.data(), size_t(body.size()));
        grown.commitWrite(body.size());
    }
    body = grown;
}

} // namespace

void PeerMessenger::OnSocketReadyToRead()
{
    if (auto* socket = qobject_cast<QTcpSocket*>(sender()))
        ReadFrom(socket);
}

void PeerMessenger::ReadFrom(QTcpSocket* socket)
{
    if (m_readStates.find(socket) == m_readStates.end()) {
        SocketReadState& created = m_readStates[socket];
        Item item = Find("uninitialized_socket", Key(socket));
        if (!item)
            item = Find("peer_socket", Key(socket));
        created.obfuscated = item.Has("is_obfuscated");
    }

    qint64 available = socket->bytesAvailable();
    while (available > 0) {
        const auto found = m_readStates.find(socket);
        if (found == m_readStates.end())
            return;
        SocketReadState& state = found->second;

        if (state.awaitingFileToken) {
            if (available < 4)
                return;
            char raw[4];
            if (socket->read(raw, 4) != 4)
                return;
            const quint32 token = qFromLittleEndian<quint32>(raw);
            const QString user = state.user;
            m_readStates.erase(found);
            HandOver(socket);
            // Bytes after the token stay in the socket for its new owner.
            emit FileConnectionRequested(user, socket, token);
            return;
        }

        if (!state.headerRead) {
            quint32 length = 0;
            if (state.obfuscated) {
                if (available < 8)
                    return;
                char raw[8];
                if (socket->read(raw, 8) != 8)
                    return;
                state.obfuscationKey = PeerFrame::RotateLeft(qFromLittleEndian<quint32>(raw));
                length = qFromLittleEndian<quint32>(raw + 4) ^ state.obfuscationKey;
                available -= 8;
            } else {
                if (available < 4)
                    return;
                char raw[4];
                if (socket->read(raw, 4) != 4)
                    return;
                length = qFromLittleEndian<quint32>(raw);
                available -= 4;
            }
            // A connection that has not said who it is may only send a first
            // message, which is small.
            const quint32 limit = Find("uninitialized_socket", Key(socket)) ? PeerFrame::kMaxFirstMessageLength
                                                                             : PeerFrame::kMaxFrameLength;
            if (length > limit) {
                if (!s_destroyed)
                    OnSocketGone(socket);
                return;
            }
            state.messageLength = length;
            state.headerRead = true;
        }

        const quint32 received = quint32(state.body.size());
        const quint32 wanted = state.messageLength - received;
        if (wanted > 0) {
            const int chunk = int(qMin<qint64>(available, wanted));
            GrowBody(state.body, qint64(received) + chunk, state.messageLength);
            const qint64 read = socket->read(state.body.writePointer(), chunk);
            if (read <= 0)
                return;
            state.body.commitWrite(int(read));
            available -= read;
            if (received / PeerFrame::kActivityStep != quint32(state.body.size()) / PeerFrame::kActivityStep)
                TouchActivity(socket);
        }
        if (quint32(state.body.size()) < state.messageLength)
            return;

        MemStream message;
        if (state.obfuscated) {
            message.reserve(qMax(state.body.size(), 1));
            std::memcpy(message.writePointer(), state.body.data(), size_t(state.body.size()));
            message.commitWrite(state.body.size());
            quint32 key = state.obfuscationKey;
            PeerFrame::Mask(message.data(), message.size(), key);
        } else {
            message = state.body;
        }

        if (!HandleMessage(socket, message)) {
            socket->disconnect(this);
            if (!s_destroyed)
                OnSocketGone(socket);
            return;
        }
        const auto after = m_readStates.find(socket);
        if (after == m_readStates.end())
            return;
        if (after->second.handedOver) {
            m_readStates.erase(after);
            return;
        }
        after->second.headerRead = false;
        after->second.messageLength = 0;
        after->second.body.reset();
    }
}

bool PeerMessenger::HandleMessage(QTcpSocket* socket, MemStream& message)
{
    if (Find("uninitialized_socket", Key(socket)))
        return HandleFirstMessage(socket, message);
    return HandlePeerMessage(socket, message);
}

bool PeerMessenger::HandleFirstMessage(QTcpSocket* socket, MemStream& message)
{
    Log(kArea, 1,
        QStringLiteral("HandleMessage on uninitialized socket: 0x%1").arg(quintptr(socket), 0, 16));
    const Item item = Find("uninitialized_socket", Key(socket));
    const bool obfuscated = item.Has("is_obfuscated");
    item.Remove();
    m_socketSince.remove(socket);
    const QString prefix = Prefix(obfuscated);

    auto fail = [&](const Item& user) {
        Log(kArea, 1, QStringLiteral("Failure initializing %1peer connection, disposing of socket").arg(prefix), user);
        return false;
    };

    quint8 direction = 0;
    if (!message.readNumber(direction)) {
        Log(kArea, 1,
            QStringLiteral("Failed to read direction from new %1peer connection. message parameters: read index=%2, "
                           "write index=%3")
                .arg(prefix)
                .arg(message.readIndex())
                .arg(message.size()));
        return fail(Item());
    }

    if (direction != 0) {
        QString user;
        QString type;
        quint32 token = 0;
        if (!message.readQString(user) || !message.readQString(type) || !message.readNumber(token))
            return fail(Item());
        const Item userItem = Store().GetType("user").GetItem(user);
        bool known = true;
        if (type == QLatin1String("P")) {
            Log(kArea, 1, QStringLiteral("Accepted %1messaging connection to user %2").arg(prefix, user), userItem);
            OpenMessagingConnection(socket, user, obfuscated);
        } else if (type == QLatin1String("F")) {
            Log(kArea, 1, QStringLiteral("Accepted %1file connection to user %2").arg(prefix, user), userItem);
            SocketReadState& state = m_readStates[socket];
            state.awaitingFileToken = true;
            state.user = user;
        } else if (type == QLatin1String("D")) {
            Log(kArea, 1, QStringLiteral("Accepted %1DNet connection to user %2").arg(prefix, user), userItem);
            m_readStates[socket].handedOver = true;
            HandOver(socket);
            emit DNetConnectionRequested(user, socket);
        } else {
            known = false;
        }
        Log(kArea, 1,
            QStringLiteral("Peer %1connection of type %2 opened from user %3").arg(prefix, type, user), userItem);
        return known ? true : fail(userItem);
    }

    quint32 token = 0;
    if (message.bytesAvailable() < 4 || !message.readNumber(token)) {
        Log(kArea, 1, QStringLiteral("Failed to read req from %1indirect peer connection").arg(prefix));
        return fail(Item());
    }
    const Item indirect = Find("indirect_connect_to_peer_request", token);
    if (!indirect) {
        Log(kArea, 1, QStringLiteral("Req sent on %1indirect peer connection not found").arg(prefix));
        return fail(Item());
    }
    const Item userItem = indirect.Get("user");
    const QString user = userItem.toQString();
    const QString type = Text(indirect, "peer_connection_type");
    const Item request = indirect.Get("connect_to_peer_request");
    indirect.Remove();
    if (request)
        DisposeConnectToPeerRequest(request);
    Log(kArea, 1,
        QStringLiteral("Found req, accepted %1indirect connection to user %2, connection type %3").arg(prefix, user, type),
        userItem);
    if (type == QLatin1String("P")) {
        OpenMessagingConnection(socket, user, obfuscated);
        return true;
    }
    if (type == QLatin1String("F") || type == QLatin1String("D")) {
        m_readStates[socket].handedOver = true;
        HandOver(socket);
        if (type == QLatin1String("F"))
            emit FileConnectionAccepted(user, socket);
        else
            emit DNetConnectionAccepted(user, socket);
        return true;
    }
    return fail(userItem);
}

bool PeerMessenger::HandlePeerMessage(QTcpSocket* socket, MemStream& message)
{
    const Item peerSocket = Find("peer_socket", Key(socket));
    if (!peerSocket)
        return false;
    const Item userItem = peerSocket.Get("user");
    const QString user = userItem.toQString();
    quint32 code = 0;
    if (!message.readNumber(code)) {
        Log(kArea, 1,
            QStringLiteral("Could not read message code on connection to user %1, disposing of socket").arg(user),
            userItem);
        return false;
    }
    TouchActivity(socket);
    Log(kArea, 1, QStringLiteral("Received %1 message from user %2").arg(MessageCodeName(int(code)), user), userItem);
    return DispatchPeerMessage(user, code, message);
}

QString PeerMessenger::MessageCodeName(int code)
{
    switch (code) {
    case 1: return QStringLiteral("PM_SAY");
    case 4: return QStringLiteral("PM_GET_SHARED_FILE_LIST");
    case 5: return QStringLiteral("PM_SHARED_FILE_LIST");
    case 8: return QStringLiteral("PM_FILE_SEARCH_REQUEST");
    case 9: return QStringLiteral("PM_FILE_SEARCH_RESULT");
    case 10: return QStringLiteral("PM_INVITE_USER_TO_ROOM");
    case 14: return QStringLiteral("PM_CANCELLED_QUEUED_TRANSFER");
    case 15: return QStringLiteral("PM_USER_INFO_REQUEST");
    case 16: return QStringLiteral("PM_USER_INFO_REPLY");
    case 33: return QStringLiteral("PM_SEND_CONNECT_TOKEN");
    case 34: return QStringLiteral("PM_MOVE_DOWNLOAD_TO_TOP");
    case 36: return QStringLiteral("PM_GET_SHARED_FILES_IN_FOLDER");
    case 37: return QStringLiteral("PM_SHARED_FILES_IN_FOLDER");
    case 40: return QStringLiteral("PM_TRANSFER_REQUEST");
    case 41: return QStringLiteral("PM_TRANSFER_RESPONSE");
    case 42: return QStringLiteral("PM_PLACEHOLD_UPLOAD");
    case 43: return QStringLiteral("PM_QUEUE_UPLOAD");
    case 44: return QStringLiteral("PM_UPLOAD_PLACE_IN_LINE");
    case 46: return QStringLiteral("PM_UPLOAD_FAILED");
    case 47: return QStringLiteral("PM_EXACT_FILE_SEARCH_REQUEST");
    case 48: return QStringLiteral("PM_QUEUED_DOWNLOADS");
    case 49: return QStringLiteral("PM_INDIRECT_FILE_SEARCH_REQUEST");
    case 50: return QStringLiteral("PM_UPLOAD_DENIED");
    case 51: return QStringLiteral("PM_UPLOAD_PLACE_IN_LINE_REQUEST");
    case 52: return QStringLiteral("PM_NOTHING");
    default: return QString::number(code) + QStringLiteral(" (unknown)");
    }
}

void PeerMessenger::OpenMessagingConnection(QTcpSocket* socket, const QString& user, bool obfuscated)
{
    m_socketSince.insert(socket, MonotonicNow());
    const Item item = Store().GetType("peer_socket").CreateItem(Key(socket));
    item.Relate(Store().GetType("user").GetItem(user));
    SetValue(item, "connection_open_time", NowText());
    if (obfuscated)
        item.Ensure("is_obfuscated");
    FlushUnsentMessages(user);
}

void PeerMessenger::HandOver(QTcpSocket* socket)
{
    socket->disconnect(this);
    socket->setProperty("passed_off", QStringLiteral("yes"));
    // The receiver owns it now: it must outlive the servers and the messenger.
    socket->setParent(nullptr);
    m_socketSince.remove(socket);
}

void PeerMessenger::TouchActivity(const QObject* socket)
{
    const Item peerSocket = Find("peer_socket", Key(socket));
    const Item activity = peerSocket.Get("last_activity_time");
    if (!activity)
        return;
    const auto it = m_activities.find(activity.toPointer<const ActivityTime>());
    if (it == m_activities.end())
        return;
    it->second->at = m_now();
    it->second->monotonicMs = MonotonicNow();
}

void PeerMessenger::onSocketBytesWritten(qint64)
{
    if (sender())
        TouchActivity(sender());
}

// --- socket life cycle ----------------------------------------------------------------

void PeerMessenger::OnSocketClosed()
{
    if (s_destroyed || !sender())
        return;
    OnSocketGone(sender());
}

void PeerMessenger::OnSocketError(QAbstractSocket::SocketError)
{
    if (s_destroyed || !sender())
        return;
    OnSocketGone(sender());
}

void PeerMessenger::OnSocketGone(QObject* socket)
{
    DisposeSocket(socket);
    RemoveSocketItems(socket);
}

void PeerMessenger::DisposeSocket(QObject* socket)
{
    if (socket->property("passed_off").toString() != QLatin1String("yes")) {
        socket->disconnect(this);
        if (auto* device = qobject_cast<QIODevice*>(socket))
            device->close();
        socket->deleteLater();
    }
    Log(kArea, 1, QStringLiteral("Disposing of socket"));

    const Item requestSocket = Find("peer_connection_request_socket", Key(socket));
    if (requestSocket) {
        Log(kArea, 2, QStringLiteral("Identified as peer connection request socket"));
        const Item request = requestSocket.Get("peer_connection_request");
        if (request) {
            Log(kArea, 2, QStringLiteral("Request found, removing"));
            if (Server* server = Server::Instance())
                server->SendCantConnectToPeer(request.Get("peer_connection_request_id").toUInt(),
                                              Text(request, "user"));
            request.Remove();
            requestSocket.Remove();
        } else {
            Log(kArea, 2, QStringLiteral("Request not found"));
        }
        return;
    }

    Item item = Find("uninitialized_socket", Key(socket));
    if (item) {
        Log(kArea, 2, QStringLiteral("Identified as uninitialized socket"));
    } else if ((item = Find("peer_socket", Key(socket)))) {
        Log(kArea, 2, QStringLiteral("Identified as peer socket"));
    } else {
        Log(kArea, 2, QStringLiteral("Socket not identified"));
    }
    if (item) {
        item.Remove();
        m_readStates.erase(socket);
    }
}

void PeerMessenger::RemoveSocketItems(QObject* socket)
{
    for (const char* type : {"peer_connection_request_socket", "uninitialized_socket", "peer_socket",
                             "connect_to_peer_request_socket"}) {
        if (const Item item = Find(type, Key(socket)))
            item.Remove();
    }
    m_readStates.erase(socket);
    m_socketSince.remove(socket);
}

void PeerMessenger::OnPeerSocketCreated(const Item& peerSocket)
{
    auto activity = std::make_unique<ActivityTime>();
    activity->at = m_now();
    activity->monotonicMs = MonotonicNow();
    const ActivityTime* key = activity.get();
    m_activities.emplace(key, std::move(activity));
    peerSocket.Relate(Store().GetType("last_activity_time").CreateItem(Key(key)));
}

void PeerMessenger::OnPeerSocketRemoved(const Item& peerSocket)
{
    const Item activity = peerSocket.Get("last_activity_time");
    if (!activity)
        return;
    m_activities.erase(activity.toPointer<const ActivityTime>());
    activity.Remove();
}

void PeerMessenger::OnUnsentMessageRemoved(const Item& unsentMessage)
{
    m_unsent.erase(unsentMessage.toPointer<const MemStream>());
}

void PeerMessenger::OnIndirectRequestRemoved(const Item& indirectRequest)
{
    m_indirectSentAt.remove(indirectRequest.toUInt());
}

// --- reaching users ----------------------------------------------------------------

void PeerMessenger::SetUserAddressAndPorts(const QString& user, quint32 address, int port, int obfuscatedPort)
{
    if (user == GlobalSetting("username"))
        return;
    const Item item = Store().GetType("user").GetItem(user);
    SetValue(item, "user_address", address);
    SetValue(item, "user_port", port);
    SetValue(item, "user_obfuscated_port", obfuscatedPort);
}

void PeerMessenger::SetUserAddress(const QString& user, quint32 address, int port)
{
    if (user == GlobalSetting("username"))
        return;
    const Item item = Store().GetType("user").GetItem(user);
    SetValue(item, "user_address", address);
    SetValue(item, "user_port", port);
}

std::pair<int, bool> PeerMessenger::ChooseUserPort(const Item& user) const
{
    const int obfuscated = user.Get("user_obfuscated_port").toInt();
    if (obfuscated != 0)
        return {obfuscated, true};
    return {user.Get("user_port").toInt(), false};
}

QTcpSocket* PeerMessenger::SocketOf(const Item& socketItem) const
{
    return static_cast<QTcpSocket*>(ObjectNamed(socketItem.toByteArray()));
}

void PeerMessenger::ConnectToUser(const QString& user, const QString& type)
{
    DataStore& store = Store();
    const Item userItem = store.GetType("user").GetItem(user);
    Log(kArea, 1, QStringLiteral("Attempting peer connection of type %1 to user %2").arg(type, user), userItem);

    const Item typeItem = store.GetType("peer_connection_type").GetItem(type);
    if (store.FirstCommonRelatedOfPair(userItem, typeItem, "connect_to_peer_request")) {
        Log(kArea, 2,
            QStringLiteral("Connection attempt to same user of same type already in progress, not re-attempting."),
            userItem);
        return;
    }

    const Item request = store.GetType("connect_to_peer_request").NewItem();
    request.Relate(userItem);
    request.Relate(typeItem);

    if (Server* server = Server::Instance()) {
        Log(kArea, 2, QStringLiteral("Also sending indirect connection request."), userItem);
        const quint32 token = server->SendConnectToPeer(user, type);
        m_indirectSentAt.insert(token, MonotonicNow());
        const Item indirect = store.GetType("indirect_connect_to_peer_request").CreateItem(token);
        SetValue(indirect, "send_time", NowText());
        indirect.Relate(userItem);
        indirect.Relate(typeItem);
        request.Relate(indirect);
    }

    if (userItem.Has("user_address")) {
        StartDirectAttempt(request, userItem, type);
    } else {
        Log(kArea, 2, QStringLiteral("User address not found, requesting address"), userItem);
        SetValue(request, "connect_to_peer_request_status", "getting_address");
        if (Server* server = Server::Instance())
            server->RequestPeerAddress(user);
    }
}

void PeerMessenger::StartDirectAttempt(const Item& request, const Item& user, const QString& type)
{
    DataStore& store = Store();
    const std::pair<int, bool> port = ChooseUserPort(user);
    const quint32 address = user.Get("user_address").toUInt();

    auto* socket = new PeerSocket(this);
    const Item item = store.GetType("connect_to_peer_request_socket").CreateItem(Key(socket));
    m_socketSince.insert(socket, MonotonicNow());
    SetValue(item, "socket_creation_time", NowText());
    item.Relate(user);
    SetValue(item, "peer_connection_type", type);
    if (port.second)
        item.Ensure("is_obfuscated");
    SetValue(request, "connect_to_peer_request_status", "connecting");
    request.Relate(item);

    connect(socket, &QAbstractSocket::connected, this, &PeerMessenger::OnConnectToPeerSocketConnected);
    connect(socket, &QAbstractSocket::errorOccurred, this, &PeerMessenger::OnConnectToPeerSocketError);
    socket->connectToHost(QHostAddress(address), quint16(port.first));
}

void PeerMessenger::OnUserAddressKnown(const Item& user)
{
    const ItemSet requests = user.Related("connect_to_peer_request");
    if (requests.IsEmpty())
        return;
    Log(kArea, 1, QStringLiteral("User %1 address arrived").arg(user.toQString()), user);
    for (const Item& request : requests) {
        if (!request.IsAlive())
            continue;
        if (Text(request, "connect_to_peer_request_status") != QLatin1String("getting_address"))
            continue;
        const QString type = Text(request, "peer_connection_type");
        Log(kArea, 2, QStringLiteral("Attempting direct connection of type %1").arg(type), user);
        StartDirectAttempt(request, user, type);
    }
}

void PeerMessenger::OnConnectToPeerSocketConnected()
{
    auto* socket = qobject_cast<QTcpSocket*>(sender());
    if (!socket)
        return;
    socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    const Item item = Find("connect_to_peer_request_socket", Key(socket));
    if (!item) {
        socket->disconnect(this);
        socket->close();
        socket->deleteLater();
        return;
    }
    const bool obfuscated = item.Has("is_obfuscated");
    const Item userItem = item.Get("user");
    const QString user = userItem.toQString();
    const QString type = Text(item, "peer_connection_type");
    Log(kArea, 1,
        QStringLiteral("Direct %1connection of type %2 to user %3 successful").arg(Prefix(obfuscated), type, user),
        userItem);

    WriteMessage(socket, PeerFrame::PeerInit(GlobalSetting("username"), type), obfuscated);
    disconnect(socket, &QAbstractSocket::errorOccurred, nullptr, nullptr);

    const Item request = item.Get("connect_to_peer_request");
    item.Remove();
    m_socketSince.remove(socket);
    if (request)
        DisposeConnectToPeerRequest(request);

    if (type == QLatin1String("P")) {
        connect(socket, &QIODevice::readyRead, this, &PeerMessenger::OnSocketReadyToRead);
        connect(socket, &QIODevice::bytesWritten, this, &PeerMessenger::onSocketBytesWritten);
        connect(socket, &QAbstractSocket::errorOccurred, this, &PeerMessenger::OnSocketError);
        connect(socket, &QAbstractSocket::disconnected, this, &PeerMessenger::OnSocketClosed);
        OpenMessagingConnection(socket, user, obfuscated);
    } else if (type == QLatin1String("F")) {
        HandOver(socket);
        emit FileConnectionAccepted(user, socket);
    } else if (type == QLatin1String("D")) {
        HandOver(socket);
        emit DNetConnectionAccepted(user, socket);
    } else {
        socket->disconnect(this);
        socket->close();
        socket->deleteLater();
    }
}

void PeerMessenger::OnConnectToPeerSocketError(QAbstractSocket::SocketError)
{
    QObject* socket = sender();
    if (!socket)
        return;
    const Item item = Find("connect_to_peer_request_socket", Key(socket));
    socket->disconnect(this);
    if (auto* device = qobject_cast<QIODevice*>(socket))
        device->close();
    socket->deleteLater();
    if (!item)
        return;
    const Item userItem = item.Get("user");
    Log(kArea, 1,
        QStringLiteral("Direct connection of type %1 to user %2 failed")
            .arg(Text(item, "peer_connection_type"), userItem.toQString()),
        userItem);
    const Item request = item.Get("connect_to_peer_request");
    item.Remove();
    m_socketSince.remove(socket);
    if (request)
        CheckConnectToPeerRequest(request);
}

void PeerMessenger::CheckConnectToPeerRequest(const Item& request)
{
    const Item userItem = request.Get("user");
    const QString user = userItem.toQString();
    const QString type = Text(request, "peer_connection_type");
    Log(kArea, 1,
        QStringLiteral("Inspecting peer connection request of type %1 to user %2 for possible removal.").arg(type, user),
        userItem);
    if (request.Has("connect_to_peer_request_socket")) {
        Log(kArea, 2, QStringLiteral("Socket found. Not removing request."), userItem);
        return;
    }
    if (request.Has("indirect_connect_to_peer_request")) {
        Log(kArea, 2, QStringLiteral("Indirect request found. Not removing request."), userItem);
        return;
    }
    Log(kArea, 2, QStringLiteral("Neither socket nor indirect request found. Removing."), userItem);
    // Gone before the signal, so that a receiver may try again at once.
    request.Remove();
    emit ConnectionToUserFailed(user, type);
}

void PeerMessenger::DisposeConnectToPeerRequest(const Item& request)
{
    const Item userItem = request.Get("user");
    Log(kArea, 1,
        QStringLiteral("Disposing of peer connection request of type %1 to user %2")
            .arg(Text(request, "peer_connection_type"), userItem.toQString()),
        userItem);
    request.Remove();
}

void PeerMessenger::OnIndirectPeerConnectionFailure(uint i_req)
{
    const Item indirect = Find("indirect_connect_to_peer_request", i_req);
    if (!indirect)
        return;
    const Item userItem = indirect.Get("user");
    Log(kArea, 1,
        QStringLiteral("Indirect connection of type %1 to user %2 failed")
            .arg(Text(indirect, "peer_connection_type"), userItem.toQString()),
        userItem);
    const Item request = indirect.Get("connect_to_peer_request");
    indirect.Remove();
    if (request)
        CheckConnectToPeerRequest(request);
}

void PeerMessenger::OnPeerConnectionRequest(const Item& request)
{
    if (!request.IsAlive() || request.Has("peer_connection_request_socket"))
        return;
    DataStore& store = Store();
    const Item userItem = request.Get("user");
    const std::pair<int, bool> port = ChooseUserPort(userItem);
    const quint32 address = userItem.Get("user_address").toUInt();

    auto* socket = new PeerSocket(this);
    if (port.second)
        request.Ensure("is_obfuscated");
    connect(socket, &QAbstractSocket::connected, this, &PeerMessenger::OnIndirectResponseSocketConnected);
    connect(socket, &QAbstractSocket::errorOccurred, this, &PeerMessenger::OnSocketError);
    connect(socket, &QAbstractSocket::disconnected, this, &PeerMessenger::OnSocketClosed);
    const Item item = store.GetType("peer_connection_request_socket").CreateItem(Key(socket));
    request.Relate(item);
    m_socketSince.insert(socket, MonotonicNow());
    SetValue(item, "socket_creation_time", NowText());
    Log(kArea, 1,
        QStringLiteral("Indirect %1peer connection requested from user %2").arg(Prefix(port.second), userItem.toQString()),
        userItem);
    socket->connectToHost(QHostAddress(address), quint16(port.first));
}

void PeerMessenger::OnIndirectResponseSocketConnected()
{
    auto* socket = qobject_cast<QTcpSocket*>(sender());
    if (!socket)
        return;
    socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    const Item item = Find("peer_connection_request_socket", Key(socket));
    const Item request = item.Get("peer_connection_request");
    if (!request) {
        socket->disconnect(this);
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

    WriteMessage(socket, PeerFrame::RelayedReply(request.Get("peer_connection_request_id").toUInt()), obfuscated);
    item.Remove();
    m_socketSince.remove(socket);
    Log(kArea, 1,
        QStringLiteral("Response %1connection to indirect request from %2, type %3 opened").arg(Prefix(obfuscated), user, type),
        userItem);
    request.Remove();

    if (type == QLatin1String("P")) {
        connect(socket, &QIODevice::readyRead, this, &PeerMessenger::OnSocketReadyToRead);
        connect(socket, &QIODevice::bytesWritten, this, &PeerMessenger::onSocketBytesWritten);
        OpenMessagingConnection(socket, user, obfuscated);
    } else if (type == QLatin1String("F")) {
        connect(socket, &QIODevice::readyRead, this, &PeerMessenger::OnSocketReadyToRead);
        connect(socket, &QIODevice::bytesWritten, this, &PeerMessenger::onSocketBytesWritten);
        SocketReadState& state = m_readStates[socket];
        state.awaitingFileToken = true;
        state.user = user;
        // The token may have come with the connection already.
        if (socket->bytesAvailable() > 0)
            ReadFrom(socket);
    } else if (type == QLatin1String("D")) {
        HandOver(socket);
        emit DNetConnectionRequested(user, socket);
    } else {
        socket->disconnect(this);
        socket->close();
        socket->deleteLater();
    }
}

// --- sending ------------------------------------------------------------------------

void PeerMessenger::SendMessageToUser(const QString& user, const MemStream& message)
{
    DataStore& store = Store();
    const Item userItem = store.GetType("user").GetItem(user);
    const ItemSet sockets = userItem.Related("peer_socket");
    const int code = message.size() >= 4 ? int(qFromLittleEndian<quint32>(message.data())) : 0;
    Log(kArea, 1, QStringLiteral("Send %1 message to user %2").arg(MessageCodeName(code), user), userItem);

    Item chosen;
    if (sockets.Size() == 1) {
        Log(kArea, 2, QStringLiteral("Found one existing messaging connection to user"), userItem);
        chosen = sockets.First();
    } else if (sockets.Size() > 1) {
        Log(kArea, 2,
            QStringLiteral("Found %1 existing messaging connections to user, picking latest").arg(sockets.Size()),
            userItem);
        // Whole seconds, as the open times are shown: of two connections
        // opened within one second the first is kept.
        qint64 chosenSecond = 0;
        for (const Item& candidate : sockets) {
            const qint64* since = SocketSince(SocketOf(candidate));
            const qint64 second = since ? *since / 1000 : std::numeric_limits<qint64>::min();
            const QString openText = Text(candidate, "connection_open_time");
            if (!chosen) {
                chosen = candidate;
                chosenSecond = second;
                Log(kArea, 3, QStringLiteral("First connection opened %1").arg(openText), userItem);
            } else if (second > chosenSecond) {
                chosen = candidate;
                chosenSecond = second;
                Log(kArea, 3, QStringLiteral("Found connection opened %1, exchanging").arg(openText), userItem);
            }
        }
    }
    if (chosen) {
        WriteMessage(SocketOf(chosen), message, chosen.Has("is_obfuscated"));
        return;
    }

    Log(kArea, 2, QStringLiteral("Did not find messaging connection to user, queueing unsent message"), userItem);
    auto queued = std::make_unique<QueuedMessage>();
    queued->message = message;
    queued->queuedAtMs = MonotonicNow();
    const MemStream* key = &queued->message;
    m_unsent.emplace(key, std::move(queued));
    const Item item = store.GetType("unsent_message").CreateItem(Key(key));
    item.Relate(userItem);
    SetValue(item, "send_order", m_sendOrderCounter++);
    SetValue(item, "send_time", NowText());
    ConnectToUser(user, QStringLiteral("P"));
}

void PeerMessenger::FlushUnsentMessages(const QString& user)
{
    const Item userItem = Store().GetType("user").FindItem(user);
    const Item peerSocket = userItem.Related("peer_socket").First();
    if (!peerSocket)
        return;
    QTcpSocket* socket = SocketOf(peerSocket);
    const bool obfuscated = peerSocket.Has("is_obfuscated");
    const ItemSet queued = userItem.Related("unsent_message");
    if (queued.IsEmpty())
        return;
    const ItemList ordered = ItemSet::SortedByNumber(queued, "send_order", true);
    Log(kArea, 1, QStringLiteral("Sending %1 pending peer messages to user %2").arg(ordered.size()).arg(user), userItem);
    for (const Item& item : ordered) {
        const auto it = m_unsent.find(item.toPointer<const MemStream>());
        if (it != m_unsent.end() && !WriteMessage(socket, it->second->message, obfuscated))
            return;
        item.Remove();
    }
}

// --- housekeeping ----------------------------------------------------------------------

void PeerMessenger::everyFiveSeconds()
{
    DataStore& store = Store();

    // 1. Queued messages nobody could deliver.
    std::vector<const MemStream*> stale;
    for (const auto& entry : m_unsent) {
        if (MonotonicNow() - entry.second->queuedAtMs >= kUnsentMessageLifetimeMs)
            stale.push_back(entry.first);
    }
    for (const MemStream* message : stale) {
        if (const Item item = store.GetType("unsent_message").FindItem(Key(message)))
            item.Remove();
        else
            m_unsent.erase(message);
    }

    // 2. Relayed halves the server never answered.
    for (const QByteArray& name : NamesOf("indirect_connect_to_peer_request")) {
        const Item item = store.GetType("indirect_connect_to_peer_request").FindItem(name);
        if (!item)
            continue;
        const auto sent = m_indirectSentAt.constFind(item.toUInt());
        if (AgeMs(sent == m_indirectSentAt.constEnd() ? nullptr : &sent.value(), item.Get("send_time")) <
            kConnectAttemptLifetimeMs)
            continue;
        const Item userItem = item.Get("user");
        Log(kArea, 1,
            QStringLiteral("Indirect connection request of type %1 to %2 expired, removing.")
                .arg(Text(item, "peer_connection_type"), userItem.toQString()),
            userItem);
        const Item request = item.Get("connect_to_peer_request");
        item.Remove();
        if (request)
            CheckConnectToPeerRequest(request);
    }

    // 3. Direct attempts that take too long.
    for (const QByteArray& name : NamesOf("connect_to_peer_request_socket")) {
        const Item item = store.GetType("connect_to_peer_request_socket").FindItem(name);
        QObject* socket = ObjectNamed(name);
        if (!item || AgeMs(SocketSince(socket), item.Get("socket_creation_time")) < kConnectAttemptLifetimeMs)
            continue;
        const Item userItem = item.Get("user");
        Log(kArea, 1,
            QStringLiteral("Direct connection attempt of type %1 to %2 timed out, closing.")
                .arg(Text(item, "peer_connection_type"), userItem.toQString()),
            userItem);
        const Item request = item.Get("connect_to_peer_request");
        item.Remove();
        m_socketSince.remove(socket);
        socket->disconnect(this);
        static_cast<QTcpSocket*>(socket)->close();
        socket->deleteLater();
        if (request)
            CheckConnectToPeerRequest(request);
    }

    // 4. Our connections for other users' relayed requests. A socket still
    // connecting ignores close(), so it is disposed of here; the disposal
    // tells the server, which tells the requester.
    for (const QByteArray& name : NamesOf("peer_connection_request_socket")) {
        const Item item = store.GetType("peer_connection_request_socket").FindItem(name);
        QObject* socket = ObjectNamed(name);
        if (!item || AgeMs(SocketSince(socket), item.Get("socket_creation_time")) < kConnectAttemptLifetimeMs)
            continue;
        const Item request = item.Get("peer_connection_request");
        const Item userItem = request.Get("user");
        Log(kArea, 1,
            QStringLiteral("Indirect connection attempt of type %1 to %2 timed out, closing.")
                .arg(Text(request, "peer_connection_type"), userItem.toQString()),
            userItem);
        OnSocketGone(socket);
    }

    // 5. Accepted connections that never said who they are.
    for (const QByteArray& name : NamesOf("uninitialized_socket")) {
        QObject* socket = ObjectNamed(name);
        const Item item = store.GetType("uninitialized_socket").FindItem(name);
        if (!item || AgeMs(SocketSince(socket), Item()) < kFirstMessageWaitMs)
            continue;
        Log(kArea, 1, QStringLiteral("Connection sent no first message in time, closing."));
        OnSocketGone(socket);
    }

    // 6. Idle messaging connections; the close notification disposes of them.
    for (const QByteArray& name : NamesOf("peer_socket")) {
        const Item item = store.GetType("peer_socket").FindItem(name);
        if (!item)
            continue;
        const Item activity = item.Get("last_activity_time");
        const auto it = m_activities.find(activity.toPointer<const ActivityTime>());
        const qint64 idle = it == m_activities.end() ? std::numeric_limits<qint64>::max()
                                                     : MonotonicNow() - it->second->monotonicMs;
        if (idle < kIdleConnectionLifetimeMs)
            continue;
        const Item userItem = item.Get("user");
        Log(kArea, 1, QStringLiteral("Peer connection to user %1 expired, closing.").arg(userItem.toQString()),
            userItem);
        auto* socket = static_cast<QTcpSocket*>(ObjectNamed(name));
        if (socket->state() == QAbstractSocket::ClosingState)
            socket->abort();  // closed before and still flushing to a peer that does not read
        else
            socket->close();
    }

    // 7. The flood guard's pause. The ports open again only when the user
    // still wants them open.
    const qint64 pausedAt = VolatileSetting("auto_disable_ports_time").toLongLong();
    if (pausedAt != 0) {
        const qint64 pause = PositiveSetting("auto_disable_listening_ports_for_seconds", 60) * 1000;
        const qint64 elapsed = m_portsPausedAtMs >= 0 ? MonotonicNow() - m_portsPausedAtMs
                                                      : m_now().toMSecsSinceEpoch() - pausedAt;
        if (elapsed > pause) {
            SetVolatileSetting("auto_disable_ports_time", 0);
            m_portsPausedAtMs = -1;
            if (GlobalSettingIs("enable_listening_ports", "yes")) {
                EnableListeningPorts(true);
                Log(kGuardArea, 1, QStringLiteral("Re-enabling listening ports"));
            }
        }
    }
}
