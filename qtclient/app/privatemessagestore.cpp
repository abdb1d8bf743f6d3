#include "qtclient/app/privatemessagestore.h"

#include "qtclient/store/datasaver.h"
#include "qtclient/store/datastore.h"
#include "qtclient/store/eventhandler.h"
#include "qtclient/store/itemset.h"
#include "qtclient/store/type.h"

#include <QDateTime>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace {

// The text's UTF-8 bytes as the store keeps them: up to the first NUL.
QByteArray StoredBytes(const QString& text)
{
    return ItemKey(text).bytes();
}

} // namespace

PrivateMessageStore::PrivateMessageStore()
{
    DataStore& store = DataStore::Instance();
    Type& message = store.CreateType("private_message", TypeKind::Entity, true);
    Type& time = store.CreateType("private_message_time", TypeKind::Value, true);
    Type& text = store.CreateType("private_message_text", TypeKind::Value, true);
    Type& direction = store.CreateType("private_message_direction", TypeKind::Value, true);
    Type& node = store.CreateType("message_list_node", TypeKind::Entity, true);
    message.Relate(time, 1, 0);
    message.Relate(text, 1, 0);
    message.Relate(direction, 1, 0);
    message.Relate(store["user"], 1, 0);
    store["user"].Relate(node, 0, 0);
    DataSaver* saver = DataSaver::Instance();
    saver->AddPersistentType("private_message");
    saver->AddPersistentRelation("private_message_time", "private_message");
    saver->AddPersistentRelation("private_message_text", "private_message");
    saver->AddPersistentType("private_message_direction");
    saver->AddPersistentRelation("user", "private_message");
    // Whoever removes a record (the message list, a clean-up), it no longer
    // counts.
    message.itemRemovedHandlers.Insert(
        new EventHandler<PrivateMessageStore, Item>(this, &PrivateMessageStore::OnRecordRemoved));
}

PrivateMessageStore::~PrivateMessageStore() = default;

Item PrivateMessageStore::StoreReceived(const QString& user, const QString& text, time_t time)
{
    return Store(user, text, QString::number(qint32(time)), "from");
}

Item PrivateMessageStore::StoreSent(const QString& user, const QString& text)
{
    return Store(user, text, QString::number(quint32(QDateTime::currentSecsSinceEpoch())), "to");
}

Item PrivateMessageStore::Store(const QString& user, QString text, const QString& time, const char* direction)
{
    // A record with no user would list a conversation with nobody.
    if (user.isEmpty())
        return Item();
    // A text longer than a whole conversation may hold keeps its beginning,
    // cut where a character ends.
    QByteArray bytes = StoredBytes(text);
    if (bytes.size() > kMaxBytesPerUser) {
        int end = int(kMaxBytesPerUser);
        while (end > 0 && (uchar(bytes.at(end)) & 0xC0) == 0x80)
            --end;
        bytes.truncate(end);
        text = QString::fromUtf8(bytes);
    }
    DataStore& store = DataStore::Instance();
    const Item record = store["private_message"].NewItem();
    const Item userItem = store["user"][user];
    record.Relate(userItem);
    record.Relate(store["private_message_time"][time]);
    record.Relate(store["private_message_text"][text]);
    record.Relate(store["private_message_direction"][direction]);
    Track(record);
    // The new record is the newest of its conversation and of all, and
    // within both byte bounds: it stays.
    TrimConversation(m_conversations[userItem.toByteArray()]);
    TrimAll();
    const QStringList emptied = Emptied();
    emit MessageStored(record);
    for (const QString& gone : emptied)
        emit ConversationDropped(gone);
    return record;
}

void PrivateMessageStore::Track(const Item& record)
{
    const Item text = record.Get("private_message_text");
    const QByteArray user = record.Get("user").toByteArray();
    const qint64 bytes = text ? text.toByteArray().size() : 0;
    const Entry entry{m_nextSerial++, record.record()};
    m_kept[entry.record] = Kept{entry.serial, user, bytes};
    Conversation& conversation = m_conversations[user];
    conversation.order.push_back(entry);
    ++conversation.count;
    conversation.bytes += bytes;
    m_order.push_back(entry);
    ++m_count;
    m_bytes += bytes;
}

bool PrivateMessageStore::IsKept(const Entry& entry) const
{
    const auto found = m_kept.find(entry.record);
    return found != m_kept.end() && found->second.serial == entry.serial;
}

void PrivateMessageStore::TrimConversation(Conversation& conversation)
{
    m_trimming = true;
    while ((conversation.count > kMaxMessagesPerUser || conversation.bytes > kMaxBytesPerUser) &&
           !conversation.order.empty()) {
        const Entry oldest = conversation.order.front();
        conversation.order.pop_front();
        if (IsKept(oldest))
            Drop(oldest);
    }
    m_trimming = false;
}

void PrivateMessageStore::TrimAll()
{
    m_trimming = true;
    while ((m_count > kMaxMessages || m_bytes > kMaxBytes) && !m_order.empty()) {
        const Entry oldest = m_order.front();
        m_order.pop_front();
        const auto found = m_kept.find(oldest.record);
        if (found == m_kept.end() || found->second.serial != oldest.serial)
            continue; // gone already
        const QByteArray user = found->second.user;
        Drop(oldest);
        // It was its conversation's oldest record.
        const auto conversation = m_conversations.find(user);
        if (conversation != m_conversations.end()) {
            std::deque<Entry>& order = conversation->second.order;
            while (!order.empty() && !IsKept(order.front()))
                order.pop_front();
        }
    }
    m_trimming = false;
    // A conversation's trim leaves its entries behind here.
    if (m_order.size() > 2 * size_t(m_count) + 64) {
        std::deque<Entry> kept;
        for (const Entry& entry : m_order)
            if (IsKept(entry))
                kept.push_back(entry);
        m_order.swap(kept);
    }
}

QStringList PrivateMessageStore::Emptied()
{
    QStringList users;
    for (const QByteArray& user : std::exchange(m_emptied, {})) {
        const auto conversation = m_conversations.find(user);
        if (conversation == m_conversations.end() || conversation->second.count > 0)
            continue;
        m_conversations.erase(conversation);
        users.append(QString::fromUtf8(user));
    }
    return users;
}

void PrivateMessageStore::Drop(const Entry& entry)
{
    DataStore& store = DataStore::Instance();
    DataStore::Pass pass(store);
    const Item record(entry.record);
    const Type& messages = record.GetType();
    // A text or time that no other record holds goes with the record: a
    // flood's texts are not left for the next clean-up.
    const Item values[] = {record.Get("private_message_text"), record.Get("private_message_time")};
    record.Remove();
    for (const Item& value : values)
        if (value && value.IsAlive() && !value.HasRelatedOfType(messages))
            value.Remove();
}

void PrivateMessageStore::OnRecordRemoved(const Item& record)
{
    const auto found = m_kept.find(record.record());
    if (found == m_kept.end())
        return;
    const Kept kept = found->second;
    m_kept.erase(found);
    --m_count;
    m_bytes -= kept.bytes;
    const auto conversation = m_conversations.find(kept.user);
    if (conversation == m_conversations.end())
        return;
    --conversation->second.count;
    conversation->second.bytes -= kept.bytes;
    if (conversation->second.count > 0)
        return;
    // Emptied from outside (the user removed the conversation): it goes at
    // once; emptied by a trim: when the trim is done.
    if (m_trimming)
        m_emptied.append(kept.user);
    else
        m_conversations.erase(conversation);
}

void PrivateMessageStore::Forget()
{
    m_kept.clear();
    m_conversations.clear();
    m_order.clear();
    m_emptied.clear();
    m_count = 0;
    m_bytes = 0;
}

void PrivateMessageStore::TakeLoadedRecords()
{
    Forget();
    Type* type = DataStore::Instance().FindType("private_message");
    if (!type)
        return;
    const Type& timeType = DataStore::Instance().GetType("private_message_time");
    // Oldest first by time, as a chat tab replays them; records of the same
    // second, and those without a time (which nothing shows) before all
    // others, in the order they were made.
    std::vector<std::pair<qint64, Item>> records;
    for (const Item& record : type->AllItems()) {
        const Item time = record.Get(timeType);
        records.emplace_back(time ? time.toLongLong() : std::numeric_limits<qint64>::min(), record);
    }
    std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& record : records)
        Track(record.second);

    for (auto& entry : m_conversations)
        TrimConversation(entry.second);
    TrimAll();
    // Nothing shows the records yet: there is no one to tell.
    Emptied();
}
