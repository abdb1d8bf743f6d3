// UnsentMessageQueue: the peer messages waiting for a messaging connection to
// their user. Each queued message is a copy sharing the caller's bytes; its
// address names the unsent_message item that records the user and the order
// in the item store, so the store can list and remove them like any item.
#pragma once

#include "qtclient/store/memstream.h"

#include <QtGlobal>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class UnsentMessageQueue {
public:
    // Queues a copy of the message, stamped with the monotonic time; returns
    // the address that names it.
    const MemStream* Add(const MemStream& message, qint64 nowMs);
    // The queued message of that name, or nullptr.
    const MemStream* Find(const void* name) const;
    void Erase(const void* name);
    // The names of the messages queued for lifetimeMs or longer.
    std::vector<const MemStream*> Expired(const std::function<qint64()>& nowMs, qint64 lifetimeMs) const;
    // The next number of the order in which messages were queued.
    int NextSendOrder() { return m_sendOrderCounter++; }

private:
    struct QueuedMessage {
        MemStream message;
        qint64 queuedAtMs = 0;
    };

    int m_sendOrderCounter = 0;
    std::unordered_map<const MemStream*, std::unique_ptr<QueuedMessage>> m_unsent;
};
