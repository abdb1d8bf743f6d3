// ServerIncoming: the dispatch of the messages received from the central
// server by code to the handlers of their area (rooms, text and searches,
// peers), and the handlers of the log-in reply and of users' status,
// statistics and privileges. Codes this client does not serve are dropped.
#pragma once

#include "qtclient/shell/serverincomingpeer.h"
#include "qtclient/shell/serverincomingrooms.h"
#include "qtclient/shell/serverincomingtext.h"

#include <QtGlobal>

class Item;
class MemStream;
class Server;
class UserStats;

class ServerIncoming {
public:
    explicit ServerIncoming(Server& server);
    ServerIncoming(const ServerIncoming&) = delete;
    ServerIncoming& operator=(const ServerIncoming&) = delete;

    // One complete message body after its code; nothing while disconnected.
    void Dispatch(quint32 code, MemStream& body);
    // The speed and file count of a user's statistics record.
    static void StoreUserStats(const Item& user, const UserStats& stats);

private:
    // --- incoming messages (one handler per code) ---
    void HandleLogInReply(MemStream& body);
    void HandleAddUser(MemStream& body);
    void HandleGetUserStatus(MemStream& body);
    void HandleGetUserStats(MemStream& body);
    void HandlePrivilegedList(MemStream& body);
    void HandleOwnPrivilegesStatus(MemStream& body);
    void HandleChangePassword(MemStream& body);

    Server& m_server;
    ServerIncomingRooms m_rooms;
    ServerIncomingText m_text;
    ServerIncomingPeer m_peer;
};
