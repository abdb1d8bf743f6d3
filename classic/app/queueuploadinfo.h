#pragma once

// The upload queue's figures as the user information answer tells them:
// the sharing side's queue read for the social side's answer, which do not
// know each other.

#include "classic/social/userinfomanager.h"

class QueueManager;

class QueueUploadInfo : public UploadQueueInfo {
public:
    // The queue outlives the adapter.
    explicit QueueUploadInfo(QueueManager &queue) : m_queue(queue) {}

    uint32_t GetMaxUploads() override;
    uint32_t GetQueuedUploadCount() override;
    bool HasFreeUploadSlot(const std::string &user) override;
    int GetAcceptUploadsFrom() override;

private:
    QueueManager &m_queue;
};
