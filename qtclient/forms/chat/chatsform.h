// ChatsForm: the private chats page: the message list as its first tab, then
// one chat tab per user with an open conversation and the chat log viewers
// opened from them. It finds or creates a user's tab for every window that
// lets the user message someone, and shows whether each user is online.
#pragma once

#include "qtclient/store/datahandler.h"
#include "qtclient/store/item.h"
#include "qtclient/uikit/tabwidget.h"

#include <QString>
#include <QWidget>

class ChatForm;
class MessageListForm;
class PrivateMessageStore;

// The chats page's tab widget.
class RoomTabWidget : public TabWidget {
    Q_OBJECT
public:
    explicit RoomTabWidget(QWidget* parent = nullptr);
};

class ChatsForm : public QWidget, public DataHandler {
    Q_OBJECT
public:
    explicit ChatsForm(QWidget* parent = nullptr);
    ~ChatsForm() override;
    static ChatsForm* Instance() { return s_instance; }

    // The online and offline marks of the tabs; before the client data load.
    void RegisterItemTypes();
    // The message list of the stored messages as tab 0; after the client
    // data load.
    void AddMessageListTab(PrivateMessageStore& messages);
    // The user's open tab, made when there is none; neither selected nor
    // focused.
    ChatForm* FindOrCreateChat(const QString& user);
    // The same, then brought to the front.
    void OpenChat(const QString& user);
    // An incoming private message the chat filter let through: shown in the
    // user's tab, with the "private_chat" event as the settings ask.
    void ShowIncoming(const QString& user, const QString& text, const QDateTime& time);

    RoomTabWidget* Tabs() const { return m_tabs; }
    MessageListForm* MessageList() const { return m_messageList; }

    void OnUserOnline(const Item& user);
    void OnUserOffline(const Item& user);

signals:
    // A chat tab was made (for its view's user menu).
    void chatTabCreated(ChatForm* ip_tab);

public slots:
    void OnChatTabClosed(int i_index);

private:
    void SetTabIcon(const Item& user, const char* icon);

    RoomTabWidget* m_tabs = nullptr;
    MessageListForm* m_messageList = nullptr;
    static ChatsForm* s_instance;
};
