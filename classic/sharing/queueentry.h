#pragma once

// One download or upload of one file with one user as the queue sees it. It
// outlives the transfers that carry it; its state is what the transfers
// view shows, what the queue's rules test and (for unfinished entries) what
// is saved. Entering a state has the queue's side effects: slots are taken
// and freed, failed downloads are retried, the downloader hears of failed
// uploads and refused uploads leave the list.

#include "classic/core/event.h"
#include "classic/core/weakref.h"
#include "classic/network/userstatusmanager.h"

#include <cstdint>
#include <string>

enum TransferDirection : int32_t {
    TD_DOWNLOAD = 0,
    TD_UPLOAD = 1,
};

enum QueueEntryState : int32_t {
    QES_NEW = 0,
    QES_LOCALLY_QUEUED = 1,
    QES_REMOTELY_QUEUED = 2,
    QES_AWAITING_USER = 3,
    QES_INITIALIZING = 4,
    QES_FAILED = 5,
    QES_LOCAL_REASON = 6,
    QES_REMOTE_REASON = 7,
    QES_TRANSFERRING = 8,
    QES_FINISHED = 9,
};

class QueueManager;
class Transfer;
enum TransferState : uint32_t;

class QueueEntry : public Weakable {
public:
    // Tracks the user's status while the entry lives. The creator sets the
    // save folder and state, then hands the entry to QueueManager::AddEntry.
    QueueEntry(TransferDirection direction, const std::string &user, const std::string &fileName);
    // Frees a held slot and leaves the queue.
    ~QueueEntry() override;
    QueueEntry(const QueueEntry &) = delete;
    QueueEntry &operator=(const QueueEntry &) = delete;

    TransferDirection GetDirection() const { return m_direction; }
    const std::string &GetUser() const { return m_user; }
    const std::string &GetFileName() const { return m_fileName; }
    const std::string &GetSaveFolder() const { return m_saveFolder; }
    const std::string &GetLocalPath() const { return m_localPath; }
    uint64_t GetSize() const { return m_size; }
    bool IsSizeKnown() const { return m_sizeKnown; }
    QueueEntryState GetState() const { return m_state; }
    const std::string &GetReason() const { return m_reason; }
    int32_t GetPlaceInLine() const { return m_placeInLine; }
    uint32_t GetLastStateChange() const { return m_lastStateChange; }
    int32_t GetRetryCount() const { return m_retryCount; }
    bool IsInitiatedLocally() const { return m_initiatedLocally; }
    // States 4 and 8: exactly these hold a slot.
    bool IsActive() const { return IsActiveState(m_state); }
    static bool IsActiveState(QueueEntryState state) { return state == QES_INITIALIZING || state == QES_TRANSFERRING; }
    // The text the transfers view shows for the state (not for 8).
    std::string DescribeState() const;

    void SetSaveFolder(const std::string &folder) { m_saveFolder = folder; }
    void SetPlaceInLine(int32_t place) { m_placeInLine = place; }
    void SetReason(const std::string &reason) { m_reason = reason; }
    void SetSize(uint64_t size);
    void SetLocalPath(const std::string &path) { m_localPath = path; }
    void SetInitiatedLocally(bool local) { m_initiatedLocally = local; }
    void SetAbortedByUser(bool aborted) { m_abortedByUser = aborted; }
    void ResetRetryCount() { m_retryCount = 0; }
    void SetState(QueueEntryState state);
    // Follows the transfer (stopping the one followed before); none lets go.
    void SetTransfer(Transfer *transfer);
    Transfer *GetTransfer() const { return m_transfer; }
    // Stops an active attached transfer, marking the entry aborted by the
    // user; nothing otherwise.
    void Abort();
    // A fresh count of retries and, without an active transfer, a new one.
    void Retry();
    // The entry state a transfer's state and denial reason stand for.
    static QueueEntryState StateFromTransfer(TransferState state, const std::string &reason);
    void OnTransferStateChanged(Transfer *transfer, TransferState state, TransferState old);
    void OnTransferSize(Transfer *transfer, uint64_t size);
    void OnTransferAborted(Transfer *transfer);
    void OnTransferProgress(Transfer *transfer);

    // The queue that holds the entry (set by QueueManager::AddEntry, cleared
    // when the queue lets go of it); none before the entry is added.
    void SetQueue(QueueManager *queue) { m_queue = queue; }
    QueueManager *GetQueue() const { return m_queue; }

    // (entry, old state, new state).
    event3<QueueEntry *, QueueEntryState, QueueEntryState> EntryStateChangedEvent;
    event1<QueueEntry *> EntryDestroyedEvent;
    // The attached transfer moved bytes (at most every 500 ms): the
    // transfers view reads its bytes done, speed and time left.
    event2<QueueEntry *, Transfer *> EntryProgressEvent;

private:
    TransferDirection m_direction;
    std::string m_user;
    std::string m_fileName;
    std::string m_saveFolder;
    std::string m_localPath;
    QueueEntryState m_state = QES_NEW;
    uint64_t m_size = 0;
    bool m_sizeKnown = false;
    int32_t m_placeInLine = -1;
    int32_t m_retryCount = 0;
    bool m_abortedByUser = false;
    std::string m_reason;
    uint32_t m_lastStateChange;
    bool m_initiatedLocally = false;
    TrackedUserRef m_trackedUser;
    QueueManager *m_queue = nullptr;
    Transfer *m_transfer = nullptr;

    void UpdateFromTransfer();
    void ForgetTransfer();
};
