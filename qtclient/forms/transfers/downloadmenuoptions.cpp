/*
 * Builds the download part of a transfers-list context menu from the selected download entries,
 * and carries out the entry the user picks. The constructor counts statuses to decide which
 * actions appear. It adds a completion-alert submenu only when some alert is offered. It also
 * registers for download_entry removals, so m_entries shrinks while the menu stays open. The slots
 * act on the queue through EachStillPresent, which finds each entry again by name; the alert slots
 * find the user and folder again by their saved names through Current before relating a new
 * complete_download_alert.
 */
#include "qtclient/forms/transfers/downloadmenuoptions.h"

#include "qtclient/forms/transfers/entrywalk.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/eventhandler.h"
#include "qtclient/store/type.h"
#include "qtclient/transfers/transferqueuemanager.h"

#include <QDesktopServices>
#include <QIcon>
#include <QMenu>
#include <QTreeWidgetItem>
#include <QUrl>

namespace {

// A function-local static shared by every instance. It stays empty until SetRerunSearchHandler is
// called, and while empty OnRerunSearch does nothing.
std::function<void(const QString&)>& RerunSearchHandler()
{
    static std::function<void(const QString&)> handler;
    return handler;
}

// Reads the status as text. Callers compare it with "complete" and "paused"; any other status
// counts as neither complete nor paused.
QString Status(const Item& entry)
{
    return entry.Get("download_entry_status").toQString();
}

bool IsComplete(const Item& entry)
{
    return Status(entry) == QLatin1String("complete");
}

// Returns true as soon as one entry is not complete. An empty set gives false, so the folder and
// user alerts are not offered when there is nothing left to wait for.
bool AnyIncomplete(const ItemSet& entries)
{
    for (const Item& entry : entries)
        if (!IsComplete(entry))
            return true;
    return false;
}

const QIcon& AlertIcon()
{
    static const QIcon icon(QStringLiteral(":/icons/alert_icon"));
    return icon;
}

} // namespace

void DownloadMenuOptions::SetRerunSearchHandler(std::function<void(const QString&)> handler)
{
    RerunSearchHandler() = std::move(handler);
}

DownloadMenuOptions::DownloadMenuOptions(QMenu* menu, const ItemSet& entries, bool flat, TransferQueueManager* queue,
                                         QObject* parent)
    : QObject(parent), m_queue(queue)
{
    // With no entries the menu is left untouched and m_entries stays empty, so every slot does
    // nothing.
    if (entries.IsEmpty())
        return;
    m_entries = entries;
    m_flat = flat;
    // Adds a separator only when the menu already holds something, so the download entries never
    // start with one.
    if (!menu->actions().isEmpty())
        menu->addSeparator();

    const int count = entries.Size();
    const Item first = entries.First();
    int pausable = 0;
    int paused = 0;
    // Example: complete, paused and denied rows give paused 1 and pausable 1, so both "Pause
    // download" and "Resume download" appear, in the singular.
    for (const Item& entry : entries) {
        const QString status = Status(entry);
        if (status == QLatin1String("paused"))
            ++paused;
        else if (status != QLatin1String("complete"))
            ++pausable;
    }

    if (count == 1 && IsComplete(first))
        menu->addAction(QIcon(QStringLiteral(":/icons/play_icon")), tr("Open File"), this,
                        &DownloadMenuOptions::OnOpenFile);
    menu->addAction(QIcon(QStringLiteral(":/icons/folder_icon")), tr("Open Folder"), this,
                    &DownloadMenuOptions::OnOpenFolder);
    const QIcon transferIcon(QStringLiteral(":/icons/transfer_icon"));
    const QIcon pauseIcon(QStringLiteral(":/icons/pause_icon"));
    // Retry is offered for any multi-row selection, but for one row only if it is incomplete and
    // its status item has no is_active relation. In the menu test a downloading row gets no retry,
    // while paused and denied rows do.
    if (count > 1 || (!IsComplete(first) && !first.Get("download_entry_status").Has("is_active")))
        menu->addAction(transferIcon, count == 1 ? tr("Retry download") : tr("Retry downloads"), this,
                        &DownloadMenuOptions::OnRetryDownloads);
    if (pausable > 0)
        menu->addAction(pauseIcon, pausable == 1 ? tr("Pause download") : tr("Pause downloads"), this,
                        &DownloadMenuOptions::OnPauseDownloads);
    if (paused > 0)
        menu->addAction(pauseIcon, paused == 1 ? tr("Resume download") : tr("Resume downloads"), this,
                        &DownloadMenuOptions::OnResumeDownloads);
    menu->addSeparator();
    // The plural follows the row count rather than a status count, since removal applies to every
    // entry.
    menu->addAction(transferIcon, count > 1 ? tr("Remove downloads") : tr("Remove download"), this,
                    &DownloadMenuOptions::OnRemoveDownloads);

    // The user is kept only when all rows share exactly one. Two users give a null user, which
    // also drops the folder and user alerts.
    const ItemSet users = ItemSet::Related(entries, "user");
    const Item user = users.Size() == 1 ? users.First() : Item();
    const ItemSet folders = ItemSet::Related(entries, "remote_folder");
    const Item folder = folders.Size() == 1 ? folders.First() : Item();
    // Kept by name only: the folder's item goes with its last download.
    if (user)
        m_user = user.toByteArray();
    if (user && folder)
        m_folder = folder.toByteArray();

    QMenu* alerts = menu->addMenu(AlertIcon(), tr("Notify me when..."));
    bool anyAlert = false;
    if (count == 1 && !first.Get("complete_download_alert") && !IsComplete(first)) {
        alerts->addAction(tr("File download completes"), this, &DownloadMenuOptions::OnSetFileDownloadAlert);
        anyAlert = true;
    }
    if (folder && user) {
        const ItemSet folderAlerts = folder.Related("complete_download_alert");
        // Only this user's downloads in that folder count, so another user's downloads in the same
        // folder don't offer this entry.
        const ItemSet userFolderDownloads = ItemSet::RelatedToItem(folder.Related("download_entry"), user);
        if (ItemSet::RelatedToItem(folderAlerts, user).IsEmpty() && AnyIncomplete(userFolderDownloads)) {
            alerts->addAction(tr("Folder download completes"), this, &DownloadMenuOptions::OnSetFolderDownloadAlert);
            anyAlert = true;
        }
    }
    if (user) {
        // Only alerts without a remote_folder, that is whole-user alerts, hide this entry; a
        // folder alert of the same user does not.
        const ItemSet userAlerts = ItemSet::LackingRelated(user.Related("complete_download_alert"), "remote_folder");
        if (userAlerts.IsEmpty() && AnyIncomplete(user.Related("download_entry"))) {
            alerts->addAction(tr("All downloads from user complete"), this,
                              &DownloadMenuOptions::OnSetUserDownloadAlert);
            anyAlert = true;
        }
    }
    // An empty submenu is taken out and deleted later, so the menu never shows "Notify me when..."
    // with nothing under it.
    if (!anyAlert) {
        menu->removeAction(alerts->menuAction());
        alerts->deleteLater();
    }

    // The type is looked up first because it may not exist in the store. Only the first row's
    // search text is offered.
    const bool searchesKnown = DataStore::Instance().FindType("search_request_text") != nullptr;
    if (const Item search = searchesKnown ? first.Get("search_request_text") : Item()) {
        m_searchText = search.toQString();
        menu->addAction(QIcon(QStringLiteral(":/icons/search_icon")), tr("Re-run Search: ") + m_searchText, this,
                        &DownloadMenuOptions::OnRerunSearch);
    }

    // Keeps m_entries free of removed downloads while the menu is open, which entries() then
    // reflects.
    DataStore::Instance()["download_entry"].itemRemovedHandlers.Insert(
        new EventHandler<DownloadMenuOptions, Item>(this, &DownloadMenuOptions::OnDownloadEntryRemoved));
}

void DownloadMenuOptions::OnDownloadEntryRemoved(const Item& entry)
{
    m_entries.Erase(entry);
}

// Returns null for a null name, which is how a user or folder that was not shared by all rows
// makes the alert slots return early.
Item DownloadMenuOptions::Current(const char* type, const QByteArray& name)
{
    if (name.isNull())
        return Item();
    const Type* found = DataStore::Instance().FindType(type);
    return found ? found->FindItem(name) : Item();
}

void DownloadMenuOptions::OnOpenFile()
{
    // Acts on the first entry only; "Open File" is added only for a single complete row.
    if (!m_entries.IsEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(TransferQueueManager::DownloadFilePath(m_entries.First(), true)));
}

void DownloadMenuOptions::OnOpenFolder()
{
    if (!m_entries.IsEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(TransferQueueManager::DownloadFolder(m_entries.First(), true)));
}

void DownloadMenuOptions::OnRetryDownloads()
{
    if (!m_queue)
        return;
    // Names are taken before any call, so an entry removed while another is queued is skipped; the
    // Contains check also skips entries the removal handler has already dropped.
    EachStillPresent("download_entry", m_entries, [this](const Item& entry) {
        if (m_entries.Contains(entry))
            m_queue->QueueDownload(entry);
    });
}

void DownloadMenuOptions::OnPauseDownloads()
{
    if (!m_queue)
        return;
    EachStillPresent("download_entry", m_entries, [this](const Item& entry) {
        // Completion is checked again at click time, since a row may have finished while the menu
        // was open.
        if (!IsComplete(entry) && m_entries.Contains(entry))
            m_queue->PauseDownload(entry);
    });
}

void DownloadMenuOptions::OnResumeDownloads()
{
    if (!m_queue)
        return;
    EachStillPresent("download_entry", m_entries, [this](const Item& entry) {
        if (Status(entry) == QLatin1String("paused") && m_entries.Contains(entry))
            m_queue->ResumeDownload(entry);
    });
}

void DownloadMenuOptions::OnRemoveDownloads()
{
    if (!m_queue)
        return;
    EachStillPresent("download_entry", m_entries, [this](const Item& entry) {
        if (m_entries.Contains(entry))
            m_queue->RemoveDownload(entry);
    });
}

void DownloadMenuOptions::OnSetFileDownloadAlert()
{
    if (m_entries.IsEmpty())
        return;
    const Item entry = m_entries.First();
    // Marks column 2 of the file's row with the alert icon, but only when the entry still has a
    // list row.
    if (QTreeWidgetItem* row = entry.Get("download_list_node").toPointer<QTreeWidgetItem>())
        row->setIcon(2, AlertIcon());
    DataStore::Instance()["complete_download_alert"].NewItem().Relate(entry);
}

void DownloadMenuOptions::OnSetFolderDownloadAlert()
{
    // Gone since the menu opened (its last download left): nothing to wait for.
    const Item user = Current("user", m_user);
    const Item folder = Current("remote_folder", m_folder);
    if (!user || !folder)
        return;
    // Flat mode has no folder rows, so only the alert item is created.
    if (!m_flat) {
        const Item userNode = user.Get("download_list_user_node");
        // The folder row is the download_list_folder_node related to both the user row and the
        // folder.
        const Item folderNode =
            userNode ? DataStore::Instance().FirstCommonRelatedOfPair(userNode, folder, "download_list_folder_node")
                     : Item();
        if (QTreeWidgetItem* row = folderNode ? folderNode.toPointer<QTreeWidgetItem>() : nullptr)
            row->setIcon(1, AlertIcon());
    }
    // An alert related to both user and folder is a folder alert, the kind the constructor's
    // LackingRelated check ignores.
    const Item alert = DataStore::Instance()["complete_download_alert"].NewItem();
    alert.Relate(user);
    alert.Relate(folder);
}

void DownloadMenuOptions::OnSetUserDownloadAlert()
{
    const Item user = Current("user", m_user);
    if (!user)
        return;
    if (!m_flat)
        if (QTreeWidgetItem* row = user.Get("download_list_user_node").toPointer<QTreeWidgetItem>())
            row->setIcon(0, AlertIcon());
    DataStore::Instance()["complete_download_alert"].NewItem().Relate(user);
}

void DownloadMenuOptions::OnRerunSearch()
{
    // An unset handler or an empty text leaves the entry inert.
    if (RerunSearchHandler() && !m_searchText.isEmpty())
        RerunSearchHandler()(m_searchText);
}
