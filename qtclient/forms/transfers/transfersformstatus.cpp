// The transfers window's words and colours: row statuses and colours, group
// summaries, the active counts in the tab title, the completion alerts and
// the speed, slot and clear-complete controls.
#include "qtclient/forms/transfers/transfersform.h"

#include "qtclient/forms/transfers/transfersformlayout.h"
#include "qtclient/forms/transfers/transfertexts.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/decodetext.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/helpers.h"
#include "qtclient/transfers/transferqueuemanager.h"
#include "qtclient/uikit/eventtoolbar.h"
#include "qtclient/uikit/treewidget.h"
#include "qtclient/uikit/widgetchain.h"

#include <QCheckBox>
#include <QColor>
#include <QSpinBox>
#include <QTabWidget>

namespace {

// Collects one status string per entry, in iteration order, for the summary rules.
std::vector<QString> Statuses(const ItemSet& entries, const char* statusType)
{
    std::vector<QString> statuses;
    statuses.reserve(size_t(entries.Size()));
    for (const Item& entry : entries)
        statuses.push_back(entry.Get(statusType).toQString());
    return statuses;
}

} // namespace

// Paints every column of a row in the colour that the main window's settings hold for a status
// category. A null row, a missing setting type or a name that is not a valid colour leaves the row
// unchanged.
void TransfersForm::colorRowByStatus(QTreeWidgetItem* row, const QString& status) const
{
    if (!row)
        return;
    // The colours are the main window's settings; until it has made them the
    // rows keep the list's own text colour.
    Type* settings = DataStore::Instance().FindType("color_setting");
    if (!settings || !DataStore::Instance().FindType("color_setting_value"))
        return;
    // Example: "uploading" maps to the transfer_in_progress setting, and its stored value is
    // parsed by QColor as a colour name or hex code.
    const QString name =
        settings->FindItem(TransferTexts::ColorSettingForStatus(status)).Get("color_setting_value").toQString();
    QColor color;
    color.setNamedColor(name);
    if (!color.isValid())
        return;
    const QBrush brush(color);
    for (int column = 0; column < row->columnCount(); ++column)
        row->setForeground(column, brush);
}

QString TransfersForm::summaryDownloadStatus(const ItemSet& entries) const
{
    return TransferTexts::SummaryDownloadStatus(Statuses(entries, "download_entry_status"));
}

QString TransfersForm::summaryUploadStatus(const ItemSet& entries) const
{
    return TransferTexts::SummaryUploadStatus(Statuses(entries, "upload_entry_status"));
}

// Shows a new status on an entry's row and counts finished downloads for the completion alert. It
// then refreshes every group row above the entry and the active counts in the tab title.
void TransfersForm::OnStatusChanged(const Side& side, const Item& entry)
{
    const QString status = entry.Get(side.statusType).toQString();
    QTreeWidgetItem* row = RowOf(entry, side.fileNode);
    if (!row)
        return;
    colorRowByStatus(row, status);
    if (status == QLatin1String("complete")) {
        if (side.downloads) {
            // The count is raised before the signal, so that onDownloadComplete finds it even if
            // it runs later. A second completion of the same record before then raises the count
            // to 2.
            ++m_pendingComplete[entry.record()];
            emit downloadComplete(entry);
        }
        // A finished transfer clears the text of column 4.
        row->setText(4, QString());
    }
    // Any status change of a download clears column 8.
    if (side.downloads)
        row->setText(8, QString());
    QString shown = status;
    // A denial shows its reason instead of the word denied; an unknown reason shows as received.
    if (status == QLatin1String("denied"))
        shown = TransferTexts::DenialDisplayText(entry.Get("denial_reason").toQString());
    row->setText(3, TransferTexts::StatusDisplayText(shown));
    if (!m_flat) {
        // Walks up through the folder row, then the user row. Each collapsed group gets the new
        // summary text, and every group gets its colour.
        for (QTreeWidgetItem* group = row->parent(); group; group = group->parent()) {
            const ItemSet entries = EntriesUnder(side, group);
            const QString summary = side.downloads ? summaryDownloadStatus(entries) : summaryUploadStatus(entries);
            if (!group->isExpanded())
                group->setText(3, TransferTexts::StatusDisplayText(summary));
            colorRowByStatus(group, summary);
        }
    }
    updateActiveTransferCounts();
}

void TransfersForm::onDownloadStatusChanged(const Item& entry)
{
    OnStatusChanged(m_downloads, entry);
}

void TransfersForm::onUploadStatusChanged(const Item& entry)
{
    OnStatusChanged(m_uploads, entry);
}

// Writes the queue manager's active download and upload counts into the enclosing tab's title; for
// example, 3 and 1 give "Transfers [3/1]". Without a tab nothing happens, and without a manager
// both counts are 0.
void TransfersForm::updateActiveTransferCounts()
{
    int index = -1;
    QTabWidget* tabs = FindEnclosingTabWidget(this, &index);
    if (!tabs || index < 0)
        return;
    const int downloads = m_queue ? m_queue->CountActiveDownloads() : 0;
    const int uploads = m_queue ? m_queue->CountActiveUploads() : 0;
    tabs->setTabText(index, tr("Transfers") + QStringLiteral(" [%1/%2]").arg(downloads).arg(uploads));
}

// Repaints all rows after a colour change: first every file row by its entry's status, then the
// folder and user groups by their summaries. Collapsed groups also get their status text again.
void TransfersForm::refreshColors()
{
    DataStore& store = DataStore::Instance();
    for (const Side* side : {&m_downloads, &m_uploads}) {
        for (const Item& node : store[side->fileNode].AllItems())
            colorRowByStatus(RowOf(node.Get(side->entryType), side->fileNode),
                             node.Get(side->entryType).Get(side->statusType).toQString());
        for (const char* groupType : {side->folderNode, side->userNode}) {
            for (const Item& node : store[groupType].AllItems()) {
                // Group nodes hold the pointer to their row themselves.
                QTreeWidgetItem* row = node.toPointer<QTreeWidgetItem>();
                const ItemSet entries = EntriesUnder(*side, row);
                const QString summary = side->downloads ? summaryDownloadStatus(entries) : summaryUploadStatus(entries);
                if (!row->isExpanded())
                    row->setText(3, TransferTexts::StatusDisplayText(summary));
                colorRowByStatus(row, summary);
            }
        }
    }
}

// --- completion alerts -------------------------------------------------------------

void TransfersForm::onDownloadComplete(Item i_download)
{
    // Queued: the entry may be gone by now, and its handle must not be used.
    const auto pending = m_pendingComplete.find(i_download.record());
    // A record with no pending count has already been handled, so a repeated call does nothing.
    if (pending == m_pendingComplete.end())
        return;
    // There is one count per emitted completion, and the record leaves the map when its count
    // reaches zero.
    if (--pending.value() <= 0)
        m_pendingComplete.erase(pending);
    DataStore& store = DataStore::Instance();
    EventToolBar* events = EventToolBar::Instance();
    const QString icon = QStringLiteral(":/icons/download_icon");
    // Each alert becomes an event button on the downloads list, with its tray text, but only when
    // the event toolbar exists.
    auto raise = [&](const QString& button, const QString& tray) {
        if (events)
            events->AddEvent(button, icon, ui->downloadsList, tray, QStringLiteral("download"), false);
    };
    // Also returns true for an empty set.
    auto allComplete = [](const ItemSet& entries) {
        for (const Item& entry : entries)
            if (entry.Get("download_entry_status").toQString() != QLatin1String("complete"))
                return false;
        return true;
    };

    // File level: this fires only if the download carries its own alert. The alert is removed once
    // raised, and the row's icon is cleared.
    if (const Item alert = i_download.Get("complete_download_alert")) {
        const QString name = i_download.Get("file_name").toQString();
        raise(name, QStringLiteral("Download of file %1 complete").arg(name));
        if (QTreeWidgetItem* row = RowOf(i_download, "download_list_node"))
            row->setIcon(2, QIcon());
        alert.Remove();
    }

    const Item user = i_download.Get("user");
    const Item folder = i_download.Get("remote_folder");
    if (user && folder) {
        // Folder level: the folder's downloads from this same user. The alert shared by the user
        // and the folder fires only when all of those downloads are complete.
        const ItemSet folderEntries = ItemSet::RelatedToItem(folder.Related("download_entry"), user);
        if (allComplete(folderEntries)) {
            if (const Item alert = store.FirstCommonRelatedOfPair(user, folder, "complete_download_alert")) {
                const QString name = DecodeText(NamePart(folder.toStdString()));
                raise(name, QStringLiteral("Download of folder %1 complete").arg(name));
                if (!m_flat)
                    if (QTreeWidgetItem* row = RowOf(i_download, "download_list_node"))
                        if (row->parent())
                            row->parent()->setIcon(1, QIcon());
                alert.Remove();
            }
        }
    }

    // User level: once every download from the user is complete, only the user's alerts that are
    // not tied to a folder fire, and they are removed together.
    if (user && allComplete(user.Related("download_entry"))) {
        const ItemSet alerts = ItemSet::LackingRelated(user.Related("complete_download_alert"), "remote_folder");
        if (!alerts.IsEmpty()) {
            const QString name = user.toQString();
            raise(name, QStringLiteral("All download from user %1 complete").arg(name));
            if (!m_flat)
                if (QTreeWidgetItem* row = user.Get("download_list_user_node").toPointer<QTreeWidgetItem>())
                    row->setIcon(0, QIcon());
            ItemSet::RemoveItems(alerts);
        }
    }

    // Auto-clear runs only after the alerts have read their data from the entry.
    if (GlobalSettingIs("clear_complete_downloads", "yes") && m_queue)
        m_queue->RemoveDownload(i_download);
}

// --- speed, slots and clear-complete controls ----------------------------------------

void TransfersForm::onUploadSpeedLimitCheckStateChanged(int state)
{
    // A partial state changes nothing; checked or unchecked switches the limit on or off in the
    // manager.
    if (state == Qt::PartiallyChecked || !m_queue)
        return;
    m_queue->SetUploadSpeedLimitEnabled(state == Qt::Checked);
}

void TransfersForm::onUploadSpeedLimitSpinValueChanged(int value)
{
    // A value of 0 unticks the box and any other value ticks it; the value goes to the manager
    // either way.
    ui->uploadLimitCheckBox->setChecked(value != 0);
    if (m_queue)
        m_queue->SetUploadSpeedLimit(value);
}

void TransfersForm::onUploadSlotsSpinValueChanged(int value)
{
    if (m_queue)
        m_queue->SetUploadSlots(value);
}

void TransfersForm::onDownloadSpeedLimitCheckStateChanged(int state)
{
    if (state == Qt::PartiallyChecked || !m_queue)
        return;
    m_queue->SetDownloadSpeedLimitEnabled(state == Qt::Checked);
}

void TransfersForm::onDownloadSpeedLimitSpinValueChanged(int value)
{
    ui->downloadLimitCheckBox->setChecked(value != 0);
    if (m_queue)
        m_queue->SetDownloadSpeedLimit(value);
}

void TransfersForm::onClearDownloadsCheckStateChanged(int state)
{
    // Ticking stores "yes"; unticking removes the stored value, so later checks for "yes" fail. A
    // partial state changes nothing.
    if (state == Qt::Checked)
        SetGlobalSetting("clear_complete_downloads", "yes");
    else if (state == Qt::Unchecked)
        DataStore::Instance()["global"].GetItem("clear_complete_downloads").ClearRelated("global_value");
}

void TransfersForm::onClearUploadsCheckStateChanged(int state)
{
    if (state == Qt::Checked)
        SetGlobalSetting("clear_complete_aborted_uploads", "yes");
    else if (state == Qt::Unchecked)
        DataStore::Instance()["global"].GetItem("clear_complete_aborted_uploads").ClearRelated("global_value");
}
