// ItemSet: an ordered set of items (identity order, no nulls, no duplicates)
// and the queries over the store that produce and combine such sets.
//
// A set is a value: copying it copies its members, and it never follows the
// store, so it may come to hold items removed since; use a set at once. The
// store's own walks over sets skip members removed during the walk.
//
// Static queries that take a type name look it up in the current store
// (DataStore::Instance()); a name of no type throws TypeNotFoundException*.
#pragma once

#include "qtclient/store/item.h"
#include "qtclient/store/itemkey.h"

#include <initializer_list>
#include <vector>

class ItemSet {
public:
    using const_iterator = std::vector<Item>::const_iterator;

    ItemSet() = default;
    ItemSet(std::initializer_list<Item> items);

    // --- container -----------------------------------------------------
    // Adds one item; null handles and members already present are ignored.
    void Insert(const Item& item);
    void Erase(const Item& item);
    bool Contains(const Item& item) const;
    int Size() const;
    bool IsEmpty() const;
    void Clear();
    // The least member, or null for an empty set.
    Item First() const;
    const_iterator begin() const;
    const_iterator end() const;
    bool operator==(const ItemSet& other) const;
    bool operator!=(const ItemSet& other) const { return !(*this == other); }

    // --- making sets ---------------------------------------------------
    static ItemSet AllOfType(const ItemKey& typeName);
    // The item of that type and name when it exists, else empty; never creates.
    static ItemSet FindItem(const ItemKey& typeName, const ItemKey& key);

    // --- combining -----------------------------------------------------
    void Add(const ItemSet& other);      // in place: union
    void Subtract(const ItemSet& other); // in place: removes other's members
    static ItemSet Intersection(const ItemSet& a, const ItemSet& b);
    static ItemSet Difference(const ItemSet& a, const ItemSet& b);

    // --- filtering by relations (a subset of the first set) ------------
    // Members of a related to at least one member of b.
    static ItemSet RelatedTo(const ItemSet& a, const ItemSet& b);
    // Members of a related to no member of b.
    static ItemSet NotRelatedTo(const ItemSet& a, const ItemSet& b);
    // Members related to the item; empty for a null item.
    static ItemSet RelatedToItem(const ItemSet& set, const Item& item);
    // Members not related to the item; the whole set for a null item.
    static ItemSet NotRelatedToItem(const ItemSet& set, const Item& item);
    // Members with (without) a partner of the named type: attribute present
    // (absent).
    static ItemSet HavingRelated(const ItemSet& set, const ItemKey& typeName);
    static ItemSet LackingRelated(const ItemSet& set, const ItemKey& typeName);
    // Members related (not related) to the item of that type and name, that
    // is whose attribute equals (differs from) the key. The value item is
    // never created: when it does not exist, HavingValue is empty and
    // LackingValue the whole set.
    static ItemSet HavingValue(const ItemSet& set, const ItemKey& typeName, const ItemKey& key);
    static ItemSet LackingValue(const ItemSet& set, const ItemKey& typeName, const ItemKey& key);

    // --- following relations -------------------------------------------
    // Union of the members' partners of the named type. Throws
    // NotRelatedException* for an undeclared pair; an empty set gives an
    // empty result without looking anything up.
    static ItemSet Related(const ItemSet& set, const ItemKey& typeName);
    // Sum of the members' Item::CountRelated.
    static qint64 CountRelated(const ItemSet& set, const ItemKey& typeName);

    // --- sorting into lists --------------------------------------------
    // Equal keys keep set order; a descending list is the ascending one
    // reversed. Texts compare by UTF-16 code units (so "10" < "9").
    // Members that have the attribute, by its text as a 64-bit decimal
    // number (not a number counts as 0).
    static ItemList SortedByNumber(const ItemSet& set, const ItemKey& attributeTypeName, bool ascending);
    // Every member by its decoded name, lower-cased unless caseSensitive.
    static ItemList SortedByName(const ItemSet& set, bool ascending, bool caseSensitive);
    // Members that have the attribute, by its decoded text.
    static ItemList SortedByText(const ItemSet& set, const ItemKey& attributeTypeName, bool ascending,
                                 bool caseSensitive);

    // --- changing the store through a set --------------------------------
    // Item::Remove on each member in set order, skipping members already
    // removed by handlers earlier in the walk.
    static void RemoveItems(const ItemSet& set);
    // Item::ClearRelated of the named type on each member, in set order.
    static void ClearRelated(const ItemSet& set, const ItemKey& typeName);

    // Members in set order (a copy).
    std::vector<Item> ToVector() const;
    // Builds a set from handles in any order (duplicates and nulls dropped).
    static ItemSet FromUnsorted(std::vector<Item> items);

private:
    friend class DataStore;
    friend class Item;
    friend class Type;
    // Adopts members already in identity order without duplicates.
    static ItemSet FromSorted(std::vector<Item> items);
    void Normalize() const;

    // Kept sorted lazily: inserts out of order only mark the vector dirty,
    // so building a large set from unordered input costs one sort.
    mutable std::vector<Item> m_items;
    mutable bool m_dirty = false;
};
