/*
 * Fills a user's context menu with actions whose wording and presence follow the store (listed,
 * note, alert, unshared, ignored) and the global settings, each wired to a slot of this object
 * that acts on the remembered user name. Private room submenus appear only when the client owns or
 * operates some room; their actions carry the room name as data, which SenderRoom reads back when
 * the slot runs. Slots change the user's relations in the store, open dialogs, or hand the name to
 * the context menu, transfer queue or server singletons, doing nothing when that singleton is
 * absent.
 */
#include "qtclient/forms/users/usermenuoptions.h"

#include "qtclient/forms/users/giftprivilegesdialog.h"
#include "qtclient/forms/users/usercontextmenu.h"
#include "qtclient/forms/users/usergroupsdialog.h"
#include "qtclient/forms/users/usernotedialog.h"
#include "qtclient/shell/server.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/item.h"
#include "qtclient/store/itemset.h"
#include "qtclient/store/type.h"
#include "qtclient/store/ui/itemlogdialog.h"
#include "qtclient/transfers/transferqueuemanager.h"

#include <QAction>
#include <QIcon>
#include <QMenu>

namespace {

Item UserItem(const QString& user)
{
    // Looked up again on each call, so a slot sees the store as it is when triggered, not as it
    // was when the menu was built.
    return DataStore::Instance().GetType("user").GetItem(user);
}

QAction* AddEntry(QMenu* menu, const QString& text, const char* icon, QObject* target, const char* slot)
{
    QAction* action = icon ? menu->addAction(QIcon(QLatin1String(icon)), text) : menu->addAction(text);
    // String-based connect: a slot name that matches no slot fails only at run time, with no
    // compile error.
    QObject::connect(action, SIGNAL(triggered()), target, slot);
    return action;
}

// The rooms related to an item of the flag type, by name.
ItemList RoomsWith(const char* flagType)
{
    // FindType rather than GetType: when the flag type does not exist, the result is simply no
    // rooms.
    Type* flags = DataStore::Instance().FindType(flagType);
    if (!flags)
        return {};
    return ItemSet::SortedByName(ItemSet::Related(flags->AllItems(), "room"), true, true);
}

} // namespace

UserMenuOptions::UserMenuOptions(QMenu* menu, const QString& user, QObject* parent) : QObject(parent), m_user(user)
{
    // A separator goes in only when the caller already added entries, so the menu never opens with
    // one.
    if (!menu->actions().isEmpty())
        menu->addSeparator();
    const Item userItem = UserItem(user);
    // Decides between the pair "Set user's groups" / "Remove user from list" and the single "Add
    // user to list".
    const bool listed = userItem.Has("in_user_list");

    AddEntry(menu, tr("Message user"), ":/icons/chat_icon", this, SLOT(OnMessageUser()));
    if (listed) {
        AddEntry(menu, tr("Set user's groups"), ":/icons/users_icon", this, SLOT(OnSetUserGroups()));
        AddEntry(menu, tr("Remove user from list"), ":/icons/remove_user_icon", this, SLOT(OnRemoveUser()));
    } else {
        AddEntry(menu, tr("Add user to list"), ":/icons/add_user_icon", this, SLOT(OnAddUser()));
    }
    AddEntry(menu, tr("Browse user's files"), ":/icons/browse_icon", this, SLOT(OnBrowseUser()));
    AddEntry(menu, tr("Upload files to user"), ":/icons/transfer_icon", this, SLOT(OnUploadToUser()));
    AddEntry(menu, tr("Get User Info"), ":/icons/info_icon", this, SLOT(OnGetUserInfo()));
    // One slot serves both labels; only the wording follows whether a note exists.
    AddEntry(menu, userItem.Has("user_note") ? tr("Edit user note") : tr("Add user note"), ":/icons/note_icon", this,
             SLOT(OnUserNote()));
    AddEntry(menu,
             userItem.Has("user_online_alert") ? tr("Remove online status alert") : tr("Alert when user goes online"),
             ":/icons/alert_icon", this, SLOT(OnAddRemoveOnlineAlert()));
    // Shown only while privileges time is left; a missing or non-numeric setting converts to 0 and
    // hides the entry.
    if (GlobalSetting("privileges_time_left").toLongLong() > 0)
        AddEntry(menu, tr("Gift Privileges"), ":/icons/gift_icon", this, SLOT(OnGiftPrivileges()));
    menu->addSeparator();
    if (userItem.Has("unshared"))
        AddEntry(menu, tr("Re-share files with user"), ":/icons/browse_icon", this, SLOT(OnReshareFilesWithUser()));
    else
        AddEntry(menu, tr("Unshare files from user"), ":/icons/browse_icon", this, SLOT(OnUnshareFilesFromUser()));
    if (userItem.Has("is_ignored"))
        AddEntry(menu, tr("Unignore user"), ":/icons/chat_icon", this, SLOT(OnUnignoreUser()));
    else
        AddEntry(menu, tr("Ignore user"), ":/icons/chat_icon", this, SLOT(OnIgnoreUser()));

    AddPrivateRooms(menu);

    if (GlobalSettingIs("user_level_logging", "yes")) {
        menu->addSeparator();
        QAction* log = AddEntry(menu, tr("See User Log"), nullptr, this, SLOT(OnUserLog()));
        log->setData(user);
    }
}

void UserMenuOptions::AddPrivateRooms(QMenu* menu)
{
    // When the client neither owns nor operates any room, nothing is added: no separator and no
    // submenu.
    const ItemList owned = RoomsWith("is_owner");
    const ItemList operated = RoomsWith("is_operator");
    if (owned.empty() && operated.empty())
        return;
    const Item userItem = UserItem(m_user);
    menu->addSeparator();
    QMenu* rooms = menu->addMenu(tr("Private Rooms"));
    for (const Item& room : owned) {
        const QString name = room.toQString();
        QMenu* sub = rooms->addMenu(QIcon(QStringLiteral(":/icons/chat_icon")), name);
        // Owned rooms get a heavier, underlined title, which sets them apart from rooms that are
        // only operated.
        QFont font = sub->menuAction()->font();
        font.setWeight(75);
        font.setUnderline(true);
        sub->menuAction()->setFont(font);
        const bool member = room.Ensure("room_members").IsRelatedTo(userItem);
        const bool op = room.Ensure("room_operators").IsRelatedTo(userItem);
        QAction* membership =
            member ? AddEntry(sub, tr("Remove User's Membership"), nullptr, this, SLOT(OnRemoveUserMembership()))
                   : AddEntry(sub, tr("Give User Membership"), nullptr, this, SLOT(OnAddUserMembership()));
        membership->setData(name);
        // In an owned room, promotion is offered only to members who are not operators, while
        // removal of operator status is offered to any operator, member or not.
        if (member && !op) {
            sub->addSeparator();
            AddEntry(sub, tr("Make User Operator"), nullptr, this, SLOT(OnAddUserOperatorship()))->setData(name);
        }
        if (op) {
            sub->addSeparator();
            AddEntry(sub, tr("Remove User's Operator Status"), nullptr, this, SLOT(OnRemoveUserOperatorship()))
                ->setData(name);
        }
    }
    for (const Item& room : operated) {
        // A room that is both owned and operated already has its submenu from the loop above;
        // operated rooms offer only membership actions.
        if (room.Has("is_owner"))
            continue;
        const QString name = room.toQString();
        QMenu* sub = rooms->addMenu(name);
        const bool member = room.Ensure("room_members").IsRelatedTo(userItem);
        QAction* membership =
            member ? AddEntry(sub, tr("Remove User's Membership"), nullptr, this, SLOT(OnRemoveUserMembership()))
                   : AddEntry(sub, tr("Give User Membership"), nullptr, this, SLOT(OnAddUserMembership()));
        membership->setData(name);
    }
}

QString UserMenuOptions::SenderRoom() const
{
    // The room name comes from the triggering action's data; called outside a signal, or from a
    // sender that is not an action, it is empty.
    auto* action = qobject_cast<QAction*>(sender());
    return action ? action->data().toString() : QString();
}

void UserMenuOptions::OnMessageUser()
{
    if (UserContextMenu* menu = UserContextMenu::Instance())
        menu->OpenChat(m_user);
}

void UserMenuOptions::OnSetUserGroups()
{
    (new UserGroupsDialog(m_user))->show();
}

void UserMenuOptions::OnAddUser()
{
    // Ensure adds the entry only when it is missing; the groups dialog may then follow at once,
    // depending on the setting.
    UserItem(m_user).Ensure("in_user_list");
    if (GlobalSettingIs("open_groups_on_user_add", "yes"))
        OnSetUserGroups();
}

void UserMenuOptions::OnRemoveUser()
{
    UserItem(m_user).ClearRelated("in_user_list");
}

void UserMenuOptions::OnBrowseUser()
{
    if (UserContextMenu* menu = UserContextMenu::Instance())
        menu->BrowseUser(m_user);
}

void UserMenuOptions::OnUploadToUser()
{
    if (UserContextMenu* menu = UserContextMenu::Instance())
        menu->UploadToUser(m_user);
}

void UserMenuOptions::OnUserLog()
{
    auto* dialog = new ItemLogDialog(UserItem(m_user));
    // The dialog deletes itself when closed, so nothing here has to keep or free it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void UserMenuOptions::OnUnshareFilesFromUser()
{
    if (TransferQueueManager* queue = TransferQueueManager::Instance())
        queue->UnshareFilesFromUser(m_user);
}

void UserMenuOptions::OnReshareFilesWithUser()
{
    if (TransferQueueManager* queue = TransferQueueManager::Instance())
        queue->ReshareFilesWithUser(m_user);
}

void UserMenuOptions::OnIgnoreUser()
{
    // Ignoring relates the user to the first item of the flag type; unignoring clears that
    // relation.
    UserItem(m_user).Relate(DataStore::Instance().GetType("is_ignored").FirstItem());
}

void UserMenuOptions::OnUnignoreUser()
{
    UserItem(m_user).ClearRelated("is_ignored");
}

void UserMenuOptions::OnAddUserMembership()
{
    if (Server* server = Server::Instance())
        server->SendAddRoomMember(SenderRoom(), m_user);
}

void UserMenuOptions::OnRemoveUserMembership()
{
    if (Server* server = Server::Instance())
        server->SendRemoveRoomMember(SenderRoom(), m_user);
}

void UserMenuOptions::OnAddUserOperatorship()
{
    if (Server* server = Server::Instance())
        server->SendAddRoomOperator(SenderRoom(), m_user);
}

void UserMenuOptions::OnRemoveUserOperatorship()
{
    if (Server* server = Server::Instance())
        server->SendRemoveRoomOperator(SenderRoom(), m_user);
}

void UserMenuOptions::OnUserNote()
{
    QWidget* dialog = OpenUserNoteDialog(m_user);
    // raise and activateWindow bring the dialog to the front and give it focus, so it is not left
    // hidden behind the menu's window.
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void UserMenuOptions::OnGetUserInfo()
{
    if (UserContextMenu* menu = UserContextMenu::Instance())
        menu->ShowUserInfo(m_user);
}

void UserMenuOptions::OnGiftPrivileges()
{
    (new GiftPrivilegesDialog(m_user))->show();
}

void UserMenuOptions::OnAddRemoveOnlineAlert()
{
    const Item user = UserItem(m_user);
    // Acts as a toggle: removal only clears the relation, while adding also asks the server, when
    // one exists, to track the user.
    if (user.Has("user_online_alert")) {
        user.ClearRelated("user_online_alert");
        return;
    }
    user.Relate(DataStore::Instance().GetType("user_online_alert").FirstItem());
    if (Server* server = Server::Instance())
        server->TrackUser(m_user);
}
