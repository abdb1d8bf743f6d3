/*
 * Runs the search page: it starts searches, opens and closes one results tab per search, and
 * passes each reply to the tab of its search. It also keeps the search history and handles the
 * action bar. State lives in the data store, not in members. Each tab is a search_results_widget
 * item whose key is the tab's form pointer, and that item links to the tab's search_request items,
 * its expand flags and, for a wish tab, its wish. Callers must run DeclareTypes (through
 * Initialize) before anything else uses these types, and Initialize must run before the saver's
 * dataLoaded signal so that onDataLoaded can fill the wish list and history.
 */
#include "qtclient/forms/search/searchform.h"

#include "qtclient/forms/search/receivedsearchesform.h"
#include "qtclient/forms/search/searchformlayout.h"
#include "qtclient/forms/search/searchresultsform.h"
#include "qtclient/forms/search/searchresultsformlayout.h"
#include "qtclient/shell/server.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/eventhandler.h"
#include "qtclient/store/eventpath.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/itemset.h"
#include "qtclient/store/type.h"
#include "qtclient/transfers/sharedfoldersmanager.h"
#include "qtclient/transfers/transferqueuemanager.h"
#include "qtclient/uikit/actionsettoolbar.h"
#include "qtclient/uikit/sizemanager.h"
#include "qtclient/uikit/tabwidget.h"
#include "qtclient/uikit/widgetchain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QHeaderView>
#include <QIcon>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolTip>
#include <QTreeWidget>

#include <algorithm>

// Set by the constructor and cleared by the destructor only if it still names that form.
SearchForm* SearchForm::Instance = nullptr;

namespace {

// Looks up a store type by name; every lookup of a search type in this file goes through here.
Type& T(const char* name)
{
    return DataStore::Instance()[name];
}

// Returns the type if it already exists and creates it only otherwise, so declaring the same name
// twice gives one type, not two.
Type& Declare(const char* name, TypeKind kind, bool autoCreate = true)
{
    DataStore& store = DataStore::Instance();
    if (Type* type = store.FindType(name))
        return *type;
    return store.CreateType(name, kind, autoCreate);
}

// Adds the relation only once, so running DeclareTypes again does not stack duplicate relations.
void RelateTypes(const char* a, const char* b, int manyA, int manyB)
{
    Type& first = T(a);
    Type& second = T(b);
    if (!first.HasRelation(second))
        first.Relate(second, manyA, manyB);
}

// Search kinds: the tab icon of each.
const char* const kKindIcons[] = {":/icons/search_icon", ":/icons/wishlist_icon", ":/icons/users_icon",
                                  ":/icons/room_icon"};

// A null item gives nullptr; otherwise the item's key is the pointer that AddResultsTab stored
// with ItemKey::FromPointer.
SearchResultsForm* FormAddressedBy(const Item& widgetItem)
{
    return widgetItem ? widgetItem.toPointer<SearchResultsForm>() : nullptr;
}

} // namespace

// Sets up the child widgets before anything else, because every connection below reads the ui
// members. Enter in the search box and the Search button both lead to onSearchEntered.
SearchForm::SearchForm(QWidget* parent) : QWidget(parent), ui(new Ui_SearchForm)
{
    ui->setupUi(this);
    Instance = this;
    layout()->setContentsMargins(0, 0, 0, 0);
    ui->searchEdit->lineEdit()->setObjectName(QStringLiteral("searchEditLine"));
    connect(ui->searchEdit->lineEdit(), &QLineEdit::returnPressed, this, &SearchForm::onSearchEntered);
    connect(ui->searchButton, &QPushButton::clicked, this, &SearchForm::onSearchEntered);
    connect(ui->wishList, &QTreeWidget::customContextMenuRequested, this, &SearchForm::onWishListContextMenuRequested);
}

// Only clears Instance if it still names this form, so that a form built later is not
// unregistered.
SearchForm::~SearchForm()
{
    if (Instance == this)
        Instance = nullptr;
    // The monitor page has no parent of its own until the tab control takes
    // it; the results tabs go with their tab controls.
    delete ui;
    ui = nullptr;
}

// Link types are declared with autoCreate off. Several related names, such as search_request,
// wish_list_item, user and search_result, are not declared here but are used as they are found in
// the store.
void SearchForm::DeclareTypes()
{
    Declare("search_results_widget", TypeKind::Entity);
    Declare("search_results_widget_alerted", TypeKind::Value);
    Declare("expand_folders", TypeKind::Value);
    Declare("expand_users", TypeKind::Value);
    Declare("search_results_user_node", TypeKind::Link, false);
    Declare("search_results_folder_node", TypeKind::Link, false);
    Declare("search_result_node", TypeKind::Link, false);
    Declare("wish_list_node", TypeKind::Entity);
    Declare("wish_list_node_checkbox", TypeKind::Entity);
    Declare("wish_list_item_filter_text", TypeKind::Value);
    Declare("saved_filter", TypeKind::Entity);
    Declare("search_record", TypeKind::Entity);
    Declare("search_time", TypeKind::Value);

    // RelateTypes(a, b, manyA, manyB): manyA lets one b item serve many a
    // items, manyB lets one a item hold many b items.
    RelateTypes("search_results_widget", "search_request", 0, 1);
    // Zero on both sides makes the pairing one to one: a wish has at most one results tab, and a
    // tab serves at most one wish.
    RelateTypes("search_results_widget", "wish_list_item", 0, 0);
    // The alert and expand flags are value items that many tabs share, while each tab holds one of
    // each; ToggleExpand switches a tab between the shared "yes" and "no" items.
    RelateTypes("search_results_widget", "search_results_widget_alerted", 1, 0);
    RelateTypes("search_results_widget", "expand_folders", 1, 0);
    RelateTypes("search_results_widget", "expand_users", 1, 0);
    RelateTypes("search_results_widget", "search_results_user_node", 0, 1);
    RelateTypes("search_results_user_node", "user", 1, 0);
    RelateTypes("search_results_user_node", "search_results_folder_node", 0, 1);
    RelateTypes("search_results_folder_node", "search_result_file_folder", 1, 0);
    RelateTypes("search_result_node", "search_result", 0, 0);
    RelateTypes("search_result_node", "search_results_folder_node", 1, 0);
    RelateTypes("wish_list_item", "wish_list_node", 0, 0);
    RelateTypes("wish_list_node", "wish_list_node_checkbox", 0, 0);
    RelateTypes("wish_list_item", "wish_list_item_filter_text", 1, 0);
    // The download link, both here and in the saver, is only made when a download_entry type is
    // already declared.
    if (DataStore::Instance().FindType("download_entry"))
        RelateTypes("search_request_text", "download_entry", 0, 1);
    RelateTypes("search_record", "search_time", 1, 0);

    // Only the wish filter texts, saved filters and search history with its times are made
    // persistent; tabs and tree nodes are rebuilt each run.
    if (DataSaver* saver = DataSaver::Instance()) {
        if (DataStore::Instance().FindType("download_entry"))
            saver->AddPersistentRelation("search_request_text", "download_entry");
        for (const char* name : {"wish_list_item_filter_text", "saved_filter", "search_record", "search_time"})
            saver->AddPersistentType(name);
    }
}

// Declares the types before the handlers are attached to wish_list_item and search_record, and
// connects to dataLoaded before any load, so onDataLoaded can see the loaded wishes and history.
void SearchForm::Initialize()
{
    if (SharedFoldersManager* shares = SharedFoldersManager::Instance())
        connect(shares, &SharedFoldersManager::searchResults, this, &SearchForm::onUserSearchResults);
    DeclareTypes();
    DataStore& store = DataStore::Instance();
    T("wish_list_item")
        .itemRemovedHandlers.Insert(new EventHandler<SearchForm, Item>(this, &SearchForm::OnWishListItemRemoved));
    connect(ui->searchTabControl, &QTabWidget::tabCloseRequested, this, &SearchForm::onTabCloseRequested);
    connect(ui->wishListTabControl, &QTabWidget::tabCloseRequested, this, &SearchForm::onWishTabCloseRequested);
    if (ActionSetToolBar* toolBar = ActionSetToolBar::Instance())
        connect(toolBar, &ActionSetToolBar::actionTriggered, this, &SearchForm::onActionBarTriggered);
    DeclareActionSets();
    SetUpWishList();
    if (DataSaver* saver = DataSaver::Instance())
        connect(saver, &DataSaver::dataLoaded, this, &SearchForm::onDataLoaded);
    SetFocusPriority(ui->searchEdit, 1);
    SetFocusPriority(ui->wishList, 1);

    // These two entries carry no item data, so onSearchEntered tells them apart by index: 0
    // searches everyone and 1 searches the user list. Any entry that carries data is taken as a
    // room.
    ui->searchTargetBox->addItem(tr("All"));
    ui->searchTargetBox->addItem(tr("User List"));
    if (store.FindType("room") && store.FindType("in_room")) {
        // Two paths from room through in_room: the first fires when a room becomes related to
        // in_room and the second when that relation goes. Both are set up only when both types
        // exist.
        EventPath* joined = EventPath::FromType(store, "room");
        EventPath::Step(joined, "in_room", MaskRelatedOnly);
        store.Subscribe(joined, new EventHandler<SearchForm, Item>(this, &SearchForm::OnRoomJoined));
        EventPath* left = EventPath::FromType(store, "room");
        EventPath::Step(left, "in_room", MaskUnrelatedOnly);
        store.Subscribe(left, new EventHandler<SearchForm, Item>(this, &SearchForm::OnRoomLeft));
    }
    if (ReceivedSearchesForm* monitor = ReceivedSearchesForm::Instance())
        monitor->Initialize();
    connect(ui->wishList, &QTreeWidget::itemChanged, this, &SearchForm::onWishListItemChanged);
    // Lets QTreeWidgetItem* values travel through queued signal connections.
    qRegisterMetaType<QTreeWidgetItem*>("QTreeWidgetItem*");
    T("search_record")
        .itemRemovedHandlers.Insert(new EventHandler<SearchForm, Item>(this, &SearchForm::OnSearchRecordRemoved));
    if (TransferQueueManager* queue = TransferQueueManager::Instance())
        connect(queue, &TransferQueueManager::DownloadAdded, this, &SearchForm::onDownloadAdded);
}

// Builds two action sets: "search_results" with all eight actions, and "search_results_old" with
// only the wishlist, re-enter and close-all actions. QT_TR_NOOP only marks the captions; tr
// translates them when they are added.
void SearchForm::DeclareActionSets()
{
    ActionSetToolBar* toolBar = ActionSetToolBar::Instance();
    if (!toolBar)
        return;
    struct Action {
        const char* id;
        const char* caption;
        const char* icon;
    };
    const Action actions[] = {
        {"order_by_available", QT_TR_NOOP("Order by Available"), ":/icons/search_icon"},
        {"order_by_fastest", QT_TR_NOOP("Order by Fastest"), ":/icons/search_icon"},
        {"expand_folders", QT_TR_NOOP("Expand Folders"), ":/icons/search_icon"},
        {"expand_users", QT_TR_NOOP("Expand Users"), ":/icons/search_icon"},
        {"add_remove_wishlist", QT_TR_NOOP("Add to Wishlist"), ":/icons/wishlist_icon"},
        {"reenter_search", QT_TR_NOOP("Re-enter Search"), ":/icons/circular_arrow_icon"},
        {"stop_search", QT_TR_NOOP("Stop Search"), ":/icons/stop_icon"},
        {"close_all_searches", QT_TR_NOOP("Close All Searches"), ":/icons/delete_icon"},
    };
    for (const Action& action : actions)
        toolBar->AddAction(QStringLiteral("search_results"), QLatin1String(action.id), tr(action.caption),
                           QLatin1String(action.icon), false);
    for (const Action& action : actions) {
        const QLatin1String id(action.id);
        if (id == QLatin1String("add_remove_wishlist") || id == QLatin1String("reenter_search") ||
            id == QLatin1String("close_all_searches"))
            toolBar->AddAction(QStringLiteral("search_results_old"), id, tr(action.caption), QLatin1String(action.icon),
                               false);
    }
}

// --- starting searches ----------------------------------------------------------

void SearchForm::onSearchEntered()
{
    // Blank input starts nothing and leaves the box as it is.
    QString text = ui->searchEdit->lineEdit()->text().trimmed();
    if (text.isEmpty())
        return;
    Server* server = Server::Instance();
    if (!server)
        return;
    // The connection drops one-letter words; a search of nothing else would
    // go out empty and its tab would never fill. The box keeps the text.
    if (Server::NormalizeSearchText(text).isEmpty()) {
        QLineEdit* line = ui->searchEdit->lineEdit();
        QToolTip::showText(line->mapToGlobal(QPoint(0, line->height())), RefusedSearchText(), line);
        return;
    }
    // The history gets the text as typed, taken before the search calls receive it.
    const QString history = text;
    const int target = ui->searchTargetBox->currentIndex();
    const QVariant room = ui->searchTargetBox->itemData(target);
    if (room.isValid()) {
        // The room is the entry's data, never a piece cut from a caption that
        // a translation may lengthen or shorten.
        const quint32 token = server->StartRoomSearch(room.toString(), text);
        // The kind picks the tab icon, and the room's name comes from the entry data.
        AddResultsTab(token, text, RoomSearch);
    } else if (target == 1) {
        const quint32 token = server->StartUserListSearch(text);
        AddResultsTab(token, text, UserListSearch);
    } else {
        // Only a file search also asks for related searches, which fill the tab's correlations
        // tree.
        const quint32 token = server->StartFileSearch(text);
        server->SendSearchCorrelations(text);
        AddResultsTab(token, text, FileSearch);
    }
    // The search is recorded first and the box cleared after, so the history entry stays in the
    // dropdown while the line goes empty.
    AddSearchRecord(history);
    ui->searchEdit->lineEdit()->clear();
}

// For a wish search, returns nullptr when no wish has this text. If the wish already has a tab,
// the new request joins that tab, so repeated runs of a wish gather in one tab instead of opening
// another each time.
SearchResultsForm* SearchForm::AddResultsTab(unsigned int token, const QString& text, SearchKind kind)
{
    const Item request = T("search_request").FindItem(ItemKey(token));
    if (kind == WishListSearch) {
        const Item wish = T("wish_list_item").FindItem(text);
        if (!wish)
            return nullptr;
        if (const Item widget = wish.Get("search_results_widget")) {
            widget.Relate(request);
            return FormAddressedBy(widget);
        }
    }
    TabWidget* tabs = kind == WishListSearch ? ui->wishListTabControl : ui->searchTabControl;
    auto* results = new SearchResultsForm(token, this);
    QTreeWidget* tree = results->ResultsTree();
    // Seven columns but only six fixed widths; the last column, Attributes, keeps its default
    // width.
    tree->setColumnCount(7);
    tree->header()->setStretchLastSection(false);
    const int widths[] = {100, 40, 40, 150, 170, 70};
    for (int column = 0; column < 6; ++column)
        tree->setColumnWidth(column, widths[column]);
    tree->setHeaderLabels({tr("User"), tr("Free"), tr("K/s"), tr("Folder"), tr("File"), tr("Size"), tr("Attributes")});

    // The widget item's key is the form pointer, which lets FormAddressedBy turn a request's
    // widget back into its tab.
    const Item widget = T("search_results_widget").GetItem(ItemKey::FromPointer(results));
    widget.Relate(request);
    if (kind == WishListSearch) {
        const Item wish = T("wish_list_item").FindItem(text);
        widget.Relate(wish);
        // A wish's saved filter text fills the filter line first, so the default filter below only
        // applies when the wish has none.
        if (const Item filterText = wish.Get("wish_list_item_filter_text"))
            results->FilterEdit()->setText(filterText.toQString());
    }
    const QString defaultFilter = GlobalSetting("default_search_filter");
    if (!defaultFilter.isEmpty() && results->FilterEdit()->text().isEmpty())
        results->FilterEdit()->setText(defaultFilter);

    if (ActionSetToolBar* toolBar = ActionSetToolBar::Instance()) {
        // A wish search cannot be stopped, and its wishlist action removes the wish instead of
        // adding it.
        if (kind == WishListSearch) {
            toolBar->SetActionText(results, QStringLiteral("add_remove_wishlist"), tr("Remove from Wish List"));
            toolBar->SetActionHidden(results, QStringLiteral("stop_search"), true);
        }
        toolBar->SetActionText(results, QStringLiteral("order_by_available"), tr("Order by Available [on]"));
        toolBar->SetActionText(results, QStringLiteral("order_by_fastest"), tr("Order by Fastest"));
        toolBar->SetActionText(results, QStringLiteral("expand_folders"), tr("Expand Folders [on]"));
        toolBar->SetActionText(results, QStringLiteral("expand_users"), tr("Expand Users [on]"));
    }
    // Both expand flags start at "yes" to match the "[on]" captions; ToggleExpand flips them from
    // here.
    widget.Relate(T("expand_folders").GetItem("yes"));
    widget.Relate(T("expand_users").GetItem("yes"));
    // Column 1 is Free, which matches "Order by Available [on]"; the action bar uses column 2
    // (K/s) for fastest.
    results->SetSortOrder(1, Qt::DescendingOrder);
    if (SizeManager* sizes = SizeManager::Instance())
        sizes->ManageTree(QStringLiteral("search_results"), tree);
    results->Initialize();
    connect(results->CorrelationsTree(), &QTreeWidget::itemClicked, this, &SearchForm::onCorrelationClicked);
    connect(results->CorrelationsTree(), &QTreeWidget::itemDoubleClicked, this,
            &SearchForm::onCorrelationDoubleClicked);
    connect(results, &SearchResultsForm::userMenuRequested, this, &SearchForm::userMenuRequested);
    results->SetUserMenuFiller(m_userMenuFiller);

    // kKindIcons is indexed by SearchKind, so its order must follow the enum: file, wish list,
    // user list, room.
    tabs->addTab(results, QIcon(QLatin1String(kKindIcons[kind])), text);
    // A wish tab opens without taking focus, since wish replies arrive while the user is
    // elsewhere.
    if (kind != WishListSearch)
        BringWidgetToFront(tree);
    return results;
}

// A reply whose request has no tab only opens one when the request belongs to a wish that is
// enabled. Replies to anything else without a tab, or to a disabled wish, are dropped.
void SearchForm::onUserSearchResults(Item i_searchResults)
{
    const Item request = i_searchResults.Get("search_request");
    if (!request)
        return;
    if (!request.Has("search_results_widget")) {
        // The request's own link names the wish: its text is the wish as the
        // connection normalised it, which may differ from the wish's name.
        const Item wish = request.Get("wish_list_item");
        if (!wish)
            return;
        if (wish.Has("wish_list_item_enabled"))
            AddResultsTab(request.toUInt(), wish.toQString(), WishListSearch);
    }
    // If AddResultsTab found no wish and returned nullptr, the request still has no widget, and
    // the reply is dropped here.
    if (SearchResultsForm* results = FormAddressedBy(request.Get("search_results_widget")))
        results->AddResults(i_searchResults);
}

// Stores the filler for tabs opened later and hands it to every results tab already open on either
// page.
void SearchForm::SetUserMenuFiller(UserMenuFiller filler)
{
    m_userMenuFiller = std::move(filler);
    for (TabWidget* tabs : {ui->searchTabControl, ui->wishListTabControl})
        for (int i = 0; i < tabs->count(); ++i)
            if (auto* results = qobject_cast<SearchResultsForm*>(tabs->widget(i)))
                results->SetUserMenuFiller(m_userMenuFiller);
}

// The page that is visible decides which tab control counts. When the received-searches page is
// showing, or the current page is not a results form, the result is nullptr.
SearchResultsForm* SearchForm::CurrentResultsForm() const
{
    if (ui->searchTabControl->isVisible())
        return qobject_cast<SearchResultsForm*>(ui->searchTabControl->currentWidget());
    if (ui->wishListTabControl->isVisible())
        return qobject_cast<SearchResultsForm*>(ui->wishListTabControl->currentWidget());
    return nullptr;
}

// --- history --------------------------------------------------------------------

void SearchForm::AddSearchRecord(const QString& text)
{
    // Any existing record with the same text is removed first, so a repeated search moves to the
    // top instead of appearing twice. Its removal handler also drops the old dropdown entry.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    T("search_record").FindItem(trimmed).Remove();
    const Item record = T("search_record").CreateItem(trimmed);
    ui->searchEdit->insertItem(0, trimmed);
    // The time key is milliseconds since the epoch, and the trimming below orders records by it.
    record.Relate(T("search_time").GetItem(ItemKey::FromInt64(QDateTime::currentMSecsSinceEpoch())));

    const ItemList byTime = ItemSet::SortedByNumber(T("search_record").AllItems(), "search_time", true);
    // With 21 records and kHistorySize 20, excess is 1, so one record is removed, and its handler
    // removes it from the dropdown too. With fewer records than kHistorySize, excess is negative
    // and nothing is removed.
    const int excess = int(byTime.size()) - kHistorySize;
    for (int i = 0; i < excess; ++i)
        byTime[size_t(i)].Remove();
}

void SearchForm::OnSearchRecordRemoved(const Item& record)
{
    // The match is exact and case-sensitive, so removing "Foo" leaves an entry "foo" in place.
    const int index = ui->searchEdit->findText(record.toQString(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        ui->searchEdit->removeItem(index);
}

void SearchForm::onDataLoaded()
{
    for (const Item& wish : T("wish_list_item").AllItems())
        AddWishListNode(wish);
    // Gives the wish list 200 pixels and the tabs the rest; for a 757-pixel page that is 557 and
    // 200. qMax keeps the tab side at 0 when the page is narrower than 200.
    const int total = width();
    const QList<int> sizes{qMax(0, total - 200), 200};
    ui->searchSplitter->setSizes(sizes);
    if (SizeManager* manager = SizeManager::Instance())
        manager->ManageSplitter(QStringLiteral("wish_list_splitter"), ui->searchSplitter, sizes);
    const ItemList byTime = ItemSet::SortedByNumber(T("search_record").AllItems(), "search_time", false);
    for (const Item& record : byTime)
        ui->searchEdit->addItem(record.toQString());
    // Adding the first item to an empty editable combo box makes it current and shows it in the
    // line, so the line is cleared after the history is filled.
    ui->searchEdit->lineEdit()->clear();
}

// --- closing tabs ---------------------------------------------------------------

void SearchForm::CloseResultsTab(bool wishPage, int index)
{
    // Tabs that are not results forms, or that have no widget item, are left alone; close-all
    // relies on this to detect them.
    TabWidget* tabs = wishPage ? ui->wishListTabControl : ui->searchTabControl;
    auto* results = qobject_cast<SearchResultsForm*>(tabs->widget(index));
    if (!results)
        return;
    const Item widget = results->WidgetItem();
    if (!widget)
        return;
    // The requests are collected before the widget item is removed, because the removal takes the
    // widget's links to them away.
    const ItemSet requests = widget.Related("search_request");
    widget.Remove();
    tabs->removeTab(index);
    // The form is deleted later through the event loop instead of at once, because the close may
    // be running inside one of its own signals.
    results->deleteLater();
    for (const Item& request : requests) {
        const ItemSet replies = request.Related("search_results");
        // Manual tabs remove their result items directly. On the wish page only the replies and
        // requests go, and the store's garbage collection runs afterwards.
        if (!wishPage)
            ItemSet::RemoveItems(ItemSet::Related(replies, "search_result"));
        ItemSet::RemoveItems(replies);
        request.Remove();
    }
    if (wishPage)
        DataStore::Instance().CollectGarbage();
}

void SearchForm::onTabCloseRequested(int i_tabIndex)
{
    CloseResultsTab(false, i_tabIndex);
}

void SearchForm::onWishTabCloseRequested(int i_tabIndex)
{
    CloseResultsTab(true, i_tabIndex);
}

// --- the action bar -------------------------------------------------------------

void SearchForm::ToggleExpand(QWidget* widget, const char* key)
{
    auto* results = qobject_cast<SearchResultsForm*>(widget);
    if (!results)
        return;
    const Item widgetItem = results->WidgetItem();
    // The new state is the opposite of the stored flag: "no" turns it on, and anything else turns
    // it off and stores "no".
    const bool on = widgetItem.Get(key).toByteArray() == "no";
    widgetItem.Relate(T(key).GetItem(on ? "yes" : "no"));
    const bool folders = qstrcmp(key, "expand_folders") == 0;
    QString caption = folders ? tr("Expand Folders [%1]") : tr("Expand Users [%1]");
    caption = caption.arg(on ? tr("on") : tr("off"));
    if (ActionSetToolBar* toolBar = ActionSetToolBar::Instance())
        toolBar->SetActionText(widget, QLatin1String(key), caption);
    QTreeWidget* tree = results->ResultsTree();
    // Users are the top-level rows and folders are their children, so the users toggle changes
    // top-level rows and the folders toggle changes the second level.
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* userRow = tree->topLevelItem(i);
        if (!folders) {
            userRow->setExpanded(on);
            continue;
        }
        for (int f = 0; f < userRow->childCount(); ++f)
            userRow->child(f)->setExpanded(on);
    }
}

void SearchForm::onActionBarTriggered(QWidget* ip_widget, QString i_action)
{
    ActionSetToolBar* toolBar = ActionSetToolBar::Instance();
    auto* widgetForm = qobject_cast<SearchResultsForm*>(ip_widget);
    // Available and fastest exclude each other: the chosen one gets "[on]" in its caption, and the
    // sort uses column 1 or 2 in descending order.
    if (i_action == QLatin1String("order_by_available") || i_action == QLatin1String("order_by_fastest")) {
        if (!widgetForm)
            return;
        const bool available = i_action == QLatin1String("order_by_available");
        if (toolBar) {
            toolBar->SetActionText(ip_widget, QStringLiteral("order_by_available"),
                                   available ? tr("Order by Available [on]") : tr("Order by Available"));
            toolBar->SetActionText(ip_widget, QStringLiteral("order_by_fastest"),
                                   available ? tr("Order by Fastest") : tr("Order by Fastest [on]"));
        }
        widgetForm->SetSortOrder(available ? 1 : 2, Qt::DescendingOrder);
        widgetForm->Sort();
        return;
    }
    if (i_action == QLatin1String("expand_folders") || i_action == QLatin1String("expand_users")) {
        ToggleExpand(ip_widget, i_action == QLatin1String("expand_folders") ? "expand_folders" : "expand_users");
        return;
    }
    // These actions work through each wish's check box, not its enabled link, so that the box's
    // own change handling follows.
    if (i_action == QLatin1String("enable_all_wish_list_items") ||
        i_action == QLatin1String("disable_all_wish_list_items")) {
        const bool enable = i_action == QLatin1String("enable_all_wish_list_items");
        for (const Item& wish : T("wish_list_item").AllItems()) {
            const Item box = wish.Get("wish_list_node").Get("wish_list_node_checkbox");
            if (auto* check = box ? box.toPointer<QCheckBox>() : nullptr)
                check->setChecked(enable);
        }
        return;
    }
    if (i_action == QLatin1String("close_all_searches")) {
        const bool wishPage = ui->wishListTabControl->isVisible();
        TabWidget* tabs = wishPage ? ui->wishListTabControl : ui->searchTabControl;
        // If CloseResultsTab leaves the first tab in place, because it is not a results form or
        // has no widget item, the tab is removed directly so the loop still ends.
        while (tabs->count() > 0) {
            const int before = tabs->count();
            CloseResultsTab(wishPage, 0);
            if (tabs->count() == before)
                tabs->removeTab(0);
        }
        return;
    }

    // The remaining actions act on the current tab's search request; without a tab or a request
    // they do nothing.
    SearchResultsForm* current = CurrentResultsForm();
    if (!current)
        return;
    const Item request = current->WidgetItem().Get("search_request");
    if (!request)
        return;
    const Item text = request.Get("search_request_text");
    if (i_action == QLatin1String("reenter_search")) {
        // Re-enter only puts the text back into the box; the search starts when the user confirms
        // it.
        ui->searchEdit->lineEdit()->setText(text.toQString());
        ui->searchEdit->setFocus();
    } else if (i_action == QLatin1String("stop_search")) {
        request.Relate(T("search_stopped").FirstItem());
        if (toolBar)
            toolBar->SetActionText(current, QStringLiteral("stop_search"), tr("Search Stopped"));
    } else if (i_action == QLatin1String("add_remove_wishlist")) {
        // If the request belongs to a wish, the wish is removed. Otherwise a wish is created,
        // enabled, from non-blank text, unless a wish with that name already exists.
        if (const Item wish = request.Get("wish_list_item")) {
            wish.Remove();
        } else if (!text.toQString().trimmed().isEmpty() && !T("wish_list_item").FindItem(text.toByteArray())) {
            const Item wish = T("wish_list_item").CreateItem(text.toByteArray());
            wish.Relate(T("wish_list_item_enabled").FirstItem());
            AddWishListNode(wish);
        }
    }
}

// --- related searches and download marks ---------------------------------------

void SearchForm::onCorrelationClicked(QTreeWidgetItem* ip_item, int)
{
    // A single click only copies the related search into the box; a double click starts it.
    if (ip_item)
        ui->searchEdit->lineEdit()->setText(ip_item->text(0));
}

// Blank text or a missing server gives nullptr. This starts neither related searches nor a history
// record.
SearchResultsForm* SearchForm::RerunSearch(const QString& text)
{
    Server* server = Server::Instance();
    if (!server || text.trimmed().isEmpty())
        return nullptr;
    QString query = text;
    const quint32 token = server->StartFileSearch(query);
    return AddResultsTab(token, query, FileSearch);
}

// Static, so that other forms can show the same refusal text.
QString SearchForm::RefusedSearchText()
{
    return tr("Nothing to search for: words of one letter are left out of searches.");
}

// Starts the related search at once and asks for its own related searches. The clicked text does
// not go into the history.
void SearchForm::onCorrelationDoubleClicked(QTreeWidgetItem* ip_item, int)
{
    Server* server = Server::Instance();
    if (!ip_item || !server)
        return;
    QString text = ip_item->text(0);
    const quint32 token = server->StartFileSearch(text);
    server->SendSearchCorrelations(text);
    AddResultsTab(token, text, FileSearch);
    ui->searchEdit->lineEdit()->clear();
}

void SearchForm::onDownloadAdded(Item i_download)
{
    // A download only marks result rows when both its remote folder and its file name exist as
    // search result items.
    const Item folder = T("search_result_file_folder").FindItem(i_download.Get("remote_folder").toByteArray());
    const Item name = T("search_result_file_name").FindItem(i_download.Get("file_name").toByteArray());
    if (!folder || !name)
        return;
    const Item user = i_download.Get("user");
    const ItemSet results = DataStore::Instance().CommonRelatedOfPair(folder, name, "search_result");
    for (const Item& result : results) {
        // The same file from another user is skipped; only rows whose reply came from the
        // download's user are marked.
        if (result.Get("search_results").Get("user") != user)
            continue;
        const Item node = result.Get("search_result_node");
        if (auto* row = node ? node.toPointer<QTreeWidgetItem>() : nullptr)
            row->setIcon(4, QIcon(QStringLiteral(":/icons/download_icon")));
    }
}
