/*
 * Keeps the single reachable instance in a file-level pointer, set on construction. The
 * constructor connects room-join requests and global user lists to new views, and registers the
 * object for persistence, which reads and writes the await-own-chat flag as one byte.
 */
#include "classic/views/chatroomuimanager.h"

#include "classic/core/persistencemanager.h"
#include "classic/network/userstatusmanager.h"
#include "classic/social/chatroommanager.h"
#include "classic/views/chatroomview.h"
#include "classic/views/globaluserlistview.h"
#include "classic/views/viewhost.h"

namespace {
ChatroomUIManager *g_theChatroomUIManager = nullptr;
}

ChatroomUIManager::ChatroomUIManager()
{
    g_theChatroomUIManager = this;
    if (ChatroomManager *rooms = ChatroomManager::GetInstance())
        rooms->JoinRequested.Connect(this, &ChatroomUIManager::OnJoinRequested);
    if (UserStatusManager *statuses = UserStatusManager::GetInstance())
        statuses->GlobalUserListReceived.Connect(this, &ChatroomUIManager::OnGlobalUserList);
    if (PersistenceManager *persistence = PersistenceManager::GetInstance())
        persistence->Register(kPersistenceKey, this);
}

ChatroomUIManager::~ChatroomUIManager()
{
    // Cleared only when this is the current instance, so destroying an older one leaves a newer
    // one reachable.
    if (g_theChatroomUIManager == this)
        g_theChatroomUIManager = nullptr;
}

ChatroomUIManager *ChatroomUIManager::GetInstance()
{
    return g_theChatroomUIManager;
}

void ChatroomUIManager::SetAwaitOwnChat(bool on)
{
    // Stored as 0 or 1 and saved at once on every change.
    m_awaitOwnChat = on ? 1 : 0;
    SavePersistent(this);
}

void ChatroomUIManager::OnJoinRequested(std::string room)
{
    auto *view = new CChatroomView;
    // When the host refuses the view, nothing is laid out and no room is opened.
    if (!ViewHost::Open(view))
        return;
    view->Layout();
    view->OpenRoom(room);
}

void ChatroomUIManager::OnGlobalUserList(std::list<std::string> users)
{
    // Every list the server sends gets a window of its own.
    auto *view = new CGlobalUserListView;
    if (!ViewHost::Open(view))
        return;
    view->ShowUsers(users);
}

bool ChatroomUIManager::ReadFrom(InputStream &in)
{
    uint8_t value = 0;
    if (!ReadValue(in, value))
        return false;
    m_awaitOwnChat = value;
    return true;
}

bool ChatroomUIManager::WriteTo(OutputStream &out) const
{
    return WriteValue(out, m_awaitOwnChat);
}
