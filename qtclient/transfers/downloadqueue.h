// DownloadQueue: the download queue: adding, queueing, pausing, resuming and removing
// downloads, asking for their place in line, and the other users' answers
// about them (transfer requests, failures, denials).
//
// It belongs to the TransferQueueManager, whose public operations, slots and
// signals it serves, and works on the manager's queues and state.
#pragma once

#include "qtclient/transfers/transferqueuemanager.h"

class DownloadQueue {
public:
    explicit DownloadQueue(TransferQueueManager& manager);
    DownloadQueue(const DownloadQueue&) = delete;
    DownloadQueue& operator=(const DownloadQueue&) = delete;

    void ConnectDownloadQueue();
    QDateTime CurrentTime() const;
    Item FindDownload(const QString& user, const std::string& fileName, const std::string& remoteFolder) const;
    static bool IsDownloadComplete(const Item& download);
    Item AddDownload(const QString& user, const std::string& fileName, const std::string& remoteFolder, qint64 size,
                     bool single, int subfolderSaveLevel, const std::string& localSubfolder, bool addPaused);
    static void AbortDownloadTask(const Item& download);
    void SetDownloadStatus(const Item& download, const QString& status);
    void QueueDownload(const Item& download);
    void RequeueUserDownloads(const Item& user);
    void OnUserOnline(const Item& user);
    void PauseDownload(const Item& download);
    void ResumeDownload(const Item& download);
    void RemoveDownload(const Item& download);
    void RequestPlaceInLine(const Item& download);
    void OnDownloadPlaceInLine(QString i_user, std::string i_file, int i_place);
    void OnUploadFailedNotification(QString i_user, std::string i_file);
    void OnUploadDeniedNotification(QString i_user, std::string i_file, QString i_reason);
    void OnQueueDownloadRequested(QString i_user, std::string i_fileName, qlonglong i_fileSize);
    void OnFileTransferRequest(QString i_user, int i_direction, uint i_req, std::string i_file, qlonglong i_fileSize);

private:
    // Drops the uploader's transfer token from the entry.
    static void ForgetTransferToken(const Item& download);
    // A new queued-to-be entry with its identity, size, level and order.
    Item CreateDownloadEntry(const QString& user, const std::string& fileName, const std::string& remoteFolder,
                             qint64 size, int subfolderSaveLevel);
    void SendQueueUpload(const Item& download);
    void RequeueFailedDownload(const Item& download);

    TransferQueueManager& m_manager;
};
