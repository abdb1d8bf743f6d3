/*
 * Keeps the client's view of the chat rooms and the server message handlers that maintain it. The
 * rooms the user asked for (m_wantedRooms) are kept apart from those the server confirmed
 * (m_joinedRooms), so a login can send the requests again. Room members and the listed rooms with
 * their user counts are filled only from server messages. SetRoomUserCount is the one place that
 * adds a room to the list and fires RoomAppeared. Only m_autojoinRooms is saved. On logout the
 * confirmed rooms, the members and the room list are cleared, while the wanted and autojoin rooms
 * stay.
 */
#include "classic/social/chatroommanager.h"

#include "classic/social/ignoremanager.h"
#include "classic/social/serverlink.h"

#include "classic/core/persistencemanager.h"
#include "classic/core/servermessenger.h"
#include "classic/network/loginmanager.h"
#include "classic/network/userstatusmanager.h"

#include <vector>

namespace {

ChatroomManager *g_theChatroomManager = nullptr;

// A count above social::kMaxWireLength fails before any element is read, so a corrupt count cannot
// drive a huge loop.
bool ReadCount(InputStream &in, uint32_t &count)
{
    return ReadValue(in, count) && count <= social::kMaxWireLength;
}

// The output is cleared only after the count is read. If an element fails to read, the function
// returns false and keeps the elements read so far.
template <class T, class ReadOne>
bool ReadList(InputStream &in, std::vector<T> &out, ReadOne readOne)
{
    uint32_t count = 0;
    if (!ReadCount(in, count))
        return false;
    out.clear();
    for (uint32_t i = 0; i < count; ++i) {
        T value{};
        if (!readOne(in, value))
            return false;
        out.push_back(value);
    }
    return true;
}

// These three adapters give ReadList a single reader signature for strings, 32-bit values and user
// stats.
bool ReadString(InputStream &in, std::string &value)
{
    return static_cast<bool>(in >> value);
}

bool ReadU32(InputStream &in, uint32_t &value)
{
    return ReadValue(in, value);
}

bool ReadStats(InputStream &in, UserStats &value)
{
    return value.ReadFrom(in);
}

// Does nothing when there is no user status manager. A null stats or queued pointer skips only
// that part.
void StoreUser(const std::string &user, uint32_t status, const UserStats *stats, const uint32_t *queued)
{
    UserStatusManager *statuses = UserStatusManager::GetInstance();
    if (!statuses)
        return;
    statuses->SetUserStatus(user, static_cast<UserStatus>(status));
    if (stats)
        statuses->SetUserStats(user, *stats);
    if (queued)
        statuses->SetQueuedDownloads(user, static_cast<int>(*queued));
}

} // namespace

ChatroomManager::ChatroomManager()
{
    if (ServerMessenger *messenger = ServerMessenger::GetInstance()) {
        messenger->MessageReceived.Connect(this, &ChatroomManager::OnSayChatroom, SM_SAY_CHATROOM);
        messenger->MessageReceived.Connect(this, &ChatroomManager::OnCommand, SM_COMMAND);
        messenger->MessageReceived.Connect(this, &ChatroomManager::OnJoinRoom, SM_JOIN_ROOM);
        messenger->MessageReceived.Connect(this, &ChatroomManager::OnLeaveRoom, SM_LEAVE_ROOM);
        messenger->MessageReceived.Connect(this, &ChatroomManager::OnUserJoinedRoom, SM_USER_JOINED_ROOM);
        messenger->MessageReceived.Connect(this, &ChatroomManager::OnUserLeftRoom, SM_USER_LEFT_ROOM);
        messenger->MessageReceived.Connect(this, &ChatroomManager::OnRoomList, SM_ROOM_LIST);
        messenger->MessageReceived.Connect(this, &ChatroomManager::OnCantCreateRoom, SE_CANT_CREATE_ROOM);
    }
    if (LoginManager *login = LoginManager::GetInstance()) {
        login->KeyedStateChanged.Connect(this, &ChatroomManager::OnLoggedIn, LS_JUST_LOGGED_IN);
        login->KeyedStateChanged.Connect(this, &ChatroomManager::OnLoggedOut, LS_OFFLINE);
    }
    if (PersistenceManager *persistence = PersistenceManager::GetInstance())
        persistence->Register(kPersistenceKey, this);
    g_theChatroomManager = this;
}

ChatroomManager::~ChatroomManager()
{
    if (g_theChatroomManager == this)
        g_theChatroomManager = nullptr;
}

ChatroomManager *ChatroomManager::GetInstance()
{
    return g_theChatroomManager;
}

// JoinRequested fires only the first time a room becomes wanted, but a join request is sent on
// every call until the server confirms the room. Two calls before the reply send two requests and
// fire one event.
void ChatroomManager::JoinRoom(const std::string &room)
{
    if (IsInRoom(room))
        return;
    if (m_wantedRooms.insert(room).second)
        JoinRequested.Fire(room);
    social::SendToServer(SM_JOIN_ROOM, social::StringBody(room));
}

// The leave message goes out only for a confirmed room. A room that is only wanted is withdrawn
// locally.
void ChatroomManager::LeaveRoom(const std::string &room)
{
    if (m_wantedRooms.erase(room))
        JoinWithdrawn.Fire(room, room);
    if (IsInRoom(room))
        social::SendToServer(SM_LEAVE_ROOM, social::StringBody(room));
}

// The prefix must match exactly, trailing blank included, so "/admin" alone is ordinary chat,
// while "/admin " gives true with no words. For example, "/admin ban  bob" gives [ban, bob], and
// "/admin adminmsg hi  there" gives [adminmsg, "hi  there"].
bool ChatroomManager::SplitAdminCommand(const std::string &text, std::list<std::string> &words)
{
    static const std::string kPrefix = "/admin ";
    words.clear();
    if (text.compare(0, kPrefix.size(), kPrefix) != 0)
        return false;
    size_t pos = kPrefix.size();
    for (;;) {
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
        if (pos >= text.size())
            break;
        if (words.size() == 1) {
            const std::string &first = words.front();
            if (first == "adminmsg" || first == "addallowedroom" || first == "removeallowedroom") {
                // The rest of the line is the one argument, blanks and all.
                words.push_back(text.substr(pos));
                break;
            }
        }
        const size_t end = text.find(' ', pos);
        words.push_back(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        if (end == std::string::npos)
            break;
        // pos stops on the blank itself; the skip loop at the top of the next pass steps over it
        // and any blanks after it.
        pos = end;
    }
    return true;
}

void ChatroomManager::Say(const std::string &room, const std::string &text)
{
    std::list<std::string> words;
    // An administrator command is sent as SM_COMMAND, "admin" followed by the words, without the
    // room, and ChatSent is not fired.
    if (SplitAdminCommand(text, words)) {
        MemStream body;
        body << std::string("admin");
        body << words;
        social::SendToServer(SM_COMMAND, body);
        return;
    }
    MemStream body;
    body << room;
    body << text;
    social::SendToServer(SM_SAY_CHATROOM, body);
    ChatSent.Fire(room, text);
}

void ChatroomManager::RequestRoomList()
{
    social::SendToServer(SM_ROOM_LIST, MemStream());
}

const ChatroomManager::Members &ChatroomManager::GetMembers(const std::string &room)
{
    // Unknown rooms get a shared empty set, so the returned reference stays valid and no map entry
    // is created.
    static const Members kNone;
    auto found = m_roomMembers.find(room);
    return found == m_roomMembers.end() ? kNone : found->second;
}

void ChatroomManager::AddAutojoinRoom(const std::string &room)
{
    if (m_autojoinRooms.insert(room).second)
        SavePersistent(this);
}

void ChatroomManager::RemoveAutojoinRoom(const std::string &room)
{
    if (m_autojoinRooms.erase(room))
        SavePersistent(this);
}

void ChatroomManager::OnSayChatroom(MemStream &body)
{
    std::string room, user, text;
    // A message cut short is dropped, and so is chat from an ignored user.
    if (!(body >> room) || !(body >> user) || !(body >> text))
        return;
    if (IsUserIgnored(user))
        return;
    ChatReceived.Fire(room, user, text);
}

void ChatroomManager::OnCommand(MemStream &body)
{
    std::string text;
    // An unreadable body still fires ServerText, with empty text.
    if (!(body >> text))
        text.clear();
    ServerText.Fire(text);
}

void ChatroomManager::OnJoinRoom(MemStream &body)
{
    std::string room;
    std::vector<std::string> names;
    std::vector<uint32_t> statuses;
    std::vector<UserStats> stats;
    std::vector<uint32_t> queued;
    // The wire order is room, names, statuses, stats, queued. A failure in any part drops the
    // whole message, so the room is not marked joined.
    if (!(body >> room) || !ReadList(body, names, ReadString) || !ReadList(body, statuses, ReadU32) ||
        !ReadList(body, stats, ReadStats) || !ReadList(body, queued, ReadU32))
        return;
    m_joinedRooms.insert(room);
    Members &members = m_roomMembers[room];
    // Names are added to any members already known, not replacing them, while the count below is
    // names.size().
    members.insert(names.begin(), names.end());
    // The lists are paired by position; a name without a status learns
    // nothing about the user.
    for (size_t i = 0; i < names.size() && i < statuses.size(); ++i) {
        StoreUser(names[i], statuses[i], i < stats.size() ? &stats[i] : nullptr,
                  i < queued.size() ? &queued[i] : nullptr);
    }
    RoomJoined.Fire(room, members);
    EnteredRoom.Fire(room, room, members);
    SetRoomUserCount(room, static_cast<int>(names.size()));
}

void ChatroomManager::OnLeaveRoom(MemStream &body)
{
    std::string room;
    if (!(body >> room))
        return;
    // LeftRoom fires before the members are cleared, so its handlers can still read them. The
    // room's listed count is not changed.
    m_joinedRooms.erase(room);
    LeftRoom.Fire(room, room);
    m_roomMembers[room].clear();
}

void ChatroomManager::OnUserJoinedRoom(MemStream &body)
{
    std::string room, user;
    uint32_t status = 0, queued = 0;
    UserStats stats;
    if (!(body >> room) || !(body >> user) || !ReadValue(body, status) || !stats.ReadFrom(body) ||
        !ReadValue(body, queued))
        return;
    StoreUser(user, status, &stats, &queued);
    Members &members = m_roomMembers[room];
    members.insert(user);
    UserJoined.Fire(room, user);
    // The count comes from the member set, so a repeated join report for the same user does not
    // raise it.
    SetRoomUserCount(room, static_cast<int>(m_roomMembers[room].size()));
}

void ChatroomManager::OnUserLeftRoom(MemStream &body)
{
    std::string room, user;
    if (!(body >> room) || !(body >> user))
        return;
    m_roomMembers[room].erase(user);
    UserLeft.Fire(room, user);
    SetRoomUserCount(room, static_cast<int>(m_roomMembers[room].size()));
}

void ChatroomManager::OnRoomList(MemStream &body)
{
    std::vector<std::string> names;
    std::vector<uint32_t> counts;
    uint32_t count = 0;
    // Names and counts arrive as two separate lists. A failed read cuts a list short but keeps
    // what was read; an oversized count leaves the list empty.
    if (ReadCount(body, count)) {
        for (uint32_t i = 0; i < count; ++i) {
            std::string name;
            if (!(body >> name))
                break;
            names.push_back(name);
        }
    }
    if (ReadCount(body, count)) {
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t users = 0;
            if (!ReadValue(body, users))
                break;
            counts.push_back(users);
        }
    }
    // gone starts as every room listed before. For example, with the old list {a:3, b:5} and a
    // reply of names [a, c] and counts [4], a is set to 4, c stays unlisted, and b disappears.
    std::map<std::string, int> gone = m_roomUserCounts;
    RoomListBatch.Fire(true);
    // A name without its count is not listed: its count is unknown.
    for (size_t i = 0; i < names.size() && i < counts.size(); ++i) {
        SetRoomUserCount(names[i], static_cast<int>(counts[i]));
        gone.erase(names[i]);
    }
    for (const auto &room : gone) {
        m_roomUserCounts.erase(room.first);
        RoomDisappeared.Fire(room.first);
    }
    RoomListBatch.Fire(false);
}

void ChatroomManager::OnCantCreateRoom(MemStream &body)
{
    std::string room;
    if (!(body >> room))
        room.clear();
    // The room is dropped from the wanted and autojoin sets, and the rooms are saved even when
    // neither set held it.
    if (m_wantedRooms.erase(room))
        JoinWithdrawn.Fire(room, room);
    m_autojoinRooms.erase(room);
    SavePersistent(this);
}

void ChatroomManager::OnLoggedIn(LoginState)
{
    // The sets are copied because JoinRoom inserts into m_wantedRooms while the loop runs.
    const std::set<std::string> autojoin = m_autojoinRooms;
    for (const std::string &room : autojoin)
        JoinRoom(room);
    const std::set<std::string> wanted = m_wantedRooms;
    for (const std::string &room : wanted)
        JoinRoom(room);
}

void ChatroomManager::OnLoggedOut(LoginState)
{
    // Wanted rooms are kept so the next login asks for them again. The room list is emptied inside
    // one batch so a list window reorders once.
    m_roomMembers.clear();
    const std::set<std::string> joined = m_joinedRooms;
    for (const std::string &room : joined)
        LeftRoom.Fire(room, room);
    m_joinedRooms.clear();
    const std::map<std::string, int> listed = m_roomUserCounts;
    RoomListBatch.Fire(true);
    for (const auto &room : listed)
        RoomDisappeared.Fire(room.first);
    RoomListBatch.Fire(false);
    m_roomUserCounts.clear();
}

void ChatroomManager::SetRoomUserCount(const std::string &room, int count)
{
    // RoomAppeared fires before the count is stored. RoomUserCountChanged fires every time, even
    // when the count is unchanged.
    if (!m_roomUserCounts.count(room))
        RoomAppeared.Fire(room);
    m_roomUserCounts[room] = count;
    RoomUserCountChanged.Fire(room, count);
}

bool ChatroomManager::ReadFrom(InputStream &in)
{
    return static_cast<bool>(in >> m_autojoinRooms);
}

bool ChatroomManager::WriteTo(OutputStream &out) const
{
    return static_cast<bool>(out << m_autojoinRooms);
}
