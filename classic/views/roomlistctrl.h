#pragma once

// The room list: every room the client knows of with its number of users,
// mirroring the room map of the chat room manager. Sorted by users (most
// first) until a header is clicked; joins on a double click; its menu
// joins, creates, leaves and refreshes rooms.

#include "classic/uikit/formviewbase.h"

#include <QDockWidget>

#include <string>

class CRoomListCtrl : public CListCtrlBase {
public:
    enum Command { ID_CREATE_ROOM = 32848, ID_LEAVE_ROOM = 32849, ID_JOIN_ROOM = 32851, ID_REFRESH = 32855 };
    enum Column { kRoomsColumn = 0, kUsersColumn = 1 };

    explicit CRoomListCtrl(QWidget *parent = nullptr);

    void AddRoom(std::string room, int count);
    void RemoveRoom(std::string room);
    void OnRoomAppeared(std::string room);
    void OnRoomUserCountChanged(std::string room, int count);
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
    int FindRow(const std::string &room) const;
    void Sort();

    std::string m_contextRoom;
    int m_sortColumn = kUsersColumn;
    bool m_sortFlag = true;
};

class CRoomListBar : public QDockWidget {
public:
    explicit CRoomListBar(QWidget *parent = nullptr);
    CRoomListCtrl *List() const { return m_list; }

private:
    CRoomListCtrl *m_list;
};
