/*
 * Runs every upload and download through one path: peer request messages and local calls both
 * build a Transfer and hand it to Start. Start vetoes it, asks for a save folder if needed,
 * announces it and initiates it. Any subscriber may delete the transfer or the manager, so each
 * step is guarded by a WeakRef. Incoming "F" connections are held by RequestInitializers until
 * their token is read. OnFileConnectionIdentified then gives each socket to the remote transfer
 * under (user, token), or closes it. The request counter, save folder and both speed limits are
 * saved and restored in one fixed order.
 */
#include "classic/sharing/filetransfermanager.h"

#include "classic/core/persistencemanager.h"
#include "classic/network/peerconnector.h"
#include "classic/network/peerproxy.h"
#include "classic/sharing/filesharingmanager.h"
#include "classic/sharing/requestinitializer.h"
#include "classic/sharing/transfer.h"

#include <cstring>
#include <sstream>
#include <vector>

namespace {
// Points at the most recently constructed manager; the destructor resets it only if it still
// points at that manager.
FileTransferManager *g_theFileTransferManager = nullptr;
}

FileTransferManager::FileTransferManager()
{
    g_theFileTransferManager = this;
    if (PeerProxy *proxy = PeerProxy::GetInstance()) {
        proxy->MessageReceived.Connect(this, &FileTransferManager::OnTransferRequest, PM_TRANSFER_REQUEST);
        proxy->MessageReceived.Connect(this, &FileTransferManager::OnTransferResponse, PM_TRANSFER_RESPONSE);
    }
    if (PeerConnector *connector = PeerConnector::GetInstance())
        connector->ConnectionAccepted.Connect(this, &FileTransferManager::OnFileConnection, std::string("F"));
    if (PersistenceManager *persistence = PersistenceManager::GetInstance())
        persistence->Register("save", this);
}

FileTransferManager::~FileTransferManager()
{
    ShutdownEvent.Fire(this);
    // The loop runs over a copy, so it stays valid even if Abandon removes initializers from
    // m_initializers.
    const std::set<RequestInitializer *> initializers = m_initializers;
    for (RequestInitializer *initializer : initializers)
        initializer->Abandon();
    m_initializers.clear();
    if (g_theFileTransferManager == this)
        g_theFileTransferManager = nullptr;
}

FileTransferManager *FileTransferManager::GetInstance()
{
    return g_theFileTransferManager;
}

uint32_t FileTransferManager::TakeToken()
{
    // Zero is skipped on wrap: a counter at 0xFFFFFFFF hands out 0xFFFFFFFF and moves on to 1, not
    // 0.
    const uint32_t token = m_nextRequestNumber;
    m_nextRequestNumber = token == 0xFFFFFFFFu ? 1 : token + 1;
    return token;
}

bool FileTransferManager::CheckRequest(TransferDirection direction, const std::string &user, const std::string &file,
                                       std::string *reason)
{
    std::string written;
    // Subscribers see the same string; any of them writing into it vetoes the request, and a later
    // subscriber still sees the earlier reason.
    RequestVetoEvent.Fire(static_cast<int>(direction), user, file, written);
    // Only uploads get the share check, and only when no subscriber has already vetoed.
    if (written.empty() && direction == TD_UPLOAD) {
        // The share rules: the file the path really reaches lies in a folder
        // the user may see, inside the share the path names.
        FileSharingManager *shares = FileSharingManager::GetInstance();
        if (!shares)
            written = FileSharingManager::kNotShared;
        else
            shares->CheckUpload(user, file, written);
    }
    if (written.empty())
        return true;
    // The reason is copied out only on refusal and only when the caller passed somewhere to put
    // it.
    if (reason)
        *reason = written;
    return false;
}

std::string FileTransferManager::ResolveUploadSource(const std::string &user, const std::string &localPath) const
{
    FileSharingManager *shares = FileSharingManager::GetInstance();
    return shares ? shares->ResolveUpload(user, localPath) : std::string();
}

Transfer *FileTransferManager::Start(Transfer *transfer)
{
    std::string reason;
    // Uploads are checked against the local path that would be served, downloads against the
    // remote path asked for.
    if (!CheckRequest(transfer->GetDirection(), transfer->GetUser(),
                      transfer->GetDirection() == TD_UPLOAD ? transfer->GetLocalPath() : transfer->GetRemotePath(),
                      &reason))
        transfer->Deny(reason);
    WeakRef alive(transfer);
    if (transfer->GetDirection() == TD_DOWNLOAD && m_saveFolder.empty()) {
        // The question runs a loop of its own, in which the download's time
        // limit, which runs from its making, may end it and the loop delete
        // it: what the user asked for is kept aside.
        const bool asked = transfer->IsInitiatedLocally();
        const std::string user = transfer->GetUser();
        const std::string file = transfer->GetRemotePath();
        const std::string relativePath = transfer->GetRelativePath();
        WeakRef self(this);
        NoSaveFolderEvent.Fire();
        // The manager itself may be destroyed while the question is open; nothing of it may be
        // touched after that.
        if (!self.IsAlive())
            return nullptr;
        if (asked && (!alive.IsAlive() || transfer->IsClosed())) {
            // The user has now answered: the download is made again as a
            // fresh request. The one that ended is announced to nobody.
            transfer = new Transfer(this, true, TD_DOWNLOAD, TakeToken(), user, file, relativePath, 0);
            alive = WeakRef(transfer);
            if (!CheckRequest(TD_DOWNLOAD, user, file, &reason))
                transfer->Deny(reason);
        }
        // A download that a peer offered and that ended during the question is not recreated, so
        // nothing goes on.
        if (!alive.IsAlive())
            return nullptr;
    }
    // Each event may delete the transfer, so it is checked after every fire before being used
    // again.
    NewTransferEvent.Fire(transfer);
    if (!alive.IsAlive())
        return nullptr;
    TransferReadyEvent.Fire(transfer);
    if (!alive.IsAlive())
        return nullptr;
    if (!transfer->IsDenied())
        transfer->SetState(TS_REQUESTED);
    if (alive.IsAlive())
        transfer->Initiate();
    // Null is returned whenever Initiate itself ended the transfer.
    return alive.IsAlive() ? transfer : nullptr;
}

Transfer *FileTransferManager::CreateTransfer(TransferDirection direction, const std::string &user,
                                              const std::string &file, const std::string &relativePath)
{
    // Locally made transfers always take the next token from the counter, so they never share one.
    return Start(new Transfer(this, true, direction, TakeToken(), user, file, relativePath, 0));
}

Transfer *FileTransferManager::FindRemoteTransfer(const std::string &user, uint32_t token) const
{
    // Only transfers started by a peer and still open match, so a peer's token can never reach a
    // transfer of this client.
    for (Transfer *transfer : m_transfers)
        if (!transfer->IsInitiatedLocally() && !transfer->IsClosed() && transfer->GetToken() == token &&
            transfer->GetUser() == user)
            return transfer;
    return nullptr;
}

void FileTransferManager::OnTransferRequest(std::string user, MemStream &body)
{
    uint32_t direction = 0, token = 0;
    std::string file;
    uint64_t size = 0;
    // Body layout: direction and token as 32-bit values, then the file name, then a 64-bit size
    // only when direction is 1. Any short read drops the message without reply.
    if (!ReadValue(body, direction) || !ReadValue(body, token) || !(body >> file))
        return;
    if (direction == 1 && !ReadValue(body, size))
        return;
    // One socket must never reach two transfers: a second request under a
    // live (user, token) is dropped.
    if (FindRemoteTransfer(user, token))
        return;
    // Direction 1 means the peer sends, so it is a download here; every other value is treated as
    // an upload request.
    const TransferDirection local = direction == 1 ? TD_DOWNLOAD : TD_UPLOAD;
    Start(new Transfer(this, false, local, token, user, file, std::string(), size));
}

void FileTransferManager::OnTransferResponse(std::string user, MemStream &body)
{
    uint32_t token = 0;
    if (!ReadValue(body, token))
        return;
    // The token is consumed, so subscribers keyed on (user, token) read the body from just after
    // it.
    ResponseEvent.Fire(Key(user, token), body);
}

void FileTransferManager::SendToUser(const std::string &user, int code, const MemStream &body)
{
    // Observers see each message even when there is no proxy to carry it.
    PeerMessageSent.Fire(user, code, body);
    if (PeerProxy *proxy = PeerProxy::GetInstance())
        proxy->SendToUser.Start(user, code, body);
}

void FileTransferManager::OnFileConnection(std::string user, RCPtr<Socket> socket)
{
    if (!socket)
        return;
    // With 64 connections already waiting for their token, a new one is closed before any
    // initializer is made.
    if (m_initializers.size() >= kMaxPendingFileConnections) {
        socket->Close();
        return;
    }
    auto *initializer = new RequestInitializer(this, user, socket);
    // The initializer is in the set from before Start; if Start fails it is abandoned and deleted
    // here.
    m_initializers.insert(initializer);
    if (!initializer->Start()) {
        initializer->Abandon();
        delete initializer;
    }
}

void FileTransferManager::OnFileConnectionIdentified(const std::string &user, uint32_t token, RCPtr<Socket> socket)
{
    Transfer *transfer = FindRemoteTransfer(user, token);
    // A socket goes only to a transfer that is waiting for one. A duplicate or late connection, or
    // one under an unknown token, is closed.
    if (transfer && transfer->IsAwaitingFileConnection())
        transfer->OnFileConnectionAccepted(socket);
    else if (socket)
        socket->Close();
}

bool FileTransferManager::OpenFileConnection(Transfer *transfer)
{
    // False tells the caller no replacement is set, so it opens the connection itself.
    if (!m_opener)
        return false;
    m_opener(transfer);
    return true;
}

void FileTransferManager::ForgetInitializer(RequestInitializer *initializer)
{
    m_initializers.erase(initializer);
}

void FileTransferManager::SetMaxDownloadSpeed(double kilobytesPerSecond)
{
    m_maxDownloadSpeed = kilobytesPerSecond;
    // The throttle takes the same kilobytes-per-second value that is stored and saved.
    m_downloadThrottle.SetLimit(kilobytesPerSecond);
}

void FileTransferManager::SetMaxUploadSpeed(double kilobytesPerSecond)
{
    m_maxUploadSpeed = kilobytesPerSecond;
    m_uploadThrottle.SetLimit(kilobytesPerSecond);
}

std::string FileTransferManager::Dump() const
{
    std::ostringstream out;
    out << "FileTransferManager info: \n\n";
    out << "Uploads active: " << m_uploadThrottle.GetActive() << "\n";
    out << "Max upload speed: " << m_maxUploadSpeed << "\n";
    out << "Ms. in upload time pool: " << m_uploadThrottle.GetPool() << "\n";
    out << "Downloads active: " << m_downloadThrottle.GetActive() << "\n";
    out << "Max download speed: " << m_maxDownloadSpeed << "\n";
    out << "Ms. in download time pool: " << m_downloadThrottle.GetPool() << "\n\n";
    out << "Transfers:\n\n";
    for (Transfer *transfer : m_transfers)
        out << transfer->Dump();
    return out.str();
}

void FileTransferManager::AddTransfer(Transfer *transfer)
{
    m_transfers.insert(transfer);
}

void FileTransferManager::RemoveTransfer(Transfer *transfer)
{
    m_transfers.erase(transfer);
}

void FileTransferManager::SetSaveFolder(const std::string &folder)
{
    if (folder == m_saveFolder)
        return;
    // The changing event fires with the new folder before it is stored, so its subscribers still
    // read the old one through GetSaveFolder.
    SaveFolderChangingEvent.Fire(folder);
    m_saveFolder = folder;
    SaveFolderChangedEvent.Fire(folder);
    // Every real change is saved at once.
    SavePersistent(this);
}

namespace {
bool ReadDouble(InputStream &in, double &value)
{
    uint64_t bits = 0;
    if (!ReadValue(in, bits))
        return false;
    // The double travels as its raw 8 bytes through a 64-bit integer; memcpy copies the bits
    // without converting the value.
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

bool WriteDouble(OutputStream &out, double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof value);
    return WriteValue(out, bits);
}
} // namespace

bool FileTransferManager::ReadFrom(InputStream &in)
{
    // Reading stops at the first failure; the order must match WriteTo exactly.
    const bool read = ReadValue(in, m_nextRequestNumber) && (in >> m_saveFolder) &&
                      ReadDouble(in, m_maxDownloadSpeed) && ReadDouble(in, m_maxUploadSpeed);
    // The throttles get whatever the speed fields hold even after a partial read, so limits and
    // fields stay in step.
    m_downloadThrottle.SetLimit(m_maxDownloadSpeed);
    m_uploadThrottle.SetLimit(m_maxUploadSpeed);
    return read;
}

bool FileTransferManager::WriteTo(OutputStream &out) const
{
    return WriteValue(out, m_nextRequestNumber) && (out << m_saveFolder) && WriteDouble(out, m_maxDownloadSpeed) &&
           WriteDouble(out, m_maxUploadSpeed);
}
