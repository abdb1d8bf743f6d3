// MessageListForm: the first tab of the private chats page. It lists one row
// per stored conversation (the client's private_message records), newest on
// top, with the time and text of its latest message, and follows each record
// the client stores, and each conversation it lets go to make room for newer
// messages.
#pragma once

#include "qtclient/store/item.h"

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

class PrivateMessageStore;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

class MessageListForm : public QWidget {
    Q_OBJECT
public:
    // What a row shows of its latest message: far more than a line holds.
    static constexpr int kRowTextCharacters = 1000;

    // Lists the stored records and follows the ones stored from now on.
    explicit MessageListForm(PrivateMessageStore& messages, QWidget* parent = nullptr);

    // Puts one record into the list: its user's row moves to the top.
    void UpdateRow(const Item& record);
    QTreeWidget* List() const { return m_list; }
    // Removes the conversations of the rows without asking.
    void RemoveRows(const QList<QTreeWidgetItem*>& rows);
    // Removes the users' conversations and their rows, without asking.
    void RemoveChats(const QStringList& users);

signals:
    // The row's context menu is being built for one user: a connected slot
    // (direct) appends the user menu's entries to it.
    void userMenuEntriesRequested(QMenu* ip_menu, QString i_user);

public slots:
    void OnItemDoubleClicked(QTreeWidgetItem* ip_item);
    void OnContextMenuRequested(QPoint i_point);
    void OnRemoveChatFromList();
    void OnActionBarTriggered(QWidget* ip_widget, QString i_actionId);
    // No record of the user's conversation is left: its row goes.
    void OnConversationDropped(QString i_user);

private:
    Item UserOfRow(QTreeWidgetItem* row) const;

    QTreeWidget* m_list = nullptr;
};
