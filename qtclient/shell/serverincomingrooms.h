// ServerIncomingRooms: the server messages about chat rooms: what is said in a room, joining and
// leaving, the room list, tickers, and the members, operators and own
// standing in private rooms.
// It reads each message whole before it changes the store or reports through
// the Server's signals; a message cut short is applied with what it holds.
#pragma once

#include <QtGlobal>

class MemStream;
class Server;

class ServerIncomingRooms {
public:
    explicit ServerIncomingRooms(Server& server);
    ServerIncomingRooms(const ServerIncomingRooms&) = delete;
    ServerIncomingRooms& operator=(const ServerIncomingRooms&) = delete;

    void HandleSayChatroom(MemStream& body);
    void HandleJoinRoom(MemStream& body);
    void HandleLeaveRoom(MemStream& body);
    void HandleUserJoinedRoom(MemStream& body);
    void HandleUserLeftRoom(MemStream& body);
    void HandleRoomList(MemStream& body);
    void HandleRoomTicker(MemStream& body);
    void HandleRoomTickerUserAdded(MemStream& body);
    // Members (133) or operators (148) of a private room, the whole list.
    void HandleRoomUserList(MemStream& body, const char* recordType);
    // One member or operator added (134, 143) or removed (135, 144).
    void HandleRoomUserChange(MemStream& body, const char* recordType, bool add);
    // The own user's standing in a room (139, 140, 145, 146, 1003).
    void HandleOwnRoomStanding(quint32 code, MemStream& body);
    void HandleEnablePrivateRoomAdd(MemStream& body);

private:
    Server& m_server;
};
