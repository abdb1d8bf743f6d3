#include "classic/sharing/transfer.h"

#include "classic/core/functor.h"
#include "classic/core/threadpump.h"
#include "classic/platform/files.h"
#include "classic/sharing/filetransfermanager.h"
#include "classic/sharing/transferpaths.h"

Transfer::Transfer(FileTransferManager *engine, bool initiatedLocally, TransferDirection direction, uint32_t token,
                   const std::string &user, const std::string &file, const std::string &relativePath, uint64_t size)
    : m_engine(engine), m_initiatedLocally(initiatedLocally), m_direction(direction), m_token(token), m_user(user),
      m_relativePath(relativePath), m_size(size)
{
    if (direction == TD_DOWNLOAD) {
        m_remotePath = file;
        m_localPath = GetFileNameOf(file);
    } else {
        m_localPath = file;
    }
    if (m_engine) {
        m_engine->AddTransfer(this);
        m_engine->ShutdownEvent.Connect(this, &Transfer::OnShutdown);
    }
    if (ThreadPump *pump = GetApplicationPump())
        pump->Schedule(new member_call0<Transfer>(this, &Transfer::OnRequestTimeout), kRequestTimeoutMs, false);
    if (UserStatusManager *statuses = UserStatusManager::GetInstance())
        m_trackedUser = statuses->TrackUser(user);
}

Transfer::~Transfer()
{
    m_stopRequested = true;
    DestroyedEvent.Fire(this);
    if (m_engine)
        m_engine->RemoveTransfer(this);
}

std::string Transfer::GetFileNameOf(const std::string &path)
{
    std::string name = path;
    if (!name.empty() && name.back() == '\\')
        name.pop_back();
    const size_t cut = name.rfind('\\');
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

bool Transfer::IsActiveState(TransferState state)
{
    return state == TS_NOT_YET_REQUESTED || state == TS_REQUESTED || state == TS_ACCEPTED || state == TS_RUNNING;
}

const char *Transfer::StateName(TransferState state)
{
    static const char *const names[] = {
        "TS_NOT_YET_REQUESTED", "TS_LOCAL_DENIAL",     "TS_REQUEST_ABORTED", "TS_REQUESTED",
        "TS_REMOTE_DENIAL",     "TS_ACCEPTED",         "TS_TIMED_OUT",       "TS_FILE_CONNECTION_FAILED",
        "TS_RUNNING",           "TS_TRANSFER_ABORTED", "TS_FINISHED"};
    return state <= TS_FINISHED ? names[state] : "";
}

void Transfer::Deny(const std::string &reason)
{
    if (!m_permitted)
        return;
    m_permitted = false;
    m_denialReason = reason;
}

void Transfer::SetState(TransferState state)
{
    const bool wasActive = IsActive();
    const TransferState old = m_state;
    m_state = state;
    if (m_closed)
        return;
    WeakRef self(this);
    StateEvent.Fire(state, this, state);
    if (!self.IsAlive())
        return;
    StateChangedEvent.Fire(this, state, old);
    if (!self.IsAlive())
        return;
    if (wasActive && !IsActive())
        Abort();
}

void Transfer::PostState(TransferState state)
{
    m_lastPostedState = state;
    if (ThreadPump *pump = GetApplicationPump())
        pump->Post(new member_call1<Transfer, TransferState>(this, &Transfer::SetState, state));
}

void Transfer::Abort()
{
    if (m_closed)
        return;
    m_stopRequested = true;
    WeakRef self(this);
    AbortedEvent.Fire(this);
    if (!self.IsAlive())
        return;
    SetState(TS_TRANSFER_ABORTED);
    if (!self.IsAlive())
        return;
    m_closed = true;
    if (ThreadPump *pump = GetApplicationPump())
        pump->Post(new delete_call<Transfer>(this));
}

void Transfer::OnShutdown(FileTransferManager *)
{
    m_engine->RemoveTransfer(this);
    m_engine = nullptr;
    delete this;
}

void Transfer::SendDenial(const std::string &reason)
{
    MemStream body;
    WriteValue(body, m_token);
    WriteValue(body, uint8_t(0));
    body << reason;
    if (m_engine)
        m_engine->SendToUser(m_user, FileTransferManager::PM_TRANSFER_RESPONSE, body);
}

void Transfer::Fail(AbortReason reason, bool post)
{
    m_abortReason = reason;
    if (post)
        PostState(TS_REQUEST_ABORTED);
    else
        SetState(TS_REQUEST_ABORTED);
}

bool Transfer::PrepareDownload()
{
    const std::string saveFolder = m_engine ? m_engine->GetSaveFolder() : std::string();
    std::string local, incomplete;
    if (!TransferPaths::BuildDownloadPaths(saveFolder, m_relativePath, m_remotePath, local, incomplete))
        return false;
    m_localPath = local;
    m_incompletePath = incomplete;
    // Only the incomplete file this client wrote is continued; a file that
    // already has the final name is never written into (the finished
    // download takes a free name instead).
    plat::FileStatus status;
    m_resumeOffset = plat::StatPath(m_incompletePath, &status) && !status.isFolder ? status.size : 0;
    return true;
}

void Transfer::Initiate()
{
    if (m_closed)
        return;
    WeakRef self(this);
    if (!m_permitted) {
        if (!m_initiatedLocally)
            SendDenial(m_denialReason);
        SetState(TS_LOCAL_DENIAL);
        return;
    }
    if (m_direction == TD_UPLOAD) {
        std::string realPath;
        plat::FileStatus status;
        if (m_engine)
            realPath = m_engine->ResolveUploadSource(m_localPath);
        if (realPath.empty() || !plat::StatPath(realPath, &status) || status.isFolder) {
            if (!m_initiatedLocally)
                SendDenial(kRemoteFileError);
            Fail(AR_FILE_ERROR, false);
            return;
        }
        m_incompletePath = realPath;
        m_size = status.size;
        SizeEvent.Fire(this, m_size);
        if (!self.IsAlive())
            return;
    } else if (!PrepareDownload()) {
        if (!m_initiatedLocally)
            SendDenial(kRemoteFileError);
        Fail(m_engine && m_engine->GetSaveFolder().empty() ? AR_NO_SAVE_FOLDER : AR_FILE_ERROR, false);
        return;
    }
    MemStream body;
    if (m_initiatedLocally) {
        WriteValue(body, static_cast<uint32_t>(m_direction));
        WriteValue(body, m_token);
        body << (m_direction == TD_UPLOAD ? m_localPath : m_remotePath);
        if (m_direction == TD_UPLOAD)
            WriteValue(body, m_size);
        if (m_engine) {
            m_engine->SendToUser(m_user, FileTransferManager::PM_TRANSFER_REQUEST, body);
            m_engine->ResponseEvent.Connect(this, &Transfer::OnResponse, FileTransferManager::Key(m_user, m_token));
        }
        PostState(TS_REQUESTED);
    } else {
        WriteValue(body, m_token);
        WriteValue(body, uint8_t(1));
        if (m_direction == TD_UPLOAD)
            WriteValue(body, m_size);
        if (m_engine)
            m_engine->SendToUser(m_user, FileTransferManager::PM_TRANSFER_RESPONSE, body);
        PostState(TS_ACCEPTED);
    }
}

void Transfer::OnResponse(MemStream &body)
{
    uint8_t accepted = 0;
    if (!ReadValue(body, accepted)) {
        Fail(AR_RECEIVE_RESPONSE_ERROR, true);
        return;
    }
    if (accepted == 0) {
        std::string reason;
        if (!(body >> reason)) {
            Fail(AR_RECEIVE_DENIAL_REASON_ERROR, true);
            return;
        }
        m_denialReason = reason;
        PostState(TS_REMOTE_DENIAL);
        return;
    }
    if (m_direction == TD_DOWNLOAD) {
        uint64_t size = 0;
        if (!ReadValue(body, size)) {
            Fail(AR_RECEIVE_FILE_SIZE_ERROR, true);
            return;
        }
        m_size = size;
        WeakRef self(this);
        SizeEvent.Fire(this, m_size);
        if (!self.IsAlive())
            return;
    }
    PostState(TS_ACCEPTED);
}

void Transfer::OnRequestTimeout()
{
    if (m_state == TS_NOT_YET_REQUESTED || m_state == TS_REQUESTED || m_state == TS_ACCEPTED)
        SetState(TS_TIMED_OUT);
}
