// Type: one item type of the store, with its items, its declared relations
// and its four listener sets. Types are owned by their DataStore and live as
// long as it does; they are handled by reference (Type&) or pointer.
#pragma once

#include "qtclient/store/datahandler.h"
#include "qtclient/store/item.h"
#include "qtclient/store/itemkey.h"
#include "qtclient/store/itemset.h"
#include "qtclient/store/recordtable.h"

#include <QByteArray>
#include <QtGlobal>

#include <map>
#include <string_view>
#include <vector>

class DataStore;

// What the kind means to the clean-up (DataStore::CollectGarbage) only.
enum class TypeKind : int {
    Entity = 0, // a thing in its own right; never collected; the roots
    Link = 1,   // joins entities; kept while an entity reaches it
    Value = 2,  // an attribute value named by its text; kept while an entity
                // or a link item holds it, never followed further
};

// The declared cardinality of a relation seen from one type (the "A" side)
// toward another (the "B" side).
struct Cardinality {
    // 1: one item of the other type may be related to several of this type.
    int manyA = 0;
    // 1: one item of this type may be related to several of the other type;
    // 0: to at most one, so relating a new partner replaces the old one.
    int manyB = 0;
    bool operator==(const Cardinality& o) const { return manyA == o.manyA && manyB == o.manyB; }
};

using RelationMap = std::map<Type*, Cardinality, TypeLess>;

// Argument of the store's types-related listeners.
struct TypeRelationInfo {
    Type* type = nullptr;
    Type* other = nullptr;
    int manyA = 0;
    int manyB = 0;
};

class Type {
public:
    Type(const Type&) = delete;
    Type& operator=(const Type&) = delete;
    ~Type();

    DataStore& Store() const { return *m_store; }
    const QByteArray& Name() const { return m_name; }
    TypeKind Kind() const { return m_kind; }
    bool AutoCreate() const { return m_autoCreate; }

    // --- declared relations --------------------------------------------
    // Declares that items of this type and of other may be related. Throws
    // AlreadyRelatedException* when the pair is declared already.
    void Relate(Type& other, int manyA, int manyB);
    void RelateByName(const ItemKey& otherTypeName, int manyA, int manyB);
    // Throws NotRelatedException* when the pair is not declared.
    Cardinality GetRelation(const Type& other) const;
    // The same test without throwing (for readers of outside data).
    bool HasRelation(const Type& other) const;
    RelationMap GetRelations() const;
    size_t DeclaredRelationCount() const { return m_relations.size(); }
    // Creation order among the store's types (what TypeLess compares).
    quint64 Serial() const { return m_serial; }

    // --- items -----------------------------------------------------------
    // The item of that exact name, or null; never creates.
    Item FindItem(const ItemKey& name) const;
    // The same for a name's bytes that are not in a QByteArray of their own,
    // with their RecordTable::Hash.
    Item FindBytes(std::string_view name, quint64 hash) const;
    // The item of that name, made (and announced) when absent.
    Item CreateItem(const ItemKey& name);
    // CreateItem when the type has autoCreate, else FindItem.
    Item GetItem(const ItemKey& name);
    // The same, with the name's RecordTable::Hash already at hand.
    Item GetItem(const ItemKey& name, quint64 hash);
    Item operator[](const ItemKey& name) { return GetItem(name); }
    // A new item named by the next free number (1, 2, 3 ...; the counter is
    // per type, starts at 1 each run and skips names in use).
    Item NewItem();
    // Warm the caches for coming GetItem or FindItem calls with these names,
    // one level per call, each level reading only what the level before
    // loaded, so that a batch waits for memory together (or not at all when
    // the levels are spread over other work): 0 loads the table's slots, 1
    // finds the records present (into found) and loads them, 2 their names
    // and, given partnerType, their sets of partners of that type, 3 and 4
    // the ends of those sets, where relating them to a new item writes.
    // The state carries the names' hashes (for FindBytes) and the records
    // found from level to level; the caller holds a DataStore::Pass from
    // level 1 on, so that they stay readable while the store changes.
    // Changes nothing.
    static constexpr int kWarmLevels = 5;
    struct WarmState {
        std::vector<quint64> hashes;
        std::vector<const ItemRecord*> found;
    };
    void Warm(const std::vector<std::string_view>& names, int level, WarmState& state,
              const Type* partnerType = nullptr) const;
    // Level 0 of Warm for the names of NewItem calls to come, skipping the
    // next `ahead` numbers.
    void WarmNewItems(qint64 ahead, int count) const;
    // The type's first item in identity order, or NewItem() when empty
    // (for single records and flag types).
    Item FirstItem();
    ItemSet AllItems() const;
    int ItemCount() const { return m_items.Size(); }
    // Item::Remove on every item (a copy of the table; items removed by
    // handlers meanwhile are skipped).
    void RemoveAllItems();
    // Sum over the items of their partner counts over all types.
    qint64 RelationCount() const;

    // --- listener sets (insert newly made handlers; the set owns them) ----
    HandlerSet<Item> itemAddedHandlers;           // the new item, after it is filed
    HandlerSet<Item> itemRemovedHandlers;         // the item, still related
    HandlerSet<ConnectionInfo> relatedHandlers;   // (item of this type, new partner)
    HandlerSet<ConnectionInfo> unrelatedHandlers; // (item of this type, former partner)

private:
    friend class DataStore;
    friend struct TypeLess;
    Type(DataStore* store, const QByteArray& name, TypeKind kind, bool autoCreate, quint64 serial);
    Item CreateItem(const QByteArray& bytes, quint64 hash);

    DataStore* m_store;
    QByteArray m_name;
    TypeKind m_kind;
    bool m_autoCreate;
    quint64 m_serial;
    RelationMap m_relations;
    // The same, for GetRelation on every relate: a short array beats the map.
    std::vector<std::pair<const Type*, Cardinality>> m_relationList;
    // Keys of the store's relate and unrelate subscription maps with this
    // type as the parent: a relate of a type nobody watches skips the maps.
    int m_watchedAsParent[2] = {0, 0};
    RecordTable m_items;
    // Items in creation order (= identity order), so AllItems needs no sort.
    ItemRecord* m_first = nullptr;
    ItemRecord* m_last = nullptr;
    qint64 m_nextNumber = 1;
    // The highest name in the form NewItem gives ("1", "2" ...) that
    // CreateItem ever made: numbers above it are free without a look-up,
    // as NewItem never gives one twice.
    qint64 m_highestNamedNumber = 0;
};
