#pragma once

// The docking bar with the user's own list of users: it follows the user
// list's additions and removals, handles the Message, Browse, Add and
// Remove User commands, and offers "Users" when no row is selected.

#include "classic/core/weakref.h"
#include "classic/platform/mdiframe.h"

#include <QWidget>

#include <string>

class CUserListCtrl;

class CUserListBar : public QWidget, public Weakable, public ui::CommandTarget {
public:
    enum Command {
        ID_MESSAGE_USER = 32789,
        ID_BROWSE_USER = 32790,
        ID_ADD_USER = 32771,
        ID_REMOVE_USER = 32786,
        ID_SEARCH_USER_LIST = 32867,
    };
    // The window class the command bar knows the bar's buttons by.
    static constexpr const char *kWindowClass = "userlistbar";

    explicit CUserListBar(QWidget *parent = nullptr);
    ~CUserListBar() override;

    // Follows the user list from now on and shows the users already in it.
    void Initialize();
    // The Add User command.
    void PromptAddUser();

    void OnUserAdded(std::string user);
    void OnUserRemoved(std::string user);
    // The list's menu for the empty area: "Users".
    void ShowUsersMenu(CUserListCtrl *list, int x, int y);
    // The list took the focus: the command bar shows the bar's buttons.
    void OnListFocus();

    bool HandlesCommand(int id) const override;
    void OnCommand(int id) override;

    CUserListCtrl *List() const { return m_list; }

    static CUserListBar *GetInstance();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CUserListCtrl *m_list;
};
