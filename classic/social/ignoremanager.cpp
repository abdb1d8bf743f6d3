/*
 * Holds the set of users the local user ignores, saved under kPersistenceKey. Ignore and Unignore
 * fire their events and save on every call, even when the set does not change. Server messages
 * saying that another user ignored or unignored us fire IgnoredByUser or UnignoredByUser, unless
 * that user is on our own ignore list. IsUserIgnored lets other managers filter by user without
 * holding the instance.
 */
#include "classic/social/ignoremanager.h"

#include "classic/core/persistencemanager.h"
#include "classic/core/servermessenger.h"

namespace {
IgnoreManager *g_theIgnoreManager = nullptr;
}

IgnoreManager::IgnoreManager()
{
    if (ServerMessenger *messenger = ServerMessenger::GetInstance()) {
        messenger->MessageReceived.Connect(this, &IgnoreManager::OnIgnoreUser, SM_IGNORE_USER);
        messenger->MessageReceived.Connect(this, &IgnoreManager::OnUnignoreUser, SM_UNIGNORE_USER);
    }
    if (PersistenceManager *persistence = PersistenceManager::GetInstance())
        persistence->Register(kPersistenceKey, this);
    g_theIgnoreManager = this;
}

IgnoreManager::~IgnoreManager()
{
    if (g_theIgnoreManager == this)
        g_theIgnoreManager = nullptr;
}

IgnoreManager *IgnoreManager::GetInstance()
{
    return g_theIgnoreManager;
}

// Returns false when no ignore manager exists, so nothing is filtered then.
bool IsUserIgnored(const std::string &user)
{
    IgnoreManager *ignores = IgnoreManager::GetInstance();
    return ignores && ignores->IsIgnored(user);
}

void IgnoreManager::Ignore(const std::string &user)
{
    // The set keeps one copy, but the event and the save still happen for a user who is already
    // ignored.
    m_ignoredUsers.insert(user);
    UserIgnored.Fire(user);
    SavePersistent(this);
}

void IgnoreManager::Unignore(const std::string &user)
{
    m_ignoredUsers.erase(user);
    UserUnignored.Fire(user);
    SavePersistent(this);
}

void IgnoreManager::OnIgnoreUser(MemStream &body)
{
    std::string user;
    // Notices from users we ignore are dropped, as are bodies without a readable name.
    if (!(body >> user) || IsIgnored(user))
        return;
    IgnoredByUser.Fire(user);
}

void IgnoreManager::OnUnignoreUser(MemStream &body)
{
    std::string user;
    if (!(body >> user) || IsIgnored(user))
        return;
    UnignoredByUser.Fire(user);
}

bool IgnoreManager::ReadFrom(InputStream &in)
{
    return static_cast<bool>(in >> m_ignoredUsers);
}

bool IgnoreManager::WriteTo(OutputStream &out) const
{
    return static_cast<bool>(out << m_ignoredUsers);
}
