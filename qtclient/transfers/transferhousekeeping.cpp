// Periodic work of both transfer queues (negotiations and transfers that
// stall, uploaders asked again, places in line polled, the finish-and-quit
// request, retry counts reset) and the download speed limit with the small
// counting queries the windows use.
#include "qtclient/transfers/transferhousekeeping.h"

#include "qtclient/transfers/transferqueuemanager.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/itemset.h"
#include "qtclient/store/log.h"
#include "qtclient/store/type.h"
#include "qtclient/transfers/downloadtask.h"
#include "qtclient/transfers/uploadtask.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

const char* const kHousekeepingArea = "Transfer Queue";
const qint64 kNegotiationLimitMs = 30000;
const qint64 kRequeueIntervalMs = 600000;
const int kPlaceInLinePollSecs = 600;
const qint64 kStallLimitSecs = 30;
const qint64 kQuitDelaySecs = 300;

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
    for (const Item& status : DataStore::Instance()[statusType].AllItems()) {
        if (TransferQueueManager::IsActiveStatus(status))
            active.Add(status.Related(entryType));
    }
    return active;
}

} // namespace

// --- half-minute and five-minute work ----------------------------------------------------

TransferHousekeeping::TransferHousekeeping(TransferQueueManager& manager) : m_manager(manager) {}

void TransferHousekeeping::EveryHalfMinute()
{
    const QDateTime now = m_manager.CurrentTime();

    // Uploads stuck in negotiation.
    bool aborted = false;
    for (const char* phase : {"requesting", "connecting", "waiting for offset"}) {
        const Item status = DataStore::Instance()["upload_entry_status"].FindItem(phase);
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
            m_manager.SetUploadStatus(upload, QStringLiteral("aborted"));
            aborted = true;
        }
    }
    if (aborted)
        m_manager.StartNewUploads();

    // Users we download from who are online and not sending anything now.
    ItemSet users;
    for (const Item& user : ItemSet::Related(DataStore::Instance()["download_entry"].AllItems(), "user")) {
        const Type* online = DataStore::Instance().FindType("is_online");
        if (online && user.HasRelatedOfType(*online))
            users.Insert(user);
    }

    for (const Item& user : users) {
        if (IsDownloadingFrom(user.toQString()))
            continue;
        const Item asked = user.Get("last_queue_request_time");
        if (!asked || MsecsSince(StoredTime(asked), now) >= kRequeueIntervalMs)
            m_manager.RequeueUserDownloads(user);
    }

    for (const Item& user : users) {
        if (IsDownloadingFrom(user.toQString()))
            continue;
        const QDateTime next = StoredTime(user.Get("next_place_in_line_request_time"));
        if (next.isValid() && now < next)
            continue;
        const Item queued = DataStore::Instance()["download_entry_status"].FindItem("queued");
        const ItemSet waiting = ItemSet::RelatedToItem(user.Related("download_entry"), queued);
        for (const Item& download : ItemSet::SortedByNumber(waiting, "download_order", true))
            m_manager.RequestPlaceInLine(download);
        user.Relate(DataStore::Instance()["next_place_in_line_request_time"]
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
        const QDateTime* received = TransferQueueManager::TimeValue(upload);
        auto* task = upload.Get("upload_task").toPointer<UploadTask>();
        if (received && task && !task->IsStopped() && SecsSince(*received, now) > kStallLimitSecs)
            task->Fail(QStringLiteral("Timed out."));
    }

    // The user asked to quit once the uploads are done.
    if (VolatileSetting("finish_uploads_and_quit") == QLatin1String("yes")) {
        const QDateTime changed = QDateTime::fromString(VolatileSetting("last_upload_state_change"), Qt::TextDate);
        if (changed.isValid() && SecsSince(changed, now) > kQuitDelaySecs && m_manager.CountActiveUploads() == 0 &&
            m_manager.QueuedUploadCount() == 0)
            QCoreApplication::exit(0);
    }
}

void TransferHousekeeping::EveryFiveMinutes()
{
    DataStore::Instance()["download_retry_count"].RemoveAllItems();
}

bool TransferHousekeeping::IsDownloadingFrom(const QString& user) const
{
    const Item userItem = DataStore::Instance()["user"][ItemKey(user)];
    const Item downloading = DataStore::Instance()["download_entry_status"].FindItem("downloading");
    return downloading && !ItemSet::RelatedToItem(userItem.Related("download_entry"), downloading).IsEmpty();
}

// --- download speed limit and counters -----------------------------------------------------

void TransferHousekeeping::SetDownloadSpeedLimit(int kibPerSecond)
{
    SetGlobalSetting("download_speed_limit", kibPerSecond);
    UpdateDownloadSpeedShares();
}

void TransferHousekeeping::SetDownloadSpeedLimitEnabled(bool on)
{
    SetGlobalSetting("download_speed_limit_enabled", on ? "yes" : "no");
    UpdateDownloadSpeedShares();
}

void TransferHousekeeping::UpdateDownloadSpeedShares()
{
    const int limit = GlobalSetting("download_speed_limit").toInt();
    if (limit > 0 && GlobalSettingIs("download_speed_limit_enabled", "yes")) {
        const int running = CountActiveDownloads();
        m_manager.m_downloadLimit = limit;
        // A share of 0 would mean unpaced: many downloads under a small
        // limit get the smallest real share instead.
        m_manager.m_downloadPacing.share = running > 0 ? std::max(limit / running, 1) : limit;
        m_manager.m_downloadPacing.carry = 0;
    } else {
        m_manager.m_downloadLimit = 0;
        m_manager.m_downloadPacing.share = 0;
    }
}

int TransferHousekeeping::CountActiveDownloads() const
{
    return ActiveEntries("download_entry", "download_entry_status").Size();
}

bool TransferHousekeeping::IsExcludedDownloadExtension(const QString& name)
{
    for (const Item& ending : DataStore::Instance()["excluded_download_extension"].AllItems()) {
        if (name.endsWith(ending.toQString(), Qt::CaseInsensitive))
            return true;
    }
    return false;
}
