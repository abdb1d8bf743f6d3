// Internal record of one item, shared by the store's sources only.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <memory>
#include <vector>

class ItemRecord;
class Type;

struct RecordLess {
    bool operator()(const ItemRecord* a, const ItemRecord* b) const;
};

// A large ordered set of records keyed by their serial: sorted blocks of at
// most 2 * kBlock entries plus the last key of each block. Keys sit next to
// the pointers, so a search never touches the records themselves, and the
// common insert (a new item, with the highest serial yet) appends.
class RecordBlocks {
public:
    struct Entry {
        quint64 serial;
        ItemRecord* record;
    };

    // Walks the entries in serial order for a run of membership tests whose
    // serials never decrease, each test starting where the one before ended:
    // intersecting a sorted list with a large set then reads the set's
    // entries in memory order and never touches the records themselves.
    class Cursor {
    public:
        explicit Cursor(const RecordBlocks& blocks) : m_set(&blocks) {}
        bool SeekTo(quint64 serial);

    private:
        const RecordBlocks* m_set;
        size_t m_block = 0;
        size_t m_pos = 0;
    };

    bool Insert(ItemRecord* r);
    bool Erase(const ItemRecord* r);
    bool Contains(const ItemRecord* r) const;
    size_t Size() const { return m_count; }
    // Step 1 and 2 of PartnerSet::PrefetchAppend.
    void PrefetchAppend(int step) const;
    // Whether f holds for some entry, in serial order, stopping at the first
    // that does.
    template <typename F>
    bool AnyEntry(F f) const
    {
        for (const std::vector<Entry>& block : m_blocks)
            for (const Entry& e : block)
                if (f(e))
                    return true;
        return false;
    }
    ItemRecord* First() const { return m_blocks.empty() ? nullptr : m_blocks.front().front().record; }
    template <typename F>
    bool Any(F f) const
    {
        for (const std::vector<Entry>& block : m_blocks)
            for (const Entry& e : block)
                if (f(e.record))
                    return true;
        return false;
    }

private:
    static constexpr size_t kBlock = 256;
    // The block that holds or would hold the key.
    size_t BlockFor(quint64 serial) const;

    std::vector<std::vector<Entry>> m_blocks; // each non-empty and sorted
    std::vector<quint64> m_lastKeys;          // last serial of each block
    size_t m_count = 0;
};

// The members of a small partner set, in one allocation with its size and
// room: a scan makes a million such sets (a file's words), and a vector
// would take two allocations each.
class SmallRecords {
public:
    // A set with room for room members (at least one), empty.
    static SmallRecords* Make(size_t room);
    static void Free(SmallRecords* set) { ::operator delete(set); }
    // Inserts r before at, growing when full: the set's address may change.
    static SmallRecords* Insert(SmallRecords* set, ItemRecord** at, ItemRecord* r);

    ItemRecord** begin() { return m_items; }
    ItemRecord** end() { return m_items + m_size; }
    ItemRecord* const* begin() const { return m_items; }
    ItemRecord* const* end() const { return m_items + m_size; }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    ItemRecord* front() const { return m_items[0]; }
    ItemRecord* back() const { return m_items[m_size - 1]; }
    ItemRecord* const* backAddress() const { return m_items + m_size - 1; }
    void erase(ItemRecord** at);

private:
    SmallRecords() = default;
    quint32 m_size = 0;
    quint32 m_room = 0;
    ItemRecord* m_items[1]; // room members in fact
};

// The partners of one item of one type, in identity order. Most sets hold a
// single partner (an attribute value), kept inline; a few hold a handful, in
// a small sorted vector; shared value items (the one "yes", the one is_online
// flag) may have millions, which move to RecordBlocks so that relating and
// unrelating stay cheap.
class PartnerSet {
public:
    PartnerSet() : m_one(nullptr) {}
    PartnerSet(PartnerSet&& other) noexcept;
    PartnerSet& operator=(PartnerSet&& other) noexcept;
    PartnerSet(const PartnerSet&) = delete;
    PartnerSet& operator=(const PartnerSet&) = delete;
    ~PartnerSet();

    bool Insert(ItemRecord* r);
    bool Erase(ItemRecord* r);
    bool Contains(const ItemRecord* r) const;
    // Starts loading what inserting a new item's record reads, in steps 0
    // to 2, each reading only what the one before loaded: a batch of sets
    // then waits for memory together.
    void PrefetchAppend(int step) const;
    int Size() const;
    bool IsEmpty() const { return m_mode == Empty; }
    ItemRecord* First() const;
    // Appends the members in order.
    void AppendTo(std::vector<ItemRecord*>& out) const;
    // Any, with each member's serial at hand (read from the large sets'
    // entries rather than from the records).
    template <typename F>
    bool AnyEntry(F f) const;
    // The blocks of a large set, else null.
    const RecordBlocks* Blocks() const { return m_mode == Big ? m_big : nullptr; }
    // Whether f holds for some member, stopping at the first that does.
    template <typename F>
    bool Any(F f) const
    {
        switch (m_mode) {
        case Empty: return false;
        case One: return f(m_one);
        case Small:
            for (ItemRecord* r : *static_cast<const SmallRecords*>(m_small))
                if (f(r))
                    return true;
            return false;
        case Big: return m_big->Any(f);
        }
        return false;
    }
    template <typename F>
    void ForEach(F f) const
    {
        Any([&f](ItemRecord* r) {
            f(r);
            return false;
        });
    }

private:
    enum Mode : quint8 { Empty, One, Small, Big };
    static constexpr size_t kPromoteAbove = 32;
    static constexpr size_t kDemoteAtOrBelow = 8;
    void Destroy();

    union {
        ItemRecord* m_one;
        SmallRecords* m_small;
        RecordBlocks* m_big;
    };
    Mode m_mode = Empty;
};

struct IndexEntry {
    Type* type;
    PartnerSet partners;
};

// A record's entries by partner type, in type order. Most items have one
// kind of partner (a value item its owners), kept in the record itself; a
// scan makes a million such items, so that saves an allocation each. More
// entries move to an array of their own. Neither copied nor moved: records
// stay where they were made.
class IndexList {
public:
    IndexList() {}
    IndexList(const IndexList&) = delete;
    IndexList& operator=(const IndexList&) = delete;
    ~IndexList();

    IndexEntry* begin() { return data(); }
    IndexEntry* end() { return data() + m_size; }
    const IndexEntry* begin() const { return data(); }
    const IndexEntry* end() const { return data() + m_size; }
    IndexEntry* data() { return m_capacity <= 1 ? reinterpret_cast<IndexEntry*>(&m_store) : m_store.heap; }
    const IndexEntry* data() const
    {
        return m_capacity <= 1 ? reinterpret_cast<const IndexEntry*>(&m_store) : m_store.heap;
    }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    size_t capacity() const { return m_capacity; }
    void reserve(size_t count);
    void clear();
    // Like the vector's: the new entry's place.
    IndexEntry* insert(IndexEntry* at, IndexEntry&& entry);
    void erase(IndexEntry* at);

private:
    union Store {
        Store() {}
        alignas(IndexEntry) unsigned char local[sizeof(IndexEntry)];
        IndexEntry* heap;
    } m_store;
    quint32 m_size = 0;
    quint32 m_capacity = 1;
};

// Where a store's item records live: slabs of many records each, handed out
// in turn and taken back onto a free list. A scan or a load makes millions of
// records, and an allocation of its own for each cost more than the rest of
// making them. The slabs go with the pool, after the records in them were
// destroyed.
class RecordPool {
public:
    RecordPool() = default;
    RecordPool(const RecordPool&) = delete;
    RecordPool& operator=(const RecordPool&) = delete;
    ~RecordPool();

    // Room for one ItemRecord.
    void* Allocate();
    // Takes back the room of a destroyed record.
    void Free(void* room);
    // Whether a room taken back is handed out again: not under the address
    // checker, where it stays poisoned so that a stale read is reported.
    static bool ReusesRooms();

private:
    static constexpr size_t kPerSlab = 1024;
    std::vector<void*> m_slabs;
    char* m_next = nullptr;
    char* m_end = nullptr;
    void* m_free = nullptr; // each free room holds the next one's address
};

class ItemRecord {
public:
    enum State : quint8 {
        Alive,    // filed in its type's table
        Removing, // taken out of the table; its removal is in progress
        Dead,     // removal finished; freed when the outermost operation returns
    };

    ItemRecord(Type* t, const QByteArray& n, quint64 s) : serial(s), type(t), name(n) {}

    PartnerSet* Find(const Type* t)
    {
        for (IndexEntry& e : index)
            if (e.type == t)
                return &e.partners;
        return nullptr;
    }
    const PartnerSet* Find(const Type* t) const
    {
        for (const IndexEntry& e : index)
            if (e.type == t)
                return &e.partners;
        return nullptr;
    }
    // The entry for t, made when absent (the index stays in type order).
    PartnerSet& Ensure(Type* t);
    // Drops t's entry when its set is empty.
    void DropIfEmpty(const Type* t);
    bool IsRelatedTo(const ItemRecord* other) const;

    const quint64 serial;
    Type* const type;
    const QByteArray name;
    ItemRecord* prev = nullptr;
    ItemRecord* next = nullptr;
    // Partner type to partners; an entry exists only while its set is non-empty.
    IndexList index;
    // The clean-up's mark (DataStore::CollectGarbage), which only compares it
    // with the mark of the clean-up in progress. Between clean-ups the data
    // saver holds a file's item ids here while writing, and leaves 0.
    quint32 gcMark = 0;
    State state = Alive;
};

template <typename F>
bool PartnerSet::AnyEntry(F f) const
{
    if (m_mode == Big)
        return m_big->AnyEntry(f);
    return Any([&f](ItemRecord* r) { return f(RecordBlocks::Entry{r->serial, r}); });
}

inline bool RecordLess::operator()(const ItemRecord* a, const ItemRecord* b) const
{
    return a->serial < b->serial;
}
