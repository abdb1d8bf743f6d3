// UnsentMessageQueue: the peer messages waiting for a messaging connection to
// their user. Each queued message is a copy sharing the caller's bytes; its
// address names the unsent_message item that records the user, the order and
// the time in the item store, so the store can list and remove them like any
// item. The queue makes those items and leaves them, in the order queued,
// when a connection takes the messages or they expire.
//
// What peers make the client send is bounded for each user and for all users
// together, in messages and in bytes: anyone on the network can make the
// client answer a search of theirs, under any name, and each answer waits
// here until the searcher's client is reached or five minutes have passed.
// The user's own requests (the download queue's queue requests) wait outside
// these bounds: the user's own queue bounds them, and a folder of thousands
// of files from a user not yet connected must not lose its overflow.
#pragma once

#include "qtclient/store/memstream.h"

#include <QHash>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class Item;

class UnsentMessageQueue {
public:
    static constexpr int kMaxMessagesPerUser = 2000;
    static constexpr qint64 kMaxBytesPerUser = 8 << 20;
    static constexpr int kMaxMessages = 10000;
    static constexpr qint64 kMaxBytes = 32 << 20;

    // Who made the client send a message: a peer (answers, search results
    // and the like) or the user's own download queue.
    enum class Origin { Peer, OwnRequest };

    // Queues a copy of the message for the user (item given), stamped with
    // the monotonic time and, in its item, the local time's text; false when
    // a peer's message finds no room in the user's share of the queue or in
    // the whole queue.
    bool Queue(const Item& user, const MemStream& message, Origin origin, qint64 nowMs, const QString& nowText);
    // Writes the user's queued messages in the order queued, each leaving
    // the queue once written; stops at the first write that fails, which
    // keeps that message and the rest.
    void Flush(const Item& user, const std::function<bool(const MemStream&)>& write);
    // The housekeeping pass: the messages queued lifetimeMs or longer go.
    void Expire(qint64 nowMs, qint64 lifetimeMs);
    // An unsent_message item was removed, by whoever: its message goes too.
    void OnItemRemoved(const Item& item);

    // Messages and bytes queued that count toward the bounds, for everyone.
    int Count() const { return m_bounded.messages; }
    qint64 Bytes() const { return m_bounded.bytes; }

private:
    struct QueuedMessage {
        QString user;
        MemStream message;
        qint64 queuedAtMs = 0;
        bool bounded = true;
    };
    struct Share {
        int messages = 0;
        qint64 bytes = 0;
    };

    // The copy queued for the user, naming its item; nullptr when there is
    // no room for it.
    const MemStream* Add(const QString& user, const MemStream& message, qint64 nowMs, Origin origin);
    const MemStream* Find(const void* name) const;
    void Erase(const void* name);

    int m_sendOrderCounter = 0;
    std::unordered_map<const MemStream*, std::unique_ptr<QueuedMessage>> m_unsent;
    // What counts toward the bounds: for everyone, and for each user with
    // such messages queued.
    Share m_bounded;
    QHash<QString, Share> m_shares;
};
