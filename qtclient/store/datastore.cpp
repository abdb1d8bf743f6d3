/*
 * Implements the store's item operations, the handler notification that runs during them, garbage
 * collection, common-partner queries and path subscriptions. Item handles call CreateItemRecord,
 * RelateRecords, UnrelateRecords and RemoveRecord. Each opens a Pass, updates the type's record
 * table and linked list or the two records' partner indexes, and then notifies the type's handler
 * sets and the store's. When a type is watched as a parent, relates and unrelates also go through
 * Dispatch, which matches each registered pattern around the changed pair. Released handlers,
 * released subscriptions and dead records collect in three lists, and FreeReleased empties them
 * once the outermost Pass ends.
 */
#include "qtclient/store/datastore.h"

#include "qtclient/store/itemrecord.h"

#include <algorithm>
#include <functional>
#include <limits>

// One path subscription: the pattern (owned through its root), the handler,
// and the step table from (parent type, child type) to the step between them.
class Subscription {
public:
    // One parent-to-child edge of the pattern, keyed by the two nodes' types; mask is the child's
    // event mask as given by Children().
    struct Step {
        Type* parentType;
        Type* childType;
        const EventPath* parent;
        const EventPath* child;
        EventMask mask;
    };

    // The subscription owns the handler and, through its root, the whole pattern tree.
    ~Subscription()
    {
        delete handler;
        delete root;
    }

    // A linear scan is enough because Subscribe keeps at most one step per pair of types.
    const Step* Find(const Type* parentType, const Type* childType) const
    {
        for (const Step& step : steps)
            if (step.parentType == parentType && step.childType == childType)
                return &step;
        return nullptr;
    }

    EventPath* root = nullptr;
    EventHandlerBase<Item>* handler = nullptr;
    std::vector<Step> steps;
    // Set by Release, so that a dispatch still walking its snapshot skips this subscription until
    // FreeReleased deletes it.
    bool released = false;
};

namespace {

// The innermost live ScopedDataStore, or null when there is none; Instance then falls back to the
// process store.
DataStore* g_current = nullptr;

// Only these masks register a step in m_relateMap or m_unrelateMap; steps with MaskPresent or
// MaskAbsent register in neither and act only as conditions while matching.
bool FiresOnRelate(EventMask mask)
{
    return mask == MaskRelated || mask == MaskRelatedOnly;
}

bool FiresOnUnrelate(EventMask mask)
{
    return mask == MaskUnrelated || mask == MaskUnrelatedOnly;
}

} // namespace

// --- lifetime ----------------------------------------------------------------

DataStore::DataStore() : m_records(std::make_unique<RecordPool>()) {}

// Deferred objects are freed first, while the maps and types they may point into still exist;
// m_records is declared first, so the pool outlives the types that destroy their records.
DataStore::~DataStore()
{
    FreeReleased();
    for (Subscription* subscription : m_subscriptions)
        delete subscription;
    m_subscriptions.clear();
    m_relateMap.clear();
    m_unrelateMap.clear();
    m_types.clear();
    // Types delete their handlers and their items; nobody is notified.
    m_typeOrder.clear();
}

DataStore& DataStore::Instance()
{
    if (g_current)
        return *g_current;
    // Built on first use, and only if no scoped store was live at that call.
    static DataStore processStore;
    return processStore;
}

// Scoped stores form a stack through m_previous, so they must be destroyed in the reverse order of
// their creation for Instance to return the right store.
ScopedDataStore::ScopedDataStore() : m_previous(g_current)
{
    g_current = this;
}

ScopedDataStore::~ScopedDataStore()
{
    g_current = m_previous;
}

void DataStore::FreeReleased()
{
    // Each round first swaps the three lists out, so anything queued while objects are being
    // deleted lands in fresh lists; the loop ends only when all three stay empty.
    while (!m_releasedHandlers.empty() || !m_releasedSubscriptions.empty() || !m_deadRecords.empty()) {
        std::vector<EventHandlerRoot*> handlers;
        std::vector<Subscription*> subscriptions;
        std::vector<ItemRecord*> records;
        handlers.swap(m_releasedHandlers);
        subscriptions.swap(m_releasedSubscriptions);
        records.swap(m_deadRecords);
        for (EventHandlerRoot* handler : handlers)
            delete handler;
        for (Subscription* subscription : subscriptions)
            delete subscription;
        for (ItemRecord* record : records) {
            // Records were built with placement new in pool memory, so each is destroyed
            // explicitly and its slot returned to the pool rather than deleted.
            record->~ItemRecord();
            m_records->Free(record);
        }
    }
}

size_t DataStore::PairKeyHash::operator()(const PairKey& k) const noexcept
{
    const size_t a = std::hash<const void*>()(k.parent);
    const size_t b = std::hash<const void*>()(k.child);
    // The mix is asymmetric in a and b, so the pairs (A, B) and (B, A) usually hash apart.
    return a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
}

// --- types ---------------------------------------------------------------------

Type& DataStore::CreateType(const ItemKey& name, TypeKind kind, bool autoCreate)
{
    // A duplicate name throws before anything is allocated or announced.
    if (m_types.contains(name.bytes()))
        throw new TypeAlreadyExistsException();
    Type* type = new Type(this, name.bytes(), kind, autoCreate, m_nextTypeSerial++);
    m_typeOrder.emplace_back(type);
    m_types.insert(type->Name(), type);
    // Handlers run only after the type is in both containers, so they can already look it up by
    // name.
    Notify(typeAddedHandlers, type);
    return *type;
}

Type& DataStore::GetType(const ItemKey& name) const
{
    Type* type = m_types.value(name.bytes(), nullptr);
    if (!type)
        throw new TypeNotFoundException();
    return *type;
}

Type* DataStore::FindType(const ItemKey& name) const
{
    return m_types.value(name.bytes(), nullptr);
}

// The QMap orders by name, so creation order is not kept in the result.
QMap<QByteArray, Type*> DataStore::GetTypes() const
{
    QMap<QByteArray, Type*> types;
    for (const auto& type : m_typeOrder)
        types.insert(type->Name(), type.get());
    return types;
}

// --- notification -------------------------------------------------------------

template <typename Arg>
void DataStore::NotifyAll(HandlerSet<Arg>& set, const Arg& arg)
{
    // Handlers that are disabled during this pass are queued here and freed only after the
    // outermost operation.
    Pass pass(*this);
    // A snapshot, held in place for the usual handful of handlers: a type's
    // handlers run for each of a million items a scan or a load makes.
    constexpr size_t kFew = 4;
    const size_t count = set.m_handlers.size();
    EventHandlerBase<Arg>* few[kFew];
    std::vector<EventHandlerBase<Arg>*> many;
    // Example: with 3 handlers the snapshot is the stack array; with 6 it is a vector copy. Either
    // way, handlers added during the pass do not run in it.
    EventHandlerBase<Arg>* const* snapshot = few;
    if (count <= kFew) {
        std::copy(set.m_handlers.begin(), set.m_handlers.end(), few);
    } else {
        many = set.m_handlers;
        snapshot = many.data();
    }
    for (size_t i = 0; i < count; ++i) {
        EventHandlerBase<Arg>* handler = snapshot[i];
        if (handler->m_released)
            continue; // released by a nested pass; freed after the outermost
        // Disabled handlers are dropped lazily, on the next notification of their set: erased from
        // the live set, marked released and queued for freeing.
        if (handler->disabled) {
            auto& live = set.m_handlers;
            live.erase(std::remove(live.begin(), live.end(), handler), live.end());
            handler->m_released = true;
            m_releasedHandlers.push_back(handler);
            continue;
        }
        handler->Invoke(arg);
    }
}

// NotifyAll is defined only in this file, so only these four argument types can be used with
// Notify.
template void DataStore::NotifyAll<Item>(HandlerSet<Item>&, const Item&);
template void DataStore::NotifyAll<ConnectionInfo>(HandlerSet<ConnectionInfo>&, const ConnectionInfo&);
template void DataStore::NotifyAll<Type*>(HandlerSet<Type*>&, Type* const&);
template void DataStore::NotifyAll<TypeRelationInfo>(HandlerSet<TypeRelationInfo>&, const TypeRelationInfo&);

// --- items ---------------------------------------------------------------------

ItemRecord* DataStore::CreateItemRecord(Type& type, const QByteArray& name, quint64 hash)
{
    Pass pass(*this);
    // Serials rise with each creation, so a later item always has a higher serial; RelateRecords
    // and the serial-ordered walk in CommonRelatedAtMost rely on this.
    ItemRecord* r = new (m_records->Allocate()) ItemRecord(&type, name, m_nextItemSerial++);
    type.m_items.Insert(r, hash);
    // Appending to the type's doubly linked list keeps iteration over a type in creation order.
    r->prev = type.m_last;
    if (type.m_last)
        type.m_last->next = r;
    else
        type.m_first = r;
    type.m_last = r;

    // The type's own handlers run before the store-wide ones.
    const Item item(r);
    Notify(type.itemAddedHandlers, item);
    Notify(itemAddedHandlers, item);
    return r;
}

// Order of steps: clear a's previous single partner, add a's half, clear b's previous single
// partner with m_halfRelations raised, add b's half, then notify and dispatch. Dead checks after
// each handler-running step keep either item from being left with a half relation.
void DataStore::RelateRecords(ItemRecord* a, ItemRecord* b)
{
    // From the code below, manyB == 0 makes a's side single-valued, and manyA == 0 makes b's side
    // single-valued.
    const Cardinality flags = a->type->GetRelation(*b->type);
    if (a->state == ItemRecord::Dead || b->state == ItemRecord::Dead)
        return; // a handle kept past its item's removal: nothing to relate
    // Outside a relate in progress both halves of a relation exist, so the
    // newer item's side answers alone: it holds few partners and was usually
    // just touched, where the older one may be a word or value with a million.
    if (m_halfRelations == 0) {
        // Example: a has serial 10 and b serial 3, so a, the newer item, is asked whether it holds
        // b.
        const bool aNewer = a->serial > b->serial;
        if ((aNewer ? a : b)->IsRelatedTo(aNewer ? b : a))
            return;
    } else if (a->IsRelatedTo(b)) {
        return;
    }
    Pass pass(*this);

    // A single-valued side first lets go of its previous partner, with all
    // the notifications of an unrelate.
    if (flags.manyB == 0) {
        // The partners are copied because each unrelate changes the set; each one is checked again
        // because a handler may already have broken that relation.
        if (const PartnerSet* previous = a->Find(b->type)) {
            std::vector<ItemRecord*> copy;
            previous->AppendTo(copy);
            for (ItemRecord* p : copy)
                if (p != b && a->IsRelatedTo(p))
                    UnrelateRecords(a, p);
        }
    }
    if (a->state == ItemRecord::Dead || b->state == ItemRecord::Dead)
        return;
    // a's half goes in before b's previous partner is cleared.
    a->Ensure(b->type).Insert(b);

    bool unrelated = false;
    if (flags.manyA == 0) {
        // Handlers of the unrelates below run while b's half is missing.
        struct Half {
            int& count;
            explicit Half(int& c) : count(c) { ++count; }
            ~Half() { --count; }
        } half(m_halfRelations);
        if (const PartnerSet* previous = b->Find(a->type)) {
            std::vector<ItemRecord*> copy;
            previous->AppendTo(copy);
            for (ItemRecord* q : copy) {
                if (q != a && b->IsRelatedTo(q)) {
                    UnrelateRecords(b, q);
                    unrelated = true;
                }
            }
        }
    }
    if (a->state == ItemRecord::Dead || b->state == ItemRecord::Dead) {
        // A handler removed one of the two meanwhile: leave no half relation.
        if (PartnerSet* partners = a->Find(b->type)) {
            partners->Erase(b);
            a->DropIfEmpty(b->type);
        }
        return;
    }
    // Both halves, also when a handler above broke the first one again, so the
    // index never holds a one-sided relation.
    if (unrelated)
        a->Ensure(b->type).Insert(b);
    b->Ensure(a->type).Insert(a);

    // b's type gets the info reversed so its handlers see their own item first; store-wide
    // handlers receive the pair only once, as ab.
    const ConnectionInfo ab{Item(a), Item(b)};
    const ConnectionInfo ba{Item(b), Item(a)};
    Notify(a->type->relatedHandlers, ab);
    Notify(relatedHandlers, ab);
    Notify(b->type->relatedHandlers, ba);
    // m_watchedAsParent[0] counts the pairs in m_relateMap that have this type as parent; when
    // both counts are zero, dispatch is skipped.
    if (a->type->m_watchedAsParent[0] != 0 || b->type->m_watchedAsParent[0] != 0)
        DispatchRelated(Item(a), Item(b));
}

// Notifications go out whether or not either half was found, so callers in this file check
// IsRelatedTo before they call.
void DataStore::UnrelateRecords(ItemRecord* a, ItemRecord* b)
{
    Pass pass(*this);
    if (PartnerSet* partners = a->Find(b->type)) {
        partners->Erase(b);
        // DropIfEmpty removes the index entry for that type when its last partner is gone.
        a->DropIfEmpty(b->type);
    }
    if (PartnerSet* partners = b->Find(a->type)) {
        partners->Erase(a);
        b->DropIfEmpty(a->type);
    }
    const ConnectionInfo ab{Item(a), Item(b)};
    const ConnectionInfo ba{Item(b), Item(a)};
    Notify(a->type->unrelatedHandlers, ab);
    Notify(unrelatedHandlers, ab);
    Notify(b->type->unrelatedHandlers, ba);
    if (a->type->m_watchedAsParent[1] != 0 || b->type->m_watchedAsParent[1] != 0)
        DispatchUnrelated(Item(a), Item(b));
}

// The state goes from Alive to Removing to Dead. The record leaves the type's table and list
// first, so handlers and scans no longer find it there.
void DataStore::RemoveRecord(ItemRecord* x)
{
    if (x->state != ItemRecord::Alive)
        return; // removal already begun (or done)
    Pass pass(*this);
    Type& type = *x->type;
    x->state = ItemRecord::Removing;
    type.m_items.Remove(x);
    if (x->prev)
        x->prev->next = x->next;
    else
        type.m_first = x->next;
    if (x->next)
        x->next->prev = x->prev;
    else
        type.m_last = x->prev;
    x->prev = x->next = nullptr;

    const Item item(x);
    Notify(type.itemRemovedHandlers, item);
    Notify(itemRemovedHandlers, item);

    // Partners are snapshotted per type, because each unrelate edits x->index.
    std::vector<std::pair<Type*, std::vector<ItemRecord*>>> partners;
    partners.reserve(x->index.size());
    for (const IndexEntry& e : x->index) {
        partners.emplace_back(e.type, std::vector<ItemRecord*>());
        e.partners.AppendTo(partners.back().second);
    }
    for (const auto& entry : partners)
        for (ItemRecord* p : entry.second)
            if (x->IsRelatedTo(p)) // a handler earlier in the walk may have broken it
                UnrelateRecords(x, p);

    // Relations a handler made with the dying item during the walk go without
    // notification, so no partner keeps a pointer to a freed record.
    std::vector<ItemRecord*> left;
    for (const IndexEntry& e : x->index)
        e.partners.AppendTo(left);
    x->index.clear();
    for (ItemRecord* p : left) {
        if (p == x)
            continue;
        if (PartnerSet* set = p->Find(x->type)) {
            set->Erase(x);
            p->DropIfEmpty(x->type);
        }
    }
    // The memory is reclaimed only by FreeReleased after the outermost Pass, so Item handles stay
    // readable and report the item dead until then.
    x->state = ItemRecord::Dead;
    m_deadRecords.push_back(x);
}

// If manyB is 1, each call makes and relates a new partner. Otherwise an existing partner is
// returned. If there is none, a manyA of 1 shares the type's first item, and in any other case a
// new item is made.
ItemRecord* DataStore::EnsureRecord(ItemRecord* x, Type& type)
{
    const Cardinality flags = x->type->GetRelation(type);
    Pass pass(*this);
    ItemRecord* partner = nullptr;
    if (flags.manyB == 1) {
        partner = type.NewItem().record();
    } else if (const PartnerSet* existing = x->Find(&type)) {
        return existing->First();
    } else if (flags.manyA == 1) {
        partner = type.FirstItem().record();
    } else {
        partner = type.NewItem().record();
    }
    RelateRecords(x, partner);
    return partner;
}

// --- clean-up --------------------------------------------------------------------

qint64 DataStore::CollectGarbage()
{
    Pass pass(*this);
    // Marks are compared against an epoch rather than cleared on each run; after 4294967295 runs
    // the counter wraps to zero, and only then are all marks cleared.
    if (++m_gcEpoch == 0) {
        // The marks wrapped: clear them so no stale mark counts as current.
        for (const auto& type : m_typeOrder)
            for (ItemRecord* r = type->m_first; r; r = r->next)
                r->gcMark = 0;
        m_gcEpoch = 1;
    }
    const quint32 mark = m_gcEpoch;

    std::vector<ItemRecord*> pending;
    // Every entity item is a root.
    for (const auto& type : m_typeOrder) {
        if (type->Kind() != TypeKind::Entity)
            continue;
        for (ItemRecord* r = type->m_first; r; r = r->next) {
            r->gcMark = mark;
            pending.push_back(r);
        }
    }
    // Entities and link items pass the mark on; value items only receive it.
    while (!pending.empty()) {
        ItemRecord* r = pending.back();
        pending.pop_back();
        // Value items are marked but not expanded. Example: with entity E related to value V and V
        // related to link L, L is collected unless something else reaches it.
        if (r->type->Kind() == TypeKind::Value)
            continue;
        for (const IndexEntry& e : r->index) {
            e.partners.ForEach([&](ItemRecord* p) {
                if (p->gcMark != mark) {
                    p->gcMark = mark;
                    pending.push_back(p);
                }
            });
        }
    }

    std::vector<ItemRecord*> collected;
    // Entity items are never collected.
    for (const auto& type : m_typeOrder) {
        if (type->Kind() == TypeKind::Entity)
            continue;
        for (ItemRecord* r = type->m_first; r; r = r->next)
            if (r->gcMark != mark)
                collected.push_back(r);
    }
    for (ItemRecord* r : collected)
        RemoveRecord(r); // skips items that handlers removed meanwhile
    // Items that handlers removed during the loop are skipped by RemoveRecord but still counted.
    return qint64(collected.size());
}

// --- queries -------------------------------------------------------------------

ItemSet DataStore::RelatedOfSet(const ItemSet& set, const ItemKey& typeName)
{
    return ItemSet::Related(set, typeName);
}

ItemSet DataStore::CommonRelated(const ItemSet& set, const ItemKey& typeName)
{
    return CommonRelatedAtMost(set, typeName, std::numeric_limits<int>::max(), nullptr);
}

ItemSet DataStore::CommonRelatedAtMost(const ItemSet& set, const ItemKey& typeName, int limit, bool* overLimit)
{
    if (overLimit)
        *overLimit = false;
    // An unknown type throws even when the set is empty.
    Type& type = GetType(typeName);
    if (set.IsEmpty())
        return ItemSet();
    // Start from the member with the fewest partners of the type; equal
    // counts keep set order.
    struct Member {
        const PartnerSet* partners;
    };
    std::vector<Member> members;
    members.reserve(size_t(set.Size()));
    for (const Item& member : set) {
        const PartnerSet* partners = member.record()->Find(&type);
        // A member without partners of the type empties the result without setting overLimit.
        if (!partners)
            return ItemSet();
        members.push_back(Member{partners});
    }
    std::stable_sort(members.begin(), members.end(),
                     [](const Member& a, const Member& b) { return a.partners->Size() < b.partners->Size(); });
    const PartnerSet& smallest = *members.front().partners;
    // With one member, the result would be its whole partner set, so the size is checked up front.
    // Example: with limit 100 and 150 partners, the result is empty and overLimit is true.
    if (members.size() == 1 && smallest.Size() > limit) {
        if (overLimit)
            *overLimit = true;
        return ItemSet();
    }
    // The candidates come in serial order, so each large set is walked once,
    // forwards, reading its entries where they lie; a small set is asked
    // directly.
    std::vector<RecordBlocks::Cursor> cursors;
    std::vector<const PartnerSet*> direct;
    for (size_t i = 1; i < members.size(); ++i) {
        // A set that exposes blocks is walked with a forward-only cursor over rising serials; the
        // other sets are checked per candidate.
        if (const RecordBlocks* blocks = members[i].partners->Blocks())
            cursors.emplace_back(*blocks);
        else
            direct.push_back(members[i].partners);
    }
    std::vector<Item> result;
    const bool over = smallest.AnyEntry([&](const RecordBlocks::Entry& candidate) {
        for (RecordBlocks::Cursor& cursor : cursors)
            if (!cursor.SeekTo(candidate.serial))
                return false;
        for (const PartnerSet* partners : direct)
            if (!partners->Contains(candidate.record))
                return false;
        // A match found after limit results are already held sets over and stops the walk.
        // Example: with limit 2, the third match returns true and the two results are dropped.
        if (int(result.size()) == limit)
            return true;
        result.push_back(Item(candidate.record));
        return false;
    });
    if (over) {
        if (overLimit)
            *overLimit = true;
        return ItemSet();
    }
    // Candidates were visited in serial order, so the result needs no sorting.
    return ItemSet::FromSorted(std::move(result));
}

Item DataStore::FirstCommonRelated(const ItemSet& set, const ItemKey& typeName)
{
    return CommonRelated(set, typeName).First();
}

ItemSet DataStore::CommonRelatedOfPair(const Item& x, const Item& y, const ItemKey& typeName)
{
    ItemSet pair;
    pair.Insert(x);
    pair.Insert(y);
    return CommonRelated(pair, typeName);
}

Item DataStore::FirstCommonRelatedOfPair(const Item& x, const Item& y, const ItemKey& typeName)
{
    return CommonRelatedOfPair(x, y, typeName).First();
}

// --- subscriptions -------------------------------------------------------------

void DataStore::Subscribe(EventPath* root, EventHandlerBase<Item>* handler)
{
    Subscription* subscription = new Subscription;
    subscription->root = root;
    subscription->handler = handler;

    // Depth-first; a later step between the same pair of types replaces an
    // earlier one.
    std::function<void(const EventPath*)> walk = [&](const EventPath* node) {
        for (const auto& child : node->Children()) {
            Type* parentType = &node->GetType();
            Type* childType = &child.first->GetType();
            const Subscription::Step step{parentType, childType, node, child.first, child.second};
            bool replaced = false;
            for (Subscription::Step& existing : subscription->steps) {
                if (existing.parentType == parentType && existing.childType == childType) {
                    existing = step;
                    replaced = true;
                }
            }
            if (!replaced)
                subscription->steps.push_back(step);
            walk(child.first);
        }
    };
    if (root)
        walk(root);

    for (const Subscription::Step& step : subscription->steps) {
        const PairKey key{step.parentType, step.childType};
        // which selects the map and the slot of m_watchedAsParent: 0 for relate and 1 for
        // unrelate; steps that fire on neither are not registered.
        const int which = FiresOnRelate(step.mask) ? 0 : FiresOnUnrelate(step.mask) ? 1 : -1;
        if (which < 0)
            continue;
        std::vector<Subscription*>& list = (which == 0 ? m_relateMap : m_unrelateMap)[key];
        // The parent type's count goes up once per newly watched pair, and Release lowers it when
        // that pair's list empties.
        if (list.empty())
            ++step.parentType->m_watchedAsParent[which];
        list.push_back(subscription);
    }
    m_subscriptions.push_back(subscription);
}

void DataStore::DispatchRelated(const Item& a, const Item& b)
{
    // Both orders are tried, since the pattern edge may run from either item's type to the
    // other's.
    Dispatch(m_relateMap, a.record(), b.record());
    Dispatch(m_relateMap, b.record(), a.record());
}

void DataStore::DispatchUnrelated(const Item& a, const Item& b)
{
    Dispatch(m_unrelateMap, a.record(), b.record());
    Dispatch(m_unrelateMap, b.record(), a.record());
}

void DataStore::Dispatch(SubscriptionMap& map, ItemRecord* x, ItemRecord* y)
{
    if (x->type->m_watchedAsParent[&map == &m_relateMap ? 0 : 1] == 0)
        return;
    auto it = map.find(PairKey{x->type, y->type});
    if (it == map.end())
        return;
    Pass pass(*this);
    // The list is copied because Release and the handlers may edit it during the loop.
    const std::vector<Subscription*> snapshot = it->second;
    for (Subscription* subscription : snapshot) {
        if (subscription->released)
            continue;
        if (subscription->handler->disabled) {
            Release(subscription);
            continue;
        }
        const Subscription::Step* step = subscription->Find(x->type, y->type);
        if (!step)
            continue;
        Item root;
        // x must fit the step's parent node and its path up to the root, with the child's branch
        // left out; y must fit the child's subtree. On success, root receives the item matched at
        // the pattern root.
        if (MatchToRoot(x, step->parent, step->child, root) && MatchBranches(y, step->child, nullptr))
            subscription->handler->Invoke(root);
    }
}

// Unregisters every step and queues the subscription; the subscription is deleted only in
// FreeReleased.
void DataStore::Release(Subscription* subscription)
{
    subscription->released = true;
    for (const Subscription::Step& step : subscription->steps) {
        SubscriptionMap* map = FiresOnRelate(step.mask)     ? &m_relateMap
                               : FiresOnUnrelate(step.mask) ? &m_unrelateMap
                                                            : nullptr;
        if (!map)
            continue;
        auto it = map->find(PairKey{step.parentType, step.childType});
        if (it == map->end())
            continue;
        auto& list = it->second;
        list.erase(std::remove(list.begin(), list.end(), subscription), list.end());
        if (list.empty()) {
            map->erase(it);
            --step.parentType->m_watchedAsParent[map == &m_relateMap ? 0 : 1];
        }
    }
    m_subscriptions.erase(std::remove(m_subscriptions.begin(), m_subscriptions.end(), subscription),
                          m_subscriptions.end());
    m_releasedSubscriptions.push_back(subscription);
}

// Checks item against node's bound name and, recursively, each child branch except excluded.
// Related and Present need some partner that fits the branch. Unrelated and Absent fail only when
// partners exist and every one fits. RelatedOnly and UnrelatedOnly never hold away from the
// changed edge.
bool DataStore::MatchBranches(ItemRecord* item, const EventPath* node, const EventPath* excluded) const
{
    if (node->IsBound() && item->name != node->BoundName())
        return false;
    for (const auto& child : node->Children()) {
        const EventPath* k = child.first;
        if (k == excluded)
            continue;
        const PartnerSet* partners = item->Find(&k->GetType());
        switch (child.second) {
        case MaskRelatedOnly:
        case MaskUnrelatedOnly: return false;
        case MaskRelated:
        case MaskPresent:
            if (!partners || !partners->Any([&](ItemRecord* p) { return MatchBranches(p, k, nullptr); }))
                return false;
            break;
        case MaskUnrelated:
        case MaskAbsent:
            if (partners && !partners->Any([&](ItemRecord* p) { return !MatchBranches(p, k, nullptr); }))
                return false;
            break;
        }
    }
    return true;
}

// Climbs from node toward the pattern root through item's partners of the parent's type, checking
// the side branches at each level; the item reached at the root is stored in root.
bool DataStore::MatchToRoot(ItemRecord* item, const EventPath* node, const EventPath* excluded, Item& root) const
{
    if (node->IsBound() && item->name != node->BoundName())
        return false;
    if (!MatchBranches(item, node, excluded))
        return false;
    const EventPath* parent = node->Parent();
    if (!parent) {
        root = Item(item);
        return true;
    }
    const PartnerSet* partners = item->Find(&parent->GetType());
    switch (node->Mask()) {
    case MaskRelatedOnly:
    case MaskUnrelatedOnly: return false;
    case MaskRelated:
    case MaskPresent:
        // excluded is the node just climbed from, so the branch already matched is not checked
        // again from above.
        return partners && partners->Any([&](ItemRecord* p) { return MatchToRoot(p, parent, node, root); });
    case MaskUnrelated:
    case MaskAbsent:
        return !partners || partners->Any([&](ItemRecord* p) { return !MatchToRoot(p, parent, node, root); });
    }
    return false;
}
