#include "tests/localserver/centralserver.h"

#include "tests/localserver/messagecodes.h"

#include <QDateTime>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

namespace localserver {

namespace {

// The inner code of a search request inside a distributed-network message.
constexpr uint32_t kDistributedSearch = 49;
// Outer code placed in front of kDistributedSearch when a search is wrapped in SM_DNET_MESSAGE by
// deliverSearch.
constexpr uint8_t kDistributedMessage = 3;

qint64 nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

// Returns the set's strings in sorted order, so that replies built from QSet contents are the same
// from run to run.
QStringList sorted(const QSet<QString>& set)
{
    QStringList list(set.begin(), set.end());
    list.sort();
    return list;
}

} // namespace

// The handler table is filled at construction, so frames can be served as soon as listen succeeds.
CentralServer::CentralServer(const ServerOptions& options, QObject* parent) : QObject(parent), m_options(options)
{
    registerHandlers();
}

CentralServer::~CentralServer()
{
    // Sessions are children of this object; stop their signals first so that
    // no handler runs on a half-destroyed server.
    for (ClientSession* s : m_sessions)
        s->disconnect(this);
}

// Both SM_FILE_SEARCH and SM_LOW_PRIORITY_FILE_SEARCH map to onFileSearch. Assigning the
// initializer list replaces the whole map, so registerInterestHandlers must run after it or its
// entries would be wiped.
void CentralServer::registerHandlers()
{
    m_handlers = {
        {SM_LOGIN, &CentralServer::onLogin},
        {SM_SET_WAIT_PORT, &CentralServer::onSetWaitPort},
        {SM_GET_PEER_ADDRESS, &CentralServer::onGetPeerAddress},
        {SM_ADD_USER, &CentralServer::onAddUser},
        {SM_REMOVE_USER, &CentralServer::onRemoveUser},
        {SM_GET_USER_STATUS, &CentralServer::onGetUserStatus},
        {SM_SAY_CHATROOM, &CentralServer::onSayChatroom},
        {SM_JOIN_ROOM, &CentralServer::onJoinRoom},
        {SM_LEAVE_ROOM, &CentralServer::onLeaveRoom},
        {SM_CONNECT_TO_PEER, &CentralServer::onConnectToPeer},
        {SM_MESSAGE_USER, &CentralServer::onMessageUser},
        {SM_MESSAGE_ACKED, &CentralServer::onMessageAcked},
        {SM_FILE_SEARCH, &CentralServer::onFileSearch},
        {SM_SET_STATUS, &CentralServer::onSetStatus},
        {SM_HEARTBEAT, &CentralServer::onHeartbeat},
        {SM_SHARED_FOLDERS_FILES, &CentralServer::onSharedFoldersFiles},
        {SM_GET_USER_STATS, &CentralServer::onGetUserStats},
        {SM_SEARCH_USER_FILES, &CentralServer::onSearchUserFiles},
        {SM_ROOM_LIST, &CentralServer::onRoomList},
        {SM_SEND_DISTRIBUTIONS, &CentralServer::onSendDistributions},
        {SM_NOTE_PARENT, &CentralServer::onNoteParent},
        {SM_GET_OWN_PRIVILEGES_STATUS, &CentralServer::onGetOwnPrivilegesStatus},
        {SM_CAN_PARENT, &CentralServer::onCanParent},
        {SM_LOW_PRIORITY_FILE_SEARCH, &CentralServer::onFileSearch},
        {SM_GET_ROOM_TICKER, &CentralServer::onGetRoomTicker},
        {SM_SET_TICKER, &CentralServer::onSetTicker},
        {SM_SEARCH_ROOM, &CentralServer::onSearchRoom},
        {SM_UPLOAD_SPEED, &CentralServer::onUploadSpeed},
        {SM_GET_USER_PRIVILEGES_STATUS, &CentralServer::onGetUserPrivilegesStatus},
        {SM_GIVE_PRIVILEGE, &CentralServer::onGivePrivilege},
        {SM_INFORM_USER_OF_PRIVILEGES, &CentralServer::onInformUserOfPrivileges},
        {SM_DNET_LEVEL, &CentralServer::onDNetLevel},
        {SM_DNET_GROUP_LEADER, &CentralServer::onDNetGroupLeader},
        {SM_DNET_CHILD_DEPTH, &CentralServer::onDNetChildDepth},
        {SM_ADD_ROOM_MEMBER, &CentralServer::onAddRoomMember},
        {SM_REMOVE_ROOM_MEMBER, &CentralServer::onRemoveRoomMember},
        {SM_REMOVE_OWN_ROOM_MEMBERSHIP, &CentralServer::onRemoveOwnRoomMembership},
        {SM_GIVE_UP_ROOM, &CentralServer::onGiveUpRoom},
        {SM_ENABLE_PRIVATE_ROOM_ADD, &CentralServer::onEnablePrivateRoomAdd},
        {SM_CHANGE_PASSWORD, &CentralServer::onChangePassword},
        {SM_ADD_ROOM_OPERATOR, &CentralServer::onAddRoomOperator},
        {SM_REMOVE_ROOM_OPERATOR, &CentralServer::onRemoveRoomOperator},
        {SM_MESSAGE_USERS, &CentralServer::onMessageUsers},
        {SM_SEARCH_CORRELATIONS, &CentralServer::onSearchCorrelations},
        {SE_CANT_CONNECT_TO_PEER, &CentralServer::onCantConnectToPeer},
    };
    registerInterestHandlers();
}

// Returns the bound port, which matters when port is 0 and the system picks a free one; returns 0
// when binding fails. Several listeners may be open at once and all feed onNewConnection.
quint16 CentralServer::listen(quint16 port)
{
    auto* server = new QTcpServer(this);
    if (!server->listen(QHostAddress::LocalHost, port)) {
        log(QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(port).arg(server->errorString()));
        delete server;
        return 0;
    }
    connect(server, &QTcpServer::newConnection, this, &CentralServer::onNewConnection);
    m_listeners.append(server);
    return server->serverPort();
}

// Reports the bound port of every listener, in the order listen created them.
QList<quint16> CentralServer::ports() const
{
    QList<quint16> result;
    for (QTcpServer* server : m_listeners)
        result.append(server->serverPort());
    return result;
}

// An unknown room yields an empty list because value returns a default Room.
QStringList CentralServer::roomMembers(const QString& room) const
{
    return m_rooms.value(room).present;
}

// Log lines are dropped silently when no log callback is set.
void CentralServer::log(const QString& line) const
{
    if (m_log)
        m_log(line);
}

// The sender is the listener that fired; a non-listener sender is ignored.
void CentralServer::onNewConnection()
{
    auto* server = qobject_cast<QTcpServer*>(sender());
    if (!server)
        return;
    // Drains every queued connection in one go, since a single newConnection signal can stand for
    // several pending sockets. Session ids come from an increasing counter and are never reused.
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        auto* session = new ClientSession(socket, m_nextSessionId++, this);
        connect(session, &ClientSession::frameReceived, this, &CentralServer::onFrame);
        connect(session, &ClientSession::frameRefused, this, &CentralServer::onFrameRefused);
        connect(session, &ClientSession::closed, this, &CentralServer::onClosed);
        m_sessions.append(session);
        log(QStringLiteral("connection %1 from %2:%3")
                .arg(session->id())
                .arg(socket->peerAddress().toString())
                .arg(socket->peerPort()));
    }
}

// Before a log-in the session is named by its id, e.g. "#3"; afterwards by its user name.
void CentralServer::onFrame(ClientSession* session, uint32_t code, const QByteArray& body)
{
    const QString who = session->loggedIn ? session->user : QStringLiteral("#%1").arg(session->id());
    log(QStringLiteral("%1 %2").arg(who, QString::fromLatin1(codeName(code))));
    // The sink sees every frame, including ones refused below for lack of a log-in and codes with
    // no handler. The first four bytes of the body are skipped, the same offset the reader starts
    // at.
    if (m_frameSink)
        m_frameSink(who, code, body.mid(4));
    // Nothing but the log-in is served before a log-in.
    if (!session->loggedIn && code != SM_LOGIN)
        return;
    // Codes with no handler are logged and otherwise ignored.
    const auto it = m_handlers.find(code);
    if (it == m_handlers.end())
        return;
    WireReader reader(body, 4);
    (this->*(it->second))(*session, reader);
}

void CentralServer::onFrameRefused(ClientSession* session, quint64 length)
{
    log(QStringLiteral("connection %1: frame of %2 bytes refused, closing").arg(session->id()).arg(length));
}

// Called from the session's own signal, so the session is released with deleteLater rather than
// deleted while its code may still be running.
void CentralServer::onClosed(ClientSession* session)
{
    if (session->loggedIn)
        logOut(*session);
    log(QStringLiteral("connection %1 closed").arg(session->id()));
    m_sessions.removeAll(session);
    session->deleteLater();
}

// Clearing loggedIn first means a later closed signal from this session will not run logOut again.
// If m_online already points at a newer session for the same name, only this session is marked
// logged out and the user's rooms and watchers are left alone.
void CentralServer::logOut(ClientSession& s)
{
    const QString user = s.user;
    s.loggedIn = false;
    if (m_online.value(user) != &s)
        return;
    m_online.remove(user);
    // Iterates over a copy of the keys because leaveRoom can remove an emptied public room from
    // m_rooms.
    const QStringList rooms = m_rooms.keys();
    for (const QString& room : rooms) {
        if (m_rooms.value(room).present.contains(user))
            leaveRoom(user, room, false);
    }
    notifyWatchers(user);
}

// Does nothing when the user has no live session.
void CentralServer::sendTo(const QString& user, const QByteArray& body)
{
    if (ClientSession* s = sessionOf(user))
        s->send(body);
}

// Users without a session report status 0.
uint32_t CentralServer::statusOf(const QString& user) const
{
    const ClientSession* s = sessionOf(user);
    return s ? s->status : 0;
}

// Unknown accounts and expired privileges both give 0; the result never goes negative.
qint64 CentralServer::privilegeSecondsLeft(const QString& user) const
{
    const auto it = m_accounts.constFind(user);
    if (it == m_accounts.constEnd())
        return 0;
    return std::max<qint64>(0, it->privilegedUntil - nowSeconds());
}

bool CentralServer::isPrivileged(const QString& user) const
{
    return privilegeSecondsLeft(user) > 0;
}

// The speed falls back to the configured default until the user has reported one. Unknown users
// get a default Account, so they report zero files and folders.
void CentralServer::writeStats(WireWriter& w, const QString& user) const
{
    const Account a = m_accounts.value(user);
    w.u32(a.speedReports ? a.speed : m_options.defaultSpeed).u64(0).u32(a.files).u32(a.folders);
}

// The body is built once and sent to every other logged-in session that has the user in its
// watched set.
void CentralServer::notifyWatchers(const QString& user)
{
    const QByteArray body =
        WireWriter(SM_GET_USER_STATUS).str(user).u32(statusOf(user)).u8(isPrivileged(user) ? 1 : 0).body();
    for (ClientSession* s : qAsConst(m_sessions)) {
        if (s->loggedIn && s->user != user && s->watched.contains(user))
            s->send(body);
    }
}

// Goes only to sessions listed in m_online.
void CentralServer::sendAdminMessage(const QString& text)
{
    const QByteArray body = WireWriter(SM_ADMIN_MESSAGE).str(text).body();
    for (ClientSession* s : qAsConst(m_online))
        s->send(body);
}

// The name stays shut out even when the user is not connected, so later log-ins are aborted by
// onLogin. Returns true only if a live session was found and closed.
bool CentralServer::dropUser(const QString& user)
{
    m_shutOut.insert(user);
    ClientSession* s = sessionOf(user);
    if (!s)
        return false;
    log(QStringLiteral("%1 dropped").arg(user));
    logOut(*s);
    s->abort();
    return true;
}

// --- log-in and presence ---------------------------------------------------

void CentralServer::onLogin(ClientSession& s, WireReader& r)
{
    // A second log-in on the same connection is ignored.
    if (s.loggedIn)
        return;
    const QString user = r.str();
    const QString password = r.str();
    const uint32_t version = r.u32();
    const QString digest = r.str();
    const uint32_t minor = r.u32();
    // A shut-out user gets no reply at all; the connection is aborted.
    if (m_shutOut.contains(user)) {
        log(QStringLiteral("log-in of %1 closed unanswered").arg(user));
        s.abort();
        return;
    }
    // The password is never written to the log.
    log(QStringLiteral("log-in of %1, version %2.%3").arg(user).arg(version).arg(minor));
    // A digest mismatch is only logged; the log-in goes ahead.
    if (digest != md5Hex((user + password).toUtf8()))
        log(QStringLiteral("log-in of %1: digest does not match user name and password").arg(user));

    // Checks run in order: empty name, empty password, then a wrong password for an existing
    // account. A new name always passes the third check.
    QString refusal;
    if (user.isEmpty())
        refusal = QStringLiteral("INVALIDUSERNAME");
    else if (password.isEmpty())
        refusal = QStringLiteral("EMPTYPASSWORD");
    else if (m_accounts.contains(user) && m_accounts.value(user).password != password)
        refusal = QStringLiteral("INVALIDPASS");
    if (!refusal.isEmpty()) {
        log(QStringLiteral("log-in of %1 refused: %2").arg(user, refusal));
        s.send(WireWriter(SM_LOGIN).u8(0).str(refusal).body());
        s.closeAfterWrite();
        return;
    }

    // The first log-in under a name creates its account with the given password, which later
    // log-ins must match.
    if (!m_accounts.contains(user)) {
        Account account;
        account.password = password;
        m_accounts.insert(user, account);
        log(QStringLiteral("account %1 created").arg(user));
    }
    // The earlier connection is logged out before the new session enters m_online, so logOut still
    // finds it there and removes the user from rooms and tells watchers. It is then sent
    // SM_RELOGGED and closed once that is written.
    if (ClientSession* previous = sessionOf(user)) {
        log(QStringLiteral("%1 logged in again; closing the previous connection").arg(user));
        logOut(*previous);
        previous->send(WireWriter(SM_RELOGGED).body());
        previous->closeAfterWrite();
    }

    s.user = user;
    s.loggedIn = true;
    s.loginOrder = m_nextLoginOrder++;
    // Every log-in starts with status 2 regardless of what the client had before.
    s.status = 2;
    m_online.insert(user, &s);

    // A nonzero loginAddress option replaces the connection's own address in the reply.
    s.send(WireWriter(SM_LOGIN)
               .u8(1)
               .str(m_options.greeting)
               .u32(m_options.loginAddress != 0 ? m_options.loginAddress : s.address())
               .str(md5Hex(password.toUtf8()))
               .u8(isPrivileged(user) ? 1 : 0)
               .body());
    sendRoomList(s);
    s.send(WireWriter(SM_SET_PARENT_MIN_SPEED).u32(m_options.parentMinSpeed).body());
    s.send(WireWriter(SM_SET_PARENT_SPEED_CONNECTION_RATIO).u32(m_options.parentSpeedRatio).body());
    s.send(WireWriter(SM_WISHLIST_WAIT).u32(m_options.wishlistInterval).body());
    // Lists every account whose privileges have not yet expired, including ones not online.
    QStringList privileged;
    for (auto it = m_accounts.constBegin(); it != m_accounts.constEnd(); ++it) {
        if (it->privilegedUntil > nowSeconds())
            privileged.append(it.key());
    }
    s.send(WireWriter(SM_PRIVILEGED_LIST).strList(privileged).body());

    // Private messages that waited for this user.
    for (const PendingMessage& m : qAsConst(m_pendingMessages)) {
        if (m.to == user)
            deliverPrivateMessage(m, false);
    }
    notifyWatchers(user);
}

void CentralServer::onSetWaitPort(ClientSession& s, WireReader& r)
{
    s.listenPort = r.u32();
    // The obfuscated port follows only when the flag says so; a client that
    // sends the port alone has none.
    const uint32_t flag = r.u32();
    const uint32_t obfuscated = r.u32();
    s.hasObfuscatedPort = r.ok() && flag == 1;
    s.obfuscatedPort = s.hasObfuscatedPort ? obfuscated : 0;
    // A new or changed listen port can make this client a parent candidate for others, so every
    // session is offered parents again.
    offerParentsToAll();
}

void CentralServer::onGetPeerAddress(ClientSession& s, WireReader& r)
{
    const QString user = r.str();
    const ClientSession* peer = sessionOf(user);
    WireWriter w(SM_GET_PEER_ADDRESS);
    w.str(user);
    if (peer) {
        w.u32(peer->address()).u32(peer->listenPort).u32(peer->hasObfuscatedPort ? 1 : 0);
        w.u16(static_cast<uint16_t>(peer->obfuscatedPort));
    } else {
        w.u32(0).u32(0).u32(0).u16(0);
    }
    s.send(w.body());
}

// Unknown names are answered with a 0 flag and are not added to the watched set.
void CentralServer::onAddUser(ClientSession& s, WireReader& r)
{
    const QString user = r.str();
    WireWriter w(SM_ADD_USER);
    w.str(user);
    if (!m_accounts.contains(user)) {
        w.u8(0);
        s.send(w.body());
        return;
    }
    s.watched.insert(user);
    // Status is 0 when the user has no session, and then the trailing country string is left out.
    const uint32_t status = statusOf(user);
    w.u8(1).u32(status);
    writeStats(w, user);
    if (status > 0)
        w.str(QString()); // country code: none known here
    s.send(w.body());
}

void CentralServer::onRemoveUser(ClientSession& s, WireReader& r)
{
    // Removing a name that is not watched does nothing.
    s.watched.remove(r.str());
}

void CentralServer::onGetUserStatus(ClientSession& s, WireReader& r)
{
    const QString user = r.str();
    s.send(WireWriter(SM_GET_USER_STATUS).str(user).u32(statusOf(user)).u8(isPrivileged(user) ? 1 : 0).body());
}

// Only statuses 1 and 2 are accepted; a repeat of the current status sends no notification.
void CentralServer::onSetStatus(ClientSession& s, WireReader& r)
{
    const uint32_t status = r.u32();
    if (status != 1 && status != 2)
        return;
    if (status == s.status)
        return;
    s.status = status;
    notifyWatchers(s.user);
}

void CentralServer::onHeartbeat(ClientSession&, WireReader&) {}

void CentralServer::onSharedFoldersFiles(ClientSession& s, WireReader& r)
{
    // The logged-in user always has an account, created by onLogin, so this updates it rather than
    // creating one.
    Account& a = m_accounts[s.user];
    a.folders = r.u32();
    a.files = r.u32();
}

void CentralServer::onGetUserStats(ClientSession& s, WireReader& r)
{
    const QString user = r.str();
    WireWriter w(SM_GET_USER_STATS);
    w.str(user);
    writeStats(w, user);
    s.send(w.body());
}

void CentralServer::onUploadSpeed(ClientSession& s, WireReader& r)
{
    const uint32_t speed = r.u32();
    if (!r.ok())
        return;
    // The statistics carry a running average of the reported speeds.
    Account& a = m_accounts[s.user];
    // Worked example: an average of 100 from one report plus a new report of 200 gives total 300,
    // two reports and an average of 150. The 64-bit total keeps speed times count from overflowing
    // 32 bits.
    const quint64 total = static_cast<quint64>(a.speed) * a.speedReports + speed;
    ++a.speedReports;
    a.speed = static_cast<uint32_t>(total / a.speedReports);
}

// --- privileges ------------------------------------------------------------

void CentralServer::onGetOwnPrivilegesStatus(ClientSession& s, WireReader&)
{
    // Seconds left are clamped to the largest signed 32-bit value before being sent as an unsigned
    // 32-bit field.
    s.send(WireWriter(SM_GET_OWN_PRIVILEGES_STATUS)
               .u32(static_cast<uint32_t>(std::min<qint64>(privilegeSecondsLeft(s.user), 0x7fffffff)))
               .body());
}

void CentralServer::onGetUserPrivilegesStatus(ClientSession& s, WireReader& r)
{
    const QString user = r.str();
    s.send(WireWriter(SM_GET_USER_PRIVILEGES_STATUS).str(user).u8(isPrivileged(user) ? 1 : 0).body());
}

// Requests for unknown users, zero days or more than 3650 days are dropped without a reply. The
// giver's own account is not changed.
void CentralServer::onGivePrivilege(ClientSession& s, WireReader& r)
{
    const QString user = r.str();
    const uint32_t days = r.u32();
    if (!r.ok() || days == 0 || !m_accounts.contains(user) || days > 3650)
        return;
    Account& a = m_accounts[user];
    // Days are added to whichever is later, the current expiry or now, so time left is extended
    // rather than reset. Example: 1000 seconds left plus 2 days gives 1000 + 172800 seconds.
    a.privilegedUntil = std::max(a.privilegedUntil, nowSeconds()) + static_cast<qint64>(days) * 86400;
    log(QStringLiteral("%1 gave %2 days of privileges to %3").arg(s.user).arg(days).arg(user));
    // A connected recipient is sent its new remaining time directly, as if it had asked for it.
    if (ClientSession* target = sessionOf(user)) {
        target->send(WireWriter(SM_GET_OWN_PRIVILEGES_STATUS)
                         .u32(static_cast<uint32_t>(std::min<qint64>(privilegeSecondsLeft(user), 0x7fffffff)))
                         .body());
    }
    notifyWatchers(user);
}

// Only echoes the token back in an acknowledgement.
void CentralServer::onInformUserOfPrivileges(ClientSession& s, WireReader& r)
{
    const uint32_t token = r.u32();
    s.send(WireWriter(SM_INFORM_USER_OF_PRIVILEGES_ACK).u32(token).body());
}

// An empty password is ignored; otherwise the new one is stored and echoed back to the client.
void CentralServer::onChangePassword(ClientSession& s, WireReader& r)
{
    const QString password = r.str();
    if (!r.ok() || password.isEmpty())
        return;
    m_accounts[s.user].password = password;
    log(QStringLiteral("%1 changed the password").arg(s.user));
    s.send(WireWriter(SM_CHANGE_PASSWORD).str(password).body());
}

// --- private messages ------------------------------------------------------

void CentralServer::deliverPrivateMessage(const PendingMessage& m, bool spontaneous)
{
    sendTo(m.to,
           WireWriter(SM_MESSAGE_USER).u32(m.id).u32(m.time).str(m.from).str(m.text).u8(spontaneous ? 1 : 0).body());
}

// Messages to names without an account are dropped. An offline receiver gets nothing now but finds
// the message at its next log-in.
void CentralServer::sendPrivateMessage(const QString& from, const QString& to, const QString& text)
{
    if (!m_accounts.contains(to))
        return;
    // Kept until acknowledged, and offered again at the receiver's next log-in.
    PendingMessage m{m_nextMessageId++, static_cast<uint32_t>(nowSeconds()), from, to, text};
    m_pendingMessages.append(m);
    deliverPrivateMessage(m, true);
}

void CentralServer::onMessageUser(ClientSession& s, WireReader& r)
{
    const QString to = r.str();
    const QString text = r.str();
    sendPrivateMessage(s.user, to, text);
}

// Each recipient gets its own pending message with a separate id.
void CentralServer::onMessageUsers(ClientSession& s, WireReader& r)
{
    const QStringList users = r.strList();
    const QString text = r.str();
    for (const QString& to : users)
        sendPrivateMessage(s.user, to, text);
}

// Removes at most one entry; an id that is unknown or addressed to someone else is ignored.
void CentralServer::onMessageAcked(ClientSession& s, WireReader& r)
{
    const uint32_t id = r.u32();
    for (int i = 0; i < m_pendingMessages.size(); ++i) {
        // Only the receiver may acknowledge a message.
        if (m_pendingMessages[i].id == id && m_pendingMessages[i].to == s.user) {
            m_pendingMessages.removeAt(i);
            return;
        }
    }
}

// --- searches --------------------------------------------------------------

void CentralServer::sendDirectSearch(const QString& to, const QString& from, uint32_t token, const QString& text)
{
    sendTo(to, WireWriter(SM_FILE_SEARCH).str(from).u32(token).str(text).body());
}

// In direct mode every other logged-in session gets the search as SM_FILE_SEARCH and the searcher
// is skipped.
void CentralServer::deliverSearch(ClientSession& from, uint32_t token, const QString& text)
{
    if (m_options.directSearch) {
        for (ClientSession* s : qAsConst(m_sessions)) {
            if (s->loggedIn && s != &from)
                sendDirectSearch(s->user, from.user, token, text);
        }
        return;
    }
    // The searches go to the roots of the distributed tree, the searcher
    // included; every other client gets them from its parent.
    WireWriter w(SM_DNET_MESSAGE);
    w.u8(kDistributedMessage).u32(kDistributedSearch).str(from.user).u32(token).str(text);
    // Only sessions that asked for distributions, that is clients with no parent, receive the
    // wrapped search, and the same body is sent to each.
    for (ClientSession* s : qAsConst(m_sessions)) {
        if (s->loggedIn && s->wantsDistributions)
            s->send(w.body());
    }
}

void CentralServer::onFileSearch(ClientSession& s, WireReader& r)
{
    const uint32_t token = r.u32();
    const QString text = r.str();
    if (!r.ok())
        return;
    deliverSearch(s, token, text);
}

// Searching one's own files is ignored; an offline target gets nothing because sendTo finds no
// session.
void CentralServer::onSearchUserFiles(ClientSession& s, WireReader& r)
{
    const QString user = r.str();
    const uint32_t token = r.u32();
    const QString text = r.str();
    if (r.ok() && user != s.user)
        sendDirectSearch(user, s.user, token, text);
}

// Only a searcher present in the room may search it, and every other present member gets the
// search.
void CentralServer::onSearchRoom(ClientSession& s, WireReader& r)
{
    const QString room = r.str();
    const uint32_t token = r.u32();
    const QString text = r.str();
    if (!r.ok() || !m_rooms.value(room).present.contains(s.user))
        return;
    for (const QString& member : m_rooms.value(room).present) {
        if (member != s.user)
            sendDirectSearch(member, s.user, token, text);
    }
}

// Always answers with the query text and a count of 0.
void CentralServer::onSearchCorrelations(ClientSession& s, WireReader& r)
{
    const QString text = r.str();
    s.send(WireWriter(SM_SEARCH_CORRELATIONS).str(text).u32(0).body());
}

// --- relayed peer connections ----------------------------------------------

void CentralServer::onConnectToPeer(ClientSession& s, WireReader& r)
{
    const uint32_t token = r.u32();
    const QString user = r.str();
    const QString type = r.str();
    if (!r.ok())
        return;
    ClientSession* peer = sessionOf(user);
    // An offline target or a request to oneself is answered with SE_CANT_CONNECT_TO_PEER carrying
    // the token and target name.
    if (!peer || peer == &s) {
        s.send(WireWriter(SE_CANT_CONNECT_TO_PEER).u32(token).str(user).body());
        return;
    }
    WireWriter w(SM_CONNECT_TO_PEER);
    w.str(s.user).str(type).u32(s.address()).u32(s.listenPort).u32(token).u8(isPrivileged(s.user) ? 1 : 0);
    if (s.hasObfuscatedPort)
        w.u32(1).u32(s.obfuscatedPort);
    else
        w.u32(0);
    peer->send(w.body());
}

// The failure is passed on to the requester under the reporting user's name; a report naming
// oneself is ignored.
void CentralServer::onCantConnectToPeer(ClientSession& s, WireReader& r)
{
    const uint32_t token = r.u32();
    const QString requester = r.str();
    if (r.ok() && requester != s.user)
        sendTo(requester, WireWriter(SE_CANT_CONNECT_TO_PEER).u32(token).str(s.user).body());
}

// --- distributed network ---------------------------------------------------

void CentralServer::offerParents(ClientSession& s)
{
    if (!s.loggedIn || !s.wantsDistributions)
        return;
    // Only clients that logged in earlier are offered, so the offers can
    // never close a loop in the tree.
    QList<ClientSession*> candidates;
    for (ClientSession* p : qAsConst(m_sessions)) {
        if (p != &s && p->loggedIn && p->canParent && p->listenPort != 0 && p->loginOrder < s.loginOrder)
            candidates.append(p);
    }
    if (candidates.isEmpty())
        return;
    // Oldest log-ins come first, so truncation keeps the earliest. Example: sessions logged in as
    // A, B, C; C is offered A and B, or only A when maxPossibleParents is 1.
    std::sort(candidates.begin(), candidates.end(),
              [](const ClientSession* a, const ClientSession* b) { return a->loginOrder < b->loginOrder; });
    if (candidates.size() > m_options.maxPossibleParents)
        candidates = candidates.mid(0, m_options.maxPossibleParents);
    WireWriter w(SM_POSSIBLE_PARENTS);
    w.u32(static_cast<uint32_t>(candidates.size()));
    for (const ClientSession* p : qAsConst(candidates))
        w.str(p->user).u32(p->address()).u32(p->listenPort);
    s.send(w.body());
}

// Called whenever a change may widen the candidate set: a new listen port or a session newly able
// to parent.
void CentralServer::offerParentsToAll()
{
    for (ClientSession* s : qAsConst(m_sessions))
        offerParents(*s);
}

// A nonzero flag means the client has no parent; its recorded parent address is cleared and it is
// offered candidates.
void CentralServer::onSendDistributions(ClientSession& s, WireReader& r)
{
    const uint8_t noParent = r.u8();
    if (!r.ok())
        return;
    s.wantsDistributions = noParent != 0;
    if (s.wantsDistributions)
        s.parentAddress = 0;
    offerParents(s);
}

// The reported parent address is stored as given and not checked against any session.
void CentralServer::onNoteParent(ClientSession& s, WireReader& r)
{
    s.parentAddress = r.u32();
}

// Only a change from unable to able triggers new offers; turning it off leaves earlier offers
// standing.
void CentralServer::onCanParent(ClientSession& s, WireReader& r)
{
    const uint8_t can = r.u8();
    if (!r.ok())
        return;
    const bool was = s.canParent;
    s.canParent = can != 0;
    if (s.canParent && !was)
        offerParentsToAll();
}

// These distributed-network reports are stored on the session and not used by any code here.
void CentralServer::onDNetLevel(ClientSession& s, WireReader& r)
{
    s.dnetLevel = r.u32();
}

void CentralServer::onDNetGroupLeader(ClientSession& s, WireReader& r)
{
    s.groupLeader = r.str();
}

void CentralServer::onDNetChildDepth(ClientSession& s, WireReader& r)
{
    s.childDepthFlag = r.u8() != 0;
}

// --- rooms -----------------------------------------------------------------

void CentralServer::sendRoomList(ClientSession& s)
{
    QStringList publicRooms, owned, member;
    QList<uint32_t> publicCounts, ownedCounts, memberCounts;
    QStringList operatorOf;
    for (auto it = m_rooms.constBegin(); it != m_rooms.constEnd(); ++it) {
        const Room& room = *it;
        const auto count = static_cast<uint32_t>(room.present.size());
        if (!room.isPrivate) {
            publicRooms.append(it.key());
            publicCounts.append(count);
        } else if (room.owner == s.user) {
            owned.append(it.key());
            ownedCounts.append(count);
        } else if (room.members.contains(s.user)) {
            member.append(it.key());
            memberCounts.append(count);
            if (room.operators.contains(s.user))
                operatorOf.append(it.key());
        }
    }
    WireWriter w(SM_ROOM_LIST);
    // Each group is written as a name list followed by its own count and the counts, so names and
    // counts line up by index.
    auto list = [&w](const QStringList& names, const QList<uint32_t>& counts) {
        w.strList(names);
        w.u32(static_cast<uint32_t>(counts.size()));
        for (uint32_t c : counts)
            w.u32(c);
    };
    list(publicRooms, publicCounts);
    list(owned, ownedCounts);
    list(member, memberCounts);
    w.strList(operatorOf);
    s.send(w.body());
}

void CentralServer::onRoomList(ClientSession& s, WireReader&)
{
    sendRoomList(s);
}

// Walks a copy of the present list, so the list may change during sending.
void CentralServer::broadcastToRoom(const QString& roomName, const QByteArray& body)
{
    for (const QString& user : m_rooms.value(roomName).present)
        sendTo(user, body);
}

// Public rooms have no managers; in a private room the owner and operators qualify.
bool CentralServer::mayManage(const QString& user, const Room& room) const
{
    return room.isPrivate && (room.owner == user || room.operators.contains(user));
}

// Callers pass a room that exists; operator[] here would otherwise insert an empty one. Status,
// stats, zero and empty-string arrays are each written with their own count and follow the order
// of present.
void CentralServer::sendJoinReply(ClientSession& s, const QString& roomName)
{
    const Room& room = m_rooms[roomName];
    WireWriter w(SM_JOIN_ROOM);
    w.str(roomName).strList(room.present);
    w.u32(static_cast<uint32_t>(room.present.size()));
    for (const QString& user : room.present)
        w.u32(statusOf(user));
    w.u32(static_cast<uint32_t>(room.present.size()));
    for (const QString& user : room.present)
        writeStats(w, user);
    w.u32(static_cast<uint32_t>(room.present.size()));
    for (int i = 0; i < room.present.size(); ++i)
        w.u32(0);
    w.u32(static_cast<uint32_t>(room.present.size()));
    for (int i = 0; i < room.present.size(); ++i)
        w.str(QString());
    // Private rooms add the owner and sorted operators, then a separate member list.
    if (room.isPrivate)
        w.str(room.owner).strList(sorted(room.operators));
    s.send(w.body());
    if (room.isPrivate)
        s.send(WireWriter(SM_ROOM_MEMBERS).str(roomName).strList(sorted(room.members)).body());
    WireWriter ticker(SM_GET_ROOM_TICKER);
    ticker.str(roomName).u32(static_cast<uint32_t>(room.tickers.size()));
    for (const auto& t : room.tickers)
        ticker.str(t.first).str(t.second);
    s.send(ticker.body());
}

// Names made only of whitespace are refused without a reply.
void CentralServer::onJoinRoom(ClientSession& s, WireReader& r)
{
    const QString roomName = r.str();
    if (!r.ok() || roomName.trimmed().isEmpty())
        return;
    // One client sends a private-room flag after the name, the other does not.
    const bool wantsPrivate = r.u32() == 1;
    // A new room is private only when the flag is 1, with the joiner as owner. The flag is ignored
    // for rooms that already exist.
    auto it = m_rooms.find(roomName);
    if (it == m_rooms.end()) {
        Room room;
        room.isPrivate = wantsPrivate;
        if (wantsPrivate)
            room.owner = s.user;
        it = m_rooms.insert(roomName, room);
    } else if (it->isPrivate && it->owner != s.user && !it->members.contains(s.user)) {
        s.send(WireWriter(SE_CANT_CREATE_ROOM).str(roomName).body());
        return;
    }
    // The join is announced before the joiner is added to present, so the joiner does not get its
    // own announcement. Rejoining while present only resends the join reply.
    if (!it->present.contains(s.user)) {
        WireWriter joined(SM_USER_JOINED_ROOM);
        joined.str(roomName).str(s.user).u32(s.status);
        writeStats(joined, s.user);
        joined.u32(0).str(QString());
        broadcastToRoom(roomName, joined.body());
        it->present.append(s.user);
    }
    sendJoinReply(s, roomName);
}

// confirm is true for explicit leaves and false when logOut removes the user. The departure is
// broadcast after removal, so the leaver is not told.
void CentralServer::leaveRoom(const QString& user, const QString& roomName, bool confirm)
{
    auto it = m_rooms.find(roomName);
    if (it == m_rooms.end() || !it->present.contains(user))
        return;
    it->present.removeAll(user);
    if (confirm)
        sendTo(user, WireWriter(SM_LEAVE_ROOM).str(roomName).body());
    broadcastToRoom(roomName, WireWriter(SM_USER_LEFT_ROOM).str(roomName).str(user).body());
    dropRoomIfEmpty(roomName);
}

// Only public rooms vanish when empty; private rooms persist with no one present.
void CentralServer::dropRoomIfEmpty(const QString& roomName)
{
    const auto it = m_rooms.constFind(roomName);
    if (it != m_rooms.constEnd() && !it->isPrivate && it->present.isEmpty())
        m_rooms.remove(roomName);
}

void CentralServer::onLeaveRoom(ClientSession& s, WireReader& r)
{
    leaveRoom(s.user, r.str(), true);
}

// Only present members may speak, and the broadcast goes to the speaker too.
void CentralServer::onSayChatroom(ClientSession& s, WireReader& r)
{
    const QString room = r.str();
    const QString text = r.str();
    if (!r.ok() || !m_rooms.value(room).present.contains(s.user))
        return;
    broadcastToRoom(room, WireWriter(SM_SAY_CHATROOM).str(room).str(s.user).str(text).body());
}

// An unknown room is answered with an empty ticker list.
void CentralServer::onGetRoomTicker(ClientSession& s, WireReader& r)
{
    const QString roomName = r.str();
    const Room room = m_rooms.value(roomName);
    WireWriter w(SM_GET_ROOM_TICKER);
    w.str(roomName).u32(static_cast<uint32_t>(room.tickers.size()));
    for (const auto& t : room.tickers)
        w.str(t.first).str(t.second);
    s.send(w.body());
}

// Each user has at most one ticker per room: the old one is removed first, and an empty text
// leaves it removed. A new ticker goes to the end of the list.
void CentralServer::onSetTicker(ClientSession& s, WireReader& r)
{
    const QString roomName = r.str();
    const QString text = r.str();
    auto it = m_rooms.find(roomName);
    if (!r.ok() || it == m_rooms.end() || !it->present.contains(s.user))
        return;
    for (int i = 0; i < it->tickers.size(); ++i) {
        if (it->tickers[i].first == s.user) {
            it->tickers.removeAt(i);
            break;
        }
    }
    if (text.isEmpty()) {
        broadcastToRoom(roomName, WireWriter(SM_ROOM_TICKER_USER_REMOVED).str(roomName).str(s.user).body());
        return;
    }
    it->tickers.append({s.user, text});
    broadcastToRoom(roomName, WireWriter(SM_ROOM_TICKER_USER_ADDED).str(roomName).str(s.user).str(text).body());
}

// Refused silently unless the requester may manage the room and the target is a known, non-owner,
// non-member account that accepts private-room adds. Because the owner is never added, members
// never includes the owner.
void CentralServer::onAddRoomMember(ClientSession& s, WireReader& r)
{
    const QString roomName = r.str();
    const QString user = r.str();
    auto it = m_rooms.find(roomName);
    if (!r.ok() || it == m_rooms.end() || !mayManage(s.user, *it) || user == it->owner || !m_accounts.contains(user) ||
        it->members.contains(user) || !m_accounts.value(user).acceptPrivateRoomAdd)
        return;
    it->members.insert(user);
    broadcastToRoom(roomName, WireWriter(SM_ADD_ROOM_MEMBER).str(roomName).str(user).body());
    // The present members get the notice, and the requester gets it directly when not present in
    // the room.
    if (!it->present.contains(s.user))
        s.send(WireWriter(SM_ADD_ROOM_MEMBER).str(roomName).str(user).body());
    sendTo(user, WireWriter(SM_ADD_ROOM_MEMBERSHIP).str(roomName).body());
}

// Members never include the owner, so the membership check already keeps the owner from being
// removed.
void CentralServer::onRemoveRoomMember(ClientSession& s, WireReader& r)
{
    const QString roomName = r.str();
    const QString user = r.str();
    auto it = m_rooms.find(roomName);
    if (!r.ok() || it == m_rooms.end() || !mayManage(s.user, *it) || !it->members.contains(user))
        return;
    // An operator may not remove the owner or another operator.
    if (it->owner != s.user && it->operators.contains(user))
        return;
    // The notice is broadcast before removal, so the removed user, if present, also receives it.
    broadcastToRoom(roomName, WireWriter(SM_REMOVE_ROOM_MEMBER).str(roomName).str(user).body());
    it->members.remove(user);
    it->operators.remove(user);
    leaveRoom(user, roomName, true);
    sendTo(user, WireWriter(SM_REMOVE_ROOM_MEMBERSHIP).str(roomName).body());
}

void CentralServer::onRemoveOwnRoomMembership(ClientSession& s, WireReader& r)
{
    const QString roomName = r.str();
    auto it = m_rooms.find(roomName);
    if (!r.ok() || it == m_rooms.end() || !it->members.contains(s.user))
        return;
    it->members.remove(s.user);
    it->operators.remove(s.user);
    // Broadcast before leaving, so the user sees its own removal notice as well.
    broadcastToRoom(roomName, WireWriter(SM_REMOVE_ROOM_MEMBER).str(roomName).str(s.user).body());
    leaveRoom(s.user, roomName, true);
    s.send(WireWriter(SM_REMOVE_ROOM_MEMBERSHIP).str(roomName).body());
}

// Only the owner of a private room may give it up.
void CentralServer::onGiveUpRoom(ClientSession& s, WireReader& r)
{
    const QString roomName = r.str();
    auto it = m_rooms.find(roomName);
    if (!r.ok() || it == m_rooms.end() || !it->isPrivate || it->owner != s.user)
        return;
    // Present users, members and the owner are collected; the told set keeps anyone on more than
    // one list from being notified twice.
    const QStringList everyone = QStringList(it->present) + sorted(it->members) + QStringList{s.user};
    const QStringList present = it->present;
    // Iterates a copy because leaveRoom edits present. The room is private, so dropRoomIfEmpty
    // keeps it and it is removed explicitly once everyone has been told.
    for (const QString& user : present)
        leaveRoom(user, roomName, true);
    QSet<QString> told;
    for (const QString& user : everyone) {
        if (!told.contains(user)) {
            told.insert(user);
            sendTo(user, WireWriter(SM_REMOVE_ROOM_MEMBERSHIP).str(roomName).body());
        }
    }
    m_rooms.remove(roomName);
}

// Stores the choice checked by onAddRoomMember and echoes it back as 0 or 1.
void CentralServer::onEnablePrivateRoomAdd(ClientSession& s, WireReader& r)
{
    const uint8_t enable = r.u8();
    if (!r.ok())
        return;
    m_accounts[s.user].acceptPrivateRoomAdd = enable != 0;
    s.send(WireWriter(SM_ENABLE_PRIVATE_ROOM_ADD).u8(enable ? 1 : 0).body());
}

// Only the owner may appoint operators, only from members, and only once per user.
void CentralServer::onAddRoomOperator(ClientSession& s, WireReader& r)
{
    const QString roomName = r.str();
    const QString user = r.str();
    auto it = m_rooms.find(roomName);
    if (!r.ok() || it == m_rooms.end() || !it->isPrivate || it->owner != s.user || !it->members.contains(user) ||
        it->operators.contains(user))
        return;
    it->operators.insert(user);
    broadcastToRoom(roomName, WireWriter(SM_ADD_ROOM_OPERATOR).str(roomName).str(user).body());
    sendTo(user, WireWriter(SM_ADD_ROOM_OPERATORSHIP).str(roomName).body());
}

// Only the owner may remove an operator; the user stays a member.
void CentralServer::onRemoveRoomOperator(ClientSession& s, WireReader& r)
{
    const QString roomName = r.str();
    const QString user = r.str();
    auto it = m_rooms.find(roomName);
    if (!r.ok() || it == m_rooms.end() || !it->isPrivate || it->owner != s.user || !it->operators.contains(user))
        return;
    it->operators.remove(user);
    broadcastToRoom(roomName, WireWriter(SM_REMOVE_ROOM_OPERATOR).str(roomName).str(user).body());
    sendTo(user, WireWriter(SM_REMOVE_ROOM_OPERATORSHIP).str(roomName).body());
}

} // namespace localserver
