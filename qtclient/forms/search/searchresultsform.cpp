/*
 * The results tab for one search. It fills a tree from each reply, either as a flat list or
 * grouped as user, folder and file rows, filters the rows as the filter text changes, and queues
 * downloads on double click or from the context menu. Each row is tied to store node items keyed
 * by its address, which the grouped layout uses to find an existing user or folder row before
 * adding a new one. Sorting is deferred: AddResults fits the columns and asks for Sort a second
 * later, using the column and order from SetSortOrder or a header click.
 */
#include "qtclient/forms/search/searchresultsform.h"

#include "qtclient/forms/search/filterhelpdialog.h"
#include "qtclient/forms/search/resultfilter.h"
#include "qtclient/forms/search/searchresultdownloads.h"
#include "qtclient/forms/search/searchresultlistitem.h"
#include "qtclient/forms/search/searchresultmenuoptions.h"
#include "qtclient/forms/search/searchresultsformlayout.h"
#include "qtclient/shell/server.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/delayedinvoker.h"
#include "qtclient/store/eventhandler.h"
#include "qtclient/store/eventpath.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/helpers.h"
#include "qtclient/store/itemset.h"
#include "qtclient/store/type.h"
#include "qtclient/transfers/sharedfoldersmanager.h"
#include "qtclient/transfers/transferqueuemanager.h"
#include "qtclient/uikit/actionsettoolbar.h"
#include "qtclient/uikit/columnfit.h"
#include "qtclient/uikit/eventtoolbar.h"
#include "qtclient/uikit/sizemanager.h"
#include "qtclient/uikit/widgetchain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSplitter>
#include <QTreeWidget>

#include <algorithm>
#include <memory>

namespace {

Type& T(const char* name)
{
    return DataStore::Instance()[name];
}

// Spaces are collapsed and case is dropped, so "  Foo  Bar " and "foo bar" name the same saved
// filter.
QString SavedFilterKey(const QString& text)
{
    return text.simplified().toLower();
}

QTreeWidgetItem* RowOf(const Item& node)
{
    return node ? static_cast<QTreeWidgetItem*>(node.toPointer<SearchResultListItem>()) : nullptr;
}

// Only marked for translation here. They are translated with tr where used and compared with the
// button's caption to tell which state the button is in.
const char* const kSaveFilter = QT_TRANSLATE_NOOP("SearchResultsForm", "Save Filter");
const char* const kRemoveFilter = QT_TRANSLATE_NOOP("SearchResultsForm", "Remove Filter");

} // namespace

SearchResultsForm::SearchResultsForm(unsigned int token, QWidget* parent)
    : QWidget(parent), ui(new Ui_SearchResultsForm), m_token(token)
{
    ui->setupUi(this);
    QTreeWidget* tree = ui->searchResultsTreeWidget;
    // Rows are not reordered as they are inserted. Sort orders them later.
    tree->setSortingEnabled(false);
    // Size, file and folder (in that order) get the width their texts
    // need, where the tab has it to spare.
    m_columnFit = new ColumnFit(tree, {5, 4, 3});

    // The request identified by the tab's token gives the search text and tells whether this is a
    // wish list search.
    const Item request = T("search_request").FindItem(ItemKey(token));
    m_searchText = request.Get("search_request_text").toQString();
    m_isWishList = request.Has("wish_list_item");

    ui->correlationsWidget->hide();
    ui->correlationsWidget->setHeaderLabels({tr("related searches")});

    // A wish tab keeps its box and the store in step both ways. A toggle of the box writes the
    // flag, and relating or unrelating the flag in the store sets the box. A manual search shows
    // related searches instead and hides the box.
    if (m_isWishList) {
        const Item wish = request.Get("wish_list_item");
        ui->discardRepeatedResultsBox->setChecked(wish.Has("discard_repeated_results"));
        connect(ui->discardRepeatedResultsBox, &QCheckBox::toggled, this,
                &SearchResultsForm::OnDiscardRepeatedResultsToggled);
        DataStore& store = DataStore::Instance();
        EventPath* set = EventPath::FromItem(wish);
        EventPath::Step(set, "discard_repeated_results", MaskRelatedOnly);
        store.Subscribe(
            set, new EventHandler<SearchResultsForm, Item>(this, &SearchResultsForm::OnDiscardRepeatedResultsSet));
        EventPath* cleared = EventPath::FromItem(wish);
        EventPath::Step(cleared, "discard_repeated_results", MaskUnrelatedOnly);
        store.Subscribe(cleared, new EventHandler<SearchResultsForm, Item>(
                                     this, &SearchResultsForm::OnDiscardRepeatedResultsCleared));
    } else {
        ShowCorrelations();
        if (Server* server = Server::Instance())
            connect(server, &Server::SearchCorrelations, this, &SearchResultsForm::OnSearchCorrelations);
        ui->discardRepeatedResultsBox->hide();
    }

    // The flat list sorts when a header is clicked. The grouped tree's headers do not respond to
    // clicks.
    m_isFlatList = GlobalSettingIs("use_old_style_search_results", "yes");
    ActionSetToolBar* toolBar = ActionSetToolBar::Instance();
    if (m_isFlatList) {
        tree->setRootIsDecorated(false);
        tree->header()->setSectionsMovable(false);
        tree->header()->setSectionsClickable(true);
        connect(tree->header(), &QHeaderView::sectionClicked, this, &SearchResultsForm::OnSectionClicked);
        if (toolBar)
            toolBar->AttachActionSet(this, QStringLiteral("search_results_old"));
    } else {
        if (toolBar)
            toolBar->AttachActionSet(this, QStringLiteral("search_results"));
        tree->header()->setSectionsClickable(false);
    }

    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree, &QTreeWidget::customContextMenuRequested, this, &SearchResultsForm::OnContextMenuRequested);
    connect(tree, &QTreeWidget::itemDoubleClicked, this, &SearchResultsForm::OnResultDoubleClicked);

    // Listens for changes of the global setting and then applies its current value once.
    EventPath* setting = EventPath::FromItem(Item::FromKey("global", "download_folders_on_double_click"));
    EventPath::Step(setting, "global_value", MaskRelated);
    DataStore::Instance().Subscribe(
        setting, new EventHandler<SearchResultsForm, Item>(this, &SearchResultsForm::OnDoubleClickSettingChanged));
    OnDoubleClickSettingChanged(Item());
}

SearchResultsForm::~SearchResultsForm()
{
    // The rows remove their node items while the store is still there.
    ui->searchResultsTreeWidget->clear();
    delete ui;
    ui = nullptr;
}

QTreeWidget* SearchResultsForm::ResultsTree() const
{
    return ui->searchResultsTreeWidget;
}

QLineEdit* SearchResultsForm::FilterEdit() const
{
    return ui->filterEdit;
}

QTreeWidget* SearchResultsForm::CorrelationsTree() const
{
    return ui->correlationsWidget;
}

// The store item for this tab, keyed by the form's address. It is null when the type does not
// exist, and FindType does not create it.
Item SearchResultsForm::WidgetItem() const
{
    Type* type = DataStore::Instance().FindType("search_results_widget");
    return type ? type->FindItem(ItemKey::FromPointer(this)) : Item();
}

Item SearchResultsForm::WishListItem() const
{
    return T("search_request").FindItem(ItemKey(m_token)).Get("wish_list_item");
}

void SearchResultsForm::SetSortOrder(int column, Qt::SortOrder order)
{
    m_sortColumn = column;
    m_sortOrder = order;
}

// Applies the stored column and order, then refits the column widths to the sorted texts.
void SearchResultsForm::Sort()
{
    ui->searchResultsTreeWidget->sortByColumn(m_sortColumn, m_sortOrder);
    m_columnFit->Fit();
}

// The saved filters already in the store are added first. Handlers then keep the box in step with
// later additions and removals.
void SearchResultsForm::Initialize()
{
    SetFocusPriority(ui->searchResultsTreeWidget, 2);
    for (const Item& filter : T("saved_filter").AllItems())
        ui->savedFiltersBox->addItem(filter.toQString());
    Type& savedFilter = T("saved_filter");
    savedFilter.itemAddedHandlers.Insert(
        new EventHandler<SearchResultsForm, Item>(this, &SearchResultsForm::OnSavedFilterAdded));
    savedFilter.itemRemovedHandlers.Insert(
        new EventHandler<SearchResultsForm, Item>(this, &SearchResultsForm::OnSavedFilterRemoved));
}

// A leading "@@" and five lowercase letters, seven characters in all, are cut off before the path
// is formatted: "@@abcdeMusic\Rock" becomes "Music\Rock".
QString SearchResultsForm::FolderDisplayText(const QString& folder)
{
    static const QRegularExpression rootToken(QStringLiteral("^@@[a-z]{5}"));
    QString path = folder;
    if (rootToken.match(path).hasMatch())
        path.remove(0, 7);
    return LeafFirstPath(path);
}

// --- adding results -----------------------------------------------------------

void SearchResultsForm::AddResults(const Item& reply)
{
    // The filter is parsed once per reply. In the grouped layout AddResult returns the user row,
    // and every result of one reply belongs to the same user, so filtering that one row after the
    // loop is enough. Flat rows are filtered as they are added and return null.
    ResultFilter filter;
    filter.Parse(ui->filterEdit->text());
    QTreeWidgetItem* userRow = nullptr;
    const ItemSet results = reply.Related("search_result");
    // The files of one reply share few folders: each folder's text is made once.
    QHash<Item, QString> folderTexts;
    for (const Item& result : results) {
        QTreeWidgetItem* row = AddResult(result, reply, filter, folderTexts);
        if (row)
            userRow = row;
    }
    if (userRow)
        FilterUserRow(userRow, filter);

    // A wish tab raises its toolbar event once, and only when some row is visible after filtering.
    // It then marks itself alerted, so later replies raise nothing more.
    const Item widget = WidgetItem();
    const Item wish = widget.Get("wish_list_item");
    if (wish && !widget.Has("search_results_widget_alerted")) {
        QTreeWidget* tree = ui->searchResultsTreeWidget;
        bool visible = false;
        for (int i = 0; i < tree->topLevelItemCount() && !visible; ++i)
            visible = !tree->topLevelItem(i)->isHidden();
        if (visible) {
            if (EventToolBar* events = EventToolBar::Instance())
                events->AddEvent(wish.toQString(), QStringLiteral(":/icons/wishlist_icon"), this, QString(),
                                 QStringLiteral("wishlist"), false);
            widget.Relate(T("search_results_widget_alerted").FirstItem());
        }
    }

    m_columnFit->Fit();
    // The sort waits 1000 ms.
    if (DelayedInvoker* invoker = DelayedInvoker::Instance())
        invoker->Invoke(this, QLatin1String(SLOT(Sort())), 1000);
}

// Adds one result row and returns its user row, or null in the flat list. folderTexts caches each
// folder's display text for the current reply.
QTreeWidgetItem* SearchResultsForm::AddResult(const Item& result, const Item& reply, const ResultFilter& filter,
                                              QHash<Item, QString>& folderTexts)
{
    QTreeWidget* tree = ui->searchResultsTreeWidget;
    const Item folderItem = result.Get("search_result_file_folder");
    auto folderText = folderTexts.find(folderItem);
    if (folderText == folderTexts.end())
        folderText = folderTexts.insert(folderItem, FolderDisplayText(folderItem.toQString()));
    const QString fileName = result.Get("search_result_file_name").toQString();
    const bool isPrivate = result.Has("is_private");
    const QString size = FormatThousands(result.Get("file_size").toLongLong());
    const QString attributes = SharedFoldersManager::FileAttributesText(result);
    // The free-slot column shows "Y" when the user is available, otherwise the number of uploads
    // in their queue.
    const QString freeText = reply.Get("search_results_user_available").toByteArray() == "yes"
                                 ? tr("Y")
                                 : reply.Get("search_results_uploads_in_queue").toQString();
    const qint64 speed = reply.Get("search_results_user_speed").toLongLong();
    // The speed is shown in kibibytes with one decimal, so 2560 shows as "2.5". A speed of zero
    // leaves the column empty.
    const QString speedText = speed / 1024.0 == 0 ? QString() : QStringLiteral("%1").arg(speed / 1024.0, 0, 'f', 1);
    const Item user = reply.Get("user");

    if (m_isFlatList) {
        auto* row = new SearchResultListItem(tree);
        row->setText(0, user.toQString());
        row->setText(1, freeText);
        row->setText(2, speedText);
        row->setText(3, *folderText);
        // The folder as received, which the filter matches in the flat list.
        row->setData(3, Qt::UserRole, folderItem.toQString());
        row->setText(4, fileName);
        row->setText(5, size);
        row->setText(6, attributes);
        T("search_result_node").CreateItem(ItemKey::FromPointer(row)).Relate(result);
        row->setHidden(!FlatRowPasses(row, filter));
        if (isPrivate) {
            row->setIcon(4, QIcon(QStringLiteral(":/icons/lock_icon")));
            row->setData(1, Qt::UserRole, true);
        }
        return nullptr;
    }

    const Item widget = WidgetItem();
    DataStore& store = DataStore::Instance();
    // The user row is found through a node related both to this tab's widget item and to the user,
    // so each tab has its own user rows. The folder row is found in the same way, under the user's
    // node.
    Item userNode = store.FirstCommonRelatedOfPair(widget, user, "search_results_user_node");
    QTreeWidgetItem* userRow = RowOf(userNode);
    if (!userRow) {
        auto* row = new SearchResultListItem(tree);
        userRow = row;
        row->setText(0, user.toQString());
        userNode = T("search_results_user_node").CreateItem(ItemKey::FromPointer(row));
        userNode.Relate(widget);
        userNode.Relate(user);
        row->setText(1, freeText);
        row->setTextAlignment(1, Qt::AlignCenter);
        row->setText(2, speedText);
    }
    Item folderNode = store.FirstCommonRelatedOfPair(userNode, folderItem, "search_results_folder_node");
    QTreeWidgetItem* folderRow = RowOf(folderNode);
    if (!folderRow) {
        auto* row = new SearchResultListItem(userRow);
        folderRow = row;
        row->setText(3, *folderText);
        folderNode = T("search_results_folder_node").CreateItem(ItemKey::FromPointer(row));
        folderNode.Relate(userNode);
        folderNode.Relate(folderItem);
    }
    auto* fileRow = new SearchResultListItem(folderRow);
    fileRow->setText(4, fileName);
    fileRow->setText(5, size);
    fileRow->setText(6, attributes);
    if (widget.Get("expand_users").toByteArray() == "yes")
        userRow->setExpanded(true);
    if (widget.Get("expand_folders").toByteArray() == "yes")
        folderRow->setExpanded(true);
    const Item fileNode = T("search_result_node").CreateItem(ItemKey::FromPointer(fileRow));
    fileNode.Relate(result);
    fileNode.Relate(folderNode);
    if (isPrivate) {
        fileRow->setIcon(4, QIcon(QStringLiteral(":/icons/lock_icon")));
        // The user row is flagged private when any of its files is private, which sorts it first
        // in column 1.
        userRow->setData(1, Qt::UserRole, true);
    }
    return userRow;
}

// The received folder, a backslash and the file name; the file's item is
// looked up only when the filter tests attributes.
bool SearchResultsForm::FlatRowPasses(QTreeWidgetItem* row, const ResultFilter& filter)
{
    // The text the filter sees is the folder as received, a backslash and the file name:
    // "Music\Rock" and "a.mp3" give "Music\Rock\a.mp3".
    const QString text = row->data(3, Qt::UserRole).toString() + QLatin1Char('\\') + row->text(4);
    const Item result = filter.HasAttributeConditions() ? SearchResultListItem::ResultOf(row) : Item();
    return filter.MatchItem(text, nullptr, result) == FilterPass;
}

// A word may be found in the folder's text or in the file's name; an
// excluded word hides the whole folder when its text holds it and the file
// alone when the name does. The attribute conditions and the minimum number
// of files per folder are tested against the files.
void SearchResultsForm::FilterUserRow(QTreeWidgetItem* userRow, const ResultFilter& filter)
{
    bool anyFolder = false;
    for (int f = 0; f < userRow->childCount(); ++f) {
        QTreeWidgetItem* folderRow = userRow->child(f);
        ResultFilter remainder;
        // The folder's text is matched first. remainder receives what the folder's files must
        // still meet.
        const FilterOutcome verdict = filter.MatchFile(folderRow->text(3), 0, &remainder, nullptr);
        // A folder that has no files, or whose text the filter rejects, is hidden without looking
        // at its files.
        if (verdict == FilterRejected || folderRow->childCount() == 0) {
            folderRow->setHidden(true);
            continue;
        }
        int shown = 0;
        for (int r = 0; r < folderRow->childCount(); ++r) {
            QTreeWidgetItem* fileRow = folderRow->child(r);
            const Item result = remainder.HasAttributeConditions() ? SearchResultListItem::ResultOf(fileRow) : Item();
            const bool pass = remainder.MatchItem(fileRow->text(4), nullptr, result) == FilterPass;
            fileRow->setHidden(!pass);
            if (pass)
                ++shown;
        }
        // With a minimum of 3 files per folder and 2 files passing, the folder is hidden. The user
        // row stays visible only while at least one of its folders is shown.
        const bool folderShown = shown > 0 && shown >= remainder.MinFilesInFolder();
        folderRow->setHidden(!folderShown);
        anyFolder = anyFolder || folderShown;
    }
    userRow->setHidden(!anyFolder);
}

// --- the filter row -------------------------------------------------------------

void SearchResultsForm::OnFilterTextChanged(QString i_text)
{
    // A wish tab stores its filter text on the wish. Clearing the text removes the stored text.
    const Item wish = WidgetItem().Get("wish_list_item");
    if (wish) {
        if (i_text.isEmpty())
            wish.ClearRelated("wish_list_item_filter_text");
        else
            wish.Relate(T("wish_list_item_filter_text").GetItem(i_text));
    }

    ResultFilter filter;
    filter.Parse(i_text);
    QTreeWidget* tree = ui->searchResultsTreeWidget;
    const int count = tree->topLevelItemCount();
    if (m_isFlatList) {
        // Showing or hiding a row costs the view work even when nothing
        // changes, so only rows that change are touched.
        tree->setUpdatesEnabled(false);
        for (int i = 0; i < count; ++i) {
            QTreeWidgetItem* row = tree->topLevelItem(i);
            const bool hide = !FlatRowPasses(row, filter);
            if (row->isHidden() != hide)
                row->setHidden(hide);
        }
        tree->setUpdatesEnabled(true);
    } else {
        // Both layouts suspend repaints while rows are shown or hidden.
        tree->setUpdatesEnabled(false);
        for (int i = 0; i < count; ++i)
            FilterUserRow(tree->topLevelItem(i), filter);
        tree->setUpdatesEnabled(true);
    }

    // The button's caption changes only when it shows the other state's text, so it reads "Remove
    // Filter" exactly when the current text is saved.
    const bool saved = static_cast<bool>(T("saved_filter").FindItem(SavedFilterKey(i_text)));
    const QString caption = ui->saveFilterButton->text();
    if (saved && caption == tr(kSaveFilter))
        ui->saveFilterButton->setText(tr(kRemoveFilter));
    else if (!saved && caption == tr(kRemoveFilter))
        ui->saveFilterButton->setText(tr(kSaveFilter));

    // The default box is checked only when the filter is not empty and equals the
    // default_search_filter setting.
    ui->defaultFilterBox->setChecked(!i_text.isEmpty() && GlobalSettingIs("default_search_filter", i_text));
}

void SearchResultsForm::OnSaveFilterClicked()
{
    // Acts as a toggle. A saved filter is removed, otherwise a non-empty one is saved. The store
    // handlers then update the box and the button.
    const QString key = SavedFilterKey(ui->filterEdit->text());
    const Item existing = T("saved_filter").FindItem(key);
    if (existing)
        existing.Remove();
    else if (!key.isEmpty())
        T("saved_filter").CreateItem(key);
}

void SearchResultsForm::OnSavedFilterAdded(const Item& filter)
{
    ui->savedFiltersBox->addItem(filter.toQString());
    OnFilterTextChanged(ui->filterEdit->text());
}

void SearchResultsForm::OnSavedFilterRemoved(const Item& filter)
{
    const int index = ui->savedFiltersBox->findText(filter.toQString(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    // The box's first entry is never removed.
    if (index > 0)
        ui->savedFiltersBox->removeItem(index);
    OnFilterTextChanged(ui->filterEdit->text());
}

void SearchResultsForm::OnSavedFiltersBoxIndexChanged(int i_index)
{
    // Picking a filter copies it into the filter edit and moves the box back to its first entry,
    // so picking the same filter again still changes the index.
    if (i_index <= 0)
        return;
    ui->filterEdit->setText(ui->savedFiltersBox->itemText(i_index));
    ui->savedFiltersBox->setCurrentIndex(0);
}

void SearchResultsForm::OnClearFilterClicked()
{
    ui->filterEdit->clear();
}

// An empty filter cannot become the default: the box is unchecked again. Unchecking clears the
// global value.
void SearchResultsForm::OnDefaultFilterBoxToggled(bool i_checked)
{
    if (i_checked) {
        const QString text = ui->filterEdit->text();
        if (text.isEmpty())
            ui->defaultFilterBox->setChecked(false);
        else
            SetGlobalSetting("default_search_filter", text);
    } else {
        Item::FromKey("global", "default_search_filter").ClearRelated("global_value");
    }
}

void SearchResultsForm::OnFilterHelpClicked()
{
    FilterHelpDialog::ShowFor(this);
}

// --- related searches -----------------------------------------------------------

void SearchResultsForm::ShowCorrelations()
{
    // Lists only correlations that have a rank, ordered by that rank, and stays hidden when there
    // are none. The list is given 150 pixels and the results the rest, so a tab 800 pixels wide
    // splits 650 and 150. The same sizes go to SizeManager for the correlations splitter.
    QTreeWidget* list = ui->correlationsWidget;
    list->clear();
    list->hide();
    const Item text = T("search_request_text").FindItem(m_searchText);
    if (!text)
        return;
    const ItemSet ranked = ItemSet::HavingRelated(text.Related("search_correlation"), "correlation_rank");
    const ItemList ordered = ItemSet::SortedByNumber(ranked, "correlation_rank", false);
    for (const Item& correlation : ordered) {
        auto* row = new QTreeWidgetItem(list);
        row->setText(0, correlation.Get("correlation_text").toQString());
    }
    if (list->topLevelItemCount() == 0)
        return;
    list->show();
    const QList<int> sizes{qMax(0, width() - 150), 150};
    ui->splitter->setSizes(sizes);
    if (SizeManager* manager = SizeManager::Instance())
        manager->ManageSplitter(QStringLiteral("correlations_splitter"), ui->splitter, sizes);
}

void SearchResultsForm::OnSearchCorrelations(QString i_search)
{
    // Correlations for other searches are ignored.
    if (i_search == m_searchText)
        ShowCorrelations();
}

// --- downloads and menus --------------------------------------------------------

void SearchResultsForm::OnResultDoubleClicked(QTreeWidgetItem* ip_item, int)
{
    // User and folder rows download only when the setting is "yes", and then download all of their
    // files. A file row always downloads its file as a single entry. Excluded extensions are
    // skipped only in batches. The query text is taken from the first result after sorting by
    // path.
    if (!ip_item)
        return;
    const bool folders = GlobalSettingIs("download_folders_on_double_click", "yes");
    std::vector<Item> results;
    bool single = false;
    const Item userNode = SearchResultListItem::NodeOf(ip_item, "search_results_user_node");
    const Item folderNode = SearchResultListItem::NodeOf(ip_item, "search_results_folder_node");
    if (userNode) {
        if (!folders)
            return;
        const ItemSet fileNodes =
            ItemSet::Related(userNode.Related("search_results_folder_node"), "search_result_node");
        for (const Item& result : ItemSet::Related(fileNodes, "search_result"))
            results.push_back(result);
    } else if (folderNode) {
        if (!folders)
            return;
        for (const Item& result : ItemSet::Related(folderNode.Related("search_result_node"), "search_result"))
            results.push_back(result);
    } else {
        const Item result = SearchResultListItem::ResultOf(ip_item);
        if (!result)
            return;
        results.push_back(result);
        single = true;
    }
    std::stable_sort(results.begin(), results.end(), ResultPathLess);
    const Item query = results.empty() ? Item() : QueryTextOfResult(results.front());
    for (const Item& result : results) {
        if (!single &&
            TransferQueueManager::IsExcludedDownloadExtension(result.Get("search_result_file_name").toQString()))
            continue;
        QueueResultDownload(result, single, query);
    }
}

void SearchResultsForm::OnContextMenuRequested(QPoint i_pos)
{
    // Falls back to the results tree when the call did not come from a tree signal.
    auto* tree = qobject_cast<QTreeWidget*>(sender());
    if (!tree)
        tree = ui->searchResultsTreeWidget;
    QTreeWidgetItem* row = tree->itemAt(i_pos);
    if (!row)
        return;
    const QPoint global = tree->viewport()->mapToGlobal(i_pos);
    // Deleting the menu also deletes the SearchResultMenuOptions object that the menu parents.
    std::unique_ptr<QMenu> menu(BuildContextMenu(row));
    // A menu with no actions, such as for a user row without a menu filler, is replaced by the
    // user menu signal.
    if (menu->actions().isEmpty()) {
        // A user row without the user entries here: the user context menu
        // is all there is.
        emit userMenuRequested(UserOfRow(row), global);
        return;
    }
    menu->exec(global);
}

QString SearchResultsForm::UserOfRow(QTreeWidgetItem* row)
{
    // A file row gives its result's user. Any other row climbs to its top-level row and reads
    // column 0, which in the flat list is the row itself.
    if (const Item result = SearchResultListItem::ResultOf(row))
        return UserOfResult(result);
    // A folder row's user is its user row's; a user row shows its user.
    QTreeWidgetItem* userRow = row;
    while (userRow->parent())
        userRow = userRow->parent();
    return userRow->text(0);
}

QMenu* SearchResultsForm::BuildContextMenu(QTreeWidgetItem* row)
{
    auto* menu = new QMenu();
    // The result entries first, then the user's; both go with the menu.
    new SearchResultMenuOptions(menu, row, menu);
    const QString user = UserOfRow(row);
    if (m_userMenuFiller && !user.isEmpty())
        m_userMenuFiller(menu, user);
    return menu;
}

void SearchResultsForm::OnSectionClicked(int i_column)
{
    m_sortColumn = i_column;
    // The order is read from the header's sort indicator as it stands after the click.
    m_sortOrder = ui->searchResultsTreeWidget->header()->sortIndicatorOrder();
    Sort();
}

void SearchResultsForm::OnDiscardRepeatedResultsToggled(bool i_on)
{
    const Item wish = WishListItem();
    if (!wish)
        return;
    // If the flag is already set, nothing is done, so no second record is created. A new record is
    // filled with every user who has already replied to this request.
    if (i_on) {
        if (wish.Has("discard_repeated_results"))
            return;
        wish.Relate(T("discard_repeated_results").FirstItem());
        const Item record = T("received_results_from_users").NewItem();
        wish.Relate(record);
        const Item request = T("search_request").FindItem(ItemKey(m_token));
        for (const Item& user : ItemSet::Related(request.Related("search_results"), "user"))
            record.Relate(user);
    } else {
        wish.ClearRelated("discard_repeated_results");
        ItemSet::RemoveItems(wish.Related("received_results_from_users"));
    }
}

// --- store handlers ---------------------------------------------------------------

void SearchResultsForm::OnDiscardRepeatedResultsSet(const Item&)
{
    ui->discardRepeatedResultsBox->setChecked(true);
}

void SearchResultsForm::OnDiscardRepeatedResultsCleared(const Item&)
{
    ui->discardRepeatedResultsBox->setChecked(false);
}

void SearchResultsForm::OnDoubleClickSettingChanged(const Item&)
{
    // When double click downloads folders, it no longer expands or collapses rows.
    ui->searchResultsTreeWidget->setExpandsOnDoubleClick(!GlobalSettingIs("download_folders_on_double_click", "yes"));
}

void SearchResultsForm::showEvent(QShowEvent* event)
{
    // Showing the tab clears the toolbar events it raised, such as the wish list alert.
    QWidget::showEvent(event);
    if (EventToolBar* events = EventToolBar::Instance())
        events->ClearEvents(this);
}
