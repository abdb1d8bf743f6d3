// ChatRouter: the one place that decides where a chat line goes. Every room
// line and private message the server connection delivers, and every private
// message that went out, passes here once:
// - a received line whose sender's name or text holds a filter word is
//   withheld: it is announced once (the filter words dialog lists it) and not
//   shown; a withheld private message is not stored either, so neither the
//   message list nor a chat tab opened later brings it back into view;
// - every line, withheld or not, goes to the chat log, the record of what
//   was said (log_private_chat and log_room_chat decide whether it is
//   written);
// - a received private message that passes is shown first and stored after,
//   so that a chat tab made for it does not replay it a second time;
// - a message that went out is stored and logged;
// - a received message without a sender goes nowhere at all.
#pragma once

#include <QObject>
#include <QString>

#include <ctime>

class ChatFilter;
class ChatLogger;
class PrivateMessageStore;
class Server;

class ChatRouter : public QObject {
    Q_OBJECT
public:
    // Follows the server connection's chat signals; sets the process-wide
    // pointer.
    ChatRouter(Server& server, ChatFilter& filter, ChatLogger& logger, PrivateMessageStore& messages);
    ~ChatRouter() override;
    // The one router (null before the client made it and after it is gone).
    static ChatRouter* Instance();

signals:
    // A received private message to show (the filter let it pass).
    void PrivateChat(QString i_user, QString i_chat, time_t i_time, bool i_spontaneous);
    // A room line to show (the filter let it pass).
    void RoomChat(QString i_room, QString i_user, QString i_chat);

public slots:
    void OnPrivateChat(QString i_user, QString i_chat, time_t i_time, bool i_spontaneous);
    void OnPrivateChatSent(QString i_user, QString i_chat);
    void OnRoomChat(QString i_room, QString i_user, QString i_chat);

private:
    // True when the sender or the text holds a filter word; the line is then
    // announced.
    bool Withheld(const QString& user, const QString& text, const QString& announcement);

    ChatFilter& m_filter;
    ChatLogger& m_logger;
    PrivateMessageStore& m_messages;
    static ChatRouter* s_instance;
};
