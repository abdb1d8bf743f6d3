// UserListForm: the user-management window. Five tabs: the user list (the
// members with their online state, files, speed, groups and note), the user
// info tabs, the unshared users, the ignored users and the online alerts.
// Every list is a view of the user items in the store, followed through
// subscriptions; a row is tied to its user by a node item named by the row's
// 64-bit address. What the server is told about these users is the client's
// own work (UserTracker), done with or without this window.
#pragma once

#include "qtclient/store/datahandler.h"

#include "qtclient/store/item.h"

#include <QHash>
#include <QIcon>
#include <QString>
#include <QTreeWidgetItem>
#include <QWidget>

#include <vector>

class QTabWidget;
class QTimer;
class QTreeWidget;
class TabWidget;
class UserInfoForm;

// A row of the user list: online members first, then by name, ignoring case.
// The row keeps what its order reads (its name, and its user's online state,
// which the window sets as the store changes it): a list of thousands of
// members compares rows without looking anything up.
class UserListItemWidget : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override;
    // Keeps the name the order compares in step with the name cell.
    void setData(int column, int role, const QVariant& value) override;
    void SetOnline(bool online) { m_online = online; }
    bool IsOnline() const { return m_online; }

private:
    friend class UserListForm;
    QString m_name;
    bool m_online = false;
    // Its online state changed and it waits for the pass that puts the
    // changed rows in their places.
    bool m_misplaced = false;
};

class UserListForm : public QWidget, public DataHandler {
    Q_OBJECT
public:
    explicit UserListForm(QWidget* parent = nullptr);
    ~UserListForm() override;

    // The one user list window, or null.
    static UserListForm* Instance();

    // Follows the data load; once, before the client data file is loaded
    // and after the client declared the online alerts' type.
    void RegisterUserOnlineAlerts();
    // The user's info view, made (and its request sent) when missing.
    UserInfoForm* ShowUserInfo(const QString& user);

    TabWidget* tabs() const { return m_tabs; }
    QTreeWidget* userList() const { return m_userList; }
    QTabWidget* userInfoTabs() const { return m_infoTabs; }
    QTreeWidget* unsharedList() const { return m_unsharedList; }
    QTreeWidget* ignoredList() const { return m_ignoredList; }
    QTreeWidget* onlineAlertList() const { return m_alertList; }
    QWidget* userListPage() const { return m_userListPage; }

    // The first line of a note, with " ..." when there is more.
    static QString NoteFirstLine(const QString& note);

    // Rows move when their members come online or go offline. The first
    // few of a stretch of kPlacementMs move at once; the rows of any further
    // changes in it (a storm of status changes, or the answers the server
    // sends for every member after a log-in, thousands in one read) go to
    // their places together when the stretch ends: one at a time when they
    // are few, else with one sort of the list. Each move makes the view lay
    // out every row again, so a storm moves rows a few times a second and
    // not once per change.
    static constexpr int kRowMovesAtOnce = 8;
    static constexpr int kPlacementMs = 100;
    // Whether every row is in its place (no pass is waiting).
    bool RowsInPlace() const { return m_misplaced.empty(); }

    // While one lives, members that join the list are added at its end and
    // the list is sorted once, when the last one goes: an import adds
    // thousands of members one store change after the other. Does nothing
    // without a user list window.
    class BulkAdd {
    public:
        BulkAdd();
        ~BulkAdd();
        BulkAdd(const BulkAdd&) = delete;
        BulkAdd& operator=(const BulkAdd&) = delete;
    };

public slots:
    void OnActionBarTriggered(QWidget* ip_widget, QString i_actionId);
    void OnUserListContextMenuRequested(const QPoint& point);
    void OnUnsharedListContextMenuRequested(const QPoint& point);
    void OnIgnoredListContextMenuRequested(const QPoint& point);
    void OnOnlineAlertListContextMenuRequested(const QPoint& point);
    void OnUserInfoTabCloseRequested(int index);
    void OnUserItemDoubleClicked(QTreeWidgetItem* row, int column);
    void OnDataLoaded();
    // ShowUserInfo, then the view brought to the front.
    void OpenUserInfo(const QString& user);
    // The end of a stretch in which members' online states changed (its
    // timer's slot): the rows still out of place go to their places, and
    // the next changes move rows at once again.
    void PlaceChangedRows();

private:
    void RunContextMenu(QTreeWidget* tree, const QPoint& point);
    void Subscribe(const char* step, int mask, void (UserListForm::*reaction)(const Item&));
    QTreeWidgetItem* Row(const Item& user, const char* nodeType) const;
    // The member's row of the user list, or null.
    UserListItemWidget* UserListRow(const Item& user) const { return m_userRows.value(user, nullptr); }
    // A row whose online state changed: moved to its place now, or, past
    // the stretch's moves, when the stretch ends.
    void RowOrderChanged(UserListItemWidget* row);
    void MakeNode(const Item& user, const char* nodeType, QTreeWidgetItem* row);
    void RemoveRow(const Item& user, const char* nodeType);
    void AddPlainRow(QTreeWidget* tree, const Item& user, const char* nodeType);
    void SetOnlineIcon(QTreeWidgetItem* row, bool online) const;
    void SortUserList();
    // Puts a user-list row where the order wants it, by halving.
    void PlaceUserListRow(UserListItemWidget* row);
    int SortedPosition(const QTreeWidgetItem* row) const;

    // Reactions to the store.
    void OnUserOnline(const Item& user);
    void OnUserOffline(const Item& user);
    void AddUserListRow(const Item& user);
    void RemoveUserListRow(const Item& user);
    void AddUnsharedRow(const Item& user);
    void RemoveUnsharedRow(const Item& user);
    void AddIgnoredRow(const Item& user);
    void RemoveIgnoredRow(const Item& user);
    void AddOnlineAlertRow(const Item& user);
    void RemoveOnlineAlertRow(const Item& user);
    void OnNoteSet(const Item& user);
    void OnNoteCleared(const Item& user);
    void OnGroupsChanged(const Item& user);
    void UpdateFilesColumn(const Item& user);
    void UpdateSpeedColumn(const Item& user);
    void UpdateGroupsColumn(const QString& user);

    TabWidget* m_tabs = nullptr;
    QWidget* m_userListPage = nullptr;
    QTreeWidget* m_userList = nullptr;
    QTabWidget* m_infoTabs = nullptr;
    QTreeWidget* m_unsharedList = nullptr;
    QTreeWidget* m_ignoredList = nullptr;
    QTreeWidget* m_alertList = nullptr;
    bool m_loaded = false;
    // Live BulkAdd guards.
    int m_bulkAdds = 0;
    // Each member's row, so that a change of one member finds its row at
    // once, however long the list.
    QHash<Item, UserListItemWidget*> m_userRows;
    // Rows moved at once in this stretch, the rows waiting for its end, and
    // the timer that ends it.
    int m_movesAtOnce = 0;
    std::vector<UserListItemWidget*> m_misplaced;
    QTimer* m_placementTimer = nullptr;
    // Made once: an icon made from its file name looks the file's type up
    // and reads it again each time.
    QIcon m_onlineIcon;
    QIcon m_offlineIcon;
    QIcon m_noteIcon;
};
