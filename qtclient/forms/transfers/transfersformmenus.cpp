// The transfers window's context menus: the transfer entries of the selected
// rows, followed by the user's entries when the rows belong to one user.
#include "qtclient/forms/transfers/transfersform.h"

#include "qtclient/forms/transfers/downloadmenuoptions.h"
#include "qtclient/forms/transfers/transfersformlayout.h"
#include "qtclient/forms/transfers/uploadmenuoptions.h"
#include "qtclient/store/datastore.h"
#include "qtclient/uikit/treewidget.h"

#include <QMenu>
#include <QSet>

QMenu* TransfersForm::BuildMenu(const Side& side, QObject** options)
{
    *options = nullptr;
    const QList<QTreeWidgetItem*> selected = side.list->selectedItems();
    if (selected.isEmpty())
        return nullptr;
    QSet<QString> names;
    QString name;
    ItemSet entries;
    for (QTreeWidgetItem* row : selected) {
        Item user;
        if (m_flat) {
            const Item node = DataStore::Instance()[side.fileNode].FindItem(ItemKey::FromPointer(row));
            user = node.Get("user");
            if (const Item entry = node.Get(side.entryType))
                entries.Insert(entry);
        } else {
            if (QTreeWidgetItem* userRow = UserRowOf(side, row))
                user = DataStore::Instance()[side.userNode].FindItem(ItemKey::FromPointer(userRow)).Get("user");
            const ItemSet under = EntriesUnder(side, row);
            // A group row among several selected rows stands for too much.
            if (selected.size() == 1 || under.Size() <= 1)
                entries.Add(under);
        }
        if (user) {
            name = user.toQString();
            names.insert(name);
        }
    }
    auto* menu = new QMenu();
    if (side.downloads)
        *options = new DownloadMenuOptions(menu, entries, m_flat, m_queue);
    else
        *options = new UploadMenuOptions(menu, entries, m_queue);
    // The user's entries follow, after a separator of their own.
    if (names.size() == 1 && m_userMenuFiller)
        m_userMenuFiller(menu, name);
    return menu;
}

QMenu* TransfersForm::buildDownloadsMenu(QObject** options)
{
    return BuildMenu(m_downloads, options);
}

QMenu* TransfersForm::buildUploadsMenu(QObject** options)
{
    return BuildMenu(m_uploads, options);
}

void TransfersForm::RunMenu(const Side& side, QPoint pos)
{
    QObject* options = nullptr;
    QMenu* menu = BuildMenu(side, &options);
    if (!menu)
        return;
    const QPoint global = side.list->viewport()->mapToGlobal(pos);
    const bool empty = menu->actions().isEmpty();
    if (!empty)
        menu->exec(global);
    delete options;
    delete menu;
    // Without the user entries in this menu (rows of one user that add no
    // transfer entries), the user's own menu is asked for instead.
    if (empty && !m_userMenuFiller) {
        if (QTreeWidgetItem* row = side.list->itemAt(pos)) {
            if (QTreeWidgetItem* userRow = UserRowOf(side, row))
                emit userMenuRequested(userRow->text(0), global);
        }
    }
}

void TransfersForm::onDownloadsContextMenuRequested(QPoint pos)
{
    RunMenu(m_downloads, pos);
}

void TransfersForm::onUploadsContextMenuRequested(QPoint pos)
{
    RunMenu(m_uploads, pos);
}
