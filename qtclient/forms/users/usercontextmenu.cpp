/*
 * Keeps one process-wide pointer to the most recently constructed UserContextMenu and forwards the
 * chat, browse, upload and user-info requests to the callbacks set through SetWindows, skipping
 * any that is empty. Run builds the menu from a UserMenuOptions bound to a stack QMenu; Popup is
 * the same call as a slot.
 */
#include "qtclient/forms/users/usercontextmenu.h"

#include "qtclient/forms/users/giftprivilegesdialog.h"
#include "qtclient/forms/users/usergroupsdialog.h"
#include "qtclient/forms/users/usermenuoptions.h"
#include "qtclient/forms/users/usernotedialog.h"

#include <QMenu>

namespace {
// Set by every constructor, so the newest instance wins, and cleared only by the destructor of
// that same instance.
UserContextMenu* g_theUserContextMenu = nullptr;
} // namespace

UserContextMenu::UserContextMenu(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("UserContextMenu"));
    g_theUserContextMenu = this;
}

UserContextMenu::~UserContextMenu()
{
    if (g_theUserContextMenu == this)
        g_theUserContextMenu = nullptr;
}

UserContextMenu* UserContextMenu::Instance()
{
    return g_theUserContextMenu;
}

UserMenuOptions* UserContextMenu::AddUserEntries(QMenu* menu, const QString& user, QObject* parent)
{
    return new UserMenuOptions(menu, user, parent);
}

void UserContextMenu::OpenChat(const QString& user) const
{
    if (m_windows.openChat)
        m_windows.openChat(user);
}

void UserContextMenu::BrowseUser(const QString& user) const
{
    if (m_windows.browse)
        m_windows.browse(user);
}

void UserContextMenu::UploadToUser(const QString& user) const
{
    if (m_windows.upload)
        m_windows.upload(user);
}

void UserContextMenu::Run(const QString& user, const QPoint& globalPos)
{
    if (user.isEmpty())
        return;
    QMenu menu;
    UserMenuOptions options(&menu, user);
    // exec blocks until the menu closes, so the stack options object outlives every action it
    // backs.
    menu.exec(globalPos);
}

void UserContextMenu::Popup(const QString& user, const QPoint& globalPos)
{
    Run(user, globalPos);
}

void UserContextMenu::ShowUserInfo(const QString& user)
{
    if (m_windows.showUserInfo)
        m_windows.showUserInfo(user);
}

void UserContextMenu::OpenUserGroups(const QString& user)
{
    (new UserGroupsDialog(user))->show();
}

void UserContextMenu::OpenUserNote(const QString& user)
{
    QWidget* dialog = OpenUserNoteDialog(user);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void UserContextMenu::OpenGiftPrivileges(const QString& user)
{
    (new GiftPrivilegesDialog(user))->show();
}
