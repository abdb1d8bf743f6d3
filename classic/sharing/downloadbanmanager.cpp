/*
 * Keeps the set of users refused uploads, answers the engine's veto for them, and saves the set
 * through the persistence manager after each change. The constructor both registers and becomes
 * the instance.
 */
#include "classic/sharing/downloadbanmanager.h"

#include "classic/core/persistencemanager.h"
#include "classic/sharing/filetransfermanager.h"

namespace {
DownloadBanManager *g_theDownloadBanManager = nullptr;
}

DownloadBanManager::DownloadBanManager()
{
    g_theDownloadBanManager = this;
    // Only an engine that exists when this is built is hooked; one made later is never vetoed.
    if (FileTransferManager *engine = FileTransferManager::GetInstance())
        engine->RequestVetoEvent.Connect(this, &DownloadBanManager::OnRequestVeto);
    if (PersistenceManager *persistence = PersistenceManager::GetInstance())
        persistence->Register("dlbans", this);
}

DownloadBanManager::~DownloadBanManager()
{
    if (g_theDownloadBanManager == this)
        g_theDownloadBanManager = nullptr;
}

DownloadBanManager *DownloadBanManager::GetInstance()
{
    return g_theDownloadBanManager;
}

void DownloadBanManager::Ban(const std::string &user)
{
    m_banned.insert(user);
    BannedEvent.Fire(user);
    SavePersistent(this);
}

void DownloadBanManager::Unban(const std::string &user)
{
    m_banned.erase(user);
    UnbannedEvent.Fire(user);
    SavePersistent(this);
}

void DownloadBanManager::OnRequestVeto(int direction, std::string user, std::string, std::string &reason)
{
    // Other directions, and users who are not banned, leave the reason as it was.
    if (direction == 1 && IsBanned(user))
        reason = "Banned";
}

bool DownloadBanManager::ReadFrom(InputStream &in)
{
    return in >> m_banned;
}

bool DownloadBanManager::WriteTo(OutputStream &out) const
{
    return out << m_banned;
}
