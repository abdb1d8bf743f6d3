/*
 * Runs one upload or download from request to end. Initiate sends a request or an answer,
 * OnResponse handles the peer's reply, and a file connection arrives through
 * OnFileConnectionOpened or OnFileConnectionAccepted. OnConnected then runs a TransferDataPhase on
 * a TransferThread, whose end comes back through OnDataPhaseEnded to Finish or AbortWithReason.
 * Every state change goes through SetState, which fires events that may delete the transfer;
 * leaving the active states leads to Abort, which posts the deletion to the application pump.
 * PostState records the intended state in m_lastPostedState at once, and the later connection
 * steps check that value.
 */
#include "classic/sharing/transfer.h"

#include "classic/core/functor.h"
#include "classic/core/paths.h"
#include "classic/core/threadpump.h"
#include "classic/network/peerconnector.h"
#include "classic/network/peerconnectprocess.h"
#include "classic/platform/files.h"
#include "classic/platform/net.h"
#include "classic/platform/tick.h"
#include "classic/sharing/filetransfermanager.h"
#include "classic/sharing/transferdataphase.h"
#include "classic/sharing/transferpaths.h"
#include "classic/sharing/transferthread.h"

#include <cstdio>
#include <sstream>

// A download keeps the peer's path and, until PrepareDownload builds the real target, uses its
// last segment as the local name. An upload treats file as the requested local path.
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
    // The request timeout is scheduled once here; OnRequestTimeout ignores it once the transfer is
    // running or has ended.
    if (ThreadPump *pump = GetApplicationPump())
        pump->Schedule(new member_call0<Transfer>(this, &Transfer::OnRequestTimeout), kRequestTimeoutMs, false);
    if (UserStatusManager *statuses = UserStatusManager::GetInstance())
        m_trackedUser = statuses->TrackUser(user);
}

// The stop flag is set before StopThread so the data phase sees it. DestroyedEvent fires while the
// engine still lists the transfer.
Transfer::~Transfer()
{
    m_stopRequested = true;
    StopThread();
    DestroyedEvent.Fire(this);
    if (m_engine)
        m_engine->RemoveTransfer(this);
    if (m_socket)
        m_socket->Close();
}

// Cancels the data phase and closes the socket so a blocked read or write returns, then stops the
// thread. Both thread pointers are cleared either way.
void Transfer::StopThread()
{
    if (m_phase)
        m_phase->RequestStop();
    if (m_threadRef.IsAlive() && m_thread) {
        m_thread->Cancel();
        // A blocked read or write ends with the connection.
        if (m_socket)
            m_socket->Close();
        m_thread->Stop();
    }
    m_thread = nullptr;
    m_threadRef = WeakRef();
}

// While a data phase exists its live count is read; otherwise the count stored at the phase's end
// or set in OpenFile is returned.
uint64_t Transfer::GetBytesDone() const
{
    return m_phase ? m_phase->GetBytesDone() : m_bytesDone;
}

uint32_t Transfer::GetSpeed() const
{
    return m_phase ? m_phase->GetSpeed() : m_speed;
}

int64_t Transfer::GetSecondsLeft() const
{
    const uint64_t done = GetBytesDone();
    // Bytes left never go below zero. For example, with 10,000 bytes left at 2,500 bytes per
    // second, 4 seconds remain.
    const uint64_t left = m_size > done ? m_size - done : 0;
    const uint32_t speed = GetSpeed();
    if (speed == 0)
        return static_cast<int64_t>(static_cast<uint32_t>(left));
    return static_cast<int64_t>(left / speed);
}

uint32_t Transfer::GetSecondsElapsed() const
{
    // Zero until OpenFile sets the start tick. The unsigned subtraction stays correct across a
    // wrap of the tick counter.
    return m_startTick == 0 ? 0 : (plat::TickCount() - m_startTick) / 1000;
}

// Takes the part after the last backslash, after dropping one trailing backslash:
// "C:\\Music\\song.mp3" gives "song.mp3", "x\\" gives "x", and a name with no backslash comes back
// whole.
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
    // These four states come before any end; every other state is final.
    return state == TS_NOT_YET_REQUESTED || state == TS_REQUESTED || state == TS_ACCEPTED || state == TS_RUNNING;
}

const char *Transfer::StateName(TransferState state)
{
    static const char *const names[] = {
        "TS_NOT_YET_REQUESTED", "TS_LOCAL_DENIAL",     "TS_REQUEST_ABORTED", "TS_REQUESTED",
        "TS_REMOTE_DENIAL",     "TS_ACCEPTED",         "TS_TIMED_OUT",       "TS_FILE_CONNECTION_FAILED",
        "TS_RUNNING",           "TS_TRANSFER_ABORTED", "TS_FINISHED"};
    // Indexed by the enum value, so the names must follow the enum's order; a value past
    // TS_FINISHED gives "".
    return state <= TS_FINISHED ? names[state] : "";
}

// Only the first denial is kept; later calls change neither the flag nor the reason.
void Transfer::Deny(const std::string &reason)
{
    if (!m_permitted)
        return;
    m_permitted = false;
    m_denialReason = reason;
}

// The state is stored even after the transfer has closed, but then no events fire. Each event may
// delete the transfer, so the weak reference is checked after each one. Leaving the active states
// hands over to Abort.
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

// m_lastPostedState changes at once, while the SetState call waits for a pump turn. OnConnected
// and OnFileConnectionAccepted rely on this to see TS_ACCEPTED before the posted change has run.
void Transfer::PostState(TransferState state)
{
    m_lastPostedState = state;
    if (ThreadPump *pump = GetApplicationPump())
        pump->Post(new member_call1<Transfer, TransferState>(this, &Transfer::SetState, state));
}

// Reached from SetState when an active transfer ends; by then the state has already left the
// active states, so the SetState here does not call Abort again. The data thread is cancelled but
// not waited for.
void Transfer::Abort()
{
    if (m_closed)
        return;
    m_stopRequested = true;
    if (m_phase)
        m_phase->RequestStop();
    if (m_threadRef.IsAlive() && m_thread) {
        m_thread->Cancel();
        if (m_socket)
            m_socket->Close();
    }
    WeakRef self(this);
    AbortedEvent.Fire(this);
    if (!self.IsAlive())
        return;
    SetState(TS_TRANSFER_ABORTED);
    if (!self.IsAlive())
        return;
    // Once closed, later SetState calls fire nothing, and Abort and Stop return at once.
    m_closed = true;
    // The destructor waits for a data phase still running; its connection
    // is closed by then, so the wait is short.
    if (ThreadPump *pump = GetApplicationPump())
        pump->Post(new delete_call<Transfer>(this));
}

// Does not end the transfer itself: it asks the data phase to stop, or posts a local abort, and
// the state changes when that runs.
void Transfer::Stop()
{
    if (m_closed)
        return;
    m_stopRequested = true;
    if (m_phase)
        m_phase->RequestStop();
    const bool phaseRunning = m_threadRef.IsAlive() && m_thread;
    if (phaseRunning)
        m_thread->Cancel();
    if (m_socket)
        m_socket->Close();
    // A running data phase ends by itself now and reports it. Before the
    // data phase nothing would: the transfer ends on a later turn, through
    // its own states, as a local abort.
    if (!phaseRunning && IsActive()) {
        if (ThreadPump *pump = GetApplicationPump())
            pump->Post(new member_call1<Transfer, AbortReason>(this, &Transfer::AbortWithReason, AR_LOCAL_ABORT));
    }
}

// The engine is shutting down. m_engine is cleared before delete so the destructor does not call
// RemoveTransfer a second time.
void Transfer::OnShutdown(FileTransferManager *)
{
    m_engine->RemoveTransfer(this);
    m_engine = nullptr;
    delete this;
}

// A zero flag after the token marks a denial, followed by the reason; OnResponse reads this same
// layout when accepted is 0.
void Transfer::SendDenial(const std::string &reason)
{
    MemStream body;
    WriteValue(body, m_token);
    WriteValue(body, uint8_t(0));
    body << reason;
    if (m_engine)
        m_engine->SendToUser(m_user, FileTransferManager::PM_TRANSFER_RESPONSE, body);
}

// post chooses whether the state change runs now or on a later pump turn; OnResponse posts, and
// Initiate sets it directly.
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
    // With no engine the save folder is empty, and BuildDownloadPaths then refuses.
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
    m_incompleteExisted = plat::StatPath(m_incompletePath, &status) && !status.isFolder;
    // The resume offset is the size of the earlier incomplete file; for example, 4096 bytes
    // already there start the download at 4096.
    m_resumeOffset = m_incompleteExisted ? status.size : 0;
    plat::FileStatus final;
    m_finalExisted = plat::StatPath(m_localPath, &final) && !final.isFolder;
    return true;
}

bool Transfer::OpenFile()
{
    if (m_direction == TD_UPLOAD) {
        // The file itself is opened by the data phase, once the downloader
        // has said where to begin.
        m_resumeOffset = 0;
    } else {
        // The target folder is created on demand; a failure aborts before any connection is used.
        if (!CreateFolderPath(GetParentFolder(m_incompletePath))) {
            AbortWithReason(AR_FILE_ERROR);
            return false;
        }
        // An empty download writes no block, so an empty incomplete file is made for Finish to
        // move into place.
        if (m_size == 0) {
            std::FILE *file = plat::OpenFile(m_incompletePath, "wb");
            if (!file || std::fclose(file) != 0) {
                AbortWithReason(AR_FILE_ERROR);
                return false;
            }
        }
    }
    // Both directions count their time from here: the transfers window's
    // "Time Elapsed", and the stall check before the first block has gone.
    m_bytesDone = m_resumeOffset;
    // Both ticks start equal, so the first progress report waits a full interval.
    m_startTick = m_lastProgressTick = plat::TickCount();
    return true;
}

void Transfer::StartWithoutConnection()
{
    // An empty file needs no connection: both sides finish at once.
    if (!OpenFile())
        return;
    // Finish runs on a later turn, after the posted state change to accepted.
    if (ThreadPump *pump = GetApplicationPump())
        pump->Post(new member_call0<Transfer>(this, &Transfer::Finish));
}

void Transfer::Initiate()
{
    if (m_closed)
        return;
    WeakRef self(this);
    // A denied transfer tells a remote requester why, then ends as a local denial.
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
            realPath = m_engine->ResolveUploadSource(m_user, m_localPath);
        if (realPath.empty() || !plat::StatPath(realPath, &status) || status.isFolder) {
            if (!m_initiatedLocally)
                SendDenial(kRemoteFileError);
            Fail(AR_FILE_ERROR, false);
            return;
        }
        m_incompletePath = realPath;
        // The size comes from the file system, not from the request.
        m_size = status.size;
        SizeEvent.Fire(this, m_size);
        if (!self.IsAlive())
            return;
    } else if (!PrepareDownload()) {
        if (!m_initiatedLocally)
            SendDenial(kRemoteFileError);
        // An empty save folder is reported as its own reason; any other refusal counts as a file
        // error.
        Fail(m_engine && m_engine->GetSaveFolder().empty() ? AR_NO_SAVE_FOLDER : AR_FILE_ERROR, false);
        return;
    } else if (m_incompleteExisted || m_finalExisted) {
        // Listeners may change the answer; if none does, the download resumes.
        FileExistsResponse answer = FER_RESUME;
        FileExistsEvent.Fire(this, answer);
        // A listener may delete or close the transfer.
        if (!self.IsAlive() || m_closed)
            return;
        if (answer == FER_ABORT) {
            // The abort is posted, as in Stop, so it happens on a later turn through the
            // transfer's own states.
            if (ThreadPump *pump = GetApplicationPump())
                pump->Post(new member_call1<Transfer, AbortReason>(this, &Transfer::AbortWithReason, AR_LOCAL_ABORT));
            return;
        }
        // Overwriting starts from byte 0; the move at the end still never replaces the existing
        // final file.
        if (answer == FER_OVERWRITE)
            m_resumeOffset = 0;
    }
    MemStream body;
    // A local request carries direction, token and path, plus the size for an upload. The reply is
    // routed back by user and token.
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
        // Accepting a remote request sends flag 1, plus the size for an upload.
        WriteValue(body, m_token);
        WriteValue(body, uint8_t(1));
        if (m_direction == TD_UPLOAD)
            WriteValue(body, m_size);
        if (m_engine)
            m_engine->SendToUser(m_user, FileTransferManager::PM_TRANSFER_RESPONSE, body);
        PostState(TS_ACCEPTED);
        // With a size, the peer now connects and the engine hands the
        // connection over (IsAwaitingFileConnection).
        if (m_size == 0)
            StartWithoutConnection();
    }
}

// Reads the reply that Initiate subscribed to. Any read failure ends the request with a reason for
// that step.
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
    // A download learns its size only from the peer's acceptance.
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
    if (m_size == 0) {
        StartWithoutConnection();
        return;
    }
    // The engine may supply the file connection; if it does not, the peer connector opens one.
    if (m_engine && m_engine->OpenFileConnection(this))
        return;
    PeerConnector *connector = PeerConnector::GetInstance();
    if (!connector) {
        m_abortReason = AR_OPEN_CONNECTION_ERROR;
        PostState(TS_REQUEST_ABORTED);
        return;
    }
    // The connect process reports back through OnFileConnectionOpened.
    PeerConnectProcess *process = connector->Connect(m_user, "F");
    process->Finished.Connect(this, &Transfer::OnFileConnectionOpened);
    process->Start();
}

void Transfer::OnFileConnectionOpened(bool success, Process *process)
{
    RCPtr<Socket> socket;
    if (success && process)
        socket = static_cast<PeerConnectProcess *>(process)->GetSocket();
    // A failed or empty connection aborts the request directly, without going through the pump.
    if (!socket) {
        m_abortReason = AR_OPEN_CONNECTION_ERROR;
        SetState(TS_REQUEST_ABORTED);
        return;
    }
    OnFileConnectionAccepted(socket);
}

void Transfer::OnFileConnectionAccepted(RCPtr<Socket> socket)
{
    // A second connection for a transfer that has one starts nothing.
    if (m_socket || m_closed || m_lastPostedState != TS_ACCEPTED) {
        // A refused socket is closed unless it is the one already held.
        if (socket && socket != m_socket)
            socket->Close();
        return;
    }
    m_socket = socket;
    OnConnected();
}

void Transfer::OnConnected()
{
    // A transfer stopped while it waited for its connection ends without
    // moving a byte.
    if (m_lastPostedState != TS_ACCEPTED || m_closed || !m_socket || m_stopRequested)
        return;
    // Posting TS_RUNNING makes m_lastPostedState differ from TS_ACCEPTED, so a repeated call
    // returns at the first check.
    PostState(TS_RUNNING);
    if (!OpenFile())
        return;
    // CheckStalledAt does nothing unless this flag is set; it clears the flag after it cuts a
    // stalled connection.
    m_stallCheckArmed = true;
    if (ThreadPump *pump = GetApplicationPump())
        pump->Schedule(new member_call0<Transfer>(this, &Transfer::CheckStalled), kStallCheckMs, true);

    TransferDataPhase::Params params;
    params.direction = m_direction;
    params.sendToken = m_initiatedLocally;
    params.token = m_token;
    params.size = m_size;
    // An upload's start offset comes from the downloader during the data phase.
    params.resumeOffset = m_direction == TD_DOWNLOAD ? m_resumeOffset : 0;
    params.filePath = m_incompletePath;
    // Progress goes to the window thread at most every few hundred ms; the
    // transfer outlives its thread, so the bound call is safe to build.
    uint32_t lastPost = plat::TickCount();
    // Runs on the data thread and posts at most once every half interval. NotifyProgress then
    // keeps ProgressEvent to at most one per full interval.
    params.onBlock = [this, lastPost](uint64_t) mutable {
        const uint32_t now = plat::TickCount();
        if (now - lastPost < kProgressIntervalMs / 2)
            return;
        lastPost = now;
        if (ThreadPump *pump = GetApplicationPump())
            pump->Post(new member_call0<Transfer>(this, &Transfer::NotifyProgress));
    };
    m_phase = std::make_shared<TransferDataPhase>(params, m_engine ? m_engine->GetThrottle(m_direction) : nullptr);
    auto *thread = new TransferThread(this, m_socket, m_phase,
                                      m_engine ? m_engine->GetUploadSettleMs() : TransferThread::kUploadSettleMs);
    m_thread = thread;
    m_threadRef = thread;
    // If the thread fails to start, it is deleted and the transfer aborts as a file error.
    if (!thread->Start()) {
        m_thread = nullptr;
        m_threadRef = WeakRef();
        delete thread;
        AbortWithReason(AR_FILE_ERROR);
    }
}

void Transfer::CheckStalled()
{
    CheckStalledAt(plat::TickCount());
}

// A stall is at least kStallLimitMs since the data phase's last activity, or since the start if it
// has none. An upload also counts as moving while its unacknowledged queue or its written count
// changes between checks.
void Transfer::CheckStalledAt(uint32_t now)
{
    if (!m_stallCheckArmed || m_state != TS_RUNNING || !m_phase)
        return;
    uint32_t last = m_phase->GetLastActivity();
    if (last == 0)
        last = m_startTick;
    // An upload may wait long in one write while the kernel holds more
    // than a slow reader takes in a minute; as long as the queue of bytes
    // the reader has not taken changes between two checks, or a write
    // ended since the last one, bytes move. The queue alone can look still
    // when the writer refills it to the level it had.
    const bool upload = m_direction == TD_UPLOAD;
    const int64_t unacknowledged = upload && m_socket ? m_socket->GetUnacknowledgedBytes() : int64_t(-1);
    const int64_t written = upload ? static_cast<int64_t>(m_phase->GetBytesDone()) : int64_t(-1);
    // The previous values start below zero, so the first check only records them. A download has
    // -1 in both and never counts here.
    const bool readerTook =
        (unacknowledged > 0 && m_lastUnacknowledged >= 0 && unacknowledged != m_lastUnacknowledged) ||
        (written >= 0 && m_lastWritten >= 0 && written != m_lastWritten);
    m_lastUnacknowledged = unacknowledged;
    m_lastWritten = written;
    if (now - last < kStallLimitMs || readerTook)
        return;
    m_stallCheckArmed = false;
    // Shutting down both directions makes the blocked data phase fail and report its end. The flag
    // above keeps this to one shutdown.
    if (m_socket)
        m_socket->Shutdown(plat::net::SD_BOTH);
}

void Transfer::OnDataPhaseEnded(bool success, AbortReason reason)
{
    // The thread is ending, so both pointers are cleared before any state change.
    m_thread = nullptr;
    m_threadRef = WeakRef();
    if (m_phase) {
        // Final figures are copied from the data phase before it is finished, so the getters keep
        // returning them.
        m_bytesDone = m_phase->GetBytesDone();
        m_speed = m_phase->GetSpeed();
        if (m_direction == TD_UPLOAD)
            m_resumeOffset = m_phase->GetResumeOffset();
    }
    if (success)
        Finish();
    else
        AbortWithReason(reason);
}

void Transfer::AbortWithReason(AbortReason reason)
{
    // Only an active transfer can be aborted; later calls do nothing.
    if (!IsActive())
        return;
    m_stopRequested = true;
    m_abortReason = reason;
    SetState(TS_TRANSFER_ABORTED);
}

void Transfer::Finish()
{
    if (!IsActive())
        return;
    if (m_direction == TD_DOWNLOAD) {
        // Never over an existing file, never for ever: a name that is taken
        // gives "name (1).ext"; a move that fails leaves the incomplete
        // file for a retry and reports the failure.
        std::string placed;
        // A failed move leaves the incomplete file in place for a later attempt.
        if (!TransferPaths::MoveIntoPlace(m_incompletePath, m_localPath, placed)) {
            AbortWithReason(AR_FILE_ERROR);
            return;
        }
        // The final name may carry a number, such as "song (1).mp3", when the name was taken.
        m_localPath = placed;
    }
    if (m_socket)
        m_socket->Close();
    // The count is shown as complete whatever the data phase last reported.
    m_bytesDone = m_size;
    SetState(TS_FINISHED);
}

void Transfer::NotifyProgress()
{
    if (m_closed)
        return;
    const uint32_t now = plat::TickCount();
    // Reports only when strictly more than kProgressIntervalMs has passed since the last report or
    // since OpenFile.
    if (now - m_lastProgressTick <= kProgressIntervalMs)
        return;
    m_lastProgressTick = now;
    ProgressEvent.Fire(this);
}

const char *Transfer::AbortReasonName(AbortReason reason)
{
    static const char *const names[] = {"AR_NO_SAVE_FOLDER",
                                        "AR_FILE_ERROR",
                                        "AR_COMM_ERROR",
                                        "AR_LOCAL_ABORT",
                                        "AR_SEND_DENIAL_ERROR",
                                        "AR_SEND_REQUEST_ERROR",
                                        "AR_SEND_RESPONSE_ERROR",
                                        "AR_OPEN_CONNECTION_ERROR",
                                        "AR_RECEIVE_RESPONSE_ERROR",
                                        "AR_RECEIVE_REQUEST_NUMBER_ERROR",
                                        "AR_RECEIVE_FILE_SIZE_ERROR",
                                        "AR_RECEIVE_DENIAL_REASON_ERROR",
                                        "AR_SEND_START_OFFSET_ERROR",
                                        "AR_RECEIVE_START_OFFSET_ERROR",
                                        "AR_SOCKET_CLOSED_ERROR",
                                        "AR_FILE_BLOCK_RECEIVE_ERROR",
                                        "AR_FILE_BLOCK_SEND_ERROR"};
    // Indexed by the enum value: 17 names, indexes 0 to 16, with "" beyond them.
    return reason <= 16 ? names[reason] : "";
}

// Builds a multi-line text description for diagnostics. A denial adds its reason and an abort adds
// the abort reason name.
std::string Transfer::Dump() const
{
    std::ostringstream out;
    out << "Transfer\n";
    out << (m_initiatedLocally ? "   Initiated locally\n" : "   Initiated by remote\n");
    out << (m_direction == TD_UPLOAD ? "   Outgoing\n" : "   Incoming\n");
    out << "   User: " << m_user << "\n";
    out << "   Local file: " << m_localPath << "\n";
    out << "   Remote file: " << m_remotePath << "\n";
    out << "   Relative path: " << m_relativePath << "\n";
    out << "   State: ";
    if (m_state == TS_LOCAL_DENIAL || m_state == TS_REMOTE_DENIAL)
        out << StateName(m_state) << " (" << m_denialReason << ")";
    else if (m_state == TS_TRANSFER_ABORTED)
        out << StateName(m_state) << " (" << AbortReasonName(m_abortReason) << ")";
    else
        out << StateName(m_state);
    out << "\n";
    if (m_socket)
        out << "   Socket: " << m_socket->GetSerial() << " (" << m_socket->Describe() << ")\n";
    else
        out << "   No socket\n";
    out << "\n";
    return out.str();
}

void Transfer::OnRequestTimeout()
{
    // The timeout applies only before the data phase runs; a running or ended transfer ignores it.
    if (m_state != TS_NOT_YET_REQUESTED && m_state != TS_REQUESTED && m_state != TS_ACCEPTED)
        return;
    if (m_socket)
        m_socket->Shutdown(plat::net::SD_BOTH);
    if (m_threadRef.IsAlive() && m_thread)
        m_thread->Cancel();
    // TS_TIMED_OUT leaves the active states, so SetState hands over to Abort.
    SetState(TS_TIMED_OUT);
}
