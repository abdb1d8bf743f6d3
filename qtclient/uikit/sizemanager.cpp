/*
 * Keeps the geometry of named windows, the widths and order of tree columns and the pane sizes of
 * splitters in persistent store items, and applies them again when a widget is managed under the
 * same name. Each name has one record; every managed widget gets a link item keyed by its address
 * and related to the record, so several live widgets can share one record. A change in one widget
 * is written to the record and copied to the other widgets of that record, with the updating flag
 * set so the signals those copies raise are ignored. Destroying a widget removes only its link;
 * the record stays for the next widget of that name.
 */
#include "qtclient/uikit/sizemanager.h"

#include "qtclient/store/datastore.h"
#include "qtclient/uikit/resizablewindow.h"
#include "qtclient/uikit/storetypes.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QSplitter>
#include <QTreeView>

#include <algorithm>

namespace {

SizeManager* s_sizeManager = nullptr;

// A numbered part of a tree or splitter record (a column, a pane): the one
// already kept for that number, else a new one holding the given size.
Item NumberedPart(const Item& record, const char* partType, const char* numberType, int number, int size)
{
    // The number item is shared by every record, so the part must be related to both record and
    // number: column 2 of one tree is a different item from column 2 of another. The size is set
    // only on creation; callers that change it go through ReplaceValue.
    DataStore& store = DataStore::Instance();
    const Item numberItem = store[numberType][ItemKey(number)];
    if (const Item existing = store.FirstCommonRelatedOfPair(record, numberItem, partType))
        return existing;
    const Item created = store[partType].NewItem();
    created.Relate(record);
    created.Relate(numberItem);
    created.Relate(store["sizer_size"][ItemKey(size)]);
    return created;
}

// Relates the record to the value item of the number, replacing its previous
// value of that type; the old value item goes when nothing holds it any more.
void ReplaceValue(const Item& record, const char* valueType, int value)
{
    // Value items are shared by value, so a width of 800 may also be held by another record; the
    // old one is removed only when nothing else relates to it.
    const Item old = record.Get(valueType);
    const Item fresh = DataStore::Instance()[valueType][ItemKey(value)];
    if (old == fresh)
        return;
    record.Relate(fresh);
    if (old && old.HasNoRelations())
        old.Remove();
}

QSize PrimaryScreenSize()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the size is empty, which RestoredWindowGeometry treats as a 1 by 1 screen.
    return screen ? screen->geometry().size() : QSize();
}

bool SkipsColumn(const QHeaderView* header, int column)
{
    // When the header stretches its last section, the column numbered last takes whatever width
    // the tree gives it, so its size is neither recorded nor copied.
    return header->stretchLastSection() && column == header->count() - 1;
}

} // namespace

SizeManager::SizeManager(QObject* parent) : QObject(parent)
{
    s_sizeManager = this;
    DeclareItemTypes();
}

SizeManager::~SizeManager()
{
    if (s_sizeManager == this)
        s_sizeManager = nullptr;
}

SizeManager* SizeManager::Instance()
{
    return s_sizeManager;
}

// Windows, trees and splitters each get a record type and a widget link type; tree columns and
// splitter panes are link types joining a record to a number and a size.
void SizeManager::DeclareItemTypes()
{
    DataStore& store = DataStore::Instance();
    using uikit::EnsureRelation;
    using uikit::EnsureType;
    EnsureType(store, "sizer_window", TypeKind::Entity);
    EnsureType(store, "sizer_window_widget", TypeKind::Entity);
    EnsureType(store, "sizer_x", TypeKind::Value);
    EnsureType(store, "sizer_y", TypeKind::Value);
    EnsureType(store, "sizer_width", TypeKind::Value);
    EnsureType(store, "sizer_height", TypeKind::Value);
    EnsureType(store, "sizer_size", TypeKind::Value);
    EnsureType(store, "sizer_tree", TypeKind::Entity);
    EnsureType(store, "sizer_tree_widget", TypeKind::Entity);
    EnsureType(store, "sizer_tree_column_number", TypeKind::Value);
    EnsureType(store, "sizer_tree_column", TypeKind::Link);
    EnsureType(store, "sizer_visual_index", TypeKind::Value);
    EnsureType(store, "sizer_splitter", TypeKind::Entity);
    EnsureType(store, "sizer_splitter_widget", TypeKind::Entity);
    EnsureType(store, "sizer_splitter_index_number", TypeKind::Value);
    EnsureType(store, "sizer_splitter_index", TypeKind::Link);

    EnsureRelation(store, "sizer_window", "sizer_window_widget", false, false);
    for (const char* value : {"sizer_x", "sizer_y", "sizer_width", "sizer_height"})
        EnsureRelation(store, "sizer_window", value, false, true);
    EnsureRelation(store, "sizer_tree", "sizer_tree_widget", true, false);
    EnsureRelation(store, "sizer_tree_column", "sizer_tree", false, true);
    for (const char* value : {"sizer_tree_column_number", "sizer_size", "sizer_visual_index"})
        EnsureRelation(store, "sizer_tree_column", value, false, true);
    EnsureRelation(store, "sizer_splitter", "sizer_splitter_widget", true, false);
    EnsureRelation(store, "sizer_splitter_index", "sizer_splitter", false, true);
    for (const char* value : {"sizer_splitter_index_number", "sizer_size"})
        EnsureRelation(store, "sizer_splitter_index", value, false, true);

    // The widget link types are not made persistent, since addresses mean nothing after a restart.
    for (const char* persistent : {"sizer_window", "sizer_tree", "sizer_tree_column_number", "sizer_tree_column",
                                   "sizer_splitter", "sizer_splitter_index_number", "sizer_splitter_index", "sizer_x",
                                   "sizer_y", "sizer_width", "sizer_height", "sizer_size", "sizer_visual_index"})
        uikit::MarkPersistent(persistent);
}

Item SizeManager::RecordOf(const char* linkType, const char* recordType, const QObject* object)
{
    // The link item keyed by the object's address leads to its record; the slots return early when
    // there is none.
    return DataStore::Instance()[linkType][ItemKey::FromPointer(object)].Get(recordType);
}

// --- the main window -----------------------------------------------------------

QRect SizeManager::RestoredWindowGeometry(const QRect& stored, const QSize& screen)
{
    const int screenWidth = std::max(screen.width(), 1);
    const int screenHeight = std::max(screen.height(), 1);
    int x = stored.x();
    int y = stored.y();
    // A window at the very right or bottom edge would have no room left.
    if (x < 0 || x >= screenWidth)
        x = 0;
    if (y < kMinimumWindowY || y >= screenHeight)
        y = kMinimumWindowY;

    // Example on a 1920 by 1080 screen: x 1500 with width 800 does not fit, so the width drops to
    // 420 if the minimum allows it; with a minimum of, say, 600 the width stays 600 and x moves to
    // 1320. Because the minimum is capped at the screen size, x never goes negative.
    const int minimumWidth = std::min(kMinimumWindowWidth, screenWidth);
    const int minimumHeight = std::min(kMinimumWindowHeight, screenHeight);
    int width = std::max(stored.width(), minimumWidth);
    int height = std::max(stored.height(), minimumHeight);

    // Too wide for the room right of x: narrower, but not below the minimum;
    // what still does not fit moves the window left (likewise downward).
    if (x + width > screenWidth)
        width = std::max(screenWidth - x, minimumWidth);
    if (x + width > screenWidth)
        x = screenWidth - width;
    if (y + height > screenHeight)
        height = std::max(screenHeight - y, minimumHeight);
    if (y + height > screenHeight)
        y = std::max(screenHeight - height, 0);
    return QRect(x, y, width, height);
}

void SizeManager::ManageWindow(const QString& name, ResizableWindow* window)
{
    if (!window)
        return;
    DataStore& store = DataStore::Instance();
    // A known name restores the stored geometry, fitted to the primary screen; a new name records
    // the window's geometry as it is now.
    Item record = store["sizer_window"].FindItem(name);
    if (record) {
        const QRect stored(record.Get("sizer_x").toInt(), record.Get("sizer_y").toInt(),
                           record.Get("sizer_width").toInt(), record.Get("sizer_height").toInt());
        const QRect restored = RestoredWindowGeometry(stored, PrimaryScreenSize());
        window->SetPosition(restored.x(), restored.y());
        window->SetSize(restored.width(), restored.height());
    } else {
        record = store["sizer_window"][name];
        record.Relate(store["sizer_x"][ItemKey(window->GetX())]);
        record.Relate(store["sizer_y"][ItemKey(window->GetY())]);
        record.Relate(store["sizer_width"][ItemKey(window->GetWidth())]);
        record.Relate(store["sizer_height"][ItemKey(window->GetHeight())]);
    }
    // Relating the link on every call lets a second window managed under the same name share the
    // record, and UniqueConnection keeps repeated calls from connecting twice.
    record.Relate(store["sizer_window_widget"][ItemKey::FromPointer(window)]);
    connect(window, &ResizableWindow::WindowMoved, this, &SizeManager::OnWindowMoved, Qt::UniqueConnection);
    connect(window, &ResizableWindow::WindowResized, this, &SizeManager::OnWindowResized, Qt::UniqueConnection);
    connect(window, &QObject::destroyed, this, &SizeManager::OnWindowDestroyed, Qt::UniqueConnection);
}

void SizeManager::OnWindowMoved(int i_x, int i_y)
{
    // sender() tells which window moved, since one slot serves every managed window.
    const Item record = RecordOf("sizer_window_widget", "sizer_window", sender());
    if (!record)
        return;
    ReplaceValue(record, "sizer_x", i_x);
    ReplaceValue(record, "sizer_y", i_y);
}

void SizeManager::OnWindowResized(int i_width, int i_height)
{
    const Item record = RecordOf("sizer_window_widget", "sizer_window", sender());
    if (!record)
        return;
    ReplaceValue(record, "sizer_width", i_width);
    ReplaceValue(record, "sizer_height", i_height);
}

void SizeManager::OnWindowDestroyed(QObject* ip_object)
{
    // Only the link goes; the record and its values stay for the next window of that name.
    DataStore::Instance()["sizer_window_widget"].FindItem(ItemKey::FromPointer(ip_object)).Remove();
}

// --- trees ---------------------------------------------------------------------

Item SizeManager::TreeColumn(const Item& record, int column, int size)
{
    return NumberedPart(record, "sizer_tree_column", "sizer_tree_column_number", column, size);
}

void SizeManager::ManageTree(const QString& name, QTreeView* tree)
{
    if (!tree)
        return;
    DataStore& store = DataStore::Instance();
    QHeaderView* header = tree->header();
    Item record = store["sizer_tree"].FindItem(name);
    if (record) {
        // Columns are applied in order of their numbers. Numbers outside the header's current
        // count are skipped, so a record made when the tree had more columns still applies.
        const ItemList columns =
            ItemSet::SortedByNumber(record.Related("sizer_tree_column"), "sizer_tree_column_number", true);
        for (const Item& column : columns) {
            const int number = column.Get("sizer_tree_column_number").toInt();
            if (number < 0 || number >= header->count())
                continue;
            header->resizeSection(number, column.Get("sizer_size").toInt());
            // Moving a section shifts the visual indexes of others, so the result depends on the
            // order the columns are applied in.
            if (const Item visual = column.Get("sizer_visual_index"))
                header->moveSection(header->visualIndex(number), visual.toInt());
        }
    } else {
        record = store["sizer_tree"][name];
        // A new record gets a part for every column except a skipped stretched one, each holding
        // its current width.
        for (int i = 0; i < header->count(); ++i) {
            if (!SkipsColumn(header, i))
                TreeColumn(record, i, header->sectionSize(i));
        }
    }
    record.Relate(store["sizer_tree_widget"][ItemKey::FromPointer(tree)]);
    // Any resize rewrites every column's width, not only the one reported, which is why the
    // signal's arguments go unused.
    connect(header, &QHeaderView::sectionResized, this, &SizeManager::OnTreeColumnResizedMoved, Qt::UniqueConnection);
    connect(header, &QHeaderView::sectionMoved, this, &SizeManager::onTreeColumnMoved, Qt::UniqueConnection);
    connect(tree, &QObject::destroyed, this, &SizeManager::OnTreeDestroyed, Qt::UniqueConnection);
}

void SizeManager::OnTreeColumnResizedMoved(int i_logicalIndex, int i_oldSize, int i_newSize)
{
    Q_UNUSED(i_logicalIndex);
    Q_UNUSED(i_oldSize);
    Q_UNUSED(i_newSize);
    if (updating)
        return;
    auto* header = qobject_cast<QHeaderView*>(sender());
    auto* tree = header ? qobject_cast<QTreeView*>(header->parent()) : nullptr;
    if (!tree)
        return;
    const Item record = RecordOf("sizer_tree_widget", "sizer_tree", tree);
    if (!record)
        return;
    // resizeSection on the other trees emits sectionResized back into this slot; the flag makes
    // those calls return at once instead of writing and copying again.
    updating = true;
    // The links include this tree's own, which is skipped when copying.
    const ItemSet links = record.Related("sizer_tree_widget");
    for (int i = 0; i < header->count(); ++i) {
        if (SkipsColumn(header, i))
            continue;
        const int size = header->sectionSize(i);
        ReplaceValue(TreeColumn(record, i, size), "sizer_size", size);
        for (const Item& link : links) {
            // Each link's key is a tree address; toPointer turns it back into the tree.
            auto* other = link.toPointer<QTreeView>();
            if (other && other != tree)
                other->header()->resizeSection(i, size);
        }
    }
    updating = false;
}

void SizeManager::onTreeColumnMoved(int i_logicalIndex, int i_oldVisualIndex, int i_newVisualIndex)
{
    Q_UNUSED(i_oldVisualIndex);
    if (updating)
        return;
    auto* header = qobject_cast<QHeaderView*>(sender());
    auto* tree = header ? qobject_cast<QTreeView*>(header->parent()) : nullptr;
    if (!tree)
        return;
    const Item record = RecordOf("sizer_tree_widget", "sizer_tree", tree);
    if (!record)
        return;
    updating = true;
    // The moved column gets a part if it had none, then its new visual index; the other trees move
    // the same logical column to the same visual place.
    const Item column = TreeColumn(record, i_logicalIndex, header->sectionSize(i_logicalIndex));
    column.Relate(DataStore::Instance()["sizer_visual_index"][ItemKey(i_newVisualIndex)]);
    for (const Item& link : record.Related("sizer_tree_widget")) {
        auto* other = link.toPointer<QTreeView>();
        if (other && other != tree) {
            QHeaderView* otherHeader = other->header();
            otherHeader->moveSection(otherHeader->visualIndex(i_logicalIndex), i_newVisualIndex);
        }
    }
    updating = false;
}

void SizeManager::OnTreeDestroyed(QObject* ip_object)
{
    DataStore::Instance()["sizer_tree_widget"].FindItem(ItemKey::FromPointer(ip_object)).Remove();
}

void SizeManager::ForgetTree(const QString& name)
{
    // After this, ManageTree under the name starts over from the widths the tree has at that time.
    DataStore::Instance()["sizer_tree"].FindItem(name).Remove();
}

// --- splitters -----------------------------------------------------------------

Item SizeManager::SplitterPane(const Item& record, int index, int size)
{
    return NumberedPart(record, "sizer_splitter_index", "sizer_splitter_index_number", index, size);
}

bool SizeManager::RestoreSplitter(const QString& name, QSplitter* splitter)
{
    // Returns false, changing nothing, when the name has no record or the splitter is null.
    const Item record = DataStore::Instance()["sizer_splitter"].FindItem(name);
    if (!record || !splitter)
        return false;
    const ItemList panes =
        ItemSet::SortedByNumber(record.Related("sizer_splitter_index"), "sizer_splitter_index_number", true);
    QList<int> sizes;
    for (const Item& pane : panes)
        sizes.append(pane.Get("sizer_size").toInt());
    // updating is held around setSizes, as around every write this class makes to a managed
    // widget.
    updating = true;
    splitter->setSizes(UsablePaneSizes(sizes));
    updating = false;
    return true;
}

void SizeManager::ManageSplitter(const QString& name, QSplitter* splitter, const QList<int>& defaultSizes)
{
    if (!splitter)
        return;
    DataStore& store = DataStore::Instance();
    Item record = store["sizer_splitter"].FindItem(name);
    if (record) {
        RestoreSplitter(name, splitter);
    } else {
        record = store["sizer_splitter"][name];
        // A new record takes the default sizes and applies them to the splitter; without defaults
        // it only records the splitter's current sizes. Either way the sizes are raised to the
        // pane minimum first.
        const QList<int> sizes = UsablePaneSizes(defaultSizes.isEmpty() ? splitter->sizes() : defaultSizes);
        if (!defaultSizes.isEmpty())
            splitter->setSizes(sizes);
        for (int i = 0; i < sizes.size(); ++i)
            SplitterPane(record, i, sizes.at(i));
    }
    record.Relate(store["sizer_splitter_widget"][ItemKey::FromPointer(splitter)]);
    connect(splitter, &QSplitter::splitterMoved, this, &SizeManager::OnSplitterMoved, Qt::UniqueConnection);
    connect(splitter, &QObject::destroyed, this, &SizeManager::OnSplitterDestroyed, Qt::UniqueConnection);
}

void SizeManager::OnSplitterMoved(int i_position, int i_index)
{
    Q_UNUSED(i_position);
    Q_UNUSED(i_index);
    if (updating)
        return;
    auto* splitter = qobject_cast<QSplitter*>(sender());
    if (!splitter)
        return;
    const Item record = RecordOf("sizer_splitter_widget", "sizer_splitter", splitter);
    if (!record)
        return;
    const QList<int> sizes = splitter->sizes();
    // A hidden pane reads 0: what it had before stays on record.
    for (int i = 0; i < sizes.size(); ++i) {
        const QWidget* pane = splitter->widget(i);
        if (pane && pane->isHidden())
            continue;
        // Each shown pane's part is created if missing, then given its current size.
        ReplaceValue(SplitterPane(record, i, sizes.at(i)), "sizer_size", sizes.at(i));
    }
    // The other splitters of the record get the full list, including the zeros of hidden panes.
    updating = true;
    for (const Item& link : record.Related("sizer_splitter_widget")) {
        auto* other = link.toPointer<QSplitter>();
        if (other && other != splitter)
            other->setSizes(sizes);
    }
    updating = false;
}

QList<int> SizeManager::UsablePaneSizes(const QList<int>& sizes)
{
    // Example: sizes 0 and 300 become kMinimumPaneSize and 300, so a pane collapsed to nothing
    // comes back visible.
    QList<int> usable = sizes;
    for (int& size : usable)
        size = std::max(size, kMinimumPaneSize);
    return usable;
}

void SizeManager::OnSplitterDestroyed(QObject* ip_object)
{
    DataStore::Instance()["sizer_splitter_widget"].FindItem(ItemKey::FromPointer(ip_object)).Remove();
}

// --- reset -----------------------------------------------------------------------

void SizeManager::ResetSizeSettings()
{
    // Clears every record and value type in the list; the widget link types are not among them.
    for (const char* type : {"sizer_window", "sizer_tree", "sizer_tree_column_number", "sizer_tree_column",
                             "sizer_splitter", "sizer_splitter_index_number", "sizer_splitter_index", "sizer_x",
                             "sizer_y", "sizer_width", "sizer_height", "sizer_size"})
        DataStore::Instance()[type].RemoveAllItems();
}
