// Periodic work of both transfer queues (negotiations and transfers that
// stall, uploaders asked again, places in line polled, the finish-and-quit
// request, retry counts reset) and the small queries the windows use.
#include "qtclient/transfers/transferhousekeeping.h"

#include "qtclient/transfers/downloadqueue.h"
#include "qtclient/transfers/transferqueuemanager.h"
#include "qtclient/transfers/uploadqueue.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/itemset.h"
#include "qtclient/store/log.h"
#include "qtclient/store/type.h"
#include "qtclient/transfers/downloadtask.h"
#include "qtclient/transfers/uploadtask.h"

#include <QCoreApplication>

namespace {

const char* const kHousekeepingArea = "Transfer Queue";
const qint64 kNegotiationLimitMs = 30000;
const qint64 kRequeueIntervalMs = 600000;
const int kPlaceInLinePollSecs = 600;
const qint64 kStallLimitSecs = 30;
const qint64 kQuitDelaySecs = 300;

DataStore& HousekeepingStore()
{
    return DataStore::Instance();
}

// A stored time, or an invalid one when missing or unreadable.
QDateTime StoredTime(const Item& value)
{
    if (!value)
        return QDateTime();
    return QDateTime::fromString(value.toQString(), Qt::TextDate);
}

// Age of a stored time; 0 when it is missing or unreadable.
qint64 MsecsSince(const QDateTime& stored, const QDateTime& now)
{
    return stored.isValid() ? stored.msecsTo(now) : 0;
}

qint64 SecsSince(const QDateTime& stored, const QDateTime& now)
{
    return stored.isValid() ? stored.secsTo(now) : 0;
}

// Entries of the type whose status is one of the status type's active ones.
ItemSet ActiveEntries(const char* entryType, const char* statusType)
{
    ItemSet active;
    for (const Item& status : HousekeepingStore()[statusType].AllItems()) {
        if (TransferQueueManager::IsActiveStatus(status))
            active.Add(status.Related(entryType));
    }
    return active;
}

} // namespace

// --- half-minute and five-minute work ----------------------------------------------------

TransferHousekeeping::TransferHousekeeping(DownloadQueue& downloads, UploadQueue& uploads,
                                           std::function<QDateTime()> now)
    : m_downloads(downloads), m_uploads(uploads), m_now(std::move(now))
{}

void TransferHousekeeping::EveryHalfMinute()
{
    const QDateTime now = m_now();

    // Uploads stuck in negotiation.
    bool aborted = false;
    for (const char* phase : {"requesting", "connecting", "waiting for offset"}) {
        const Item status = HousekeepingStore()["upload_entry_status"].FindItem(phase);
        if (!status)
            continue;
        for (const Item& upload : status.Related("upload_entry")) {
            if (upload.Get("upload_entry_status") != status)
                continue;
            const QDateTime changed = StoredTime(upload.Get("last_status_change_time"));
            if (!changed.isValid() || MsecsSince(changed, now) < kNegotiationLimitMs)
                continue;
            Log(kHousekeepingArea, 1,
                QStringLiteral("Upload of %1 to %2 timed out in %3 phase, aborting")
                    .arg(upload.Get("shared_file").Get("shared_file_name").toQString(), upload.Get("user").toQString(),
                         QString::fromLatin1(phase)));
            m_uploads.SetUploadStatus(upload, QStringLiteral("aborted"));
            aborted = true;
        }
    }
    if (aborted)
        m_uploads.StartNewUploads();

    // Users we download from who are online and not sending anything now.
    ItemSet users;
    for (const Item& user : ItemSet::Related(HousekeepingStore()["download_entry"].AllItems(), "user")) {
        const Type* online = HousekeepingStore().FindType("is_online");
        if (online && user.HasRelatedOfType(*online))
            users.Insert(user);
    }

    for (const Item& user : users) {
        if (IsDownloadingFrom(user.toQString()))
            continue;
        const Item asked = user.Get("last_queue_request_time");
        if (!asked || MsecsSince(StoredTime(asked), now) >= kRequeueIntervalMs)
            m_downloads.RequeueUserDownloads(user);
    }

    for (const Item& user : users) {
        if (IsDownloadingFrom(user.toQString()))
            continue;
        const QDateTime next = StoredTime(user.Get("next_place_in_line_request_time"));
        if (next.isValid() && now < next)
            continue;
        const Item queued = HousekeepingStore()["download_entry_status"].FindItem("queued");
        const ItemSet waiting = ItemSet::RelatedToItem(user.Related("download_entry"), queued);
        for (const Item& download : ItemSet::SortedByNumber(waiting, "download_order", true))
            m_downloads.RequestPlaceInLine(download);
        user.Relate(HousekeepingStore()["next_place_in_line_request_time"]
                                       [ItemKey(now.addSecs(kPlaceInLinePollSecs).toString(Qt::TextDate))]);
    }

    // Transfers that stopped moving data. Failing a task runs the error
    // handling at once, which changes the entry's status.
    for (const Item& download : ActiveEntries("download_entry", "download_entry_status")) {
        const QDateTime* received = TransferQueueManager::TimeValue(download);
        auto* task = download.Get("download_task").toPointer<DownloadTask>();
        if (received && task && !task->IsStopped() && SecsSince(*received, now) > kStallLimitSecs)
            task->Fail(QStringLiteral("Timed out."));
    }
    for (const Item& upload : ActiveEntries("upload_entry", "upload_entry_status")) {
        QDateTime* received = TransferQueueManager::TimeValue(upload);
        auto* task = upload.Get("upload_task").toPointer<UploadTask>();
        if (!received || !task || task->IsStopped())
            continue;
        // A slow reader leaves the kernel no room for more for minutes, and
        // nothing is handed over meanwhile: what he takes of what it holds
        // counts. He took it at some moment after the previous pass, whose
        // time counts as the receipt, so that one who then stops is failed
        // at the first pass that finds him taking nothing, as if nothing
        // had waited in the kernel.
        if (task->PeerTookBytes()) {
            if (m_previousPass.isValid() && *received < m_previousPass)
                *received = m_previousPass;
            continue;
        }
        if (SecsSince(*received, now) > kStallLimitSecs)
            task->Fail(QStringLiteral("Timed out."));
    }

    // The user asked to quit once the uploads are done.
    if (VolatileSetting("finish_uploads_and_quit") == QLatin1String("yes")) {
        const QDateTime changed = QDateTime::fromString(VolatileSetting("last_upload_state_change"), Qt::TextDate);
        if (changed.isValid() && SecsSince(changed, now) > kQuitDelaySecs && m_uploads.CountActiveUploads() == 0 &&
            m_uploads.QueuedUploadCount() == 0)
            QCoreApplication::exit(0);
    }
    m_previousPass = now;
}

void TransferHousekeeping::EveryFiveMinutes()
{
    HousekeepingStore()["download_retry_count"].RemoveAllItems();
}

bool TransferHousekeeping::IsDownloadingFrom(const QString& user)
{
    const Item userItem = HousekeepingStore()["user"][ItemKey(user)];
    const Item downloading = HousekeepingStore()["download_entry_status"].FindItem("downloading");
    return downloading && !ItemSet::RelatedToItem(userItem.Related("download_entry"), downloading).IsEmpty();
}

bool TransferHousekeeping::IsExcludedDownloadExtension(const QString& name)
{
    for (const Item& ending : HousekeepingStore()["excluded_download_extension"].AllItems()) {
        if (name.endsWith(ending.toQString(), Qt::CaseInsensitive))
            return true;
    }
    return false;
}
