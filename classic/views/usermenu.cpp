/*
 * Offers the actions that can be taken on a user by name, and two menus that offer them.
 * UserActions opens a chat, a browse request, an info window or a notes window, and calls the
 * send-files and user-list-search hooks when some other code has set them. CUserContextMenu builds
 * one menu from the table below and registers itself as the instance. For each use, Prepare
 * enables items from the user's list, ignore, ban and upload-permission state, the menu runs, and
 * OnCommand dispatches the chosen id. UserMenuOptions instead appends a shorter set of items to an
 * existing popup menu and deletes itself when that menu is destroyed.
 */
#include "classic/views/usermenu.h"

#include "classic/core/memstream.h"
#include "classic/core/stream.h"
#include "classic/network/distributionmanager.h"
#include "classic/platform/modal.h"
#include "classic/platform/modalscope.h"
#include "classic/platform/uitext.h"
#include "classic/sharing/downloadbanmanager.h"
#include "classic/sharing/filesharingmanager.h"
#include "classic/sharing/queuemanager.h"
#include "classic/social/ignoremanager.h"
#include "classic/social/serverlink.h"
#include "classic/social/userlistmanager.h"
#include "classic/uikit/framehost.h"
#include "classic/uikit/popupmenu.h"
#include "classic/views/privatechatviewmanager.h"
#include "classic/views/userdialogs.h"
#include "classic/views/userinfowindow.h"
#include "classic/views/userlistbar.h"
#include "classic/views/usernotesdialog.h"

#include <QAction>
#include <QMenu>
#include <QPoint>

namespace {
// The window user dialogs belong to: the main frame, when there is one.
QWidget *HostWindow()
{
    FrameHost *host = FrameHost::GetInstance();
    return host ? host->HostWindow() : nullptr;
}
} // namespace

// Both hooks are empty until other code assigns them. Every call site checks them before calling,
// so an unset hook makes its menu item do nothing.
UserActions::UserCall UserActions::sendFiles;
std::function<void()> UserActions::searchUserList;

void UserActions::OpenChat(const std::string &user)
{
    if (PrivateChatViewManager *chats = PrivateChatViewManager::GetInstance())
        chats->OpenChat(user);
}

void UserActions::BrowseFiles(const std::string &user)
{
    if (FileSharingManager *shares = FileSharingManager::GetInstance())
        shares->m_shareListRequest.Start(user);
}

void UserActions::OpenUserInfo(const std::string &user)
{
    // Each call makes a new window. Nothing here looks for a window already open for the same
    // user.
    auto *window = new CUserInfoDialog(user, HostWindow());
    window->show();
}

void UserActions::OpenUserNotes(const std::string &user)
{
    auto *window = new CUserNotesDialog(user, HostWindow());
    window->show();
}

void UserActions::SearchUserList()
{
    if (searchUserList)
        searchUserList();
}

// Emptying the hooks makes Send Files and the user-list search no-ops until they are assigned
// again.
void UserActions::Reset()
{
    sendFiles = nullptr;
    searchUserList = nullptr;
}

namespace {

// Holds the most recently constructed menu. The destructor clears it only while it still points at
// that object, so destroying an older menu leaves a newer registration in place.
CUserContextMenu *g_contextMenu = nullptr;

// In the table, an id of 0 with a null text stands for a separator rather than an item.
struct MenuItem {
    int id;
    const char *text;
};

// Menu "User", in display order; 0 is a separator.
const MenuItem kUserMenu[] = {
    {CUserContextMenu::ID_ADD_TO_LIST, "&Add to List"},
    {CUserContextMenu::ID_REMOVE_FROM_LIST, "&Remove from List"},
    {0, nullptr},
    {CUserContextMenu::ID_IGNORE, "&Ignore"},
    {CUserContextMenu::ID_UNIGNORE, "&Unignore"},
    {CUserContextMenu::ID_BAN, "Ba&n from downloading"},
    {CUserContextMenu::ID_UNBAN, "&Unban from downloading"},
    {0, nullptr},
    {CUserContextMenu::ID_SEND_MESSAGE, "Send &Message"},
    {CUserContextMenu::ID_SEND_FILES, "Send &Files"},
    {CUserContextMenu::ID_BROWSE_FILES, "&Browse Files"},
    {CUserContextMenu::ID_GET_USER_INFO, "&Get User Info"},
    {CUserContextMenu::ID_USER_NOTES, "User &Notes"},
    {CUserContextMenu::ID_GIVE_PRIVILEGES, "Give &Privileges"},
    {0, nullptr},
    {CUserContextMenu::ID_ADD_UPLOAD_PERMITTED, "Add user to upload permitted list"},
    {CUserContextMenu::ID_REMOVE_UPLOAD_PERMITTED, "Remove user from upload permitted list"},
    {0, nullptr},
    {CUserContextMenu::ID_SEARCH_USER_LIST, "&Search for files in user list"},
    {CUserContextMenu::ID_ADMIN_COMMAND, "A&dmin command"},
};

void WriteString(MemStream &body, const std::string &text)
{
    body << text;
}

} // namespace

CUserContextMenu::CUserContextMenu() : m_menu(new QMenu)
{
    m_menu->setObjectName(QStringLiteral("userMenu"));
    m_menu->setTitle(QStringLiteral("User"));
    for (const MenuItem &item : kUserMenu) {
        if (item.id == 0) {
            m_menu->addSeparator();
            continue;
        }
        // The id is stored as the action's data, and Action() finds items by it. In the texts, '&'
        // marks the Qt mnemonic letter.
        QAction *action = m_menu->addAction(QString::fromLatin1(item.text));
        action->setData(item.id);
    }
    g_contextMenu = this;
}

CUserContextMenu::~CUserContextMenu()
{
    if (g_contextMenu == this)
        g_contextMenu = nullptr;
}

CUserContextMenu *CUserContextMenu::GetInstance()
{
    return g_contextMenu;
}

// This is a linear scan that returns null for any id not in the table, such as the two
// distributed-network ids. That is why OnCommand deals with those two before it looks up an
// action.
QAction *CUserContextMenu::Action(int id) const
{
    for (QAction *action : m_menu->actions()) {
        if (!action->isSeparator() && action->data().toInt() == id)
            return action;
    }
    return nullptr;
}

// Only the list, ignore, ban and permission items change state here. Add to List stays enabled
// even for a listed user, and OnAddToList handles that case. Every Action() result is used
// unchecked, which holds because each of these ids is in the table. The user is kept in m_user for
// OnCommand and the dialogs.
void CUserContextMenu::Prepare(const std::string &user)
{
    m_user = user;
    UserListManager *list = UserListManager::GetInstance();
    IgnoreManager *ignores = IgnoreManager::GetInstance();
    // With no manager present, the user counts as not listed and not ignored. The ignore items are
    // then both disabled, since each test needs the manager.
    const bool listed = list && list->IsInList(user);
    const bool ignored = ignores && ignores->IsIgnored(user);
    Action(ID_REMOVE_FROM_LIST)->setEnabled(listed);
    Action(ID_IGNORE)->setEnabled(ignores && !ignored);
    Action(ID_UNIGNORE)->setEnabled(ignores && ignored);
    // Without a place that keeps bans or permissions, neither item can act.
    DownloadBanManager *bans = DownloadBanManager::GetInstance();
    QueueManager *queue = QueueManager::GetInstance();
    const bool banned = bans && bans->IsBanned(user);
    Action(ID_BAN)->setEnabled(bans && !banned);
    Action(ID_UNBAN)->setEnabled(bans && banned);
    const bool permitted = queue && queue->IsUploadPermitted(user);
    Action(ID_ADD_UPLOAD_PERMITTED)->setEnabled(queue && !permitted);
    Action(ID_REMOVE_UPLOAD_PERMITTED)->setEnabled(queue && permitted);
}

void CUserContextMenu::ShowForUser(int x, int y, const std::string &user, QWidget *from)
{
    // The scope object lives until the function returns. It therefore covers the command that runs
    // after the menu closes, as well as the menu itself.
    ui::ModalScope inUse(from, ui::ModalScope::kCode);
    Prepare(user);
    const int id = ui::TrackMenu(m_menu.get(), QPoint(x, y));
    // A result of 0 runs nothing. No item in the table can carry 0, because 0 makes a separator.
    if (id != 0)
        OnCommand(id);
}

// These ids have no action in the menu. OnCommand runs them without a user and without the enabled
// check that other ids go through.
bool CUserContextMenu::HandlesUserlessCommand(int id)
{
    return id == ID_DETACH_FROM_DISTRIBUTED_NETWORK || id == ID_REQUEST_CHILD_PARENT_MAP;
}

void CUserContextMenu::OnCommand(int id)
{
    if (HandlesUserlessCommand(id)) {
        DistributionManager *distribution = DistributionManager::GetInstance();
        if (!distribution)
            return;
        // The map comes back from the server and opens its own window.
        if (id == ID_DETACH_FROM_DISTRIBUTED_NETWORK)
            distribution->DetachFromDistributedNetwork();
        else
            distribution->RequestChildParentMap();
        return;
    }
    // The cases that pass u get the name as it stood when the command began.
    const std::string u = m_user;
    QAction *action = Action(id);
    // Ids that are not in the table are dropped here. So are ids that Prepare disabled, even when
    // OnCommand is called directly rather than from the menu.
    if (!action || !action->isEnabled())
        return;
    switch (id) {
    case ID_ADD_TO_LIST: OnAddToList(); break;
    case ID_REMOVE_FROM_LIST:
        if (UserListManager *list = UserListManager::GetInstance())
            list->RemoveUser(u);
        break;
    case ID_IGNORE:
        if (IgnoreManager *ignores = IgnoreManager::GetInstance())
            ignores->Ignore(u);
        break;
    case ID_UNIGNORE:
        if (IgnoreManager *ignores = IgnoreManager::GetInstance())
            ignores->Unignore(u);
        break;
    case ID_BAN:
        if (DownloadBanManager *bans = DownloadBanManager::GetInstance())
            bans->Ban(u);
        break;
    case ID_UNBAN:
        if (DownloadBanManager *bans = DownloadBanManager::GetInstance())
            bans->Unban(u);
        break;
    case ID_SEND_MESSAGE: UserActions::OpenChat(u); break;
    case ID_SEND_FILES:
        if (UserActions::sendFiles)
            UserActions::sendFiles(u);
        break;
    case ID_BROWSE_FILES: UserActions::BrowseFiles(u); break;
    case ID_GET_USER_INFO: UserActions::OpenUserInfo(u); break;
    case ID_USER_NOTES: UserActions::OpenUserNotes(u); break;
    case ID_GIVE_PRIVILEGES: OnGivePrivileges(); break;
    case ID_ADD_UPLOAD_PERMITTED:
        if (QueueManager *queue = QueueManager::GetInstance())
            queue->AddUploadPermittedUser(u);
        break;
    case ID_REMOVE_UPLOAD_PERMITTED:
        if (QueueManager *queue = QueueManager::GetInstance())
            queue->RemoveUploadPermittedUser(u);
        break;
    case ID_SEARCH_USER_LIST: UserActions::SearchUserList(); break;
    case ID_ADMIN_COMMAND: OnAdminCommand(); break;
    default: break;
    }
}

void CUserContextMenu::OnAddToList()
{
    UserListManager *list = UserListManager::GetInstance();
    if (!list)
        return;
    // If the user is already listed, the list bar's prompt opens so a different name can be added.
    // Nothing is added to the list.
    if (list->IsInList(m_user)) {
        // Already listed: the user gets to type another name instead.
        if (CUserListBar *bar = CUserListBar::GetInstance())
            bar->PromptAddUser();
        return;
    }
    list->AddUser(m_user);
}

void CUserContextMenu::OnGivePrivileges()
{
    CUserGivePrivilegesDialog dialog(HostWindow());
    // A cancelled dialog, or a day count of zero or less, sends nothing. This guarantees that the
    // unsigned cast below only ever sees a positive count.
    if (ui::ExecDialog(&dialog) != QDialog::Accepted || dialog.m_days <= 0)
        return;
    // The body is the user's name followed by the day count as a 32-bit unsigned value.
    MemStream body;
    WriteString(body, m_user);
    WriteValue(body, static_cast<uint32_t>(dialog.m_days));
    social::SendToServer(SM_GIVE_PRIVILEGE, body);
}

void CUserContextMenu::OnAdminCommand()
{
    CUserAdminCommandDialog dialog(HostWindow());
    if (ui::ExecDialog(&dialog) != QDialog::Accepted || dialog.m_command.isEmpty())
        return;
    // The body is the word "admin", then a count of the strings that follow, then the command, the
    // user and, when given, the parameters. With parameters the count is 3; without them it is 2,
    // and only the command and the user follow.
    const bool withParameters = !dialog.m_parameters.isEmpty();
    MemStream body;
    WriteString(body, "admin");
    WriteValue(body, static_cast<uint32_t>(withParameters ? 3 : 2));
    WriteString(body, ui::Wire(dialog.m_command));
    WriteString(body, m_user);
    if (withParameters)
        WriteString(body, ui::Wire(dialog.m_parameters));
    social::SendToServer(SM_COMMAND, body);
}

// The items are chosen from the user's state when the menu is built. A listed user gets Remove and
// an unlisted one gets Add, and the same pairing applies to ignore and ban. A separator is added
// first only when the menu already has items, so it divides the owner's items from these.
UserMenuOptions::UserMenuOptions(CPopupMenu *menu, const std::string &user) : m_menu(menu), m_user(user)
{
    if (menu->GetItemCount() >= 1)
        menu->AddSeparator();
    UserListManager *list = UserListManager::GetInstance();
    IgnoreManager *ignores = IgnoreManager::GetInstance();
    auto add = [this, menu](const char *text, void (UserMenuOptions::*handler)(int)) {
        const int id = menu->AddItem(text);
        // Each handler is connected with its own item's id, which keeps one item's choice from
        // reaching another item's handler.
        menu->m_itemEvent.Connect(this, handler, id);
    };
    if (list && list->IsInList(user))
        add("&Remove From List", &UserMenuOptions::OnRemoveFromList);
    else
        add("&Add To List", &UserMenuOptions::OnAddToList);
    if (ignores && ignores->IsIgnored(user))
        add("&Unignore User", &UserMenuOptions::OnUnignore);
    else
        add("&Ignore User", &UserMenuOptions::OnIgnore);
    DownloadBanManager *bans = DownloadBanManager::GetInstance();
    if (bans && bans->IsBanned(user))
        add("&Unban user", &UserMenuOptions::OnUnban);
    else
        add("&Ban User", &UserMenuOptions::OnBan);
    add("&Send Message", &UserMenuOptions::OnSendMessage);
    add("&Browse User's Files", &UserMenuOptions::OnBrowse);
    add("&Get User Info", &UserMenuOptions::OnGetUserInfo);
    // The object lives exactly as long as the menu and deletes itself when the menu is destroyed.
    // It therefore has to be made with new and must not be deleted by its creator.
    menu->m_destroyedEvent.Connect(this, &UserMenuOptions::OnMenuDestroyed);
}

UserMenuOptions::~UserMenuOptions() = default;

void UserMenuOptions::OnRemoveFromList(int)
{
    if (UserListManager *list = UserListManager::GetInstance())
        list->RemoveUser(m_user);
}

void UserMenuOptions::OnAddToList(int)
{
    if (UserListManager *list = UserListManager::GetInstance())
        list->AddUser(m_user);
}

void UserMenuOptions::OnUnignore(int)
{
    if (IgnoreManager *ignores = IgnoreManager::GetInstance())
        ignores->Unignore(m_user);
}

void UserMenuOptions::OnIgnore(int)
{
    if (IgnoreManager *ignores = IgnoreManager::GetInstance())
        ignores->Ignore(m_user);
}

void UserMenuOptions::OnUnban(int)
{
    if (DownloadBanManager *bans = DownloadBanManager::GetInstance())
        bans->Unban(m_user);
}

void UserMenuOptions::OnBan(int)
{
    if (DownloadBanManager *bans = DownloadBanManager::GetInstance())
        bans->Ban(m_user);
}

void UserMenuOptions::OnSendMessage(int)
{
    UserActions::OpenChat(m_user);
}

void UserMenuOptions::OnBrowse(int)
{
    UserActions::BrowseFiles(m_user);
}

void UserMenuOptions::OnGetUserInfo(int)
{
    UserActions::OpenUserInfo(m_user);
}

void UserMenuOptions::OnMenuDestroyed(CPopupMenu *)
{
    // Nothing may touch a member of this object after this line.
    delete this;
}
