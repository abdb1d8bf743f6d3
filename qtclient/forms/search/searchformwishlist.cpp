// The search window's wish list: one row per wish with a check box that
// enables it and an editable text, the "wish_list" action set, the row menu,
// and the room entries of the search target box.
#include "qtclient/forms/search/searchform.h"

#include "qtclient/forms/search/searchformlayout.h"
#include "qtclient/shell/server.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/itemset.h"
#include "qtclient/store/type.h"
#include "qtclient/uikit/actionsettoolbar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QMetaObject>
#include <QSet>
#include <QTreeWidget>

namespace {

Type& WishT(const char* name)
{
    return DataStore::Instance()[name];
}

QTreeWidgetItem* RowOfNode(const Item& node)
{
    return node ? node.toPointer<QTreeWidgetItem>() : nullptr;
}

QString RoomEntry(const QString& room)
{
    return QCoreApplication::translate("SearchForm", "Room: ") + room;
}

} // namespace

// Column 0 holds a 20-pixel check box and column 1 the wish's name, stretched to the rest of the
// width. Rows sort by name, ascending. The custom menu policy makes the tree emit
// customContextMenuRequested instead of showing its own menu. The minimum width is the check
// column, the name heading's hint and both frames: with a hint of 120 and a frame of 1 it comes to
// 143.
void SearchForm::SetUpWishList()
{
    QTreeWidget* list = ui->wishList;
    list->setColumnCount(2);
    list->setColumnWidth(0, 20);
    list->header()->setSectionResizeMode(QHeaderView::Fixed);
    list->header()->setStretchLastSection(true);
    list->setHeaderLabels({QString(), tr("Wish List Search")});
    list->setRootIsDecorated(false);
    list->setSortingEnabled(true);
    list->sortByColumn(1, Qt::AscendingOrder);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    // A wish tab beside the list needs much width for its filter row; the
    // list keeps at least what its heading needs.
    list->setMinimumWidth(20 + list->header()->sectionSizeHint(1) + 2 * list->frameWidth());
    // Both wish list actions go into the "wish_list" set, which is attached to the list. Without a
    // toolbar instance the list simply has no such actions.
    if (ActionSetToolBar* toolBar = ActionSetToolBar::Instance()) {
        toolBar->AddAction(QStringLiteral("wish_list"), QStringLiteral("enable_all_wish_list_items"),
                           tr("Enable All Wish List Searches"), QStringLiteral(":/icons/wishlist_icon"), false);
        toolBar->AddAction(QStringLiteral("wish_list"), QStringLiteral("disable_all_wish_list_items"),
                           tr("Disable All Wish List Searches"), QStringLiteral(":/icons/wishlist_icon"), false);
        toolBar->AttachActionSet(list, QStringLiteral("wish_list"));
    }
}

// Builds a row for an existing wish and ties it into the store. A node item keyed by the row's
// address is related to the wish, and a check box item keyed by the box's address is related to
// the node. That chain, box to node to wish, is what onWishListItemCheckStateChanged follows. The
// flag stays set while the row is built, so itemChanged signals from adding and naming the row are
// ignored by onWishListItemChanged. The box is checked before its signal is connected, so
// restoring the enabled state writes nothing back.
void SearchForm::AddWishListNode(const Item& wish)
{
    if (!wish)
        return;
    addingWishListNode = true;
    QTreeWidget* list = ui->wishList;
    auto* row = new QTreeWidgetItem();
    row->setText(1, wish.toQString());
    row->setFlags(row->flags() | Qt::ItemIsEditable);
    list->addTopLevelItem(row);
    auto* box = new QCheckBox();
    list->setItemWidget(row, 0, box);
    row->setTextAlignment(0, Qt::AlignCenter);
    if (wish.Has("wish_list_item_enabled"))
        box->setChecked(true);
    const Item node = WishT("wish_list_node").GetItem(ItemKey::FromPointer(row));
    wish.Relate(node);
    node.Relate(WishT("wish_list_node_checkbox").GetItem(ItemKey::FromPointer(box)));
    connect(box, &QCheckBox::stateChanged, this, &SearchForm::onWishListItemCheckStateChanged);
    addingWishListNode = false;
}

// The box item is read from the node before anything is removed. A wish without a node has no row,
// and nothing happens.
void SearchForm::OnWishListItemRemoved(const Item& wish)
{
    const Item node = wish.Get("wish_list_node");
    if (!node)
        return;
    const Item box = node.Get("wish_list_node_checkbox");
    delete RowOfNode(node);
    box.Remove();
    node.Remove();
}

// Finds the wish through the row's node, by the row's address. WishNamedByRow instead finds it by
// the row's trimmed text, and the two can differ while a row's text is being edited.
Item SearchForm::WishOfRow(QTreeWidgetItem* row) const
{
    return WishT("wish_list_node").FindItem(ItemKey::FromPointer(row)).Get("wish_list_item");
}

// A null row or a blank name gives a null item.
Item SearchForm::WishNamedByRow(QTreeWidgetItem* row) const
{
    const QString name = row ? row->text(1).trimmed() : QString();
    return name.isEmpty() ? Item() : WishT("wish_list_item").GetItem(name);
}

// Goes from the sending box to its node and on to the wish. Checked relates the wish to the first
// wish_list_item_enabled item, and Unchecked clears that relation. A partially checked state
// changes nothing.
void SearchForm::onWishListItemCheckStateChanged(int i_state)
{
    auto* box = qobject_cast<QCheckBox*>(sender());
    if (!box)
        return;
    const Item wish = WishT("wish_list_node_checkbox")
                          .FindItem(ItemKey::FromPointer(box))
                          .Get("wish_list_node")
                          .Get("wish_list_item");
    if (!wish)
        return;
    if (i_state == Qt::Checked)
        wish.Relate(WishT("wish_list_item_enabled").FirstItem());
    else if (i_state == Qt::Unchecked)
        wish.ClearRelated("wish_list_item_enabled");
}

// A row shows its wish's name trimmed, and names are compared trimmed, so
// editing one row never renames or resets another wish.
void SearchForm::onWishListItemChanged(QTreeWidgetItem* ip_item, int i_column)
{
    // Only edits of the name column count. The flag guards against re-entry, since setText below
    // and in AddWishListNode emits itemChanged again.
    if (i_column != 1 || addingWishListNode || !ip_item)
        return;
    QTreeWidget* list = ui->wishList;
    const QString edited = ip_item->text(1);
    // Whitespace around the edit is cut off in place, so " foo " becomes "foo". The guard keeps
    // this setText from starting a second pass.
    if (edited != edited.trimmed()) {
        addingWishListNode = true;
        ip_item->setText(1, edited.trimmed());
        addingWishListNode = false;
    }

    // First pass: any wish whose name no row shows any more is removed. If a row is renamed from
    // "a" to "b", wish "a" is no longer shown and is removed here.
    QSet<QString> shown;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        shown.insert(list->topLevelItem(i)->text(1).trimmed());
    for (const Item& wish : WishT("wish_list_item").AllItems()) {
        if (shown.contains(wish.toQString()))
            continue;
        // The wish is unlinked from its node first. A removal handler that looks up the wish's
        // node, as OnWishListItemRemoved does, then finds none, and the renamed row survives.
        wish.ClearRelated("wish_list_node");
        wish.Remove();
    }

    // Second pass: each row whose name has no wish gets a new one. It is related to the row's node
    // and enabled if the row's box is checked, so "b" from the example above becomes a wish.
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = list->topLevelItem(i);
        const QString name = row->text(1).trimmed();
        if (name.isEmpty()) {
            // An emptied row is deleted later, from the event loop, because it cannot be deleted
            // while its own itemChanged signal is being delivered. The loop stops at the first
            // such row.
            QMetaObject::invokeMethod(this, "deleteNode", Qt::QueuedConnection, Q_ARG(QTreeWidgetItem*, row));
            break;
        }
        if (WishT("wish_list_item").FindItem(name))
            continue;
        const Item wish = WishT("wish_list_item").CreateItem(name);
        wish.Relate(WishT("wish_list_node").GetItem(ItemKey::FromPointer(row)));
        auto* box = qobject_cast<QCheckBox*>(list->itemWidget(row, 0));
        if (box && box->isChecked())
            wish.Relate(WishT("wish_list_item_enabled").FirstItem());
    }
}

// Removes a row emptied by editing, together with its node, its check box item and any wish still
// tied to it.
void SearchForm::deleteNode(QTreeWidgetItem* ip_row)
{
    // The row may be gone already (its wish was removed meanwhile).
    QTreeWidget* list = ui->wishList;
    if (list->indexOfTopLevelItem(ip_row) < 0)
        return;
    const Item node = WishT("wish_list_node").FindItem(ItemKey::FromPointer(ip_row));
    // The wish is unlinked from the node before removal, for the same reason as when a row is
    // renamed.
    if (const Item wish = node.Get("wish_list_item")) {
        // An emptied row goes with its wish.
        wish.ClearRelated("wish_list_node");
        wish.Remove();
    }
    delete ip_row;
    if (node) {
        node.Get("wish_list_node_checkbox").Remove();
        node.Remove();
    }
}

// A menu is offered only over a row whose trimmed name is an existing wish. Its actions then work
// on the list's selection, not on the clicked row. The discard entry is labelled by the wish's
// current state. exec blocks until the menu closes, so the menu can live on the stack.
void SearchForm::onWishListContextMenuRequested(QPoint i_point)
{
    QTreeWidget* list = ui->wishList;
    QTreeWidgetItem* row = list->itemAt(i_point);
    if (!row)
        return;
    const Item wish = WishNamedByRow(row);
    if (!wish)
        return;
    QMenu menu;
    connect(menu.addAction(QIcon(QStringLiteral(":/icons/search_icon")), tr("Manual Search")), &QAction::triggered,
            this, &SearchForm::onManualSearch);
    const QString repeated =
        wish.Has("discard_repeated_results") ? tr("Show Repeated Results") : tr("Discard Repeated Results");
    connect(menu.addAction(QIcon(QStringLiteral(":/icons/duplicate_icon")), repeated), &QAction::triggered, this,
            &SearchForm::onDiscardRepeatedResultsClicked);
    connect(menu.addAction(QIcon(QStringLiteral(":/icons/wishlist_icon")), tr("Remove Wish List Search")),
            &QAction::triggered, this, &SearchForm::onRemoveWishListItemRequested);
    menu.exec(list->viewport()->mapToGlobal(i_point));
}

// Uses the first selected row's wish. The search is skipped when normalizing its text leaves
// nothing. The token returned by the server identifies the results tab.
void SearchForm::onManualSearch()
{
    const QList<QTreeWidgetItem*> selected = ui->wishList->selectedItems();
    Server* server = Server::Instance();
    const Item wish = selected.isEmpty() ? Item() : WishNamedByRow(selected.first());
    if (!wish || !server)
        return;
    QString text = wish.toQString();
    if (Server::NormalizeSearchText(text).isEmpty())
        return;
    const quint32 token = server->StartFileSearch(text);
    AddResultsTab(token, text, FileSearch);
}

// Turning the option on relates the flag item and a new, empty received_results_from_users record
// to the wish. Turning it off clears the flag and removes the records.
// SearchResultsForm::OnDiscardRepeatedResultsToggled does the same, but it fills the new record
// with the users who have already replied.
void SearchForm::onDiscardRepeatedResultsClicked()
{
    const QList<QTreeWidgetItem*> selected = ui->wishList->selectedItems();
    const Item wish = selected.isEmpty() ? Item() : WishNamedByRow(selected.first());
    if (!wish)
        return;
    if (wish.Has("discard_repeated_results")) {
        wish.ClearRelated("discard_repeated_results");
        ItemSet::RemoveItems(wish.Related("received_results_from_users"));
    } else {
        wish.Relate(WishT("discard_repeated_results").FirstItem());
        wish.Relate(WishT("received_results_from_users").NewItem());
    }
}

// The wishes of all selected rows are collected first and then removed in one call. The rows
// themselves are not deleted here.
void SearchForm::onRemoveWishListItemRequested()
{
    ItemSet wishes;
    for (QTreeWidgetItem* row : ui->wishList->selectedItems())
        if (const Item wish = WishOfRow(row))
            wishes.Insert(wish);
    ItemSet::RemoveItems(wishes);
}

// --- room targets ------------------------------------------------------------------

void SearchForm::OnRoomJoined(const Item& room)
{
    // The entry shows a translated "Room: " prefix. Its data holds the bare name, which is what
    // OnRoomLeft searches for.
    const QString name = room.toQString();
    ui->searchTargetBox->addItem(QIcon(), RoomEntry(name), name);
}

void SearchForm::OnRoomLeft(const Item& room)
{
    // findData gives -1 when no entry matches. Only entries past the first two are ever removed,
    // so a match at index 0 or 1 stays.
    const int index = ui->searchTargetBox->findData(room.toQString());
    if (index >= 2)
        ui->searchTargetBox->removeItem(index);
}
