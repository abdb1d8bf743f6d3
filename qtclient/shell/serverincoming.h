// ServerIncoming: the dispatch of the messages received from the central
// server by code to the handlers of their area (rooms, text and searches,
// peers), and the handlers of the log-in reply and of users' status,
// statistics and privileges. Codes this client does not serve are dropped.
#pragma once

#include "qtclient/shell/serverincomingpeer.h"
#include "qtclient/shell/serverincomingrooms.h"
#include "qtclient/shell/serverincomingtext.h"

#include <QString>
#include <QtGlobal>

class Item;
class MemStream;
class Server;
class UserStats;

class ServerIncoming {
public:
    // What the log-in reply and the log-in elsewhere change on the
    // connection; the rest the handlers report through the Server's signals.
    class Session {
    public:
        // Stops the log-in time-out, logs in, turns automatic reconnection
        // on and runs the post-log-in routine.
        virtual void LogInAccepted() = 0;
        // Stops the log-in time-out, reports the reason (ConnectionFailed)
        // and closes the connection.
        virtual void LogInRefused(const QString& reason) = 0;
        // Turns automatic reconnection off.
        virtual void StopReconnecting() = 0;

    protected:
        ~Session() = default;
    };

    ServerIncoming(Server& server, Session& session);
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
    Session& m_session;
    ServerIncomingRooms m_rooms;
    ServerIncomingText m_text;
    ServerIncomingPeer m_peer;
};
