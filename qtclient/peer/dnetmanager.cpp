// Slightly above the usual size: the parent, candidate and child connections
// share one frame reader, one closing path and the tree's state items, and
// splitting them would spread one connection's life over several classes.
#include "qtclient/peer/dnetmanager.h"

#include "qtclient/peer/peeritems.h"
#include "qtclient/peer/peermessenger.h"
#include "qtclient/shell/parentcapacityrule.h"
#include "qtclient/shell/server.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/eventhandler.h"
#include "qtclient/store/eventpath.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/log.h"
#include "qtclient/store/periodictimers.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTcpSocket>
#include <QtEndian>

#include <algorithm>
#include <limits>
#include <vector>

// The one live manager, set by the constructor and handed out by Instance(); the destructor clears
// it only while it still points at itself, so a newer manager stays registered.
DNetManager* DNetManager::s_instance = nullptr;

namespace {

// Area name under which every log line of this file is written.
const QString kDNetArea = QStringLiteral("Distributed Network");

using PeerItems::Find;
using PeerItems::Key;
using PeerItems::Store;

// Milliseconds since the first call, from a function-local QElapsedTimer that starts on first use;
// the constructor stores this function as the manager's clock.
qint64 DNetMonotonicMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

// Largest quint32, used on the wire as the level of a node that has none; ApplyLevel also reads
// one less than it as no level.
constexpr quint32 kNoLevel = 0xFFFFFFFFu;

} // namespace

// Registers the instance, reserves the receive buffer, wires the server and peer signals, and
// declares the store types before the subscription and the first SetGlobalValue, which both use
// them.
DNetManager::DNetManager(FrameBudget& frameBudget) : m_frameBudget(frameBudget), m_monotonicMs(&DNetMonotonicMs)
{
    s_instance = this;
    m_receiveBuffer.reserve(MemStream::kInitialCapacity);
    DataStore& store = Store();

    if (Server* server = Server::Instance()) {
        connect(server, &Server::DNetParentMinSpeed, this, &DNetManager::OnDNetParentMinSpeed);
        connect(server, &Server::DNetParentSpeedConnectionRatio, this, &DNetManager::OnDNetParentSpeedConnectionRatio);
        connect(server, &Server::DNetMessage, this, &DNetManager::OnDNetMessage);
        connect(server, &Server::DNetPossibleParents, this, &DNetManager::OnDNetPossibleParents);
        connect(server, &Server::DNetDeliveryReport, this, &DNetManager::OnDNetDeliveryReport);
        connect(server, &Server::DNetReset, this, &DNetManager::OnDNetReset);
    }
    // A user gets this mark when a parent attempt to them starts; OnDNetPossibleParents and
    // StartParentAttempts skip marked users, so no user is attempted twice while the mark is
    // present.
    Type& attempted = store.CreateType("attempted_dnet_connection", TypeKind::Value, true);
    store.GetType("user").Relate(attempted, 1, 0);
    if (PeerMessenger* messenger = PeerMessenger::Instance()) {
        connect(messenger, &PeerMessenger::DNetConnectionAccepted, this, &DNetManager::OnDNetConnectionAccepted);
        connect(messenger, &PeerMessenger::DNetConnectionRequested, this, &DNetManager::OnDNetConnectionRequested);
        connect(messenger, &PeerMessenger::ConnectionToUserFailed, this, &DNetManager::OnConnectionToUserFailed);
    }
    if (Server* server = Server::Instance())
        connect(server, &Server::Connected, this, &DNetManager::OnConnected);
    DeclareTypes();

    // The subscription follows the upload_speed item through its global_value relation, so a
    // change of the stored speed reaches OnUploadSpeedChanged and re-runs the capacity check.
    const Item uploadSpeed = store.GetType("global").GetItem("upload_speed");
    EventPath* path = EventPath::FromItem(uploadSpeed);
    EventPath::Step(path, "global_value", MaskRelatedOnly);
    store.Subscribe(path, new EventHandler<DNetManager, Item>(this, &DNetManager::OnUploadSpeedChanged));

    // -1 means the server has not sent the value yet; UpdateCanParent returns early until both
    // parameters have arrived.
    m_parentMinSpeed = -1;
    m_parentSpeedConnectionRatio = -1;
    m_canParent = false;
    // Expiry of stale attempts, refilling of the attempt queue and the parent silence check all
    // run on the shared thirty-second tick.
    connect(PeriodicTimers::Instance()->ThirtySecondTimer(), &QTimer::timeout, this, &DNetManager::EveryHalfMinute);
    // A node without a parent starts at level 0; ParentOrCandidateGone returns to the same value
    // when the parent is lost.
    SetGlobalValue("dnet_level", 0);
}

// The socket set is copied and cleared before any socket is deleted, so every check of m_sockets
// made during the deletions fails, and each socket is disconnected from this first so that its
// disconnected or error signals call none of the closing handlers.
DNetManager::~DNetManager()
{
    // The connections die with the program; none of their closing logic may
    // run on a half-destroyed manager.
    const QSet<QTcpSocket*> sockets = m_sockets;
    m_sockets.clear();
    m_held.clear();
    for (QTcpSocket* socket : sockets) {
        socket->disconnect(this);
        delete socket;
    }
    // A manager created after this one keeps its registration.
    if (s_instance == this)
        s_instance = nullptr;
}

DNetManager* DNetManager::Instance()
{
    return s_instance;
}

// Node state lives in dnet_global items named by key, each with a related dnet_value; children and
// parent candidates are entities keyed by their socket, carrying the user and, for children, the
// reported depth, and for candidates, the level and leader they announced.
void DNetManager::DeclareTypes()
{
    DataStore& store = Store();
    Type& global = store.CreateType("dnet_global", TypeKind::Entity, true);
    Type& value = store.CreateType("dnet_value", TypeKind::Value, true);
    Type& child = store.CreateType("dnet_child", TypeKind::Entity, true);
    Type& childDepth = store.CreateType("dnet_child_depth", TypeKind::Value, true);
    Type& candidate = store.CreateType("dnet_parent_candidate", TypeKind::Entity, true);
    Type& candidateLevel = store.CreateType("dnet_candidate_level", TypeKind::Value, true);
    Type& candidateLeader = store.CreateType("dnet_candidate_leader", TypeKind::Value, true);
    Type& user = store.GetType("user");
    global.Relate(value, 1, 0);
    child.Relate(user, 0, 0);
    child.Relate(childDepth, 1, 0);
    candidate.Relate(user, 1, 0);
    candidate.Relate(candidateLevel, 1, 0);
    candidate.Relate(candidateLeader, 1, 0);
}

// --- store helpers --------------------------------------------------------------

Item DNetManager::Global(const char* name) const
{
    // All the global getters and setters below go through this lookup by name in the dnet_global
    // type.
    return Store().GetType("dnet_global").GetItem(name);
}

// Empty when the named global holds no value.
QString DNetManager::GlobalValue(const char* name) const
{
    return Global(name).Get("dnet_value").toQString();
}

void DNetManager::SetGlobalValue(const char* name, const ItemKey& value)
{
    // The value is stored as a dnet_value item related to the named global; ClearGlobalValue
    // removes that relation again.
    Global(name).Relate(Store().GetType("dnet_value").CreateItem(value));
}

void DNetManager::ClearGlobalValue(const char* name)
{
    Global(name).ClearRelated("dnet_value");
}

// Item keys hold the socket pointer; it is returned only while the socket is still in m_sockets,
// so a key left behind by a forgotten or deleted socket yields null and not a dangling pointer.
QTcpSocket* DNetManager::SocketNamed(const Item& item) const
{
    if (!item)
        return nullptr;
    auto* socket = item.toPointer<QTcpSocket>();
    return m_sockets.contains(socket) ? socket : nullptr;
}

QString DNetManager::OwnUser() const
{
    return GlobalSetting("username");
}

bool DNetManager::HasParent() const
{
    // Having a parent is decided by the parent user value alone; the socket value is kept
    // separately and may name a socket that is no longer held.
    return bool(Global("dnet_parent_user").Get("dnet_value"));
}

QString DNetManager::ParentUser() const
{
    return GlobalValue("dnet_parent_user");
}

QTcpSocket* DNetManager::ParentSocket() const
{
    return SocketNamed(Global("dnet_parent_socket").Get("dnet_value"));
}

int DNetManager::Level() const
{
    // -1 stands for no level, which is also what ApplyLevel compares a parent's no-level
    // announcement against.
    const Item level = Global("dnet_level").Get("dnet_value");
    return level ? level.toInt() : -1;
}

QString DNetManager::GroupLeader() const
{
    return GlobalValue("dnet_group_leader");
}

int DNetManager::ChildDepth() const
{
    // UpdateChildDepth stores no value for depth 0, so an empty value here stands for depth 0.
    return Global("dnet_child_depth").Get("dnet_value").toInt();
}

int DNetManager::ChildCount() const
{
    // One dnet_child item per child connection, so the item count is the number of children.
    return Store().GetType("dnet_child").ItemCount();
}

int DNetManager::CandidateCount() const
{
    // Candidates are connected peers not yet adopted; StartParentAttempts counts them against the
    // attempt limit.
    return Store().GetType("dnet_parent_candidate").ItemCount();
}

// --- server parameters and the capacity rule ----------------------------------------

void DNetManager::OnDNetParentMinSpeed(int i_speed)
{
    // Stored and then followed by a fresh capacity check, which only proceeds once the ratio and
    // the upload speed are known too.
    Log(kDNetArea, 1, QStringLiteral("Received parent min speed %1, currently not processing").arg(i_speed));
    m_parentMinSpeed = i_speed;
    UpdateCanParent();
}

void DNetManager::OnDNetParentSpeedConnectionRatio(int i_ratio)
{
    Log(kDNetArea, 1,
        QStringLiteral("Received parent speed connection ratio %1, currently not processing").arg(i_ratio));
    m_parentSpeedConnectionRatio = i_ratio;
    UpdateCanParent();
}

// The item itself is not needed; the check rereads the speed from the store.
void DNetManager::OnUploadSpeedChanged(const Item&)
{
    UpdateCanParent();
}

// Nothing is decided until the server has sent both parameters and an upload speed is stored. The
// rule gets the current child count, and the server is told only when its answer differs from the
// last one: two false results in a row send nothing.
void DNetManager::UpdateCanParent()
{
    const Item speed = Store().GetType("global").FindItem("upload_speed").Get("global_value");
    if (m_parentMinSpeed == -1 || m_parentSpeedConnectionRatio == -1 || !speed)
        return;
    const qint32 ownSpeed = qint32(speed.toLongLong());
    Log(kDNetArea, 1, QStringLiteral("Determining whether we can accept child connections."));
    const int children = ChildCount();
    // A ratio of 0 or below gives no capacity (no division by it).
    const ParentCapacity rule =
        ParentCapacityRule::Evaluate(ownSpeed, m_parentMinSpeed, m_parentSpeedConnectionRatio, children);
    if (rule.belowMinimumSpeed) {
        Log(kDNetArea, 2, QStringLiteral("Below minimum parent speed, so no."));
    } else {
        Log(kDNetArea, 2,
            QStringLiteral("Currently have %1 child connections, max capacity %2").arg(children).arg(rule.capacity));
    }
    // This comparison keeps repeated evaluations from sending the same status again and again.
    if (rule.canParent == m_canParent) {
        Log(kDNetArea, 2, QStringLiteral("No status change, not notifying."));
        return;
    }
    m_canParent = rule.canParent;
    Log(kDNetArea, 2, QStringLiteral("Status changed, sending notification."));
    if (Server* server = Server::Instance())
        server->SendCanParent(m_canParent);
}

// The own depth is one more than the deepest depth any child reported, or 0 when no child reported
// one: children reporting 0 and 2 give a depth of 3. The server is only told whether the depth is
// above zero.
void DNetManager::UpdateChildDepth()
{
    const int old = ChildDepth();
    qint64 depth = 0;
    for (const Item& child : Store().GetType("dnet_child").AllItems()) {
        const Item reported = child.Get("dnet_child_depth");
        if (reported)
            depth = std::max(depth, reported.toLongLong() + 1);
    }
    // Whatever a child claims, the own depth stays a sensible int.
    depth = std::min<qint64>(depth, std::numeric_limits<int>::max());
    // An unchanged depth neither touches the store nor sends anything.
    if (depth == old)
        return;
    Log(kDNetArea, 1, QStringLiteral("New child depth is %1").arg(depth));
    // Depth 0 is kept as no value, which ChildDepth reads back as 0.
    if (depth == 0)
        ClearGlobalValue("dnet_child_depth");
    else
        SetGlobalValue("dnet_child_depth", qint64(depth));
    if (Server* server = Server::Instance())
        server->SendDNetChildDepth(depth > 0 ? 1 : 0);
}

// --- log-in and housekeeping ---------------------------------------------------------

void DNetManager::OnConnected()
{
    Server* server = Server::Instance();
    if (!server)
        return;
    server->SendSendDistributions(HasParent());
    // After this reset, a true capacity result is sent to the new session by the UpdateCanParent
    // call below; a false one is not.
    m_canParent = false;
    const Item leader = Global("dnet_group_leader").Get("dnet_value");
    server->SendDNetGroupLeader(leader ? leader.toQString() : OwnUser());
    const Item level = Global("dnet_level").Get("dnet_value");
    if (level)
        server->SendDNetLevel(level.toInt());
    UpdateCanParent();
}

// Attempts older than kParentAttemptLifetimeMs are dropped so their slots can be refilled, then
// the parent's silence is checked.
void DNetManager::EveryHalfMinute()
{
    const qint64 now = Now();
    // Attempts the peer layer never reported on free their slots.
    for (auto it = m_attempts.begin(); it != m_attempts.end();) {
        if (now - it.value() >= kParentAttemptLifetimeMs)
            it = m_attempts.erase(it);
        else
            ++it;
    }
    StartParentAttempts();

    // The silence check only runs while a parent socket value is stored.
    if (!Global("dnet_parent_socket").Get("dnet_value"))
        return;
    // With m_lastSearchMs negative (no search heard yet) the silence counts as the full limit, so
    // the connection is closed at this check.
    const qint64 silentSeconds = m_lastSearchMs < 0 ? kParentSilenceLimitSeconds : (now - m_lastSearchMs) / 1000;
    if (silentSeconds < kParentSilenceLimitSeconds)
        return;
    Log(kDNetArea, 1, QStringLiteral("More than a minute elapsed without hearing from parent, closing connection."));
    // A stored parent socket that is no longer held cannot be closed, so the parent state is
    // cleared through the null-socket path instead.
    if (QTcpSocket* parent = ParentSocket())
        CloseParentOrCandidate(parent);
    else
        ParentOrCandidateGone(nullptr);
}

// --- parent candidates --------------------------------------------------------------

void DNetManager::OnDNetPossibleParents(UserAddressList& i_parentList)
{
    if (HasParent()) {
        Log(kDNetArea, 1, QStringLiteral("Received possible parents list, but already have a parent. Not processing."));
        return;
    }
    Log(kDNetArea, 1, QStringLiteral("Received possible parents list, %1 entries").arg(i_parentList.size()));
    // A fresh list replaces what waited from an older one.
    m_queuedParents.clear();
    for (const auto& entry : i_parentList) {
        const Item user = Store().GetType("user").GetItem(entry.first);
        if (user.Has("attempted_dnet_connection") || m_attempts.contains(entry.first)) {
            Log(kDNetArea, 2, QStringLiteral("Already attempted parent connection to %1, skipping").arg(entry.first));
            continue;
        }
        // break rather than continue: once the queue is full, no later entry is looked at.
        if (int(m_queuedParents.size()) >= kMaxQueuedParents)
            break;
        m_queuedParents.push_back(entry);
    }
    StartParentAttempts();
}

// Pops queued entries while no parent exists and the in-flight attempts plus the connected
// candidates stay below kMaxParentAttempts; both kinds hold a slot until they end.
void DNetManager::StartParentAttempts()
{
    while (!m_queuedParents.empty() && !HasParent() && int(m_attempts.size()) + CandidateCount() < kMaxParentAttempts) {
        const std::pair<QString, TCPAddress> entry = m_queuedParents.front();
        m_queuedParents.pop_front();
        const Item user = Store().GetType("user").GetItem(entry.first);
        // A user may have been marked after being queued, so the mark is checked again at start
        // time.
        if (user.Has("attempted_dnet_connection"))
            continue;
        StartParentAttempt(entry.first, entry.second);
    }
}

// Sets the user's address on the messenger before connecting, marks the user and records the start
// time that EveryHalfMinute uses for expiry; the connection type "D" is what
// OnConnectionToUserFailed filters on.
void DNetManager::StartParentAttempt(const QString& user, const TCPAddress& address)
{
    Log(kDNetArea, 2, QStringLiteral("Attempting parent connection to %1").arg(user));
    const Item userItem = Store().GetType("user").GetItem(user);
    PeerMessenger* messenger = PeerMessenger::Instance();
    if (messenger)
        messenger->SetUserAddress(user, address.m_ip, int(address.m_port));
    userItem.Ensure("attempted_dnet_connection");
    m_attempts.insert(user, Now());
    if (messenger)
        messenger->ConnectToUser(user, QStringLiteral("D"));
}

void DNetManager::ParentAttemptDone(const QString& user)
{
    // Only a user that was really in flight frees a slot and refills; an unknown or repeated
    // failure starts nothing.
    if (m_attempts.remove(user) > 0)
        StartParentAttempts();
}

void DNetManager::OnConnectionToUserFailed(QString i_user, QString i_type)
{
    if (i_type == QLatin1String("D"))
        ParentAttemptDone(i_user);
}

// Drops every piece of per-socket bookkeeping, including the frame-budget holding; it neither
// closes nor deletes the socket, which is left to the callers.
void DNetManager::Forget(QTcpSocket* socket)
{
    m_sockets.remove(socket);
    m_held.erase(socket);
    m_childLosses.remove(socket);
    m_waitingChanges.remove(socket);
}

// Once the socket has no Qt parent, nothing else deletes it; Discard, ParentOrCandidateGone,
// ChildGone or the destructor do.
void DNetManager::Take(QTcpSocket* socket)
{
    m_sockets.insert(socket);
    // Owned here from now on, deleted by us at the latest.
    socket->setParent(nullptr);
}

// The socket is taken before any check so that the rejection path below can forget and delete it
// like any other. The attempt's slot is freed without refilling; the candidate then holds a slot
// of its own.
void DNetManager::OnDNetConnectionAccepted(QString i_user, QTcpSocket* ip_socket)
{
    if (!ip_socket)
        return;
    Take(ip_socket);
    Log(kDNetArea, 1, QStringLiteral("Parent connection to user %1 accepted").arg(i_user));
    m_attempts.remove(i_user);
    if (HasParent()) {
        Log(kDNetArea, 2, QStringLiteral("Rejecting, already have parent"));
        Forget(ip_socket);
        ip_socket->deleteLater();
        return;
    }
    Log(kDNetArea, 2, QStringLiteral("Adding as possible parent candidate"));
    const Item candidate = Store().GetType("dnet_parent_candidate").CreateItem(Key(ip_socket));
    candidate.Relate(Store().GetType("user").GetItem(i_user));
    // Candidate and parent sockets share these handlers; a socket stays connected to them after
    // adoption.
    connect(ip_socket, &QIODevice::readyRead, this, &DNetManager::OnSocketReadyToRead);
    connect(ip_socket, &QAbstractSocket::errorOccurred, this, &DNetManager::OnSocketError);
    connect(ip_socket, &QAbstractSocket::disconnected, this, &DNetManager::OnSocketClosed);
    // Bytes may have come with the connection already.
    if (ip_socket->bytesAvailable() > 0)
        ReadFrames(ip_socket, false);
}

// Runs on a candidate's first search request. The level and leader it announced become the own
// values and go to the server and the children; every candidate item is then removed, the adopted
// one too, because its socket is now held as dnet_parent_socket.
void DNetManager::AdoptParent(QTcpSocket* socket)
{
    const Item candidate = Find("dnet_parent_candidate", Key(socket));
    const QString user = candidate.Get("user").toQString();
    SetGlobalValue("dnet_parent_user", user);
    SetGlobalValue("dnet_parent_socket", Key(socket));
    Log(kDNetArea, 1,
        QStringLiteral("Received first search request from parent candidate %1, adopting as parent.").arg(user));
    Server* server = Server::Instance();
    const Item level = candidate.Get("dnet_candidate_level");
    // A candidate that announced no level (or kNoLevel) has no level item, and the own level is
    // left as it was.
    if (level) {
        Log(kDNetArea, 2, QStringLiteral("Level recorded as %1.").arg(level.toInt()));
        SetGlobalValue("dnet_level", level.toInt());
        if (server)
            server->SendDNetLevel(level.toInt());
        SendLevelToChildren(quint32(level.toInt()));
    }
    const QString leader = candidate.Get("dnet_candidate_leader").toQString();
    Log(kDNetArea, 2, QStringLiteral("Group leader recorded as %1.").arg(leader));
    SetGlobalValue("dnet_group_leader", leader);
    if (server)
        server->SendDNetGroupLeader(leader);
    SendGroupLeaderToChildren(leader);

    // The candidates are taken as a vector first and only then removed one by one; the adopted
    // socket is skipped when discarding.
    const std::vector<Item> candidates = Store().GetType("dnet_parent_candidate").AllItems().ToVector();
    for (const Item& other : candidates) {
        QTcpSocket* otherSocket = SocketNamed(other);
        other.Remove();
        if (otherSocket && otherSocket != socket)
            Discard(otherSocket);
    }
    // The rest of the proposed list is not needed any more.
    m_queuedParents.clear();
    if (server)
        server->SendSendDistributions(true);
}

// --- children ---------------------------------------------------------------------------

void DNetManager::OnDNetConnectionRequested(QString i_user, QTcpSocket* ip_socket)
{
    if (!ip_socket)
        return;
    Take(ip_socket);
    Log(kDNetArea, 1, QStringLiteral("Child connection accepted from %1").arg(i_user));
    const Item user = Store().GetType("user").GetItem(i_user);
    const Item old = user.Get("dnet_child");
    if (old) {
        Log(kDNetArea, 2, QStringLiteral("Child connection already found, closing old connection."));
        QTcpSocket* oldSocket = SocketNamed(old);
        old.Remove();
        if (oldSocket)
            Discard(oldSocket);
    }
    const Item child = Store().GetType("dnet_child").CreateItem(Key(ip_socket));
    child.Relate(user);
    connect(ip_socket, &QIODevice::readyRead, this, &DNetManager::OnChildSocketReadyToRead);
    connect(ip_socket, &QAbstractSocket::errorOccurred, this, &DNetManager::OnChildSocketError);
    connect(ip_socket, &QAbstractSocket::disconnected, this, &DNetManager::OnChildSocketClosed);
    // bytesWritten lets changes that waited for a slow child go out as soon as its output drains.
    connect(ip_socket, &QIODevice::bytesWritten, this, &DNetManager::OnChildBytesWritten);
    const Item level = Global("dnet_level").Get("dnet_value");
    // The own level is sent as is; the child adds one, as ApplyLevel does here.
    if (level)
        SendLevelMessage(ip_socket, quint32(level.toInt()));
    const Item leader = Global("dnet_group_leader").Get("dnet_value");
    if (leader)
        SendGroupLeaderMessage(ip_socket, leader.toQString());
    if (ip_socket->bytesAvailable() > 0)
        ReadFrames(ip_socket, true);
}

// --- closing ------------------------------------------------------------------------------

void DNetManager::Discard(QTcpSocket* socket)
{
    socket->disconnect(this);
    Forget(socket);
    socket->close();
    socket->deleteLater();
}

void DNetManager::OnSocketError(QAbstractSocket::SocketError)
{
    ParentOrCandidateGone(qobject_cast<QTcpSocket*>(sender()));
}

void DNetManager::OnSocketClosed()
{
    ParentOrCandidateGone(qobject_cast<QTcpSocket*>(sender()));
}

// Disconnecting first means close() can send no disconnected or error signal that would run the
// closing a second time.
void DNetManager::CloseParentOrCandidate(QTcpSocket* socket)
{
    // The closing runs once, here, whatever notices the socket would send.
    socket->disconnect(this);
    socket->close();
    ParentOrCandidateGone(socket);
}

// A null socket means the stored parent, whatever socket it held. Losing the parent clears the
// parent, socket and leader values, goes back to level 0 and tells the server; losing a candidate
// removes its item and refills the attempts. Either way a given socket is forgotten and deleted
// later.
void DNetManager::ParentOrCandidateGone(QTcpSocket* socket)
{
    const Item parentSocket = Global("dnet_parent_socket").Get("dnet_value");
    // The stored socket value is compared with the socket's key bytes, the same key AdoptParent
    // stored.
    if (parentSocket && (!socket || parentSocket.toByteArray() == Key(socket).bytes())) {
        Log(kDNetArea, 1, QStringLiteral("Parent socket closed"));
        ClearGlobalValue("dnet_parent_user");
        ClearGlobalValue("dnet_parent_socket");
        ClearGlobalValue("dnet_group_leader");
        SetGlobalValue("dnet_level", 0);
        if (Server* server = Server::Instance()) {
            server->SendSendDistributions(false);
            server->SendDNetGroupLeader(OwnUser());
            server->SendDNetLevel(0);
        }
    } else if (socket) {
        const Item candidate = Find("dnet_parent_candidate", Key(socket));
        if (candidate) {
            Log(kDNetArea, 1, QStringLiteral("Parent candidate socket closed"));
            candidate.Remove();
            StartParentAttempts();
        }
    }
    if (socket) {
        Forget(socket);
        socket->deleteLater();
    }
}

void DNetManager::OnChildSocketError(QAbstractSocket::SocketError)
{
    ChildGone(qobject_cast<QTcpSocket*>(sender()));
}

void DNetManager::OnChildSocketClosed()
{
    ChildGone(qobject_cast<QTcpSocket*>(sender()));
}

void DNetManager::CloseChild(QTcpSocket* socket)
{
    socket->disconnect(this);
    socket->close();
    ChildGone(socket);
}

// The pointer stays valid until deleteLater runs, so the child item can still be found by its key
// after Forget.
void DNetManager::ChildGone(QTcpSocket* socket)
{
    if (!socket)
        return;
    Log(kDNetArea, 1, QStringLiteral("Child socket closed"));
    socket->disconnect(this);
    Forget(socket);
    socket->deleteLater();
    const Item child = Find("dnet_child", Key(socket));
    if (child)
        child.Remove();
    else
        Log(kDNetArea, 2, QStringLiteral("Child socket item not found, aborting"));
}

// --- reading --------------------------------------------------------------------------------

void DNetManager::OnSocketReadyToRead()
{
    if (auto* socket = qobject_cast<QTcpSocket*>(sender()))
        ReadFrames(socket, false);
}

void DNetManager::OnChildSocketReadyToRead()
{
    if (auto* socket = qobject_cast<QTcpSocket*>(sender()))
        ReadFrames(socket, true);
}

// Complete frames are handled first; if a handler closed the socket, nothing is left to do.
// Whatever remains is a frame still arriving, and its bytes are held against the shared frame
// budget, one holding per socket, created on first need and dropped by Forget.
void DNetManager::ReadFrames(QTcpSocket* socket, bool fromChild)
{
    ReadCompleteFrames(socket, fromChild);
    if (!m_sockets.contains(socket))
        return;
    // What is left in the socket is a frame still arriving.
    FrameBudget::Holding& held = m_held[socket];
    // The closing callback is queued to the event loop, and the QPointer plus the m_sockets check
    // make it do nothing when the socket was deleted or forgotten in the meantime.
    if (!held) {
        // The budget closes the connection to make room for others' frames,
        // or when its frame has stopped: later, from the event loop, since it
        // decides while another connection is being read.
        QPointer<QTcpSocket> guarded(socket);
        held = m_frameBudget.Hold(socket->peerAddress(), [this, guarded, fromChild] {
            QMetaObject::invokeMethod(
                this,
                [this, guarded, fromChild] {
                    if (!guarded || !m_sockets.contains(guarded.data()))
                        return;
                    Log(kDNetArea, 1,
                        QStringLiteral("Frame from %1 stopped or made way for others; closing the connection")
                            .arg(guarded->peerAddress().toString()));
                    if (fromChild)
                        CloseChild(guarded.data());
                    else
                        CloseParentOrCandidate(guarded.data());
                },
                Qt::QueuedConnection);
        });
    }
    // Resize returns false when the budget refuses the bytes now waiting; the connection is then
    // closed here.
    if (held.Resize(socket->bytesAvailable()))
        return;
    Log(kDNetArea, 1,
        QStringLiteral("Frames arriving from %1 would take more memory than they may; closing the connection")
            .arg(socket->peerAddress().toString()));
    if (fromChild)
        CloseChild(socket);
    else
        CloseParentOrCandidate(socket);
}

// A frame is a four-byte little-endian length followed by that many bytes: header 05 00 00 00
// needs 9 bytes available. The header is only peeked until the whole frame is there, so a partial
// frame stays in the socket for ReadFrames to hold.
void DNetManager::ReadCompleteFrames(QTcpSocket* socket, bool fromChild)
{
    // m_sockets is checked on each pass because a message handler may have closed this socket.
    while (m_sockets.contains(socket) && socket->isOpen() && socket->bytesAvailable() > 3) {
        char header[4];
        if (socket->peek(header, 4) != 4)
            return;
        const qint32 length = qFromLittleEndian<qint32>(header);
        // A length that cannot be a message, or one that would make us
        // buffer without end, ends the connection.
        if (length < 1 || length > kMaxFrameLength) {
            if (fromChild)
                CloseChild(socket);
            else
                CloseParentOrCandidate(socket);
            return;
        }
        if (socket->bytesAvailable() - 4 < length)
            return;
        socket->read(header, 4);
        // One buffer serves every frame; it is reset each time and replaced by a larger one only
        // when its capacity is too small.
        m_receiveBuffer.reset();
        if (m_receiveBuffer.capacity() < length) {
            MemStream larger;
            larger.reserve(length);
            m_receiveBuffer = larger;
        }
        // A short read leaves the loop without handling the frame.
        if (socket->read(m_receiveBuffer.writePointer(), length) != length)
            return;
        m_receiveBuffer.commitWrite(length);
        if (fromChild)
            HandleChildMessage(socket, m_receiveBuffer);
        else
            HandleParentMessage(socket, m_receiveBuffer);
    }
}

// A null socket means a message the server relayed (Source::Server). The read index is saved
// before the code is read, so body and size cover the whole message from its code on and can be
// relayed to children unchanged.
void DNetManager::HandleParentMessage(QTcpSocket* socket, MemStream& message)
{
    const int start = message.readIndex();
    auto fail = [&] {
        if (socket)
            CloseParentOrCandidate(socket);
    };
    quint8 code = 0;
    if (!message.readNumber(code)) {
        Log(kDNetArea, 1, QStringLiteral("Error reading message code, closing parent/candidate connection"));
        fail();
        return;
    }

    Source source = Source::Server;
    if (socket) {
        // With a parent only the parent socket may speak; without one only a candidate may.
        // Anything else is discarded without handling the message.
        const bool known = HasParent()
                               ? Global("dnet_parent_socket").Get("dnet_value").toByteArray() == Key(socket).bytes()
                               : bool(Find("dnet_parent_candidate", Key(socket)));
        if (!known) {
            Discard(socket);
            return;
        }
        source = HasParent() ? Source::Parent : Source::Candidate;
    }
    const char* body = message.data() + start;
    const int size = message.size() - start;

    switch (code) {
    case kLevelMessage: {
        quint32 level = 0;
        if (!message.readNumber(level))
            return fail();
        ApplyLevel(source, socket, level);
        break;
    }
    case kGroupLeaderMessage: {
        QString leader;
        if (!message.readQString(leader))
            return fail();
        ApplyGroupLeader(source, socket, leader, body, size);
        break;
    }
    // Distributed messages other than search requests are relayed unchanged; a search request is
    // parsed, announced through DNetSearchRequest and then relayed too.
    case kDistributedMessage: {
        quint32 inner = 0;
        if (!message.readNumber(inner))
            return fail();
        if (inner != kSearchRequest) {
            SendToChildren(body, size);
            break;
        }
        QString user;
        quint32 token = 0;
        QString query;
        if (!message.readQString(user) || !message.readNumber(token) || !message.readQString(query))
            return fail();
        emit DNetSearchRequest(user, token, query);
        // Any search, also one relayed by the server, counts as hearing from the parent for the
        // silence check.
        m_lastSearchMs = Now();
        // The answer may have closed connections; the candidate must still
        // be one to be adopted.
        if (source == Source::Candidate && socket && m_sockets.contains(socket) && !HasParent() &&
            Find("dnet_parent_candidate", Key(socket)))
            AdoptParent(socket);
        SendToChildren(body, size);
        break;
    }
    // Unknown codes are ignored and the connection stays.
    default: break;
    }
}

// The own level is one below the announcer: a parent announcing 2 makes this node level 3.
// kNoLevel and one less both mean no level (given -1), since kNoLevel plus one would wrap to 0.
// The server's announcements are ignored, a candidate's is only stored for adoption, and a
// parent's applies only when it differs from Level().
void DNetManager::ApplyLevel(Source source, QTcpSocket* socket, quint32 announced)
{
    const bool noLevel = announced == kNoLevel || announced == kNoLevel - 1;
    const qint32 given = noLevel ? -1 : qint32(announced + 1);
    if (source == Source::Server)
        return;
    if (source == Source::Candidate) {
        if (!noLevel)
            Find("dnet_parent_candidate", Key(socket))
                .Relate(Store().GetType("dnet_candidate_level").CreateItem(qint64(given)));
        return;
    }
    if (given == Level())
        return;
    Log(kDNetArea, 1, QStringLiteral("Received level from parent, updating to %1").arg(given));
    if (noLevel)
        ClearGlobalValue("dnet_level");
    else
        SetGlobalValue("dnet_level", qint64(given));
    // Children and the server get the own level (or kNoLevel), and each child adds one in turn.
    const quint32 wire = noLevel ? kNoLevel : quint32(given);
    if (Server* server = Server::Instance())
        server->SendDNetLevel(int(wire));
    SendLevelToChildren(wire);
}

// Only a parent's change is applied; it is stored, sent to the server and relayed unchanged to the
// children with Always, so a slow child keeps the newest leader instead of losing it.
void DNetManager::ApplyGroupLeader(Source source, QTcpSocket* socket, const QString& leader, const char* body, int size)
{
    if (source == Source::Server)
        return;
    if (source == Source::Candidate) {
        Find("dnet_parent_candidate", Key(socket)).Relate(Store().GetType("dnet_candidate_leader").CreateItem(leader));
        return;
    }
    if (leader == GroupLeader())
        return;
    Log(kDNetArea, 1, QStringLiteral("Received group leader from parent, updating to %1").arg(leader));
    SetGlobalValue("dnet_group_leader", leader);
    if (Server* server = Server::Instance())
        server->SendDNetGroupLeader(leader);
    SendToChildren(body, size, Delivery::Always);
}

// Only a known child's depth message is acted on; a socket with no child item is discarded, and
// other codes are logged and ignored.
void DNetManager::HandleChildMessage(QTcpSocket* socket, MemStream& message)
{
    quint8 code = 0;
    if (!message.readNumber(code)) {
        Log(kDNetArea, 1, QStringLiteral("Error reading message code, closing child connection"));
        CloseChild(socket);
        return;
    }
    const Item child = Find("dnet_child", Key(socket));
    if (!child) {
        Discard(socket);
        return;
    }
    Log(kDNetArea, 1, QStringLiteral("Received message from child, code %1").arg(code));
    if (code != kChildDepthMessage)
        return;
    quint32 depth = 0;
    if (!message.readNumber(depth)) {
        CloseChild(socket);
        return;
    }
    // The unsigned depth is read as signed: 0xFFFFFFFF becomes -1, which UpdateChildDepth turns
    // into a depth of 0.
    const qint32 signedDepth = qint32(depth);
    Log(kDNetArea, 1,
        QStringLiteral("Received child depth %1 from %2").arg(signedDepth).arg(child.Get("user").toQString()));
    child.Relate(Store().GetType("dnet_child_depth").CreateItem(qint64(signedDepth)));
    UpdateChildDepth();
}

// --- server-delivered messages -------------------------------------------------------------

void DNetManager::OnDNetMessage(MemStream& i_message)
{
    // The null socket marks the message as coming from the server.
    HandleParentMessage(nullptr, i_message);
}

void DNetManager::OnDNetDeliveryReport(int i_req)
{
    Log(kDNetArea, 1, QStringLiteral("Received DNet delivery report request, req %1").arg(i_req));
}

void DNetManager::OnDNetReset()
{
    Log(kDNetArea, 1, QStringLiteral("Received DNet reset request"));
}

// --- writing ------------------------------------------------------------------------------------

void DNetManager::WriteFrame(QTcpSocket* socket, const char* body, int size)
{
    char header[4];
    qToLittleEndian<quint32>(quint32(size), header);
    socket->write(header, 4);
    socket->write(body, size);
}

void DNetManager::SendLevelMessage(QTcpSocket* socket, quint32 level)
{
    MemStream body;
    body.writeNumber<quint8>(kLevelMessage);
    body.writeNumber<quint32>(level);
    WriteFrame(socket, body.data(), body.size());
}

void DNetManager::SendGroupLeaderMessage(QTcpSocket* socket, const QString& leader)
{
    MemStream body;
    body.writeNumber<quint8>(kGroupLeaderMessage);
    body.writeQString(leader);
    WriteFrame(socket, body.data(), body.size());
}

// Always, so that a child that is behind keeps this level waiting instead of losing it.
void DNetManager::SendLevelToChildren(quint32 level)
{
    MemStream body;
    body.writeNumber<quint8>(kLevelMessage);
    body.writeNumber<quint32>(level);
    SendToChildren(body, Delivery::Always);
}

void DNetManager::SendGroupLeaderToChildren(const QString& leader)
{
    MemStream body;
    body.writeNumber<quint8>(kGroupLeaderMessage);
    body.writeQString(leader);
    SendToChildren(body, Delivery::Always);
}

// A child with nothing queued is never behind, so it gets any frame whatever its size. Otherwise
// it is behind when its own queue plus the frame passes m_childOutputLimit, or all children's
// queues plus the frame pass kAllChildrenOutputLimit.
bool DNetManager::IsBehind(qint64 queued, qint64 frame, qint64 total) const
{
    return queued > 0 && (queued + frame > m_childOutputLimit || total + frame > kAllChildrenOutputLimit);
}

// Writes the waiting level, then the waiting leader, stopping at the first one that would put the
// child behind; it stays waiting along with anything after it. The entry is erased only when both
// went out, and queued and total grow by what each write added.
bool DNetManager::WriteWaitingChanges(QTcpSocket* socket, qint64& queued, qint64& total)
{
    const auto waiting = m_waitingChanges.find(socket);
    if (waiting == m_waitingChanges.end())
        return true;
    for (QByteArray* change : {&waiting->level, &waiting->leader}) {
        if (change->isNull())
            continue;
        if (IsBehind(queued, 4 + qint64(change->size()), total))
            return false;
        WriteFrame(socket, change->constData(), change->size());
        const qint64 after = socket->bytesToWrite();
        total += after - queued;
        queued = after;
        *change = QByteArray();
    }
    m_waitingChanges.erase(waiting);
    return true;
}

// As a child drains its output, the changes that waited for it are retried with fresh totals.
void DNetManager::OnChildBytesWritten(qint64)
{
    auto* socket = qobject_cast<QTcpSocket*>(sender());
    if (!socket || !m_sockets.contains(socket) || !m_waitingChanges.contains(socket))
        return;
    qint64 queued = socket->bytesToWrite();
    qint64 total = ChildOutput();
    WriteWaitingChanges(socket, queued, total);
}

// Each held child gets the frame unless it is behind. Changes that waited go out first, so a new
// message never overtakes them. A child that keeps losing messages while its queue does not shrink
// is dropped; until then a MayDrop message is counted as lost, and an Always message waits as the
// newest of its kind.
void DNetManager::SendToChildren(const char* body, int size, Delivery delivery)
{
    std::vector<QTcpSocket*> children;
    for (const Item& child : Store().GetType("dnet_child").AllItems()) {
        if (QTcpSocket* socket = SocketNamed(child))
            children.push_back(socket);
    }
    // total starts as the unsent output of all children together and is kept current as frames are
    // written or flushed.
    qint64 total = 0;
    for (QTcpSocket* socket : children)
        total += socket->bytesToWrite();
    const qint64 frame = 4 + qint64(size);
    for (QTcpSocket* socket : children) {
        if (!m_sockets.contains(socket))
            continue;
        // A child that stops reading would make its unsent output grow with
        // every search. One that is behind loses messages instead; one that
        // keeps losing them is not reading at all and is dropped. A child
        // with nothing waiting always gets the message, behind the changes
        // that waited for it.
        qint64 queued = socket->bytesToWrite();
        const bool changesWaited = m_waitingChanges.contains(socket);
        // flush() pushes out what the child can take now, so a child that reads is judged by what
        // is really still queued.
        if (changesWaited || IsBehind(queued, frame, total)) {
            // Frames relayed in one pass wait for the event loop to go out;
            // a child that reads takes them now.
            socket->flush();
            if (!m_sockets.contains(socket))
                continue; // the write found the connection gone
            const qint64 flushed = socket->bytesToWrite();
            // total shrinks by what the flush sent.
            total -= queued - flushed;
            queued = flushed;
        }
        // True only when changes waited and not all of them fit.
        const bool changesWait = changesWaited && !WriteWaitingChanges(socket, queued, total);
        if (changesWait || IsBehind(queued, frame, total)) {
            ChildLosses& losses = m_childLosses[socket];
            // A child that takes anything at all is slow, not gone.
            if (queued < losses.queued)
                losses = ChildLosses();
            losses.queued = queued;
            losses.lostBytes += size;
            if (++losses.lost >= kMaxChildLostMessages || losses.lostBytes >= kMaxChildLostBytes) {
                Log(kDNetArea, 1, QStringLiteral("Child is not reading, dropping it"));
                if (delivery == Delivery::MayDrop)
                    ++m_lostChildMessages;
                // Disconnected before abort() so the abort runs no handler; ChildGone then removes
                // the child once.
                socket->disconnect(this);
                socket->abort();
                ChildGone(socket);
                continue;
            }
            if (delivery == Delivery::MayDrop) {
                ++m_lostChildMessages;
                continue;
            }
            // A level or leader change makes the one of its kind that waited
            // for the child stale: only the newest of each waits, so a parent
            // that changes them over and over adds nothing to what a slow
            // child holds.
            PendingChanges& waiting = m_waitingChanges[socket];
            const QByteArray change(body, size);
            // The first body byte is the message code; the Always callers shown send only level or
            // leader messages, so anything that is not a level is kept as the leader.
            if (size > 0 && quint8(body[0]) == kLevelMessage)
                waiting.level = change;
            else
                waiting.leader = change;
            continue;
        }
        m_childLosses.remove(socket);
        WriteFrame(socket, body, size);
        total += socket->bytesToWrite() - queued;
    }
}

// Unsent bytes of every held child socket, the same sum SendToChildren starts from.
qint64 DNetManager::ChildOutput() const
{
    qint64 total = 0;
    for (const Item& child : Store().GetType("dnet_child").AllItems()) {
        if (const QTcpSocket* socket = SocketNamed(child))
            total += socket->bytesToWrite();
    }
    return total;
}

// Counts the waiting frames, zero to two per child: one level and one leader at most.
int DNetManager::WaitingChanges() const
{
    int waiting = 0;
    for (const PendingChanges& changes : m_waitingChanges)
        waiting += (changes.level.isNull() ? 0 : 1) + (changes.leader.isNull() ? 0 : 1);
    return waiting;
}
