/*
 * Runs one chat room window. OpenRoom creates the text, ticker and divider widgets and connects
 * the room's signals, after which each room event becomes a coloured line, a member row or ticker
 * text. Layout places every child from the member pane width and runs again on resize, divider
 * moves and ticker toggles. The frame and the input line are filtered here, so closing the frame
 * leaves the room and Return or Enter says the typed line. The destructor also leaves the room
 * while m_opened is still set.
 */
#include "classic/views/chatroomview.h"

#include "classic/platform/mdiframe.h"
#include "classic/platform/menutable.h"
#include "classic/platform/modal.h"
#include "classic/platform/modalscope.h"
#include "classic/platform/uitext.h"
#include "classic/uikit/splitterbar.h"
#include "classic/uikit/textctrl.h"
#include "classic/uikit/textscroller.h"
#include "classic/views/chatline.h"
#include "classic/views/chatroomuimanager.h"
#include "classic/views/searchview.h"
#include "classic/views/settickerdialog.h"
#include "classic/views/userlistctrl.h"
#include "classic/views/usermenu.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace {
// Set by each constructor and cleared by that view's destructor, so it is null once the newest
// view is gone, even if older ones remain.
CChatroomView *s_lastCreated = nullptr;
// Shared by all room windows, so only the first room opened shows the login greeting, until
// ResetGreetingShown.
bool s_greetingShown = false;
} // namespace

CChatroomView *CChatroomView::LastCreated()
{
    return s_lastCreated;
}

void CChatroomView::ResetGreetingShown()
{
    s_greetingShown = false;
}

CChatroomView::CChatroomView()
    : CFormViewBase(kKind), m_members(new CUserListCtrl(this)), m_input(new QLineEdit(this)),
      m_hide(new QPushButton(QStringLiteral("Hide"), this))
{
    setObjectName(QStringLiteral("chatroomView"));
    m_members->setObjectName(QStringLiteral("memberList"));
    // The figures keep their own widths and the names take what is left, so
    // the pane shows every column whole.
    QHeaderView *header = m_members->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(CUserListCtrl::kStatusColumn, QHeaderView::Fixed);
    header->setSectionResizeMode(CUserListCtrl::kUserColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(CUserListCtrl::kFilesColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(CUserListCtrl::kSpeedColumn, QHeaderView::ResizeToContents);
    // A right click in the pane is the view's: the user menu over a member,
    // the room's own menu anywhere else.
    QObject::disconnect(m_members, &QWidget::customContextMenuRequested, nullptr, nullptr);
    QObject::connect(m_members, &QWidget::customContextMenuRequested,
                     [this](const QPoint &point) { ShowContextMenu(m_members->viewport()->mapToGlobal(point)); });
    m_input->setObjectName(QStringLiteral("input"));
    // Lets eventFilter catch Return and Enter before the line edit handles them.
    m_input->installEventFilter(this);
    m_hide->setObjectName(QStringLiteral("hideTicker"));
    QObject::connect(m_hide, &QPushButton::clicked, [this] { OnCommand(ID_HIDE_TICKER); });
    RoomTickerManager *tickers = RoomTickerManager::GetInstance();
    // The ticker starts shown unless the ticker manager exists and says to hide it.
    m_tickerShown = !(tickers && tickers->GetHideTicker());
    s_lastCreated = this;
    if (LoginManager *login = LoginManager::GetInstance())
        login->KeyedStateChanged.Connect(this, &CChatroomView::OnLoggedIn, LS_JUST_LOGGED_IN);
    if (tickers) {
        tickers->TickersSet.Connect(this, &CChatroomView::OnTickersSet);
        tickers->TickerAdded.Connect(this, &CChatroomView::OnTickerAdded);
        tickers->TickerRemoved.Connect(this, &CChatroomView::OnTickerRemoved);
    }
    resize(640, 400);
}

CChatroomView::~CChatroomView()
{
    // Set first, so a join withdrawal fired while the room is left below does not try to close the
    // window again.
    m_destroying = true;
    if (s_lastCreated == this)
        s_lastCreated = nullptr;
    // m_opened is already false when the frame's close or a withdrawn join has left the room, so
    // the room is left only once.
    if (m_opened) {
        if (ChatroomManager *rooms = ChatroomManager::GetInstance())
            rooms->LeaveRoom(m_room);
    }
}

std::string CChatroomView::OwnName() const
{
    LoginManager *login = LoginManager::GetInstance();
    return login ? login->GetUserName() : std::string();
}

void CChatroomView::OpenRoom(const std::string &room)
{
    m_room = room;
    // The text, ticker and divider exist only after OpenRoom; until then Layout skips them and
    // most room handlers return early while m_text is null.
    m_dragger = new CDragger(this);
    m_dragger->setObjectName(QStringLiteral("dragger"));
    m_dragger->setGeometry(0, 0, 10, 10);
    m_dragger->show();
    m_text = new CTextCtrl(this);
    m_text->setObjectName(QStringLiteral("chatText"));
    m_text->setGeometry(0, 0, 10, 10);
    m_text->show();
    m_ticker = new CTextScroller(this);
    m_ticker->setObjectName(QStringLiteral("ticker"));
    m_ticker->setGeometry(0, 0, 10, 10);
    m_ticker->show();

    m_dragger->m_dragEvent.Connect(this, &CChatroomView::OnDividerMoved);
    if (ChatroomManager *rooms = ChatroomManager::GetInstance()) {
        // ServerText is the only one of these connected without the room name.
        rooms->UserJoined.Connect(this, &CChatroomView::OnUserJoined, room);
        rooms->UserLeft.Connect(this, &CChatroomView::OnUserLeft, room);
        rooms->ChatReceived.Connect(this, &CChatroomView::OnChatReceived, room);
        rooms->LeftRoom.Connect(this, &CChatroomView::OnLeftRoom, room);
        rooms->EnteredRoom.Connect(this, &CChatroomView::OnEnteredRoom, room);
        rooms->JoinWithdrawn.Connect(this, &CChatroomView::OnJoinWithdrawn, room);
        rooms->ChatSent.Connect(this, &CChatroomView::OnChatSent, room);
        rooms->ServerText.Connect(this, &CChatroomView::OnServerText);
    }
    // From here on, closing the frame or destroying the view leaves this room.
    m_opened = true;
    if (ui::ChildFrame *frame = Frame())
        frame->installEventFilter(this);

    m_members->SetSortColumn(CUserListCtrl::kUserColumn);
    SetTitle(room);
    // 190 twips.
    QFont inputFont = m_input->font();
    inputFont.setPointSizeF(9.5);
    m_input->setFont(inputFont);

    if (!s_greetingShown) {
        LoginManager *login = LoginManager::GetInstance();
        std::string greeting = login ? login->GetGreeting() : std::string();
        if (!greeting.empty())
            AddLine(greeting, kGreeting);
        // Set even when the greeting is empty or there is no login manager, so later windows do
        // not try again.
        s_greetingShown = true;
    }
    if (!m_tickerShown) {
        m_ticker->hide();
        m_hide->hide();
    }
    Layout();
}

void CChatroomView::Layout()
{
    // Example: a 640 by 400 view with a 240 pane puts the members at x 406, 231 wide and 387 high,
    // the divider at x 400, the input at (5, 367) 393 wide, and the ticker 348 wide with Hide at x
    // 356.
    const int W = m_memberPaneWidth;
    const int w = width();
    const int h = height();
    m_members->setGeometry(w - W + 6, 5, W - 9, h - 13);
    if (m_dragger)
        m_dragger->setGeometry(w - W, 0, 5, h);
    m_input->setGeometry(5, h - 33, w - W - 7, 25);
    // With the ticker hidden, the text moves up to y 5 and gains 25 pixels of height.
    if (m_tickerShown) {
        if (m_ticker)
            m_ticker->setGeometry(5, 5, w - W - 52, 20);
        m_hide->setGeometry(w - W - 44, 5, 40, 20);
    }
    if (m_text) {
        if (m_tickerShown)
            m_text->setGeometry(5, 30, w - W - 7, h - 63);
        else
            m_text->setGeometry(5, 5, w - W - 7, h - 38);
    }
}

void CChatroomView::resizeEvent(QResizeEvent *event)
{
    CFormViewBase::resizeEvent(event);
    Layout();
}

void CChatroomView::OnDividerMoved(QPoint position)
{
    // The pane width runs from the dragged point's x to the right edge: a 640-wide view with x at
    // 380 gives a 260 pane.
    m_memberPaneWidth = width() - position.x();
    Layout();
    if (m_text)
        m_text->update();
    m_members->viewport()->update();
}

bool CChatroomView::eventFilter(QObject *watched, QEvent *event)
{
    // Closing the window leaves the room; the withdrawal that follows
    // finds the window already on its way out.
    if (watched == Frame() && event->type() == QEvent::Close && m_opened) {
        // Cleared first so the destructor does not leave the room a second time; returning false
        // lets the frame close normally.
        m_opened = false;
        m_closing = true;
        if (ChatroomManager *rooms = ChatroomManager::GetInstance())
            rooms->LeaveRoom(m_room);
        m_closing = false;
        return false;
    }
    if (ChatLine::IsSendKey(watched, m_input, event)) {
        OnEnter();
        // Consumed so the line edit does not handle the key as well.
        return true;
    }
    return CFormViewBase::eventFilter(watched, event);
}

void CChatroomView::OnEnter()
{
    std::string text = ChatLine::TakeInput(m_input);
    if (text.empty())
        return;
    if (ChatroomManager *rooms = ChatroomManager::GetInstance())
        rooms->Say(m_room, text);
}

void CChatroomView::AddLine(const std::string &line, uint32_t colour)
{
    AppendLine(line, colour);
    // Each added line also fires the attention event with this view.
    m_attentionEvent.Fire(this);
}

void CChatroomView::AppendLine(const std::string &text, uint32_t colour)
{
    if (!m_text)
        return;
    // Ranges are computed on the line with its line feed, as ChatLine::Ranges expects, so the last
    // range covers the feed.
    std::string line = text + "\n";
    m_text->AppendText(line, ChatLine::Ranges(line, OwnName(), colour, kOwn));
}

void CChatroomView::OnChatReceived(std::string user, std::string text)
{
    if (!m_text)
        return;
    ChatroomUIManager *options = ChatroomUIManager::GetInstance();
    bool await = options && options->GetAwaitOwnChat();
    std::string own = OwnName();
    // With await off, own lines are shown by OnChatSent, so the server's echo is dropped here to
    // avoid showing them twice.
    if (!await && user == own)
        return;
    if (ChatLine::IsAction(text))
        AddLine("* " + user + " " + text.substr(4), kAction);
    else
        AddLine("[" + user + "] " + text, user == own ? kOwn : kOther);
    // Remembers who spoke, so OnUserLeft marks only names that appear in the text.
    m_speakers.insert(user);
}

void CChatroomView::OnChatSent(std::string text)
{
    if (!m_text)
        return;
    ChatroomUIManager *options = ChatroomUIManager::GetInstance();
    // With await on, the line appears only when the server sends it back through OnChatReceived.
    if (options && options->GetAwaitOwnChat())
        return;
    std::string own = OwnName();
    if (ChatLine::IsAction(text))
        AddLine("* " + own + " " + text.substr(4), kAction);
    else
        AddLine("[" + own + "] " + text, kOwn);
}

void CChatroomView::OnUserJoined(std::string user)
{
    if (!m_text)
        return;
    m_members->AddUser(user);
    // A rejoining user's bracketed name loses its left mark.
    m_text->UnmarkText("[" + user + "]");
    m_text->Redraw();
}

void CChatroomView::OnUserLeft(std::string user)
{
    if (!m_text)
        return;
    m_members->RemoveUser(user);
    if (m_speakers.count(user))
        m_text->MarkText("[" + user + "]", kLeftMark, 1, static_cast<int>(user.size()));
    m_text->Redraw();
}

void CChatroomView::OnEnteredRoom(std::string, const ChatroomManager::Members &members)
{
    AddLine("* Entered room " + m_room, kRoomState);
    // Updates are paused while the whole member list is added, then one repaint follows.
    m_members->setUpdatesEnabled(false);
    m_members->AddUsers(members);
    m_members->setUpdatesEnabled(true);
    m_members->viewport()->update();
}

void CChatroomView::OnLeftRoom(std::string)
{
    AddLine("* Disconnected", kRoomState);
    m_members->RemoveAllUsers();
}

void CChatroomView::OnServerText(std::string text)
{
    AddLine("[Server] " + text, kServer);
}

void CChatroomView::OnLoggedIn(LoginState)
{
    if (!m_text)
        return;
    // A fresh login clears the left-user marks set before it.
    m_text->ClearMarks();
    m_text->update();
}

void CChatroomView::OnJoinWithdrawn(std::string)
{
    // Ignored while the view is being destroyed or is leaving through its own close, since the
    // window is already going.
    if (!m_text || m_destroying || m_closing)
        return;
    m_opened = false; // the room is left already
    // Closing the frame passes through eventFilter with m_opened already false, so the room is not
    // left again.
    if (ui::ChildFrame *frame = Frame())
        frame->close();
    else
        close();
}

void CChatroomView::OnToggleAutojoin()
{
    ChatroomManager *rooms = ChatroomManager::GetInstance();
    if (!rooms)
        return;
    // Each call flips the room's place in the autojoin list and reports the result as a line.
    if (rooms->IsAutojoinRoom(m_room)) {
        rooms->RemoveAutojoinRoom(m_room);
        AddLine("* Room removed from autojoin list.", kServer);
    } else {
        rooms->AddAutojoinRoom(m_room);
        AddLine("* Room added to autojoin list.", kServer);
    }
}

void CChatroomView::SetTickerText(const RoomTickerManager::TickerList &tickers)
{
    std::string text;
    for (const RoomTickerManager::Ticker &ticker : tickers) {
        // Tickers are joined with six spaces: "[amy] hi" and "[bob] yo" become "[amy] hi
        // [bob] yo".
        if (!text.empty())
            text += "      ";
        text += "[" + ticker.first + "] " + ticker.second;
    }
    // Kept even before OpenRoom creates the scroller, so TickerText still reports it.
    m_tickerText = ui::Ui(text);
    if (m_ticker)
        m_ticker->SetText(m_tickerText);
}

void CChatroomView::RefreshTicker()
{
    // With no manager the list stays empty, which clears the ticker.
    RoomTickerManager::TickerList tickers;
    if (RoomTickerManager *manager = RoomTickerManager::GetInstance())
        manager->GetTickers(m_room, tickers);
    SetTickerText(tickers);
}

void CChatroomView::OnTickersSet(std::string room, const RoomTickerManager::TickerList &tickers)
{
    // The ticker signals are connected without a room, so each handler checks the room name
    // itself.
    if (room == m_room)
        SetTickerText(tickers);
}

void CChatroomView::OnTickerAdded(std::string room, std::string, std::string)
{
    if (room == m_room)
        RefreshTicker();
}

void CChatroomView::OnTickerRemoved(std::string room, std::string)
{
    if (room == m_room)
        RefreshTicker();
}

void CChatroomView::ShowTicker(bool shown)
{
    m_tickerShown = shown;
    if (m_ticker)
        m_ticker->setVisible(shown);
    // The Hide button always follows the ticker's visibility; Layout then gives the ticker row to
    // the text or takes it back.
    m_hide->setVisible(shown);
    Layout();
    if (m_text)
        m_text->update();
}

bool CChatroomView::HandlesCommand(int id) const
{
    switch (id) {
    case ID_TOGGLE_AUTOJOIN:
    case ID_HIDE_TICKER:
    case ID_EDIT_COPY:
    case ID_EDIT_PASTE:
    case ID_SEARCH_ROOM: return true;
    // Show Ticker is offered only while the ticker is hidden.
    case ID_SHOW_TICKER: return !m_tickerShown;
    case ID_SET_TICKER: return true;
    default: return false;
    }
}

void CChatroomView::OnCommand(int id)
{
    switch (id) {
    case ID_TOGGLE_AUTOJOIN: OnToggleAutojoin(); break;
    case ID_SHOW_TICKER:
        if (!m_tickerShown)
            ShowTicker(true);
        break;
    case ID_HIDE_TICKER: ShowTicker(false); break;
    case ID_SEARCH_ROOM: CSearchView::Open(CSearchView::kRoomSearch, m_room); break;
    case ID_SET_TICKER: OnSetPersonalTicker(); break;
    case ID_EDIT_COPY:
        if (m_text)
            m_text->CopySelection();
        break;
    case ID_EDIT_PASTE:
        // Paste goes only into the input line, and only while it has focus.
        if (m_input->hasFocus())
            m_input->paste();
        break;
    default: break;
    }
}

void CChatroomView::OnSetPersonalTicker()
{
    CSetTickerDialog dialog(this);
    if (ui::ExecDialog(&dialog) != QDialog::Accepted)
        return;
    RoomTickerManager *tickers = RoomTickerManager::GetInstance();
    if (!tickers)
        return;
    switch (dialog.m_mode) {
    case CSetTickerDialog::kJustOnce: tickers->SetTicker(m_room, dialog.m_text, false); break;
    case CSetTickerDialog::kThisRoom: tickers->SetTicker(m_room, dialog.m_text, true); break;
    // Any mode other than the two per-room ones sets the default ticker.
    default: tickers->SetDefaultTicker(dialog.m_text); break;
    }
}

void CChatroomView::ShowContextMenu(const QPoint &screenPoint)
{
    const QPoint inList = m_members->viewport()->mapFromGlobal(screenPoint);
    // A point in the pane's viewport but not on a row falls through to the room menu.
    if (m_members->viewport()->rect().contains(inList)) {
        if (QTreeWidgetItem *row = m_members->itemAt(inList)) {
            // The member name comes from the row's stored name role, not its displayed text.
            const QByteArray name = row->data(CUserListCtrl::kUserColumn, CUserListCtrl::kNameRole).toByteArray();
            if (CUserContextMenu *users = CUserContextMenu::GetInstance())
                users->ShowForUser(screenPoint.x(), screenPoint.y(), name.toStdString(), this);
            // Returns after a member's row even when there is no user menu, so the room menu is
            // never shown over a member.
            return;
        }
    }
    QMenu menu(QStringLiteral("Chatroom"), this);
    menu.setObjectName(QStringLiteral("chatroomMenu"));
    menu.addAction(QStringLiteral("&Search for Files in Room"))->setData(ID_SEARCH_ROOM);
    menu.addAction(QStringLiteral("Toggle Room &Autojoin"))->setData(ID_TOGGLE_AUTOJOIN);
    QAction *show = menu.addAction(QStringLiteral("S&how Ticker"));
    show->setData(ID_SHOW_TICKER);
    show->setEnabled(!m_tickerShown);
    menu.addAction(QStringLiteral("Set Personal &Ticker"))->setData(ID_SET_TICKER);
    // The chosen command runs on in this window's code: the loops it opens
    // (the first search window's notice, say) keep the window too.
    ui::ModalScope inUse(this, ui::ModalScope::kCode);
    const int chosen = ui::TrackMenu(&menu, screenPoint);
    // A result of 0 runs nothing; any other value is handled as a command id.
    if (chosen != 0)
        OnCommand(chosen);
}

void CChatroomView::contextMenuEvent(QContextMenuEvent *event)
{
    // Right clicks on the view itself take the same path as those in the member pane.
    ShowContextMenu(event->globalPos());
}
