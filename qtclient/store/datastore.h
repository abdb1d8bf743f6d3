// DataStore: the in-memory store of typed items that holds all of the Qt
// client's state, with its change notification and path subscriptions.
//
// One store serves the whole process (DataStore::Instance()); everything runs
// on the GUI thread, without locks. Handlers may change the store while they
// are called: every pass works on a snapshot, and objects released during a
// pass (handlers, subscriptions, removed item records) are freed only after
// the outermost store operation has returned.
//
// Typical use:
//   DataStore& store = DataStore::Instance();
//   Type& user = store.CreateType("user", TypeKind::Entity, true);
//   Type& online = store.CreateType("is_online", TypeKind::Value, true);
//   user.Relate(online, 1, 0);             // one flag item shared by every user
//   Item bob = user["bob"];                // created (autoCreate)
//   bob.Ensure("is_online");               // set the flag
//   bool on = bob.Has("is_online");
#pragma once

#include "qtclient/store/datahandler.h"
#include "qtclient/store/eventhandler.h"
#include "qtclient/store/eventpath.h"
#include "qtclient/store/item.h"
#include "qtclient/store/itemkey.h"
#include "qtclient/store/itemset.h"
#include "qtclient/store/storeexceptions.h"
#include "qtclient/store/type.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QtGlobal>

#include <memory>
#include <unordered_map>
#include <vector>

class Subscription;

class RecordPool;

class DataStore {
public:
    DataStore();
    DataStore(const DataStore&) = delete;
    DataStore& operator=(const DataStore&) = delete;
    // Frees every subscription, handler, type and item without calling anybody.
    virtual ~DataStore();

    // The process-wide store, or the innermost live ScopedDataStore.
    static DataStore& Instance();

    // --- types -------------------------------------------------------------
    // Throws TypeAlreadyExistsException* when the name is taken; announces the
    // new type to typeAddedHandlers.
    Type& CreateType(const ItemKey& name, TypeKind kind, bool autoCreate);
    // Throws TypeNotFoundException* when no type has that name.
    Type& GetType(const ItemKey& name) const;
    // The same lookup without throwing.
    Type* FindType(const ItemKey& name) const;
    Type& operator[](const ItemKey& name) const { return GetType(name); }
    // Every type by name.
    QMap<QByteArray, Type*> GetTypes() const;

    // Removes every link and value item that no entity reaches (through
    // entity and link items); returns how many were collected.
    qint64 CollectGarbage();

    // --- queries (see ItemSet) ----------------------------------------------
    ItemSet RelatedOfSet(const ItemSet& set, const ItemKey& typeName);
    // The items of the named type related to every member of the set.
    ItemSet CommonRelated(const ItemSet& set, const ItemKey& typeName);
    // The same, but gives up as soon as more than limit items are found:
    // then the result is empty and *overLimit true. A search index asks this
    // of words that may each have hundreds of thousands of files.
    ItemSet CommonRelatedAtMost(const ItemSet& set, const ItemKey& typeName, int limit, bool* overLimit);
    Item FirstCommonRelated(const ItemSet& set, const ItemKey& typeName);
    ItemSet CommonRelatedOfPair(const Item& x, const Item& y, const ItemKey& typeName);
    // The usual way to find the item that joins two entities.
    Item FirstCommonRelatedOfPair(const Item& x, const Item& y, const ItemKey& typeName);

    // --- subscriptions -------------------------------------------------------
    // Takes ownership of the whole pattern and of the handler.
    void Subscribe(EventPath* root, EventHandlerBase<Item>* handler);
    // Called by Item::Relate / Item::Unrelate after the listener sets.
    void DispatchRelated(const Item& a, const Item& b);
    void DispatchUnrelated(const Item& a, const Item& b);

    // --- deferral ------------------------------------------------------------
    // Counts store operations in progress; the outermost one frees what was
    // released meanwhile (removed item records, handlers, subscriptions). A
    // caller that keeps Item handles across several store operations whose
    // handlers may remove items (a load of many items) holds one over all of
    // them: a removed item's handle then stays readable (IsAlive() false)
    // until the pass ends.
    class Pass {
    public:
        explicit Pass(DataStore& store) : m_store(store) { ++m_store.m_passDepth; }
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        ~Pass()
        {
            if (--m_store.m_passDepth == 0)
                m_store.FreeReleased();
        }

    private:
        DataStore& m_store;
    };

    // --- the store's own listener sets (every change, all types) ------------
    HandlerSet<Type*> typeAddedHandlers;
    HandlerSet<TypeRelationInfo> typesRelatedHandlers;
    HandlerSet<Item> itemAddedHandlers;
    HandlerSet<Item> itemRemovedHandlers;
    HandlerSet<ConnectionInfo> relatedHandlers;
    HandlerSet<ConnectionInfo> unrelatedHandlers;

private:
    friend class Type;
    friend class Item;
    friend class ItemSet;
    friend class ScopedDataStore;

    struct PairKey {
        Type* parent;
        Type* child;
        bool operator==(const PairKey& o) const { return parent == o.parent && child == o.child; }
    };
    struct PairKeyHash {
        size_t operator()(const PairKey& k) const noexcept;
    };
    using SubscriptionMap = std::unordered_map<PairKey, std::vector<Subscription*>, PairKeyHash>;

    // Most sets are empty: that case costs no call (a relate makes three).
    template <typename Arg>
    void Notify(HandlerSet<Arg>& set, const Arg& arg)
    {
        if (!set.IsEmpty())
            NotifyAll(set, arg);
    }
    template <typename Arg>
    void NotifyAll(HandlerSet<Arg>& set, const Arg& arg);
    void Dispatch(SubscriptionMap& map, ItemRecord* x, ItemRecord* y);
    void Release(Subscription* subscription);
    void FreeReleased();

    bool MatchBranches(ItemRecord* item, const EventPath* node, const EventPath* excluded) const;
    bool MatchToRoot(ItemRecord* item, const EventPath* node, const EventPath* excluded, Item& root) const;

    // The item operations; Item's methods check their handles and delegate.
    // hash: RecordTable::Hash of the name.
    ItemRecord* CreateItemRecord(Type& type, const QByteArray& name, quint64 hash);
    void RelateRecords(ItemRecord* a, ItemRecord* b);
    void UnrelateRecords(ItemRecord* a, ItemRecord* b);
    void RemoveRecord(ItemRecord* x);
    ItemRecord* EnsureRecord(ItemRecord* x, Type& type);

    std::unique_ptr<RecordPool> m_records; // goes after the types, which destroy their records
    QHash<QByteArray, Type*> m_types;
    std::vector<std::unique_ptr<Type>> m_typeOrder; // owns the types, creation order
    quint64 m_nextTypeSerial = 1;
    quint64 m_nextItemSerial = 1;
    quint32 m_gcEpoch = 0;

    SubscriptionMap m_relateMap;
    SubscriptionMap m_unrelateMap;
    std::vector<Subscription*> m_subscriptions;

    int m_passDepth = 0;
    // Relates between their two halves (one side's partner already added).
    int m_halfRelations = 0;
    std::vector<EventHandlerRoot*> m_releasedHandlers;
    std::vector<Subscription*> m_releasedSubscriptions;
    std::vector<ItemRecord*> m_deadRecords;
};

// A store that is DataStore::Instance() for its lifetime (tests, tools);
// the previous instance comes back when it goes.
class ScopedDataStore : public DataStore {
public:
    ScopedDataStore();
    ~ScopedDataStore() override;

private:
    DataStore* m_previous;
};
