// The download half of the transfer queue: one download_entry per file the
// user wants from another user, the queue requests and place-in-line polls
// sent to that user, the uploader's notices, files pushed to us, the user's
// pause, resume, retry and remove commands, and the uploader's transfer
// requests that precede each file connection.
#include "qtclient/transfers/downloadqueue.h"

#include "qtclient/transfers/transferqueuemanager.h"

#include "qtclient/peer/peermessenger.h"
#include "qtclient/shell/server.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/decodetext.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/helpers.h"
#include "qtclient/store/itemset.h"
#include "qtclient/store/log.h"
#include "qtclient/store/type.h"
#include "qtclient/transfers/downloadpaths.h"
#include "qtclient/transfers/downloadtask.h"
#include "qtclient/transfers/uploadqueue.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// Log area under which every message from this queue is filed.
const char* const kDownloadQueueArea = "Transfer Queue";
// Message code written as the first field of the place-in-line request that RequestPlaceInLine
// builds.
const quint32 kUploadPlaceInLineRequest = 51;

DataStore& DownloadStore()
{
    return DataStore::Instance();
}

// Times are stored as text item keys in Qt's text date form, which has no milliseconds, so two
// stamps within the same second share one key.
QString TimeText(const QDateTime& time)
{
    return time.toString(Qt::TextDate);
}

// False when the store has no "is_online" type or the user item is null; otherwise the user counts
// as online when related to any item of that type.
bool IsOnline(const Item& user)
{
    const Type* online = DownloadStore().FindType("is_online");
    return online && user && user.HasRelatedOfType(*online);
}

QString StatusOf(const Item& download)
{
    return download.Get("download_entry_status").toQString();
}

// The path the uploader knows the file by, as the bytes it sent.
std::string RemotePath(const Item& download)
{
    // Folder and name joined by a backslash, e.g. folder "music\album" and name "a.mp3" give
    // "music\album\a.mp3", the form sent in queue requests.
    return download.Get("remote_folder").toStdString() + '\\' + download.Get("file_name").toStdString();
}

} // namespace

// m_uploads is held by reference, so the upload queue must outlive this object.
DownloadQueue::DownloadQueue(UploadQueue& uploads, std::function<QDateTime()> now,
                             std::function<void(const Item&)> added)
    : m_uploads(uploads), m_now(std::move(now)), m_added(std::move(added))
{}

// --- entries ----------------------------------------------------------------------

Item DownloadQueue::FindDownload(const QString& user, const std::string& fileName,
                                 const std::string& remoteFolder) const
{
    // FindItem only looks keys up and never creates them: if any of the three values was never
    // stored, no entry can carry it, and the result is a null Item. Otherwise the entry is the
    // first download_entry related to all three, so (user, file name, remote folder) identifies
    // one download.
    const Item userItem = DownloadStore()["user"].FindItem(ItemKey(user));
    const Item name = DownloadStore()["file_name"].FindItem(ItemKey(fileName));
    const Item folder = DownloadStore()["remote_folder"].FindItem(ItemKey(remoteFolder));
    if (!userItem || !name || !folder)
        return Item();
    return DownloadStore().FirstCommonRelated(ItemSet{userItem, name, folder}, "download_entry");
}

bool DownloadQueue::IsDownloadComplete(const Item& download)
{
    // Judged by the file at its finished path: a file larger than the recorded size also counts as
    // complete, and with a size of 0 any existing file does.
    const QFileInfo file(TransferQueueManager::DownloadFilePath(download, true));
    return file.exists() && file.size() >= download.Get("file_size").toLongLong();
}

Item DownloadQueue::CreateDownloadEntry(const QString& user, const std::string& fileName,
                                        const std::string& remoteFolder, qint64 size, int subfolderSaveLevel)
{
    // The store's operator[] fetches or creates the key item, so entries with equal values share
    // one item of each type.
    const Item download = DownloadStore()["download_entry"].NewItem();
    download.Relate(DownloadStore()["user"][ItemKey(user)]);
    download.Relate(DownloadStore()["file_name"][ItemKey(fileName)]);
    download.Relate(DownloadStore()["remote_folder"][ItemKey(remoteFolder)]);
    download.Relate(DownloadStore()["file_size"][ItemKey::FromInt64(size)]);
    download.Relate(DownloadStore()["subfolder_save_level"][ItemKey(subfolderSaveLevel)]);
    // Each entry takes the current counter and advances it, e.g. counter 41 gives the entry order
    // 41 and leaves 42. RequeueUserDownloads sorts by this number.
    const qint64 order = GlobalSetting("transfer_order_counter").toLongLong();
    download.Relate(DownloadStore()["download_order"][ItemKey::FromInt64(order)]);
    SetGlobalSetting("transfer_order_counter", ItemKey::FromInt64(order + 1));
    return download;
}

Item DownloadQueue::AddDownload(const QString& user, const std::string& fileName, const std::string& remoteFolder,
                                qint64 size, bool single, int subfolderSaveLevel, const std::string& localSubfolder,
                                bool addPaused)
{
    // A repeated add for the same triple returns the existing entry unchanged: its status, size,
    // subfolder and single flag stay as they were.
    if (const Item existing = FindDownload(user, fileName, remoteFolder))
        return existing;
    const Item download = CreateDownloadEntry(user, fileName, remoteFolder, size, subfolderSaveLevel);
    if (!localSubfolder.empty())
        download.Relate(DownloadStore()["local_subfolder"][ItemKey(localSubfolder)]);
    if (single)
        download.Relate(DownloadStore()["single_download"].FirstItem());

    if (size == 0) {
        // Nothing to fetch: leave an empty file, but never empty one that is
        // already there (a peer may announce size 0 for any name).
        const QString path = TransferQueueManager::DownloadFilePath(download, true);
        // The empty file is made only when its path lies inside the finished-downloads folder.
        // NewOnly also makes the open fail if a file appeared after the exists check. The entry is
        // marked complete even when no file could be made.
        if (DownloadPaths::IsInsideFolder(TransferQueueManager::BaseDownloadFolder(true), path) &&
            !QFileInfo::exists(path)) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                file.close();
        }
        SetDownloadStatus(download, QStringLiteral("complete"));
        return download;
    }
    // A file already on disk at full size finishes the entry without contacting the peer.
    if (IsDownloadComplete(download)) {
        SetDownloadStatus(download, QStringLiteral("complete"));
        return download;
    }
    if (Server* server = Server::Instance())
        server->TrackUser(user);
    if (addPaused) {
        SetDownloadStatus(download, QStringLiteral("paused"));
    } else {
        // The queue request goes out only when the user is online; an offline user's queued
        // entries are requested later by RequeueUserDownloads. The place-in-line poll is set 10
        // seconds ahead in both cases, replacing any earlier time for that user.
        SetDownloadStatus(download, QStringLiteral("queued"));
        const Item userItem = download.Get("user");
        if (IsOnline(userItem))
            SendQueueUpload(download);
        userItem.Relate(DownloadStore()["next_place_in_line_request_time"][ItemKey(TimeText(m_now().addSecs(10)))]);
    }
    // Only new entries that still need bytes reach this call: existing, zero-size and already
    // complete entries return before it.
    m_added(download);
    return download;
}

void DownloadQueue::SendQueueUpload(const Item& download)
{
    // Nothing is sent when no messenger exists.
    if (PeerMessenger* peer = PeerMessenger::Instance())
        peer->SendQueueUpload(download.Get("user").toQString(), RemotePath(download));
}

void DownloadQueue::AbortDownloadTask(const Item& download)
{
    // The entry holds a pointer to its running task, if any. The task's destructor removes that
    // download_task item again.
    if (auto* task = download.Get("download_task").toPointer<DownloadTask>())
        task->Abort();
}

// --- statuses -----------------------------------------------------------------------

void DownloadQueue::SetDownloadStatus(const Item& download, const QString& status)
{
    // The old status is read before the new one is related, so crossing the active boundary can be
    // detected in either direction.
    const Item previous = download.Get("download_entry_status");
    const bool wasActive = previous && TransferQueueManager::IsActiveStatus(previous);
    const Item next = DownloadStore()["download_entry_status"][ItemKey(status)];
    download.Relate(next);
    // Complete and paused entries lose the uploader's token, so a later file connection cannot
    // match them through an old request.
    if (status == QLatin1String("complete") || status == QLatin1String("paused"))
        ForgetTransferToken(download);
    const QDateTime now = m_now();
    download.Relate(DownloadStore()["last_status_change_time"][ItemKey(TimeText(now))]);
    const bool nowActive = TransferQueueManager::IsActiveStatus(next);
    // Leaving an active status stops the task and stamps the user's last queue request time.
    // Either crossing recounts the speed shares, so each running download's share follows how many
    // run.
    if (wasActive && !nowActive) {
        AbortDownloadTask(download);
        download.Get("user").Relate(DownloadStore()["last_queue_request_time"][ItemKey(TimeText(now))]);
        UpdateDownloadSpeedShares();
    } else if (!wasActive && nowActive) {
        UpdateDownloadSpeedShares();
    }
}

// --- the user's commands ----------------------------------------------------------------

void DownloadQueue::QueueDownload(const Item& download)
{
    const Item status = download.Get("download_entry_status");
    const QString text = status.toQString();
    // Entries that are complete, paused or already active are left alone. Queued and denied
    // entries are asked for again.
    if (text == QLatin1String("complete") || text == QLatin1String("paused") ||
        (status && TransferQueueManager::IsActiveStatus(status)))
        return;
    if (IsDownloadComplete(download)) {
        SetDownloadStatus(download, QStringLiteral("complete"));
        return;
    }
    // The request is sent before the status becomes queued, and it is sent whether or not the user
    // is online.
    SendQueueUpload(download);
    SetDownloadStatus(download, QStringLiteral("queued"));
    Log(kDownloadQueueArea, 2, QStringLiteral("Queueing %1").arg(download.Get("file_name").toQString()),
        download.Get("user"));
}

void DownloadQueue::RequeueUserDownloads(const Item& user)
{
    const ItemSet downloads = user.Related("download_entry");
    if (!downloads.IsEmpty())
        Log(kDownloadQueueArea, 1, QStringLiteral("Requeueing downloads from user %1").arg(user.toQString()), user);
    // Requeued in download_order, i.e. in the order the entries were created. Complete and denied
    // entries are skipped here, and paused ones are skipped inside QueueDownload.
    const ItemList ordered = ItemSet::SortedByNumber(downloads, "download_order", true);
    for (const Item& download : ordered) {
        const QString status = StatusOf(download);
        if (status != QLatin1String("complete") && status != QLatin1String("denied"))
            QueueDownload(download);
    }
    // The stamps are set whenever the user has any entries, even if none was requeued. The next
    // poll comes 30 seconds later.
    if (!ordered.empty()) {
        const QDateTime now = m_now();
        user.Relate(DownloadStore()["last_queue_request_time"][ItemKey(TimeText(now))]);
        user.Relate(DownloadStore()["next_place_in_line_request_time"][ItemKey(TimeText(now.addSecs(30)))]);
    }
}

void DownloadQueue::OnUserOnline(const Item& user)
{
    Log(kDownloadQueueArea, 1, QStringLiteral("User %1 went online").arg(user.toQString()), user);
    RequeueUserDownloads(user);
    // A user coming online may also be waiting for uploads, so new uploads are started as well.
    m_uploads.StartNewUploads();
}

void DownloadQueue::PauseDownload(const Item& download)
{
    // Complete downloads cannot be paused. The task is stopped before the status changes. The
    // status is related directly, so no change time is stamped and no speed shares are recounted
    // here.
    if (StatusOf(download) == QLatin1String("complete"))
        return;
    AbortDownloadTask(download);
    download.Relate(DownloadStore()["download_entry_status"]["paused"]);
    ForgetTransferToken(download);
}

void DownloadQueue::ForgetTransferToken(const Item& download)
{
    // The uploader's token opened one transfer; a finished or held download
    // needs a new request (and token) before it takes bytes again.
    download.ClearRelated("remote_transfer_req");
}

void DownloadQueue::ResumeDownload(const Item& download)
{
    // Only paused entries resume. When the user is offline the entry stays queued until
    // OnUserOnline requeues it.
    if (StatusOf(download) != QLatin1String("paused"))
        return;
    download.Relate(DownloadStore()["download_entry_status"]["queued"]);
    if (IsOnline(download.Get("user")))
        QueueDownload(download);
}

void DownloadQueue::RemoveDownload(const Item& download)
{
    if (!download)
        return;
    AbortDownloadTask(download);
    // The status is read before Remove, so the speed shares are recounted only when the removed
    // entry held one.
    const Item status = download.Get("download_entry_status");
    const bool wasActive = status && TransferQueueManager::IsActiveStatus(status);
    download.Remove();
    if (wasActive)
        UpdateDownloadSpeedShares();
}

void DownloadQueue::RequestPlaceInLine(const Item& download)
{
    const Item user = download.Get("user");
    const QString fileName = download.Get("file_name").toQString();
    MemStream message;
    // The raw message is the request code followed by the folder\name path as text.
    message.writeNumber<quint32>(kUploadPlaceInLineRequest);
    message.writeQString(download.Get("remote_folder").toQString() + QLatin1Char('\\') + fileName);
    Log(kDownloadQueueArea, 1,
        QStringLiteral("Requesting place in line for download of %1 from %2").arg(fileName, user.toQString()), user);
    if (PeerMessenger* peer = PeerMessenger::Instance())
        peer->SendMessageToUser(user.toQString(), message);
}

// --- the uploader's notices ---------------------------------------------------------------

void DownloadQueue::OnDownloadPlaceInLine(QString i_user, std::string i_file, int i_place)
{
    // Answers about unknown files are ignored; the place is stored as a key item on the entry.
    const Item download = FindDownload(i_user, NamePart(i_file), FolderPart(i_file));
    if (download)
        download.Relate(DownloadStore()["place_in_line"][ItemKey(i_place)]);
}

void DownloadQueue::OnUploadFailedNotification(QString i_user, std::string i_file)
{
    const Item user = DownloadStore()["user"].FindItem(ItemKey(i_user));
    Log(kDownloadQueueArea, 1,
        QStringLiteral("Received peer notification from %1 that upload of %2 failed").arg(i_user, DecodeText(i_file)),
        user);
    const Item download = FindDownload(i_user, NamePart(i_file), FolderPart(i_file));
    if (!download) {
        Log(kDownloadQueueArea, 2, QStringLiteral("Download not found."), user);
        return;
    }
    Log(kDownloadQueueArea, 2, QStringLiteral("Download found!"), user);
    // Each entry is requeued at most three times: failures seen with counts 0, 1 and 2 requeue and
    // raise the count to 1, 2 and 3, and a fourth failure is refused. The entry's status is not
    // changed here.
    const int retries = download.Get("download_retry_count").toInt();
    if (retries >= 3) {
        Log(kDownloadQueueArea, 2, QStringLiteral("Requeue denied."), user);
        return;
    }
    RequeueFailedDownload(download);
    user.Relate(DownloadStore()["last_queue_request_time"][ItemKey(TimeText(m_now()))]);
    download.Relate(DownloadStore()["download_retry_count"][ItemKey(retries + 1)]);
}

void DownloadQueue::RequeueFailedDownload(const Item& download)
{
    const Item user = download.Get("user");
    const std::string path = RemotePath(download);
    // Offline users get no request now; their entries are asked for again by RequeueUserDownloads
    // when they come online.
    if (IsOnline(user)) {
        Log(kDownloadQueueArea, 1,
            QStringLiteral("User %1 appears to still be online, re-queueing %2")
                .arg(user.toQString(), DecodeText(path)),
            user);
        SendQueueUpload(download);
    } else {
        Log(kDownloadQueueArea, 1,
            QStringLiteral("User %1 offline, not re-queueing %2").arg(user.toQString(), DecodeText(path)), user);
    }
}

void DownloadQueue::OnUploadDeniedNotification(QString i_user, std::string i_file, QString i_reason)
{
    const Item user = DownloadStore()["user"].FindItem(ItemKey(i_user));
    Log(kDownloadQueueArea, 1,
        QStringLiteral("Received peer notification from %1 that upload of %2 was denied, reason: %3")
            .arg(i_user, DecodeText(i_file), i_reason),
        user);
    const Item download = FindDownload(i_user, NamePart(i_file), FolderPart(i_file));
    if (!download) {
        Log(kDownloadQueueArea, 2, QStringLiteral("Download not found."), user);
        return;
    }
    // The user's pause and a finished download stand, whatever the uploader
    // says of the file.
    const QString status = StatusOf(download);
    if (status == QLatin1String("complete") || status == QLatin1String("paused")) {
        Log(kDownloadQueueArea, 2, QStringLiteral("Download found, %1, left as it is.").arg(status), user);
        return;
    }
    // Compared in lower case, so "Too Many Files" also counts. These reasons are limits on the
    // uploader's side, not refusals, and they keep the entry queued. Any other reason is stored as
    // sent, with its case kept.
    const QString reason = i_reason.toLower();
    if (reason == QLatin1String("too many files") || reason == QLatin1String("too many megabytes")) {
        Log(kDownloadQueueArea, 2, QStringLiteral("Download found, too many files, marking as queued."), user);
        SetDownloadStatus(download, QStringLiteral("queued"));
        return;
    }
    Log(kDownloadQueueArea, 2, QStringLiteral("Download found, marking as denied."), user);
    download.Relate(DownloadStore()["denial_reason"][ItemKey(i_reason)]);
    SetDownloadStatus(download, QStringLiteral("denied"));
}

void DownloadQueue::OnQueueDownloadRequested(QString i_user, std::string i_fileName, qlonglong i_fileSize)
{
    const std::string folder = FolderPart(i_fileName);
    const std::string name = NamePart(i_fileName);
    // A file the peer pushes is added, only when pushes from this user are accepted, as a queued,
    // not single entry with save level 0 and no local subfolder.
    if (m_uploads.AcceptsUploadsFrom(i_user))
        AddDownload(i_user, name, folder, i_fileSize, false, 0, std::string(), false);
}

// --- the uploader's transfer requests ----------------------------------------------------

void DownloadQueue::OnFileTransferRequest(QString i_user, int i_direction, uint i_req, std::string i_file,
                                          qlonglong i_fileSize)
{
    const std::string folder = FolderPart(i_file);
    const std::string name = NamePart(i_file);
    PeerMessenger* peer = PeerMessenger::Instance();

    // Any direction other than 1 is a peer wanting a file from us: the request is refused with
    // "Queued" and passed on to the upload queue.
    if (i_direction != 1) {
        if (peer)
            peer->SendTransferDenied(i_user, i_req, QStringLiteral("Queued"));
        m_uploads.OnQueueUploadRequested(i_user, DecodeText(i_file));
        return;
    }

    const Item user = DownloadStore()["user"].FindItem(ItemKey(i_user));
    Log(kDownloadQueueArea, 1,
        QStringLiteral("Received upload request from %1 for file %2, req %3")
            .arg(i_user, DecodeText(i_file))
            .arg(i_req),
        user);
    Item download = FindDownload(i_user, name, folder);
    if (!download) {
        if (!m_uploads.AcceptsUploadsFrom(i_user)) {
            Log(kDownloadQueueArea, 2, QStringLiteral("Denied, Cancelled"), user);
            if (peer)
                peer->SendTransferDenied(i_user, i_req, QStringLiteral("Cancelled"));
            return;
        }
        // An unknown file from an accepted user becomes a queued entry directly, without
        // AddDownload: no queue request is sent, since the uploader is already offering it, and
        // m_added is not told.
        download = CreateDownloadEntry(i_user, name, folder, i_fileSize, 0);
        if (Server* server = Server::Instance())
            server->TrackUser(i_user);
        SetDownloadStatus(download, QStringLiteral("queued"));
    }

    const QString status = StatusOf(download);
    if (status == QLatin1String("complete")) {
        Log(kDownloadQueueArea, 2, QStringLiteral("Denied, Complete"), user);
        if (peer)
            peer->SendTransferDenied(i_user, i_req, QStringLiteral("Complete"));
        return;
    }
    // A paused entry is answered with "Cancelled", the same as a refused unknown file.
    if (status == QLatin1String("paused")) {
        Log(kDownloadQueueArea, 2, QStringLiteral("Denied, Paused"), user);
        if (peer)
            peer->SendTransferDenied(i_user, i_req, QStringLiteral("Cancelled"));
        return;
    }

    // A token names one download of this user: the file connection that
    // follows finds its entry by (user, token).
    const Item token = DownloadStore()["remote_transfer_req"][ItemKey::FromUInt(i_req)];
    const Item owner = download.Get("user");
    for (const Item& holder : token.Related("download_entry")) {
        if (holder != download && holder.Get("user") == owner)
            holder.Unrelate(token);
    }
    download.Relate(token);
    // A new request for a running download moves it to aborted through SetDownloadStatus, which
    // stops the running task when its old status counted as active. The new token stays, so the
    // coming connection still finds the entry.
    if (status == QLatin1String("downloading")) {
        Log(kDownloadQueueArea, 2, QStringLiteral("Transfer is already downloading, cancelling..."), user);
        SetDownloadStatus(download, QStringLiteral("aborted"));
    }
    if (peer)
        peer->SendTransferAllowed(i_user, i_req, false, 0);
    Log(kDownloadQueueArea, 2, QStringLiteral("Accepted"), user);
}

// --- speed limit ---------------------------------------------------------------------

void DownloadQueue::SetDownloadSpeedLimit(int kibPerSecond)
{
    // The new limit takes effect at once through a recount of the shares.
    SetGlobalSetting("download_speed_limit", kibPerSecond);
    UpdateDownloadSpeedShares();
}

void DownloadQueue::SetDownloadSpeedLimitEnabled(bool on)
{
    SetGlobalSetting("download_speed_limit_enabled", on ? "yes" : "no");
    UpdateDownloadSpeedShares();
}

void DownloadQueue::UpdateDownloadSpeedShares()
{
    const int limit = GlobalSetting("download_speed_limit").toInt();
    // A limit of zero or below, or a disabled limit, sets share and m_limit to 0, meaning unpaced.
    // For example, a limit of 100 with 3 running gives each a share of 33, with 200 running each
    // gets 1, and with none running the whole 100 is kept for the next.
    if (limit > 0 && GlobalSettingIs("download_speed_limit_enabled", "yes")) {
        const int running = CountActiveDownloads();
        m_limit = limit;
        // A share of 0 would mean unpaced: many downloads under a small
        // limit get the smallest real share instead.
        m_pacing.share = running > 0 ? std::max(limit / running, 1) : limit;
        // Resetting carry stops leftover pacing from the old share spilling into the new one.
        m_pacing.carry = 0;
    } else {
        m_limit = 0;
        m_pacing.share = 0;
    }
}

int DownloadQueue::CountActiveDownloads() const
{
    ItemSet active;
    // Every status item in the store is scanned, so the count covers the active downloads of all
    // users.
    for (const Item& status : DownloadStore()["download_entry_status"].AllItems()) {
        if (TransferQueueManager::IsActiveStatus(status))
            active.Add(status.Related("download_entry"));
    }
    return active.Size();
}
