// The transfers window's live parts: progress, time left and speed of rows
// and their groups, the half-minute clean-up of uploads, the two action bars,
// users going online and offline, and the rows of the restored queue.
#include "qtclient/forms/transfers/transfersform.h"

#include "qtclient/forms/transfers/entrywalk.h"
#include "qtclient/forms/transfers/transfersformlayout.h"
#include "qtclient/forms/transfers/transfertexts.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/transfers/transferqueuemanager.h"
#include "qtclient/uikit/actionsettoolbar.h"
#include "qtclient/uikit/sizemanager.h"
#include "qtclient/uikit/treewidget.h"

#include <QDesktopServices>
#include <QHeaderView>
#include <QProgressBar>
#include <QUrl>

#include <algorithm>

namespace {

// Reads a transfer's byte offset of the given kind ("write_position" for downloads,
// "read_position" for uploads) from the queue manager. An entry with no recorded offset counts as
// 0.
qint64 Position(const Item& entry, const char* type)
{
    const qint64* value = TransferQueueManager::PositionValue(entry, type);
    return value ? *value : 0;
}

// The entry's current rate as the queue manager holds it, widened to 64 bits. An entry with no
// rate counts as 0, which makes its time left come out as zero seconds.
qint64 Rate(const Item& entry)
{
    const int* value = TransferQueueManager::RateValue(entry);
    return value ? *value : 0;
}

// Adds up bytes over a set of downloads or uploads, starting every output from zero. A complete
// entry counts its whole size as done. An aborted, active or queued entry counts its offset as
// done and the rest as remaining. Any other status, such as denied, paused or connecting, adds
// nothing. Example: a complete 100-byte file plus a 200-byte download at offset 50 give done 150,
// remaining 150 and total 300.
void Sum(const ItemSet& entries, bool downloads, qint64& done, qint64& remaining, qint64& total)
{
    done = remaining = total = 0;
    const char* statusType = downloads ? "download_entry_status" : "upload_entry_status";
    const char* active = downloads ? "downloading" : "uploading";
    for (const Item& entry : entries) {
        const QString status = entry.Get(statusType).toQString();
        // Downloads carry their size on the entry itself; uploads take it from the shared file
        // they read from.
        const qint64 size = downloads ? entry.Get("file_size").toLongLong()
                                      : entry.Get("shared_file").Get("shared_file_size").toLongLong();
        if (status == QLatin1String("complete")) {
            done += size;
            total += size;
        } else if (status == QLatin1String("aborted") || status == QLatin1String(active) ||
                   status == QLatin1String("queued")) {
            const qint64 position = Position(entry, downloads ? "write_position" : "read_position");
            done += position;
            remaining += size - position;
            total += size;
        }
    }
}

// Whether a queued upload's user has been offline long enough for it to go.
// Only the server's word makes a user offline: a user whose status is not
// known (not answered yet, or no longer, with the server connection down or
// just back) keeps his queued uploads, as one online does.
bool OfflineForFiveMinutes(const Item& user, const QDateTime& now)
{
    // Without an is_offline mark or a time of the last status change, the user is treated as
    // online.
    if (!user.Has("is_offline") || !user.Get("last_online_status_change"))
        return false;
    const QDateTime changed = QDateTime::fromString(user.Get("last_online_status_change").toQString(), Qt::TextDate);
    // The check is more than 299 whole seconds, so at least five minutes: a change at 10:00:00
    // qualifies at 10:05:00. A time that does not parse never qualifies.
    return changed.isValid() && changed.secsTo(now) > 299;
}

// Names of the two action sets. The same name ties AddAction to AttachActionSet, so each list is
// given only its own set.
const char* const kDownloadsSet = "downloads";
const char* const kUploadsSet = "uploads";

} // namespace

void TransfersForm::sumDownloadProgress(const ItemSet& entries, qint64& done, qint64& remaining, qint64& total)
{
    Sum(entries, true, done, remaining, total);
}

void TransfersForm::sumUploadProgress(const ItemSet& entries, qint64& done, qint64& remaining, qint64& total)
{
    Sum(entries, false, done, remaining, total);
}

// --- progress ----------------------------------------------------------------------

void TransfersForm::SetProgressBar(QTreeWidget* list, QTreeWidgetItem* row, qint64 done, double percentage)
{
    // Column 4 holds the bar widget. An existing bar is reused, so repeated progress updates don't
    // stack up new widgets.
    auto* bar = qobject_cast<QProgressBar*>(list->itemWidget(row, 4));
    if (!bar) {
        // A bar is created at most once per row; setItemWidget hands it to the list, which owns it
        // from then on.
        bar = new QProgressBar();
        bar->setMaximumHeight(14);
        list->setItemWidget(row, 4, bar);
    }
    bar->setFormat(TransferTexts::ProgressText(done, percentage));
    // The bar's fill is the percentage truncated to a whole number (99.9 fills to 99), while its
    // text keeps one decimal.
    bar->setValue(int(percentage));
}

// Fills a group row's time-left cell (column 5) and its bar from the totals of the given entries
// at the given rate. A group whose entries sum to zero bytes is left as it was.
void TransfersForm::ShowGroupProgress(const Side& side, QTreeWidgetItem* row, const ItemSet& entries, qint64 rate)
{
    Q_UNUSED(side);
    qint64 done = 0;
    qint64 remaining = 0;
    qint64 total = 0;
    Sum(entries, side.downloads, done, remaining, total);
    if (total == 0)
        return;
    const double percentage = TransferTexts::Percentage(done, total);
    row->setText(5, TransferTexts::EtaText(TransferTexts::SecondsLeft(remaining, rate)));
    SetProgressBar(side.list, row, done, percentage);
}

// Recomputes a group row after its entries changed. The summary colour is always applied, the
// status text only while the group is collapsed, and the totals only where a bar already exists.
void TransfersForm::RefreshGroupTotals(const Side& side, QTreeWidgetItem* group)
{
    const ItemSet entries = EntriesUnder(side, group);
    const QString summary = side.downloads ? summaryDownloadStatus(entries) : summaryUploadStatus(entries);
    colorRowByStatus(group, summary);
    // An expanded group leaves its status cell alone.
    if (!group->isExpanded())
        group->setText(3, TransferTexts::StatusDisplayText(summary));
    // Only a group that shows totals gets them again; one without shows none.
    if (!side.list->itemWidget(group, 4))
        return;
    qint64 done = 0;
    qint64 remaining = 0;
    qint64 total = 0;
    Sum(entries, side.downloads, done, remaining, total);
    // When no bytes remain to count, the bar is removed and the time left is blanked. Later calls
    // then stop at the bar check above until a bar is added again.
    if (total == 0) {
        RemoveProgressBar(side.list, group);
        group->setText(5, QString());
        return;
    }
    // The group's rate here is the sum of every entry's rate. OnProgress instead passes the rate
    // of a single entry.
    qint64 rate = 0;
    for (const Item& entry : entries)
        rate += Rate(entry);
    ShowGroupProgress(side, group, entries, rate);
}

// Updates one transfer row from its offset, size and rate, then, in tree mode, the folder and user
// rows above it. Example: size 1000, offset 250 and rate 50 give 25.0 %, 15 s left and a speed of
// "0.0" (KB/s with one decimal).
void TransfersForm::OnProgress(const Side& side, const Item& entry)
{
    // An entry that has no row in the list is ignored.
    QTreeWidgetItem* row = RowOf(entry, side.fileNode);
    if (!row)
        return;
    const qint64 position = Position(entry, side.downloads ? "write_position" : "read_position");
    const qint64 size = SizeOf(entry, side.downloads);
    const qint64 rate = Rate(entry);
    const double percentage = TransferTexts::Percentage(position, size);
    const QString speed = TransferTexts::SpeedText(rate);
    row->setText(5, TransferTexts::EtaText(TransferTexts::SecondsLeft(size - position, rate)));
    SetProgressBar(side.list, row, position, percentage);
    row->setText(6, speed);
    // The flat list has no group rows to update.
    if (m_flat)
        return;
    QTreeWidgetItem* folderRow = row->parent();
    QTreeWidgetItem* userRow = folderRow ? folderRow->parent() : nullptr;
    // Group updates need the full chain of file, folder and user rows; a row with fewer parents
    // stops here.
    if (!folderRow || !userRow)
        return;
    // Speed goes only to the outermost collapsed group: the user row when it is collapsed,
    // otherwise the folder row when that one is collapsed.
    if (!userRow->isExpanded())
        userRow->setText(6, speed);
    else if (!folderRow->isExpanded())
        folderRow->setText(6, speed);
    // The user row's totals are skipped only when it is expanded and has a single folder beneath
    // it, since that folder row then shows the same totals.
    if (!(userRow->isExpanded() && userRow->childCount() <= 1)) {
        const ItemSet entries = EntriesUnder(side, userRow);
        qint64 done = 0;
        qint64 remaining = 0;
        qint64 total = 0;
        Sum(entries, side.downloads, done, remaining, total);
        // A user whose entries hold no bytes returns here, before the folder row is updated as
        // well.
        if (total == 0)
            return;
        ShowGroupProgress(side, userRow, entries, rate);
    }
    // Both group rows are given this one entry's rate, not a sum over the group.
    ShowGroupProgress(side, folderRow, EntriesUnder(side, folderRow), rate);
}

void TransfersForm::onDownloadProgress(Item i_download)
{
    OnProgress(m_downloads, i_download);
}

void TransfersForm::onUploadProgress(Item i_upload)
{
    OnProgress(m_uploads, i_upload);
}

// --- the half-minute clean-up --------------------------------------------------------

void TransfersForm::everyHalfMinute()
{
    // Does nothing unless auto-clearing of finished uploads is switched on.
    if (!GlobalSettingIs("clear_complete_aborted_uploads", "yes"))
        return;
    const QDateTime now = Now();
    EachStillPresent("upload_entry", DataStore::Instance()["upload_entry"].AllItems(), [&](const Item& upload) {
        // A queued upload stays while its user is online, or is not yet known to have been offline
        // for five minutes. Every other upload goes on to the age check.
        if (upload.Get("upload_entry_status").toQString() == QLatin1String("queued") &&
            !OfflineForFiveMinutes(upload.Get("user"), now))
            return;
        // The age is taken from the later of two times: the stored status-change text and the
        // queue manager's own time. An entry with neither time is kept.
        const Item statusTime = upload.Get("last_status_change_time");
        const QDateTime* receipt = TransferQueueManager::TimeValue(upload);
        if (!statusTime && !receipt)
            return;
        QDateTime moment = QDateTime::fromString(statusTime.toQString(), Qt::TextDate);
        // The manager's time wins when it is valid and the text either doesn't parse or is
        // earlier.
        if (receipt && receipt->isValid() && (!moment.isValid() || *receipt > moment))
            moment = *receipt;
        if (!moment.isValid())
            return;
        // An upload is removed once that moment is more than 299 seconds old, and only when a
        // queue manager is set.
        if (moment.secsTo(now) > 299 && m_queue)
            m_queue->RemoveUpload(upload);
    });
}

// Removes queued uploads of users who have been offline for five minutes, whatever the clear
// setting says. The clear button calls this after its own pass.
void TransfersForm::RemoveStaleUploads()
{
    const QDateTime now = Now();
    EachStillPresent("upload_entry", DataStore::Instance()["upload_entry"].AllItems(), [&](const Item& upload) {
        if (upload.Get("upload_entry_status").toQString() == QLatin1String("queued") &&
            OfflineForFiveMinutes(upload.Get("user"), now) && m_queue)
            m_queue->RemoveUpload(upload);
    });
}

// --- action bars ---------------------------------------------------------------------

void TransfersForm::DeclareActions()
{
    ActionSetToolBar* toolBar = ActionSetToolBar::Instance();
    // Without the shared toolbar, no actions are declared and the trigger handler is never
    // connected.
    if (!toolBar)
        return;
    const QString folderIcon = QStringLiteral(":/icons/folder_icon");
    const QString usersIcon = QStringLiteral(":/icons/users_icon");
    const QString wipeIcon = QStringLiteral(":/icons/wipe_icon");
    toolBar->AddAction(kDownloadsSet, "expand_download_folders", tr("Expand Folders"), folderIcon);
    toolBar->AddAction(kDownloadsSet, "expand_download_users", tr("Expand Users"), usersIcon);
    toolBar->AddAction(kDownloadsSet, "clear_complete_downloads", tr("Clear Complete"), wipeIcon);
    toolBar->AddAction(kDownloadsSet, "open_download_folder", tr("Open Download Folder"), folderIcon);
    // The per-list labels below are set after the set is attached to its list. Both expand toggles
    // start labelled on, while the quit toggle starts off.
    toolBar->AttachActionSet(ui->downloadsList, kDownloadsSet);
    toolBar->SetActionText(ui->downloadsList, "expand_download_folders", tr("Expand Folders [on]"));
    toolBar->SetActionText(ui->downloadsList, "expand_download_users", tr("Expand Users [on]"));
    toolBar->AddAction(kUploadsSet, "expand_upload_folders", tr("Expand Folders"), folderIcon);
    toolBar->AddAction(kUploadsSet, "expand_upload_users", tr("Expand Users"), usersIcon);
    toolBar->AddAction(kUploadsSet, "clear_complete_and_aborted_uploads", tr("Clear Complete and Aborted"), wipeIcon);
    toolBar->AddAction(kUploadsSet, "finish_uploads_and_quit", tr("Finish Uploads and Quit [off]"),
                       QStringLiteral(":/icons/shutdown_icon"));
    toolBar->AttachActionSet(ui->uploadsList, kUploadsSet);
    toolBar->SetActionText(ui->uploadsList, "expand_upload_folders", tr("Expand Folders [on]"));
    toolBar->SetActionText(ui->uploadsList, "expand_upload_users", tr("Expand Users [on]"));
    connect(toolBar, &ActionSetToolBar::actionTriggered, this, &TransfersForm::onActionBarTriggered);
}

// Dispatches by action id alone; the sending widget is ignored, so the ids of both sets must stay
// distinct.
void TransfersForm::onActionBarTriggered(QWidget*, QString i_actionId)
{
    DataStore& store = DataStore::Instance();
    if (i_actionId == QLatin1String("expand_download_folders")) {
        // Each expand action flips its current flag through its setter.
        setExpandDownloadFolders(!m_expandDownloadFolders);
    } else if (i_actionId == QLatin1String("expand_download_users")) {
        setExpandDownloadUsers(!m_expandDownloadUsers);
    } else if (i_actionId == QLatin1String("expand_upload_folders")) {
        setExpandUploadFolders(!m_expandUploadFolders);
    } else if (i_actionId == QLatin1String("expand_upload_users")) {
        setExpandUploadUsers(!m_expandUploadUsers);
    } else if (i_actionId == QLatin1String("clear_complete_downloads")) {
        // Only complete downloads are removed; every other download stays.
        EachStillPresent("download_entry", store["download_entry"].AllItems(), [this](const Item& download) {
            if (download.Get("download_entry_status").toQString() == QLatin1String("complete") && m_queue)
                m_queue->RemoveDownload(download);
        });
    } else if (i_actionId == QLatin1String("clear_complete_and_aborted_uploads")) {
        EachStillPresent("upload_entry", store["upload_entry"].AllItems(), [this](const Item& upload) {
            const Item status = upload.Get("upload_entry_status");
            // An upload is removed when its status has no is_active mark and is not queued. Queued
            // uploads are left to RemoveStaleUploads, which runs just after.
            if (!status.Has("is_active") && status.toQString() != QLatin1String("queued") && m_queue)
                m_queue->RemoveUpload(upload);
        });
        RemoveStaleUploads();
    } else if (i_actionId == QLatin1String("finish_uploads_and_quit")) {
        // Any stored value other than "yes", including none, turns the mode on; "yes" turns it
        // off. The setting is volatile, and the button label follows it.
        const bool on = VolatileSetting("finish_uploads_and_quit") != QLatin1String("yes");
        SetVolatileSetting("finish_uploads_and_quit", on ? "yes" : "no");
        if (ActionSetToolBar* toolBar = ActionSetToolBar::Instance())
            toolBar->SetActionText(ui->uploadsList, "finish_uploads_and_quit",
                                   on ? tr("Finish Uploads and Quit [on]") : tr("Finish Uploads and Quit [off]"));
    } else if (i_actionId == QLatin1String("open_download_folder")) {
        const QString folder = GlobalSetting("download_folder");
        // An unset download folder opens nothing.
        if (!folder.isEmpty())
            QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    }
}

// --- users online and offline -----------------------------------------------------------

void TransfersForm::onUserOnline(const Item& user)
{
    // Flat mode marks each of the user's file rows; tree mode marks the user's group rows.
    if (m_flat)
        setUserFileRowIcons(user, true);
    else
        setUserRowIcons(user, true);
}

void TransfersForm::onUserOffline(const Item& user)
{
    if (m_flat)
        setUserFileRowIcons(user, false);
    else
        setUserRowIcons(user, false);
}

// --- the restored queue ------------------------------------------------------------------

void TransfersForm::onTransfersLoaded()
{
    // Flat or tree mode is read from the setting here, once, when the queue is restored.
    m_loaded = true;
    m_flat = GlobalSettingIs("use_old_style_transfers", "yes");
    std::vector<std::pair<qint64, Item>> ordered;
    // Only downloads with a download_order are shown, in ascending order. stable_sort keeps store
    // order among equal values, so orders 3, 1, 1 give the two 1s in store order, then the 3.
    for (const Item& download : DataStore::Instance()["download_entry"].AllItems())
        if (const Item order = download.Get("download_order"))
            ordered.emplace_back(order.toLongLong(), download);
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& each : ordered)
        onDownloadEntryReady(each.second);
    // Flat mode has no groups, so the four expand toggles are hidden.
    if (m_flat) {
        if (ActionSetToolBar* toolBar = ActionSetToolBar::Instance()) {
            toolBar->SetActionHidden(ui->downloadsList, "expand_download_folders");
            toolBar->SetActionHidden(ui->downloadsList, "expand_download_users");
            toolBar->SetActionHidden(ui->uploadsList, "expand_upload_folders");
            toolBar->SetActionHidden(ui->uploadsList, "expand_upload_users");
        }
        for (QTreeWidget* list :
             {static_cast<QTreeWidget*>(ui->downloadsList), static_cast<QTreeWidget*>(ui->uploadsList)}) {
            // Every column, the first one too, may be dragged in the flat lists.
            list->header()->setFirstSectionMovable(true);
            list->header()->setSectionsMovable(true);
            // No tree decoration is drawn, because flat rows have no children.
            list->setRootIsDecorated(false);
        }
    }
    // The column sizes of both lists are then kept under these two names.
    if (SizeManager* sizes = SizeManager::Instance()) {
        sizes->ManageTree(QStringLiteral("download_list"), ui->downloadsList);
        sizes->ManageTree(QStringLiteral("upload_list"), ui->uploadsList);
    }
}
