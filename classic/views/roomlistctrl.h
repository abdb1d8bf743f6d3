#pragma once

// The room list: every room the client knows of with its number of users,
// mirroring the room map of the chat room manager. Sorted by users (most
// first) until a header is clicked; joins on a double click; its menu
// joins, creates, leaves and refreshes rooms.

#include "classic/platform/mdiframe.h"
#include "classic/uikit/formviewbase.h"

#include <QDockWidget>

#include <cstdint>
#include <string>
#include <unordered_map>

class CRoomListCtrl : public CListCtrlBase {
public:
    enum Command { ID_CREATE_ROOM = 32848, ID_LEAVE_ROOM = 32849, ID_JOIN_ROOM = 32851, ID_REFRESH = 32855 };
    enum Column { kRoomsColumn = 0, kUsersColumn = 1 };

    explicit CRoomListCtrl(QWidget *parent = nullptr);
    ~CRoomListCtrl() override;

    void AddRoom(std::string room, int count);
    void RemoveRoom(std::string room);
    void OnRoomAppeared(std::string room);
    void OnRoomUserCountChanged(std::string room, int count);
    // A run of changes that belong together begins (true) or ends (false):
    // the rows are put in order once, at its end.
    void OnRoomListBatch(bool starting);
    void OnHeaderItemClick(int column);
    void OnDoubleClick(int row);
    // Shows menu 302 at the screen point and runs the chosen command.
    void ShowContextMenu(const QPoint &screenPoint);
    void RunCommand(int id);

    int SortColumn() const { return m_sortColumn; }
    bool SortAscending() const { return m_sortFlag; }
    // < 0, 0, > 0 like a comparison of the two rows' keys.
    int CompareItems(const QTreeWidgetItem *first, const QTreeWidgetItem *second) const;

private:
    class RoomRow;

    RoomRow *FindRow(const std::string &room) const;
    RoomRow *RowAt(int row) const;
    // The order of the rows: their keys, and among equal keys the order in
    // which the rows came to stand, as a stable sort after every change
    // leaves them.
    bool Before(const RoomRow *first, const RoomRow *second) const;
    int LowerBound(const RoomRow *row) const;
    // Puts a row that is not in the list, or whose key or tie rank changed,
    // where it belongs; within a batch, the batch's end does.
    void Place(RoomRow *row);
    void Sort();
    // Every row in order at once.
    void ArrangeAll();

    std::unordered_map<std::string, RoomRow *> m_rows;
    std::string m_contextRoom;
    int m_sortColumn = kUsersColumn;
    bool m_sortFlag = true;
    // Ties between rows of equal keys: a row added, or moved back by a new
    // count, goes before its equals (a rank below all others); a row moved
    // forward goes after them (a rank above all others).
    int64_t m_lowestTie = 0;
    int64_t m_highestTie = 0;
    int m_batchDepth = 0;
};

// The bar is the command bar's target while its list has the focus, so the
// row shows the room list's buttons (of which there are none but the
// global ones) instead of those of the window that had the focus before.
class CRoomListBar : public QDockWidget, public Weakable, public ui::CommandTarget {
public:
    // The window class the command bar knows the bar's buttons by.
    static constexpr const char *kWindowClass = "roomlistbar";

    explicit CRoomListBar(QWidget *parent = nullptr);
    ~CRoomListBar() override;
    CRoomListCtrl *List() const { return m_list; }

    // The list took the focus: the command bar follows the bar.
    void OnListFocus();

    bool HandlesCommand(int id) const override;
    void OnCommand(int id) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CRoomListCtrl *m_list;
};
