// Item: a value handle to one item of the store.
//
// A handle is one pointer: cheap to copy, compared by identity, and possibly
// null. It does not keep its item alive; using a handle after its item was
// removed is a programming error. Read operations accept a null handle and
// give an empty result; changing operations do nothing with one.
//
// Items are ordered by identity order (creation order within one store), the
// order of every ItemSet and of each item's partner sets; Get() gives the
// least partner of a type.
#pragma once

#include "qtclient/store/itemkey.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

class DataStore;
class ItemRecord;
class ItemSet;
class Type;

// Orders types by creation (a stable order for maps keyed by type).
struct TypeLess {
    bool operator()(const Type* a, const Type* b) const;
};

// An item's whole index as a copy: partner type to the partners of that type.
using RelatedMap = std::map<Type*, ItemSet, TypeLess>;

class Item {
public:
    Item() = default;
    explicit Item(ItemRecord* record) : m_record(record) {}

    bool IsNull() const { return m_record == nullptr; }
    explicit operator bool() const { return m_record != nullptr; }
    bool operator==(const Item& other) const { return m_record == other.m_record; }
    bool operator!=(const Item& other) const { return m_record != other.m_record; }
    // Identity order; a null handle sorts first.
    bool operator<(const Item& other) const;

    // --- reading -------------------------------------------------------
    // The item's type; the handle must not be null.
    Type& GetType() const;
    // The least partner of the named type (the attribute read: the value is
    // the result's name), or null. Needs no declared relation; a name of no
    // type throws TypeNotFoundException*.
    Item Get(const ItemKey& typeName) const;
    // The same for a type already looked up (no search by name: for loops
    // that read the same attribute of many items).
    Item Get(const Type& type) const;
    // At least one partner of the named type (throws for a name of no type).
    bool Has(const ItemKey& typeName) const;
    bool HasRelatedOfType(const Type& type) const;
    // No partner of any type (true for a null handle).
    bool HasNoRelations() const;
    // False when either handle is null.
    bool IsRelatedTo(const Item& other) const;
    // Partners of the named type; throws TypeNotFoundException* for a name of
    // no type and NotRelatedException* for an undeclared pair.
    int CountRelated(const ItemKey& typeName) const;
    // Replaces the set's contents with the partners of the named type.
    void GetRelated(const ItemKey& typeName, ItemSet& result) const;
    ItemSet Related(const ItemKey& typeName) const;
    // Replaces the map's contents with a copy of the whole index; the handle
    // must not be null.
    void GetAllRelated(RelatedMap& result) const;

    // Type::GetItem of the key on the named type of the current store (so it
    // creates the item when the type has autoCreate).
    static Item FromKey(const ItemKey& typeName, const ItemKey& key);
    // Get(attributeTypeName) of the item FromKey gives.
    static Item FromKeyAttribute(const ItemKey& typeName, const ItemKey& key, const ItemKey& attributeTypeName);

    // --- the name, converted (0 or empty for a null handle) -----------
    // Base-10 number parsing; a name that is not a number gives 0.
    int toInt() const;
    unsigned int toUInt() const;
    qint64 toLongLong() const;
    quint64 toULongLong() const;
    // Reads back a name made by ItemKey::FromPointer, all 64 bits of it.
    // Never use toUInt for an address: it would cut it to 32 bits.
    void* toPointer() const;
    template <typename T>
    T* toPointer() const
    {
        return static_cast<T*>(toPointer());
    }
    // The name decoded by DecodeText (UTF-8 when it round-trips, else the
    // configured 8-bit code page, else Latin-1).
    QString toQString() const;
    std::string toStdString() const;
    QByteArray toByteArray() const;

    // --- changing (callers pass non-null handles; a null one does nothing) --
    // Relates the two items (a single-valued side first drops its previous
    // partner); a no-op when already related. Throws NotRelatedException*
    // when the two types are not declared related. Returns other.
    Item Relate(const Item& other) const;
    // Relate with each member of the set, in set order.
    void RelateAll(const ItemSet& items) const;
    // Removes the relation; notifies even when the two were not related.
    // Returns other.
    Item Unrelate(const Item& other) const;
    // Unrelate from every partner of the named type (clears an attribute or
    // flag). A null handle does nothing.
    void ClearRelated(const ItemKey& typeName) const;
    // The partner of the named type, made and related when needed: a new
    // numbered item on a many-valued side, else the existing partner, else
    // the type's first item when it may be shared, else a new numbered item.
    Item Ensure(const ItemKey& typeName) const;
    // Removes the item: announces the removal while its relations are still
    // readable, then unrelates every partner. A null handle does nothing.
    void Remove() const;

    // True while the item is in its type's table (false for a null handle
    // and, within one store operation, for an item already removed).
    bool IsAlive() const;

    ItemRecord* record() const { return m_record; }

private:
    ItemRecord* m_record = nullptr;
};

// The two items of a relation event: first the item whose type's listeners
// are called, second its partner in the relation made or broken.
struct ConnectionInfo {
    Item first;
    Item second;
};

// A sorted result (see ItemSet::SortedByName and friends).
using ItemList = std::vector<Item>;

inline uint qHash(const Item& item, uint seed = 0)
{
    return ::qHash(reinterpret_cast<quintptr>(item.record()), seed);
}

namespace std {
template <>
struct hash<Item> {
    size_t operator()(const Item& item) const noexcept { return std::hash<const void*>()(item.record()); }
};
} // namespace std
