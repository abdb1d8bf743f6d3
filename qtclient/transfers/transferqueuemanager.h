// The download and upload queues of the client, kept as items of the store:
// one download_entry or upload_entry per transfer, with its user, file,
// status, order and live progress values. The one object of the process
// (Instance()) runs on the GUI thread; the windows follow the entries through
// store subscriptions and the progress signals.
#pragma once

#include "datahandler.h"
#include "item.h"
#include "memstream.h"
#include "transferratemeter.h"

#include <QDateTime>
#include <QObject>
#include <QString>

class QTcpSocket;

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
    int EffectiveUploadLimit() const { return m_uploadLimit; }
    int EffectiveDownloadLimit() const { return m_downloadLimit; }
    TransferPacing& UploadPacing() { return m_uploadPacing; }
    TransferPacing& DownloadPacing() { return m_downloadPacing; }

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

private:
    void RegisterTypes();
    void SetDefaults();
    void MakeLiveValues(const Item& entry, const char* positionType);
    Item EntryOfSender(const char* taskType, const char* entryType) const;

    void FreePositionValue(const Item& item);
    void FreeRateValue(const Item& item);
    void FreeTimeValue(const Item& item);

    MemStream m_message;
    TransferPacing m_uploadPacing;
    int m_uploadLimit = 0;
    TransferPacing m_downloadPacing;
    int m_downloadLimit = 0;
    Item m_lastPlacedUpload;
};
