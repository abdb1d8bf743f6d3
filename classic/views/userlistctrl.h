#pragma once

// A list of user names with each user's live status icon, shared file
// count and average speed, kept sorted by one column. Embedded by the user
// list bar and by every other window that lists users. The right button
// opens the user popup for the selected user (or tells the owner that no
// one is selected); a double click opens a private chat; the tool tip of a
// row is the note kept for that user.

#include "classic/core/event.h"
#include "classic/core/weakref.h"
#include "classic/network/userstatusmanager.h"
#include "classic/uikit/formviewbase.h"

#include <set>
#include <string>

class CUserListCtrl : public CListCtrlBase {
public:
    enum Column { kStatusColumn, kUserColumn, kFilesColumn, kSpeedColumn, kColumnCount };
    // The data role of column 0 holding the row's UserStatus, and of
    // column 1 holding the name's bytes.
    static constexpr int kStatusRole = Qt::UserRole + 1;
    static constexpr int kNameRole = Qt::UserRole + 2;

    // A list made in code sets up its columns at once; one that stands in
    // for a control of a dialog ('deferred') does so from the window
    // thread's pump, after the code that made it has returned.
    explicit CUserListCtrl(QWidget *parent = nullptr, bool deferred = false);
    ~CUserListCtrl() override;

    void AddUser(const std::string &name);
    void RemoveUser(const std::string &name);
    void RemoveAllUsers();
    bool HasUser(const std::string &name) const { return m_users.count(name) != 0; }
    bool IsReady() const { return m_ready; }

    void SetSortColumn(int column);
    int GetSortColumn() const { return m_sortColumn; }
    bool IsAscending() const { return m_ascending; }
    // A click on a heading, forwarded by the owner.
    void OnHeaderItemClick(int column);

    // The first selected row (-1 for none) and its name.
    int SelectedRow() const;
    std::string GetSelectedUser() const;
    // The names of the rows from the top.
    std::vector<std::string> RowNames() const;
    int FindRow(const std::string &name) const;
    // The tool tip of a row: the user's note, empty for none.
    QString NoteForRow(int row) const;

    // The context menu at a screen point: the user popup for the selected
    // user, the empty-area event otherwise.
    void ShowContextMenu(const QPoint &screenPoint);
    void OnDoubleClick(int row);

    // Per-user handlers.
    void OnUserStatusChanged(std::string name, UserStatus status);
    void OnUserStatsChanged(std::string name, UserStats stats);
    void OnQueuedDownloadsChanged(std::string name, int count);

    void InitColumns();

    event3<CUserListCtrl *, int, int> EmptyAreaMenu;

    // "1,234,567".
    static QString FormatWithCommas(uint64_t value);

protected:
    bool viewportEvent(QEvent *event) override;

private:
    void SetRowStatus(QTreeWidgetItem *item, UserStatus status);
    void FillStats(QTreeWidgetItem *item, const UserStats &stats);
    void Sort();
    int Compare(const std::string &a, const std::string &b) const;

    std::set<std::string> m_users;
    bool m_ready = false;
    bool m_created;
    int m_sortColumn = 0;
    bool m_ascending = true;
};
