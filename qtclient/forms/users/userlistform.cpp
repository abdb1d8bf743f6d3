/*
 * Builds the user list window from several trees. One tab lists the users on the list, with files,
 * speed, groups and note columns. Another holds one info form per user. Plain tabs show unshared,
 * ignored and online-alert users. Nothing is filled until the DataSaver reports loaded data;
 * OnDataLoaded then fills each tree from the store and subscribes reactions to changes in users'
 * relations. Each row is tied to its user by a node item keyed by the row's address, which is how
 * reactions find and remove rows. The user list stays ordered online first, then by name: changed
 * rows move by binary search or wait in a queue placed by a timer or by the end of a BulkAdd.
 */
#include "qtclient/forms/users/userlistform.h"

#include "qtclient/forms/users/adduserdialog.h"
#include "qtclient/forms/users/messageusersdialog.h"
#include "qtclient/forms/users/usercontextmenu.h"
#include "qtclient/forms/users/usergroupconfigdialog.h"
#include "qtclient/forms/users/userinfoform.h"
#include "qtclient/forms/users/usermenuoptions.h"
#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/eventhandler.h"
#include "qtclient/store/eventpath.h"
#include "qtclient/store/helpers.h"
#include "qtclient/store/itemset.h"
#include "qtclient/store/type.h"
#include "qtclient/uikit/actionsettoolbar.h"
#include "qtclient/uikit/eventtoolbar.h"
#include "qtclient/uikit/sizemanager.h"
#include "qtclient/uikit/tabwidget.h"
#include "qtclient/uikit/treewidget.h"
#include "qtclient/uikit/widgetchain.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <typeinfo>

namespace {

// Set at the end of the constructor and cleared by the matching destructor; BulkAdd reaches the
// form through Instance.
UserListForm* g_theUserListForm = nullptr;

const char* const kOnlineIcon = ":/icons/online_icon";
const char* const kOfflineIcon = ":/icons/offline_icon";
const char* const kNoteIcon = ":/icons/note_icon";

// Store types whose items link a user to his row in each tree.
const char* const kUserListNode = "user_list_node";
const char* const kUnsharedNode = "unshared_list_node";
const char* const kIgnoredNode = "ignored_list_node";
const char* const kAlertNode = "online_alert_list_node";

// Up to this many waiting rows go to their places one by one (each found by
// halving); more are sorted in with the whole list.
constexpr size_t kRowsPlacedOneByOne = 64;

QTreeWidget* MakeTree(QWidget* parent, const char* name, const QStringList& headers, const QList<int>& widths)
{
    auto* tree = new TreeWidget(parent);
    tree->setObjectName(QLatin1String(name));
    tree->setColumnCount(headers.size());
    tree->setHeaderLabels(headers);
    for (int i = 0; i < widths.size(); ++i)
        tree->setColumnWidth(i, widths.at(i));
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    tree->setRootIsDecorated(false);
    // Sorting starts off: each tree is sorted explicitly, or has sorting turned on, only after its
    // fill.
    tree->setSortingEnabled(false);
    return tree;
}

QWidget* Page(QWidget* parent, QWidget* content)
{
    auto* page = new QWidget(parent);
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    // The content moves from the form to the page, which the tab widget then holds.
    content->setParent(page);
    layout->addWidget(content);
    return page;
}

Type& UserItems()
{
    return DataStore::Instance().GetType("user");
}

} // namespace

bool UserListItemWidget::operator<(const QTreeWidgetItem& item) const
{
    // Every row of the user list is one of these: the test of the type is a
    // comparison of two addresses.
    if (typeid(item) != typeid(UserListItemWidget))
        return QString::compare(m_name, item.text(0), Qt::CaseInsensitive) < 0;
    const auto& other = static_cast<const UserListItemWidget&>(item);
    // An online row sorts before an offline one; the same state falls back to the name, ignoring
    // case. So online "zed" comes before offline "Amy", and "amy" before "Bob".
    if (m_online != other.m_online)
        return m_online;
    return QString::compare(m_name, other.m_name, Qt::CaseInsensitive) < 0;
}

void UserListItemWidget::setData(int column, int role, const QVariant& value)
{
    // The name is cached on every write of column 0's display or edit text, so sorting reads a
    // member instead of calling text(0).
    if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole))
        m_name = value.toString();
    QTreeWidgetItem::setData(column, role, value);
}

UserListForm::UserListForm(QWidget* parent)
    : QWidget(parent), m_onlineIcon(QLatin1String(kOnlineIcon)), m_offlineIcon(QLatin1String(kOfflineIcon)),
      m_noteIcon(QLatin1String(kNoteIcon))
{
    setObjectName(QStringLiteral("UserListForm"));
    setWindowTitle(QStringLiteral("Form"));
    resize(570, 401);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tabs = new TabWidget(this);
    m_tabs->setObjectName(QStringLiteral("userListTabs"));
    layout->addWidget(m_tabs);

    m_userList = MakeTree(this, "userListTree", {tr("User"), tr("Files"), tr("K/s"), tr("Groups"), tr("Note")},
                          {200, 80, 60, 300, 300});
    // Every row is one line of text behind one icon: the view lays out
    // thousands of rows, and finds one of them, without measuring each.
    m_userList->setUniformRowHeights(true);
    m_placementTimer = new QTimer(this);
    m_placementTimer->setSingleShot(true);
    m_placementTimer->setInterval(kPlacementMs);
    connect(m_placementTimer, &QTimer::timeout, this, &UserListForm::PlaceChangedRows);
    m_userListPage = Page(m_tabs, m_userList);
    m_userListPage->setObjectName(QStringLiteral("userListPage"));
    m_tabs->addTab(m_userListPage, tr("User List"));

    m_infoTabs = new QTabWidget(this);
    m_infoTabs->setObjectName(QStringLiteral("userInfoTabs"));
    m_infoTabs->setTabsClosable(true);
    m_infoTabs->setMovable(true);
    QWidget* infoPage = Page(m_tabs, m_infoTabs);
    infoPage->setObjectName(QStringLiteral("userInfoPage"));
    m_tabs->addTab(infoPage, tr("User Info"));

    m_unsharedList = MakeTree(this, "unsharedTree", {tr("User"), tr("Note")}, {200});
    QWidget* unsharedPage = Page(m_tabs, m_unsharedList);
    unsharedPage->setObjectName(QStringLiteral("unsharedPage"));
    m_tabs->addTab(unsharedPage, tr("Unshared"));

    m_ignoredList = MakeTree(this, "ignoredTree", {tr("User"), tr("Note")}, {200});
    QWidget* ignoredPage = Page(m_tabs, m_ignoredList);
    ignoredPage->setObjectName(QStringLiteral("ignoredPage"));
    m_tabs->addTab(ignoredPage, tr("Ignored"));

    m_alertList = MakeTree(this, "onlineAlertTree", {tr("User")}, {200});
    QWidget* alertPage = Page(m_tabs, m_alertList);
    alertPage->setObjectName(QStringLiteral("onlineAlertPage"));
    m_tabs->addTab(alertPage, tr("Online Alerts"));
    m_tabs->setCurrentIndex(0);

    for (QTreeWidget* tree : {m_userList, m_unsharedList, m_ignoredList, m_alertList})
        SetFocusPriority(tree, 1);

    connect(m_userList, &QWidget::customContextMenuRequested, this, &UserListForm::OnUserListContextMenuRequested);
    connect(m_unsharedList, &QWidget::customContextMenuRequested, this,
            &UserListForm::OnUnsharedListContextMenuRequested);
    connect(m_ignoredList, &QWidget::customContextMenuRequested, this,
            &UserListForm::OnIgnoredListContextMenuRequested);
    connect(m_alertList, &QWidget::customContextMenuRequested, this,
            &UserListForm::OnOnlineAlertListContextMenuRequested);
    for (QTreeWidget* tree : {m_userList, m_unsharedList, m_ignoredList})
        connect(tree, &QTreeWidget::itemDoubleClicked, this, &UserListForm::OnUserItemDoubleClicked);
    g_theUserListForm = this;
}

UserListForm::~UserListForm()
{
    if (g_theUserListForm == this)
        g_theUserListForm = nullptr;
}

UserListForm* UserListForm::Instance()
{
    return g_theUserListForm;
}

QString UserListForm::NoteFirstLine(const QString& note)
{
    const QString trimmed = note.trimmed();
    const QString first = trimmed.split(QLatin1Char('\n')).value(0);
    // The first line of the trimmed note, with " ..." added when more follows: "buy\nmilk" gives
    // "buy ...", while "hi\n" gives "hi" because trimming drops the trailing newline.
    return first == trimmed ? first : first + QStringLiteral(" ...");
}

// --- start-up -----------------------------------------------------------------

void UserListForm::RegisterUserOnlineAlerts()
{
    // Only the connection is made here, and none without a DataSaver; all filling waits for
    // dataLoaded.
    if (DataSaver* saver = DataSaver::Instance())
        connect(saver, &DataSaver::dataLoaded, this, &UserListForm::OnDataLoaded);
}

// Builds a path from the "user" type through one relation step filtered by the mask and subscribes
// the reaction to it. For example, ("is_online", MaskRelatedOnly) calls OnUserOnline when a user
// gains that relation.
void UserListForm::Subscribe(const char* step, int mask, void (UserListForm::*reaction)(const Item&))
{
    DataStore& store = DataStore::Instance();
    EventPath* root = EventPath::FromType(store, "user");
    EventPath::Step(root, step, EventMask(mask));
    store.Subscribe(root, new EventHandler<UserListForm, Item>(this, reaction));
}

void UserListForm::OnDataLoaded()
{
    // A second dataLoaded is ignored: the fill and the subscriptions run once.
    if (m_loaded)
        return;
    m_loaded = true;
    DataStore& store = DataStore::Instance();
    Type& users = store.GetType("user");
    for (const char* node : {kUserListNode, kUnsharedNode, kIgnoredNode, kAlertNode}) {
        // Each node type is created only when missing and related to "user", so Row and MakeNode
        // can rely on it from here on.
        if (!store.FindType(node))
            users.Relate(store.CreateType(node, TypeKind::Entity, true), 0, 0);
    }

    for (const Item& user : ItemSet::HavingRelated(users.AllItems(), "in_user_list")) {
        auto* row = new UserListItemWidget(m_userList);
        row->setText(0, user.toQString());
        // Shown offline until the server says otherwise, but ordered by the
        // state the store has.
        row->SetOnline(user.Has("is_online"));
        SetOnlineIcon(row, false);
        MakeNode(user, kUserListNode, row);
        // The map holds the user's row alongside the node relation.
        m_userRows.insert(user, row);
        UpdateGroupsColumn(user.toQString());
        if (const Item note = user.Get("user_note")) {
            row->setIcon(4, m_noteIcon);
            row->setText(4, NoteFirstLine(note.toQString()));
        }
    }
    // One sort after the whole fill, rather than one per row.
    m_userList->sortByColumn(0, Qt::AscendingOrder);
    for (const Item& user : ItemSet::HavingRelated(users.AllItems(), "unshared"))
        AddPlainRow(m_unsharedList, user, kUnsharedNode);
    m_unsharedList->setSortingEnabled(true);
    for (const Item& user : ItemSet::HavingRelated(users.AllItems(), "is_ignored"))
        AddPlainRow(m_ignoredList, user, kIgnoredNode);
    m_ignoredList->setSortingEnabled(true);
    for (const Item& user : ItemSet::HavingRelated(users.AllItems(), "user_online_alert")) {
        auto* row = new QTreeWidgetItem(m_alertList);
        row->setText(0, user.toQString());
        SetOnlineIcon(row, user.Has("is_online"));
        MakeNode(user, kAlertNode, row);
    }
    m_alertList->sortByColumn(0, Qt::AscendingOrder);

    // Each relation gets a pair of reactions, one for gaining it and one for losing it.
    Subscribe("is_online", MaskRelatedOnly, &UserListForm::OnUserOnline);
    Subscribe("is_online", MaskUnrelatedOnly, &UserListForm::OnUserOffline);
    Subscribe("in_user_list", MaskRelatedOnly, &UserListForm::AddUserListRow);
    Subscribe("in_user_list", MaskUnrelatedOnly, &UserListForm::RemoveUserListRow);
    Subscribe("unshared", MaskRelatedOnly, &UserListForm::AddUnsharedRow);
    Subscribe("unshared", MaskUnrelatedOnly, &UserListForm::RemoveUnsharedRow);
    Subscribe("is_ignored", MaskRelatedOnly, &UserListForm::AddIgnoredRow);
    Subscribe("is_ignored", MaskUnrelatedOnly, &UserListForm::RemoveIgnoredRow);
    Subscribe("user_note", MaskRelatedOnly, &UserListForm::OnNoteSet);
    Subscribe("user_note", MaskUnrelatedOnly, &UserListForm::OnNoteCleared);
    Subscribe("user_online_alert", MaskRelatedOnly, &UserListForm::AddOnlineAlertRow);
    Subscribe("user_online_alert", MaskUnrelatedOnly, &UserListForm::RemoveOnlineAlertRow);

    if (ActionSetToolBar* toolBar = ActionSetToolBar::Instance()) {
        toolBar->AddAction("user_list", "manual_add_user", tr("Add User"), QStringLiteral(":/icons/add_user_icon"));
        toolBar->AddAction("user_list", "configure_user_groups", tr("Configure User Groups"),
                           QStringLiteral(":/icons/users_icon"));
        toolBar->AddAction("user_list", "message_users", tr("Message Users"), QStringLiteral(":/icons/chat_icon"));
        toolBar->AttachActionSet(m_userListPage, "user_list");
        toolBar->AttachActionSet(m_userList, "user_list");
        connect(toolBar, &ActionSetToolBar::actionTriggered, this, &UserListForm::OnActionBarTriggered);
    }

    // Two paths, user then "in_user_list" (present) then "user_list_group", one per mask, so
    // joining and leaving a group both refresh the groups column.
    for (EventMask mask : {MaskRelatedOnly, MaskUnrelatedOnly}) {
        EventPath* root = EventPath::FromType(store, "user");
        EventPath* entry = EventPath::Step(root, "in_user_list", MaskPresent);
        EventPath::Step(entry, "user_list_group", mask);
        store.Subscribe(root, new EventHandler<UserListForm, Item>(this, &UserListForm::OnGroupsChanged));
    }

    if (SizeManager* sizes = SizeManager::Instance())
        sizes->ManageTree(QStringLiteral("user_list"), m_userList);
    connect(m_infoTabs, &QTabWidget::tabCloseRequested, this, &UserListForm::OnUserInfoTabCloseRequested);

    if (!store.FindType("user_info_form"))
        users.Relate(store.CreateType("user_info_form", TypeKind::Entity, true), 0, 0);

    // Files and speed changes are followed only for users on the list; the reaction is picked by
    // the value's name.
    for (const char* value : {"shared_file_count", "average_download_speed"}) {
        EventPath* root = EventPath::FromType(store, "user");
        EventPath::Step(root, "in_user_list", MaskRelated);
        EventPath::Step(root, value, MaskRelated);
        store.Subscribe(root, new EventHandler<UserListForm, Item>(this, qstrcmp(value, "shared_file_count") == 0
                                                                             ? &UserListForm::UpdateFilesColumn
                                                                             : &UserListForm::UpdateSpeedColumn));
    }
}

// --- rows and their nodes ---------------------------------------------------------

QTreeWidgetItem* UserListForm::Row(const Item& user, const char* nodeType) const
{
    // Null when the node type does not exist yet, as before the data is loaded, as well as when
    // the user has no row in that tree.
    if (!DataStore::Instance().FindType(nodeType))
        return nullptr;
    const Item node = user.Get(nodeType);
    // The node's key is the row's address, turned back into a pointer.
    return node ? node.toPointer<QTreeWidgetItem>() : nullptr;
}

void UserListForm::MakeNode(const Item& user, const char* nodeType, QTreeWidgetItem* row)
{
    // The node's key is the row's address; relating the node to the user is what Row later reads.
    user.Relate(DataStore::Instance().GetType(nodeType).GetItem(ItemKey::FromPointer(row)));
}

void UserListForm::RemoveRow(const Item& user, const char* nodeType)
{
    const Item node = user.Get(nodeType);
    if (!node)
        return;
    auto* row = node.toPointer<QTreeWidgetItem>();
    // A user-list row also leaves the map and the placement queue, so no later placement touches a
    // deleted row.
    if (qstrcmp(nodeType, kUserListNode) == 0) {
        m_userRows.remove(user);
        m_misplaced.erase(std::remove(m_misplaced.begin(), m_misplaced.end(), row), m_misplaced.end());
    }
    // Deleting the item takes it out of its tree; the node is then removed so nothing in the store
    // refers to the freed row.
    delete row;
    node.Remove();
}

void UserListForm::AddPlainRow(QTreeWidget* tree, const Item& user, const char* nodeType)
{
    auto* row = new QTreeWidgetItem(tree);
    row->setText(0, user.toQString());
    if (const Item note = user.Get("user_note")) {
        row->setIcon(1, m_noteIcon);
        row->setText(1, note.toQString());
    }
    MakeNode(user, nodeType, row);
}

void UserListForm::SetOnlineIcon(QTreeWidgetItem* row, bool online) const
{
    // The state the icon shows, for readers that cannot see it; a row that
    // shows the state already is left alone.
    const QString state = online ? QStringLiteral("online") : QStringLiteral("offline");
    if (row->data(0, Qt::AccessibleDescriptionRole).toString() == state)
        return;
    row->setIcon(0, online ? m_onlineIcon : m_offlineIcon);
    row->setData(0, Qt::AccessibleDescriptionRole, state);
}

void UserListForm::SortUserList()
{
    m_userList->sortByColumn(0, Qt::AscendingOrder);
}

// The user list is always in the order of its first column, ascending (a
// member's coming or his online state re-sorts it): one changed row only
// needs its own place found, not the whole list sorted again.
int UserListForm::SortedPosition(const QTreeWidgetItem* row) const
{
    // Binary search for the first row greater than this one. For rows [A, B, D] and C it gives 2,
    // and a row equal to others goes after them. Callers take the row out first, so only ordered
    // rows are searched.
    int low = 0;
    int high = m_userList->topLevelItemCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (*row < *m_userList->topLevelItem(middle))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

void UserListForm::PlaceUserListRow(UserListItemWidget* row)
{
    if (m_bulkAdds > 0)
        return; // sorted once when the bulk ends
    // The selection is saved and set again around taking the row out and putting it back.
    const bool selected = row->isSelected();
    const int index = m_userList->indexOfTopLevelItem(row);
    if (index >= 0)
        m_userList->takeTopLevelItem(index);
    m_userList->insertTopLevelItem(SortedPosition(row), row);
    row->setSelected(selected);
}

UserListForm::BulkAdd::BulkAdd()
{
    // Scopes nest: each one counts up, and only the last to end clears the queue and sorts the
    // list once.
    if (UserListForm* form = UserListForm::Instance())
        ++form->m_bulkAdds;
}

UserListForm::BulkAdd::~BulkAdd()
{
    UserListForm* form = UserListForm::Instance();
    if (form && form->m_bulkAdds > 0 && --form->m_bulkAdds == 0) {
        // Queued rows are only unmarked, since the full sort below puts them in place.
        for (UserListItemWidget* row : form->m_misplaced)
            row->m_misplaced = false;
        form->m_misplaced.clear();
        form->SortUserList();
    }
}

void UserListForm::RowOrderChanged(UserListItemWidget* row)
{
    if (m_bulkAdds > 0)
        return; // sorted once when the bulk ends
    // The timer starts at the first change of a stretch and is not restarted, so queued rows wait
    // at most kPlacementMs.
    if (!m_placementTimer->isActive())
        m_placementTimer->start();
    // One row moves by halving only while every other row is in its place.
    if (m_misplaced.empty() && m_movesAtOnce < kRowMovesAtOnce) {
        // Direct moves per stretch are capped at kRowMovesAtOnce. Past the cap, or once any row is
        // queued, rows wait for the timer.
        ++m_movesAtOnce;
        PlaceUserListRow(row);
        return;
    }
    // The flag keeps a row from being queued twice.
    if (!row->m_misplaced) {
        row->m_misplaced = true;
        m_misplaced.push_back(row);
    }
}

void UserListForm::PlaceChangedRows()
{
    m_placementTimer->stop();
    // Ends the stretch, so direct moves may start again.
    m_movesAtOnce = 0;
    if (m_misplaced.empty())
        return;
    std::vector<UserListItemWidget*> rows;
    // The queue is swapped out before any row moves, leaving it empty for new changes.
    rows.swap(m_misplaced);
    for (UserListItemWidget* row : rows)
        row->m_misplaced = false;
    // Above kRowsPlacedOneByOne, for example 65 rows, one full sort replaces the per-row searches.
    if (rows.size() > size_t(kRowsPlacedOneByOne)) {
        SortUserList(); // one sort, which keeps the selection
        return;
    }
    // A few rows: out of the list, so that the rest is in order, and back
    // each into its place.
    std::vector<bool> selected;
    // All rows come out before any goes back, so each SortedPosition searches a list that holds no
    // misplaced row.
    for (UserListItemWidget* row : rows) {
        selected.push_back(row->isSelected());
        m_userList->takeTopLevelItem(m_userList->indexOfTopLevelItem(row));
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        m_userList->insertTopLevelItem(SortedPosition(rows[i]), rows[i]);
        rows[i]->setSelected(selected[i]);
    }
}

// --- reactions ------------------------------------------------------------------

void UserListForm::OnUserOnline(const Item& user)
{
    // The icon is set every time; the row moves only when its stored flag flips, so a repeated
    // online event moves nothing.
    if (UserListItemWidget* row = UserListRow(user)) {
        SetOnlineIcon(row, true);
        if (!row->IsOnline()) {
            row->SetOnline(true);
            RowOrderChanged(row);
        }
    }
    // The alert event is posted for any user with an online alert, listed or not.
    if (user.Has("user_online_alert")) {
        const QString name = user.toQString();
        if (EventToolBar* events = EventToolBar::Instance())
            events->AddEvent(name + QStringLiteral(" online"), QLatin1String(kOnlineIcon), m_alertList,
                             name + QStringLiteral(" is online"), QStringLiteral("user_online"), true);
    }
    if (QTreeWidgetItem* row = Row(user, kAlertNode))
        SetOnlineIcon(row, true);
}

void UserListForm::OnUserOffline(const Item& user)
{
    if (UserListItemWidget* row = UserListRow(user)) {
        SetOnlineIcon(row, false);
        if (row->IsOnline()) {
            row->SetOnline(false);
            RowOrderChanged(row);
        }
    }
    if (QTreeWidgetItem* row = Row(user, kAlertNode))
        SetOnlineIcon(row, false);
}

void UserListForm::AddUserListRow(const Item& user)
{
    // A user already shown keeps his row.
    if (UserListRow(user))
        return;
    // A new row finds its place by halving: the rows waiting for the end of
    // the stretch go to theirs first.
    if (!m_misplaced.empty() && m_bulkAdds == 0)
        PlaceChangedRows();
    const QString name = user.toQString();
    // Filled before it joins the list; then put in its place (or, while a
    // bulk of members comes, at the end, the list sorted once after).
    auto* row = new UserListItemWidget();
    row->setText(0, name);
    row->SetOnline(user.Has("is_online"));
    // The online flag is set before insertion, so the OnUserOnline call below changes only the
    // icon and does not move the row again.
    SetOnlineIcon(row, false);
    // During a bulk the row goes to the end; otherwise it goes straight to its sorted place.
    m_userList->insertTopLevelItem(m_bulkAdds > 0 ? m_userList->topLevelItemCount() : SortedPosition(row), row);
    MakeNode(user, kUserListNode, row);
    m_userRows.insert(user, row);
    if (user.Has("is_online"))
        OnUserOnline(user);
    UpdateGroupsColumn(name);
    if (const Item note = user.Get("user_note")) {
        row->setIcon(4, m_noteIcon);
        row->setText(4, NoteFirstLine(note.toQString()));
    }
    // Files and speed are filled from the values the user already has.
    UpdateFilesColumn(user);
    UpdateSpeedColumn(user);
}

void UserListForm::RemoveUserListRow(const Item& user)
{
    RemoveRow(user, kUserListNode);
}

void UserListForm::AddUnsharedRow(const Item& user)
{
    if (!Row(user, kUnsharedNode))
        AddPlainRow(m_unsharedList, user, kUnsharedNode);
}

void UserListForm::RemoveUnsharedRow(const Item& user)
{
    RemoveRow(user, kUnsharedNode);
}

void UserListForm::AddIgnoredRow(const Item& user)
{
    if (!Row(user, kIgnoredNode))
        AddPlainRow(m_ignoredList, user, kIgnoredNode);
}

void UserListForm::RemoveIgnoredRow(const Item& user)
{
    RemoveRow(user, kIgnoredNode);
}

void UserListForm::AddOnlineAlertRow(const Item& user)
{
    if (Row(user, kAlertNode))
        return;
    auto* row = new QTreeWidgetItem(m_alertList);
    row->setText(0, user.toQString());
    MakeNode(user, kAlertNode, row);
    // The alert tree is sorted as a whole on each added row.
    m_alertList->sortByColumn(0, Qt::AscendingOrder);
    SetOnlineIcon(row, user.Has("is_online"));
}

void UserListForm::RemoveOnlineAlertRow(const Item& user)
{
    RemoveRow(user, kAlertNode);
}

void UserListForm::OnNoteSet(const Item& user)
{
    const Item note = user.Get("user_note");
    const QString text = note ? note.toQString() : QString();
    if (QTreeWidgetItem* row = UserListRow(user)) {
        // The user list shows only a note's first line; the unshared and ignored trees show the
        // whole text.
        row->setText(4, NoteFirstLine(text));
        row->setIcon(4, m_noteIcon);
    }
    for (const char* node : {kUnsharedNode, kIgnoredNode}) {
        if (QTreeWidgetItem* row = Row(user, node)) {
            row->setText(1, text);
            row->setIcon(1, m_noteIcon);
        }
    }
}

void UserListForm::OnNoteCleared(const Item& user)
{
    // A note replaced by another is cleared and set in one change: the new
    // note stays.
    if (user.Has("user_note")) {
        OnNoteSet(user);
        return;
    }
    if (QTreeWidgetItem* row = UserListRow(user)) {
        row->setText(4, QString());
        row->setIcon(4, QIcon());
    }
    for (const char* node : {kUnsharedNode, kIgnoredNode}) {
        if (QTreeWidgetItem* row = Row(user, node)) {
            row->setText(1, QString());
            row->setIcon(1, QIcon());
        }
    }
}

void UserListForm::OnGroupsChanged(const Item& user)
{
    UpdateGroupsColumn(user.toQString());
}

// A cell that shows the text already is left alone: the statistics come
// again after every log-in, mostly unchanged.
static void SetUserListCellText(QTreeWidgetItem* row, int column, const QString& text)
{
    if (row->text(column) != text)
        row->setText(column, text);
}

void UserListForm::UpdateFilesColumn(const Item& user)
{
    QTreeWidgetItem* row = UserListRow(user);
    // Only rows on the user list are filled, and a user without a count keeps the cell as it was.
    const Item count = row ? user.Get("shared_file_count") : Item();
    if (count)
        SetUserListCellText(row, 1, FormatThousands(count.toLongLong()));
}

void UserListForm::UpdateSpeedColumn(const Item& user)
{
    QTreeWidgetItem* row = UserListRow(user);
    const Item speed = row ? user.Get("average_download_speed") : Item();
    // A zero or missing speed leaves the cell as it was; otherwise it shows the value divided by
    // 1024 with one decimal, so 2560 gives "2.5".
    if (speed && speed.toLongLong() != 0)
        SetUserListCellText(row, 2, QStringLiteral("%1").arg(double(speed.toLongLong()) / 1024.0, 0, 'f', 1));
}

void UserListForm::UpdateGroupsColumn(const QString& name)
{
    const Item user = UserItems()[name];
    QTreeWidgetItem* row = UserListRow(user);
    if (!row)
        return;
    QStringList groups;
    // Group names are sorted before joining, for example "friends, music"; a user with no entry or
    // no groups gets an empty cell.
    if (const Item entry = user.Get("in_user_list"))
        for (const Item& group : ItemSet::SortedByName(entry.Related("user_list_group"), true, true))
            groups.append(group.toQString());
    row->setText(3, groups.join(QStringLiteral(", ")));
}

// --- commands ---------------------------------------------------------------------

void UserListForm::OnActionBarTriggered(QWidget*, QString i_actionId)
{
    if (i_actionId == QLatin1String("configure_user_groups")) {
        // An open dialog only takes focus; otherwise a new one, parented to the form, is shown.
        if (UserGroupConfigDialog* open = UserGroupConfigDialog::Instance()) {
            open->setFocus(Qt::OtherFocusReason);
        } else {
            (new UserGroupConfigDialog(this))->show();
        }
    } else if (i_actionId == QLatin1String("message_users")) {
        MessageUsersDialog* dialog = MessageUsersDialog::Instance();
        if (!dialog)
            dialog = new MessageUsersDialog(this);
        dialog->show();
        dialog->raise();
    } else if (i_actionId == QLatin1String("manual_add_user")) {
        (new AddUserDialog(this))->show();
    }
}

void UserListForm::RunContextMenu(QTreeWidget* tree, const QPoint& point)
{
    // A right-click on empty space shows no menu.
    QTreeWidgetItem* row = tree->itemAt(point);
    if (!row)
        return;
    QMenu menu;
    UserMenuOptions options(&menu, row->text(0));
    // exec blocks, and both objects are on the stack, so the options live until the menu closes.
    menu.exec(tree->viewport()->mapToGlobal(point));
}

void UserListForm::OnUserListContextMenuRequested(const QPoint& point)
{
    RunContextMenu(m_userList, point);
}

void UserListForm::OnUnsharedListContextMenuRequested(const QPoint& point)
{
    RunContextMenu(m_unsharedList, point);
}

void UserListForm::OnIgnoredListContextMenuRequested(const QPoint& point)
{
    RunContextMenu(m_ignoredList, point);
}

void UserListForm::OnOnlineAlertListContextMenuRequested(const QPoint& point)
{
    RunContextMenu(m_alertList, point);
}

void UserListForm::OnUserItemDoubleClicked(QTreeWidgetItem* row, int)
{
    if (row)
        if (UserContextMenu* menu = UserContextMenu::Instance())
            menu->OpenChat(row->text(0));
}

UserInfoForm* UserListForm::ShowUserInfo(const QString& user)
{
    DataStore& store = DataStore::Instance();
    // The type may be needed before the data has loaded, so it is created here too when missing.
    if (!store.FindType("user_info_form"))
        store.GetType("user").Relate(store.CreateType("user_info_form", TypeKind::Entity, true), 0, 0);
    const Item userItem = UserItems()[user];
    // A user who already has an info tab gets that form back, and no second request is sent.
    if (const Item node = userItem.Get("user_info_form"))
        return node.toPointer<UserInfoForm>();
    auto* view = new UserInfoForm(this);
    view->RequestInfo(user);
    // A tab text takes "&" for a shortcut mark; a name shows as it is.
    m_infoTabs->addTab(view, QIcon(QStringLiteral(":/icons/info_icon")),
                       QString(user).replace(QLatin1Char('&'), QStringLiteral("&&")));
    // The form is tied to the user by a node keyed by its address, as tree rows are.
    userItem.Relate(store.GetType("user_info_form").GetItem(ItemKey::FromPointer(view)));
    return view;
}

void UserListForm::OpenUserInfo(const QString& user)
{
    if (user.isEmpty())
        return;
    BringWidgetToFront(ShowUserInfo(user));
}

void UserListForm::OnUserInfoTabCloseRequested(int index)
{
    // Only UserInfoForm tabs are handled. Their node is removed, so the next ShowUserInfo for that
    // user makes a new form.
    auto* view = qobject_cast<UserInfoForm*>(m_infoTabs->widget(index));
    if (!view)
        return;
    m_infoTabs->removeTab(index);
    if (Type* forms = DataStore::Instance().FindType("user_info_form"))
        forms->FindItem(ItemKey::FromPointer(view)).Remove();
    // Deleted later, not at once, outside the signal that asked to close it.
    view->deleteLater();
}
