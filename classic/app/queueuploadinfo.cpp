/*
 * Answers the user information's upload-queue questions by passing each call straight to the queue
 * manager held by reference, which must outlive this adapter.
 */
#include "classic/app/queueuploadinfo.h"

#include "classic/sharing/queuemanager.h"

uint32_t QueueUploadInfo::GetMaxUploads()
{
    // The cast narrows the queue's count to the interface's 32-bit unsigned type.
    return static_cast<uint32_t>(m_queue.GetMaxUploads());
}

uint32_t QueueUploadInfo::GetQueuedUploadCount()
{
    return static_cast<uint32_t>(m_queue.GetQueuedUploadCount());
}

bool QueueUploadInfo::HasFreeUploadSlot(const std::string &user)
{
    return m_queue.HasFreeSlot(TD_UPLOAD, user);
}

int QueueUploadInfo::GetAcceptUploadsFrom()
{
    return m_queue.GetAcceptUploadsFrom();
}
