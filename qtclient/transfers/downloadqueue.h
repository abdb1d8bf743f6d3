// DownloadQueue: the download queue: adding, queueing, pausing, resuming and removing
// downloads, asking for their place in line, the other users' answers about
// them (transfer requests, failures, denials), and the download speed limit.
//
// The TransferQueueManager holds it and serves its public operations and
// slots through it; it owns the download pacing.
#pragma once

#include "qtclient/transfers/transferqueuemanager.h"

#include <functional>

class UploadQueue;

class DownloadQueue {
public:
    // uploads: the upload queue, which answers the other users' queue
    // requests and pushes that arrive here; now: the local date and time the
    // queue goes by; added: told of each new entry.
    DownloadQueue(UploadQueue& uploads, std::function<QDateTime()> now, std::function<void(const Item&)> added);
    DownloadQueue(const DownloadQueue&) = delete;
    DownloadQueue& operator=(const DownloadQueue&) = delete;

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

    // --- speed limit ---
    void SetDownloadSpeedLimit(int kibPerSecond);
    void SetDownloadSpeedLimitEnabled(bool on);
    void UpdateDownloadSpeedShares();
    int CountActiveDownloads() const;
    // The limit the speed shares divide (0: none) and the pacing the
    // running downloads share.
    int EffectiveLimit() const { return m_limit; }
    TransferPacing& Pacing() { return m_pacing; }

private:
    // Drops the uploader's transfer token from the entry.
    static void ForgetTransferToken(const Item& download);
    // A new queued-to-be entry with its identity, size, level and order.
    Item CreateDownloadEntry(const QString& user, const std::string& fileName, const std::string& remoteFolder,
                             qint64 size, int subfolderSaveLevel);
    void SendQueueUpload(const Item& download);
    void RequeueFailedDownload(const Item& download);

    UploadQueue& m_uploads;
    std::function<QDateTime()> m_now;
    std::function<void(const Item&)> m_added;
    TransferPacing m_pacing;
    int m_limit = 0;
};
