/*
 * Item is a handle around a store record that may be null; most queries on a null handle return
 * empty, zero or false, and changes do nothing. Relation lookups go through the record's per-type
 * partner sets, and changes go through the owning DataStore. RelateAll and ClearRelated hold one
 * DataStore::Pass for the whole batch.
 */
#include "qtclient/store/item.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/decodetext.h"
#include "qtclient/store/itemrecord.h"
#include "qtclient/store/itemset.h"
#include "qtclient/store/type.h"

namespace {

// The store an operation on this handle belongs to; a null handle can only
// mean the current one.
DataStore& StoreOf(const ItemRecord* r)
{
    return r ? r->type->Store() : DataStore::Instance();
}

} // namespace

bool Item::operator<(const Item& other) const
{
    // Null handles sort first and compare equal among themselves; live handles order by their
    // record's serial.
    if (!m_record || !other.m_record)
        return !m_record && other.m_record;
    return m_record->serial < other.m_record->serial;
}

Type& Item::GetType() const
{
    return *m_record->type;
}

Item Item::Get(const ItemKey& typeName) const
{
    // The name is resolved before the null check, so an unknown type name fails the same way on a
    // null handle.
    Type& type = StoreOf(m_record).GetType(typeName);
    if (!m_record)
        return Item();
    const PartnerSet* partners = m_record->Find(&type);
    return Item(partners ? partners->First() : nullptr);
}

Item Item::Get(const Type& type) const
{
    if (!m_record)
        return Item();
    const PartnerSet* partners = m_record->Find(&type);
    return Item(partners ? partners->First() : nullptr);
}

bool Item::Has(const ItemKey& typeName) const
{
    Type& type = StoreOf(m_record).GetType(typeName);
    return HasRelatedOfType(type);
}

bool Item::HasRelatedOfType(const Type& type) const
{
    return m_record && m_record->Find(&type) != nullptr;
}

bool Item::HasNoRelations() const
{
    // An item with no relations has an empty index; a null handle counts as having none.
    return !m_record || m_record->index.empty();
}

bool Item::IsRelatedTo(const Item& other) const
{
    return m_record && other.m_record && m_record->IsRelatedTo(other.m_record);
}

int Item::CountRelated(const ItemKey& typeName) const
{
    Type& type = StoreOf(m_record).GetType(typeName);
    if (!m_record)
        return 0;
    m_record->type->GetRelation(type);
    const PartnerSet* partners = m_record->Find(&type);
    return partners ? partners->Size() : 0;
}

void Item::GetRelated(const ItemKey& typeName, ItemSet& result) const
{
    Type& type = StoreOf(m_record).GetType(typeName);
    if (!m_record) {
        result.Clear();
        return;
    }
    m_record->type->GetRelation(type);
    std::vector<Item> items;
    if (const PartnerSet* partners = m_record->Find(&type)) {
        items.reserve(size_t(partners->Size()));
        partners->ForEach([&items](ItemRecord* r) { items.push_back(Item(r)); });
    }
    result = ItemSet::FromSorted(std::move(items));
}

ItemSet Item::Related(const ItemKey& typeName) const
{
    ItemSet result;
    GetRelated(typeName, result);
    return result;
}

void Item::GetAllRelated(RelatedMap& result) const
{
    result.clear();
    for (const IndexEntry& e : m_record->index) {
        std::vector<Item> items;
        items.reserve(size_t(e.partners.Size()));
        e.partners.ForEach([&items](ItemRecord* r) { items.push_back(Item(r)); });
        result.emplace(e.type, ItemSet::FromSorted(std::move(items)));
    }
}

Item Item::FromKey(const ItemKey& typeName, const ItemKey& key)
{
    return DataStore::Instance().GetType(typeName).GetItem(key);
}

Item Item::FromKeyAttribute(const ItemKey& typeName, const ItemKey& key, const ItemKey& attributeTypeName)
{
    return FromKey(typeName, key).Get(attributeTypeName);
}

int Item::toInt() const
{
    // The name is parsed as base-10; a name that is not a number gives 0.
    return m_record ? m_record->name.toInt(nullptr, 10) : 0;
}

unsigned int Item::toUInt() const
{
    return m_record ? m_record->name.toUInt(nullptr, 10) : 0u;
}

qint64 Item::toLongLong() const
{
    return m_record ? m_record->name.toLongLong(nullptr, 10) : 0;
}

quint64 Item::toULongLong() const
{
    return m_record ? m_record->name.toULongLong(nullptr, 10) : 0;
}

void* Item::toPointer() const
{
    // Reads the pointer back from a name that holds its address in decimal.
    return reinterpret_cast<void*>(quintptr(toULongLong()));
}

QString Item::toQString() const
{
    // DecodeText picks UTF-8, the chosen code page or Latin-1.
    return m_record ? DecodeText(m_record->name) : QString();
}

std::string Item::toStdString() const
{
    return m_record ? m_record->name.toStdString() : std::string();
}

QByteArray Item::toByteArray() const
{
    return m_record ? m_record->name : QByteArray();
}

Item Item::Relate(const Item& other) const
{
    // No caller relates a null handle; doing nothing beats a crash.
    if (m_record && other.m_record)
        m_record->type->Store().RelateRecords(m_record, other.m_record);
    // Returning the partner allows chains such as a.Relate(b).Relate(c), which relates b to c.
    return other;
}

void Item::RelateAll(const ItemSet& items) const
{
    if (!m_record)
        return;
    DataStore& store = m_record->type->Store();
    // The Pass lives until the loop ends, so every relation below is made under the same one.
    DataStore::Pass pass(store);
    const std::vector<Item> members = items.ToVector();
    for (const Item& member : members)
        if (member.m_record->state == ItemRecord::Alive)
            store.RelateRecords(m_record, member.m_record);
}

Item Item::Unrelate(const Item& other) const
{
    if (m_record && other.m_record)
        m_record->type->Store().UnrelateRecords(m_record, other.m_record);
    return other;
}

void Item::ClearRelated(const ItemKey& typeName) const
{
    DataStore& store = StoreOf(m_record);
    Type& type = store.GetType(typeName);
    if (!m_record)
        return;
    const PartnerSet* partners = m_record->Find(&type);
    if (!partners)
        return;
    DataStore::Pass pass(store);
    // Unrelating takes partners out of the set being walked, so the loop runs over a copy and
    // skips partners that are no longer Alive when reached.
    std::vector<ItemRecord*> copy;
    partners->AppendTo(copy);
    for (ItemRecord* partner : copy)
        if (partner->state == ItemRecord::Alive)
            store.UnrelateRecords(m_record, partner);
}

Item Item::Ensure(const ItemKey& typeName) const
{
    DataStore& store = StoreOf(m_record);
    Type& type = store.GetType(typeName);
    // The type name is resolved even for a null handle, which then yields a null Item.
    return m_record ? Item(store.EnsureRecord(m_record, type)) : Item();
}

void Item::Remove() const
{
    if (m_record)
        m_record->type->Store().RemoveRecord(m_record);
}

bool Item::IsAlive() const
{
    return m_record && m_record->state == ItemRecord::Alive;
}
