/*
 * Keeps copies of outgoing peer messages until a connection to their user takes them, with an
 * unsent_message item per copy whose key comes from the copy's address. Queue stores the copy
 * through Add, which enforces the per-user and overall bounds on peer-made messages, then records
 * user, send order and time on the item. Flush and Expire only remove items; the map entry and the
 * bounds' counts go in Erase, which OnItemRemoved calls for each removed item. Own requests are
 * stored and flushed the same way but never counted.
 */
#include "qtclient/peer/unsentmessagequeue.h"

#include "qtclient/peer/peeritems.h"

#include "qtclient/store/log.h"

using namespace PeerItems;

bool UnsentMessageQueue::Queue(const Item& user, const MemStream& message, Origin origin, qint64 nowMs,
                               const QString& nowText)
{
    // A refusal leaves no item and no map entry, so nothing needs undoing.
    const MemStream* key = Add(user.toQString(), message, nowMs, origin);
    if (!key)
        return false;
    const Item item = Store().GetType("unsent_message").CreateItem(Key(key));
    item.Relate(user);
    // The counter only grows, so later messages always sort after earlier ones.
    SetValue(item, "send_order", m_sendOrderCounter++);
    SetValue(item, "send_time", nowText);
    return true;
}

void UnsentMessageQueue::Flush(const Item& user, const std::function<bool(const MemStream&)>& write)
{
    const ItemSet queued = user.Related("unsent_message");
    if (queued.IsEmpty())
        return;
    // Flush writes in send_order, not in the set's order.
    const ItemList ordered = ItemSet::SortedByNumber(queued, "send_order", true);
    Log(kPeerMessengerArea, 1,
        QStringLiteral("Sending %1 pending peer messages to user %2").arg(ordered.size()).arg(user.toQString()), user);
    for (const Item& item : ordered) {
        const MemStream* message = Find(item.toPointer());
        // An item whose copy is no longer in the map is still removed, so it cannot block the
        // rest.
        if (message && !write(*message))
            return;
        item.Remove();
    }
}

void UnsentMessageQueue::Expire(qint64 nowMs, qint64 lifetimeMs)
{
    // Collected first: Erase, directly or through a removed item, changes m_unsent, which must not
    // change while it is iterated.
    std::vector<const MemStream*> stale;
    for (const auto& entry : m_unsent) {
        if (nowMs - entry.second->queuedAtMs >= lifetimeMs)
            stale.push_back(entry.first);
    }
    for (const MemStream* message : stale) {
        // With its item gone, the copy is erased directly; otherwise removing the item erases it.
        if (const Item item = Store().GetType("unsent_message").FindItem(Key(message)))
            item.Remove();
        else
            Erase(message);
    }
}

void UnsentMessageQueue::OnItemRemoved(const Item& item)
{
    Erase(item.toPointer());
}

const MemStream* UnsentMessageQueue::Add(const QString& user, const MemStream& message, qint64 nowMs, Origin origin)
{
    const qint64 size = message.size();
    const bool bounded = origin == Origin::Peer;
    if (bounded) {
        const Share held = m_shares.value(user);
        // Example: a user holding 8,000,000 bytes who is sent 500,000 more exceeds 8 << 20 =
        // 8,388,608 and is refused, whatever the overall totals.
        if (held.messages >= kMaxMessagesPerUser || held.bytes + size > kMaxBytesPerUser ||
            m_bounded.messages >= kMaxMessages || m_bounded.bytes + size > kMaxBytes)
            return nullptr;
    }
    auto queued = std::make_unique<QueuedMessage>();
    queued->user = user;
    queued->message = message;
    queued->queuedAtMs = nowMs;
    queued->bounded = bounded;
    // The copy's address is the key; the unique_ptr keeps it fixed while the map rehashes.
    const MemStream* key = &queued->message;
    m_unsent.emplace(key, std::move(queued));
    if (bounded) {
        Share& share = m_shares[user];
        ++share.messages;
        share.bytes += size;
        ++m_bounded.messages;
        m_bounded.bytes += size;
    }
    return key;
}

const MemStream* UnsentMessageQueue::Find(const void* name) const
{
    const auto it = m_unsent.find(static_cast<const MemStream*>(name));
    return it == m_unsent.end() ? nullptr : &it->second->message;
}

void UnsentMessageQueue::Erase(const void* name)
{
    const auto it = m_unsent.find(static_cast<const MemStream*>(name));
    if (it == m_unsent.end())
        return;
    if (it->second->bounded) {
        const qint64 size = it->second->message.size();
        --m_bounded.messages;
        m_bounded.bytes -= size;
        const auto share = m_shares.find(it->second->user);
        if (share != m_shares.end()) {
            share->bytes -= size;
            // A user's share is dropped once its last counted message goes, so m_shares holds only
            // users with counted messages.
            if (--share->messages <= 0)
                m_shares.erase(share);
        }
    }
    m_unsent.erase(it);
}
