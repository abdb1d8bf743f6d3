// The connection to the central server: framing both ways, the log-in and the
// post-log-in routine, reconnection and keep-alive, and one builder for every
// outgoing message. Slightly above the usual size because the outgoing
// builders share the connection's token counters and recorded items; the
// incoming side is split by area into classes of their own.
#include "qtclient/shell/server.h"

#include "qtclient/shell/portforwarder.h"
#include "qtclient/shell/serverincoming.h"
#include "qtclient/shell/servermessagereader.h"

#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/log.h"
#include "qtclient/store/md5/md5.h"
#include "qtclient/store/periodictimers.h"
#include "qtclient/store/quitting.h"
#include "qtclient/store/type.h"

#include <QRandomGenerator>
#include <QScopedValueRollback>
#include <QtEndian>

#include <initializer_list>

#ifndef MARLPINE_DEFAULT_SERVER_HOST
// ServerHost uses this only when MARLPINE_SERVER_HOST is unset or empty; a build can define its
// own value before this point.
#define MARLPINE_DEFAULT_SERVER_HOST "127.0.0.1"
#endif

// The constructor sets this and the destructor clears it only while it still points at that
// object, so a later Server keeps its own pointer.
Server* Server::s_instance = nullptr;

namespace {

const QString kServerArea = QStringLiteral("server");
const QString kDNetArea = QStringLiteral("DNet Server Messages");

// Every outgoing body starts with its 32-bit message code; Send adds the length in front.
MemStream Body(quint32 code)
{
    MemStream body;
    body.writeNumber<quint32>(code);
    return body;
}

// A message whose fields are all texts.
MemStream TextsBody(quint32 code, std::initializer_list<QString> texts)
{
    // The texts are written in the order given. For example, TextsBody(SM_SET_TICKER, {room,
    // text}) writes the code, then room, then text.
    MemStream body = Body(code);
    for (const QString& text : texts)
        body.writeQString(text);
    return body;
}

// A setting whose global item exists and has a value (possibly the empty
// text).
bool HasSettingValue(const ItemKey& key)
{
    Type* global = DataStore::Instance().FindType("global");
    return global && global->FindItem(key).Get("global_value");
}

int SettingAsInt(const ItemKey& key)
{
    return GlobalSetting(key).toInt(); // absent or not a number: 0
}

bool HasType(const char* name)
{
    return DataStore::Instance().FindType(name) != nullptr;
}

QString MD5Hex(const QByteArray& bytes)
{
    MD5 md5;
    md5.update(reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned int>(bytes.size()));
    md5.finalize();
    // hex_digest hands back a buffer allocated with new[], which is copied into the QString before
    // it is released.
    char* hex = md5.hex_digest();
    const QString digest = QString::fromLatin1(hex);
    delete[] hex;
    return digest;
}

} // namespace

Server::Server(std::unique_ptr<PortMappingBackend> portMapping)
    : m_incoming(std::make_unique<ServerIncoming>(*this, static_cast<ServerIncoming::Session&>(*this)))
{
    s_instance = this;
    connect(&m_socket, &QTcpSocket::connected, this, &Server::OnConnected);
    connect(&m_socket, &QTcpSocket::readyRead, this, &Server::OnSocketReadyToRead);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &Server::OnSocketError);
    connect(&m_socket, &QTcpSocket::disconnected, this, &Server::OnSocketClosed);

    PeriodicTimers* timers = PeriodicTimers::Instance();
    connect(timers->ThirtySecondTimer(), &QTimer::timeout, this, &Server::AttemptReconnect);
    connect(timers->FiveMinuteTimer(), &QTimer::timeout, this, &Server::EveryFiveMinutes);
    connect(timers->HourTimer(), &QTimer::timeout, this, &Server::EveryHour);
    if (DataSaver* saver = DataSaver::Instance())
        connect(saver, &DataSaver::dataLoaded, this, &Server::OnDataLoaded);

    m_logInTimer.setSingleShot(true);
    m_logInTimer.setInterval(kLogInTimeoutMs);
    connect(&m_logInTimer, &QTimer::timeout, this, &Server::OnLogInTimeout);

    m_portForwarder = std::make_unique<PortForwarder>(std::move(portMapping));
}

Server::~Server()
{
    // The socket's signals are cut first, so the disconnected signal from abort cannot reach
    // HandleSocketFailure and emit Disconnected from an object being destroyed. The forwarder is
    // then reset, which joins its worker thread.
    m_socket.disconnect(this);
    m_socket.abort();
    m_portForwarder.reset();
    if (s_instance == this)
        s_instance = nullptr;
}

Server* Server::Instance()
{
    return s_instance;
}

void Server::HandleMessage(quint32 code, MemStream& body)
{
    // Dispatch receives the body with its read position just past the code.
    m_incoming->Dispatch(code, body);
}

void Server::LogInAccepted()
{
    // Stopping the timer keeps OnLogInTimeout from dropping an accepted connection. Setting
    // m_autoReconnect lets the thirty-second timer reconnect after a later loss.
    m_logInTimer.stop();
    m_state = StateLoggedIn;
    m_autoReconnect = true;
    OnLoggedIn();
}

void Server::LogInRefused(const QString& reason)
{
    // The state becomes disconnected before close, so the disconnected signal that close may raise
    // finds neither state HandleSocketFailure acts on, and no second failure is reported.
    m_logInTimer.stop();
    emit ConnectionFailed(reason);
    m_state = StateDisconnected;
    m_socket.close();
}

QString Server::ServerHost()
{
    const QString host = qEnvironmentVariable("MARLPINE_SERVER_HOST");
    return host.isEmpty() ? QStringLiteral(MARLPINE_DEFAULT_SERVER_HOST) : host;
}

// --- item schema -------------------------------------------------------------

void Server::RegisterItemTypes()
{
    // The types are created before the relations below, because each relation looks both of its
    // types up with GetType.
    DataStore& store = DataStore::Instance();
    const struct {
        const char* name;
        TypeKind kind;
    } types[] = {
        {"user", TypeKind::Entity},
        {"is_online", TypeKind::Value},
        // Present while the server's last word on the user, on this
        // connection, is that he is offline (or that nobody has that name).
        // A user with neither flag is one whose status is not known: not
        // asked yet, not answered yet, or the connection was lost since. Not
        // saved: a new connection asks again.
        {"is_offline", TypeKind::Value},
        {"last_online_status_change", TypeKind::Value},
        {"is_tracked", TypeKind::Value},
        {"is_privileged", TypeKind::Value},
        {"is_away", TypeKind::Value},
        {"room", TypeKind::Entity},
        {"room_autojoin", TypeKind::Value},
        {"user_count", TypeKind::Value},
        {"is_private", TypeKind::Value},
        {"is_member", TypeKind::Value},
        {"in_room", TypeKind::Value},
        {"room_owner", TypeKind::Link},
        {"room_operators", TypeKind::Link},
        {"room_members", TypeKind::Link},
        {"is_owner", TypeKind::Value},
        {"is_operator", TypeKind::Value},
        {"average_download_speed", TypeKind::Value},
        {"shared_file_count", TypeKind::Value},
        {"country_code", TypeKind::Value},
        {"in_user_list", TypeKind::Value},
        {"user_list_group", TypeKind::Entity},
        {"group_download_priority", TypeKind::Value},
        {"is_ignored", TypeKind::Value},
        {"accept_uploads", TypeKind::Value},
        {"user_address_request", TypeKind::Value},
        {"room_ticker", TypeKind::Link},
        {"room_ticker_text", TypeKind::Value},
        {"room_ticker_order", TypeKind::Value},
        {"ticker_order_counter", TypeKind::Value},
    };
    for (const auto& t : types)
        store.CreateType(t.name, t.kind, true);

    // (A, B, manyA, manyB): manyB says whether one A item may hold several B
    // items, manyA whether one B item may be held by several A items.
    const struct {
        const char* a;
        const char* b;
        int manyA;
        int manyB;
    } relations[] = {
        {"user", "is_online", 1, 0},
        {"user", "is_offline", 1, 0},
        {"user", "last_online_status_change", 1, 0},
        {"user", "is_tracked", 1, 0},
        {"user", "is_privileged", 1, 0},
        {"user", "average_download_speed", 1, 0},
        {"user", "shared_file_count", 1, 0},
        {"user", "country_code", 1, 0},
        {"user", "in_user_list", 0, 0},
        {"user", "is_ignored", 1, 0},
        {"user", "is_away", 1, 0},
        {"in_user_list", "user_list_group", 1, 1},
        {"user_list_group", "group_download_priority", 1, 0},
        {"user_list_group", "accept_uploads", 1, 0},
        {"room", "user", 1, 1},
        {"room", "user_count", 1, 0},
        {"room", "in_room", 1, 0},
        {"room", "room_autojoin", 1, 0},
        {"room", "room_owner", 0, 0},
        {"room", "room_operators", 0, 0},
        {"room", "room_members", 0, 0},
        {"room_owner", "user", 1, 0},
        {"room_operators", "user", 1, 1},
        {"room_members", "user", 1, 1},
        {"room", "is_private", 1, 0},
        {"room", "is_owner", 1, 0},
        {"room", "is_operator", 1, 0},
        {"room", "is_member", 1, 0},
        {"user_address_request", "user", 0, 1},
        {"room", "room_ticker", 0, 1},
        {"room", "ticker_order_counter", 1, 0},
        {"room_ticker", "room_ticker_text", 1, 0},
        {"room_ticker", "room_ticker_order", 1, 0},
        {"room_ticker", "user", 1, 0},
    };
    for (const auto& r : relations)
        store.GetType(r.a).Relate(store.GetType(r.b), r.manyA, r.manyB);

    // Persistence is declared only when a DataSaver exists; without one, these types live only in
    // memory.
    if (DataSaver* saver = DataSaver::Instance()) {
        saver->AddPersistentType("room_autojoin");
        saver->AddPersistentRelation("room", "room_autojoin");
        saver->AddPersistentType("in_user_list");
        saver->AddPersistentRelation("user", "in_user_list");
        saver->AddPersistentType("user_list_group");
        saver->AddPersistentType("is_ignored");
        saver->AddPersistentRelation("user", "is_ignored");
        saver->AddPersistentType("group_download_priority");
        saver->AddPersistentType("accept_uploads");
    }

    // This is written on every registration. OnDataLoaded puts the same value back if the setting
    // reads 80 after loading.
    SetGlobalSetting("server_port", "2416");
}

void Server::OnDataLoaded()
{
    // This runs on the saver's dataLoaded signal. The use_natpmp test looks for the item itself,
    // so a stored "no" still counts as present and leaves use_upnp alone.
    Type* global = DataStore::Instance().FindType("global");
    // A data file from before the NAT-PMP option existed: UPnP on.
    if (global && !global->FindItem("use_natpmp"))
        SetGlobalSetting("use_upnp", "yes");
    if (SettingAsInt("server_port") == 80)
        SetGlobalSetting("server_port", "2416");
}

// --- connection --------------------------------------------------------------

void Server::Connect()
{
    // A call while connecting or logged in does nothing, and so does a call with no stored user
    // name. The framing state is reset so that a half-read frame from the last connection cannot
    // be joined to the new connection's bytes.
    if (m_state != StateDisconnected)
        return;
    if (!HasSettingValue("username"))
        return;
    m_readingBody = false;
    m_frameLength = 0;
    m_receiveBuffer.reset();
    // The socket may still hold the end of the last connection; its signals
    // find the state disconnected and do nothing.
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        m_socket.abort();

    // The state changes before connectToHost so that any signal it raises finds StateConnecting.
    // The log-in timer starts before the TCP connect, so kLogInTimeoutMs bounds the connect and
    // the log-in together.
    m_state = StateConnecting;
    emit Connecting();
    const int port = SettingAsInt("server_port");
    m_logInTimer.start();
    // Only the low 16 bits of the setting are used: 70000 becomes 4464.
    m_socket.connectToHost(ServerHost(), static_cast<quint16>(port & 0xFFFF), QIODevice::ReadWrite,
                           QAbstractSocket::AnyIPProtocol);
    Log(kServerArea, 1, QStringLiteral("Attempting connection on port %1").arg(port));
    // Only UPnP has the forwarder initialised here; the NAT-PMP requests in MapListeningPorts go
    // out without it.
    if (GlobalSettingIs("use_upnp", "yes") && m_portForwarder)
        m_portForwarder->Init();
}

void Server::Disconnect()
{
    // Only a logged-in connection can be ended this way. RunDisconnection sets the state before
    // close, so the disconnected signal finds nothing to do. Clearing m_autoReconnect stops the
    // thirty-second timer from reconnecting.
    if (m_state != StateLoggedIn)
        return;
    RunDisconnection();
    m_autoReconnect = false;
    m_socket.close();
}

void Server::OnConnected()
{
    // A connection that completes after the log-in timer gave up, or after a disconnect, is
    // ignored.
    if (m_state != StateConnecting)
        return;
    // No built-in account: without a user name and a password there is no
    // log-in, and the attempt fails like one the server refused.
    const QString user = GlobalSetting("username");
    const QString password = GlobalSetting("password");
    if (user.isEmpty() || password.isEmpty()) {
        Log(kServerArea, 1, QStringLiteral("No user name or password set, not logging in."));
        m_logInTimer.stop();
        emit ConnectionFailed(user.isEmpty() ? QStringLiteral("INVALIDUSERNAME") : QStringLiteral("EMPTYPASSWORD"));
        m_state = StateDisconnected;
        m_socket.close();
        return;
    }

    // The fields go in this order: user name, password, version, the MD5 hex of the user name
    // followed by the password in UTF-8, then the minor version. allowWhileConnecting is needed
    // because the state is still StateConnecting.
    MemStream body = Body(SM_LOGIN);
    body.writeQString(user);
    body.writeQString(password);
    body.writeNumber<quint32>(kVersion);
    body.writeQString(MD5Hex((user + password).toUtf8()));
    body.writeNumber<quint32>(kMinorVersion);
    Send(body, true);
}

void Server::Send(const MemStream& body, bool allowWhileConnecting)
{
    // Nothing is sent once the program is quitting.
    if (g_quitting)
        return;
    // With allowWhileConnecting the body goes out while connecting or logged in; otherwise it goes
    // out only while logged in. Anything else is dropped without notice. OnLoggedIn resends what
    // is recorded for tracked users and pending address requests.
    if (allowWhileConnecting ? m_state == StateDisconnected : m_state != StateLoggedIn)
        return;
    MemStream frame;
    // The frame is a 32-bit length that counts only the body, followed by the body.
    frame.writeNumber<quint32>(static_cast<quint32>(body.size()));
    frame.write(body.data(), body.size());
    m_socket.write(frame.data(), frame.size());
}

void Server::OnSocketReadyToRead()
{
    // A call while a handler of the loop below runs is left to that loop,
    // which takes whatever arrived meanwhile once the handler returns.
    if (m_reading)
        return;
    // m_reading is put back to false on every return from the loop below.
    const QScopedValueRollback<bool> reading(m_reading, true);
    for (;;) {
        // Asked again after every message: bytes that arrived while a handler
        // ran (one that let the event loop turn) are in the socket's buffer
        // without a readyRead of their own, and would otherwise wait for the
        // server's next message.
        qint64 available = m_socket.bytesAvailable();
        // Header and body may arrive in separate reads. m_readingBody remembers that a header was
        // taken, and m_frameLength holds the length it announced. For example, with a length of 10
        // and 6 body bytes available, the 6 are buffered and the call returns; the next call takes
        // the remaining 4 and handles the message.
        if (!m_readingBody) {
            if (available < 4)
                return;
            char header[4];
            if (m_socket.read(header, 4) != 4)
                return;
            available -= 4;
            m_frameLength = qFromLittleEndian<quint32>(header);
            // The length is checked before anything is reserved, so a length above the limit never
            // reaches the buffer.
            if (m_frameLength > kMaxFrameLength) {
                Log(kServerArea, 1,
                    QStringLiteral("Message of %1 bytes announced by the server, closing the connection.")
                        .arg(m_frameLength));
                DropConnection();
                return;
            }
            m_readingBody = true;
            m_receiveBuffer.reset();
        }

        // The buffer grows with the bytes that have arrived, never ahead of
        // them; when the whole body is there it is sized to it exactly.
        const qint64 missing = static_cast<qint64>(m_frameLength) - m_receiveBuffer.size();
        // take is never more than the bytes still missing, so a read never reaches into the next
        // frame's header.
        const int take = static_cast<int>(qMin(missing, available));
        if (take > 0) {
            // Reserving only while the buffer is empty sizes it to the first chunk; when that
            // chunk is the whole body, the fit is exact. A chunk that does not fit the free space
            // is read into a temporary array and appended, which lets the buffer grow.
            if (m_receiveBuffer.size() == 0 && m_receiveBuffer.capacity() < take)
                m_receiveBuffer.reserve(take);
            if (m_receiveBuffer.freeSpace() >= take) {
                const qint64 got = m_socket.read(m_receiveBuffer.writePointer(), take);
                if (got <= 0)
                    return;
                m_receiveBuffer.commitWrite(static_cast<int>(got));
            } else {
                const QByteArray chunk = m_socket.read(take);
                if (chunk.isEmpty())
                    return;
                m_receiveBuffer.write(chunk.constData(), chunk.size());
            }
        }
        // The body is not complete yet; the framing state stays as it is for the next readyRead.
        if (m_receiveBuffer.size() < static_cast<int>(m_frameLength))
            return;

        m_readingBody = false;
        // A frame of 0 to 3 bytes has no room for a code and is skipped.
        if (m_frameLength >= 4) {
            quint32 code = 0;
            m_receiveBuffer.readNumber(code);
            HandleMessage(code, m_receiveBuffer);
        }
        // The buffer is reset whether or not the handler read the whole body, so leftovers never
        // carry into the next frame.
        m_receiveBuffer.reset();
        // A handler may have closed the connection, or started a new one,
        // whose framing starts afresh (Connect) with the socket's bytes.
        if (m_socket.state() != QAbstractSocket::ConnectedState)
            return;
    }
}

void Server::OnSocketError(QAbstractSocket::SocketError)
{
    HandleSocketFailure();
}

void Server::OnSocketClosed()
{
    HandleSocketFailure();
}

// Both errorOccurred and disconnected can fire for one loss. The first call moves the state to
// disconnected, so the second does nothing. m_autoReconnect is left as it was, so AttemptReconnect
// retries a lost logged-in connection.
void Server::HandleSocketFailure()
{
    if (m_state == StateConnecting) {
        m_logInTimer.stop();
        emit ConnectionFailed(QStringLiteral("socket error"));
        m_state = StateDisconnected;
    } else if (m_state == StateLoggedIn) {
        RunDisconnection();
    }
}

void Server::DropConnection()
{
    // The state is settled before abort, so the disconnected signal that abort may raise finds
    // nothing left to handle.
    HandleSocketFailure();
    m_socket.abort();
}

void Server::OnLogInTimeout()
{
    // A timeout that is already queued is ignored here once the state has moved past connecting.
    if (m_state != StateConnecting)
        return;
    Log(kServerArea, 1, QStringLiteral("No answer to the log-in, giving up this attempt."));
    DropConnection();
}

void Server::RunDisconnection()
{
    // The state changes before Disconnected is emitted, so listeners see the connection as down
    // and any Send they make is dropped.
    m_state = StateDisconnected;
    emit Disconnected();
    // Without the connection nobody's status is known, offline no more
    // than online.
    if (HasType("user") && HasType("is_online"))
        ItemSet::ClearRelated(ItemSet::AllOfType("user"), "is_online");
    if (HasType("user") && HasType("is_offline"))
        ItemSet::ClearRelated(ItemSet::AllOfType("user"), "is_offline");
}

void Server::AttemptReconnect()
{
    // This runs on the thirty-second timer. Connect itself ignores the call unless the state is
    // disconnected.
    if (m_autoReconnect)
        Connect();
}

void Server::EveryFiveMinutes()
{
    // Send drops the heartbeat unless logged in.
    Send(Body(SM_HEARTBEAT));
}

void Server::EveryHour()
{
    // The status is requested only while the stored time left is above 0; a missing or non-numeric
    // value reads as 0.
    if (GlobalSetting("privileges_time_left").toLongLong() > 0)
        SendGetOwnPrivilegesStatus();
}

void Server::MapListeningPorts()
{
    if (!m_portForwarder)
        return;
    const int port = SettingAsInt("listening_port");
    const int obfuscated = SettingAsInt("obfuscated_listening_port");
    if (GlobalSettingIs("use_upnp", "yes")) {
        m_portForwarder->AddUPnPPortMapping(m_socket, port);
        if (obfuscated != 0)
            m_portForwarder->AddUPnPPortMapping(m_socket, obfuscated);
    }
    if (GlobalSettingIs("use_natpmp", "yes")) {
        m_portForwarder->AddNatPMPPortMapping(port);
        if (obfuscated != 0)
            m_portForwarder->AddNatPMPPortMapping(obfuscated);
    }
}

void Server::OnLoggedIn()
{
    // Rooms marked for auto-join are joined only after the first log-in of this object, not after
    // reconnections.
    if (m_firstLogIn) {
        m_firstLogIn = false;
        const ItemSet rooms = ItemSet::HavingRelated(ItemSet::AllOfType("room"), "room_autojoin");
        for (const Item& room : rooms)
            SendJoinRoom(room.toQString(), false);
    }
    MapListeningPorts();
    // Tracking and pending address requests are sent again on every log-in. The address-request
    // markers are kept, so RequestPeerAddress still refuses duplicates until each reply clears its
    // marker.
    const ItemSet users = ItemSet::AllOfType("user");
    for (const Item& user : ItemSet::HavingRelated(users, "is_tracked"))
        SendAddUser(user.toQString());
    for (const Item& user : ItemSet::HavingRelated(users, "user_address_request")) {
        MemStream body = Body(SM_GET_PEER_ADDRESS);
        body.writeQString(user.toQString());
        Send(body);
    }
    SetGlobalSetting("accept_room_list", "yes");
    emit Connected();
}

// --- outgoing messages -----------------------------------------------------------

QString Server::NormalizeSearchText(const QString& text)
{
    // The text is trimmed, and texts of two characters or fewer are returned unchanged. Otherwise
    // one pair of surrounding double quotes is stripped and every one-character word is dropped.
    // For example, ' "a big cat" ' becomes "big cat", and "a b c" becomes the empty text.
    QString result = text.trimmed();
    if (result.size() <= 2)
        return result;
    if (result.startsWith(QLatin1Char('"')) && result.endsWith(QLatin1Char('"')))
        result = result.mid(1, result.size() - 2);
    QStringList kept;
    const QStringList parts = result.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        if (part.size() != 1)
            kept.append(part);
    }
    return kept.join(QLatin1Char(' '));
}

void Server::SendSetWaitPort(int port, int obfuscatedPort)
{
    MemStream body = Body(SM_SET_WAIT_PORT);
    body.writeNumber<quint32>(static_cast<quint32>(port));
    body.writeNumber<quint32>(1); // an obfuscated port follows
    body.writeNumber<quint32>(static_cast<quint32>(obfuscatedPort));
    Send(body);
}

void Server::RequestPeerAddress(const QString& user)
{
    DataStore& store = DataStore::Instance();
    const Item userItem = store["user"][user];
    // One request at a time per user; the reply clears the marker.
    if (userItem.Has("user_address_request"))
        return;
    MemStream body = Body(SM_GET_PEER_ADDRESS);
    body.writeQString(user);
    Send(body);
    // The marker is created after Send even when Send dropped the message, so OnLoggedIn sends the
    // request once logged in.
    store["user_address_request"].NewItem().Relate(userItem);
}

void Server::SendAddUser(const QString& user)
{
    Send(TextsBody(SM_ADD_USER, {user}));
}

void Server::TrackUser(const QString& user)
{
    // The flag is set before sending. If not logged in, the send is dropped and OnLoggedIn adds
    // every tracked user later. A user who is already tracked causes nothing to be sent.
    const Item userItem = DataStore::Instance()["user"][user];
    if (userItem.Has("is_tracked"))
        return;
    userItem.Ensure("is_tracked");
    SendAddUser(user);
}

void Server::UntrackUser(const QString& user)
{
    // Only a tracked user is removed, and the flag is cleared locally even when Send drops the
    // message.
    const Item userItem = DataStore::Instance()["user"][user];
    if (!userItem.Has("is_tracked"))
        return;
    userItem.ClearRelated("is_tracked");
    MemStream body = Body(SM_REMOVE_USER);
    body.writeQString(user);
    Send(body);
}

void Server::SendGetUserStatus(const QString& user)
{
    Send(TextsBody(SM_GET_USER_STATUS, {user}));
}

void Server::SendSayChatroom(const QString& room, const QString& text)
{
    Send(TextsBody(SM_SAY_CHATROOM, {room, text}));
}

void Server::SendJoinRoom(const QString& room, bool isPrivate)
{
    MemStream body = Body(SM_JOIN_ROOM);
    body.writeQString(room);
    // The private flag is sent as 1 or 0.
    body.writeNumber<quint32>(isPrivate ? 1 : 0);
    Send(body);
}

void Server::LeaveRoom(const QString& room)
{
    const Item roomItem = DataStore::Instance()["room"][room];
    if (!roomItem.Has("in_room"))
        return;
    if (!IsLoggedIn()) {
        // Not now: the room's tab, whose destructor calls this, would be told
        // of the leave while it is being destroyed.
        QTimer::singleShot(0, this, [this, room] { LeaveRoomLeftOffline(room); });
        return;
    }
    MemStream body = Body(SM_LEAVE_ROOM);
    body.writeQString(room);
    Send(body);
}

void Server::LeaveRoomLeftOffline(const QString& room)
{
    // The log-in may have come back while the call waited; in that case the leave goes through
    // LeaveRoom and is sent.
    if (IsLoggedIn()) {
        LeaveRoom(room);
        return;
    }
    // The room is looked up again, since its in_room flag may have been cleared while the call
    // waited.
    const Item roomItem = serverstore::Find("room", room);
    if (!roomItem || !roomItem.Has("in_room"))
        return;
    // Offline, the leave is only local: the in_room flag and the room's user links are cleared.
    serverstore::ClearFlag(roomItem, "in_room");
    roomItem.ClearRelated("user");
}

quint32 Server::SendConnectToPeer(const QString& user, const QString& connectionType)
{
    // The token is drawn and returned even when Send drops the message.
    const quint32 token = DrawConnectToken();
    MemStream body = Body(SM_CONNECT_TO_PEER);
    body.writeNumber<quint32>(token);
    body.writeQString(user);
    body.writeQString(connectionType);
    Send(body);
    return token;
}

quint32 Server::DrawConnectToken() const
{
    // Whoever answers a relayed request with its token is taken for the user
    // it was sent to: a token that can be guessed hands that user's
    // connection (and what is queued for it) to anyone. Never 0, and never
    // one still waiting for its answer.
    const Type* pending = DataStore::Instance().FindType("indirect_connect_to_peer_request");
    // If no pending-request type exists, only 0 is excluded.
    for (;;) {
        const quint32 token = QRandomGenerator::system()->generate();
        if (token != 0 && !(pending && pending->FindItem(ItemKey::FromUInt(token))))
            return token;
    }
}

bool Server::SendMessageUser(const QString& user, QString& text)
{
    // Line breaks become spaces in the caller's text before the checks, so the text is changed
    // even when false is returned: "hi\r\nthere" becomes "hi  there", with two spaces.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    if (!IsLoggedIn() || g_quitting)
        return false;
    MemStream body = Body(SM_MESSAGE_USER);
    body.writeQString(user);
    body.writeQString(text);
    Send(body);
    // This is emitted only for a message that passed the log-in check.
    emit PrivateChatSent(user, text);
    return true;
}

void Server::SendMessageAcked(quint32 messageId)
{
    MemStream body = Body(SM_MESSAGE_ACKED);
    body.writeNumber<quint32>(messageId);
    Send(body);
}

void Server::RecordSearch(quint32 token, const QString& text)
{
    DataStore& store = DataStore::Instance();
    // Each search gets a search_request item keyed by its token and linked to the
    // search_request_text item for its text.
    const Item request = store["search_request"].CreateItem(ItemKey(token));
    request.Relate(store["search_request_text"][text]);
}

quint32 Server::StartFileSearch(QString& text, const QString& wishListItem)
{
    // The normalized text is written back to the caller's string.
    text = NormalizeSearchText(text);
    const quint32 token = TakeSearchToken();
    const bool wishList = !wishListItem.isEmpty();
    // A wish-list search uses the low-priority code; both codes carry the token, then the text.
    MemStream body = Body(wishList ? SM_LOW_PRIORITY_FILE_SEARCH : SM_FILE_SEARCH);
    body.writeNumber<quint32>(token);
    body.writeQString(text);
    Send(body);
    RecordSearch(token, text);
    // RecordSearch must run first, because the wish-list link is made on the request item it
    // created.
    if (wishList) {
        DataStore& store = DataStore::Instance();
        store["search_request"].FindItem(ItemKey(token)).Relate(store["wish_list_item"][wishListItem]);
    }
    emit SearchRequested(token, text, wishList);
    return token;
}

quint32 Server::StartRoomSearch(const QString& room, QString& text)
{
    text = NormalizeSearchText(text);
    const quint32 token = TakeSearchToken();
    RecordSearch(token, text);
    // The field order here is room, token, text, unlike the file search.
    MemStream body = Body(SM_SEARCH_ROOM);
    body.writeQString(room);
    body.writeNumber<quint32>(token);
    body.writeQString(text);
    Send(body);
    return token;
}

quint32 Server::StartUserListSearch(QString& text)
{
    text = NormalizeSearchText(text);
    const quint32 token = TakeSearchToken();
    RecordSearch(token, text);
    // One message goes to each user-list user currently marked online, all with the same token.
    // With none, nothing is sent, but the search is still recorded.
    const ItemSet listed = ItemSet::HavingRelated(ItemSet::AllOfType("user"), "in_user_list");
    for (const Item& user : ItemSet::HavingRelated(listed, "is_online")) {
        MemStream body = Body(SM_SEARCH_USER_FILES);
        body.writeQString(user.toQString());
        body.writeNumber<quint32>(token);
        body.writeQString(text);
        Send(body);
    }
    return token;
}

void Server::SendSetStatus(bool online)
{
    MemStream body = Body(SM_SET_STATUS);
    // The status is written as 2 when online and 1 otherwise.
    body.writeNumber<quint32>(online ? 2 : 1);
    Send(body);
}

void Server::SendSharedFoldersFiles(int folderCount, int fileCount)
{
    MemStream body = Body(SM_SHARED_FOLDERS_FILES);
    body.writeNumber<quint32>(static_cast<quint32>(folderCount));
    body.writeNumber<quint32>(static_cast<quint32>(fileCount));
    Send(body);
}

void Server::SendGetUserStats(const QString& user)
{
    Send(TextsBody(SM_GET_USER_STATS, {user}));
}

void Server::RequestRoomList()
{
    Send(Body(SM_ROOM_LIST));
    // accept_room_list is set on each request, just as after each log-in.
    SetGlobalSetting("accept_room_list", "yes");
}

void Server::SendSendDistributions(bool hasParent)
{
    // The byte sent is the opposite of hasParent: 1 when there is no parent.
    const quint8 noParent = hasParent ? 0 : 1;
    MemStream body = Body(SM_SEND_DISTRIBUTIONS);
    body.writeNumber<quint8>(noParent);
    Send(body);
    Log(kDNetArea, 1, QStringLiteral("SM_SEND_DISTRIBUTIONS %1").arg(noParent));
}

void Server::SendGetOwnPrivilegesStatus()
{
    Send(Body(SM_GET_OWN_PRIVILEGES_STATUS));
}

void Server::SendCanParent(bool canParent)
{
    MemStream body = Body(SM_CAN_PARENT);
    body.writeNumber<quint8>(canParent ? 1 : 0);
    Send(body);
}

void Server::SendSetTicker(const QString& room, const QString& text)
{
    Send(TextsBody(SM_SET_TICKER, {room, text}));
}

void Server::SendUploadSpeed(int speed)
{
    MemStream body = Body(SM_UPLOAD_SPEED);
    body.writeNumber<quint32>(static_cast<quint32>(speed));
    Send(body);
}

void Server::SendGivePrivilege(const QString& user, int days)
{
    MemStream body = Body(SM_GIVE_PRIVILEGE);
    body.writeQString(user);
    body.writeNumber<quint32>(static_cast<quint32>(days));
    Send(body);
}

void Server::SendDNetLevel(int level)
{
    MemStream body = Body(SM_DNET_LEVEL);
    body.writeNumber<quint32>(static_cast<quint32>(level));
    Send(body);
    Log(kDNetArea, 1, QStringLiteral("SM_DNET_LEVEL %1").arg(level));
}

void Server::SendDNetGroupLeader(const QString& leader)
{
    MemStream body = Body(SM_DNET_GROUP_LEADER);
    body.writeQString(leader);
    Send(body);
    Log(kDNetArea, 1, QStringLiteral("SM_DNET_GROUP_LEADER %1").arg(leader));
}

void Server::SendDNetChildDepth(int value)
{
    MemStream body = Body(SM_DNET_CHILD_DEPTH);
    // Only the low byte is sent: 300 becomes 44.
    body.writeNumber<quint8>(static_cast<quint8>(value & 0xFF));
    Send(body);
}

void Server::SendBanUser(const QString& user)
{
    Send(TextsBody(SM_BAN_USER, {user}));
}

void Server::SendAddRoomMember(const QString& room, const QString& user)
{
    Send(TextsBody(SM_ADD_ROOM_MEMBER, {room, user}));
}

void Server::SendRemoveRoomMember(const QString& room, const QString& user)
{
    Send(TextsBody(SM_REMOVE_ROOM_MEMBER, {room, user}));
}

void Server::SendRemoveOwnRoomMembership(const QString& room)
{
    Send(TextsBody(SM_REMOVE_OWN_ROOM_MEMBERSHIP, {room}));
}

void Server::SendGiveUpRoom(const QString& room)
{
    Send(TextsBody(SM_GIVE_UP_ROOM, {room}));
}

void Server::SendEnablePrivateRoomAdd(bool enable)
{
    MemStream body = Body(SM_ENABLE_PRIVATE_ROOM_ADD);
    body.writeNumber<quint8>(enable ? 1 : 0);
    Send(body);
}

void Server::SendChangePassword(const QString& newPassword)
{
    Send(TextsBody(SM_CHANGE_PASSWORD, {newPassword}));
}

void Server::SendAddRoomOperator(const QString& room, const QString& user)
{
    Send(TextsBody(SM_ADD_ROOM_OPERATOR, {room, user}));
}

void Server::SendRemoveRoomOperator(const QString& room, const QString& user)
{
    Send(TextsBody(SM_REMOVE_ROOM_OPERATOR, {room, user}));
}

void Server::SendMessageUsers(const QStringList& users, const QString& text)
{
    MemStream body = Body(SM_MESSAGE_USERS);
    // The count of names comes first, then each name, then the text once.
    body.writeNumber<quint32>(static_cast<quint32>(users.size()));
    for (const QString& user : users)
        body.writeQString(user);
    body.writeQString(text);
    Send(body);
}

void Server::SendSearchCorrelations(const QString& searchText)
{
    Send(TextsBody(SM_SEARCH_CORRELATIONS, {searchText}));
}

void Server::SendCantConnectToPeer(quint32 token, const QString& user)
{
    MemStream body = Body(SE_CANT_CONNECT_TO_PEER);
    body.writeNumber<quint32>(token);
    body.writeQString(user);
    Send(body);
}
