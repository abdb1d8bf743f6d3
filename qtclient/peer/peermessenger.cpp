// The messenger's own jobs: the life cycle of its sockets, the identification
// of accepted connections by their first message, the reading of frames, the
// delivery to users and the housekeeping pass. The listening ports, outgoing
// connections, messages waiting for a connection, strangers' user items, list
// replies in flight and the building and reading of peer messages are classes
// of their own.
#include "qtclient/peer/peermessenger.h"

#include "qtclient/peer/peercodes.h"
#include "qtclient/peer/peerframe.h"
#include "qtclient/peer/peeritems.h"
#include "qtclient/peer/peersocket.h"

#include "qtclient/shell/server.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/log.h"
#include "qtclient/store/periodictimers.h"

#include <QElapsedTimer>
#include <QIODevice>
#include <QPointer>
#include <QTcpSocket>
#include <QtEndian>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <sys/ioctl.h>
#include <vector>

using namespace PeerItems;

// Set by the constructor; the destructor clears it only while it still points to that object.
PeerMessenger* PeerMessenger::s_instance = nullptr;
// Set at the start of the destructor; socket callbacks check it and do nothing during teardown.
bool PeerMessenger::s_destroyed = false;

namespace {

// One function-local timer, started on the first call and shared by every caller, so all stamps
// share one origin.
qint64 DefaultMonotonicMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

} // namespace

// --- construction --------------------------------------------------------------

PeerMessenger::PeerMessenger(PeerAdmission& admission, FrameBudget& frameBudget)
    : m_admission(admission), m_frameBudget(frameBudget),
      m_listener(
          &DefaultMonotonicMs, [] { return QDateTime::currentDateTime(); }, &PeerListener::SystemAccept,
          [this](QTcpSocket* socket, bool obfuscated) { Accept(socket, obfuscated); }),
      m_connector(*this, static_cast<PeerConnector::Sockets&>(*this)), m_writer(*this),
      m_reader(*this, static_cast<PeerMessageReader::ListReplies&>(*this)), m_monotonicMs(&DefaultMonotonicMs),
      m_now([] { return QDateTime::currentDateTime(); })
{
    // Subscribe attaches handlers to types that RegisterTypes has just created, so that order has
    // to stay.
    s_instance = this;
    s_destroyed = false;

    Server* server = Server::Instance();
    if (server)
        connect(server, &Server::Connected, this, &PeerMessenger::OnConnectedToServer);

    RegisterTypes();
    Subscribe();

    if (server) {
        connect(server, &Server::IndirectPeerConnectionFailure, this, &PeerMessenger::OnIndirectPeerConnectionFailure);
        connect(server, &Server::PeerAddressReceived, this, &PeerMessenger::SetUserAddressAndPorts);
    }
    connect(PeriodicTimers::Instance()->FiveSecondTimer(), &QTimer::timeout, this, &PeerMessenger::everyFiveSeconds);
    if (DataSaver* saver = DataSaver::Instance())
        connect(saver, &DataSaver::dataLoaded, this, &PeerMessenger::OnDataLoaded);

    // Seeds std::rand with the current second.
    std::srand(unsigned(std::time(nullptr)));
}

PeerMessenger::~PeerMessenger()
{
    // Set before the teardown below, so close and error handlers fired by it return at once.
    s_destroyed = true;
    if (s_instance == this)
        s_instance = nullptr;
    // Cleared before the sockets go, so a queued budget close (see ReadState) finds no state and
    // does nothing.
    m_readStates.clear();
    // The sockets still ours go with the servers and with this object; none
    // of them may call back while that happens.
    m_listener.Shutdown(this);
    // Cuts every child's signals to this object, so that none reach the messenger while it is
    // being destroyed.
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
    // The listener is given the same clocks, so the ages it measures agree with the messenger's.
    m_listener.SetClock(m_monotonicMs, m_now);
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
    // Each type is created with its kind and its auto-create flag.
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
    // Relations are set only after every type exists, since each entry names two types.
    for (const auto& r : relations)
        store.GetType(r.type).RelateByName(r.partner, r.manyA, r.manyB);
}

void PeerMessenger::Subscribe()
{
    DataStore& store = Store();
    using Handler = EventHandler<PeerMessenger, Item>;

    Type& peerSocket = store.GetType("peer_socket");
    // The add and remove handlers keep m_activities in step with the peer_socket items; see
    // OnPeerSocketCreated and OnPeerSocketRemoved.
    peerSocket.itemAddedHandlers.Insert(new Handler(this, &PeerMessenger::OnPeerSocketCreated));
    peerSocket.itemRemovedHandlers.Insert(new Handler(this, &PeerMessenger::OnPeerSocketRemoved));
    // The objects these items are named by belong to the messenger; they go
    // with their items, whoever removes them.
    store.GetType("unsent_message")
        .itemRemovedHandlers.Insert(new Handler(this, &PeerMessenger::OnUnsentMessageRemoved));
    store.GetType("indirect_connect_to_peer_request")
        .itemRemovedHandlers.Insert(new Handler(this, &PeerMessenger::OnIndirectRequestRemoved));

    // The subscription follows a request through its id, its type and its user to the user's
    // address and ports.
    EventPath* request = EventPath::FromType(store, "peer_connection_request");
    EventPath::Step(request, "peer_connection_request_id", MaskRelated);
    EventPath::Step(request, "peer_connection_type", MaskRelated);
    EventPath* requester = EventPath::Step(request, "user", MaskRelated);
    EventPath::Step(requester, "user_address", MaskRelated);
    EventPath::Step(requester, "user_port", MaskRelated);
    EventPath::Step(requester, "user_obfuscated_port", MaskRelated);
    store.Subscribe(request, new Handler(this, &PeerMessenger::OnPeerConnectionRequest));

    // The same address and port steps, starting from any user.
    EventPath* user = EventPath::FromType(store, "user");
    EventPath::Step(user, "user_address", MaskRelated);
    EventPath::Step(user, "user_port", MaskRelated);
    EventPath::Step(user, "user_obfuscated_port", MaskRelated);
    store.Subscribe(user, new Handler(this, &PeerMessenger::OnUserAddressKnown));
}

// --- times -----------------------------------------------------------------------

QString PeerMessenger::NowText() const
{
    // Qt::TextDate is the format AgeMs parses back; both must use the same format.
    return m_now().toString(Qt::TextDate);
}

// The monotonic stamp is preferred. Only without one is the stored text parsed; for example, a
// stamp of 10000 with the monotonic clock at 12500 gives 2500.
qint64 PeerMessenger::AgeMs(const qint64* monotonicStamp, const Item& textValue) const
{
    if (monotonicStamp)
        return MonotonicNow() - *monotonicStamp;
    const QDateTime then = QDateTime::fromString(textValue.toQString(), Qt::TextDate);
    // Unparsable or empty text gives the largest age, so every lifetime check treats the item as
    // expired.
    if (!then.isValid())
        return std::numeric_limits<qint64>::max();
    return then.msecsTo(m_now());
}

// Returns a pointer into m_socketSince, valid only until that hash is next changed.
const qint64* PeerMessenger::SocketSince(const QObject* socket) const
{
    const auto it = m_socketSince.constFind(socket);
    return it == m_socketSince.constEnd() ? nullptr : &it.value();
}

// --- listening ports ---------------------------------------------------------------

void PeerMessenger::OnDataLoaded()
{
    // Ports are chosen on every load; listening starts only when the setting is exactly "yes".
    PeerListener::ChoosePorts();
    if (GlobalSettingIs("enable_listening_ports", "yes"))
        EnableListeningPorts(true);
}

void PeerMessenger::SetAutoDisableListeningPorts(bool) {}

void PeerMessenger::OnConnectedToServer()
{
    // A missing setting reads as 0.
    const int port = GlobalSetting("listening_port").toInt();
    const int obfuscated = GlobalSetting("obfuscated_listening_port").toInt();
    if (Server* server = Server::Instance())
        server->SendSetWaitPort(port, obfuscated);
    const QString me = GlobalSetting("username");
    // Without a username of our own, the server is told the ports but no user item is touched.
    if (me.isEmpty())
        return;
    const Item own = Store().GetType("user").GetItem(me);
    SetValue(own, "user_address", kLocalHostAddress);
    SetValue(own, "user_port", port);
    SetValue(own, "user_obfuscated_port", obfuscated);
}

// --- accepting -----------------------------------------------------------------------

void PeerMessenger::Accept(QTcpSocket* socket, bool obfuscated)
{
    // Admit may push out an older connection that has sent nothing, to make room. That one is
    // disposed of before the new socket's own answer is acted on.
    const PeerAdmission::Decision admission = m_admission.Admit(socket);
    if (admission.pushedOut) {
        Log(kPeerMessengerArea, 2,
            QStringLiteral("%1 connections accepted; closing the oldest that has sent nothing").arg(m_admission.Cap()));
        OnSocketGone(admission.pushedOut);
    }
    if (!admission.admitted) {
        Log(kPeerMessengerArea, 2,
            QStringLiteral("%1 connections accepted, all of them in use; refusing one from %2")
                .arg(m_admission.Cap())
                .arg(socket->peerAddress().toString()));
        // Aborted at once; deleteLater is used because this runs inside the listener's handling of
        // the new connection. A refused connection still counts as incoming.
        socket->abort();
        socket->deleteLater();
        m_listener.CountIncomingConnection();
        return;
    }
    // ReadInTurns caps the buffer before any signal is connected.
    socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    ReadInTurns(socket);
    connect(socket, &QIODevice::readyRead, this, &PeerMessenger::OnSocketReadyToRead);
    connect(socket, &QIODevice::bytesWritten, this, &PeerMessenger::onSocketBytesWritten);
    connect(socket, &QAbstractSocket::errorOccurred, this, &PeerMessenger::OnSocketError);
    connect(socket, &QAbstractSocket::disconnected, this, &PeerMessenger::OnSocketClosed);
    // This stamp is what the five-second pass compares with kFirstMessageWaitMs.
    m_socketSince.insert(socket, MonotonicNow());
    // This item marks the socket as unidentified: HandleMessage routes its first frame to
    // HandleFirstMessage, and ReadFrom caps that frame's length.
    const Item item = Store().GetType("uninitialized_socket").CreateItem(Key(socket));
    if (obfuscated)
        item.Ensure("is_obfuscated");
    m_listener.CountIncomingConnection();
}

// --- frames --------------------------------------------------------------------------

bool PeerMessenger::WriteMessage(QIODevice* socket, const MemStream& message, bool obfuscated)
{
    // The frame is built before the cap check so that its own size counts; a masked frame gets a
    // fresh random key each time.
    const QByteArray frame = obfuscated ? PeerFrame::Obfuscated(message.data(), message.size(), PeerFrame::RandomKey())
                                        : PeerFrame::Plain(message.data(), message.size());
    // A peer that does not read would have everything sent to it pile up
    // here: past the cap its connection ends instead.
    if (auto* tcp = qobject_cast<QTcpSocket*>(socket)) {
        // For example, with 900 bytes queued, a 200-byte frame and a cap of 1000, the connection
        // ends. Signals are cut first, so the close in OnSocketGone does not come back through
        // OnSocketClosed.
        if (tcp->bytesToWrite() + frame.size() > kMaxUnsentBytes) {
            Log(kPeerMessengerArea, 1,
                QStringLiteral("Peer is not reading, %1 bytes waiting to be sent; closing the connection")
                    .arg(tcp->bytesToWrite()));
            tcp->disconnect(this);
            if (!s_destroyed)
                OnSocketGone(tcp);
            return false;
        }
        // Counted before the write for every frame on a TCP socket, so the list-reply tracker sees
        // every byte queued on the socket.
        m_listReplies.CountWrite(tcp, frame.size());
    }
    // A failed write is logged and reported, but the socket is left open.
    if (socket->write(frame) < 0) {
        Log(kPeerMessengerArea, 1, QStringLiteral("Error writing message to socket: %1").arg(socket->errorString()));
        return false;
    }
    return true;
}

int PeerMessenger::ReadBufferCapacity(const QObject* socket) const
{
    const auto it = m_readStates.find(socket);
    // -1 when the socket has no read state.
    return it == m_readStates.end() ? -1 : it->second.body.capacity();
}

void PeerMessenger::OnSocketReadyToRead()
{
    if (auto* socket = qobject_cast<QTcpSocket*>(sender()))
        ReadFrom(socket);
}

SocketReadState& PeerMessenger::ReadState(QTcpSocket* socket)
{
    // operator[] creates the state on first use; the budget hold is taken once per state and kept
    // with it.
    SocketReadState& state = m_readStates[socket];
    if (!state.held) {
        // The budget closes the connection to make room for others' frames,
        // or when its frame has stopped: later, from the event loop, since it
        // decides while another connection is being read.
        QPointer<QTcpSocket> guarded(socket);
        // The budget may call this while another socket is being read, so the close is queued. The
        // guarded pointer and the m_readStates lookup skip sockets that have gone or been handed
        // over in the meantime.
        state.held = m_frameBudget.Hold(
            socket->peerAddress(),
            [this, guarded] {
                QMetaObject::invokeMethod(
                    this,
                    [this, guarded] {
                        if (!guarded || s_destroyed || m_readStates.find(guarded.data()) == m_readStates.end())
                            return;
                        Log(kPeerMessengerArea, 1,
                            QStringLiteral("Frame from %1 stopped or made way for others; closing the connection")
                                .arg(guarded->peerAddress().toString()));
                        guarded->disconnect(this);
                        OnSocketGone(guarded.data());
                    },
                    Qt::QueuedConnection);
            },
            FrameBudget::Kind::Storage,
            // While other connections are read, bytes wait for us in the
            // socket's buffer and the system's.
            [guarded]() -> qint64 {
                if (!guarded)
                    return 0;
                // FIONREAD gives the bytes still in the system's buffer; any failure counts them
                // as 0.
                int inSystem = 0;
                const qintptr descriptor = guarded->socketDescriptor();
                if (descriptor < 0 || ::ioctl(int(descriptor), FIONREAD, &inSystem) != 0)
                    inSystem = 0;
                return guarded->bytesAvailable() + inSystem;
            });
    }
    return state;
}

// Per socket, each pass of the loop goes file token, then header, then body, then handling of the
// whole message. The loop works from a byte count taken once and updated as bytes are read. Each
// pass looks the state up again, because handling a message may erase it.
void PeerMessenger::ReadFrom(QTcpSocket* socket)
{
    // The peer would make us hold more of its frames than its address or all
    // connections together may.
    auto overBudget = [this, socket] {
        Log(kPeerMessengerArea, 1,
            QStringLiteral("Frames from %1 would take more memory than they may; closing the connection")
                .arg(socket->peerAddress().toString()));
        if (!s_destroyed)
            OnSocketGone(socket);
    };
    // On the first read, the state learns from the socket's item whether its frames are masked.
    if (m_readStates.find(socket) == m_readStates.end()) {
        SocketReadState& created = ReadState(socket);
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

        // The loop returns without reading until all four token bytes are there. The state is
        // erased and the socket handed over before the signal, so the receiver owns it when the
        // signal reaches it.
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
                // A masked header is 8 bytes: the first word, rotated, is the key, and the second
                // word XORed with it is the length.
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
            // StartFrame fails when the frame would exceed what the budget allows; the connection
            // then closes.
            if (!state.StartFrame(length))
                return overBudget();
        }

        const quint32 received = quint32(state.body.size());
        const quint32 wanted = state.messageLength - received;
        if (wanted > 0) {
            const int chunk = int(qMin<qint64>(available, wanted));
            if (!state.MakeRoom(qint64(received) + chunk))
                return overBudget();
            const qint64 read = socket->read(state.body.writePointer(), chunk);
            if (read <= 0)
                return;
            state.body.commitWrite(int(read));
            state.held.Progress(read);
            available -= read;
            // Activity is touched only when the body crosses a multiple of kActivityStep; with a
            // step of 1000, going from 900 to 1100 touches it, but going from 1100 to 1500 does
            // not.
            if (received / PeerFrame::kActivityStep != quint32(state.body.size()) / PeerFrame::kActivityStep)
                TouchActivity(socket);
        }
        if (quint32(state.body.size()) < state.messageLength)
            return;

        MemStream message;
        if (state.obfuscated) {
            // The buffer is copied and unmasked in the copy, leaving the body unchanged; qMax
            // keeps the reservation non-zero for an empty body.
            message.reserve(qMax(state.body.size(), 1));
            std::memcpy(message.writePointer(), state.body.data(), size_t(state.body.size()));
            message.commitWrite(state.body.size());
            quint32 key = state.obfuscationKey;
            PeerFrame::Mask(message.data(), message.size(), key);
        } else {
            message = state.body;
        }

        // A false result closes the connection; signals are cut first so the close does not run a
        // second disposal.
        if (!HandleMessage(socket, message)) {
            socket->disconnect(this);
            if (!s_destroyed)
                OnSocketGone(socket);
            return;
        }
        // Handling may have disposed of the socket or handed it over. A handed-over socket's state
        // is erased here, so its new owner's bytes are not read by this loop.
        const auto after = m_readStates.find(socket);
        if (after == m_readStates.end())
            return;
        if (after->second.handedOver) {
            m_readStates.erase(after);
            return;
        }
        // Resets the state for the next header.
        after->second.FinishFrame();
    }
}

// Whether an uninitialized_socket item exists is the only thing that chooses between the two
// paths.
bool PeerMessenger::HandleMessage(QTcpSocket* socket, MemStream& message)
{
    if (Find("uninitialized_socket", Key(socket)))
        return HandleFirstMessage(socket, message);
    return HandlePeerMessage(socket, message);
}

bool PeerMessenger::HandleFirstMessage(QTcpSocket* socket, MemStream& message)
{
    Log(kPeerMessengerArea, 1,
        QStringLiteral("HandleMessage on uninitialized socket: 0x%1").arg(quintptr(socket), 0, 16));
    const Item item = Find("uninitialized_socket", Key(socket));
    const bool obfuscated = item.Has("is_obfuscated");
    // The item and the stamp go first, so this socket is no longer checked by the first-message
    // timeout and no longer gets the small frame limit. Every path below either sets up the
    // connection or returns false, which closes it.
    item.Remove();
    m_socketSince.remove(socket);
    const QString prefix = Prefix(obfuscated);

    auto fail = [&](const Item& user) {
        Log(kPeerMessengerArea, 1,
            QStringLiteral("Failure initializing %1peer connection, disposing of socket").arg(prefix), user);
        return false;
    };

    // A non-zero direction is a peer introducing itself with name, type and token; zero is the
    // answer to an indirect request of ours and carries only its token.
    quint8 direction = 0;
    if (!message.readNumber(direction)) {
        Log(kPeerMessengerArea, 1,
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
        // Anyone can send any name: only a messaging connection needs the
        // user's item, and one made for it alone goes again once nothing
        // holds it (StrangerUsers).
        Item userItem = Store().GetType("user").FindItem(user);
        // Only "P" gets a user item created here; a "D" connection only notes the stranger.
        if (!userItem && (type == QLatin1String("P") || type == QLatin1String("D")))
            m_strangers.Note(user);
        if (!userItem && type == QLatin1String("P"))
            userItem = Store().GetType("user").GetItem(user);
        bool known = true;
        if (type == QLatin1String("P")) {
            Log(kPeerMessengerArea, 1, QStringLiteral("Accepted %1messaging connection to user %2").arg(prefix, user),
                userItem);
            OpenMessagingConnection(socket, user, obfuscated);
        } else if (type == QLatin1String("F")) {
            Log(kPeerMessengerArea, 1, QStringLiteral("Accepted %1file connection to user %2").arg(prefix, user),
                userItem);
            // The four-byte token is read by the ReadFrom loop in a later pass, or in this same
            // pass if it has already arrived.
            SocketReadState& state = ReadState(socket);
            state.awaitingFileToken = true;
            state.user = user;
        } else if (type == QLatin1String("D")) {
            Log(kPeerMessengerArea, 1, QStringLiteral("Accepted %1DNet connection to user %2").arg(prefix, user),
                userItem);
            // handedOver makes ReadFrom erase the state once this message returns.
            ReadState(socket).handedOver = true;
            HandOver(socket);
            emit DNetConnectionRequested(user, socket);
        } else {
            known = false;
        }
        Log(kPeerMessengerArea, 1,
            QStringLiteral("Peer %1connection of type %2 opened from user %3").arg(prefix, type, user), userItem);
        // An unknown type is logged like the others, then fails and closes the socket.
        return known ? true : fail(userItem);
    }

    quint32 token = 0;
    // Exactly a four-byte token must follow the direction byte.
    if (message.bytesAvailable() < 4 || !message.readNumber(token)) {
        Log(kPeerMessengerArea, 1, QStringLiteral("Failed to read req from %1indirect peer connection").arg(prefix));
        return fail(Item());
    }
    const Item indirect = Find("indirect_connect_to_peer_request", token);
    if (!indirect) {
        Log(kPeerMessengerArea, 1, QStringLiteral("Req sent on %1indirect peer connection not found").arg(prefix));
        return fail(Item());
    }
    const Item userItem = indirect.Get("user");
    const QString user = userItem.toQString();
    const QString type = Text(indirect, "peer_connection_type");
    if (!ComesFromUserAddress(socket, userItem)) {
        // The token travelled through the server to the user alone; an
        // answer from elsewhere is not the user's. The request stays for
        // the user's own answer.
        Log(kPeerMessengerArea, 1,
            QStringLiteral("Answer to %1indirect connection request to user %2 came from %3, not from the user's "
                           "address; refused")
                .arg(prefix, user, socket->peerAddress().toString()),
            userItem);
        // Only this socket closes; the indirect request stays for the user's own answer.
        return fail(userItem);
    }
    // An answer to our own request: no idle connection.
    m_admission.Useful(socket);
    const Item request = indirect.Get("connect_to_peer_request");
    // Removing the item runs OnIndirectRequestRemoved, which makes the connector forget the token.
    indirect.Remove();
    if (request)
        DisposeConnectToPeerRequest(request);
    Log(kPeerMessengerArea, 1,
        QStringLiteral("Found req, accepted %1indirect connection to user %2, connection type %3")
            .arg(prefix, user, type),
        userItem);
    if (type == QLatin1String("P")) {
        OpenMessagingConnection(socket, user, obfuscated);
        return true;
    }
    if (type == QLatin1String("F") || type == QLatin1String("D")) {
        // The state is marked before the handover so ReadFrom drops it afterwards.
        ReadState(socket).handedOver = true;
        HandOver(socket);
        if (type == QLatin1String("F"))
            emit FileConnectionAccepted(user, socket);
        else
            emit DNetConnectionAccepted(user, socket);
        return true;
    }
    return fail(userItem);
}

bool PeerMessenger::ComesFromUserAddress(const QTcpSocket* socket, const Item& user)
{
    // No address recorded (or the server's "none", 0): nothing to hold the
    // connection to.
    const quint32 recorded = user.Get("user_address").toUInt();
    if (recorded == 0)
        return true;
    bool isIPv4 = false;
    const quint32 from = socket->peerAddress().toIPv4Address(&isIPv4);
    return isIPv4 && PeerConnector::MayBeUsersAnswer(from, recorded);
}

bool PeerMessenger::HandlePeerMessage(QTcpSocket* socket, MemStream& message)
{
    // A socket with no peer_socket item cannot be read on and is closed.
    const Item peerSocket = Find("peer_socket", Key(socket));
    if (!peerSocket)
        return false;
    const Item userItem = peerSocket.Get("user");
    const QString user = userItem.toQString();
    quint32 code = 0;
    if (!message.readNumber(code)) {
        Log(kPeerMessengerArea, 1,
            QStringLiteral("Could not read message code on connection to user %1, disposing of socket").arg(user),
            userItem);
        return false;
    }
    // Activity and usefulness are marked before dispatch, so even codes that are then dropped keep
    // the connection alive.
    TouchActivity(socket);
    m_admission.Useful(socket);
    Log(kPeerMessengerArea, 1, QStringLiteral("Received %1 message from user %2").arg(MessageCodeName(int(code)), user),
        userItem);
    return m_reader.Dispatch(user, code, message);
}

// Used only in log lines; a code with no name is shown as its number followed by "(unknown)".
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
    // The stamp is renewed, so from now on the socket's age counts from this open.
    m_socketSince.insert(socket, MonotonicNow());
    const Item item = Store().GetType("peer_socket").CreateItem(Key(socket));
    item.Relate(Store().GetType("user").GetItem(user));
    SetValue(item, "connection_open_time", NowText());
    if (obfuscated)
        item.Ensure("is_obfuscated");
    // Queued messages are flushed last, once the peer_socket item exists for Deliver's lookup.
    FlushUnsentMessages(user);
}

void PeerMessenger::AwaitFileToken(QTcpSocket* socket, const QString& user)
{
    SocketReadState& state = ReadState(socket);
    state.awaitingFileToken = true;
    state.user = user;
    // The token may have come with the connection already.
    if (socket->bytesAvailable() > 0)
        ReadFrom(socket);
}

void PeerMessenger::ReadInTurns(QTcpSocket* socket)
{
    // With the buffer capped, the socket stops taking bytes from the system once kReadTurnBytes
    // wait unread.
    socket->setReadBufferSize(kReadTurnBytes);
}

void PeerMessenger::HandOver(QTcpSocket* socket)
{
    // Cutting the signals stops this object from reading or disposing of the socket.
    socket->disconnect(this);
    // The new owner reads as it needs: one that waits for a whole message
    // in the socket's buffer must not find the buffer capped below it.
    socket->setReadBufferSize(0);
    // DisposeSocket checks this property and neither closes nor deletes a socket that carries it.
    socket->setProperty("passed_off", QStringLiteral("yes"));
    // The receiver owns it now: it must outlive the servers and the messenger.
    socket->setParent(nullptr);
    m_socketSince.remove(socket);
    // Still holds a descriptor, now for the component that serves it.
    m_admission.Useful(socket);
}

void PeerMessenger::TouchActivity(const QObject* socket)
{
    // Does nothing for sockets with no peer_socket item or no activity record.
    const Item peerSocket = Find("peer_socket", Key(socket));
    const Item activity = peerSocket.Get("last_activity_time");
    if (!activity)
        return;
    // The item's pointer value is the key into m_activities.
    const auto it = m_activities.find(activity.toPointer<const ActivityTime>());
    if (it == m_activities.end())
        return;
    it->second->at = m_now();
    it->second->monotonicMs = MonotonicNow();
}

void PeerMessenger::onSocketBytesWritten(qint64)
{
    // Outgoing bytes count as activity too.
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
    // Disposal runs first, since it needs the request items that RemoveSocketItems deletes.
    DisposeSocket(socket);
    RemoveSocketItems(socket);
}

void PeerMessenger::DisposeSocket(QObject* socket)
{
    // A handed-over socket keeps running for its new owner; only this object's records about it
    // are removed.
    if (socket->property("passed_off").toString() != QLatin1String("yes")) {
        socket->disconnect(this);
        if (auto* device = qobject_cast<QIODevice*>(socket))
            device->close();
        socket->deleteLater();
    }
    Log(kPeerMessengerArea, 1, QStringLiteral("Disposing of socket"));

    const Item requestSocket = Find("peer_connection_request_socket", Key(socket));
    if (requestSocket) {
        Log(kPeerMessengerArea, 2, QStringLiteral("Identified as peer connection request socket"));
        const Item request = requestSocket.Get("peer_connection_request");
        if (request) {
            Log(kPeerMessengerArea, 2, QStringLiteral("Request found, removing"));
            // Tells the server, with the request id and user, that the relayed connection failed;
            // the function then returns, and RemoveSocketItems clears the rest.
            if (Server* server = Server::Instance())
                server->SendCantConnectToPeer(request.Get("peer_connection_request_id").toUInt(),
                                              Text(request, "user"));
            request.Remove();
            requestSocket.Remove();
        } else {
            Log(kPeerMessengerArea, 2, QStringLiteral("Request not found"));
        }
        return;
    }

    Item item = Find("uninitialized_socket", Key(socket));
    if (item) {
        Log(kPeerMessengerArea, 2, QStringLiteral("Identified as uninitialized socket"));
    } else if ((item = Find("peer_socket", Key(socket)))) {
        Log(kPeerMessengerArea, 2, QStringLiteral("Identified as peer socket"));
    } else {
        Log(kPeerMessengerArea, 2, QStringLiteral("Socket not identified"));
    }
    if (item) {
        item.Remove();
        m_readStates.erase(socket);
    }
}

void PeerMessenger::RemoveSocketItems(QObject* socket)
{
    // Each kind of item the socket may be known by is removed, along with every per-socket record
    // and its admission slot.
    for (const char* type :
         {"peer_connection_request_socket", "uninitialized_socket", "peer_socket", "connect_to_peer_request_socket"}) {
        if (const Item item = Find(type, Key(socket)))
            item.Remove();
    }
    m_readStates.erase(socket);
    m_socketSince.remove(socket);
    m_listReplies.Forget(socket);
    m_admission.Release(socket);
}

void PeerMessenger::OnPeerSocketCreated(const Item& peerSocket)
{
    // The record is owned by m_activities, keyed by its own address; the item is named by that
    // address.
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
    // Erasing destroys the record; the item is removed after it.
    m_activities.erase(activity.toPointer<const ActivityTime>());
    activity.Remove();
}

void PeerMessenger::OnUnsentMessageRemoved(const Item& unsentMessage)
{
    // The queue drops whatever it holds for that item, whoever removed it.
    m_unsent.OnItemRemoved(unsentMessage);
}

void PeerMessenger::OnIndirectRequestRemoved(const Item& indirectRequest)
{
    m_connector.ForgetIndirectRequest(indirectRequest.toUInt());
}

// --- reaching users ----------------------------------------------------------------

void PeerMessenger::SetUserAddressAndPorts(const QString& user, quint32 address, int port, int obfuscatedPort)
{
    // Our own name is skipped, so the local host address set in OnConnectedToServer stays.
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
    // A non-zero port for masked frames wins; for example, ports 2234 and 2235 give {2235, true}.
    const int obfuscated = user.Get("user_obfuscated_port").toInt();
    if (obfuscated != 0)
        return {obfuscated, true};
    return {user.Get("user_port").toInt(), false};
}

QTcpSocket* PeerMessenger::SocketOf(const Item& socketItem) const
{
    return static_cast<QTcpSocket*>(ObjectNamed(socketItem.toByteArray()));
}

void PeerMessenger::OnConnectToPeerSocketConnected()
{
    m_connector.OnConnectToPeerSocketConnected(qobject_cast<QTcpSocket*>(sender()));
}

void PeerMessenger::OnConnectToPeerSocketError(QAbstractSocket::SocketError)
{
    m_connector.OnConnectToPeerSocketError(sender());
}

void PeerMessenger::OnIndirectResponseSocketConnected()
{
    m_connector.OnIndirectResponseSocketConnected(qobject_cast<QTcpSocket*>(sender()));
}

// --- sending ------------------------------------------------------------------------

QTcpSocket* PeerMessenger::Deliver(const QString& user, const MemStream& message, UnsentMessageQueue::Origin origin)
{
    DataStore& store = Store();
    // The code comes from the first four bytes; a shorter message logs as 0.
    const int code = message.size() >= 4 ? int(qFromLittleEndian<quint32>(message.data())) : 0;
    Item userItem = store.GetType("user").FindItem(user);
    if (!userItem) {
        // Searches come under any name, from the server and the distributed
        // network: a user made for an answer alone goes again once nothing
        // holds it (StrangerUsers).
        if (code == PeerCodes::kFileSearchResult)
            m_strangers.Note(user);
        userItem = store.GetType("user").GetItem(user);
    }
    const ItemSet sockets = userItem.Related("peer_socket");
    Log(kPeerMessengerArea, 1, QStringLiteral("Send %1 message to user %2").arg(MessageCodeName(code), user), userItem);

    Item chosen;
    if (sockets.Size() == 1) {
        Log(kPeerMessengerArea, 2, QStringLiteral("Found one existing messaging connection to user"), userItem);
        chosen = sockets.First();
    } else if (sockets.Size() > 1) {
        Log(kPeerMessengerArea, 2,
            QStringLiteral("Found %1 existing messaging connections to user, picking latest").arg(sockets.Size()),
            userItem);
        // Whole seconds, as the open times are shown: of two connections
        // opened within one second the first is kept.
        qint64 chosenSecond = 0;
        for (const Item& candidate : sockets) {
            const qint64* since = SocketSince(SocketOf(candidate));
            // Sockets without a stamp count as the oldest, so any stamped connection is chosen
            // over them.
            const qint64 second = since ? *since / 1000 : std::numeric_limits<qint64>::min();
            const QString openText = Text(candidate, "connection_open_time");
            if (!chosen) {
                chosen = candidate;
                chosenSecond = second;
                Log(kPeerMessengerArea, 3, QStringLiteral("First connection opened %1").arg(openText), userItem);
            } else if (second > chosenSecond) {
                chosen = candidate;
                chosenSecond = second;
                Log(kPeerMessengerArea, 3, QStringLiteral("Found connection opened %1, exchanging").arg(openText),
                    userItem);
            }
        }
    }
    if (chosen) {
        QTcpSocket* socket = SocketOf(chosen);
        // A failed write returns null and the message is not queued.
        return WriteMessage(socket, message, chosen.Has("is_obfuscated")) ? socket : nullptr;
    }

    Log(kPeerMessengerArea, 2, QStringLiteral("Did not find messaging connection to user, queueing unsent message"),
        userItem);
    // Only a message that was queued starts a "P" connection; one refused by the queue's bounds is
    // dropped.
    if (!m_unsent.Queue(userItem, message, origin, MonotonicNow(), NowText())) {
        Log(kPeerMessengerArea, 1,
            QStringLiteral("Too much waiting to be sent to user %1 or to everyone, %2 message dropped")
                .arg(user, MessageCodeName(code)),
            userItem);
        return nullptr;
    }
    ConnectToUser(user, QStringLiteral("P"));
    return nullptr;
}

void PeerMessenger::SendListReply(const QString& user, const MemStream& list)
{
    // Only a list written at once is tracked as in flight; a queued list is not.
    if (QTcpSocket* socket = SendMessageToUser(user, list))
        m_listReplies.Note(user, socket);
}

void PeerMessenger::FlushUnsentMessages(const QString& user)
{
    const Item userItem = Store().GetType("user").FindItem(user);
    // The first peer_socket item is used; without one, nothing is flushed.
    const Item peerSocket = userItem.Related("peer_socket").First();
    if (!peerSocket)
        return;
    QTcpSocket* socket = SocketOf(peerSocket);
    const bool obfuscated = peerSocket.Has("is_obfuscated");
    m_unsent.Flush(userItem, [&](const MemStream& message) { return WriteMessage(socket, message, obfuscated); });
}

// --- housekeeping ----------------------------------------------------------------------

void PeerMessenger::everyFiveSeconds()
{
    DataStore& store = Store();

    // 1. Queued messages nobody could deliver.
    m_unsent.Expire(MonotonicNow(), kUnsentMessageLifetimeMs);

    // 2. Relayed halves the server never answered, and 3. direct attempts
    // that take too long.
    m_connector.ExpireAttempts();

    // 4. Our connections for other users' relayed requests. A socket still
    // connecting ignores close(), so it is disposed of here; the disposal
    // tells the server, which tells the requester.
    for (const QByteArray& name : NamesOf("peer_connection_request_socket")) {
        const Item item = store.GetType("peer_connection_request_socket").FindItem(name);
        QObject* socket = ObjectNamed(name);
        // The age comes from the monotonic stamp, or failing that from the creation time text.
        if (!item || AgeMs(SocketSince(socket), item.Get("socket_creation_time")) < kConnectAttemptLifetimeMs)
            continue;
        const Item request = item.Get("peer_connection_request");
        const Item userItem = request.Get("user");
        Log(kPeerMessengerArea, 1,
            QStringLiteral("Indirect connection attempt of type %1 to %2 timed out, closing.")
                .arg(Text(request, "peer_connection_type"), userItem.toQString()),
            userItem);
        OnSocketGone(socket);
    }

    // 5. Accepted connections that never said who they are.
    for (const QByteArray& name : NamesOf("uninitialized_socket")) {
        QObject* socket = ObjectNamed(name);
        const Item item = store.GetType("uninitialized_socket").FindItem(name);
        // With no stamp, the empty Item gives the largest age, so the socket closes on the first
        // pass.
        if (!item || AgeMs(SocketSince(socket), Item()) < kFirstMessageWaitMs)
            continue;
        Log(kPeerMessengerArea, 1, QStringLiteral("Connection sent no first message in time, closing."));
        OnSocketGone(socket);
    }

    // 6. Idle messaging connections; the close notification disposes of them.
    for (const QByteArray& name : NamesOf("peer_socket")) {
        const Item item = store.GetType("peer_socket").FindItem(name);
        if (!item)
            continue;
        const Item activity = item.Get("last_activity_time");
        const auto it = m_activities.find(activity.toPointer<const ActivityTime>());
        // A connection with no activity record counts as idle forever and is closed.
        const qint64 idle =
            it == m_activities.end() ? std::numeric_limits<qint64>::max() : MonotonicNow() - it->second->monotonicMs;
        if (idle < kIdleConnectionLifetimeMs)
            continue;
        const Item userItem = item.Get("user");
        Log(kPeerMessengerArea, 1,
            QStringLiteral("Peer connection to user %1 expired, closing.").arg(userItem.toQString()), userItem);
        auto* socket = static_cast<QTcpSocket*>(ObjectNamed(name));
        if (socket->state() == QAbstractSocket::ClosingState)
            socket->abort(); // closed before and still flushing to a peer that does not read
        else
            socket->close();
    }

    // 7. The flood guard's pause. The ports open again only when the user
    // still wants them open.
    m_listener.ResumeAfterPause();

    // 8. Users known only from the connections they opened or the searches
    // answered, now closed or given up.
    m_strangers.Collect();
}
