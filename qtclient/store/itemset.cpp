/*
 * Keeps an ordered set of item handles in a vector sorted by record serial, kept sorted lazily.
 * Insert and the builders may leave the vector dirty, and every reader calls Normalize first,
 * which drops nulls, sorts and removes duplicates. Union, intersection and difference merge the
 * normalized vectors, or switch to binary searches when one side is much smaller. Relation queries
 * walk each record's index entries and partner sets, looking type names up in
 * DataStore::Instance(). Results go through FromSorted when the walk keeps set order, and through
 * FromUnsorted when it may not.
 */
#include "qtclient/store/itemset.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/decodetext.h"
#include "qtclient/store/itemrecord.h"
#include "qtclient/store/type.h"

#include <algorithm>
#include <iterator>

namespace {

// Identity order is record serial; it reads record(), so it must only compare non-null handles.
bool Less(const Item& a, const Item& b)
{
    return a.record()->serial < b.record()->serial;
}

// Whether any partner of the record, of any type, is in the set.
bool HasPartnerIn(const ItemRecord* r, const ItemSet& set)
{
    // Looks through every index entry of the record and stops at the first partner found in set;
    // each test is a binary search in set.
    for (const IndexEntry& e : r->index)
        if (e.partners.Any([&set](ItemRecord* p) { return set.Contains(Item(p)); }))
            return true;
    return false;
}

// Orders (key, member) pairs by key, ties in set order, and lists the members:
// ascending, or the ascending list reversed.
template <typename Key>
ItemList SortedList(std::vector<std::pair<Key, Item>>& keyed, bool ascending)
{
    // keyed was filled in set order, so stable_sort keeps that order among equal keys. The
    // reversal below also reverses ties: keys (5,A),(3,B),(5,C) give B,A,C ascending and C,A,B
    // descending.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const std::pair<Key, Item>& a, const std::pair<Key, Item>& b) { return a.first < b.first; });
    ItemList list;
    list.reserve(keyed.size());
    for (const auto& entry : keyed)
        list.push_back(entry.second);
    if (!ascending)
        std::reverse(list.begin(), list.end());
    return list;
}

QString TextKey(const QByteArray& bytes, bool caseSensitive)
{
    QString text = DecodeText(bytes);
    return caseSensitive ? text : text.toLower();
}

} // namespace

// The list may be unordered or hold nulls and duplicates, so the set starts dirty.
ItemSet::ItemSet(std::initializer_list<Item> items) : m_items(items), m_dirty(true) {}

void ItemSet::Normalize() const
{
    if (!m_dirty)
        return;
    // Nulls go first so that Less only ever sees real handles during the sort.
    m_items.erase(std::remove(m_items.begin(), m_items.end(), Item()), m_items.end());
    std::sort(m_items.begin(), m_items.end(), Less);
    // After sorting, equal handles sit next to each other, so unique leaves one of each.
    m_items.erase(std::unique(m_items.begin(), m_items.end()), m_items.end());
    m_dirty = false;
}

// Nothing is checked and the set stays clean, so the caller must pass handles already in serial
// order, with no nulls and no duplicates.
ItemSet ItemSet::FromSorted(std::vector<Item> items)
{
    ItemSet set;
    set.m_items = std::move(items);
    return set;
}

ItemSet ItemSet::FromUnsorted(std::vector<Item> items)
{
    ItemSet set;
    set.m_items = std::move(items);
    set.m_dirty = true;
    return set;
}

void ItemSet::Insert(const Item& item)
{
    if (item.IsNull())
        return;
    if (!m_dirty) {
        // An item past the current last member keeps the vector sorted with a plain append.
        if (m_items.empty() || Less(m_items.back(), item)) {
            m_items.push_back(item);
            return;
        }
        // Small sets stay sorted; large ones sort once when next read.
        if (m_items.size() <= 64) {
            auto it = std::lower_bound(m_items.begin(), m_items.end(), item, Less);
            if (*it != item)
                m_items.insert(it, item);
            return;
        }
    }
    // Once dirty, every insert just appends; duplicates are dropped by the next Normalize.
    m_items.push_back(item);
    m_dirty = true;
}

void ItemSet::Erase(const Item& item)
{
    if (item.IsNull())
        return;
    // The binary search needs the sorted, duplicate-free vector.
    Normalize();
    auto it = std::lower_bound(m_items.begin(), m_items.end(), item, Less);
    if (it != m_items.end() && *it == item)
        m_items.erase(it);
}

bool ItemSet::Contains(const Item& item) const
{
    if (item.IsNull())
        return false;
    Normalize();
    auto it = std::lower_bound(m_items.begin(), m_items.end(), item, Less);
    return it != m_items.end() && *it == item;
}

int ItemSet::Size() const
{
    Normalize();
    return int(m_items.size());
}

bool ItemSet::IsEmpty() const
{
    Normalize();
    return m_items.empty();
}

void ItemSet::Clear()
{
    // An empty vector is already normalized, so the flag can be cleared.
    m_items.clear();
    m_dirty = false;
}

Item ItemSet::First() const
{
    Normalize();
    return m_items.empty() ? Item() : m_items.front();
}

ItemSet::const_iterator ItemSet::begin() const
{
    Normalize();
    return m_items.cbegin();
}

ItemSet::const_iterator ItemSet::end() const
{
    Normalize();
    return m_items.cend();
}

bool ItemSet::operator==(const ItemSet& other) const
{
    Normalize();
    other.Normalize();
    // Both sides are normalized, so equal sets have identical vectors.
    return m_items == other.m_items;
}

std::vector<Item> ItemSet::ToVector() const
{
    Normalize();
    return m_items;
}

ItemSet ItemSet::AllOfType(const ItemKey& typeName)
{
    return DataStore::Instance().GetType(typeName).AllItems();
}

ItemSet ItemSet::FindItem(const ItemKey& typeName, const ItemKey& key)
{
    ItemSet set;
    set.Insert(DataStore::Instance().GetType(typeName).FindItem(key));
    return set;
}

void ItemSet::Add(const ItemSet& other)
{
    Normalize();
    other.Normalize();
    if (other.m_items.empty())
        return;
    // When every member of other follows every member here, concatenation stays sorted. Example:
    // {1,4} plus {6,8}.
    if (m_items.empty() || Less(m_items.back(), other.m_items.front())) {
        m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end());
        return;
    }
    std::vector<Item> merged;
    merged.reserve(m_items.size() + other.m_items.size());
    // set_union keeps one copy of a member found on both sides.
    std::set_union(m_items.begin(), m_items.end(), other.m_items.begin(), other.m_items.end(),
                   std::back_inserter(merged), Less);
    m_items.swap(merged);
}

void ItemSet::Subtract(const ItemSet& other)
{
    *this = Difference(*this, other);
}

ItemSet ItemSet::Intersection(const ItemSet& a, const ItemSet& b)
{
    a.Normalize();
    b.Normalize();
    std::vector<Item> result;
    // A much smaller side is searched member by member; otherwise merge.
    const ItemSet& small = a.m_items.size() <= b.m_items.size() ? a : b;
    const ItemSet& large = &small == &a ? b : a;
    // Searching costs about small·log(large) against a merge over both. Example: 10 against 200
    // gives 160 < 200, so it searches; 20 against 200 gives 320, so it merges. Either way, result
    // follows set order.
    if (small.m_items.size() * 16 < large.m_items.size()) {
        for (const Item& item : small.m_items)
            if (large.Contains(item))
                result.push_back(item);
    } else {
        std::set_intersection(a.m_items.begin(), a.m_items.end(), b.m_items.begin(), b.m_items.end(),
                              std::back_inserter(result), Less);
    }
    return FromSorted(std::move(result));
}

ItemSet ItemSet::Difference(const ItemSet& a, const ItemSet& b)
{
    a.Normalize();
    b.Normalize();
    std::vector<Item> result;
    // Only a much smaller a is searched member by member; otherwise the sorted vectors are merged.
    if (a.m_items.size() * 16 < b.m_items.size()) {
        for (const Item& item : a.m_items)
            if (!b.Contains(item))
                result.push_back(item);
    } else {
        std::set_difference(a.m_items.begin(), a.m_items.end(), b.m_items.begin(), b.m_items.end(),
                            std::back_inserter(result), Less);
    }
    return FromSorted(std::move(result));
}

ItemSet ItemSet::RelatedTo(const ItemSet& a, const ItemSet& b)
{
    a.Normalize();
    b.Normalize();
    std::vector<Item> result;
    // Testing each member of a keeps a's order, so the result is already sorted.
    if (a.m_items.size() < b.m_items.size()) {
        for (const Item& item : a.m_items)
            if (HasPartnerIn(item.record(), b))
                result.push_back(item);
        return FromSorted(std::move(result));
    }
    // Walk b: each partner of a member of b that is in a belongs to the result.
    for (const Item& item : b.m_items) {
        for (const IndexEntry& e : item.record()->index) {
            e.partners.ForEach([&](ItemRecord* p) {
                if (a.Contains(Item(p)))
                    result.push_back(Item(p));
            });
        }
    }
    // Several members of b can reach the same partner, and in any order, so the result is
    // deduplicated and sorted.
    return FromUnsorted(std::move(result));
}

ItemSet ItemSet::NotRelatedTo(const ItemSet& a, const ItemSet& b)
{
    a.Normalize();
    // b is not normalized here, but each Contains call inside HasPartnerIn normalizes it.
    std::vector<Item> result;
    for (const Item& item : a.m_items)
        if (!HasPartnerIn(item.record(), b))
            result.push_back(item);
    return FromSorted(std::move(result));
}

ItemSet ItemSet::RelatedToItem(const ItemSet& set, const Item& item)
{
    if (item.IsNull())
        return ItemSet();
    set.Normalize();
    std::vector<Item> result;
    for (const Item& member : set.m_items)
        if (member.IsRelatedTo(item))
            result.push_back(member);
    return FromSorted(std::move(result));
}

ItemSet ItemSet::NotRelatedToItem(const ItemSet& set, const Item& item)
{
    // A null item relates to nothing, so a copy of the whole set is the answer.
    if (item.IsNull())
        return set;
    set.Normalize();
    std::vector<Item> result;
    for (const Item& member : set.m_items)
        if (!member.IsRelatedTo(item))
            result.push_back(member);
    return FromSorted(std::move(result));
}

ItemSet ItemSet::HavingRelated(const ItemSet& set, const ItemKey& typeName)
{
    const Type& type = DataStore::Instance().GetType(typeName);
    set.Normalize();
    std::vector<Item> result;
    for (const Item& member : set.m_items)
        if (member.record()->Find(&type))
            result.push_back(member);
    return FromSorted(std::move(result));
}

ItemSet ItemSet::LackingRelated(const ItemSet& set, const ItemKey& typeName)
{
    const Type& type = DataStore::Instance().GetType(typeName);
    set.Normalize();
    std::vector<Item> result;
    for (const Item& member : set.m_items)
        if (!member.record()->Find(&type))
            result.push_back(member);
    return FromSorted(std::move(result));
}

ItemSet ItemSet::HavingValue(const ItemSet& set, const ItemKey& typeName, const ItemKey& key)
{
    // FindItem gives a null item when the value does not exist. RelatedToItem then returns empty
    // and NotRelatedToItem returns the whole set.
    const Item value = DataStore::Instance().GetType(typeName).FindItem(key);
    return RelatedToItem(set, value);
}

ItemSet ItemSet::LackingValue(const ItemSet& set, const ItemKey& typeName, const ItemKey& key)
{
    const Item value = DataStore::Instance().GetType(typeName).FindItem(key);
    return NotRelatedToItem(set, value);
}

ItemSet ItemSet::Related(const ItemSet& set, const ItemKey& typeName)
{
    // Checked before GetType, so an empty set returns without looking the type up.
    if (set.IsEmpty())
        return ItemSet();
    Type& type = DataStore::Instance().GetType(typeName);
    set.Normalize();
    std::vector<Item> result;
    for (const Item& member : set.m_items) {
        // The returned relation is unused; the partners come from Find below.
        member.record()->type->GetRelation(type);
        if (const PartnerSet* partners = member.record()->Find(&type))
            partners->ForEach([&result](ItemRecord* p) { result.push_back(Item(p)); });
    }
    // With several members, partners can repeat and interleave, so the result goes through
    // FromUnsorted to be sorted and deduplicated.
    if (set.m_items.size() == 1)
        return FromSorted(std::move(result));
    return FromUnsorted(std::move(result));
}

qint64 ItemSet::CountRelated(const ItemSet& set, const ItemKey& typeName)
{
    const Type& type = DataStore::Instance().GetType(typeName);
    set.Normalize();
    qint64 count = 0;
    for (const Item& member : set.m_items) {
        member.record()->type->GetRelation(type);
        if (const PartnerSet* partners = member.record()->Find(&type))
            count += partners->Size();
    }
    return count;
}

ItemList ItemSet::SortedByNumber(const ItemSet& set, const ItemKey& attributeTypeName, bool ascending)
{
    const Type& type = DataStore::Instance().GetType(attributeTypeName);
    set.Normalize();
    std::vector<std::pair<qint64, Item>> keyed;
    keyed.reserve(set.m_items.size());
    for (const Item& member : set.m_items)
        if (const PartnerSet* partners = member.record()->Find(&type))
            keyed.emplace_back(partners->First()->name.toLongLong(nullptr, 10), member);
    return SortedList(keyed, ascending);
}

ItemList ItemSet::SortedByName(const ItemSet& set, bool ascending, bool caseSensitive)
{
    set.Normalize();
    std::vector<std::pair<QString, Item>> keyed;
    keyed.reserve(set.m_items.size());
    for (const Item& member : set.m_items)
        keyed.emplace_back(TextKey(member.record()->name, caseSensitive), member);
    return SortedList(keyed, ascending);
}

ItemList ItemSet::SortedByText(const ItemSet& set, const ItemKey& attributeTypeName, bool ascending, bool caseSensitive)
{
    const Type& type = DataStore::Instance().GetType(attributeTypeName);
    set.Normalize();
    std::vector<std::pair<QString, Item>> keyed;
    keyed.reserve(set.m_items.size());
    for (const Item& member : set.m_items)
        if (const PartnerSet* partners = member.record()->Find(&type))
            keyed.emplace_back(TextKey(partners->First()->name, caseSensitive), member);
    return SortedList(keyed, ascending);
}

void ItemSet::RemoveItems(const ItemSet& set)
{
    DataStore& store = DataStore::Instance();
    // The pass object lives until the function returns, covering the whole walk.
    DataStore::Pass pass(store);
    // The walk uses a copy of the members, so changes to the store during the walk do not affect
    // which items are visited.
    const std::vector<Item> members = set.ToVector();
    for (const Item& member : members)
        member.Remove(); // a member already removed is skipped
}

void ItemSet::ClearRelated(const ItemSet& set, const ItemKey& typeName)
{
    DataStore& store = DataStore::Instance();
    // The type name is resolved before the pass begins; the result is unused.
    store.GetType(typeName);
    DataStore::Pass pass(store);
    const std::vector<Item> members = set.ToVector();
    for (const Item& member : members)
        if (member.IsAlive())
            member.ClearRelated(typeName);
}
