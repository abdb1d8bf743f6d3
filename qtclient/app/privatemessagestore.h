// PrivateMessageStore: the stored private messages. Every private message
// received or sent becomes one private_message record (user, time, text and
// direction), saved with the client data; the message list shows one row
// per conversation from them and a new private chat tab replays them.
#pragma once

#include "qtclient/store/item.h"

#include <QObject>
#include <QString>

#include <ctime>

class PrivateMessageStore : public QObject {
    Q_OBJECT
public:
    // Declares the record types and their persistence; before the client
    // data is loaded.
    PrivateMessageStore();

    // A message from the user, at the server's time. Neither stores anything
    // for an empty user name (the record returned is null).
    Item StoreReceived(const QString& user, const QString& text, time_t time);
    // A message that went out to the user, at the local clock's time.
    Item StoreSent(const QString& user, const QString& text);

signals:
    // After each new record.
    void MessageStored(Item i_record);

private:
    Item Store(const QString& user, const QString& text, const QString& time, const char* direction);
};
