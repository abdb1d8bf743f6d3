// The receive dispatcher, the log-in reply and the messages about users'
// status, statistics and privileges.
//
// Every handler reads its whole message first and changes the store only
// when all of it could be read: a body that ends early, or a string or list
// above the stream limit, drops the message without a trace. Bytes after the
// last field are ignored.
#include "qtclient/shell/server.h"

#include "qtclient/shell/servermessagereader.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"

using namespace serverstore;

void Server::HandleMessage(quint32 code, MemStream& body)
{
    if (m_state == StateDisconnected)
        return;
    switch (code) {
    case SM_LOGIN:
        HandleLogInReply(body);
        break;
    case SM_RELOGGED:
        m_autoReconnect = false;
        emit LoggedInElsewhere();
        break;
    case SM_ADD_USER:
        HandleAddUser(body);
        break;
    case SM_GET_USER_STATUS:
        HandleGetUserStatus(body);
        break;
    case SM_GET_USER_STATS:
        HandleGetUserStats(body);
        break;
    case SM_PRIVILEGED_LIST:
        HandlePrivilegedList(body);
        break;
    case SM_GET_OWN_PRIVILEGES_STATUS:
        HandleOwnPrivilegesStatus(body);
        break;
    case SM_CHANGE_PASSWORD:
        HandleChangePassword(body);
        break;

    case SM_SAY_CHATROOM:
        HandleSayChatroom(body);
        break;
    case SM_JOIN_ROOM:
        HandleJoinRoom(body);
        break;
    case SM_LEAVE_ROOM:
        HandleLeaveRoom(body);
        break;
    case SM_USER_JOINED_ROOM:
        HandleUserJoinedRoom(body);
        break;
    case SM_USER_LEFT_ROOM:
        HandleUserLeftRoom(body);
        break;
    case SM_ROOM_LIST:
        HandleRoomList(body);
        break;
    case SM_GET_ROOM_TICKER:
        HandleRoomTicker(body);
        break;
    case SM_ROOM_TICKER_USER_ADDED:
        HandleRoomTickerUserAdded(body);
        break;
    case SM_ROOM_MEMBERS:
        HandleRoomUserList(body, "room_members");
        break;
    case SM_ROOM_OPERATORS:
        HandleRoomUserList(body, "room_operators");
        break;
    case SM_ADD_ROOM_MEMBER:
        HandleRoomUserChange(body, "room_members", true);
        break;
    case SM_REMOVE_ROOM_MEMBER:
        HandleRoomUserChange(body, "room_members", false);
        break;
    case SM_ADD_ROOM_OPERATOR:
        HandleRoomUserChange(body, "room_operators", true);
        break;
    case SM_REMOVE_ROOM_OPERATOR:
        HandleRoomUserChange(body, "room_operators", false);
        break;
    case SM_ADD_ROOM_MEMBERSHIP:
    case SM_REMOVE_ROOM_MEMBERSHIP:
    case SM_ADD_ROOM_OPERATORSHIP:
    case SM_REMOVE_ROOM_OPERATORSHIP:
    case SE_STOP_ROOM_AUTOJOIN:
        HandleOwnRoomStanding(code, body);
        break;
    case SM_ENABLE_PRIVATE_ROOM_ADD:
        HandleEnablePrivateRoomAdd(body);
        break;

    case SM_MESSAGE_USER:
        HandleMessageUser(body);
        break;
    case SM_ADMIN_MESSAGE:
        HandleAdminMessage(body);
        break;
    case SM_FILE_SEARCH:
        HandleFileSearch(body);
        break;
    case SM_WISHLIST_WAIT:
        HandleWishListWait(body);
        break;
    case SM_SEARCH_CORRELATIONS:
        HandleSearchCorrelations(body);
        break;

    case SM_GET_PEER_ADDRESS:
        HandlePeerAddress(body);
        break;
    case SM_CONNECT_TO_PEER:
        HandleConnectToPeer(body);
        break;
    case SE_CANT_CONNECT_TO_PEER:
        HandleCantConnectToPeer(body);
        break;
    case SM_SET_PARENT_MIN_SPEED:
    case SM_SET_PARENT_SPEED_CONNECTION_RATIO:
    case SM_DNET_MESSAGE:
    case SM_POSSIBLE_PARENTS:
    case SM_DNET_DELIVERY_REPORT:
    case SM_DNET_RESET:
        HandleDNetMessage(code, body);
        break;

    default:
        // Codes this client does not serve (and unknown ones) are dropped
        // silently.
        break;
    }
}

void Server::HandleLogInReply(MemStream& body)
{
    if (m_state != StateConnecting)
        return;
    ServerMessageReader in(body);
    const quint8 success = in.u8();
    if (success) {
        in.str();  // greeting
        in.u32();  // the address the server sees
        in.str();  // digest
        const quint8 supporter = in.u8();
        // A reply cut short still logs in (the server said yes), but the
        // supporter standing is only changed by a complete one.
        if (in.ok()) {
            if (supporter)
                SetGlobalSetting("is_supporter", "yes");
            else
                RemoveSetting("is_supporter");
        }
        m_logInTimer.stop();
        m_state = StateLoggedIn;
        m_autoReconnect = true;
        OnLoggedIn();
        return;
    }
    // A refusal whose reason cannot be read is still a refusal.
    const QString reason = in.str();
    m_logInTimer.stop();
    emit ConnectionFailed(reason);
    m_state = StateDisconnected;
    m_socket.close();
}

void Server::HandleAddUser(MemStream& body)
{
    ServerMessageReader in(body);
    const QString user = in.str();
    const quint8 exists = in.u8();
    qint32 status = 0;
    QString country;
    if (exists) {
        status = in.i32();
        in.stats();  // read past, not kept
        if (status > 0)
            country = in.str();
    }
    if (!in.ok())
        return;

    emit AddUserResponse(user, exists != 0);
    if (!exists)
        return;
    const Item userItem = Named("user", user);
    if (status <= 0) {
        ClearFlag(userItem, "is_online");
    } else {
        SetFlag(userItem, "is_online");
        SetValue(userItem, "country_code", country);
    }
    // Also when the online state did not change: the server has just
    // confirmed it.
    SetValue(userItem, "last_online_status_change", NowText());
}

void Server::HandleGetUserStatus(MemStream& body)
{
    ServerMessageReader in(body);
    const QString user = in.str();
    const qint32 status = in.i32();
    const quint8 privileged = in.u8();
    if (!in.ok())
        return;

    const Item userItem = Named("user", user);
    const bool wasOnline = userItem.Has("is_online");
    if (status <= 0 && wasOnline) {
        ClearFlag(userItem, "is_online");
        SetValue(userItem, "last_online_status_change", NowText());
    } else if (status > 0 && !wasOnline) {
        SetFlag(userItem, "is_online");
        SetValue(userItem, "last_online_status_change", NowText());
    }
    if (status == 1)
        SetFlag(userItem, "is_away");
    else
        ClearFlag(userItem, "is_away");
    if (privileged)
        SetFlag(userItem, "is_privileged");
}

void Server::StoreUserStats(const Item& user, const UserStats& stats)
{
    // Counts travel unsigned; kept as unsigned decimal so that a large one
    // never turns into a negative number.
    SetValue(user, "average_download_speed", ItemKey(stats.m_averageSpeed));
    SetValue(user, "shared_file_count", ItemKey(stats.m_sharedFileCount));
}

void Server::HandleGetUserStats(MemStream& body)
{
    ServerMessageReader in(body);
    const QString user = in.str();
    const UserStats stats = in.stats();
    if (!in.ok())
        return;
    StoreUserStats(Named("user", user), stats);
    emit ReceivedUserStats(user, stats);
}

void Server::HandlePrivilegedList(MemStream& body)
{
    ServerMessageReader in(body);
    const std::set<QString> users = in.strSet();
    if (!in.ok())
        return;
    // The list only ever adds: users not named keep their flag.
    for (const QString& user : users)
        SetFlag(Named("user", user), "is_privileged");
}

void Server::HandleOwnPrivilegesStatus(MemStream& body)
{
    ServerMessageReader in(body);
    const qint32 seconds = in.i32();
    if (!in.ok())
        return;
    SetGlobalSetting("privileges_time_left", ItemKey(seconds));
    if (seconds > 0)
        SetGlobalSetting("is_supporter", "yes");
    emit ReceivedOwnPrivilegesStatus(seconds);
}

void Server::HandleChangePassword(MemStream& body)
{
    ServerMessageReader in(body);
    const QString password = in.str();
    if (!in.ok())
        return;
    SetGlobalSetting("password", password);
    emit PasswordChanged(password);
}
