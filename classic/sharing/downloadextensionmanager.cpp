/*
 * Filters new downloads by the extension of the remote name. The constructor hooks the engine's
 * NewTransferEvent, so OnNewTransfer runs Check on each transfer and denies it with the reason
 * Check returns. The mode and the two lists are kept apart: only the list of the current mode
 * counts. Every setter saves the object at once.
 */
#include "classic/sharing/downloadextensionmanager.h"

#include "classic/core/paths.h"
#include "classic/core/persistencemanager.h"
#include "classic/sharing/filetransfermanager.h"
#include "classic/sharing/transfer.h"

namespace {
DownloadExtensionManager *g_theDownloadExtensionManager = nullptr;
}

// This preset list of executable types is the one the default EFM_DISALLOW mode uses.
DownloadExtensionManager::DownloadExtensionManager() : m_disallowed{"bat", "cmd", "com", "exe", "pif", "scr"}
{
    g_theDownloadExtensionManager = this;
    if (FileTransferManager *engine = FileTransferManager::GetInstance())
        engine->NewTransferEvent.Connect(this, &DownloadExtensionManager::OnNewTransfer);
    if (PersistenceManager *persistence = PersistenceManager::GetInstance())
        persistence->Register("extensions", this);
}

DownloadExtensionManager::~DownloadExtensionManager()
{
    if (g_theDownloadExtensionManager == this)
        g_theDownloadExtensionManager = nullptr;
}

DownloadExtensionManager *DownloadExtensionManager::GetInstance()
{
    return g_theDownloadExtensionManager;
}

void DownloadExtensionManager::SetMode(int32_t mode)
{
    m_mode = mode;
    SavePersistent(this);
}

void DownloadExtensionManager::AddAllowedExtension(const std::string &extension)
{
    m_allowed.insert(extension);
    SavePersistent(this);
}

void DownloadExtensionManager::AddDisallowedExtension(const std::string &extension)
{
    m_disallowed.insert(extension);
    SavePersistent(this);
}

void DownloadExtensionManager::RemoveAllowedExtension(const std::string &extension)
{
    m_allowed.erase(extension);
    SavePersistent(this);
}

void DownloadExtensionManager::RemoveDisallowedExtension(const std::string &extension)
{
    m_disallowed.erase(extension);
    SavePersistent(this);
}

std::string DownloadExtensionManager::ExtensionOf(const std::string &remoteName)
{
    std::string name = NormalizePath(GetFileName(remoteName));
    // Anything up to the last '/' is cut, so "dir/setup.exe" is judged as "setup.exe".
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    // Stripping trailing dots and spaces turns "setup.exe. " into "setup.exe"; a name made only of
    // dots and spaces ends up empty.
    while (!name.empty() && (name.back() == '.' || name.back() == ' '))
        name.pop_back();
    return GetExtension(name);
}

std::string DownloadExtensionManager::Check(int direction, const std::string &remoteName) const
{
    // Any direction other than 0 passes unchecked.
    if (direction != 0)
        return std::string();
    const std::string extension = ExtensionOf(remoteName);
    bool refused = false;
    // In allow mode a name with no extension is refused unless the empty string is in the allowed
    // list; EFM_NONE and unknown modes refuse nothing.
    if (m_mode == EFM_DISALLOW)
        refused = m_disallowed.count(extension) != 0;
    else if (m_mode == EFM_ALLOW)
        refused = m_allowed.count(extension) == 0;
    return refused ? "Disallowed extension" : std::string();
}

bool DownloadExtensionManager::ReadFrom(InputStream &in)
{
    uint32_t mode = 0;
    if (!ReadValue(in, mode))
        return false;
    if (!(in >> m_allowed) || !(in >> m_disallowed))
        return false;
    // The mode changes only when both lists were read.
    m_mode = static_cast<int32_t>(mode);
    return true;
}

bool DownloadExtensionManager::WriteTo(OutputStream &out) const
{
    return WriteValue(out, static_cast<uint32_t>(m_mode)) && (out << m_allowed) && (out << m_disallowed);
}

void DownloadExtensionManager::OnNewTransfer(Transfer *transfer)
{
    const std::string reason = Check(transfer->GetDirection(), transfer->GetRemotePath());
    if (!reason.empty())
        transfer->Deny(reason);
}
