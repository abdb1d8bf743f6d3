/*
 * Keeps one queue entry's state in step with the transfer attached to it, and carries out what
 * each state change means for the queue. SetTransfer connects four transfer events. State changes
 * pass through UpdateFromTransfer and StateFromTransfer into SetState. SetState tells the owning
 * QueueManager first, then the entry's listeners, and then applies the rules for slots, retries,
 * messages and removal. A listener may delete the entry during SetState, so SetState checks a weak
 * reference before it goes on.
 */
#include "classic/sharing/queueentry.h"

#include "classic/core/functor.h"
#include "classic/core/threadpump.h"
#include "classic/platform/tick.h"
#include "classic/sharing/queuemanager.h"
#include "classic/sharing/transfer.h"

QueueEntry::QueueEntry(TransferDirection direction, const std::string &user, const std::string &fileName)
    : m_direction(direction), m_user(user), m_fileName(fileName), m_lastStateChange(plat::TickCount())
{
    if (UserStatusManager *statuses = UserStatusManager::GetInstance())
        m_trackedUser = statuses->TrackUser(user);
}

QueueEntry::~QueueEntry()
{
    // Fired first, while the entry still sits in its queue with its state unchanged.
    EntryDestroyedEvent.Fire(this);
    QueueManager *queue = m_queue;
    if (queue) {
        // The queue frees the slot and may start the next waiting entry; this entry is skipped
        // there because it is still in an active state.
        if (IsActive())
            queue->OnEntryDeactivated(this);
        queue->RemoveEntry(this);
    }
    if (Transfer *transfer = m_transfer) {
        // The transfer is disconnected before Abort, so events raised by the abort never reach an
        // entry being destroyed; SetTransfer handles a replaced transfer in the same order.
        ForgetTransfer();
        transfer->Abort();
    }
}

void QueueEntry::ForgetTransfer()
{
    if (!m_transfer)
        return;
    m_transfer->StateChangedEvent.Disconnect(WeakRef(this));
    m_transfer->SizeEvent.Disconnect(WeakRef(this));
    m_transfer->AbortedEvent.Disconnect(WeakRef(this));
    m_transfer->ProgressEvent.Disconnect(WeakRef(this));
    m_transfer = nullptr;
}

void QueueEntry::SetTransfer(Transfer *transfer)
{
    if (Transfer *old = m_transfer) {
        ForgetTransfer();
        old->Abort();
    }
    m_transfer = transfer;
    if (!transfer)
        return;
    transfer->StateChangedEvent.Connect(this, &QueueEntry::OnTransferStateChanged);
    transfer->SizeEvent.Connect(this, &QueueEntry::OnTransferSize);
    transfer->AbortedEvent.Connect(this, &QueueEntry::OnTransferAborted);
    transfer->ProgressEvent.Connect(this, &QueueEntry::OnTransferProgress);
    // Size and origin come from the transfer, and its current state is mapped at once, which may
    // already activate the entry and take a slot.
    SetSize(transfer->GetSize());
    m_initiatedLocally = transfer->IsInitiatedLocally();
    UpdateFromTransfer();
}

void QueueEntry::OnTransferProgress(Transfer *transfer)
{
    EntryProgressEvent.Fire(this, transfer);
}

void QueueEntry::Abort()
{
    // The transfer ends through its own states, which the entry follows
    // out of its active state: the slot is freed, and a failed upload tells
    // the downloader.
    if (m_transfer && m_transfer->IsActive()) {
        // The mark keeps the coming failure from being retried; SetState clears it when the entry
        // next becomes active.
        m_abortedByUser = true;
        m_transfer->Stop();
    }
}

void QueueEntry::Retry()
{
    // The count is reset even when an active transfer means nothing new is requested. Without a
    // queue, nothing is requested.
    m_retryCount = 0;
    if (m_transfer && m_transfer->IsActive())
        return;
    if (m_queue)
        m_queue->RequestTransfer(this);
}

QueueEntryState QueueEntry::StateFromTransfer(TransferState state, const std::string &reason)
{
    // A "Queued" denial becomes a waiting state, and a remote "Cancelled" is a failure. Any other
    // reason is kept, so TS_REMOTE_DENIAL with "File not shared." gives QES_REMOTE_REASON.
    // Unlisted states give QES_FAILED.
    switch (state) {
    case TS_NOT_YET_REQUESTED: return QES_NEW;
    case TS_LOCAL_DENIAL: return reason == "Queued" ? QES_LOCALLY_QUEUED : QES_LOCAL_REASON;
    case TS_REQUESTED:
    case TS_ACCEPTED: return QES_INITIALIZING;
    case TS_REMOTE_DENIAL:
        if (reason == "Queued")
            return QES_REMOTELY_QUEUED;
        return reason == "Cancelled" ? QES_FAILED : QES_REMOTE_REASON;
    case TS_RUNNING: return QES_TRANSFERRING;
    case TS_FINISHED: return QES_FINISHED;
    default: return QES_FAILED;
    }
}

void QueueEntry::UpdateFromTransfer()
{
    const QueueEntryState state = StateFromTransfer(m_transfer->GetState(), m_transfer->GetDenialReason());
    // A finished download keeps its local path and triggers a save, which QueueManager::WriteTo
    // then writes without it.
    if (state == QES_FINISHED && m_direction == TD_DOWNLOAD) {
        m_localPath = m_transfer->GetLocalPath();
        if (m_queue)
            m_queue->ScheduleSave();
    }
    // The reason is stored before SetState, so listeners and DescribeState already see the new
    // one.
    if (state == QES_LOCAL_REASON || state == QES_REMOTE_REASON)
        m_reason = m_transfer->GetDenialReason();
    SetState(state);
}

void QueueEntry::OnTransferStateChanged(Transfer *transfer, TransferState, TransferState)
{
    if (transfer == m_transfer)
        UpdateFromTransfer();
}

void QueueEntry::OnTransferSize(Transfer *transfer, uint64_t size)
{
    if (transfer == m_transfer)
        SetSize(size);
}

void QueueEntry::OnTransferAborted(Transfer *transfer)
{
    // Only lets go of the transfer; the state stays where the last state event left it.
    if (transfer == m_transfer)
        ForgetTransfer();
}

std::string QueueEntry::DescribeState() const
{
    switch (m_state) {
    case QES_NEW:
    case QES_INITIALIZING: return "Initializing";
    case QES_LOCALLY_QUEUED: return "Locally Queued";
    case QES_REMOTELY_QUEUED: return "Remotely Queued";
    case QES_AWAITING_USER: return "Awaiting User";
    case QES_FAILED: return "Failed";
    case QES_LOCAL_REASON: return "Local: " + m_reason;
    case QES_REMOTE_REASON: return "Remote: " + m_reason;
    case QES_TRANSFERRING: return "Transferring";
    case QES_FINISHED: return "Finished";
    }
    // Values outside the enumeration give an empty text.
    return std::string();
}

void QueueEntry::SetSize(uint64_t size)
{
    m_size = size;
    // The size is read as signed, so 0 and sizes of 2^63 or more count as unknown; UINT64_MAX
    // reads as -1.
    m_sizeKnown = static_cast<int64_t>(size) > 0;
}

void QueueEntry::SetState(QueueEntryState state)
{
    // Repeating the current state fires nothing and keeps the time of the last change.
    if (state == m_state)
        return;
    const QueueEntryState old = m_state;
    const bool wasActive = IsActive();
    m_state = state;
    m_lastStateChange = plat::TickCount();
    QueueManager *queue = m_queue;
    if (queue)
        queue->OnEntryStateChanged(this, old, state);
    // A listener may delete the entry, so from here on the weak reference is checked before any
    // member is used.
    WeakRef self(this);
    EntryStateChangedEvent.Fire(this, old, state);
    if (!self.IsAlive() || !queue)
        return;
    // Only moves into or out of the active states move a slot; going from QES_INITIALIZING to
    // QES_TRANSFERRING keeps it.
    if (wasActive && !IsActive()) {
        queue->OnEntryDeactivated(this);
    } else if (!wasActive && IsActive()) {
        m_abortedByUser = false;
        queue->OnEntryActivated(this);
    }
    if (!self.IsAlive() || m_state != state)
        return; // a handler above moved the entry on
    if (m_direction == TD_DOWNLOAD && state == QES_FAILED) {
        // Each download failure spends one retry until GetMaxRetries is reached; with a limit of
        // 2, the third failure stays failed. A failure after a user abort still spends a retry but
        // requests nothing.
        if (m_retryCount < queue->GetMaxRetries()) {
            ++m_retryCount;
            if (!m_abortedByUser)
                queue->RequestTransfer(this);
        }
    }
    // QueueManager::OnUploadFailed on the receiving side turns this message into a failed
    // download.
    if (m_direction == TD_UPLOAD && state == QES_FAILED)
        queue->SendFileMessage(m_user, QueueManager::PM_UPLOAD_FAILED, m_fileName);
    if (m_direction == TD_UPLOAD && state == QES_LOCAL_REASON && m_initiatedLocally)
        queue->SendFileMessage(m_user, QueueManager::PM_UPLOAD_DENIED, m_fileName, &m_reason);
    // Each upload newly queued locally renumbers the places in line.
    if (m_direction == TD_UPLOAD && state == QES_LOCALLY_QUEUED)
        queue->UpdatePlacesInLine();
    if (m_direction == TD_UPLOAD && state == QES_LOCAL_REASON) {
        // Refused uploads leave the list; never deleted inside the state
        // change that is still running.
        if (ThreadPump *pump = GetApplicationPump())
            pump->Post(new delete_call<QueueEntry>(this));
    }
    // A finished entry stops tracking its user.
    if (state == QES_FINISHED)
        m_trackedUser = TrackedUserRef();
}
