// UnsentMessageQueue: the peer messages waiting for a messaging connection to
// their user. Each queued message is a copy sharing the caller's bytes; its
// address names the unsent_message item that records the user and the order
// in the item store, so the store can list and remove them like any item.
//
// What waits is bounded for each user and for all users together, in
// messages and in bytes: anyone on the network can make the client answer a
// search of theirs, under any name, and each answer waits here until the
// searcher's client is reached or five minutes have passed.
#pragma once

#include "qtclient/store/memstream.h"

#include <QHash>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class UnsentMessageQueue {
public:
    static constexpr int kMaxMessagesPerUser = 2000;
    static constexpr qint64 kMaxBytesPerUser = 8 << 20;
    static constexpr int kMaxMessages = 10000;
    static constexpr qint64 kMaxBytes = 32 << 20;

    // Queues a copy of the message for the user, stamped with the monotonic
    // time; returns the address that names it, or nullptr when the user's
    // share of the queue or the whole queue has no room for it.
    const MemStream* Add(const QString& user, const MemStream& message, qint64 nowMs);
    // The queued message of that name, or nullptr.
    const MemStream* Find(const void* name) const;
    void Erase(const void* name);
    // The names of the messages queued for lifetimeMs or longer.
    std::vector<const MemStream*> Expired(const std::function<qint64()>& nowMs, qint64 lifetimeMs) const;
    // The next number of the order in which messages were queued.
    int NextSendOrder() { return m_sendOrderCounter++; }
    // Messages and bytes queued, for everyone.
    int Count() const { return int(m_unsent.size()); }
    qint64 Bytes() const { return m_bytes; }

private:
    struct QueuedMessage {
        QString user;
        MemStream message;
        qint64 queuedAtMs = 0;
    };
    struct Share {
        int messages = 0;
        qint64 bytes = 0;
    };

    int m_sendOrderCounter = 0;
    std::unordered_map<const MemStream*, std::unique_ptr<QueuedMessage>> m_unsent;
    qint64 m_bytes = 0;
    // What each user with queued messages has queued.
    QHash<QString, Share> m_shares;
};
