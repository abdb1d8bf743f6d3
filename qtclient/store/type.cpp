/*
 * Keeps one item type's items and its declared relations to other types. Items live in a
 * RecordTable looked up by name bytes and hash, and also in a list linked through `next` in
 * creation order, which AllItems, RemoveAllItems, RelationCount and the destructor walk. Relate
 * writes the cardinality into both types' maps and short lists and then notifies the store's
 * types-related listeners. NewItem numbers items from a per-type counter and uses
 * m_highestNamedNumber, which CreateItem raises, to skip look-ups. Warm spreads cache loads over
 * staged calls that share a WarmState.
 */
#include "qtclient/store/type.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/itemrecord.h"

#include <algorithm>
#include <charconv>
#include <limits>

// Ordering by serial makes a RelationMap iterate in the order the types were made, not by address.
bool TypeLess::operator()(const Type* a, const Type* b) const
{
    return a->m_serial < b->m_serial;
}

Type::Type(DataStore* store, const QByteArray& name, TypeKind kind, bool autoCreate, quint64 serial)
    : m_store(store), m_name(name), m_kind(kind), m_autoCreate(autoCreate), m_serial(serial)
{}

Type::~Type()
{
    // Only at the store's end: nobody is notified.
    ItemRecord* r = m_first;
    while (r) {
        // `next` is read first because the record is destroyed on the following line.
        ItemRecord* next = r->next;
        r->~ItemRecord(); // its room goes with the store's record pool
        r = next;
    }
}

void Type::Relate(Type& other, int manyA, int manyB)
{
    // Only this side's map is checked; both maps are written below, so a pair declared from either
    // side is caught here.
    if (m_relations.count(&other))
        throw new AlreadyRelatedException();
    m_relations[&other] = Cardinality{manyA, manyB};
    // For a type related to itself this second write is the one kept.
    other.m_relations[this] = Cardinality{manyB, manyA};
    // This copy is read after both map writes, so Relate(self, 1, 0) stores {0, 1} in the list as
    // well as in the map.
    m_relationList.emplace_back(&other, m_relations[&other]);
    // A self-relation gets one list entry, not two.
    if (&other != this)
        other.m_relationList.emplace_back(this, other.m_relations[this]);
    // Listeners run only after both sides are filed, so they can query the relation from either
    // type.
    m_store->Notify(m_store->typesRelatedHandlers, TypeRelationInfo{this, &other, manyA, manyB});
}

void Type::RelateByName(const ItemKey& otherTypeName, int manyA, int manyB)
{
    Relate(m_store->GetType(otherTypeName), manyA, manyB);
}

Cardinality Type::GetRelation(const Type& other) const
{
    // Linear scan over the list kept alongside the map.
    for (const auto& relation : m_relationList)
        if (relation.first == &other)
            return relation.second;
    throw new NotRelatedException();
}

bool Type::HasRelation(const Type& other) const
{
    // The map's key is a non-const Type*; count only compares it.
    return m_relations.count(const_cast<Type*>(&other)) != 0;
}

RelationMap Type::GetRelations() const
{
    // Returns a copy, not a view of the live map.
    return m_relations;
}

Item Type::FindItem(const ItemKey& name) const
{
    return Item(m_items.Find(name.bytes()));
}

Item Type::FindBytes(std::string_view name, quint64 hash) const
{
    return Item(m_items.Find(name, hash));
}

Item Type::CreateItem(const ItemKey& name)
{
    const QByteArray& bytes = name.bytes();
    // The name is hashed once here and handed to the private overload.
    return CreateItem(bytes, RecordTable::Hash({bytes.constData(), size_t(bytes.size())}));
}

Item Type::CreateItem(const QByteArray& bytes, quint64 hash)
{
    const std::string_view view(bytes.constData(), size_t(bytes.size()));
    // An existing name returns its item and leaves the number bookkeeping untouched.
    if (ItemRecord* r = m_items.Find(view, hash))
        return Item(r);
    // A name NewItem could give: a decimal number without a leading zero.
    if (!bytes.isEmpty() && bytes.at(0) >= '1' && bytes.at(0) <= '9' &&
        std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // Parsed directly: a scan makes a million size items, and the
        // locale-aware parse costs ten times as much. Too large a number
        // counts as the largest.
        long long number = 0;
        const char* const end = bytes.constData() + bytes.size();
        const std::from_chars_result parsed = std::from_chars(bytes.constData(), end, number);
        // Example: "12" gives 12, and the highest becomes max(old, 12). A name of 20 nines fails
        // with result_out_of_range, so the highest becomes the qint64 maximum and NewItem looks up
        // every name from then on.
        const bool ok = parsed.ec == std::errc() && parsed.ptr == end;
        m_highestNamedNumber = std::max(m_highestNamedNumber, ok ? qint64(number) : std::numeric_limits<qint64>::max());
    }
    return Item(m_store->CreateItemRecord(*this, bytes, hash));
}

Item Type::GetItem(const ItemKey& name)
{
    // Without autoCreate this can return a null Item.
    return m_autoCreate ? CreateItem(name) : FindItem(name);
}

Item Type::GetItem(const ItemKey& name, quint64 hash)
{
    const QByteArray& bytes = name.bytes();
    if (m_autoCreate)
        return CreateItem(bytes, hash);
    return Item(m_items.Find(std::string_view(bytes.constData(), size_t(bytes.size())), hash));
}

Item Type::NewItem()
{
    QByteArray name;
    for (;;) {
        // The counter moves even past a taken name, so no number is tried twice.
        const qint64 n = m_nextNumber++;
        name = ItemKey::DecimalBytes(n);
        // Example: highest 5, counter 3. Numbers 3, 4 and 5 are looked up, and 6 is taken without
        // a look-up.
        if (n > m_highestNamedNumber || !m_items.Find(name))
            break;
    }
    // The record is made directly, not through CreateItem, so NewItem's own names never raise
    // m_highestNamedNumber; the counter has already moved past them.
    return Item(m_store->CreateItemRecord(*this, name, RecordTable::Hash({name.constData(), size_t(name.size())})));
}

void Type::Warm(const std::vector<std::string_view>& names, int level, WarmState& state, const Type* partnerType) const
{
    switch (level) {
    case 0: m_items.WarmSlots(names, state.hashes); return;
    case 1:
        state.found.clear();
        for (const quint64 hash : state.hashes) {
            // Only names present yield a record, so `found` can be shorter than `hashes` and is
            // not aligned with them.
            if (const ItemRecord* r = m_items.Probe(hash)) {
                __builtin_prefetch(r);
                // Both the first and the last byte are fetched, because one record may span two
                // cache lines.
                __builtin_prefetch(reinterpret_cast<const char*>(r) + sizeof(ItemRecord) - 1);
                state.found.push_back(r);
            }
        }
        return;
    case 2:
        for (const ItemRecord* r : state.found) {
            __builtin_prefetch(const_cast<QByteArray&>(r->name).data_ptr()); // reads no byte
            if (partnerType)
                if (const PartnerSet* set = r->Find(partnerType))
                    set->PrefetchAppend(0);
        }
        return;
    // Levels 3 and 4 ask PrefetchAppend for depths 1 and 2.
    default:
        if (partnerType)
            for (const ItemRecord* r : state.found)
                if (const PartnerSet* set = r->Find(partnerType))
                    set->PrefetchAppend(level - 2);
        return;
    }
}

void Type::WarmNewItems(qint64 ahead, int count) const
{
    // The names NewItem would give, as it formats them (ItemKey::DecimalBytes).
    const size_t n = size_t(std::max(count, 0));
    // 24 chars hold any qint64 in decimal, which needs at most 20 with the sign.
    constexpr size_t kDigits = 24;
    std::vector<char> digits(n * kDigits);
    std::vector<std::string_view> names;
    names.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        char* first = digits.data() + i * kDigits;
        // Example: counter 7, ahead 2, count 3 gives the names "9", "10" and "11".
        const std::to_chars_result end = std::to_chars(first, first + kDigits, m_nextNumber + ahead + qint64(i));
        names.emplace_back(first, size_t(end.ptr - first));
    }
    std::vector<quint64> hashes;
    // The hashes are thrown away; only the slot loads matter here.
    m_items.WarmSlots(names, hashes);
}

Item Type::FirstItem()
{
    return m_first ? Item(m_first) : NewItem();
}

ItemSet Type::AllItems() const
{
    std::vector<Item> items;
    // Reserving the table's size is enough for the list, which holds the same records.
    items.reserve(size_t(m_items.Size()));
    for (ItemRecord* r = m_first; r; r = r->next)
        items.push_back(Item(r));
    return ItemSet::FromSorted(std::move(items));
}

void Type::RemoveAllItems()
{
    // The Pass keeps the collected records readable while handlers remove items during the loop
    // below.
    DataStore::Pass pass(*m_store);
    // The list is copied first, because removing a record unlinks it from the chain being walked.
    std::vector<ItemRecord*> items;
    items.reserve(size_t(m_items.Size()));
    for (ItemRecord* r = m_first; r; r = r->next)
        items.push_back(r);
    for (ItemRecord* r : items)
        m_store->RemoveRecord(r); // skips items removed meanwhile
}

qint64 Type::RelationCount() const
{
    qint64 count = 0;
    for (ItemRecord* r = m_first; r; r = r->next)
        for (const IndexEntry& e : r->index)
            count += e.partners.Size();
    return count;
}
