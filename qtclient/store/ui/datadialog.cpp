/*
 * The store browser: a type list filled once from the store, an item list for the selected type,
 * and a tree of related items under a clicked item. The tree grows lazily: a row gets one
 * placeholder child when its partner has further partners, and OnDataSubItemExpanded swaps that
 * placeholder for the real next level. Type rows map to type names in both directions. List
 * entries and tree rows map to Items in both directions, so the store-wide removal handler can
 * find and drop every row that shows a removed item. ClearTree resets all tree state together with
 * the widget.
 */
#include "qtclient/store/ui/datadialog.h"

#include "qtclient/store/datastore.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QSplitter>
#include <QTreeWidget>

namespace {

// Holds the dialog most recently built; the destructor clears it only if it still points at that
// one.
DataDialog* s_dataDialog = nullptr;
// Text of the dummy child that gives a row an expand arrow before its partners are loaded.
const char* const kPlaceholder = "~~unloaded~~";

} // namespace

DataDialog::DataDialog(DataStore& store, QWidget* parent) : QDialog(parent), m_store(store)
{
    setObjectName(QStringLiteral("DataDialog"));
    setWindowTitle(tr("Data"));
    resize(784, 417);
    setAttribute(Qt::WA_DeleteOnClose);

    auto* layout = new QHBoxLayout(this);
    m_typeSplitter = new QSplitter(Qt::Horizontal, this);
    m_typeSplitter->setObjectName(QStringLiteral("typeSplitter"));
    layout->addWidget(m_typeSplitter);

    m_typeList = new QTreeWidget(m_typeSplitter);
    m_typeList->setObjectName(QStringLiteral("typeList"));
    m_typeList->setRootIsDecorated(false);
    // Sorting stays off while rows are added; the list is sorted once after filling.
    m_typeList->setSortingEnabled(false);
    m_typeList->setColumnCount(4);
    // Column 2 holds the item count and column 3 the relation count; column 1 has no header.
    m_typeList->setHeaderLabels({tr("Type"), QString(), tr("#Itm"), tr("#Cnct")});
    m_typeList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_typeList->header()->setStretchLastSection(false);

    m_itemSplitter = new QSplitter(Qt::Vertical, m_typeSplitter);
    m_itemSplitter->setObjectName(QStringLiteral("itemSplitter"));
    m_itemList = new QListWidget(m_itemSplitter);
    m_itemList->setObjectName(QStringLiteral("itemList"));
    m_itemDataTree = new QTreeWidget(m_itemSplitter);
    m_itemDataTree->setObjectName(QStringLiteral("itemDataTree"));
    m_itemDataTree->setColumnCount(1);
    m_itemDataTree->setHeaderLabels({QStringLiteral("1")});

    m_typeSplitter->setStretchFactor(0, 0);
    m_typeSplitter->setStretchFactor(1, 1);
    // Gives the type pane 350 px and the rest to the item pane; max keeps the size from going
    // negative when the window is narrower.
    m_typeSplitter->setSizes({350, std::max(0, width() - 350)});

    connect(m_typeList, &QTreeWidget::itemSelectionChanged, this, &DataDialog::OnTypeItemSelectionChanged);
    connect(m_itemList, &QListWidget::itemClicked, this, &DataDialog::OnItemClicked);
    connect(m_itemDataTree, &QTreeWidget::itemExpanded, this, &DataDialog::OnDataSubItemExpanded);

    for (Type* type : m_store.GetTypes()) {
        auto* row = new QTreeWidgetItem(m_typeList);
        row->setText(0, QString::fromUtf8(type->Name()));
        row->setText(1, QStringLiteral("value   "));
        row->setText(2, QString::number(type->ItemCount()));
        row->setText(3, QString::number(type->RelationCount()));
        // Both maps are keyed by type name. A selected row is turned back into a Type through
        // FindType, and a removed item finds its type's row by name.
        m_rowTypes.insert(row, type->Name());
        m_typeRows.insert(type->Name(), row);
    }
    m_typeList->sortItems(0, Qt::AscendingOrder);
    // Turned on before any entries exist, so the items of each type appear sorted by their text.
    m_itemList->setSortingEnabled(true);

    m_store.itemRemovedHandlers.Insert(new EventHandler<DataDialog, Item>(this, &DataDialog::OnItemRemoved));
    s_dataDialog = this;
}

DataDialog::~DataDialog()
{
    if (s_dataDialog == this)
        s_dataDialog = nullptr;
}

DataDialog* DataDialog::Instance()
{
    return s_dataDialog;
}

void DataDialog::OnTypeItemSelectionChanged()
{
    const QList<QTreeWidgetItem*> selected = m_typeList->selectedItems();
    // An empty selection leaves the current lists as they are.
    if (selected.isEmpty())
        return;
    // Cleared before the look-up, so a type no longer found leaves both panes empty.
    m_currentType = nullptr;
    m_entries.clear();
    m_entryItems.clear();
    m_itemList->clear();
    ClearTree();

    m_currentType = m_store.FindType(m_rowTypes.value(selected.first()));
    if (!m_currentType)
        return;
    for (const Item& item : m_currentType->AllItems()) {
        auto* entry = new QListWidgetItem(item.toQString(), m_itemList);
        m_entries.insert(item, entry);
        m_entryItems.insert(entry, item);
    }
}

void DataDialog::OnItemClicked(QListWidgetItem* entry)
{
    ClearTree();
    // An entry not in the map gives a null Item, which ends here.
    m_shownItem = m_entryItems.value(entry);
    if (!m_shownItem)
        return;
    auto* row = new QTreeWidgetItem(m_itemDataTree);
    row->setText(0, m_shownItem.toQString());
    // The type name in UserRole is what LoadRelatedItems reads to build its exclusion set.
    row->setData(0, Qt::UserRole, m_shownItem.GetType().Name());
    LoadRelatedItems(m_shownItem, row);
    m_rowItems.insert(row, m_shownItem);
    m_itemRows[m_shownItem].insert(row);
}

void DataDialog::LoadRelatedItems(const Item& item, QTreeWidgetItem* row)
{
    // A path down the tree never walks back along the relation it came by
    // and never shows a type twice.
    QSet<QByteArray> excluded;
    for (QTreeWidgetItem* up = row; up; up = up->parent())
        excluded.insert(up->data(0, Qt::UserRole).toByteArray());

    RelatedMap partners;
    item.GetAllRelated(partners);
    for (const auto& entry : partners) {
        const QByteArray typeName = entry.first->Name();
        if (excluded.contains(typeName))
            continue;
        for (const Item& partner : entry.second) {
            auto* child = new QTreeWidgetItem(row);
            child->setText(0,
                           QLatin1Char('[') + QString::fromUtf8(typeName) + QStringLiteral("] ") + partner.toQString());
            child->setData(0, Qt::UserRole, typeName);
            RelatedMap further;
            partner.GetAllRelated(further);
            // Looks one level further only to decide whether this child needs a placeholder; it
            // tests against the current row's exclusion set.
            for (const auto& next : further) {
                if (!excluded.contains(next.first->Name())) {
                    // The placeholder is never put in m_rowItems, which is how
                    // OnDataSubItemExpanded tells it apart.
                    new QTreeWidgetItem(child, QStringList(QString::fromLatin1(kPlaceholder)));
                    break;
                }
            }
            m_rowItems.insert(child, partner);
            m_itemRows[partner].insert(child);
        }
    }
    row->setExpanded(true);
}

void DataDialog::OnDataSubItemExpanded(QTreeWidgetItem* row)
{
    // Goes on only when the single child is the unregistered placeholder. Rows already loaded, and
    // rows with no children, return here.
    if (row->childCount() != 1 || m_rowItems.contains(row->child(0)))
        return;
    const Item item = m_rowItems.value(row);
    if (!item)
        return;
    // takeChild detaches the placeholder before it is deleted.
    delete row->takeChild(0);
    LoadRelatedItems(item, row);
    m_itemDataTree->setCurrentItem(row);
}

void DataDialog::OnItemRemoved(const Item& item)
{
    Type& type = item.GetType();
    // Only the item count is refreshed; the relation count column keeps its value.
    if (QTreeWidgetItem* typeRow = m_typeRows.value(type.Name()))
        typeRow->setText(2, QString::number(type.ItemCount()));
    if (&type == m_currentType) {
        if (QListWidgetItem* entry = m_entries.take(item)) {
            m_entryItems.remove(entry);
            delete entry;
        }
    }
    // Removing the root item clears the whole tree.
    if (item == m_shownItem) {
        ClearTree();
        return;
    }
    // A copy, because ForgetRows edits m_itemRows while this loop runs.
    const QSet<QTreeWidgetItem*> rows = m_itemRows.value(item);
    for (QTreeWidgetItem* row : rows) {
        // A row below another row of the same item may already be gone.
        if (!m_rowItems.contains(row))
            continue;
        // Deleting a row also deletes its children, so their map entries are dropped first.
        ForgetRows(row);
        delete row;
    }
}

void DataDialog::ClearTree()
{
    m_itemDataTree->clear();
    m_rowItems.clear();
    m_itemRows.clear();
    m_shownItem = Item();
}

void DataDialog::ForgetRows(QTreeWidgetItem* row)
{
    for (int i = 0; i < row->childCount(); ++i)
        ForgetRows(row->child(i));
    auto found = m_rowItems.find(row);
    if (found == m_rowItems.end())
        return;
    auto rows = m_itemRows.find(found.value());
    if (rows != m_itemRows.end()) {
        rows->remove(row);
        if (rows->isEmpty())
            m_itemRows.erase(rows);
    }
    m_rowItems.erase(found);
}
