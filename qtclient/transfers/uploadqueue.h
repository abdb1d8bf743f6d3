// UploadQueue: the upload queue: other users' requests, the order of the queued uploads
// (privileges, group priorities), the upload slots and speed shares, the
// start of uploads, and unsharing files from users.
//
// The TransferQueueManager holds it and serves its public operations and
// slots through it; it owns the upload output, the upload pacing and the
// place the order last gave.
#pragma once

#include "qtclient/transfers/transferqueuemanager.h"

#include <functional>
#include <memory>

class UploadQueueIndex;

class UploadQueue {
public:
    // Queued uploads of users who are not on the user list, all together:
    // a peer can ask under any number of names, each with a user's limits.
    // At the bound, the oldest queued upload of such a user whom the server
    // has said is offline makes room, never one of the user asking; only
    // when there is none is the request refused.
    static constexpr int kMaxQueuedUploadsOfStrangers = 5000;

    // now: the local date and time the queue goes by.
    explicit UploadQueue(std::function<QDateTime()> now);
    UploadQueue(const UploadQueue&) = delete;
    UploadQueue& operator=(const UploadQueue&) = delete;
    ~UploadQueue();

    // Starts following the queue's entries and users in the store; the
    // queue's types must exist by then.
    void FollowStore();

    void SetUploadOutput(std::unique_ptr<TransferQueueManager::UploadOutput> output);
    void OnUploadEntryRemoved(const Item& upload);
    void OnQueueUploadRequested(QString i_user, QString i_file);
    void UploadFileToUser(const QString& userName, const QString& path);
    void RemoveUpload(const Item& upload);
    void OnUploadPlaceInLineRequested(QString i_user, QString i_fileName);
    void onUserShare(QString i_user, FileInfoMapPtr i_share, FileInfoMapPtr unnamed2,
                     const AttributeTranslationTable& unnamed3);
    void UnshareFilesFromUser(const QString& userName);
    // Refuses and removes every waiting upload whose file its user may no
    // longer see; returns how many went.
    int DropUnsharedUploads();
    void ReshareFilesWithUser(const QString& userName);
    static int GroupDownloadPriority(const QString& userName);
    static bool UploadEntryPrecedes(const Item& a, const Item& b);
    void InsertIntoUploadOrder(const Item& upload);
    void DetermineUploadsEffectiveOrder();
    void UpdateUploadSpeedShares();
    void SetUploadSpeedLimit(int value);
    void SetUploadSpeedLimitEnabled(bool enabled);
    void SetUploadSlots(int value);
    bool HasFreeUploadSlot() const;
    int QueuedUploadCount() const;
    // The queued uploads of users who are not on the user list.
    int QueuedUploadsOfStrangers() const;
    int CountActiveUploads() const;
    bool AcceptsUploadsFrom(const QString& userName) const;
    void StartNewUploads();
    void SetUploadStatus(const Item& upload, const QString& status);
    void OnFileTransferResponse(QString i_user, uint i_req, bool i_accepted, bool unnamed3, qlonglong unnamed4,
                                QString i_denialReason);

    // The limit the speed shares divide (0: none) and the pacing the
    // running uploads share.
    int EffectiveLimit() const { return m_limit; }
    TransferPacing& Pacing() { return m_pacing; }

private:
    // --- upload queue internals ---------------------------------------------
    TransferQueueManager::UploadOutput& Uploads();
    // The answer to a request for a file the user already has an entry of.
    void RequeueOrKeep(const Item& upload, const Item& user);
    Item CreateUploadEntry(const Item& user, const Item& file, const QString& asRequested);
    // RemoveUpload without starting the next uploads.
    void DiscardUpload(const Item& upload);
    void StopUploadTask(const Item& upload);
    // The upload's file is still in a shared root and visible to its user.
    bool IsStillSharedWithUser(const Item& upload) const;
    // Refuses the upload with "File not shared." and removes it.
    void DropUnsharedUpload(const Item& upload);
    // Sends the transfer request; false when the file is no longer shared
    // with the user (the entry is then refused and removed).
    bool StartUpload(const Item& upload);
    void SendUploadFailedNotice(const Item& upload);
    // Whether the stranger's request finds room in the strangers' share,
    // making it when another stranger whom the server has said is offline
    // holds some.
    bool MakeRoomForStranger(const Item& asker);
    const UploadQueueIndex& Index() const;

    std::function<QDateTime()> m_now;
    std::unique_ptr<UploadQueueIndex> m_index;
    std::unique_ptr<TransferQueueManager::UploadOutput> m_output;
    TransferPacing m_pacing;
    int m_limit = 0;
    // The upload the order placed last, while it exists: the next one that
    // does not precede it goes right behind it.
    Item m_lastPlaced;
};
