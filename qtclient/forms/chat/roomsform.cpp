/*
 * Keeps the rooms page: a sorted list of every room the store knows, beside tabs for joined rooms
 * and for walls and chat logs opened on request. Initialize must run once, after the constructor
 * has built the widgets: it links each room to its list row through a "room_node" item keyed by
 * the row's address, subscribes handlers to the store's room marks and counts, and registers the
 * tool-bar actions. Store events then flow into the handlers below, which restyle rows or change
 * their counts, and the tool bar's room actions act on the room named in column 0 of the active
 * row.
 */
#include "qtclient/forms/chat/roomsform.h"

#include "qtclient/app/chatlogger.h"
#include "qtclient/forms/chat/chatlogform.h"
#include "qtclient/forms/chat/createroomdialog.h"
#include "qtclient/forms/chat/roomform.h"
#include "qtclient/forms/chat/roomlistitemwidget.h"
#include "qtclient/forms/chat/roomwallform.h"
#include "qtclient/shell/server.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/eventhandler.h"
#include "qtclient/store/eventpath.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/type.h"
#include "qtclient/uikit/actionsettoolbar.h"
#include "qtclient/uikit/sizemanager.h"
#include "qtclient/uikit/tabwidget.h"
#include "qtclient/uikit/widgetchain.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>

using RoomsHandler = EventHandler<RoomsForm, Item>;

namespace {

// The question names a room or user from the network: shown as plain text.
bool AskAboutRoom(const QString& title, const QString& text)
{
    // The question is plain text, so a room or user name from the network is never read as markup.
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No);
    box.setTextFormat(Qt::PlainText);
    // No is the default, so pressing Enter without reading declines.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

// Order of the checks sets precedence: a room that is both owned and a member ranks kOwned, one
// both operated and a member ranks kOperated.
QRoomListItemWidget::Standing RoomStanding(const Item& room)
{
    if (room.Has("is_owner"))
        return QRoomListItemWidget::kOwned;
    if (room.Has("is_operator"))
        return QRoomListItemWidget::kOperated;
    if (room.Has("is_member"))
        return QRoomListItemWidget::kMember;
    return QRoomListItemWidget::kOther;
}

} // namespace

// Builds only the widgets: tabs on the left and the list on the right of one splitter; no store or
// server link is made until Initialize.
RoomsForm::RoomsForm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RoomsForm"));
    resize(506, 426);
    setWindowTitle(tr("Form"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("roomsSplitter"));
    layout->addWidget(m_splitter);
    m_tabs = new TabWidget(m_splitter);
    m_tabs->setObjectName(QStringLiteral("roomTabs"));
    m_tabs->setIconSize(QSize(16, 18));
    m_tabs->setElideMode(Qt::ElideNone);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setTabsClosable(true);
    m_tabs->setMovable(true);
    m_roomList = new QTreeWidget(m_splitter);
    m_roomList->setObjectName(QStringLiteral("roomList"));
    m_roomList->setIconSize(QSize(16, 11));
    m_roomList->setRootIsDecorated(false);
    m_roomList->setItemsExpandable(false);
    // Every row is one line high: the view then needs no height of each of
    // tens of thousands of rows for its layout.
    m_roomList->setUniformRowHeights(true);
    m_roomList->setSortingEnabled(true);
    m_roomList->setColumnCount(2);
    m_roomList->setHeaderLabels({tr("Room Name"), tr("Users")});
    m_roomList->setColumnWidth(0, 150);
    m_roomList->setColumnWidth(1, 30);
    m_roomList->setContextMenuPolicy(Qt::CustomContextMenu);
    m_splitter->addWidget(m_tabs);
    m_splitter->addWidget(m_roomList);
    // Only the tabs take extra width when the splitter grows; the list keeps its size.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    connect(m_roomList, &QTreeWidget::customContextMenuRequested, this, &RoomsForm::OnRoomListContextMenuRequested);
    connect(m_roomList, &QTreeWidget::itemDoubleClicked, this, &RoomsForm::OnRoomListItemDoubleClicked);
}

void RoomsForm::Initialize()
{
    DataStore& store = DataStore::Instance();
    Type& rooms = store["room"];
    // The type that ties a room to its list row must exist before any OnRoomAdded, which relates
    // rooms to it.
    store.CreateType("room_node", TypeKind::Entity, true).Relate(rooms, 0, 0);
    // Handler is inserted before the existing rooms are walked, so no room added meanwhile goes
    // without a row; a room reached both ways is skipped the second time by the room_node check in
    // OnRoomAdded.
    rooms.itemAddedHandlers.Insert(new RoomsHandler(this, &RoomsForm::OnRoomAdded));
    for (const Item& room : rooms.AllItems())
        OnRoomAdded(room);

    // One store subscription per row of this table: setting a mark calls its own styler, while
    // clearing any of the three calls RestyleRoom, which works out all three font parts from the
    // marks the room still has.
    const struct {
        const char* attribute;
        EventMask mask;
        void (RoomsForm::*handler)(const Item&);
    } steps[] = {
        {"user_count", MaskRelated, &RoomsForm::OnUserCountChanged},
        {"is_owner", MaskRelated, &RoomsForm::OnOwnerSet},
        {"is_operator", MaskRelated, &RoomsForm::OnOperatorSet},
        {"is_member", MaskRelated, &RoomsForm::OnMemberSet},
        {"is_member", MaskUnrelated, &RoomsForm::RestyleRoom},
        {"is_operator", MaskUnrelated, &RoomsForm::RestyleRoom},
        {"is_owner", MaskUnrelated, &RoomsForm::RestyleRoom},
    };
    for (const auto& step : steps) {
        EventPath* path = EventPath::FromType(store, "room");
        EventPath::Step(path, step.attribute, step.mask);
        store.Subscribe(path, new RoomsHandler(this, step.handler));
    }
    // Sorted only once the rows and subscriptions exist, so the first sort covers every row
    // already added.
    m_roomList->sortByColumn(0, Qt::AscendingOrder);
    EventPath* entered = EventPath::FromType(store, "room");
    // A room the local user enters gets a tab through OnRoomEntered.
    EventPath::Step(entered, "in_room", MaskRelatedOnly);
    store.Subscribe(entered, new RoomsHandler(this, &RoomsForm::OnRoomEntered));

    if (ActionSetToolBar* toolBar = ActionSetToolBar::Instance()) {
        const QString room = QStringLiteral(":/icons/room_icon");
        toolBar->AddAction("room_list", "create_room", tr("Create Room"), room);
        toolBar->AddAction("room_list", "refresh_room_list", tr("Refresh Room List"), room);
        toolBar->AddAction("room_list", "enable_private_room_add", tr("Accept Private Room Invitations"), room);
        toolBar->AddAction("room", "toggle_room_autojoin", tr("Toggle Autojoin"), room);
        toolBar->AddAction("room", "toggle_room_activity_alert", tr("Toggle Activity Alert"),
                           QStringLiteral(":/icons/alert_icon"));
        toolBar->AddAction("room", "room_chat_log", tr("Chat Log"), QStringLiteral(":/icons/note_icon"));
        toolBar->AddAction("room", "room_wall", tr("Room Wall"), QStringLiteral(":/icons/wall_icon"));
        toolBar->AddAction("room", "give_up_membership", tr("Give Up Membership"), room);
        toolBar->AddAction("room", "give_up_ownership", tr("Give Up Room"), room);
        toolBar->AttachActionSet(m_roomList, "room_list");
        // Column 0 holds the room name, which GetActiveActionValue("room") later returns for the
        // room actions.
        toolBar->AddKeyColumnPair(m_roomList, "room", 0);
    }

    QList<int> sizes = m_splitter->sizes();
    // Pads the list so both indices exist even if the splitter reports fewer sizes.
    while (sizes.size() < 2)
        sizes.append(0);
    // The list gets 220 pixels and the tabs the rest: at the constructor's width of 506 that is
    // 286 for the tabs.
    sizes[0] = width() - 220;
    sizes[1] = 220;
    if (SizeManager* sizer = SizeManager::Instance()) {
        // With a size manager the computed sizes go to it with the splitter; without one they are
        // applied directly.
        sizer->ManageSplitter(QStringLiteral("room_list_splitter"), m_splitter, sizes);
        sizer->ManageTree(QStringLiteral("room_list"), m_roomList);
    } else {
        m_splitter->setSizes(sizes);
    }

    connect(m_tabs, &QTabWidget::tabCloseRequested, this, &RoomsForm::OnRoomTabClosed);
    if (Server* server = Server::Instance()) {
        connect(server, &Server::PrivateRoomAddEnabled, this, &RoomsForm::OnPrivateRoomAddEnabled);
        connect(server, &Server::Connected, this, &RoomsForm::OnConnected);
    }
    if (ActionSetToolBar* toolBar = ActionSetToolBar::Instance())
        connect(toolBar, &ActionSetToolBar::actionTriggered, this, &RoomsForm::OnToolBarActionTriggered);

    // Lets OpenRoomWall find an open wall of a room through its room_wall_form item.
    store.CreateType("room_wall_form", TypeKind::Entity, true).Relate(rooms, 0, 0);
    rooms.Relate(store.CreateType("room_activity_alert", TypeKind::Value, true), 1, 0);
}

// --- rows -------------------------------------------------------------------------

void RoomsForm::OnRoomAdded(const Item& room)
{
    // One row per room: a room already linked to a row is not given a second.
    if (room.Has("room_node"))
        return;
    // Filled before it joins the list; a sorted list sorts once for all the
    // rows a room list adds, when it is next shown or read.
    auto* row = new QRoomListItemWidget(nullptr);
    row->setText(0, room.toQString());
    row->SetStanding(RoomStanding(room));
    m_roomList->addTopLevelItem(row);
    // The node's key is the row's address, which Row turns back into the row.
    room.Relate(DataStore::Instance()["room_node"][ItemKey::FromPointer(row)]);
}

// Null for a room with no row, so every handler below checks before touching a row.
QRoomListItemWidget* RoomsForm::Row(const Item& room) const
{
    const Item node = room.Get("room_node");
    return node ? node.toPointer<QRoomListItemWidget>() : nullptr;
}

void RoomsForm::OnUserCountChanged(const Item& room)
{
    QRoomListItemWidget* row = Row(room);
    if (!row)
        return;
    const QString count = room.Get("user_count").toQString();
    // A count of 0, or text that does not read as a number, leaves the cell empty: "12" shows as
    // 12, "0" as nothing.
    const QString text = count.toInt() != 0 ? count : QString();
    // Unchanged text needs no repaint or sort, and schedules none.
    if (row->text(1) == text)
        return;
    // A room list changes the counts of tens of thousands of rows at once,
    // and a room's own count changes with every user who comes or goes. The
    // list would find the row's place among all rows for each change (and
    // move it, when sorted by the counts): the cell takes its text quietly,
    // and the list is repainted, and sorted again if by the counts, once
    // at the end of the pass of the event loop.
    {
        const QSignalBlocker quiet(m_roomList->model());
        row->setText(1, text);
    }
    // The first change in a pass schedules one zero-delay call; later changes in the same pass
    // find the flag set and only change their cells.
    if (!m_countsChanged) {
        m_countsChanged = true;
        QTimer::singleShot(0, this, &RoomsForm::ShowChangedCounts);
    }
}

void RoomsForm::ShowChangedCounts()
{
    // Cleared first, so a count changed while the list sorts schedules a new pass instead of being
    // lost.
    m_countsChanged = false;
    // The quiet cell changes never told the view, so it is sorted here by hand, in the order the
    // header shows, and only when the counts are the sort column.
    if (m_roomList->isSortingEnabled() && m_roomList->sortColumn() == 1)
        m_roomList->model()->sort(1, m_roomList->header()->sortIndicatorOrder());
    // Repaint the visible rows, whose new counts the view was never told of.
    m_roomList->viewport()->update();
}

void RoomsForm::SetRowFont(const Item& room, const QFont& font)
{
    // The row moves to the place of its room's new standing on its own (the
    // list stays sorted); a sort of the whole list for each mark would cost
    // a room list with a few private rooms seconds.
    if (QRoomListItemWidget* row = Row(room)) {
        // Standing is set before the font, from whichever marks the room has when the call runs.
        row->SetStanding(RoomStanding(room));
        row->setFont(0, font);
    }
}

void RoomsForm::OnOwnerSet(const Item& room)
{
    // Owner rows are italic, underlined and bold (weight 75), on top of whatever the row's font
    // already was.
    QTreeWidgetItem* row = Row(room);
    if (!row)
        return;
    QFont font = row->font(0);
    font.setItalic(true);
    font.setUnderline(true);
    font.setWeight(75);
    SetRowFont(room, font);
}

void RoomsForm::OnOperatorSet(const Item& room)
{
    // Operator rows are italic and bold, but not underlined unless the room is also owned.
    QTreeWidgetItem* row = Row(room);
    if (!row)
        return;
    QFont font = row->font(0);
    font.setItalic(true);
    font.setWeight(75);
    SetRowFont(room, font);
}

void RoomsForm::OnMemberSet(const Item& room)
{
    QTreeWidgetItem* row = Row(room);
    // Owned and operated rooms are left alone: their handlers style the row, and RoomStanding
    // ranks them above members whatever this call did.
    if (!row || room.Has("is_owner") || room.Has("is_operator"))
        return;
    QFont font = row->font(0);
    font.setItalic(true);
    SetRowFont(room, font);
}

void RoomsForm::RestyleRoom(const Item& room)
{
    // Called when a mark is cleared: each part of the font is set from the marks still present, so
    // clearing is_owner removes the underline but keeps bold if the room is still operated.
    QTreeWidgetItem* row = Row(room);
    if (!row)
        return;
    QFont font = row->font(0);
    font.setItalic(room.Has("is_member"));
    font.setUnderline(room.Has("is_owner"));
    // Bold (75) while operated, normal (50) otherwise.
    font.setWeight(room.Has("is_operator") ? 75 : 50);
    SetRowFont(room, font);
}

// --- entering and the tabs ---------------------------------------------------------

void RoomsForm::OnRoomListItemDoubleClicked(QTreeWidgetItem* ip_item, int i_column)
{
    // Only a double click on the name column joins, and its text is the room name sent to the
    // server.
    if (!ip_item || i_column != 0)
        return;
    if (Server* server = Server::Instance())
        server->SendJoinRoom(ip_item->text(0), false);
}

void RoomsForm::OnRoomListContextMenuRequested(QPoint i_point)
{
    // The menu opens only over a row, never over empty space in the list.
    if (!m_roomList->itemAt(i_point))
        return;
    QMenu menu;
    QAction* enter = menu.addAction(QIcon(QStringLiteral(":/icons/room_icon")), tr("Enter Room"));
    connect(enter, &QAction::triggered, this, &RoomsForm::OnEnterRoom);
    // Positions come in viewport coordinates and are mapped to the screen for the menu.
    menu.exec(m_roomList->viewport()->mapToGlobal(i_point));
}

void RoomsForm::OnEnterRoom()
{
    // Joins the first selected row's room; with nothing selected nothing is sent.
    const QList<QTreeWidgetItem*> selected = m_roomList->selectedItems();
    if (selected.isEmpty())
        return;
    if (Server* server = Server::Instance())
        server->SendJoinRoom(selected.first()->text(0), false);
}

RoomForm* RoomsForm::FindRoomTab(const QString& room) const
{
    // Walks every tab; wall and chat-log tabs fail the cast and are skipped, so only room tabs
    // match by name.
    for (int i = 0; i < m_tabs->count(); ++i) {
        auto* tab = qobject_cast<RoomForm*>(m_tabs->widget(i));
        if (tab && tab->RoomName() == room)
            return tab;
    }
    return nullptr;
}

void RoomsForm::OnRoomEntered(const Item& room)
{
    const QString name = room.toQString();
    auto* tab = new RoomForm(name);
    QString label = name;
    // A lone '&' in a tab label marks a shortcut, so each is doubled: "Rock & Roll" shows as
    // typed.
    label.replace(QLatin1Char('&'), QStringLiteral("&&"));
    m_tabs->addTab(tab, QIcon(QStringLiteral(":/icons/room_icon")), label);
    // Called after addTab, once the tab is in the widget.
    tab->ManageSizes();
    emit roomTabCreated(tab);
}

void RoomsForm::OnRoomTabClosed(int i_index)
{
    // Deleting the page takes its tab away as well; a wall's destructor also removes its store
    // link.
    delete m_tabs->widget(i_index);
}

// --- the tool bar --------------------------------------------------------------------

void RoomsForm::OpenRoomLog(const QString& room)
{
    // A room already showing a log is found through its chat_log_form item, and that tab is
    // brought forward instead of a second being opened.
    const Item roomItem = DataStore::Instance()["room"][room];
    const Item open = roomItem.Get("chat_log_form");
    if (open) {
        BringWidgetToFront(open.toPointer<QWidget>());
        return;
    }
    auto* viewer = new ChatLogForm(ChatLogger::LogFilePath(ChatLogger::Rooms, room), this);
    m_tabs->addTab(viewer, QIcon(QStringLiteral(":/icons/note_icon")), room);
    // Relating the log's pointer key to the room is what lets the check above find it next time.
    roomItem.Relate(DataStore::Instance()["chat_log_form"][ItemKey::FromPointer(viewer)]);
    BringWidgetToFront(viewer);
}

void RoomsForm::OpenRoomWall(const QString& room)
{
    const Item roomItem = DataStore::Instance()["room"][room];
    // Same reuse as the logs: one wall tab per room, found through the room_wall_form item.
    const Item open = roomItem.Get("room_wall_form");
    if (open) {
        BringWidgetToFront(open.toPointer<QWidget>());
        return;
    }
    auto* wall = new RoomWallForm(room, this);
    m_tabs->addTab(wall, QIcon(QStringLiteral(":/icons/wall_icon")), room);
    roomItem.Relate(DataStore::Instance()["room_wall_form"][ItemKey::FromPointer(wall)]);
    BringWidgetToFront(wall);
}

void RoomsForm::OnToolBarActionTriggered(QWidget*, QString i_actionId)
{
    Server* server = Server::Instance();
    // The three list actions need no selected room; all others must name one.
    if (i_actionId == QLatin1String("refresh_room_list")) {
        if (server)
            server->RequestRoomList();
        return;
    }
    if (i_actionId == QLatin1String("create_room")) {
        CreateRoomDialog* dialog = CreateRoomDialog::Instance();
        // An existing dialog is shown again rather than a second one made.
        if (!dialog)
            dialog = new CreateRoomDialog(this);
        dialog->show();
        dialog->raise();
        return;
    }
    if (i_actionId == QLatin1String("enable_private_room_add")) {
        if (server)
            server->SendEnablePrivateRoomAdd(!GlobalSettingIs("enable_private_room_add", "yes"));
        return;
    }
    static const char* const kRoomActions[] = {"toggle_room_autojoin", "toggle_room_activity_alert",
                                               "room_chat_log",        "room_wall",
                                               "give_up_membership",   "give_up_ownership"};
    bool roomAction = false;
    // Any id that is neither a list action nor one of these is ignored, as are room actions
    // without a tool bar.
    for (const char* key : kRoomActions)
        roomAction = roomAction || i_actionId == QLatin1String(key);
    ActionSetToolBar* toolBar = ActionSetToolBar::Instance();
    if (!roomAction || !toolBar)
        return;
    // The room is the column 0 text of the tool bar's active row, as registered in Initialize;
    // none means nothing is done.
    const QString room = toolBar->GetActiveActionValue(QStringLiteral("room"));
    if (room.isEmpty())
        return;
    const Item roomItem = DataStore::Instance()["room"][room];
    if (i_actionId == QLatin1String("toggle_room_autojoin") ||
        i_actionId == QLatin1String("toggle_room_activity_alert")) {
        const QByteArray attribute =
            i_actionId == QLatin1String("toggle_room_autojoin") ? "room_autojoin" : "room_activity_alert";
        // Each toggle is the presence of a relation: present is cleared, absent is created.
        if (roomItem.Has(attribute))
            roomItem.ClearRelated(attribute);
        else
            roomItem.Ensure(attribute);
    } else if (i_actionId == QLatin1String("room_chat_log")) {
        OpenRoomLog(room);
    } else if (i_actionId == QLatin1String("room_wall")) {
        OpenRoomWall(room);
    } else if (i_actionId == QLatin1String("give_up_membership")) {
        // Only a member who is not the owner can give up membership, after one confirmation; a
        // null server skips the request.
        if (roomItem.Has("is_member") && !roomItem.Has("is_owner") &&
            AskAboutRoom(tr("Give up membership?"),
                         tr("Are you sure you want to give up your membership to the %1 private room?").arg(room)) &&
            server)
            server->SendRemoveOwnRoomMembership(room);
    } else if (i_actionId == QLatin1String("give_up_ownership")) {
        // Ownership needs two confirmations, both defaulting to No.
        if (roomItem.Has("is_owner") &&
            AskAboutRoom(tr("Give up membership?"),
                         tr("Are you SURE you want to give up your ownership of the %1 private room?").arg(room)) &&
            AskAboutRoom(tr("REALLY?"), tr("REALLY?")) && server) {
            // Offline the request would be dropped: the room stays, tab and
            // all, as the server still has it, like a membership given up
            // offline.
            if (!server->IsLoggedIn())
                return;
            // The give-up request goes first; the room is left after it.
            server->SendGiveUpRoom(room);
            server->LeaveRoom(room);
        }
    }
}

void RoomsForm::OnPrivateRoomAddEnabled(bool i_enabled)
{
    // Stores the server's answer and retitles the toggle to offer its opposite.
    SetGlobalSetting("enable_private_room_add", i_enabled ? "yes" : "no");
    if (ActionSetToolBar* toolBar = ActionSetToolBar::Instance())
        toolBar->SetActionText(m_roomList, QStringLiteral("enable_private_room_add"),
                               i_enabled ? tr("Reject Private Room Invitations")
                                         : tr("Accept Private Room Invitations"));
}

void RoomsForm::OnConnected()
{
    // Every new connection starts with private room additions recorded as off until the server
    // reports otherwise.
    SetGlobalSetting("enable_private_room_add", "no");
}
