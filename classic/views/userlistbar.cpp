/*
 * Hosts the user list control in a bar that mirrors UserListManager and turns commands into user
 * actions. The constructor registers four commands with the frame host. When focus enters the
 * list, the bar becomes the frame host's command target, so those commands reach OnCommand.
 * Initialize then fills the list and keeps it in step through the manager's added and removed
 * signals. g_bar points to the most recently constructed bar until that bar is destroyed.
 */
#include "classic/views/userlistbar.h"

#include "classic/platform/modal.h"
#include "classic/platform/uitext.h"
#include "classic/social/userlistmanager.h"
#include "classic/uikit/framehost.h"
#include "classic/views/userdialogs.h"
#include "classic/views/userlistctrl.h"
#include "classic/views/usermenu.h"

#include <QEvent>
#include <QMenu>
#include <QPoint>
#include <QVBoxLayout>

namespace {

CUserListBar *g_bar = nullptr;

} // namespace

CUserListBar::CUserListBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("userListBar"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new CUserListCtrl(this);
    layout->addWidget(m_list);
    m_list->installEventFilter(this);
    // Opens the Users menu when the list emits EmptyAreaMenu.
    m_list->EmptyAreaMenu.Connect(this, &CUserListBar::ShowUsersMenu);
    if (FrameHost *commands = FrameHost::GetInstance()) {
        // Only these four are registered; ID_SEARCH_USER_LIST reaches OnCommand from the Users
        // menu.
        commands->AddCommand(kWindowClass, 207, "Message User", ID_MESSAGE_USER);
        commands->AddCommand(kWindowClass, 208, "Browse User's Files", ID_BROWSE_USER);
        commands->AddCommand(kWindowClass, 210, "Add User", ID_ADD_USER);
        commands->AddCommand(kWindowClass, 211, "Remove User", ID_REMOVE_USER);
    }
    g_bar = this;
}

CUserListBar::~CUserListBar()
{
    if (FrameHost *commands = FrameHost::GetInstance()) {
        // Clears the target only while it is still this bar, so a target set by another window is
        // kept.
        if (commands->CommandTarget() == this)
            commands->SetCommandTarget(nullptr, kWindowClass);
    }
    // A later bar may have replaced g_bar, and that pointer must then stay.
    if (g_bar == this)
        g_bar = nullptr;
}

CUserListBar *CUserListBar::GetInstance()
{
    return g_bar;
}

void CUserListBar::Initialize()
{
    UserListManager *list = UserListManager::GetInstance();
    // Without a user list manager nothing is connected and the list stays empty.
    if (!list)
        return;
    list->UserAdded.Connect(this, &CUserListBar::OnUserAdded);
    list->UserRemoved.Connect(this, &CUserListBar::OnUserRemoved);
    m_list->AddUsers(list->GetUsers());
}

void CUserListBar::OnUserAdded(std::string user)
{
    m_list->AddUser(user);
}

void CUserListBar::OnUserRemoved(std::string user)
{
    m_list->RemoveUser(user);
}

void CUserListBar::PromptAddUser()
{
    OnCommand(ID_ADD_USER);
}

void CUserListBar::ShowUsersMenu(CUserListCtrl *, int x, int y)
{
    QMenu menu(QStringLiteral("Users"));
    menu.setObjectName(QStringLiteral("usersMenu"));
    menu.addAction(QStringLiteral("&Add User"))->setData(static_cast<int>(ID_ADD_USER));
    menu.addAction(QStringLiteral("&Search for files in user list"))->setData(static_cast<int>(ID_SEARCH_USER_LIST));
    // The chosen action's data is the command id; 0 is taken as no choice and runs nothing.
    const int id = ui::TrackMenu(&menu, QPoint(x, y), this);
    if (id != 0)
        OnCommand(id);
}

void CUserListBar::OnListFocus()
{
    if (FrameHost *commands = FrameHost::GetInstance())
        commands->SetCommandTarget(this, kWindowClass);
}

bool CUserListBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::FocusIn)
        OnListFocus();
    // The event is always passed on, so the list still gets its focus.
    return QWidget::eventFilter(watched, event);
}

bool CUserListBar::HandlesCommand(int id) const
{
    switch (id) {
    case ID_MESSAGE_USER:
    case ID_BROWSE_USER:
    case ID_ADD_USER:
    case ID_REMOVE_USER:
    case ID_SEARCH_USER_LIST: return true;
    default: return false;
    }
}

void CUserListBar::OnCommand(int id)
{
    // Read once for every command; message, browse and remove do nothing when SelectedRow is
    // negative, while add and search ignore the selection.
    const std::string selected = m_list->GetSelectedUser();
    const bool hasSelection = m_list->SelectedRow() >= 0;
    switch (id) {
    case ID_MESSAGE_USER:
        if (hasSelection)
            UserActions::OpenChat(selected);
        break;
    case ID_BROWSE_USER:
        if (hasSelection)
            UserActions::BrowseFiles(selected);
        break;
    case ID_REMOVE_USER:
        if (hasSelection) {
            if (UserListManager *list = UserListManager::GetInstance())
                list->RemoveUser(selected);
        }
        break;
    case ID_ADD_USER: {
        // Modal over the top-level window, and destroyed when this case ends.
        CAddUserDialog dialog(window());
        if (ui::ExecDialog(&dialog) == QDialog::Accepted) {
            // Passed on as typed, even empty.
            if (UserListManager *list = UserListManager::GetInstance())
                list->AddUser(ui::Wire(dialog.m_userName));
        }
        break;
    }
    case ID_SEARCH_USER_LIST: UserActions::SearchUserList(); break;
    default: break;
    }
}
