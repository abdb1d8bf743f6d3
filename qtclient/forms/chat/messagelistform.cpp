/*
 * Shows one row per user with stored private messages, with the most recently updated conversation
 * on top. A row and its user are tied by a "message_list_node" store item keyed by the row's
 * pointer and related to the user, and both directions of lookup go through it. MessageStored
 * moves an existing row to the top or makes a new one, and ConversationDropped removes a row. The
 * context menu and the "remove_all_chats" tool bar action remove messages, nodes and rows after
 * asking.
 */
#include "qtclient/forms/chat/messagelistform.h"

#include "qtclient/app/privatemessagestore.h"
#include "qtclient/forms/chat/chatrenderer.h"
#include "qtclient/forms/chat/chatsform.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/itemset.h"
#include "qtclient/store/type.h"
#include "qtclient/uikit/actionsettoolbar.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <QTreeWidget>

namespace {

// The question names a room or user from the network: shown as plain text.
bool Ask(const QString& title, const QString& text)
{
    // No is the default button, so pressing Enter declines. Plain text makes any markup in a name
    // show literally.
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

} // namespace

MessageListForm::MessageListForm(PrivateMessageStore& messages, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MessageListForm"));
    resize(624, 421);
    setWindowTitle(tr("Form"));
    auto* layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("messageList"));
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setRootIsDecorated(false);
    m_list->setColumnCount(3);
    m_list->setHeaderLabels({QString(), tr("User"), QString()});
    m_list->setColumnWidth(0, 150);
    m_list->setColumnWidth(1, 200);
    m_list->header()->setStretchLastSection(true);
    m_list->header()->setSectionsMovable(false);
    layout->addWidget(m_list);

    connect(&messages, &PrivateMessageStore::MessageStored, this, &MessageListForm::UpdateRow);
    connect(&messages, &PrivateMessageStore::ConversationDropped, this, &MessageListForm::OnConversationDropped);
    const ItemList records =
        ItemSet::SortedByNumber(ItemSet::AllOfType("private_message"), "private_message_time", true);
    // UpdateRow puts each row at the top, so the record handled last ends up heading the list.
    for (const Item& record : records)
        UpdateRow(record);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int) { OnItemDoubleClicked(item); });
    connect(m_list, &QTreeWidget::customContextMenuRequested, this, &MessageListForm::OnContextMenuRequested);
    // With no tool bar, the remove-all action is simply not offered.
    if (ActionSetToolBar* toolBar = ActionSetToolBar::Instance()) {
        toolBar->AttachActionSet(this, QStringLiteral("user_chat_list"));
        connect(toolBar, &ActionSetToolBar::actionTriggered, this, &MessageListForm::OnActionBarTriggered);
    }
}

void MessageListForm::UpdateRow(const Item& record)
{
    const Item user = record.Get("user");
    if (!user)
        return;
    Item node = user.Get("message_list_node");
    // A node names a row of this list only; one left by an earlier list is
    // never followed.
    QTreeWidgetItem* row = node ? node.toPointer<QTreeWidgetItem>() : nullptr;
    // The pointer is only compared, so a row this list no longer holds is never touched.
    const int index = row ? m_list->indexOfTopLevelItem(row) : -1;
    if (index >= 0) {
        // Taking the row out and inserting it at 0 moves it to the top without making a new row.
        m_list->takeTopLevelItem(index);
        m_list->insertTopLevelItem(0, row);
    } else {
        // A node whose row is gone is removed before the new relation is made.
        if (node)
            node.Remove();
        row = new QTreeWidgetItem();
        m_list->insertTopLevelItem(0, row);
        row->setText(1, user.toQString());
        user.Relate(DataStore::Instance()["message_list_node"][ItemKey::FromPointer(row)]);
    }
    const QDateTime time =
        QDateTime::fromSecsSinceEpoch(qint64(quint32(record.Get("private_message_time").toULongLong())));
    row->setText(0, ChatRenderer::LongTime(time));
    // Only the direction "from" counts as received; any other value names the user's own
    // "username" setting as the writer.
    const bool received = record.Get("private_message_direction").toQString() == QLatin1String("from");
    const QString writer = received ? user.toQString() : GlobalSetting("username");
    // One line of the list shows the start of the text: a row keeps no more,
    // and draws no more.
    const QString text = record.Get("private_message_text").toQString();
    // The row holds the writer in brackets and then at most kRowTextCharacters characters of the
    // text.
    row->setText(2, QStringLiteral("[%1] ").arg(writer) + text.left(kRowTextCharacters));
}

void MessageListForm::OnConversationDropped(QString i_user)
{
    Type* users = DataStore::Instance().FindType("user");
    const Item user = users ? users->FindItem(i_user) : Item();
    const Item node = user ? user.Get("message_list_node") : Item();
    QTreeWidgetItem* row = node ? node.toPointer<QTreeWidgetItem>() : nullptr;
    // Nothing happens when the user, node or row is missing, or when the row belongs to no list
    // shown here.
    if (!row || m_list->indexOfTopLevelItem(row) < 0)
        return;
    // Only the node and the row go here; no messages are removed.
    node.Remove();
    delete row;
}

Item MessageListForm::UserOfRow(QTreeWidgetItem* row) const
{
    // This maps a row back to its user through the pointer key. It returns a null Item when the
    // type is missing or the row has no node.
    Type* nodes = DataStore::Instance().FindType("message_list_node");
    const Item node = nodes ? nodes->FindItem(ItemKey::FromPointer(row)) : Item();
    return node ? node.Get("user") : Item();
}

void MessageListForm::OnItemDoubleClicked(QTreeWidgetItem* ip_item)
{
    const Item user = UserOfRow(ip_item);
    if (user && ChatsForm::Instance())
        ChatsForm::Instance()->OpenChat(user.toQString());
}

void MessageListForm::RemoveRows(const QList<QTreeWidgetItem*>& rows)
{
    Type* nodes = DataStore::Instance().FindType("message_list_node");
    for (QTreeWidgetItem* row : rows) {
        const Item node = nodes ? nodes->FindItem(ItemKey::FromPointer(row)) : Item();
        const Item user = node ? node.Get("user") : Item();
        if (user)
            ItemSet::RemoveItems(user.Related("private_message"));
        if (node)
            node.Remove();
        delete row;
    }
}

void MessageListForm::RemoveChats(const QStringList& users)
{
    Type* userType = DataStore::Instance().FindType("user");
    for (const QString& name : users) {
        const Item user = userType ? userType->FindItem(name) : Item();
        if (!user)
            continue;
        // The messages go first, then the node, and the row is deleted only when this list still
        // holds it.
        ItemSet::RemoveItems(user.Related("private_message"));
        // The row as it is now, if the user still has one.
        const Item node = user.Get("message_list_node");
        QTreeWidgetItem* row = node ? node.toPointer<QTreeWidgetItem>() : nullptr;
        if (node)
            node.Remove();
        if (row && m_list->indexOfTopLevelItem(row) >= 0)
            delete row;
    }
}

void MessageListForm::OnRemoveChatFromList()
{
    // The users are gathered before the question, and rows without a user are skipped; when none
    // remain, nothing is asked.
    const QList<QTreeWidgetItem*> rows = m_list->selectedItems();
    QStringList users;
    for (QTreeWidgetItem* row : rows)
        if (const Item user = UserOfRow(row))
            users.append(user.toQString());
    if (users.isEmpty())
        return;
    // The question counts selected rows: two or more ask about all of them, and one row names its
    // user.
    const bool sure =
        rows.size() >= 2
            ? Ask(tr("Remove chat?"), tr("Are you sure you want to remove all selected chats?"))
            : Ask(tr("Remove chat?"), tr("Are you sure you want to remove your chat with %1?").arg(users.first()));
    // The rows are taken again by their users' names: while the question
    // waited, messages went on arriving, and one that made room for itself
    // may have let a selected conversation go with its row, whose place a
    // new row can take.
    if (sure)
        RemoveChats(users);
}

void MessageListForm::OnActionBarTriggered(QWidget* ip_widget, QString i_actionId)
{
    // Only this form's "remove_all_chats" action is answered; actions for other widgets are
    // ignored.
    if (ip_widget != this || i_actionId != QLatin1String("remove_all_chats"))
        return;
    if (!Ask(tr("Remove all chats?"), tr("Are you sure you want to remove ALL of your chats?")))
        return;
    DataStore& store = DataStore::Instance();
    // Every private message and every node is removed from the store, then the list is cleared,
    // which deletes every row.
    store["private_message"].RemoveAllItems();
    store["message_list_node"].RemoveAllItems();
    m_list->clear();
}

void MessageListForm::OnContextMenuRequested(QPoint i_point)
{
    const QList<QTreeWidgetItem*> rows = m_list->selectedItems();
    if (rows.isEmpty())
        return;
    QMenu menu;
    QAction* remove = menu.addAction(QIcon(QStringLiteral(":/icons/delete_icon")),
                                     rows.size() == 1 ? tr("Remove chat from list") : tr("Remove chats from list"));
    connect(remove, &QAction::triggered, this, &MessageListForm::OnRemoveChatFromList);
    // Extra user entries are asked for only when one row is selected and it has a user.
    const Item user = rows.size() == 1 ? UserOfRow(rows.first()) : Item();
    if (user) {
        // The user menu's entries follow, from whoever builds them.
        QAction* separator = menu.addSeparator();
        emit userMenuEntriesRequested(&menu, user.toQString());
        // When nothing was added after the separator, the trailing separator is removed.
        if (menu.actions().last() == separator)
            menu.removeAction(separator);
    }
    // exec blocks until the menu closes. Remove runs OnRemoveChatFromList while the menu is open,
    // and the local menu is destroyed on return.
    menu.exec(m_list->viewport()->mapToGlobal(i_point));
}
