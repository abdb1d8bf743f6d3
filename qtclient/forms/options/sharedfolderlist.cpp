/*
 * Keeps a two-column tree in step with the store's shared_folder items: the folder name, and a
 * label of who may see it. Initialize registers add, remove, relate and unrelate handlers on the
 * shared_folder type, then makes rows for folders already there. Every event finds its row by
 * matching column 0 text, so the folder name acts as the row key. The access label is rebuilt from
 * the folder's relations whenever a public, user-list or group item is related or unrelated. The
 * context menu acts on the selected row: it opens the permissions dialog, or removes the folder
 * and emits sharesChanged.
 */
#include "qtclient/forms/options/sharedfolderlist.h"

#include "qtclient/forms/options/addsharedfolderdialog.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/eventhandler.h"
#include "qtclient/store/itemset.h"
#include "qtclient/store/type.h"
#include "qtclient/transfers/transferqueuemanager.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QMenu>
#include <QTreeWidget>

#include <algorithm>

namespace {} // namespace

SharedFolderList::SharedFolderList(QTreeWidget* list, QWidget* window) : QObject(window), m_list(list), m_window(window)
{
    m_list->setHeaderLabels({QCoreApplication::translate("MainWindow", "Shared folder"),
                             QCoreApplication::translate("MainWindow", "Accessible to")});
    m_list->setColumnWidth(0, 400);
}

void SharedFolderList::Initialize()
{
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QTreeWidget::customContextMenuRequested, this,
            &SharedFolderList::onSharedFoldersListContextMenuRequested);
    Type* folders = DataStore::Instance().FindType("shared_folder");
    // With no shared_folder type in the store, nothing is subscribed and no rows appear;
    // SelectedFolder then returns an empty Item too.
    if (!folders)
        return;
    folders->itemAddedHandlers.Insert(
        new EventHandler<SharedFolderList, Item>(this, &SharedFolderList::OnSharedFolderAdded));
    folders->itemRemovedHandlers.Insert(
        new EventHandler<SharedFolderList, Item>(this, &SharedFolderList::OnSharedFolderRemoved));
    folders->relatedHandlers.Insert(
        new EventHandler<SharedFolderList, ConnectionInfo>(this, &SharedFolderList::OnSharedFolderRelated));
    folders->unrelatedHandlers.Insert(
        new EventHandler<SharedFolderList, ConnectionInfo>(this, &SharedFolderList::OnSharedFolderUnrelated));
    // Folders that exist already (a list made after the load).
    for (const Item& folder : folders->AllItems()) {
        OnSharedFolderAdded(folder);
        ShowAccess(folder, Item(), false);
    }
}

QString SharedFolderList::AccessLabel(const Item& folder, const Item& leaving)
{
    // Counts a related item of the given type unless it is the leaving item, which ShowAccess
    // passes while a relation is being taken away so the label already leaves it out.
    auto has = [&](const char* type) {
        const ItemSet related = folder.Related(type);
        for (const Item& item : related)
            if (item != leaving)
                return true;
        return false;
    };
    // Public access wins over the user list, which wins over groups. With none of the three the
    // group list is empty and the label is an empty string.
    if (has("shared_public"))
        return QCoreApplication::translate("MainWindow", "Everyone");
    if (has("shared_userlist"))
        return QCoreApplication::translate("MainWindow", "User List");
    QStringList groups;
    for (const Item& group : folder.Related("user_list_group"))
        if (group != leaving)
            groups.append(group.toQString());
    // Capitals before small letters: a plain comparison of the texts.
    std::sort(groups.begin(), groups.end());
    return groups.join(QStringLiteral(", "));
}

QTreeWidgetItem* SharedFolderList::RowOf(const QString& name) const
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->text(0) == name)
            return m_list->topLevelItem(i);
    return nullptr;
}

void SharedFolderList::OnSharedFolderAdded(const Item& folder)
{
    // Keeps one row per name, so a folder reported both by Initialize's loop and by the added
    // handler gets no second row.
    if (RowOf(folder.toQString()))
        return;
    auto* row = new QTreeWidgetItem(m_list);
    row->setText(0, folder.toQString());
}

void SharedFolderList::OnSharedFolderRemoved(const Item& folder)
{
    // Deleting a QTreeWidgetItem takes it out of its tree; when no row matches, RowOf gives
    // nullptr and the delete does nothing.
    delete RowOf(folder.toQString());
}

void SharedFolderList::ShowAccess(const Item& folder, const Item& other, bool leaving)
{
    // A null other, as Initialize passes, always refreshes. Otherwise only relations to the three
    // access types change the label, and any other relation of the folder is ignored.
    if (other) {
        const QByteArray type = other.GetType().Name();
        if (type != "shared_public" && type != "shared_userlist" && type != "user_list_group")
            return;
    }
    if (QTreeWidgetItem* row = RowOf(folder.toQString()))
        row->setText(1, AccessLabel(folder, leaving ? other : Item()));
}

void SharedFolderList::OnSharedFolderRelated(const ConnectionInfo& pair)
{
    ShowAccess(pair.first, pair.second, false);
}

void SharedFolderList::OnSharedFolderUnrelated(const ConnectionInfo& pair)
{
    ShowAccess(pair.first, pair.second, true);
}

void SharedFolderList::onSharedFoldersListContextMenuRequested(const QPoint& position)
{
    if (!m_list->itemAt(position))
        return;
    QMenu menu;
    const QIcon icon(QStringLiteral(":/icons/browse_icon"));
    menu.addAction(icon, QCoreApplication::translate("MainWindow", "Set Folder Permissions"), this,
                   &SharedFolderList::onSetFolderPermissions);
    menu.addAction(icon, QCoreApplication::translate("MainWindow", "Unshare Folder"), this,
                   &SharedFolderList::onUnshareFolder);
    // Here the code only checks that a row is under the cursor; the chosen action then works on
    // the selected row through SelectedFolder.
    menu.exec(m_list->viewport()->mapToGlobal(position));
}

Item SharedFolderList::SelectedFolder() const
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    Type* folders = DataStore::Instance().FindType("shared_folder");
    if (selected.isEmpty() || !folders)
        return Item();
    // Looks the folder up by the first selected row's text, the same name the rows are keyed by.
    return folders->FindItem(selected.first()->text(0));
}

void SharedFolderList::onSetFolderPermissions()
{
    const Item folder = SelectedFolder();
    if (!folder)
        return;
    auto* dialog = new AddSharedFolderDialog(folder, m_window);
    connect(dialog, &AddSharedFolderDialog::accessWritten, this, &SharedFolderList::sharesChanged);
    dialog->show();
}

void SharedFolderList::onUnshareFolder()
{
    const Item folder = SelectedFolder();
    if (!folder)
        return;
    // The folder is removed and the store collected before the upload queue is told, and
    // sharesChanged is emitted last.
    folder.Remove();
    DataStore::Instance().CollectGarbage();
    // Uploads still waiting for its files are refused now, not at their turn.
    if (TransferQueueManager* queue = TransferQueueManager::Instance())
        queue->DropUnsharedUploads();
    emit sharesChanged();
}
