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

#include <QIcon>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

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
    // Every name not shown yet, in the order given, as AddUser one name
    // after the other would show them, with one insertion and one sort.
    template <class Names>
    void AddUsers(const Names &names)
    {
        std::vector<const std::string *> list;
        for (const std::string &name : names)
            list.push_back(&name);
        AddUserList(list);
    }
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
    // The user's row wherever the list has put it (null for none): for an
    // owner's columns of its own.
    QTreeWidgetItem *RowItem(const std::string &name) const;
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
    // The bitmap of a status's icon: 201 online, 288 away, 200 offline.
    static int StatusBitmap(UserStatus status) { return status == US_ONLINE ? 201 : status == US_AWAY ? 288 : 200; }

    // The width the files and speed columns need for their widest figure
    // (a header sizing a column to its contents asks), found without
    // measuring every row.
    int sizeHintForColumn(int column) const override;

protected:
    bool viewportEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    class UserRow;
    // A row with the figure it is sorted by under the current column.
    struct Keyed {
        int64_t figure;
        UserRow *row;
    };

    void AddUserList(const std::vector<const std::string *> &names);
    UserRow *MakeRow(const std::string &name);
    void FillRow(UserRow *row);
    void Subscribe(const std::string &name);
    UserRow *RowOfUser(const std::string &name) const;
    UserRow *RowAt(int row) const;
    void SetRowStatus(UserRow *row, UserStatus status);
    void FillStats(UserRow *row, const UserStats &stats);
    Keyed KeyOf(UserRow *row) const;
    int Compare(const Keyed &a, const Keyed &b) const;
    int LowerBound(const Keyed &key) const;
    int UpperBound(const Keyed &key) const;
    // Puts every row in order by a stable sort of the rows as they stand.
    void Sort();
    // The same sort when only the rows whose figures changed can be out of
    // order: those rows move, the others stay.
    void SortRefigured();
    void ForgetRefigured();
    // Up to this many changed rows move one by one; more are sorted in with
    // the whole list.
    static constexpr size_t kRefiguredRowsMovedOneByOne = 64;
    void SortWithNewRows(const std::vector<UserRow *> &added);
    // Moves a row whose figure changed to where the stable sort puts it.
    void Reposition(UserRow *row);
    // The rows' figure texts by their widths, for sizeHintForColumn.
    void CountFigures(UserRow *row, int change);
    int Advance(const QString &text) const;

    // Per figure column (files, speed): the number of rows whose text has
    // each width, with one text of that width.
    struct FigureTexts {
        std::map<int, std::pair<int, QString>> byWidth;
    };
    FigureTexts m_figureTexts[2];
    mutable std::map<ushort, int> m_advances;

    // The names shown, or to be shown once the columns exist, each with its
    // row (none before).
    std::map<std::string, UserRow *> m_users;
    QIcon m_statusIcons[3];
    bool m_ready = false;
    bool m_created;
    int m_sortColumn = 0;
    bool m_ascending = true;
    // Rows have been added or their figures changed without being sorted
    // in: the next sort sorts them all.
    bool m_unsorted = false;
    // The rows whose figure under the sort column changed since the last
    // sort, while nothing else put the list out of order: a status change
    // sorts by moving just these. A storm of statistics and status changes
    // in a list sorted by a figure would otherwise sort every row for each
    // status change.
    std::vector<UserRow *> m_refigured;
    bool m_onlyRefigured = false;
};
