/*
 * Drives one private conversation window. SetUser binds it to a user, subscribes to that user's
 * status and ignore events, and hooks the frame's closing so the manager hears of it. Enter in the
 * input line is caught by the event filter and handed to the private chat manager, which sends the
 * text and calls AddOwnMessage back; received text comes in through AddIncomingMessage. Both end
 * in AddLine, which appends a coloured line to the output control and fires the attention event
 * and an alert. The output control exists only after SetUser, so Layout and AddLine do nothing
 * before then.
 */
#include "classic/views/privatechatview.h"

#include "classic/network/loginmanager.h"
#include "classic/platform/mdiframe.h"
#include "classic/platform/uitext.h"
#include "classic/social/ignoremanager.h"
#include "classic/uikit/statusiconmap.h"
#include "classic/uikit/textctrl.h"
#include "classic/views/chatline.h"
#include "classic/views/privatechatviewmanager.h"
#include "classic/views/usermenu.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTime>

#include <cstdio>

namespace {
constexpr int ID_EDIT_COPY = 57634;
constexpr int ID_EDIT_PASTE = 57637;

// The replaceable clock lives in a function-local static, so every view shares it; while the
// function is empty, the real time is used.
std::function<std::pair<int, int>()> &Clock()
{
    static std::function<std::pair<int, int>()> clock;
    return clock;
}

// Returns the set clock's hour and minute when one exists, otherwise the current local time.
std::pair<int, int> LocalHourMinute()
{
    if (Clock())
        return Clock()();
    QTime now = QTime::currentTime();
    return {now.hour(), now.minute()};
}
} // namespace

void CPrivateChatView::SetClock(std::function<std::pair<int, int>()> clock)
{
    Clock() = std::move(clock);
}

CPrivateChatView::CPrivateChatView()
    : CFormViewBase(kKind), m_userLabel(new QLabel(this)), m_statusLabel(new QLabel(this)), m_input(new QLineEdit(this))
{
    setObjectName(QStringLiteral("privateChatView"));
    m_userLabel->setObjectName(QStringLiteral("userLabel"));
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    m_input->setObjectName(QStringLiteral("input"));
    // Plain text makes a user name that contains markup characters show literally.
    m_userLabel->setTextFormat(Qt::PlainText);
    m_statusLabel->setTextFormat(Qt::PlainText);
    m_userLabel->setGeometry(10, 10, 90, 18);
    m_statusLabel->setGeometry(100, 10, 60, 18);
    // Routes the input line's key events through eventFilter, where the send key is taken.
    m_input->installEventFilter(this);
    resize(480, 320);
}

CPrivateChatView::~CPrivateChatView() = default;

// The manager opens the view in its host before calling this, so Frame() can find the child frame
// whose closing is hooked at the end.
void CPrivateChatView::SetUser(const std::string &user)
{
    m_user = user;
    LoginManager *login = LoginManager::GetInstance();
    // The own name is read once here; with no login manager it stays empty and own lines show as
    // "[] text".
    m_ownName = login ? login->GetUserName() : std::string();
    UserStatusManager *statuses = UserStatusManager::GetInstance();
    if (statuses) {
        m_trackedUser = statuses->TrackUser(user);
        statuses->UserStatusChanged.Connect(this, &CPrivateChatView::OnUserStatus, m_user);
        statuses->m_statusRequest.Start(user, this, &CPrivateChatView::OnStatusReply);
    }
    m_output = new CTextCtrl(this);
    m_output->setObjectName(QStringLiteral("output"));
    m_output->show();
    // Layout runs again because it skipped every control while m_output was still null.
    Layout();
    m_userLabel->setText(ui::Ui(user));
    SetTitle(user);
    if (IgnoreManager *ignores = IgnoreManager::GetInstance()) {
        ignores->IgnoredByUser.Connect(this, &CPrivateChatView::OnIgnoredByUser);
        ignores->UnignoredByUser.Connect(this, &CPrivateChatView::OnUnignoredByUser);
    }
    // Without a status manager, the label starts as Offline.
    SetStatus(statuses ? statuses->GetUserStatus(user) : US_OFFLINE);
    if (ui::ChildFrame *frame = Frame()) {
        // The weak reference lets the closing callback skip a view that has already been
        // destroyed.
        WeakRef self(this);
        frame->onClosing = [self] {
            if (auto *view = static_cast<CPrivateChatView *>(self.Get()))
                view->OnFrameClosing();
        };
    }
}

// For a 480x320 view, the output is 465x240 at (5,40) and the input is 465x25 at (5,285).
void CPrivateChatView::Layout()
{
    int w = width();
    int h = height();
    if (m_output) {
        m_input->setGeometry(5, h - 35, w - 15, 25);
        m_output->setGeometry(5, 40, w - 15, h - 80);
        m_output->update();
    }
}

void CPrivateChatView::resizeEvent(QResizeEvent *event)
{
    CFormViewBase::resizeEvent(event);
    Layout();
}

bool CPrivateChatView::eventFilter(QObject *watched, QEvent *event)
{
    // The send key in the input line is consumed here, so the line edit never receives it.
    if (ChatLine::IsSendKey(watched, m_input, event)) {
        OnEnter();
        return true;
    }
    return CFormViewBase::eventFilter(watched, event);
}

void CPrivateChatView::OnEnter()
{
    std::string user = m_user;
    std::string text = ChatLine::TakeInput(m_input);
    // Empty input sends nothing; the manager echoes sent text back through AddOwnMessage, so
    // nothing is added here.
    if (text.empty())
        return;
    if (PrivateChatViewManager *manager = PrivateChatViewManager::GetInstance())
        manager->SendChatMessage(user, text);
}

void CPrivateChatView::FocusInput()
{
    m_input->setFocus();
}

void CPrivateChatView::AddIncomingMessage(const std::string &text, bool isNew)
{
    std::string prefix;
    PrivateChatViewManager *manager = PrivateChatViewManager::GetInstance();
    if (manager && manager->GetTimestampMessages()) {
        // With timestamps on, a new message at 9:05 gets "(9:05) " and an older one gets "(sent
        // while offline) "; with them off there is no prefix. An action drops its first four
        // characters and shows as "* user rest".
        if (isNew) {
            std::pair<int, int> now = LocalHourMinute();
            char stamp[32];
            std::snprintf(stamp, sizeof stamp, "(%d:%02d) ", now.first, now.second);
            prefix = stamp;
        } else {
            prefix = "(sent while offline) ";
        }
    }
    if (ChatLine::IsAction(text))
        AddLine(prefix + "* " + m_user + " " + text.substr(4), kAction);
    else
        AddLine(prefix + "[" + m_user + "] " + text, kReceived);
}

void CPrivateChatView::AddOwnMessage(bool sent, const std::string &text)
{
    // A failed send shows the text after "Could not send: " in the own colour, whether or not it
    // was an action.
    if (!sent)
        AddLine("Could not send: " + text, kOwn);
    else if (ChatLine::IsAction(text))
        AddLine("* " + m_ownName + " " + text.substr(4), kAction);
    else
        AddLine("[" + m_ownName + "] " + text, kOwn);
}

void CPrivateChatView::AddLine(const std::string &text, uint32_t colour)
{
    if (!m_output)
        return;
    // Every line, notices included, ends in a newline and fires the attention event and an alert.
    std::string line = text + "\n";
    m_output->AppendText(line, ChatLine::Ranges(line, m_ownName, colour, kOwnName));
    m_attentionEvent.Fire(this);
    if (AlertManager *alerts = AlertManager::GetInstance())
        alerts->Alert(0);
}

void CPrivateChatView::SetStatus(UserStatus status)
{
    switch (status) {
    case US_OFFLINE: m_statusLabel->setText(QStringLiteral("Offline")); break;
    case US_AWAY: m_statusLabel->setText(QStringLiteral("Away")); break;
    case US_ONLINE: m_statusLabel->setText(QStringLiteral("Online")); break;
    // Any other status leaves the label as it was.
    default: break;
    }
}

// The status change is connected for this view's user in SetUser, so the name argument is not
// needed.
void CPrivateChatView::OnUserStatus(std::string, UserStatus status)
{
    SetStatus(status);
}

// The reply to the request started in SetUser updates the same label; the request id is unused.
void CPrivateChatView::OnStatusReply(uint32_t, UserStatus status)
{
    SetStatus(status);
}

void CPrivateChatView::OnIgnoredByUser(std::string user)
{
    // Every view receives the ignore events, so only those about this view's user are shown.
    if (user == m_user)
        AddLine("* User " + user + " has ignored you.", kNotice);
}

void CPrivateChatView::OnUnignoredByUser(std::string user)
{
    if (user == m_user)
        AddLine("* User " + user + " has unignored you.", kNotice);
}

void CPrivateChatView::OnFrameClosing()
{
    // The manager then drops this user's window, open-chat entry and kept conversation.
    if (PrivateChatViewManager *manager = PrivateChatViewManager::GetInstance())
        manager->OnChatClosed(m_user);
}

bool CPrivateChatView::HandlesCommand(int id) const
{
    return id == ID_EDIT_COPY || id == ID_EDIT_PASTE;
}

void CPrivateChatView::OnCommand(int id)
{
    // Paste goes to the input only while it has focus; otherwise the command does nothing.
    if (id == ID_EDIT_COPY && m_output)
        m_output->CopySelection();
    else if (id == ID_EDIT_PASTE && m_input->hasFocus())
        m_input->paste();
}

void CPrivateChatView::contextMenuEvent(QContextMenuEvent *event)
{
    ShowContextMenu(event->globalPos());
}

void CPrivateChatView::ShowContextMenu(const QPoint &screenPoint)
{
    // Opens the shared user menu for this view's user at the screen position.
    if (CUserContextMenu *menu = CUserContextMenu::GetInstance())
        menu->ShowForUser(screenPoint.x(), screenPoint.y(), m_user, this);
}
