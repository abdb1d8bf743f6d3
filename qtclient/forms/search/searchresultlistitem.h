// SearchResultListItem: a row of a search results tree (user, folder and
// file rows of the grouped tree, and the rows of the flat list). It settles
// what each sort column means, and its destructor removes the node items
// that the results window keeps under the row's address.
#pragma once

#include <QTreeWidgetItem>

class Item;

class SearchResultListItem : public QTreeWidgetItem {
public:
    explicit SearchResultListItem(QTreeWidget* parent);
    explicit SearchResultListItem(QTreeWidgetItem* parent);
    ~SearchResultListItem() override;

    bool operator<(const QTreeWidgetItem& other) const override;

    // The row's search_result, through its search_result_node; null for
    // user and folder rows.
    static Item ResultOf(const QTreeWidgetItem* row);
    // The node item of the type named by the row's address, or null.
    static Item NodeOf(const QTreeWidgetItem* row, const char* nodeType);
};
