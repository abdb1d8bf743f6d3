#pragma once

// The user popup that every window showing a user name opens, and the
// short set of user items other popups append for their row's user.
// Actions that belong to the file windows (the upload browser, the search
// window) are reached through UserActions, which the file-sharing window
// manager fills while it exists. Without a download-ban or queue manager
// the items that need one are greyed.

#include "classic/core/weakref.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>

class CPopupMenu;
class QAction;
class QMenu;
class QWidget;

class UserActions {
public:
    using UserCall = std::function<void(const std::string &)>;
    using UserQuery = std::function<bool(const std::string &)>;

    static UserCall sendFiles;
    static std::function<void()> searchUserList;

    // The user's private chat window, opened and brought forward.
    static void OpenChat(const std::string &user);
    // Asks the user for his shared file list; the browse window follows.
    static void BrowseFiles(const std::string &user);
    // A new user info window and a new notes window, every time.
    static void OpenUserInfo(const std::string &user);
    static void OpenUserNotes(const std::string &user);
    static void SearchUserList();
    static void Reset();
};

class CUserContextMenu : public QObject, public Weakable {
public:
    enum Command {
        ID_ADD_TO_LIST = 32785,
        ID_REMOVE_FROM_LIST = 32786,
        ID_IGNORE = 32787,
        ID_UNIGNORE = 32788,
        ID_BAN = 32823,
        ID_UNBAN = 32824,
        ID_SEND_MESSAGE = 32789,
        ID_SEND_FILES = 32873,
        ID_BROWSE_FILES = 32790,
        ID_GET_USER_INFO = 32827,
        ID_USER_NOTES = 32870,
        ID_GIVE_PRIVILEGES = 32878,
        ID_ADD_UPLOAD_PERMITTED = 32876,
        ID_REMOVE_UPLOAD_PERMITTED = 32877,
        ID_SEARCH_USER_LIST = 32867,
        ID_ADMIN_COMMAND = 32842,
        // Commands of the handler that no item carries; they reach it
        // through the frame's command routing.
        ID_DETACH_FROM_DISTRIBUTED_NETWORK = 32858,
        ID_REQUEST_CHILD_PARENT_MAP = 32859,
    };
    static constexpr uint32_t SM_COMMAND = 58;
    static constexpr uint32_t SM_GIVE_PRIVILEGE = 123;

    // The one instance.
    CUserContextMenu();
    ~CUserContextMenu() override;

    // Sets the items' states for the user and shows the menu at the screen
    // point; the chosen command acts on this user. from: the window the
    // user was right-clicked in (null: none), which the menu and what its
    // command opens belong to.
    void ShowForUser(int x, int y, const std::string &user, QWidget *from);
    // Sets the items' states without showing the menu.
    void Prepare(const std::string &user);
    void OnCommand(int id);
    // The commands that act on no user and carry no item (the distributed
    // network's); the frame routes them here.
    static bool HandlesUserlessCommand(int id);

    QMenu *Menu() const { return m_menu.get(); }
    QAction *Action(int id) const;
    std::string GetUser() const { return m_user; }

    static CUserContextMenu *GetInstance();

private:
    void OnAddToList();
    void OnGivePrivileges();
    void OnAdminCommand();

    std::unique_ptr<QMenu> m_menu;
    std::string m_user;
};

// Appends user items to a popup built for something else; lives exactly as
// long as the popup.
class UserMenuOptions : public Weakable {
public:
    UserMenuOptions(CPopupMenu *menu, const std::string &user);
    ~UserMenuOptions() override;

    void OnRemoveFromList(int);
    void OnAddToList(int);
    void OnUnignore(int);
    void OnIgnore(int);
    void OnUnban(int);
    void OnBan(int);
    void OnSendMessage(int);
    void OnBrowse(int);
    void OnGetUserInfo(int);
    void OnMenuDestroyed(CPopupMenu *menu);

private:
    CPopupMenu *m_menu;
    std::string m_user;
};
