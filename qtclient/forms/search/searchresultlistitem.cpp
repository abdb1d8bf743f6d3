/*
 * Rows of the search results trees and their sort order. Each row may have a node item in the
 * store, keyed by the row's address, of one of three types. NodeOf finds that node and ResultOf
 * follows a file node to its result. The destructor removes the row's node items, so clearing a
 * tree also clears its nodes from the store. operator< reads the tree's current sort column and
 * compares texts, the private flag or the result's stored numbers accordingly.
 */
#include "qtclient/forms/search/searchresultlistitem.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/item.h"
#include "qtclient/store/type.h"

#include <QCoreApplication>

namespace {

// The node types a row can be keyed under: user, folder and file.
const char* const kNodeTypes[] = {"search_results_user_node", "search_results_folder_node", "search_result_node"};

// Must match the text SearchResultsForm writes into the free-slot column under the same
// translation context, or free rows would sort as queue counts.
QString FreeSlotText()
{
    return QCoreApplication::translate("SearchResultsForm", "Y");
}

// Set on column 1 by SearchResultsForm for private results, and on a user row that holds any
// private file.
bool IsPrivate(const QTreeWidgetItem& row)
{
    return row.data(1, Qt::UserRole).toBool();
}

} // namespace

SearchResultListItem::SearchResultListItem(QTreeWidget* parent) : QTreeWidgetItem(parent) {}

SearchResultListItem::SearchResultListItem(QTreeWidgetItem* parent) : QTreeWidgetItem(parent) {}

// FindType is used so that destroying a row never creates a missing type.
SearchResultListItem::~SearchResultListItem()
{
    DataStore& store = DataStore::Instance();
    for (const char* typeName : kNodeTypes) {
        if (::Type* nodes = store.FindType(typeName))
            nodes->FindItem(ItemKey::FromPointer(this)).Remove();
    }
}

Item SearchResultListItem::NodeOf(const QTreeWidgetItem* row, const char* nodeType)
{
    ::Type* nodes = DataStore::Instance().FindType(nodeType);
    return nodes ? nodes->FindItem(ItemKey::FromPointer(static_cast<const void*>(row))) : Item();
}

Item SearchResultListItem::ResultOf(const QTreeWidgetItem* row)
{
    return NodeOf(row, "search_result_node").Get("search_result");
}

// In column 1, private rows always come first. Then "Y" sorts after any queue count, and a longer
// queue sorts before a shorter one. Rows with queues of 7 and 3 and a free row sort as 7, 3, then
// Y in ascending order. Ties fall to speed and then to the file name in reverse. Columns 5 and 6
// compare file rows only, larger first. For rows without a result, such as user and folder rows,
// the comparison is always false.
bool SearchResultListItem::operator<(const QTreeWidgetItem& other) const
{
    const QTreeWidget* tree = treeWidget();
    const int column = tree ? tree->sortColumn() : 0;
    switch (column) {
    case 0:
    case 3:
    case 4: return text(column).toLower() < other.text(column).toLower();
    case 1: {
        const bool mine = IsPrivate(*this);
        const bool theirs = IsPrivate(other);
        if (mine != theirs)
            return mine;
        const QString a = text(1);
        const QString b = other.text(1);
        if (a != b) {
            const QString yes = FreeSlotText();
            if (a == yes)
                return false;
            if (b == yes)
                return true;
            return a.toInt() > b.toInt();
        }
        const double speedA = text(2).toDouble();
        const double speedB = other.text(2).toDouble();
        if (speedA != speedB)
            return speedA < speedB;
        return other.text(4) < text(4);
    }
    case 2: return text(2).toDouble() < other.text(2).toDouble();
    case 5:
    case 6: {
        const Item mine = ResultOf(this);
        const Item theirs = ResultOf(&other);
        if (!mine || !theirs)
            return false;
        if (column == 5)
            return mine.Get("file_size").toLongLong() > theirs.Get("file_size").toLongLong();
        return mine.Get("bitrate").toInt() > theirs.Get("bitrate").toInt();
    }
    default: return false;
    }
}
