// The receive dispatcher, the log-in reply and the messages about users'
// status, statistics and privileges.
//
// Every handler reads its whole message first, then applies it. A body that
// ends early is applied with the values that could be read (the reader gives
// 0 or empty for the rest); it never closes the connection nor leaves a log
// line. Bytes after the last field are ignored.
#include "qtclient/shell/serverincoming.h"

#include "qtclient/shell/server.h"

#include "qtclient/shell/servermessagereader.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"

using namespace serverstore;

ServerIncoming::ServerIncoming(Server& server, Session& session)
    : m_server(server), m_session(session), m_rooms(server), m_text(server), m_peer(server)
{}

void ServerIncoming::Dispatch(quint32 code, MemStream& body)
{
    if (m_server.GetState() == Server::StateDisconnected)
        return;
    switch (code) {
    case SM_LOGIN: HandleLogInReply(body); break;
    case SM_RELOGGED:
        m_session.StopReconnecting();
        emit m_server.LoggedInElsewhere();
        break;
    case SM_ADD_USER: HandleAddUser(body); break;
    case SM_GET_USER_STATUS: HandleGetUserStatus(body); break;
    case SM_GET_USER_STATS: HandleGetUserStats(body); break;
    case SM_PRIVILEGED_LIST: HandlePrivilegedList(body); break;
    case SM_GET_OWN_PRIVILEGES_STATUS: HandleOwnPrivilegesStatus(body); break;
    case SM_CHANGE_PASSWORD: HandleChangePassword(body); break;

    case SM_SAY_CHATROOM: m_rooms.HandleSayChatroom(body); break;
    case SM_JOIN_ROOM: m_rooms.HandleJoinRoom(body); break;
    case SM_LEAVE_ROOM: m_rooms.HandleLeaveRoom(body); break;
    case SM_USER_JOINED_ROOM: m_rooms.HandleUserJoinedRoom(body); break;
    case SM_USER_LEFT_ROOM: m_rooms.HandleUserLeftRoom(body); break;
    case SM_ROOM_LIST: m_rooms.HandleRoomList(body); break;
    case SM_GET_ROOM_TICKER: m_rooms.HandleRoomTicker(body); break;
    case SM_ROOM_TICKER_USER_ADDED: m_rooms.HandleRoomTickerUserAdded(body); break;
    case SM_ROOM_MEMBERS: m_rooms.HandleRoomUserList(body, "room_members"); break;
    case SM_ROOM_OPERATORS: m_rooms.HandleRoomUserList(body, "room_operators"); break;
    case SM_ADD_ROOM_MEMBER: m_rooms.HandleRoomUserChange(body, "room_members", true); break;
    case SM_REMOVE_ROOM_MEMBER: m_rooms.HandleRoomUserChange(body, "room_members", false); break;
    case SM_ADD_ROOM_OPERATOR: m_rooms.HandleRoomUserChange(body, "room_operators", true); break;
    case SM_REMOVE_ROOM_OPERATOR: m_rooms.HandleRoomUserChange(body, "room_operators", false); break;
    case SM_ADD_ROOM_MEMBERSHIP:
    case SM_REMOVE_ROOM_MEMBERSHIP:
    case SM_ADD_ROOM_OPERATORSHIP:
    case SM_REMOVE_ROOM_OPERATORSHIP:
    case SE_STOP_ROOM_AUTOJOIN: m_rooms.HandleOwnRoomStanding(code, body); break;
    case SM_ENABLE_PRIVATE_ROOM_ADD: m_rooms.HandleEnablePrivateRoomAdd(body); break;

    case SM_MESSAGE_USER: m_text.HandleMessageUser(body); break;
    case SM_ADMIN_MESSAGE: m_text.HandleAdminMessage(body); break;
    case SM_FILE_SEARCH: m_text.HandleFileSearch(body); break;
    case SM_WISHLIST_WAIT: m_text.HandleWishListWait(body); break;
    case SM_SEARCH_CORRELATIONS: m_text.HandleSearchCorrelations(body); break;

    case SM_GET_PEER_ADDRESS: m_peer.HandlePeerAddress(body); break;
    case SM_CONNECT_TO_PEER: m_peer.HandleConnectToPeer(body); break;
    case SE_CANT_CONNECT_TO_PEER: m_peer.HandleCantConnectToPeer(body); break;
    case SM_SET_PARENT_MIN_SPEED:
    case SM_SET_PARENT_SPEED_CONNECTION_RATIO:
    case SM_DNET_MESSAGE:
    case SM_POSSIBLE_PARENTS:
    case SM_DNET_DELIVERY_REPORT:
    case SM_DNET_RESET: m_peer.HandleDNetMessage(code, body); break;

    default:
        // Codes this client does not serve (and unknown ones) are dropped
        // silently.
        break;
    }
}

void ServerIncoming::HandleLogInReply(MemStream& body)
{
    if (m_server.GetState() != Server::StateConnecting)
        return;
    ServerMessageReader in(body);
    const quint8 success = in.u8();
    if (success) {
        in.str(); // greeting
        in.u32(); // the address the server sees
        in.str(); // digest
        const quint8 supporter = in.u8();
        if (supporter)
            SetGlobalSetting("is_supporter", "yes");
        else
            RemoveSetting("is_supporter");
        m_session.LogInAccepted();
        return;
    }
    // A refusal whose reason cannot be read is still a refusal.
    const QString reason = in.str();
    m_session.LogInRefused(reason);
}

void ServerIncoming::HandleAddUser(MemStream& body)
{
    ServerMessageReader in(body);
    const QString user = in.str();
    const quint8 exists = in.u8();
    qint32 status = 0;
    QString country;
    if (exists) {
        status = in.i32();
        in.stats(); // read past, not kept
        if (status > 0)
            country = in.str();
    }

    emit m_server.AddUserResponse(user, exists != 0);
    if (!exists) {
        // Nobody has the name, so nobody by that name is online; an item is
        // not made for it.
        const Item known = Find("user", user);
        if (known && !known.Has("is_online"))
            SetFlag(known, "is_offline");
        return;
    }
    const Item userItem = Named("user", user);
    if (status <= 0) {
        ClearFlag(userItem, "is_online");
        SetFlag(userItem, "is_offline");
    } else {
        ClearFlag(userItem, "is_offline");
        SetFlag(userItem, "is_online");
        SetValue(userItem, "country_code", country);
    }
    // Also when the online state did not change: the server has just
    // confirmed it.
    SetValue(userItem, "last_online_status_change", NowText());
}

void ServerIncoming::HandleGetUserStatus(MemStream& body)
{
    ServerMessageReader in(body);
    const QString user = in.str();
    const qint32 status = in.i32();
    const quint8 privileged = in.u8();

    const Item userItem = Named("user", user);
    const bool wasOnline = userItem.Has("is_online");
    if (status <= 0 && wasOnline) {
        ClearFlag(userItem, "is_online");
        SetValue(userItem, "last_online_status_change", NowText());
    } else if (status > 0 && !wasOnline) {
        ClearFlag(userItem, "is_offline");
        SetFlag(userItem, "is_online");
        SetValue(userItem, "last_online_status_change", NowText());
    }
    // Also when nothing changed: a user first reported offline is now known
    // to be offline.
    if (status <= 0)
        SetFlag(userItem, "is_offline");
    if (status == 1)
        SetFlag(userItem, "is_away");
    else
        ClearFlag(userItem, "is_away");
    if (privileged)
        SetFlag(userItem, "is_privileged");
}

void ServerIncoming::StoreUserStats(const Item& user, const UserStats& stats)
{
    // Kept as signed 32-bit decimal text, as every integer attribute the
    // server's messages set.
    SetValue(user, "average_download_speed", ItemKey(static_cast<qint32>(stats.m_averageSpeed)));
    SetValue(user, "shared_file_count", ItemKey(static_cast<qint32>(stats.m_sharedFileCount)));
}

void ServerIncoming::HandleGetUserStats(MemStream& body)
{
    ServerMessageReader in(body);
    const QString user = in.str();
    const UserStats stats = in.stats();
    StoreUserStats(Named("user", user), stats);
    emit m_server.ReceivedUserStats(user, stats);
}

void ServerIncoming::HandlePrivilegedList(MemStream& body)
{
    ServerMessageReader in(body);
    const std::set<QString> users = in.strSet();
    // The list only ever adds: users not named keep their flag.
    for (const QString& user : users)
        SetFlag(Named("user", user), "is_privileged");
}

void ServerIncoming::HandleOwnPrivilegesStatus(MemStream& body)
{
    ServerMessageReader in(body);
    const qint32 seconds = in.i32();
    SetGlobalSetting("privileges_time_left", ItemKey(seconds));
    if (seconds > 0)
        SetGlobalSetting("is_supporter", "yes");
    emit m_server.ReceivedOwnPrivilegesStatus(seconds);
}

void ServerIncoming::HandleChangePassword(MemStream& body)
{
    ServerMessageReader in(body);
    const QString password = in.str();
    // The one message not applied when cut short: an empty value would
    // replace the account's stored password, which the user cannot see to
    // put back, and the next log-in would fail.
    if (!in.ok())
        return;
    SetGlobalSetting("password", password);
    emit m_server.PasswordChanged(password);
}
