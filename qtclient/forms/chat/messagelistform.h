// MessageListForm: the first tab of the private chats page. It stores one
// private_message record for every private message received and every one
// that went out, and lists one row per conversation, newest on top, with the
// time and text of its latest message.
#pragma once

#include "qtclient/store/item.h"

#include <QPoint>
#include <QString>
#include <QWidget>

#include <ctime>

class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

class MessageListForm : public QWidget {
    Q_OBJECT
public:
    explicit MessageListForm(QWidget* parent = nullptr);

    // Puts one record into the list: its user's row moves to the top.
    void UpdateRow(const Item& record);
    QTreeWidget* List() const { return m_list; }
    // Removes the conversations of the rows without asking.
    void RemoveRows(const QList<QTreeWidgetItem*>& rows);

signals:
    // The row's context menu is being built for one user: a connected slot
    // (direct) appends the user menu's entries to it.
    void userMenuEntriesRequested(QMenu* ip_menu, QString i_user);

public slots:
    void OnPrivateChat(QString i_user, QString i_chat, time_t i_time, bool i_spontaneous);
    void OnPrivateChatSent(QString i_user, QString i_chat);
    void OnItemDoubleClicked(QTreeWidgetItem* ip_item);
    void OnContextMenuRequested(QPoint i_point);
    void OnRemoveChatFromList();
    void OnActionBarTriggered(QWidget* ip_widget, QString i_actionId);

private:
    void Store(const QString& user, const QString& text, const QString& time, const char* direction);
    Item UserOfRow(QTreeWidgetItem* row) const;

    QTreeWidget* m_list = nullptr;
};
