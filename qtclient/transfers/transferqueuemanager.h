// The download and upload queues of the client, kept as items of the store:
// one download_entry or upload_entry per transfer, with its user, file,
// status, order and live progress values. The one object of the process
// (Instance()) runs on the GUI thread; the windows follow the entries through
// store subscriptions and the progress signals.
#pragma once

#include "qtclient/store/datahandler.h"
#include "qtclient/store/item.h"
#include "qtclient/store/memstream.h"
#include "qtclient/transfers/transferratemeter.h"

#include <QDateTime>
#include <QObject>
#include <QString>

class QTcpSocket;

class DownloadQueue;
class TransferHousekeeping;
class UploadQueue;

class TransferQueueManager : public QObject, public DataHandler {
    Q_OBJECT
public:
    TransferQueueManager();
    ~TransferQueueManager() override;

    static TransferQueueManager* Instance();

    // --- download paths -------------------------------------------------
    static QString BaseDownloadFolder(bool complete);
    static QString DownloadFolder(const Item& download, bool complete);
    static QString DownloadFilePath(const Item& download, bool complete);
    // Removes the empty folders below folder (never folder itself).
    static void RemoveEmptyFolders(const QString& folder);

    // --- statuses ---------------------------------------------------------
    void SetDownloadStatus(const Item& download, const QString& status);
    void SetUploadStatus(const Item& upload, const QString& status);
    static bool IsActiveStatus(const Item& status);
    // The local path of an upload's shared file.
    static QString SharedFilePath(const Item& upload);

    // --- live values --------------------------------------------------------
    // The object behind a live value item (write_position, read_position,
    // bytes_per_second, last_receipt_time); null when the entry has none.
    static qint64* PositionValue(const Item& entry, const char* typeName);
    static int* RateValue(const Item& entry);
    static QDateTime* TimeValue(const Item& entry);

    // --- speed limits -------------------------------------------------------
    int EffectiveUploadLimit() const;
    int EffectiveDownloadLimit() const;
    TransferPacing& UploadPacing();
    TransferPacing& DownloadPacing();

    // --- upload queue: requests, order, slots, starting uploads -------------
    // Where the upload queue's messages go: by default the peer layer and the
    // server connection, when they exist. Tests put a recorder in its place.
    class UploadOutput {
    public:
        virtual ~UploadOutput() = default;
        // PM_TRANSFER_REQUEST; returns the token it carries.
        virtual quint32 SendTransferRequest(const QString& user, const QString& file, qint64 size);
        virtual void OpenFileConnection(const QString& user);
        virtual void SendUploadDenied(const QString& user, const QString& file, const QString& reason);
        virtual void SendUploadPlaceInLine(const QString& user, const QString& file, quint32 place);
        virtual void SendUploadNotice(const QString& user, const QString& file, qint64 size);
        virtual void SendGetSharedFileList(const QString& user);
        virtual void SendMessageToUser(const QString& user, const MemStream& message);
        virtual void TrackUser(const QString& user);
        // A private message through the server.
        virtual void SendMessageUser(const QString& user, const QString& text);
    };
    // Null restores the default output.
    void SetUploadOutput(std::unique_ptr<UploadOutput> output);

    // The user's push of one of our files (upload window).
    void UploadFileToUser(const QString& user, const QString& path);
    // Stops and removes the upload, then starts what may start.
    void RemoveUpload(const Item& upload);
    // Refuses and removes every upload of the user and bars him from the shares.
    void UnshareFilesFromUser(const QString& user);
    // After a shared folder was unshared or its access narrowed: every
    // upload not yet running whose file its user may no longer see is
    // refused ("File not shared.") and removed, instead of waiting for its
    // turn. Returns how many went.
    int DropUnsharedUploads();
    void ReshareFilesWithUser(const QString& user);

    // Whether upload a is served before upload b: higher user-list group
    // priority, then privileged users, then arrival.
    static bool UploadEntryPrecedes(const Item& a, const Item& b);
    // The largest group_download_priority of the user's user-list groups, at
    // least 0.
    static int GroupDownloadPriority(const QString& user);
    // Gives a new upload entry its effective_upload_order.
    void InsertIntoUploadOrder(const Item& upload);
    // Divides the upload speed limit among the active uploads.
    void UpdateUploadSpeedShares();
    void SetUploadSpeedLimit(int value);
    void SetUploadSpeedLimitEnabled(bool enabled);
    // 1 to 99; raising the slots starts uploads at once.
    void SetUploadSlots(int value);
    // Active uploads (small files included) below upload_slots.
    bool HasFreeUploadSlot() const;
    // Queued uploads of all users.
    int QueuedUploadCount() const;
    int CountActiveUploads() const;
    // Whether the user may send files to us.
    bool AcceptsUploadsFrom(const QString& user) const;
    // KiB/s each running upload may use; 0 = no limit.
    int UploadSpeedShare() const;

    // --- download queue: entries, requests, housekeeping, speed limits ------
    // Byte strings are the names exactly as the uploader sent them.
    //
    // The entry of (user, file name, remote folder), made when new: queued
    // (and asked of the uploader when online), paused, or complete when the
    // file is already there or has size 0. An existing entry comes back as it
    // is.
    Item AddDownload(const QString& user, const std::string& fileName, const std::string& remoteFolder, qint64 size,
                     bool single, int subfolderSaveLevel, const std::string& localSubfolder, bool addPaused);
    // Null when there is none.
    Item FindDownload(const QString& user, const std::string& fileName, const std::string& remoteFolder) const;
    // A file of at least the announced size lies at the complete path.
    static bool IsDownloadComplete(const Item& download);
    // Asks the uploader again (retry); complete, paused and running ones are left alone.
    void QueueDownload(const Item& download);
    void RequeueUserDownloads(const Item& user);
    void RequestPlaceInLine(const Item& download);
    void PauseDownload(const Item& download);
    void ResumeDownload(const Item& download);
    void RemoveDownload(const Item& download);
    // Store handler: the user item just gained is_online.
    void OnUserOnline(const Item& user);
    bool IsDownloadingFrom(const QString& user) const;

    void SetDownloadSpeedLimit(int kibPerSecond);
    void SetDownloadSpeedLimitEnabled(bool on);
    void UpdateDownloadSpeedShares();
    // KiB/s each running download may take; 0 = unpaced.
    int DownloadSpeedShare() const;
    int CountActiveDownloads() const;
    static bool IsExcludedDownloadExtension(const QString& name);

    // The local date and time the download queue and the housekeeping go by;
    // the system clock unless a test sets another (null restores it).
    void SetClock(std::function<QDateTime()> now) { m_clock = std::move(now); }

signals:
    void DownloadProgressed(Item i_download);
    void UploadProgressed(Item i_upload);
    void TransfersLoaded();
    void CompleteDownloadAdded(Item i_download);
    void DownloadAdded(Item i_download);

public slots:
    void OnFileConnection(QString i_user, QTcpSocket* ip_socket, uint i_requestID);
    void OnFileConnectionAccepted(QString i_user, QTcpSocket* ip_socket);
    void OnUploadError(QString i_reason);
    void OnUploadProgress(qlonglong i_offset, int i_bytesPerSecond);
    void OnUploadComplete();
    void OnDownloadError(QString i_reason);
    void OnDownloadProgress(qlonglong i_offset, int i_bytesPerSecond);
    void OnDownloadComplete();
    void OnDataLoaded();
    void OnNoData();

    // --- upload queue slots ---------------------------------------------------
    void OnQueueUploadRequested(QString i_user, QString i_file);
    void OnFileTransferResponse(QString i_user, uint i_req, bool i_accepted, bool i_receivedFileSize,
                                qlonglong i_fileSize, QString i_denialReason);
    // Renumbers every upload from 0 in serving order.
    void DetermineUploadsEffectiveOrder();
    void OnUploadPlaceInLineRequested(QString i_user, QString i_fileName);
    // A user's shared-file list: the answer to the empty-share check.
    void onUserShare(QString i_user, FileInfoMapPtr i_share, FileInfoMapPtr i_privateShare,
                     const AttributeTranslationTable& i_translationTable);
    // Starts the queued uploads that may start now.
    void StartNewUploads();

    // --- download queue slots -------------------------------------------------
    void OnFileTransferRequest(QString i_user, int i_direction, uint i_req, std::string i_file, qlonglong i_fileSize);
    void OnQueueDownloadRequested(QString i_user, std::string i_fileName, qlonglong i_fileSize);
    void OnUploadFailedNotification(QString i_user, std::string i_file);
    void OnUploadDeniedNotification(QString i_user, std::string i_file, QString i_reason);
    void EveryFiveMinutes();
    void EveryHalfMinute();
    void OnDownloadPlaceInLine(QString i_user, std::string i_file, int i_place);

private:
    // Connections of each queue half to the peer layer, the timers and the
    // store, made by the constructor.
    void ConnectUploadQueue();
    void ConnectDownloadQueue();

    void OnUploadEntryRemoved(const Item& upload);

    QDateTime CurrentTime() const;
    // Ends the entry's running task without a signal, if it has one.
    static void AbortDownloadTask(const Item& download);

    std::function<QDateTime()> m_clock;

    void RegisterTypes();
    void SetDefaults();
    void MakeLiveValues(const Item& entry, const char* positionType);
    Item EntryOfSender(const char* taskType, const char* entryType) const;

    void FreePositionValue(const Item& item);
    void FreeRateValue(const Item& item);
    void FreeTimeValue(const Item& item);

    MemStream m_message;

    // The queue halves and their periodic work, each with its own state; in
    // the order they depend on each other.
    std::unique_ptr<UploadQueue> m_uploadQueue;
    std::unique_ptr<DownloadQueue> m_downloadQueue;
    std::unique_ptr<TransferHousekeeping> m_housekeeping;
};
