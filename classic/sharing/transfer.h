#pragma once

// One upload or download of one file with one user, from the local checks
// and the request/response exchange with the peer through its file
// connection ("F") and data phase to the finished file. Created only by the
// transfer engine, which numbers it, vetoes it and announces it; the queue
// follows its events. Window thread only; its data phase runs on a
// TransferThread that reaches it only through posted calls.

#include "classic/core/event.h"
#include "classic/core/memstream.h"
#include "classic/core/referencecounted.h"
#include "classic/core/socket.h"
#include "classic/core/weakref.h"
#include "classic/network/userstatusmanager.h"
#include "classic/sharing/queueentry.h"

#include <cstdint>
#include <memory>
#include <string>

class FileTransferManager;
class Process;
class TransferDataPhase;
class TransferThread;

enum TransferState : uint32_t {
    TS_NOT_YET_REQUESTED = 0,
    TS_LOCAL_DENIAL = 1,
    TS_REQUEST_ABORTED = 2,
    TS_REQUESTED = 3,
    TS_REMOTE_DENIAL = 4,
    TS_ACCEPTED = 5,
    TS_TIMED_OUT = 6,
    TS_FILE_CONNECTION_FAILED = 7,
    TS_RUNNING = 8,
    TS_TRANSFER_ABORTED = 9,
    TS_FINISHED = 10,
};

enum AbortReason : uint32_t {
    AR_NO_SAVE_FOLDER = 0,
    AR_FILE_ERROR = 1,
    AR_COMM_ERROR = 2,
    AR_LOCAL_ABORT = 3,
    AR_OPEN_CONNECTION_ERROR = 7,
    AR_RECEIVE_RESPONSE_ERROR = 8,
    AR_RECEIVE_FILE_SIZE_ERROR = 10,
    AR_RECEIVE_DENIAL_REASON_ERROR = 11,
    AR_SEND_START_OFFSET_ERROR = 12,
    AR_RECEIVE_START_OFFSET_ERROR = 13,
    AR_FILE_BLOCK_RECEIVE_ERROR = 15,
    AR_FILE_BLOCK_SEND_ERROR = 16,
};

// The answer to FileExistsEvent: what a download does with the bytes of an
// earlier attempt. A finished file that already has the final name is never
// written into nor replaced: the download lands under a free name beside it.
enum FileExistsResponse : int32_t {
    FER_RESUME = 0,        // continue the incomplete file from its end
    FER_OVERWRITE = 1,     // start the incomplete file again from 0
    FER_ABORT = 2,         // give the download up (AR_LOCAL_ABORT)
    FER_ALWAYS_RESUME = 3, // the window's own answer; never given to a transfer
};

class Transfer : public Weakable {
public:
    static constexpr uint32_t kRequestTimeoutMs = 120000;
    static constexpr uint32_t kStallCheckMs = 30000;
    static constexpr uint32_t kStallLimitMs = 60000;
    static constexpr uint32_t kProgressIntervalMs = 500;
    static constexpr const char *kRemoteFileError = "Remote file error";

    // For a download the file is the peer's path; for an upload the local
    // path as the peer asked for it. Joins the engine's transfers and
    // schedules the request timeout.
    Transfer(FileTransferManager *engine, bool initiatedLocally, TransferDirection direction, uint32_t token,
             const std::string &user, const std::string &file, const std::string &relativePath, uint64_t size);
    ~Transfer() override;
    Transfer(const Transfer &) = delete;
    Transfer &operator=(const Transfer &) = delete;

    bool IsInitiatedLocally() const { return m_initiatedLocally; }
    TransferDirection GetDirection() const { return m_direction; }
    uint32_t GetToken() const { return m_token; }
    const std::string &GetUser() const { return m_user; }
    const std::string &GetLocalPath() const { return m_localPath; }
    const std::string &GetRemotePath() const { return m_remotePath; }
    const std::string &GetRelativePath() const { return m_relativePath; }
    void SetRelativePath(const std::string &path) { m_relativePath = path; }
    // The file actually read (uploads, after links are resolved) or written
    // (downloads: the incomplete file).
    const std::string &GetIncompletePath() const { return m_incompletePath; }
    uint64_t GetSize() const { return m_size; }
    uint64_t GetResumeOffset() const { return m_resumeOffset; }
    // Bytes present at the receiver or sent, the resume offset included;
    // live while the data phase runs.
    uint64_t GetBytesDone() const;
    // Remaining bytes over the speed; with no speed yet, the remaining
    // bytes themselves.
    int64_t GetSecondsLeft() const;
    uint32_t GetSecondsElapsed() const;
    // For a download that found an earlier attempt: which file exists, the
    // incomplete one (with GetResumeOffset bytes) and/or the final one.
    bool IncompleteFileExisted() const { return m_incompleteExisted; }
    bool FinalFileExisted() const { return m_finalExisted; }
    RCPtr<Socket> GetSocket() const { return m_socket; }
    bool IsAwaitingFileConnection() const { return m_lastPostedState == TS_ACCEPTED && !m_socket; }
    TransferState GetState() const { return m_state; }
    AbortReason GetAbortReason() const { return m_abortReason; }
    const std::string &GetDenialReason() const { return m_denialReason; }
    bool IsClosed() const { return m_closed; }
    // Bytes per second of the last speed sample of the data phase.
    uint32_t GetSpeed() const;
    void SetSpeed(uint32_t speed) { m_speed = speed; }

    void Initiate();
    // The first reason wins.
    void Deny(const std::string &reason);
    bool IsDenied() const { return !m_permitted; }
    // States 0, 3, 5 and 8.
    bool IsActive() const { return IsActiveState(m_state); }
    static bool IsActiveState(TransferState state);
    void SetState(TransferState state);
    // The change happens on a later turn of the window thread.
    void PostState(TransferState state);
    void Abort();
    // Closes the file connection and asks the data phase to stop (it then
    // ends with AR_LOCAL_ABORT or its socket error).
    void Stop();
    void OnResponse(MemStream &body);
    void OnRequestTimeout();

    // The file connection: opened by this side after the peer accepted our
    // request, or accepted by the engine for a request we answered.
    void OnFileConnectionOpened(bool success, Process *process);
    void OnFileConnectionAccepted(RCPtr<Socket> socket);
    // Starts the data phase once the transfer is accepted and connected.
    void OnConnected();
    // Shuts a running connection down when neither the exchange nor any
    // block has moved for kStallLimitMs (now: a tick count).
    void CheckStalled();
    void CheckStalledAt(uint32_t now);
    // The data phase's end, on the window thread.
    void OnDataPhaseEnded(bool success, AbortReason reason);
    void AbortWithReason(AbortReason reason);
    // Completion: moves a finished download into place under a free name.
    void Finish();
    void NotifyProgress();
    // The diagnostics text of the transfer.
    std::string Dump() const;
    static const char *AbortReasonName(AbortReason reason);
    static const char *StateName(TransferState state);
    // The text after the last backslash (one trailing backslash ignored).
    static std::string GetFileNameOf(const std::string &path);

    // (transfer, new state, old state).
    event3<Transfer *, TransferState, TransferState> StateChangedEvent;
    keyed_event2<TransferState, Transfer *, TransferState> StateEvent;
    event2<Transfer *, uint64_t> SizeEvent;
    // At most once per kProgressIntervalMs while bytes move.
    event1<Transfer *> ProgressEvent;
    // A download found an earlier attempt (see IncompleteFileExisted and
    // FinalFileExisted). The answer is preset to FER_RESUME; a subscriber
    // may change it before returning.
    event2<Transfer *, FileExistsResponse &> FileExistsEvent;
    event1<Transfer *> AbortedEvent;
    event1<Transfer *> DestroyedEvent;

private:
    void SendDenial(const std::string &reason);
    void Fail(AbortReason reason, bool post);
    bool PrepareDownload();
    // Creates the incomplete file's folder (and, for an empty file, the
    // file): the size-0 paths need no connection.
    bool OpenFile();
    void StartWithoutConnection();
    void StopThread();
    void OnShutdown(FileTransferManager *engine);

    FileTransferManager *m_engine;
    bool m_initiatedLocally;
    TransferDirection m_direction;
    uint32_t m_token;
    std::string m_user;
    std::string m_localPath;
    std::string m_remotePath;
    std::string m_relativePath;
    std::string m_incompletePath;
    uint64_t m_size;
    uint64_t m_resumeOffset = 0;
    TransferState m_state = TS_NOT_YET_REQUESTED;
    TransferState m_lastPostedState = TS_NOT_YET_REQUESTED;
    AbortReason m_abortReason = AR_COMM_ERROR;
    std::string m_denialReason;
    bool m_permitted = true;
    bool m_closed = false;
    bool m_stopRequested = false;
    uint32_t m_speed = 0;
    uint64_t m_bytesDone = 0;
    uint32_t m_startTick = 0;
    uint32_t m_lastProgressTick = 0;
    bool m_incompleteExisted = false;
    bool m_finalExisted = false;
    bool m_stallCheckArmed = false;
    // An upload's unacknowledged bytes at the previous stall check.
    int64_t m_lastUnacknowledged = -1;
    int64_t m_lastWritten = -1;
    RCPtr<Socket> m_socket;
    std::shared_ptr<TransferDataPhase> m_phase;
    TransferThread *m_thread = nullptr;
    WeakRef m_threadRef;
    TrackedUserRef m_trackedUser;
};
