#pragma once

// The model of the public chat rooms: the rooms the user wants to be in, the
// rooms the server confirmed, their members, the server's room list and the
// autojoin list (the only part saved, as "chatrooms"). It turns the server's
// room messages into events and sends the join, leave, chat, room-list and
// administrator messages. Window thread only; it never touches a window.

#include "classic/core/event.h"
#include "classic/core/memstream.h"
#include "classic/core/stream.h"
#include "classic/core/weakref.h"

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>

enum LoginState : int32_t;

class ChatroomManager : public Persistent, public Weakable {
public:
    static constexpr uint32_t SM_SAY_CHATROOM = 13;
    static constexpr uint32_t SM_JOIN_ROOM = 14;
    static constexpr uint32_t SM_LEAVE_ROOM = 15;
    static constexpr uint32_t SM_USER_JOINED_ROOM = 16;
    static constexpr uint32_t SM_USER_LEFT_ROOM = 17;
    static constexpr uint32_t SM_COMMAND = 58;
    static constexpr uint32_t SM_ROOM_LIST = 64;
    static constexpr uint32_t SE_CANT_CREATE_ROOM = 1002;
    static constexpr const char *kPersistenceKey = "chatrooms";

    using Members = std::set<std::string>;

    // Subscribes to the room codes and the login states 4 and 0, registers
    // "chatrooms". Needs the server messenger, the login manager and the
    // persistence manager; reaches the user status manager and the ignore
    // list when messages arrive.
    ChatroomManager();
    ~ChatroomManager() override;
    ChatroomManager(const ChatroomManager &) = delete;
    ChatroomManager &operator=(const ChatroomManager &) = delete;

    // All rooms: (room).
    event1<std::string> JoinRequested;
    // Per room, keyed by its name.
    keyed_event1<std::string, std::string> JoinWithdrawn; // (room)
    event2<std::string, const Members &> RoomJoined;      // all rooms
    keyed_event2<std::string, std::string, const Members &> EnteredRoom;
    keyed_event1<std::string, std::string> LeftRoom;                  // (room)
    keyed_event1<std::string, std::string> UserJoined;                // (user)
    keyed_event1<std::string, std::string> UserLeft;                  // (user)
    keyed_event2<std::string, std::string, std::string> ChatReceived; // (user, text)
    keyed_event1<std::string, std::string> ChatSent;                  // (text)
    event1<std::string> ServerText;
    event1<std::string> RoomAppeared;
    event2<std::string, int> RoomUserCountChanged;
    event1<std::string> RoomDisappeared;
    // Around the room list events of one room list reply and of the logout:
    // true before the first, false after the last, so that a window showing
    // the list can put its rows in order once for all of them.
    event1<bool> RoomListBatch;

    void JoinRoom(const std::string &room);
    void LeaveRoom(const std::string &room);
    void Say(const std::string &room, const std::string &text);
    bool IsInRoom(const std::string &room) const { return m_joinedRooms.count(room) != 0; }
    bool IsWanted(const std::string &room) const { return m_wantedRooms.count(room) != 0; }
    const std::map<std::string, int> &GetRoomList() const { return m_roomUserCounts; }
    void RequestRoomList();
    // The members the server reported for the room (empty when unknown).
    const Members &GetMembers(const std::string &room);
    void AddAutojoinRoom(const std::string &room);
    void RemoveAutojoinRoom(const std::string &room);
    bool IsAutojoinRoom(const std::string &room) const { return m_autojoinRooms.count(room) != 0; }

    // The words of an administrator command line ("/admin " and its
    // words); false when the line is ordinary chat.
    static bool SplitAdminCommand(const std::string &text, std::list<std::string> &words);

    // Handlers.
    void OnSayChatroom(MemStream &body);
    void OnCommand(MemStream &body);
    void OnJoinRoom(MemStream &body);
    void OnLeaveRoom(MemStream &body);
    void OnUserJoinedRoom(MemStream &body);
    void OnUserLeftRoom(MemStream &body);
    void OnRoomList(MemStream &body);
    void OnCantCreateRoom(MemStream &body);
    void OnLoggedIn(LoginState state);
    void OnLoggedOut(LoginState state);

    bool ReadFrom(InputStream &in) override;
    bool WriteTo(OutputStream &out) const override;

    static ChatroomManager *GetInstance();

private:
    void SetRoomUserCount(const std::string &room, int count);

    std::set<std::string> m_wantedRooms;
    std::set<std::string> m_joinedRooms;
    std::map<std::string, Members> m_roomMembers;
    std::map<std::string, int> m_roomUserCounts;
    std::set<std::string> m_autojoinRooms;
};
