/*
 * Builds the tab of one chat room: a splitter with the chat view and input line on the left and
 * the room's user list on the right. The constructor builds the widgets and looks up the room's
 * store item. It then subscribes event paths to the store, whose handlers keep the user list, the
 * operators' fonts, the note icons and the toolbar's action texts in step with the store. Chat
 * lines arrive from the router, are filtered by room name and rendered through ChatRenderer into
 * the ChatHistory; a thirty-second timer lets the ChatActivity add a status line when the chat
 * goes quiet. The user list sorts itself while a join fills it, then switches to placing each
 * entry by binary search. Deleting the form leaves the room unless OnLeftRoom has already set
 * m_leftRoom.
 */
#include "qtclient/forms/chat/roomform.h"

#include "qtclient/app/chatrouter.h"
#include "qtclient/forms/chat/chatsform.h"
#include "qtclient/forms/chat/roomuserlistitemwidget.h"
#include "qtclient/shell/server.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/eventhandler.h"
#include "qtclient/store/eventpath.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/periodictimers.h"
#include "qtclient/store/type.h"
#include "qtclient/uikit/actionsettoolbar.h"
#include "qtclient/uikit/eventtoolbar.h"
#include "qtclient/uikit/sizemanager.h"
#include "qtclient/uikit/textbrowser.h"
#include "qtclient/uikit/widgetchain.h"

#include <QDesktopServices>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

using Handler = EventHandler<RoomForm, Item>;

RoomForm::RoomForm(const QString& room, QWidget* parent)
    : QWidget(parent), m_room(room), m_activity(QDateTime::currentDateTime())
{
    // BuildForm creates m_splitter, m_chatView and m_userList, so it must run before anything
    // below uses them.
    BuildForm();
    QList<int> sizes = m_splitter->sizes();
    // The list is padded to two entries so that indexes 0 and 1 exist even if the splitter reports
    // fewer panes.
    while (sizes.size() < 2)
        sizes.append(0);
    sizes[0] = 280;
    sizes[1] = 280;
    m_splitter->setSizes(sizes);
    // With stretch 1 on the chat pane and 0 on the user list, any extra width from a resize goes
    // to the chat pane.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    QRoomUserListItemWidget::SetUpList(m_userList);
    // m_roomItem must be set before Subscribe, because every event path there either starts at or
    // steps to this item.
    m_roomItem = DataStore::Instance()["room"][room];
    // The history writes into m_chatView, so it can only be created after BuildForm.
    m_history = std::make_unique<ChatHistory>(m_chatView);
    Subscribe();
    // The lines the chat filter lets through.
    if (ChatRouter* router = ChatRouter::Instance())
        connect(router, &ChatRouter::RoomChat, this, &RoomForm::OnRoomChat);
    if (Server* server = Server::Instance()) {
        connect(server, &Server::Connected, this, &RoomForm::OnConnected);
        connect(server, &Server::Disconnected, this, &RoomForm::OnDisconnected);
    }
    // The action texts and hidden actions here show the room's state at opening; the store
    // handlers subscribed above keep the two toggle texts current afterwards.
    if (ActionSetToolBar* toolBar = ActionSetToolBar::Instance()) {
        toolBar->AttachActionSet(this, QStringLiteral("room"));
        toolBar->AddKeyValuePair(this, QStringLiteral("room"), room);
        toolBar->SetActionText(this, QStringLiteral("toggle_room_autojoin"),
                               m_roomItem.Has("room_autojoin") ? tr("Auto-Join [on]") : tr("Auto-Join [off]"));
        // The alert counts as on only when the store knows the room_activity_alert type, the same
        // test Subscribe and OnRoomChat make.
        const bool alert =
            DataStore::Instance().FindType("room_activity_alert") && m_roomItem.Has("room_activity_alert");
        toolBar->SetActionText(this, QStringLiteral("toggle_room_activity_alert"),
                               alert ? tr("Activity Alert [on]") : tr("Activity Alert [off]"));
        // Leaving a membership is offered only to a member who is not the owner, and giving up
        // ownership only to the owner.
        if (!m_roomItem.Has("is_member") || m_roomItem.Has("is_owner"))
            toolBar->SetActionHidden(this, QStringLiteral("give_up_membership"), true);
        if (!m_roomItem.Has("is_owner"))
            toolBar->SetActionHidden(this, QStringLiteral("give_up_ownership"), true);
    }
    connect(PeriodicTimers::Instance()->ThirtySecondTimer(), &QTimer::timeout, this, &RoomForm::CheckChatInactivity);
}

RoomForm::~RoomForm()
{
    // OnLeftRoom sets m_leftRoom when the store reports the room item no longer related to
    // in_room, so the leave is not sent a second time.
    if (!m_leftRoom) {
        if (Server* server = Server::Instance())
            server->LeaveRoom(m_room);
    }
}

void RoomForm::BuildForm()
{
    setObjectName(QStringLiteral("RoomForm"));
    resize(748, 436);
    setWindowTitle(tr("Form"));
    auto* outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("splitter"));
    outer->addWidget(m_splitter);
    auto* pane = new QWidget(m_splitter);
    pane->setObjectName(QStringLiteral("layoutWidget"));
    auto* paneLayout = new QVBoxLayout(pane);
    paneLayout->setObjectName(QStringLiteral("verticalLayout"));
    paneLayout->setContentsMargins(0, 0, 0, 0);
    m_chatView = new TextBrowser(pane);
    m_chatView->setObjectName(QStringLiteral("chatView"));
    // The browser opens no link itself; anchorClicked reaches OnURLClicked, which opens the link
    // through QDesktopServices.
    m_chatView->setOpenExternalLinks(false);
    m_chatView->setOpenLinks(false);
    paneLayout->addWidget(m_chatView);
    m_chatEdit = new QLineEdit(pane);
    m_chatEdit->setObjectName(QStringLiteral("chatEdit"));
    paneLayout->addWidget(m_chatEdit);
    m_splitter->addWidget(pane);
    m_userList = new QTreeWidget(m_splitter);
    m_userList->setObjectName(QStringLiteral("userList"));
    // A custom policy makes the list emit customContextMenuRequested, which
    // OnUserListContextMenuRequested turns into userMenuRequested.
    m_userList->setContextMenuPolicy(Qt::CustomContextMenu);
    m_userList->setRootIsDecorated(false);
    // Sorting starts on so that the first bulk fill during a join is sorted by the list itself
    // (see AddEntry).
    m_userList->setSortingEnabled(true);
    m_splitter->addWidget(m_userList);

    connect(m_userList, &QTreeWidget::itemClicked, this, &RoomForm::OnUserItemClicked);
    connect(m_chatEdit, &QLineEdit::returnPressed, this, &RoomForm::OnEnterPressed);
    connect(m_userList, &QTreeWidget::customContextMenuRequested, this, &RoomForm::OnUserListContextMenuRequested);
    connect(m_chatView, &QTextBrowser::anchorClicked, this, &RoomForm::OnURLClicked);
    connect(m_userList, &QTreeWidget::itemDoubleClicked, this, &RoomForm::OnUserItemDoubleClicked);
    // After EndFill turns the list's own sorting off, header clicks still reach this slot, which
    // sorts the model itself.
    connect(m_userList->header(), &QHeaderView::sortIndicatorChanged, this, &RoomForm::OnSortIndicatorChanged);
}

void RoomForm::Subscribe()
{
    DataStore& store = DataStore::Instance();
    EventPath* in = EventPath::FromType(store, "user");
    // Besides the user's relation to the room, this path follows the user's speed, file count and
    // country, so OnUserInRoom also runs when these values change for a user already listed.
    EventPath::StepToItem(in, m_roomItem, MaskRelated);
    EventPath::Step(in, "average_download_speed", MaskRelated);
    EventPath::Step(in, "shared_file_count", MaskRelated);
    EventPath::Step(in, "country_code", MaskRelated);
    store.Subscribe(in, new Handler(this, &RoomForm::OnUserInRoom));

    EventPath* left = EventPath::FromType(store, "user");
    EventPath::StepToItem(left, m_roomItem, MaskUnrelatedOnly);
    store.Subscribe(left, new Handler(this, &RoomForm::OnUserLeftRoom));

    EventPath* opAdded = EventPath::FromType(store, "user");
    // The nested call builds the path user, then room_operators, then the room item, so operator
    // changes in other rooms do not reach this form.
    EventPath::StepToItem(EventPath::Step(opAdded, "room_operators", MaskRelated), m_roomItem, MaskRelated);
    store.Subscribe(opAdded, new Handler(this, &RoomForm::OnOperatorAdded));

    EventPath* opRemoved = EventPath::FromType(store, "user");
    EventPath::StepToItem(EventPath::Step(opRemoved, "room_operators", MaskUnrelatedOnly), m_roomItem, MaskRelated);
    store.Subscribe(opRemoved, new Handler(this, &RoomForm::OnOperatorRemoved));

    EventPath* leftRoom = EventPath::FromItem(m_roomItem);
    EventPath::Step(leftRoom, "in_room", MaskUnrelatedOnly);
    store.Subscribe(leftRoom, new Handler(this, &RoomForm::OnLeftRoom));

    // Each toggle attribute gets a pair of paths, one masked for the relation appearing and one
    // for it going, bound to the matching on and off handlers.
    const struct {
        const char* attribute;
        EventMask mask;
        void (RoomForm::*handler)(const Item&);
    } toggles[] = {
        {"room_autojoin", MaskRelatedOnly, &RoomForm::OnAutoJoinOn},
        {"room_autojoin", MaskUnrelatedOnly, &RoomForm::OnAutoJoinOff},
        {"room_activity_alert", MaskRelatedOnly, &RoomForm::OnActivityAlertOn},
        {"room_activity_alert", MaskUnrelatedOnly, &RoomForm::OnActivityAlertOff},
    };
    for (const auto& toggle : toggles) {
        if (!store.FindType(toggle.attribute))
            continue;
        EventPath* path = EventPath::FromItem(m_roomItem);
        EventPath::Step(path, toggle.attribute, toggle.mask);
        store.Subscribe(path, new Handler(this, toggle.handler));
    }

    // Note paths are not tied to the room, so notes of users outside it arrive too; SetNoteIcon
    // ignores any user without an entry.
    if (store.FindType("user_note")) {
        EventPath* noteAdded = EventPath::FromType(store, "user");
        EventPath::Step(noteAdded, "user_note", MaskRelatedOnly);
        store.Subscribe(noteAdded, new Handler(this, &RoomForm::OnUserNoteAdded));
        EventPath* noteRemoved = EventPath::FromType(store, "user");
        EventPath::Step(noteRemoved, "user_note", MaskUnrelatedOnly);
        store.Subscribe(noteRemoved, new Handler(this, &RoomForm::OnUserNoteRemoved));
    }
}

void RoomForm::ManageSizes()
{
    if (SizeManager* sizes = SizeManager::Instance()) {
        sizes->ManageSplitter(QStringLiteral("room_splitter"), m_splitter, QList<int>());
        sizes->ManageTree(QStringLiteral("room_user_list"), m_userList);
    }
    SetFocusPriority(m_chatEdit, 1);
    m_userList->setColumnWidth(0, 20);
}

void RoomForm::AppendStatusLine(const QString& text)
{
    // Every status line goes through the same HTML renderer, whether it reports an action, an
    // activity change or a connection change.
    m_history->Append(ChatRenderer::StatusLineHtml(text));
}

// --- chat --------------------------------------------------------------------

void RoomForm::OnEnterPressed()
{
    const QString text = m_chatEdit->text();
    // An empty line is ignored; text is cleared only after SendSayChatroom, so a failed send keeps
    // it in the input line.
    if (text.isEmpty())
        return;
    Server* server = Server::Instance();
    // Offline the text would be dropped: it stays in the line to send later.
    if (!server || !server->IsLoggedIn()) {
        AppendStatusLine(tr("Not connected: the line was not sent."));
        return;
    }
    server->SendSayChatroom(m_room, text);
    m_chatEdit->clear();
}

void RoomForm::OnRoomChat(QString i_room, QString i_user, QString i_chat)
{
    // The router emits chat for every room, and each open RoomForm keeps only the lines for its
    // own name.
    if (i_room != m_room)
        return;
    const QString text = i_chat.trimmed();
    const QString action = ChatRenderer::Action(text);
    // An action line is shown as a status line "user action". It skips the timestamp mode, the
    // activity tracking and the alert.
    if (!action.isNull()) {
        AppendStatusLine(QStringLiteral("%1 %2").arg(i_user, action));
        return;
    }
    const QString mode = GlobalSetting("chat_timestamps");
    const QDateTime now = QDateTime::currentDateTime();
    // LineShown gets the current time twice; a non-null result is appended before the chat line,
    // so the status line precedes the line that produced it.
    const QString started = m_activity.LineShown(mode, now, now);
    if (!started.isNull())
        AppendStatusLine(started);
    m_history->Append(ChatRenderer::ChatLineHtml(mode, i_user, text, now, GlobalSetting("username")));
    // When the alert is on, each chat line adds an event for the room to the event toolbar,
    // pointing at the input line.
    if (DataStore::Instance().FindType("room_activity_alert") && m_roomItem.Has("room_activity_alert")) {
        if (EventToolBar* events = EventToolBar::Instance())
            events->AddEvent(m_room, QStringLiteral(":/icons/room_icon"), m_chatEdit, QString(),
                             QStringLiteral("room_chat"), false);
    }
}

void RoomForm::CheckChatInactivity()
{
    // Tick runs every thirty seconds; a non-null result is a status line added to the chat, which
    // is then appended.
    const QString ended = m_activity.Tick(GlobalSetting("chat_timestamps"), QDateTime::currentDateTime());
    if (!ended.isNull())
        AppendStatusLine(ended);
}

void RoomForm::OnConnected()
{
    // The client joins the room again (Client::RejoinRooms), which relates
    // its users anew.
    AppendStatusLine(
        QStringLiteral("Reconnected at %1.").arg(QTime::currentTime().toString(QStringLiteral("h:mm:ss"))));
}

void RoomForm::OnDisconnected()
{
    AppendStatusLine(
        QStringLiteral("Disconnected at %1.").arg(QTime::currentTime().toString(QStringLiteral("h:mm:ss"))));
}

void RoomForm::OnURLClicked(QUrl i_url)
{
    QDesktopServices::openUrl(i_url);
    m_chatEdit->setFocus(Qt::OtherFocusReason);
}

// --- the user list ----------------------------------------------------------------

QRoomUserListItemWidget* RoomForm::Entry(const Item& user) const
{
    // The lookup uses the user item's string form, the same key OnUserInRoom inserts under, and
    // gives null for a user with no entry.
    return m_entries.value(user.toQString(), nullptr);
}

// A join brings the whole room at once, thousands of users one store event
// after the other: an empty list fills with the list's own sorting on, which
// sorts all of them once, when the list is next shown or read. From the end
// of that pass of the event loop the users come and go one at a time; each
// new one is put in its place, found by halving, rather than the whole list
// sorted again. The header keeps sorting by the column clicked all along.
void RoomForm::AddEntry(QRoomUserListItemWidget* entry)
{
    // Three cases: sorting on (the bulk fill), sorting off with entries (binary insertion), or
    // sorting off with the list emptied (sorting returns so the next bulk fill is sorted once).
    if (!m_userList->isSortingEnabled()) {
        if (m_userList->topLevelItemCount() > 0) {
            m_userList->insertTopLevelItem(SortedPosition(entry), entry);
            return;
        }
        m_userList->setSortingEnabled(true); // nothing to sort yet
    }
    m_userList->addTopLevelItem(entry);
    // The flag queues a single EndFill per event-loop pass; for example, 3000 users added in one
    // pass produce one timer, not 3000.
    if (!m_fillEndPending) {
        m_fillEndPending = true;
        QTimer::singleShot(0, this, &RoomForm::EndFill);
    }
}

void RoomForm::EndFill()
{
    m_fillEndPending = false;
    if (!m_userList->isSortingEnabled())
        return;
    // Turning the sorting off moves nothing; a sort still due is done when
    // the list is next read or shown.
    m_userList->setSortingEnabled(false);
    // The indicator stays visible and the sections clickable once the list stops sorting itself,
    // so column clicks keep reaching OnSortIndicatorChanged.
    m_userList->header()->setSortIndicatorShown(true);
    m_userList->header()->setSectionsClickable(true);
}

void RoomForm::OnSortIndicatorChanged(int column, Qt::SortOrder order)
{
    // While the list sorts itself it follows the header on its own.
    if (!m_userList->isSortingEnabled())
        m_userList->model()->sort(column, order);
}

// Binary search over the top-level items; for descending order the operands swap, so "before"
// means the other entry sorts below this one. For example, with 4 entries, where the new entry is
// before index 2 but not before index 1: middle 2 gives high 2, middle 1 gives low 2, and the
// result is 2.
int RoomForm::SortedPosition(const QTreeWidgetItem* entry) const
{
    // After the entries it does not sort before, as a stable sort of the
    // list with the entry last would put it.
    const bool ascending = m_userList->header()->sortIndicatorOrder() == Qt::AscendingOrder;
    int low = 0;
    int high = m_userList->topLevelItemCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        const QTreeWidgetItem* other = m_userList->topLevelItem(middle);
        const bool before = ascending ? *entry < *other : *other < *entry;
        if (before)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

void RoomForm::Reposition(QRoomUserListItemWidget* entry)
{
    if (m_userList->isSortingEnabled())
        return; // the list puts a changed entry in its place itself
    // Taking the item out of the tree drops its selection, so the selection is read first and
    // restored after reinsertion.
    const bool selected = entry->isSelected();
    m_userList->takeTopLevelItem(m_userList->indexOfTopLevelItem(entry));
    m_userList->insertTopLevelItem(SortedPosition(entry), entry);
    entry->setSelected(selected);
}

void RoomForm::UpdateUserCount()
{
    // The room is related to a user_count item named by the decimal count, for example "37" for 37
    // related users; ClearRelated drops the previous count item before the new one is related.
    const Item count = DataStore::Instance()["user_count"][QString::number(m_roomItem.CountRelated("user"))];
    m_roomItem.ClearRelated("user_count");
    m_roomItem.Relate(count);
}

void RoomForm::OnUserInRoom(const Item& user)
{
    // A change of the values of a user already listed: the cells keep what
    // they show, the order takes the new values at its next sort.
    if (QRoomUserListItemWidget* entry = Entry(user)) {
        entry->SetSortKeys(QRoomUserListItemWidget::KeysOf(user));
        return;
    }
    // A new user gets an entry that is recorded in m_entries, placed in the list, and counted.
    QRoomUserListItemWidget* entry = QRoomUserListItemWidget::Create(user, m_roomItem);
    m_entries.insert(user.toQString(), entry);
    AddEntry(entry);
    UpdateUserCount();
}

void RoomForm::OnUserLeftRoom(const Item& user)
{
    QRoomUserListItemWidget* entry = Entry(user);
    if (!entry)
        return;
    // The name leaves m_entries even when the entry is not deleted, so Entry no longer finds it;
    // deleting a QTreeWidgetItem also takes it out of its tree.
    m_entries.remove(user.toQString());
    // Leaving unrelates every user from the room after the tab was told to
    // go: the whole list goes with the tab, while the count still follows
    // each removal down to none.
    if (!m_leftRoom)
        delete entry;
    UpdateUserCount();
}

void RoomForm::SetOperatorWeight(const Item& user, int weight)
{
    QTreeWidgetItem* entry = Entry(user);
    if (!entry)
        return;
    // Only the name column's font changes. Here 75 and 50 are QFont's Bold and Normal on the scale
    // this weight uses.
    QFont font = entry->font(QRoomUserListItemWidget::kNameColumn);
    font.setWeight(weight);
    entry->setFont(QRoomUserListItemWidget::kNameColumn, font);
}

void RoomForm::OnOperatorAdded(const Item& user)
{
    SetOperatorWeight(user, 75);
}

void RoomForm::OnOperatorRemoved(const Item& user)
{
    SetOperatorWeight(user, 50);
}

void RoomForm::SetNoteIcon(const Item& user, bool hasNote)
{
    QRoomUserListItemWidget* entry = Entry(user);
    if (!entry)
        return;
    // The keys are copied, changed and set back, so that the next comparison sees the note.
    QRoomUserListItemWidget::SortKeys keys = entry->Keys();
    keys.hasNote = hasNote;
    entry->SetSortKeys(keys);
    entry->setIcon(QRoomUserListItemWidget::kNoteColumn,
                   hasNote ? QIcon(QStringLiteral(":/icons/note_icon")) : QIcon());
    // A change of the column the list is sorted by moves the entry.
    if (m_userList->sortColumn() == QRoomUserListItemWidget::kNoteColumn)
        Reposition(entry);
}

void RoomForm::OnUserNoteAdded(const Item& user)
{
    SetNoteIcon(user, true);
}

void RoomForm::OnUserNoteRemoved(const Item& user)
{
    SetNoteIcon(user, false);
}

void RoomForm::OnLeftRoom(const Item&)
{
    // The flag must be set before deletion: the destructor then sends no LeaveRoom, and
    // OnUserLeftRoom stops deleting entries. deleteLater lets the store handler return before the
    // form is destroyed.
    m_leftRoom = true;
    deleteLater();
}

// The four toggle handlers rewrite the toolbar text when the room item gains or loses the
// attribute; they are subscribed only when the store has the type.
void RoomForm::OnAutoJoinOn(const Item&)
{
    if (ActionSetToolBar* toolBar = ActionSetToolBar::Instance())
        toolBar->SetActionText(this, QStringLiteral("toggle_room_autojoin"), tr("Auto-Join [on]"));
}

void RoomForm::OnAutoJoinOff(const Item&)
{
    if (ActionSetToolBar* toolBar = ActionSetToolBar::Instance())
        toolBar->SetActionText(this, QStringLiteral("toggle_room_autojoin"), tr("Auto-Join [off]"));
}

void RoomForm::OnActivityAlertOn(const Item&)
{
    if (ActionSetToolBar* toolBar = ActionSetToolBar::Instance())
        toolBar->SetActionText(this, QStringLiteral("toggle_room_activity_alert"), tr("Activity Alert [on]"));
}

void RoomForm::OnActivityAlertOff(const Item&)
{
    if (ActionSetToolBar* toolBar = ActionSetToolBar::Instance())
        toolBar->SetActionText(this, QStringLiteral("toggle_room_activity_alert"), tr("Activity Alert [off]"));
}

void RoomForm::OnUserItemClicked(QTreeWidgetItem* ip_item, int i_column)
{
    // Only a click in the note column counts. The user must also exist in the store and still have
    // a note, or no signal is sent.
    if (!ip_item || i_column != QRoomUserListItemWidget::kNoteColumn)
        return;
    const QString name = ip_item->text(QRoomUserListItemWidget::kNameColumn);
    const Item user = DataStore::Instance()["user"].FindItem(name);
    if (user && user.Has("user_note"))
        emit userNoteRequested(name);
}

void RoomForm::OnUserItemDoubleClicked(QTreeWidgetItem* ip_item, int)
{
    // A double click opens a private chat with the user named in the row, when a ChatsForm exists.
    if (ip_item && ChatsForm::Instance())
        ChatsForm::Instance()->OpenChat(ip_item->text(QRoomUserListItemWidget::kNameColumn));
}

void RoomForm::OnUserListContextMenuRequested(QPoint i_point)
{
    // A click on empty space finds no item and opens no menu; the point is in viewport
    // coordinates, so the viewport maps it to a global position.
    QTreeWidgetItem* item = m_userList->itemAt(i_point);
    if (!item)
        return;
    emit userMenuRequested(item->text(QRoomUserListItemWidget::kNameColumn),
                           m_userList->viewport()->mapToGlobal(i_point));
}
