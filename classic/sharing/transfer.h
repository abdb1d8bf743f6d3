#pragma once

// One upload or download of one file with one user, from the local checks
// and the request/response exchange with the peer up to the moment its
// file connection is wanted. Created only by the transfer engine, which
// numbers it, vetoes it and announces it; the queue follows its events.
// Window thread only.

#include "classic/core/event.h"
#include "classic/core/memstream.h"
#include "classic/core/weakref.h"
#include "classic/network/userstatusmanager.h"
#include "classic/sharing/queueentry.h"

#include <cstdint>
#include <string>

class FileTransferManager;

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

class Transfer : public Weakable {
public:
    static constexpr uint32_t kRequestTimeoutMs = 120000;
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
    TransferState GetState() const { return m_state; }
    AbortReason GetAbortReason() const { return m_abortReason; }
    const std::string &GetDenialReason() const { return m_denialReason; }
    bool IsClosed() const { return m_closed; }
    // Bytes per second of the last speed sample of the data phase.
    uint32_t GetSpeed() const { return m_speed; }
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
    void OnResponse(MemStream &body);
    void OnRequestTimeout();
    static const char *StateName(TransferState state);
    // The text after the last backslash (one trailing backslash ignored).
    static std::string GetFileNameOf(const std::string &path);

    // (transfer, new state, old state).
    event3<Transfer *, TransferState, TransferState> StateChangedEvent;
    keyed_event2<TransferState, Transfer *, TransferState> StateEvent;
    event2<Transfer *, uint64_t> SizeEvent;
    event1<Transfer *> AbortedEvent;
    event1<Transfer *> DestroyedEvent;

private:
    void SendDenial(const std::string &reason);
    void Fail(AbortReason reason, bool post);
    bool PrepareDownload();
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
    TrackedUserRef m_trackedUser;
};
