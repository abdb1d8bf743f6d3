/*
 * Receives the server's chat signals, logs every line, withholds lines whose sender or text
 * contains a filter word, and passes the rest on through its own signals; private messages that
 * pass are also stored.
 */
#include "qtclient/app/chatrouter.h"

#include "qtclient/app/chatfilter.h"
#include "qtclient/app/chatlogger.h"
#include "qtclient/app/privatemessagestore.h"
#include "qtclient/shell/server.h"

ChatRouter* ChatRouter::s_instance = nullptr;

ChatRouter::ChatRouter(Server& server, ChatFilter& filter, ChatLogger& logger, PrivateMessageStore& messages)
    : m_filter(filter), m_logger(logger), m_messages(messages)
{
    s_instance = this;
    connect(&server, &Server::PrivateChat, this, &ChatRouter::OnPrivateChat);
    connect(&server, &Server::PrivateChatSent, this, &ChatRouter::OnPrivateChatSent);
    connect(&server, &Server::RoomChat, this, &ChatRouter::OnRoomChat);
}

ChatRouter::~ChatRouter()
{
    if (s_instance == this)
        s_instance = nullptr;
}

ChatRouter* ChatRouter::Instance()
{
    return s_instance;
}

bool ChatRouter::Withheld(const QString& user, const QString& text, const QString& announcement)
{
    // Both the sender's name and the text are checked; the announcement goes out only on a match.
    if (!ChatFilter::IsFiltered(user) && !ChatFilter::IsFiltered(text))
        return false;
    m_filter.NotifyFiltered(announcement);
    return true;
}

void ChatRouter::OnPrivateChat(QString i_user, QString i_chat, time_t i_time, bool i_spontaneous)
{
    // A message from nobody has no chat, no log file and no one to store it
    // with.
    if (i_user.isEmpty())
        return;
    // Logging comes before the filter check, so withheld messages still reach the log file.
    m_logger.OnPrivateChat(i_user, i_chat, i_time, i_spontaneous);
    if (Withheld(i_user, i_chat, QStringLiteral("private: [%1] %2").arg(i_user, i_chat)))
        return;
    emit PrivateChat(i_user, i_chat, i_time, i_spontaneous);
    // Storing comes after the check, so withheld messages are not stored.
    m_messages.StoreReceived(i_user, i_chat, i_time);
}

void ChatRouter::OnPrivateChatSent(QString i_user, QString i_chat)
{
    // Sent messages are never filtered.
    m_logger.OnPrivateChatSent(i_user, i_chat);
    m_messages.StoreSent(i_user, i_chat);
}

void ChatRouter::OnRoomChat(QString i_room, QString i_user, QString i_chat)
{
    m_logger.OnRoomChat(i_room, i_user, i_chat);
    // The trimmed text is used for matching and for the announcement; listeners still receive the
    // untrimmed text.
    const QString text = i_chat.trimmed();
    if (Withheld(i_user, text, QStringLiteral("%1 room: [%2] %3").arg(i_room, i_user, text)))
        return;
    emit RoomChat(i_room, i_user, i_chat);
}
