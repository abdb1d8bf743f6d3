/*
 * Keeps the user list as a set of names, each with a watch from the user status manager that lives
 * as long as the name stays in the list. Adds and removes fire UserAdded or UserRemoved and save,
 * and loading replaces the set.
 */
#include "classic/social/userlistmanager.h"

#include "classic/social/serverlink.h"

#include "classic/core/persistencemanager.h"

namespace {
UserListManager *g_theUserListManager = nullptr;
}

UserListManager::UserListManager()
{
    if (PersistenceManager *persistence = PersistenceManager::GetInstance())
        persistence->Register(kPersistenceKey, this);
    g_theUserListManager = this;
}

UserListManager::~UserListManager()
{
    if (g_theUserListManager == this)
        g_theUserListManager = nullptr;
    m_watches.clear();
    m_users.clear();
}

UserListManager *UserListManager::GetInstance()
{
    return g_theUserListManager;
}

TrackedUserRef UserListManager::Track(const std::string &user)
{
    UserStatusManager *statuses = UserStatusManager::GetInstance();
    // Without a status manager the member gets an empty watch.
    return statuses ? statuses->TrackUser(user) : TrackedUserRef();
}

void UserListManager::AddUser(const std::string &user)
{
    // A list the file could not hold again takes no more names.
    if (IsInList(user) || user.size() > social::kMaxWireLength || m_users.size() >= social::kMaxWireLength)
        return;
    // Reached only for a new name within the limits; refused names fire nothing and write no file.
    TrackedUserRef watch = Track(user);
    m_users.insert(user);
    m_watches[user] = watch;
    UserAdded.Fire(user);
    SavePersistent(this);
}

void UserListManager::RemoveUser(const std::string &user)
{
    if (!IsInList(user))
        return;
    m_users.erase(user);
    m_watches.erase(user);
    UserRemoved.Fire(user);
    SavePersistent(this);
}

bool UserListManager::ReadFrom(InputStream &in)
{
    m_users.clear();
    uint32_t count = 0;
    if (!ReadValue(in, count) || count > social::kMaxWireLength)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        std::string user;
        if (!(in >> user))
            return false;
        m_users.insert(user);
    }
    // Events fire only after every name is in, so a handler sees the whole loaded list; duplicates
    // in the file have already collapsed in the set.
    for (const std::string &user : m_users) {
        m_watches.erase(user);
        m_watches[user] = Track(user);
        UserAdded.Fire(user);
    }
    return true;
}

bool UserListManager::WriteTo(OutputStream &out) const
{
    return static_cast<bool>(out << m_users);
}
