// RoomsForm: the rooms page of the main window: the room list the server
// reported on the right, and on the left a tab per joined room, with the walls
// and chat logs of rooms opened on request. It owns the tool-bar action sets
// "room_list" and "room".
#pragma once

#include "qtclient/store/datahandler.h"
#include "qtclient/store/item.h"

#include <QPoint>
#include <QString>
#include <QWidget>

class QRoomListItemWidget;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class RoomForm;
class TabWidget;

class RoomsForm : public QWidget, public DataHandler {
    Q_OBJECT
public:
    explicit RoomsForm(QWidget* parent = nullptr);
    // Once, after the client data was loaded.
    void Initialize();

    QTreeWidget* RoomList() const { return m_roomList; }
    TabWidget* Tabs() const { return m_tabs; }
    // The open room tab of the room, or null.
    RoomForm* FindRoomTab(const QString& room) const;

    // Store handlers.
    void OnRoomAdded(const Item& room);
    void OnUserCountChanged(const Item& room);
    void OnOwnerSet(const Item& room);
    void OnOperatorSet(const Item& room);
    void OnMemberSet(const Item& room);
    void RestyleRoom(const Item& room);
    void OnRoomEntered(const Item& room);

signals:
    // A room tab was made (for its user list's menus).
    void roomTabCreated(RoomForm* ip_tab);

public slots:
    void OnRoomListContextMenuRequested(QPoint i_point);
    void OnPrivateRoomAddEnabled(bool i_enabled);
    void OnConnected();
    void OnToolBarActionTriggered(QWidget* ip_widget, QString i_actionId);
    void OnEnterRoom();
    void OnRoomTabClosed(int i_index);
    void OnRoomListItemDoubleClicked(QTreeWidgetItem* ip_item, int i_column);

private:
    QRoomListItemWidget* Row(const Item& room) const;
    void ShowChangedCounts();
    void SetRowFont(const Item& room, const QFont& font);
    void OpenRoomLog(const QString& room);
    void OpenRoomWall(const QString& room);

    QSplitter* m_splitter = nullptr;
    TabWidget* m_tabs = nullptr;
    QTreeWidget* m_roomList = nullptr;
    // Counts changed in this pass of the event loop, not yet shown.
    bool m_countsChanged = false;
};
