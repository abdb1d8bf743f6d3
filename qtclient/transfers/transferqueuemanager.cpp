/*
 * Owns the transfer machinery and connects it to the rest of the client. The upload queue, the
 * download queue and the housekeeping are built with one shared clock, CurrentTime, and most
 * public methods forward unchanged to one of the three. The manager registers the store types and
 * relations for download and upload entries, fills in default settings, and routes peer, saver and
 * timer signals to its slots. It handles file connections itself: it finds the matching entry,
 * attaches heap-held live values (position, rate, last receipt time), starts a task, and later
 * finds that entry again through the signal's sender. A single global pointer makes it reachable
 * through Instance().
 */
#include "qtclient/transfers/transferqueuemanager.h"

#include "qtclient/transfers/downloadqueue.h"
#include "qtclient/transfers/transferhousekeeping.h"
#include "qtclient/transfers/uploadqueue.h"

#include "qtclient/peer/peermessenger.h"
#include "qtclient/shell/server.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/eventhandler.h"
#include "qtclient/store/eventpath.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/itemset.h"
#include "qtclient/store/log.h"
#include "qtclient/store/periodictimers.h"
#include "qtclient/store/type.h"
#include "qtclient/transfers/downloadpaths.h"
#include "qtclient/transfers/downloadtask.h"
#include "qtclient/transfers/uploadtask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpSocket>

namespace {

// Set by the constructor and cleared by the destructor only while it still points at that object.
TransferQueueManager* g_transferQueue = nullptr;

const char* const kQueueManagerArea = "Transfer Queue";

DataStore& QueueStore()
{
    return DataStore::Instance();
}

// Every queue type goes through the shared store with the same flags, so each name here is created
// on the first call and reused on later ones.
Type& CreateType(const char* name, TypeKind kind)
{
    return QueueStore().CreateType(name, kind, true);
}

// shared: one value item may serve many entries; unique: one entry only.
void Shared(Type& a, const char* b)
{
    // Differs from Unique only in its second argument.
    a.RelateByName(b, 1, 0);
}

void Unique(Type& a, const char* b)
{
    a.RelateByName(b, 0, 0);
}

// A missing or non-numeric value reads as 0, so the minimum checks in OnDataLoaded also catch
// settings that were never stored.
int SettingNumber(const char* key)
{
    return GlobalSetting(key).toInt();
}

// A setting stored as an empty string counts as unset, so SetDefaults writes its default over it.
bool HasSetting(const char* key)
{
    return !GlobalSetting(key).isEmpty();
}

} // namespace

// Null before any manager is constructed and after it is destroyed.
TransferQueueManager* TransferQueueManager::Instance()
{
    return g_transferQueue;
}

// The download queue gets a reference to the upload queue, and the housekeeping gets references to
// both queues, so both queues must exist before their users. Each lambda captures this and calls
// CurrentTime, so all three read one clock. The download queue's callback turns each added entry
// into the DownloadAdded signal.
TransferQueueManager::TransferQueueManager()
    : m_uploadQueue(std::make_unique<UploadQueue>([this] { return CurrentTime(); })),
      m_downloadQueue(std::make_unique<DownloadQueue>(
          *m_uploadQueue, [this] { return CurrentTime(); },
          [this](const Item& download) { emit DownloadAdded(download); })),
      m_housekeeping(
          std::make_unique<TransferHousekeeping>(*m_downloadQueue, *m_uploadQueue, [this] { return CurrentTime(); }))
{
    // Set first, so Instance returns this object while the rest of the constructor runs.
    g_transferQueue = this;
    // Types and their item-removed handlers exist before the defaults are written and before any
    // signal can reach a slot that looks them up.
    RegisterTypes();
    SetDefaults();

    // Without a peer messenger no file connections arrive, and without a saver no load signals
    // arrive. The manager still works on whatever is in the store.
    if (PeerMessenger* peer = PeerMessenger::Instance()) {
        connect(peer, &PeerMessenger::FileConnectionRequested, this, &TransferQueueManager::OnFileConnection);
        connect(peer, &PeerMessenger::FileConnectionAccepted, this, &TransferQueueManager::OnFileConnectionAccepted);
    }
    if (DataSaver* saver = DataSaver::Instance()) {
        connect(saver, &DataSaver::dataLoaded, this, &TransferQueueManager::OnDataLoaded);
        connect(saver, &DataSaver::noData, this, &TransferQueueManager::OnNoData);
    }
    // Both calls rely on the types RegisterTypes created, such as upload_entry, whose removal
    // handler is installed here.
    ConnectUploadQueue();
    ConnectDownloadQueue();
}

TransferQueueManager::~TransferQueueManager()
{
    // Tasks still running read the manager's pacing state: end them first.
    for (const char* taskType : {"upload_task", "download_task"}) {
        // Each task item's key is the task's pointer. qobject_cast yields null on a type mismatch,
        // so each object is aborted through the Abort of its own class.
        if (Type* type = QueueStore().FindType(taskType)) {
            for (const Item& item : type->AllItems()) {
                QObject* task = item.toPointer<QObject>();
                if (auto* upload = qobject_cast<UploadTask*>(task))
                    upload->Abort();
                else if (auto* download = qobject_cast<DownloadTask*>(task))
                    download->Abort();
            }
        }
    }
    // The live values' objects belong to this object; free them while the
    // item-removed handlers still run.
    for (const char* live : {"write_position", "read_position", "bytes_per_second", "last_receipt_time"}) {
        // Removing the items fires the handlers installed in RegisterTypes, which delete each heap
        // value through this object's Free methods.
        if (Type* type = QueueStore().FindType(live))
            ItemSet::RemoveItems(type->AllItems());
    }
    // The check keeps the global intact if another manager has registered itself since this one.
    if (g_transferQueue == this)
        g_transferQueue = nullptr;
}

void TransferQueueManager::RegisterTypes()
{
    // A download entry is an entity that points to shared value items (user, names, folders,
    // status and so on). The loops below set which of those relations are shared and which are
    // unique.
    Type& download = CreateType("download_entry", TypeKind::Entity);
    CreateType("file_name", TypeKind::Value);
    CreateType("remote_folder", TypeKind::Link);
    CreateType("download_folder", TypeKind::Link);
    CreateType("transfer_req", TypeKind::Value);
    CreateType("remote_transfer_req", TypeKind::Value);
    Type& writePosition = CreateType("write_position", TypeKind::Value);
    Type& downloadStatus = CreateType("download_entry_status", TypeKind::Entity);
    CreateType("download_order", TypeKind::Value);
    Type& readPosition = CreateType("read_position", TypeKind::Value);
    Type& uploadStatus = CreateType("upload_entry_status", TypeKind::Entity);
    CreateType("upload_order", TypeKind::Value);
    CreateType("is_active", TypeKind::Value);
    Type& receiptTime = CreateType("last_receipt_time", TypeKind::Value);
    Type& rate = CreateType("bytes_per_second", TypeKind::Value);
    CreateType("place_in_line", TypeKind::Value);
    CreateType("last_queue_request_time", TypeKind::Value);
    CreateType("next_place_in_line_request_time", TypeKind::Value);
    CreateType("download_task", TypeKind::Entity);
    CreateType("subfolder_save_level", TypeKind::Value);
    CreateType("last_status_change_time", TypeKind::Value);
    CreateType("single_download", TypeKind::Value);
    CreateType("download_retry_count", TypeKind::Value);
    CreateType("local_subfolder", TypeKind::Value);

    // These values may be common to many downloads. Several downloads share one user or one status
    // item, for example.
    for (const char* name :
         {"user", "file_name", "remote_folder", "file_size", "download_folder", "remote_transfer_req", "write_position",
          "download_entry_status", "place_in_line", "subfolder_save_level", "last_status_change_time",
          "single_download", "download_retry_count", "local_subfolder"})
        Shared(download, name);
    // Each of these belongs to one entry only. The task and live-value items are keyed by a
    // distinct heap pointer, and the request number and order are per entry.
    for (const char* name :
         {"transfer_req", "download_task", "download_order", "last_receipt_time", "bytes_per_second"})
        Unique(download, name);
    // The user type is fetched rather than created here. The per-user queue-request times and
    // place-in-line request times hang off it.
    Type& user = QueueStore().GetType("user");
    Shared(user, "last_queue_request_time");
    Shared(user, "next_place_in_line_request_time");

    // Each live-value type deletes its heap object when its item leaves the store. Write and read
    // positions share one handler because both hold a qint64.
    writePosition.itemRemovedHandlers.Insert(
        new EventHandler<TransferQueueManager, Item>(this, &TransferQueueManager::FreePositionValue));
    readPosition.itemRemovedHandlers.Insert(
        new EventHandler<TransferQueueManager, Item>(this, &TransferQueueManager::FreePositionValue));
    receiptTime.itemRemovedHandlers.Insert(
        new EventHandler<TransferQueueManager, Item>(this, &TransferQueueManager::FreeTimeValue));
    rate.itemRemovedHandlers.Insert(
        new EventHandler<TransferQueueManager, Item>(this, &TransferQueueManager::FreeRateValue));

    // Only the entry and these relations are saved. Task, live values, request numbers, place in
    // line and retry count are not saved and are rebuilt at run time.
    if (DataSaver* saver = DataSaver::Instance()) {
        saver->AddPersistentType("download_entry");
        for (const char* name : {"user", "file_name", "remote_folder", "file_size", "download_folder",
                                 "download_entry_status", "download_order", "subfolder_save_level"})
            saver->AddPersistentRelation(name, "download_entry");
    }

    // Upload entries mirror downloads: shared user, file, status and times, with a unique order,
    // request, live values and task.
    Type& upload = CreateType("upload_entry", TypeKind::Entity);
    CreateType("filename_as_requested", TypeKind::Value);
    CreateType("upload_start_time", TypeKind::Value);
    CreateType("upload_task", TypeKind::Entity);
    CreateType("effective_upload_order", TypeKind::Value);
    CreateType("immediate_upload", TypeKind::Value);
    for (const char* name :
         {"user", "shared_file", "read_position", "upload_entry_status", "filename_as_requested", "upload_start_time",
          "last_status_change_time", "effective_upload_order", "immediate_upload"})
        Shared(upload, name);
    for (const char* name : {"upload_order", "transfer_req", "last_receipt_time", "bytes_per_second", "upload_task"})
        Unique(upload, name);
    // A status counts as active only through its relation to is_active, which IsActiveStatus
    // tests.
    Shared(downloadStatus, "is_active");
    Shared(uploadStatus, "is_active");

    CreateType("denial_reason", TypeKind::Value);
    Shared(download, "denial_reason");
    Shared(upload, "denial_reason");
    CreateType("empty_share_check_status", TypeKind::Value);
    CreateType("sent_empty_share_warning_message", TypeKind::Value);
    Shared(user, "empty_share_check_status");
    Shared(user, "sent_empty_share_warning_message");
    // Extensions are stored as entity items keyed by the extension text. OnNoData seeds the first
    // one.
    CreateType("excluded_download_extension", TypeKind::Entity);

    if (DataSaver* saver = DataSaver::Instance()) {
        saver->AddPersistentType("single_download");
        saver->AddPersistentType("local_subfolder");
        saver->AddPersistentType("excluded_download_extension");
    }

    // Only "downloading" is active for downloads, while four upload statuses are active. For
    // example, a download in "queued" has no is_active relation, so IsActiveStatus returns false
    // for it.
    QueueStore()["download_entry_status"]["downloading"].Relate(QueueStore()["is_active"]["yes"]);
    for (const char* status : {"connecting", "uploading", "requesting", "waiting for offset"})
        QueueStore()["upload_entry_status"][status].Relate(QueueStore()["is_active"]["yes"]);
}

void TransferQueueManager::SetDefaults()
{
    // These defaults apply only when the setting is unset or empty. The user's folder, order
    // counter and speed limits survive a restart.
    if (!HasSetting("download_folder")) {
        SetGlobalSetting("download_folder", QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                                                QStringLiteral("/Marlpine Downloads"));
    }
    // The order counter keeps counting across runs. The request counter below restarts at 1 on
    // every construction.
    if (!HasSetting("transfer_order_counter"))
        SetGlobalSetting("transfer_order_counter", "1");
    SetGlobalSetting("transfer_req_counter", "1");
    // The enabled flag is reset only together with a missing limit, so a stored limit keeps its
    // stored flag.
    if (!HasSetting("upload_speed_limit")) {
        SetGlobalSetting("upload_speed_limit", "0");
        SetGlobalSetting("upload_speed_limit_enabled", "no");
    }
    if (!HasSetting("download_speed_limit")) {
        SetGlobalSetting("download_speed_limit", "0");
        SetGlobalSetting("download_speed_limit_enabled", "no");
    }
    // From here the values are written unconditionally on every construction, overriding anything
    // stored. OnDataLoaded then raises some of them to minimums.
    SetGlobalSetting("upload_slots", "1");
    SetGlobalSetting("check_for_empty_shares", "no");
    SetGlobalSetting("empty_share_message", "It looks like you're not sharing any files. Please share something before "
                                            "downloading anything from my own shares. Thanks.");
    SetGlobalSetting("max_queued_uploads_per_user", "200");
    SetGlobalSetting("max_queued_mb_per_user", "500");
    SetGlobalSetting("max_queued_uploads_per_user_enabled", "yes");
    SetGlobalSetting("max_queued_mb_per_user_enabled", "no");
    SetGlobalSetting("immediately_upload_small_files_enabled", "yes");
    SetGlobalSetting("immediately_upload_small_files_kb", "100");
}

// --- download paths ---------------------------------------------------------

QString TransferQueueManager::BaseDownloadFolder(bool complete)
{
    // The settings are read fresh on each call. complete selects the root for finished files
    // instead of the root for files in progress.
    return DownloadPaths::BaseFolder(DownloadPathSettings::Current(), complete);
}

QString TransferQueueManager::DownloadFolder(const Item& download, bool complete)
{
    // The folder and file path are derived from the entry's own relations, such as its remote
    // folder and subfolder save level, together with the current settings.
    return DownloadPaths::Folder(DownloadPathSettings::Current(), DownloadPathInput::FromEntry(download), complete);
}

QString TransferQueueManager::DownloadFilePath(const Item& download, bool complete)
{
    return DownloadPaths::FilePath(DownloadPathSettings::Current(), DownloadPathInput::FromEntry(download), complete);
}

void TransferQueueManager::RemoveEmptyFolders(const QString& folder)
{
    // Works depth-first: each subfolder is emptied of empty descendants before rmdir tries it.
    // rmdir fails on a folder that still holds anything, so only empty folders go. The folder
    // passed in is never removed itself. For example, with root/a/b both empty, b is removed
    // first, then a.
    QDir dir(folder);
    const QStringList subfolders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : subfolders) {
        const QString path = dir.filePath(name);
        // Symbolic links are skipped, so the walk never follows a link into another tree.
        if (QFileInfo(path).isSymLink())
            continue;
        RemoveEmptyFolders(path);
        dir.rmdir(name);
    }
}

// --- statuses ---------------------------------------------------------------

bool TransferQueueManager::IsActiveStatus(const Item& status)
{
    // True only for the statuses related to is_active in RegisterTypes.
    return status.Has("is_active");
}

QString TransferQueueManager::SharedFilePath(const Item& upload)
{
    const Item file = upload.Get("shared_file");
    // Joins the shared file's folder and name with a slash and turns every backslash into a slash.
    // For example, folder "C:\Music" and name "x.mp3" give "C:/Music/x.mp3".
    QString path =
        file.Get("shared_file_folder").toQString() + QLatin1Char('/') + file.Get("shared_file_name").toQString();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

// --- live values ------------------------------------------------------------

qint64* TransferQueueManager::PositionValue(const Item& entry, const char* typeName)
{
    // The value item's key holds the heap pointer made by MakeLiveValues. Callers test the pointer
    // before use.
    return entry.Get(typeName).toPointer<qint64>();
}

int* TransferQueueManager::RateValue(const Item& entry)
{
    return entry.Get("bytes_per_second").toPointer<int>();
}

QDateTime* TransferQueueManager::TimeValue(const Item& entry)
{
    return entry.Get("last_receipt_time").toPointer<QDateTime>();
}

void TransferQueueManager::MakeLiveValues(const Item& entry, const char* positionType)
{
    // The queue's own clock: the stall check of the housekeeping measures
    // from this stamp with the same clock.
    auto* time = new QDateTime(CurrentTime());
    // The item key is the object's address, so each entry gets its own value item. That matches
    // the unique relations set in RegisterTypes. The store owns the object from here, and the
    // removal handlers free it.
    entry.Relate(QueueStore()["last_receipt_time"][ItemKey::FromPointer(time)]);
    // The rate starts at 0. A transfer that finishes before any progress report therefore records
    // a speed of 0, and OnUploadComplete does not send it.
    auto* rate = new int(0);
    entry.Relate(QueueStore()["bytes_per_second"][ItemKey::FromPointer(rate)]);
    auto* position = new qint64(0);
    // positionType selects read_position for uploads and write_position for downloads. Both start
    // at offset 0.
    entry.Relate(QueueStore()[positionType][ItemKey::FromPointer(position)]);
}

void TransferQueueManager::FreePositionValue(const Item& item)
{
    // Each Free method must match the type that MakeLiveValues allocated for that item type.
    delete item.toPointer<qint64>();
}

void TransferQueueManager::FreeRateValue(const Item& item)
{
    delete item.toPointer<int>();
}

void TransferQueueManager::FreeTimeValue(const Item& item)
{
    delete item.toPointer<QDateTime>();
}

// --- file connections -------------------------------------------------------

void TransferQueueManager::OnFileConnectionAccepted(QString i_user, QTcpSocket* ip_socket)
{
    // Handles an outgoing connection that has been accepted, by matching it to this user's upload
    // in the "connecting" status. If several match, the first one is taken. If the user, the
    // status or the entry is missing, the socket is only scheduled for deletion.
    const Item user = QueueStore()["user"].FindItem(ItemKey(i_user));
    const Item connecting = QueueStore()["upload_entry_status"].FindItem("connecting");
    const Item upload = QueueStore().CommonRelatedOfPair(user, connecting, "upload_entry").First();
    if (!user || !connecting || !upload) {
        ip_socket->deleteLater();
        return;
    }
    // Live values are attached before the status changes, so progress reports from the task find
    // the position, rate and time already in place.
    MakeLiveValues(upload, "read_position");
    SetUploadStatus(upload, QStringLiteral("uploading"));
    // Drops every connection to the socket's signals, so no earlier receiver handles its data once
    // the task owns it.
    ip_socket->disconnect();

    // All upload tasks share the upload queue's pacing. For that reason the destructor aborts
    // running tasks before the queues go away.
    auto* task = new UploadTask(ip_socket, SharedFilePath(upload), upload.Get("transfer_req").toUInt(),
                                &m_uploadQueue->Pacing());
    // Relating the task by its pointer is what lets EntryOfSender map the task's signals back to
    // this entry.
    upload.Relate(QueueStore()["upload_task"][ItemKey::FromPointer(task)]);
    connect(task, &UploadTask::uploadError, this, &TransferQueueManager::OnUploadError);
    connect(task, &UploadTask::uploadProgress, this, &TransferQueueManager::OnUploadProgress);
    connect(task, &UploadTask::uploadComplete, this, &TransferQueueManager::OnUploadComplete);
    task->Start();
}

// Handles an incoming connection for a download. The request number must match a
// remote_transfer_req related to both the user and the download entry.
void TransferQueueManager::OnFileConnection(QString i_user, QTcpSocket* ip_socket, uint i_requestID)
{
    const Item user = QueueStore()["user"].FindItem(ItemKey(i_user));
    Log(kQueueManagerArea, 1,
        QStringLiteral("File connection created by user %1 for req %2").arg(i_user).arg(i_requestID), user);
    const Item token = QueueStore()["remote_transfer_req"].FindItem(ItemKey::FromUInt(i_requestID));
    // Skips the common-relation lookup when either the user or the token is unknown.
    const Item download = user && token ? QueueStore().FirstCommonRelatedOfPair(user, token, "download_entry") : Item();
    if (!download) {
        ip_socket->close();
        ip_socket->deleteLater();
        Log(kQueueManagerArea, 2, QStringLiteral("Download not found, aborting"), user);
        return;
    }
    // A finished or held download takes no more bytes: whoever still knows
    // its token would start it again from nothing, beside the finished file.
    const QString status = download.Get("download_entry_status").toQString();
    if (status == QLatin1String("complete") || status == QLatin1String("paused")) {
        // Unrelating the token means a later connection with the same request number finds no
        // download.
        download.Unrelate(token);
        ip_socket->close();
        ip_socket->deleteLater();
        Log(kQueueManagerArea, 2, QStringLiteral("Download is %1, refusing the connection").arg(status), user);
        return;
    }
    // One transfer per download: a second connection for the same request
    // replaces the first instead of appending to the same file beside it.
    AbortDownloadTask(download);
    // The task writes to the in-progress location. OnDownloadComplete moves the file to the
    // complete location later.
    const QString folder = DownloadFolder(download, false);
    const QString path = DownloadFilePath(download, false);
    // A path that falls outside the in-progress base folder is refused, and the entry is marked
    // aborted. By contrast, complete or paused downloads are refused above without any status
    // change.
    if (!DownloadPaths::IsInsideFolder(BaseDownloadFolder(false), path)) {
        ip_socket->close();
        ip_socket->deleteLater();
        Log(kQueueManagerArea, 2,
            QStringLiteral("Download path %1 lies outside the download folder, aborting").arg(path), user);
        SetDownloadStatus(download, QStringLiteral("aborted"));
        return;
    }
    MakeLiveValues(download, "write_position");
    SetDownloadStatus(download, QStringLiteral("downloading"));
    // The expected size goes to the task together with the shared download pacing.
    const qint64 size = download.Get("file_size").toLongLong();
    ip_socket->disconnect();

    auto* task = new DownloadTask(ip_socket, folder, path, size, &m_downloadQueue->Pacing());
    download.Relate(QueueStore()["download_task"][ItemKey::FromPointer(task)]);
    connect(task, &DownloadTask::downloadError, this, &TransferQueueManager::OnDownloadError);
    connect(task, &DownloadTask::downloadProgress, this, &TransferQueueManager::OnDownloadProgress);
    connect(task, &DownloadTask::downloadComplete, this, &TransferQueueManager::OnDownloadComplete);
    task->Start();
    Log(kQueueManagerArea, 2, QStringLiteral("Downloading"), user);
}

// --- progress, completion and errors -------------------------------------------

Item TransferQueueManager::EntryOfSender(const char* taskType, const char* entryType) const
{
    // sender() is the task object that emitted the signal being handled, so these slots work only
    // through signal delivery. If the task item is gone, the result is empty and the calling slot
    // returns without effect.
    const Item task = QueueStore()[taskType].FindItem(ItemKey::FromPointer(sender()));
    return task.Get(entryType);
}

// Overwrites the live values in place and stamps the receipt time with CurrentTime, the same clock
// the housekeeping compares against.
void TransferQueueManager::OnUploadProgress(qlonglong i_offset, int i_bytesPerSecond)
{
    const Item upload = EntryOfSender("upload_task", "upload_entry");
    if (!upload)
        return;
    if (qint64* position = PositionValue(upload, "read_position"))
        *position = i_offset;
    if (int* rate = RateValue(upload))
        *rate = i_bytesPerSecond;
    if (QDateTime* time = TimeValue(upload))
        *time = CurrentTime();
    emit UploadProgressed(upload);
}

void TransferQueueManager::OnDownloadProgress(qlonglong i_offset, int i_bytesPerSecond)
{
    const Item download = EntryOfSender("download_task", "download_entry");
    if (!download)
        return;
    if (qint64* position = PositionValue(download, "write_position"))
        *position = i_offset;
    if (int* rate = RateValue(download))
        *rate = i_bytesPerSecond;
    if (QDateTime* time = TimeValue(download))
        *time = CurrentTime();
    emit DownloadProgressed(download);
}

// The last reported rate serves as the upload speed. It is sent to the server only for files over
// 1048576 bytes (1 MiB) and only when it is above zero.
void TransferQueueManager::OnUploadComplete()
{
    const Item upload = EntryOfSender("upload_task", "upload_entry");
    if (!upload)
        return;
    const int* rate = RateValue(upload);
    const int speed = rate ? *rate : 0;
    const Item user = upload.Get("user");
    Log(kQueueManagerArea, 1, QStringLiteral("Recording upload speed of %1").arg(speed), user);
    const qint64 size = upload.Get("shared_file").Get("shared_file_size").toLongLong();
    if (size > 1048576 && speed > 0) {
        if (Server* server = Server::Instance())
            server->SendUploadSpeed(speed);
    }
    SetUploadStatus(upload, QStringLiteral("complete"));
    // The finished upload frees a slot, so the next queued uploads may start.
    StartNewUploads();
}

void TransferQueueManager::OnUploadError(QString i_reason)
{
    const Item upload = EntryOfSender("upload_task", "upload_entry");
    if (!upload)
        return;
    const Item file = upload.Get("shared_file");
    const Item user = upload.Get("user");
    Log(kQueueManagerArea, 1,
        QStringLiteral("Error uploading %1 to %2. %3")
            .arg(file.Get("shared_file_folder").toQString() + QLatin1Char('/') +
                     file.Get("shared_file_name").toQString(),
                 user.toQString(), i_reason),
        user);
    // An aborted upload also frees its slot, which is why new uploads are started here too.
    SetUploadStatus(upload, QStringLiteral("aborted"));
    StartNewUploads();
}

void TransferQueueManager::OnDownloadError(QString i_reason)
{
    const Item download = EntryOfSender("download_task", "download_entry");
    if (!download)
        return;
    const Item user = download.Get("user");
    Log(kQueueManagerArea, 1,
        QStringLiteral("Error downloading %1 from %2. %3")
            .arg(download.Get("file_name").toQString(), user.toQString(), i_reason),
        user);
    // Only the status changes here. Whether an aborted download is retried is left to the download
    // queue and the housekeeping.
    SetDownloadStatus(download, QStringLiteral("aborted"));
}

void TransferQueueManager::OnDownloadComplete()
{
    const Item download = EntryOfSender("download_task", "download_entry");
    if (!download)
        return;
    // Unless splitting is turned off, the finished file is moved from the in-progress location to
    // the complete location. With splitting off, the file stays where the task wrote it.
    if (GlobalSetting("dont_split_downloads") != QLatin1String("yes")) {
        const QString root = BaseDownloadFolder(false);
        const QString completeFolder = DownloadFolder(download, true);
        const QString incompletePath = DownloadFilePath(download, false);
        QString completePath = DownloadFilePath(download, true);
        // The target folder is created only for a path inside the complete base folder.
        const bool inside = DownloadPaths::IsInsideFolder(BaseDownloadFolder(true), completePath);
        if (inside)
            QDir().mkpath(completeFolder);
        // Never replace a finished file of the same name: take a free one.
        if (inside && QFileInfo::exists(completePath))
            completePath = DownloadPaths::FreePathLike(completePath);
        // An outside path, an empty name from FreePathLike, or a failed rename marks the entry
        // aborted, and the file stays at its in-progress path. For example, if the rename fails,
        // the status becomes aborted and the in-progress folders are not cleaned.
        if (!inside || completePath.isEmpty() || !QFile::rename(incompletePath, completePath)) {
            const Item user = download.Get("user");
            Log(kQueueManagerArea, 1,
                QStringLiteral("Error downloading %1 from %2. Moving %3 into the complete folder failed")
                    .arg(download.Get("file_name").toQString(), user.toQString(), incompletePath),
                user);
            SetDownloadStatus(download, QStringLiteral("aborted"));
            return;
        }
        // Clears empty folders left under the in-progress root after the move.
        RemoveEmptyFolders(root);
    }
    SetDownloadStatus(download, QStringLiteral("complete"));
}

// --- lifecycle ----------------------------------------------------------------

void TransferQueueManager::OnDataLoaded()
{
    // After a load, every download that is neither complete nor paused is related to the queued
    // status, whatever status it was saved with. Tasks and live values are not saved, so none of
    // them exist at this point.
    const Item queued = QueueStore()["download_entry_status"]["queued"];
    const ItemSet downloads = QueueStore()["download_entry"].AllItems();
    for (const Item& download : downloads) {
        const QString status = download.Get("download_entry_status").toQString();
        if (status != QLatin1String("complete") && status != QLatin1String("paused"))
            download.Relate(queued);
    }
    if (Server* server = Server::Instance()) {
        // Each distinct user with a saved download is tracked on the server.
        for (const Item& user : ItemSet::Related(downloads, "user"))
            server->TrackUser(user.toQString());
    }
    emit TransfersLoaded();
    UpdateUploadSpeedShares();
    UpdateDownloadSpeedShares();
    // Raises settings below their minimums: at least 1 upload slot, 10 queued uploads per user and
    // 50 MB per user. For example, a stored value of 5 for queued uploads becomes 10.
    if (SettingNumber("upload_slots") < 1)
        SetGlobalSetting("upload_slots", "1");
    if (SettingNumber("max_queued_uploads_per_user") < 10)
        SetGlobalSetting("max_queued_uploads_per_user", "10");
    if (SettingNumber("max_queued_mb_per_user") < 50)
        SetGlobalSetting("max_queued_mb_per_user", "50");
}

void TransferQueueManager::OnNoData()
{
    // With no saved data, the excluded extension list starts with this one entry. Indexing the
    // type adds the item, as in MakeLiveValues.
    QueueStore()["excluded_download_extension"][".ini"];
}

// --- the download queue, the upload queue and housekeeping ------------------------

void TransferQueueManager::ConnectDownloadQueue()
{
    if (PeerMessenger* peer = PeerMessenger::Instance()) {
        connect(peer, &PeerMessenger::FileTransferRequested, this, &TransferQueueManager::OnFileTransferRequest);
        connect(peer, &PeerMessenger::QueueDownloadRequested, this, &TransferQueueManager::OnQueueDownloadRequested);
        connect(peer, &PeerMessenger::UploadFailed, this, &TransferQueueManager::OnUploadFailedNotification);
        connect(peer, &PeerMessenger::UploadDenied, this, &TransferQueueManager::OnUploadDeniedNotification);
        connect(peer, &PeerMessenger::DownloadPlaceInLine, this, &TransferQueueManager::OnDownloadPlaceInLine);
    }
    // Dereferenced without a check: the periodic timers must exist before the manager is built.
    PeriodicTimers* timers = PeriodicTimers::Instance();
    // Both timer passes run through the housekeeping, which shares the queues and the clock with
    // the rest of the manager.
    connect(timers->FiveMinuteTimer(), &QTimer::timeout, this, &TransferQueueManager::EveryFiveMinutes);
    connect(timers->ThirtySecondTimer(), &QTimer::timeout, this, &TransferQueueManager::EveryHalfMinute);

    // The online flag belongs to the server connection; without it nobody
    // ever comes online.
    if (QueueStore().FindType("is_online")) {
        // The path runs from users to their is_online relation, so OnUserOnline is called with the
        // user item when that relation changes.
        EventPath* users = EventPath::FromType(QueueStore(), "user");
        EventPath::Step(users, "is_online", MaskRelatedOnly);
        QueueStore().Subscribe(users,
                               new EventHandler<TransferQueueManager, Item>(this, &TransferQueueManager::OnUserOnline));
    }
}

QDateTime TransferQueueManager::CurrentTime() const
{
    // Uses the injected clock when one is set and local system time otherwise. All three members
    // read time through this method.
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

Item TransferQueueManager::FindDownload(const QString& user, const std::string& fileName,
                                        const std::string& remoteFolder) const
{
    // From here most download methods forward unchanged to the download queue. The static ones
    // call the queue's static counterparts.
    return m_downloadQueue->FindDownload(user, fileName, remoteFolder);
}

bool TransferQueueManager::IsDownloadComplete(const Item& download)
{
    return DownloadQueue::IsDownloadComplete(download);
}

Item TransferQueueManager::AddDownload(const QString& user, const std::string& fileName,
                                       const std::string& remoteFolder, qint64 size, bool single,
                                       int subfolderSaveLevel, const std::string& localSubfolder, bool addPaused)
{
    return m_downloadQueue->AddDownload(user, fileName, remoteFolder, size, single, subfolderSaveLevel, localSubfolder,
                                        addPaused);
}

void TransferQueueManager::AbortDownloadTask(const Item& download)
{
    DownloadQueue::AbortDownloadTask(download);
}

void TransferQueueManager::SetDownloadStatus(const Item& download, const QString& status)
{
    m_downloadQueue->SetDownloadStatus(download, status);
}

void TransferQueueManager::QueueDownload(const Item& download)
{
    m_downloadQueue->QueueDownload(download);
}

void TransferQueueManager::RequeueUserDownloads(const Item& user)
{
    m_downloadQueue->RequeueUserDownloads(user);
}

void TransferQueueManager::OnUserOnline(const Item& user)
{
    m_downloadQueue->OnUserOnline(user);
}

void TransferQueueManager::PauseDownload(const Item& download)
{
    m_downloadQueue->PauseDownload(download);
}

void TransferQueueManager::ResumeDownload(const Item& download)
{
    m_downloadQueue->ResumeDownload(download);
}

void TransferQueueManager::RemoveDownload(const Item& download)
{
    m_downloadQueue->RemoveDownload(download);
}

void TransferQueueManager::RequestPlaceInLine(const Item& download)
{
    m_downloadQueue->RequestPlaceInLine(download);
}

void TransferQueueManager::OnDownloadPlaceInLine(QString i_user, std::string i_file, int i_place)
{
    m_downloadQueue->OnDownloadPlaceInLine(i_user, i_file, i_place);
}

void TransferQueueManager::OnUploadFailedNotification(QString i_user, std::string i_file)
{
    m_downloadQueue->OnUploadFailedNotification(i_user, i_file);
}

void TransferQueueManager::OnUploadDeniedNotification(QString i_user, std::string i_file, QString i_reason)
{
    m_downloadQueue->OnUploadDeniedNotification(i_user, i_file, i_reason);
}

void TransferQueueManager::OnQueueDownloadRequested(QString i_user, std::string i_fileName, qlonglong i_fileSize)
{
    m_downloadQueue->OnQueueDownloadRequested(i_user, i_fileName, i_fileSize);
}

void TransferQueueManager::OnFileTransferRequest(QString i_user, int i_direction, uint i_req, std::string i_file,
                                                 qlonglong i_fileSize)
{
    m_downloadQueue->OnFileTransferRequest(i_user, i_direction, i_req, i_file, i_fileSize);
}

void TransferQueueManager::SetUploadOutput(std::unique_ptr<UploadOutput> output)
{
    m_uploadQueue->SetUploadOutput(std::move(output));
}

void TransferQueueManager::ConnectUploadQueue()
{
    // The upload queue starts following store changes before the manager adds its own removal
    // handler for upload entries.
    m_uploadQueue->FollowStore();
    QueueStore()["upload_entry"].itemRemovedHandlers.Insert(
        new EventHandler<TransferQueueManager, Item>(this, &TransferQueueManager::OnUploadEntryRemoved));

    if (PeerMessenger* peer = PeerMessenger::Instance()) {
        connect(peer, &PeerMessenger::QueueUploadRequested, this, &TransferQueueManager::OnQueueUploadRequested);
        connect(peer, &PeerMessenger::FileTransferResponse, this, &TransferQueueManager::OnFileTransferResponse);
        connect(peer, &PeerMessenger::UploadPlaceInLineRequested, this,
                &TransferQueueManager::OnUploadPlaceInLineRequested);
        connect(peer, &PeerMessenger::UserShare, this, &TransferQueueManager::onUserShare);
    }
}

int TransferQueueManager::EffectiveUploadLimit() const
{
    return m_uploadQueue->EffectiveLimit();
}

TransferPacing& TransferQueueManager::UploadPacing()
{
    return m_uploadQueue->Pacing();
}

int TransferQueueManager::UploadSpeedShare() const
{
    // Reads the share field straight from the upload queue's pacing, the same object the upload
    // tasks receive.
    return m_uploadQueue->Pacing().share;
}

int TransferQueueManager::EffectiveDownloadLimit() const
{
    return m_downloadQueue->EffectiveLimit();
}

TransferPacing& TransferQueueManager::DownloadPacing()
{
    return m_downloadQueue->Pacing();
}

int TransferQueueManager::DownloadSpeedShare() const
{
    // Reads the share field from the download queue's pacing, the same object the download tasks
    // receive.
    return m_downloadQueue->Pacing().share;
}

void TransferQueueManager::OnUploadEntryRemoved(const Item& upload)
{
    m_uploadQueue->OnUploadEntryRemoved(upload);
}

void TransferQueueManager::OnQueueUploadRequested(QString i_user, QString i_file)
{
    m_uploadQueue->OnQueueUploadRequested(i_user, i_file);
}

void TransferQueueManager::UploadFileToUser(const QString& userName, const QString& path)
{
    m_uploadQueue->UploadFileToUser(userName, path);
}

void TransferQueueManager::RemoveUpload(const Item& upload)
{
    m_uploadQueue->RemoveUpload(upload);
}

void TransferQueueManager::OnUploadPlaceInLineRequested(QString i_user, QString i_fileName)
{
    m_uploadQueue->OnUploadPlaceInLineRequested(i_user, i_fileName);
}

void TransferQueueManager::onUserShare(QString i_user, FileInfoMapPtr i_share, FileInfoMapPtr unnamed2,
                                       const AttributeTranslationTable& unnamed3)
{
    // Passes the share data through unchanged, including the unnamed arguments.
    m_uploadQueue->onUserShare(i_user, i_share, unnamed2, unnamed3);
}

void TransferQueueManager::UnshareFilesFromUser(const QString& userName)
{
    m_uploadQueue->UnshareFilesFromUser(userName);
}

int TransferQueueManager::DropUnsharedUploads()
{
    return m_uploadQueue->DropUnsharedUploads();
}

void TransferQueueManager::ReshareFilesWithUser(const QString& userName)
{
    m_uploadQueue->ReshareFilesWithUser(userName);
}

int TransferQueueManager::GroupDownloadPriority(const QString& userName)
{
    // Static, so it can be called without a manager instance.
    return UploadQueue::GroupDownloadPriority(userName);
}

bool TransferQueueManager::UploadEntryPrecedes(const Item& a, const Item& b)
{
    return UploadQueue::UploadEntryPrecedes(a, b);
}

void TransferQueueManager::InsertIntoUploadOrder(const Item& upload)
{
    m_uploadQueue->InsertIntoUploadOrder(upload);
}

void TransferQueueManager::DetermineUploadsEffectiveOrder()
{
    m_uploadQueue->DetermineUploadsEffectiveOrder();
}

void TransferQueueManager::UpdateUploadSpeedShares()
{
    m_uploadQueue->UpdateUploadSpeedShares();
}

void TransferQueueManager::SetUploadSpeedLimit(int value)
{
    m_uploadQueue->SetUploadSpeedLimit(value);
}

void TransferQueueManager::SetUploadSpeedLimitEnabled(bool enabled)
{
    m_uploadQueue->SetUploadSpeedLimitEnabled(enabled);
}

void TransferQueueManager::SetUploadSlots(int value)
{
    m_uploadQueue->SetUploadSlots(value);
}

bool TransferQueueManager::HasFreeUploadSlot() const
{
    return m_uploadQueue->HasFreeUploadSlot();
}

int TransferQueueManager::QueuedUploadCount() const
{
    return m_uploadQueue->QueuedUploadCount();
}

int TransferQueueManager::CountActiveUploads() const
{
    return m_uploadQueue->CountActiveUploads();
}

bool TransferQueueManager::AcceptsUploadsFrom(const QString& userName) const
{
    return m_uploadQueue->AcceptsUploadsFrom(userName);
}

void TransferQueueManager::StartNewUploads()
{
    m_uploadQueue->StartNewUploads();
}

void TransferQueueManager::SetUploadStatus(const Item& upload, const QString& status)
{
    m_uploadQueue->SetUploadStatus(upload, status);
}

void TransferQueueManager::OnFileTransferResponse(QString i_user, uint i_req, bool i_accepted, bool unnamed3,
                                                  qlonglong unnamed4, QString i_denialReason)
{
    // The response, including its unnamed flag and number, goes to the upload queue unchanged.
    m_uploadQueue->OnFileTransferResponse(i_user, i_req, i_accepted, unnamed3, unnamed4, i_denialReason);
}

void TransferQueueManager::EveryHalfMinute()
{
    // Runs on each tick of the thirty-second timer connected in ConnectDownloadQueue.
    m_housekeeping->EveryHalfMinute();
}

void TransferQueueManager::EveryFiveMinutes()
{
    // Runs on each tick of the five-minute timer.
    m_housekeeping->EveryFiveMinutes();
}

bool TransferQueueManager::IsDownloadingFrom(const QString& user) const
{
    // Static in the housekeeping, but called here through the member pointer.
    return m_housekeeping->IsDownloadingFrom(user);
}

void TransferQueueManager::SetDownloadSpeedLimit(int kibPerSecond)
{
    // The value is in KiB per second and is passed to the download queue as is.
    m_downloadQueue->SetDownloadSpeedLimit(kibPerSecond);
}

void TransferQueueManager::SetDownloadSpeedLimitEnabled(bool on)
{
    m_downloadQueue->SetDownloadSpeedLimitEnabled(on);
}

void TransferQueueManager::UpdateDownloadSpeedShares()
{
    m_downloadQueue->UpdateDownloadSpeedShares();
}

int TransferQueueManager::CountActiveDownloads() const
{
    return m_downloadQueue->CountActiveDownloads();
}

bool TransferQueueManager::IsExcludedDownloadExtension(const QString& name)
{
    // Checks the name against the excluded_download_extension items kept by the housekeeping.
    return TransferHousekeeping::IsExcludedDownloadExtension(name);
}
