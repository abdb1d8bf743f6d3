// PrivateMessageStore: the stored private messages. Every private message
// received or sent becomes one private_message record (user, time, text and
// direction), saved with the client data; the message list shows one row
// per conversation from them and a new private chat tab replays them.
//
// What is kept is bounded, per conversation and in all, by count and by the
// bytes of the texts: a flood from one user, or from many, gives way to
// newer messages instead of growing memory and the data file for good. The
// oldest records go first. The chat log, which the user asked for, still
// gets every line.
#pragma once

#include "qtclient/store/datahandler.h"
#include "qtclient/store/item.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <ctime>
#include <deque>
#include <map>
#include <unordered_map>

class PrivateMessageStore : public QObject, public DataHandler {
    Q_OBJECT
public:
    // Per conversation: a few hundred messages, a few MiB of text.
    static constexpr int kMaxMessagesPerUser = 500;
    static constexpr qint64 kMaxBytesPerUser = 2 * 1024 * 1024;
    // In all.
    static constexpr int kMaxMessages = 5000;
    static constexpr qint64 kMaxBytes = 16 * 1024 * 1024;

    // Declares the record types and their persistence; before the client
    // data is loaded.
    PrivateMessageStore();
    ~PrivateMessageStore() override;

    // A message from the user, at the server's time. Neither stores anything
    // for an empty user name (the record returned is null).
    Item StoreReceived(const QString& user, const QString& text, time_t time);
    // A message that went out to the user, at the local clock's time.
    Item StoreSent(const QString& user, const QString& text);

    // Takes in the records the client data file brought, oldest first by
    // their time, and keeps the newest of them within the bounds; once,
    // after the data is loaded and before anything shows them.
    void TakeLoadedRecords();

    // The records kept and the bytes of their texts, in all.
    int MessageCount() const { return m_count; }
    qint64 ByteCount() const { return m_bytes; }

signals:
    // After each new record.
    void MessageStored(Item i_record);
    // Every record of a conversation gave way to newer messages.
    void ConversationDropped(QString i_user);

private:
    struct Entry {
        quint64 serial;
        ItemRecord* record;
    };
    struct Conversation {
        std::deque<Entry> order; // oldest first
        int count = 0;
        qint64 bytes = 0;
    };
    struct Kept {
        quint64 serial;
        QByteArray user;
        qint64 bytes;
    };

    Item Store(const QString& user, QString text, const QString& time, const char* direction);
    void Track(const Item& record);
    // The conversation's oldest records over its bounds go.
    void TrimConversation(Conversation& conversation);
    // The oldest records over the overall bounds go.
    void TrimAll();
    // The users whose conversations the trims emptied.
    QStringList Emptied();
    bool IsKept(const Entry& entry) const;
    // Removes the record and the texts and times no other record holds.
    void Drop(const Entry& entry);
    void OnRecordRemoved(const Item& record);
    void Forget();

    std::unordered_map<const ItemRecord*, Kept> m_kept;
    std::map<QByteArray, Conversation> m_conversations;
    // Every record, oldest first; entries of records gone may stay behind
    // until they outnumber the records kept.
    std::deque<Entry> m_order;
    int m_count = 0;
    qint64 m_bytes = 0;
    quint64 m_nextSerial = 1;
    // Conversations emptied while this store removes records; they go when
    // it is done.
    bool m_trimming = false;
    QList<QByteArray> m_emptied;
};
