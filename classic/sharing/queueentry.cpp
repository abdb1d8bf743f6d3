#include "classic/sharing/queueentry.h"

#include "classic/core/functor.h"
#include "classic/core/threadpump.h"
#include "classic/platform/tick.h"
#include "classic/sharing/queuemanager.h"

QueueEntry::QueueEntry(TransferDirection direction, const std::string &user, const std::string &fileName)
    : m_direction(direction), m_user(user), m_fileName(fileName), m_lastStateChange(plat::TickCount())
{
    if (UserStatusManager *statuses = UserStatusManager::GetInstance())
        m_trackedUser = statuses->TrackUser(user);
}

QueueEntry::~QueueEntry()
{
    EntryDestroyedEvent.Fire(this);
    QueueManager *queue = m_queue;
    if (queue) {
        if (IsActive())
            queue->OnEntryDeactivated(this);
        queue->RemoveEntry(this);
    }
}

std::string QueueEntry::DescribeState() const
{
    switch (m_state) {
    case QES_NEW:
    case QES_INITIALIZING:
        return "Initializing";
    case QES_LOCALLY_QUEUED:
        return "Locally Queued";
    case QES_REMOTELY_QUEUED:
        return "Remotely Queued";
    case QES_AWAITING_USER:
        return "Awaiting User";
    case QES_FAILED:
        return "Failed";
    case QES_LOCAL_REASON:
        return "Local: " + m_reason;
    case QES_REMOTE_REASON:
        return "Remote: " + m_reason;
    case QES_TRANSFERRING:
        return "Transferring";
    case QES_FINISHED:
        return "Finished";
    }
    return std::string();
}

void QueueEntry::SetSize(uint64_t size)
{
    m_size = size;
    m_sizeKnown = static_cast<int64_t>(size) > 0;
}

void QueueEntry::SetState(QueueEntryState state)
{
    if (state == m_state)
        return;
    const QueueEntryState old = m_state;
    const bool wasActive = IsActive();
    m_state = state;
    m_lastStateChange = plat::TickCount();
    QueueManager *queue = m_queue;
    if (queue)
        queue->MarkUploadCountStale();
    WeakRef self(this);
    EntryStateChangedEvent.Fire(this, old, state);
    if (!self.IsAlive() || !queue)
        return;
    if (wasActive && !IsActive()) {
        queue->OnEntryDeactivated(this);
    } else if (!wasActive && IsActive()) {
        m_abortedByUser = false;
        queue->OnEntryActivated(this);
    }
    if (!self.IsAlive() || m_state != state)
        return; // a handler above moved the entry on
    if (m_direction == TD_DOWNLOAD && state == QES_FAILED) {
        if (m_retryCount < queue->GetMaxRetries()) {
            ++m_retryCount;
            if (!m_abortedByUser)
                queue->RequestTransfer(this);
        }
    }
    if (m_direction == TD_UPLOAD && state == QES_FAILED)
        queue->SendFileMessage(m_user, QueueManager::PM_UPLOAD_FAILED, m_fileName);
    if (m_direction == TD_UPLOAD && state == QES_LOCAL_REASON && m_initiatedLocally)
        queue->SendFileMessage(m_user, QueueManager::PM_UPLOAD_DENIED, m_fileName, &m_reason);
    if (m_direction == TD_UPLOAD && state == QES_LOCALLY_QUEUED)
        queue->UpdatePlacesInLine();
    if (m_direction == TD_UPLOAD && state == QES_LOCAL_REASON) {
        // Refused uploads leave the list; never deleted inside the state
        // change that is still running.
        if (ThreadPump *pump = GetApplicationPump())
            pump->Post(new delete_call<QueueEntry>(this));
    }
    if (state == QES_FINISHED)
        m_trackedUser = TrackedUserRef();
}
