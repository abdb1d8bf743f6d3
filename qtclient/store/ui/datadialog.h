// The store browser (window "Data"): every item type with its item and
// relation counts, the items of the chosen type and, for a chosen item, a
// tree of its related items loaded one level at a time. A snapshot of the
// store, except that removed items are dropped at once.
#pragma once

#include "qtclient/store/datahandler.h"
#include "qtclient/store/item.h"

#include <QDialog>
#include <QHash>
#include <QMap>
#include <QSet>

class DataStore;
class QListWidget;
class QListWidgetItem;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class Type;

class DataDialog : public QDialog, public DataHandler {
    Q_OBJECT
public:
    DataDialog(DataStore& store, QWidget* parent = nullptr);
    ~DataDialog() override;

    static DataDialog* Instance();

    // Adds the item's related items under row (each type of the row and its
    // ancestors excluded) and expands the row.
    void LoadRelatedItems(const Item& item, QTreeWidgetItem* row);
    // Store-wide item-removed handler.
    void OnItemRemoved(const Item& item);

    QTreeWidget* typeList() const { return m_typeList; }
    QListWidget* itemList() const { return m_itemList; }
    QTreeWidget* itemDataTree() const { return m_itemDataTree; }

public slots:
    void OnTypeItemSelectionChanged();
    void OnItemClicked(QListWidgetItem* entry);
    void OnDataSubItemExpanded(QTreeWidgetItem* row);

private:
    void ClearTree();
    // Forgets row and every row below it.
    void ForgetRows(QTreeWidgetItem* row);

    DataStore& m_store;
    QSplitter* m_typeSplitter = nullptr;
    QTreeWidget* m_typeList = nullptr;
    QSplitter* m_itemSplitter = nullptr;
    QListWidget* m_itemList = nullptr;
    QTreeWidget* m_itemDataTree = nullptr;

    QHash<QTreeWidgetItem*, QByteArray> m_rowTypes;
    QHash<QByteArray, QTreeWidgetItem*> m_typeRows;
    Type* m_currentType = nullptr;
    QHash<Item, QListWidgetItem*> m_entries;
    QHash<QListWidgetItem*, Item> m_entryItems;
    Item m_shownItem;
    QHash<QTreeWidgetItem*, Item> m_rowItems;
    QHash<Item, QSet<QTreeWidgetItem*>> m_itemRows;
};
