#include "qtclient/peer/unsentmessagequeue.h"

const MemStream* UnsentMessageQueue::Add(const MemStream& message, qint64 nowMs)
{
    auto queued = std::make_unique<QueuedMessage>();
    queued->message = message;
    queued->queuedAtMs = nowMs;
    const MemStream* key = &queued->message;
    m_unsent.emplace(key, std::move(queued));
    return key;
}

const MemStream* UnsentMessageQueue::Find(const void* name) const
{
    const auto it = m_unsent.find(static_cast<const MemStream*>(name));
    return it == m_unsent.end() ? nullptr : &it->second->message;
}

void UnsentMessageQueue::Erase(const void* name)
{
    m_unsent.erase(static_cast<const MemStream*>(name));
}

std::vector<const MemStream*> UnsentMessageQueue::Expired(const std::function<qint64()>& nowMs, qint64 lifetimeMs) const
{
    std::vector<const MemStream*> stale;
    for (const auto& entry : m_unsent) {
        if (nowMs() - entry.second->queuedAtMs >= lifetimeMs)
            stale.push_back(entry.first);
    }
    return stale;
}
