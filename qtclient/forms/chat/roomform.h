// RoomForm: the tab of one chat room the local user is in: the room's chat
// view with an input line, and the list of the users in the room, kept in step
// with the item store.
#pragma once

#include "qtclient/forms/chat/chathistory.h"
#include "qtclient/forms/chat/chatrenderer.h"
#include "qtclient/store/datahandler.h"
#include "qtclient/store/item.h"

#include <QDateTime>
#include <QHash>
#include <QPoint>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <memory>

class QLineEdit;
class QRoomUserListItemWidget;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class TextBrowser;

class RoomForm : public QWidget, public DataHandler {
    Q_OBJECT
public:
    RoomForm(const QString& room, QWidget* parent = nullptr);
    // Leaves the room unless the server already reported the leave.
    ~RoomForm() override;

    // The remembered splitter and column sizes; after the tab was added.
    void ManageSizes();
    void AppendStatusLine(const QString& text);

    const QString& RoomName() const { return m_room; }
    TextBrowser* ChatView() const { return m_chatView; }
    // The lines on their way into the chat view, shown once per frame.
    ChatHistory& History() { return *m_history; }
    QLineEdit* ChatEdit() const { return m_chatEdit; }
    QTreeWidget* UserList() const { return m_userList; }

    // Store handlers.
    void OnUserInRoom(const Item& user);
    void OnUserLeftRoom(const Item& user);
    void OnOperatorAdded(const Item& user);
    void OnOperatorRemoved(const Item& user);
    void OnLeftRoom(const Item& room);
    void OnAutoJoinOn(const Item& room);
    void OnAutoJoinOff(const Item& room);
    void OnActivityAlertOn(const Item& room);
    void OnActivityAlertOff(const Item& room);
    void OnUserNoteAdded(const Item& user);
    void OnUserNoteRemoved(const Item& user);

signals:
    // A right click on a user of the list.
    void userMenuRequested(QString i_user, QPoint i_globalPos);
    // A click on the note mark of a user who has a note.
    void userNoteRequested(QString i_user);

public slots:
    void OnRoomChat(QString i_room, QString i_user, QString i_chat);
    void OnUserItemClicked(QTreeWidgetItem* ip_item, int i_column);
    void OnEnterPressed();
    void OnConnected();
    void OnDisconnected();
    void OnUserListContextMenuRequested(QPoint i_point);
    void CheckChatInactivity();
    void OnURLClicked(QUrl i_url);
    void OnUserItemDoubleClicked(QTreeWidgetItem* ip_item, int i_column);

private:
    void BuildForm();
    void Subscribe();
    QRoomUserListItemWidget* Entry(const Item& user) const;
    // The user list's order (see AddEntry).
    void AddEntry(QRoomUserListItemWidget* entry);
    int SortedPosition(const QTreeWidgetItem* entry) const;
    void Reposition(QRoomUserListItemWidget* entry);
    void EndFill();
    void OnSortIndicatorChanged(int column, Qt::SortOrder order);
    void SetOperatorWeight(const Item& user, int weight);
    void SetNoteIcon(const Item& user, bool hasNote);
    void UpdateUserCount();

    QString m_room;
    Item m_roomItem;
    QSplitter* m_splitter = nullptr;
    TextBrowser* m_chatView = nullptr;
    QLineEdit* m_chatEdit = nullptr;
    QTreeWidget* m_userList = nullptr;
    // The list's entries by user name: a room of thousands of users has its
    // members come and go all the time.
    QHash<QString, QRoomUserListItemWidget*> m_entries;
    bool m_fillEndPending = false;
    ChatActivity m_activity;
    std::unique_ptr<ChatHistory> m_history;
    bool m_leftRoom = false;
};
