/*
 * Implements the store's record internals, all ordered by record serial through RecordLess. Each
 * ItemRecord keeps an IndexList of IndexEntry values in type-serial order, and each entry's
 * PartnerSet changes form as it grows or shrinks: Empty, then One inline pointer, then a sorted
 * SmallRecords array, then RecordBlocks above 32 members, falling back to Small at 8 or fewer.
 * RecordPool hands out the memory for records from slabs. A record must be destroyed before its
 * room goes back through Free, and the pool must outlive every record it gave out.
 */
#include "qtclient/store/itemrecord.h"

#include "qtclient/store/item.h"
#include "qtclient/store/type.h"

#include <algorithm>
#include <cstddef>

// Under the address checker a freed room stays poisoned and is never handed
// out again, so that a record read after its removal is still reported. GCC
// names the checker with a macro, clang only through __has_feature.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MARLPINE_POOL_ADDRESS_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(MARLPINE_POOL_ADDRESS_CHECKED)
#include <sanitizer/asan_interface.h>
#define MARLPINE_POOL_CHECKED 1
#else
#define ASAN_POISON_MEMORY_REGION(room, size) ((void)(room), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(room, size) ((void)(room), (void)(size))
#endif

size_t RecordBlocks::BlockFor(quint64 serial) const
{
    // Example: with last keys {10, 20}, serial 15 gives block 1, and serial 25 gives 2, which is
    // clamped to the last block, 1.
    const size_t i = size_t(std::lower_bound(m_lastKeys.begin(), m_lastKeys.end(), serial) - m_lastKeys.begin());
    return i < m_blocks.size() ? i : m_blocks.size() - 1;
}

namespace {

bool EntryLess(const RecordBlocks::Entry& e, quint64 serial)
{
    return e.serial < serial;
}

} // namespace

bool RecordBlocks::Insert(ItemRecord* r)
{
    const quint64 key = r->serial;
    if (m_blocks.empty()) {
        m_blocks.emplace_back();
        m_blocks.back().reserve(kBlock);
        m_blocks.back().push_back(Entry{key, r});
        m_lastKeys.push_back(key);
        m_count = 1;
        return true;
    }
    // A new item has the highest serial yet: it goes to the end of the last
    // block without a search.
    const bool append = key > m_lastKeys.back();
    // An append needs no search because its key exceeds every stored key; any other key is placed
    // by two binary searches, first over the last keys and then within the block.
    const size_t b = append ? m_blocks.size() - 1 : BlockFor(key);
    std::vector<Entry>& block = m_blocks[b];
    if (append) {
        block.push_back(Entry{key, r});
    } else {
        auto it = std::lower_bound(block.begin(), block.end(), key, EntryLess);
        // Serials identify records, so an equal serial means the record is already a member and
        // nothing changes.
        if (it != block.end() && it->serial == key)
            return false;
        block.insert(it, Entry{key, r});
    }
    ++m_count;
    // Must run before the split check, since an insert can change this block's last key and
    // BlockFor depends on it.
    m_lastKeys[b] = block.back().serial;
    // Example: when a block reaches 513 entries, its first 256 stay and the other 257 become a new
    // block right after it, with its own last key inserted at the same position.
    if (block.size() > 2 * kBlock) {
        // Split in two halves; a block filled by appends keeps its tail half
        // as room for more appends.
        std::vector<Entry> tail(block.begin() + std::ptrdiff_t(kBlock), block.end());
        block.resize(kBlock);
        m_lastKeys[b] = block.back().serial;
        const quint64 tailLast = tail.back().serial;
        m_blocks.insert(m_blocks.begin() + std::ptrdiff_t(b + 1), std::move(tail));
        m_lastKeys.insert(m_lastKeys.begin() + std::ptrdiff_t(b + 1), tailLast);
    }
    return true;
}

bool RecordBlocks::Erase(const ItemRecord* r)
{
    if (m_blocks.empty())
        return false;
    const quint64 key = r->serial;
    const size_t b = BlockFor(key);
    std::vector<Entry>& block = m_blocks[b];
    auto it = std::lower_bound(block.begin(), block.end(), key, EntryLess);
    // The serial locates the slot, and comparing the pointer as well keeps another record that has
    // the same serial from being erased.
    if (it == block.end() || it->record != r)
        return false;
    block.erase(it);
    --m_count;
    // An empty block would break BlockFor's reliance on every block having a last key, so it is
    // removed together with its key.
    if (block.empty()) {
        m_blocks.erase(m_blocks.begin() + std::ptrdiff_t(b));
        m_lastKeys.erase(m_lastKeys.begin() + std::ptrdiff_t(b));
        return true;
    }
    m_lastKeys[b] = block.back().serial;
    // Merge a thin block into its successor so mass removals leave no dust.
    if (b + 1 < m_blocks.size() && block.size() + m_blocks[b + 1].size() <= kBlock) {
        std::vector<Entry>& next = m_blocks[b + 1];
        next.insert(next.begin(), block.begin(), block.end());
        m_blocks.erase(m_blocks.begin() + std::ptrdiff_t(b));
        m_lastKeys.erase(m_lastKeys.begin() + std::ptrdiff_t(b));
    }
    return true;
}

bool RecordBlocks::Contains(const ItemRecord* r) const
{
    const quint64 key = r->serial;
    // A key above the last block's last key cannot be present; without this check BlockFor would
    // clamp it to the last block and search there for nothing.
    if (m_blocks.empty() || key > m_lastKeys.back())
        return false;
    const std::vector<Entry>& block = m_blocks[BlockFor(key)];
    auto it = std::lower_bound(block.begin(), block.end(), key, EntryLess);
    return it != block.end() && it->record == r;
}

void RecordBlocks::PrefetchAppend(int step) const
{
    if (m_blocks.empty())
        return;
    // Step 1 loads the last block's vector header and its last key, and step 2 loads the last
    // entry that the header points to; this matches what the append path of Insert reads.
    if (step == 1) {
        __builtin_prefetch(&m_blocks.back());
        __builtin_prefetch(&m_lastKeys.back());
    } else if (step == 2) {
        __builtin_prefetch(m_blocks.back().data() + m_blocks.back().size() - 1);
    }
}

bool RecordBlocks::Cursor::SeekTo(quint64 serial)
{
    // Galloping: the next serial asked for is usually near the last one, so
    // look a little ahead first and widen the step only when it is far.
    const std::vector<quint64>& lastKeys = m_set->m_lastKeys;
    // Precondition: serials passed to SeekTo never decrease. The gallop over blocks runs only when
    // the current block ends below the target, and it then restarts the position at the new
    // block's start.
    if (m_block < lastKeys.size() && lastKeys[m_block] < serial) {
        size_t low = m_block + 1;
        size_t step = 1;
        while (low + step < lastKeys.size() && lastKeys[low + step] < serial) {
            low += step;
            step *= 2;
        }
        const size_t high = std::min(low + step + 1, lastKeys.size());
        m_block = size_t(
            std::lower_bound(lastKeys.begin() + std::ptrdiff_t(low), lastKeys.begin() + std::ptrdiff_t(high), serial) -
            lastKeys.begin());
        m_pos = 0;
    }
    if (m_block >= lastKeys.size())
        return false;
    const std::vector<Entry>& block = m_set->m_blocks[m_block];
    size_t low = m_pos;
    size_t step = 1;
    // Example: from m_pos 0 with the target at index 5, the probes check 1, 3 and 7; if entry 7 is
    // not below the target, the search covers [3, 8).
    while (low + step < block.size() && block[low + step].serial < serial) {
        low += step;
        step *= 2;
    }
    const size_t high = std::min(low + step + 1, block.size());
    const auto it =
        std::lower_bound(block.begin() + std::ptrdiff_t(low), block.begin() + std::ptrdiff_t(high), serial, EntryLess);
    // The position is left at the lower bound even on a miss, so the next seek starts from there.
    m_pos = size_t(it - block.begin());
    return it != block.end() && it->serial == serial;
}

// Leaving the source Empty keeps its destructor from freeing storage that now belongs to this set.
PartnerSet::PartnerSet(PartnerSet&& other) noexcept : m_one(other.m_one), m_mode(other.m_mode)
{
    other.m_one = nullptr;
    other.m_mode = Empty;
}

PartnerSet& PartnerSet::operator=(PartnerSet&& other) noexcept
{
    if (this != &other) {
        Destroy();
        m_one = other.m_one;
        m_mode = other.m_mode;
        other.m_one = nullptr;
        other.m_mode = Empty;
    }
    return *this;
}

SmallRecords* SmallRecords::Make(size_t room)
{
    room = std::max<size_t>(room, 1);
    // The header and the members share one allocation; m_items is declared with one element, and
    // the room computed from its offset covers all room members.
    void* memory = ::operator new(offsetof(SmallRecords, m_items) + room * sizeof(ItemRecord*));
    auto* set = new (memory) SmallRecords;
    set->m_room = quint32(room);
    return set;
}

SmallRecords* SmallRecords::Insert(SmallRecords* set, ItemRecord** at, ItemRecord* r)
{
    // The offset is taken before any growth because at points into the old allocation, which Free
    // releases.
    const size_t offset = size_t(at - set->m_items);
    if (set->m_size == set->m_room) {
        // Room doubles, so filling a set from 4 members to 33 grows it three times: 4 to 8, 8 to
        // 16, and 16 to 32, then 32 to 64.
        SmallRecords* grown = Make(size_t(set->m_room) * 2);
        std::copy(set->begin(), set->end(), grown->m_items);
        grown->m_size = set->m_size;
        Free(set);
        set = grown;
    }
    // Shifts the tail up one slot from the back so that no member is overwritten before it has
    // been copied.
    std::copy_backward(set->m_items + offset, set->end(), set->end() + 1);
    set->m_items[offset] = r;
    ++set->m_size;
    return set;
}

void SmallRecords::erase(ItemRecord** at)
{
    std::copy(at + 1, end(), at);
    --m_size;
}

PartnerSet::~PartnerSet()
{
    Destroy();
}

void PartnerSet::Destroy()
{
    if (m_mode == Small)
        SmallRecords::Free(m_small);
    else if (m_mode == Big)
        delete m_big;
    m_one = nullptr;
    m_mode = Empty;
}

int PartnerSet::Size() const
{
    switch (m_mode) {
    case Empty: return 0;
    case One: return 1;
    case Small: return int(m_small->size());
    case Big: return int(m_big->Size());
    }
    return 0;
}

bool PartnerSet::Insert(ItemRecord* r)
{
    switch (m_mode) {
    case Empty:
        m_one = r;
        m_mode = One;
        return true;
    case One: {
        if (m_one == r)
            return false;
        // Two members go straight to a Small set with room 4, placed in serial order.
        SmallRecords* small = SmallRecords::Make(4);
        ItemRecord* const first = m_one;
        small = SmallRecords::Insert(small, small->end(), first);
        small = SmallRecords::Insert(small, RecordLess()(first, r) ? small->end() : small->begin(), r);
        m_small = small;
        m_mode = Small;
        return true;
    }
    case Small: {
        SmallRecords* small = m_small;
        // A new item comes last: then only the last member is read, not the
        // records a search would visit.
        if (!small->empty() && RecordLess()(small->back(), r)) {
            small = SmallRecords::Insert(small, small->end(), r);
        } else {
            ItemRecord** it = std::lower_bound(small->begin(), small->end(), r, RecordLess());
            if (it != small->end() && *it == r)
                return false;
            small = SmallRecords::Insert(small, it, r);
        }
        m_small = small;
        // Promotion happens at 33 members. Because the demote threshold is 8, a set near either
        // limit does not change form on every insert and erase.
        if (small->size() > kPromoteAbove) {
            auto* big = new RecordBlocks;
            for (ItemRecord* member : *small)
                big->Insert(member);
            SmallRecords::Free(small);
            m_big = big;
            m_mode = Big;
        }
        return true;
    }
    case Big: return m_big->Insert(r);
    }
    return false;
}

bool PartnerSet::Erase(ItemRecord* r)
{
    switch (m_mode) {
    case Empty: return false;
    case One:
        if (m_one != r)
            return false;
        m_one = nullptr;
        m_mode = Empty;
        return true;
    case Small: {
        SmallRecords& small = *m_small;
        ItemRecord** it = std::lower_bound(small.begin(), small.end(), r, RecordLess());
        if (it == small.end() || *it != r)
            return false;
        small.erase(it);
        // A Small set reduced to one member goes back to the inline form, so a Small set never
        // holds fewer than two members through erasing.
        if (small.size() == 1) {
            ItemRecord* last = small.front();
            SmallRecords::Free(m_small);
            m_one = last;
            m_mode = One;
        }
        return true;
    }
    case Big: {
        if (!m_big->Erase(r))
            return false;
        if (m_big->Size() <= kDemoteAtOrBelow) {
            // Any walks the blocks in serial order, so appending at the end keeps the array
            // sorted, and the exact room avoids any growth.
            SmallRecords* small = SmallRecords::Make(m_big->Size());
            m_big->Any([&small](ItemRecord* member) {
                small = SmallRecords::Insert(small, small->end(), member);
                return false;
            });
            delete m_big;
            m_small = small;
            m_mode = Small;
        }
        return true;
    }
    }
    return false;
}

void PartnerSet::PrefetchAppend(int step) const
{
    switch (m_mode) {
    case Empty: return;
    case One:
        if (step == 0)
            __builtin_prefetch(m_one);
        return;
    case Small:
        if (step == 0)
            __builtin_prefetch(m_small);
        else if (step == 1 && !m_small->empty())
            __builtin_prefetch(m_small->backAddress());
        else if (step == 2 && !m_small->empty())
            __builtin_prefetch(m_small->back());
        return;
    case Big:
        if (step == 0)
            __builtin_prefetch(m_big);
        else
            m_big->PrefetchAppend(step);
        return;
    }
}

bool PartnerSet::Contains(const ItemRecord* r) const
{
    switch (m_mode) {
    case Empty: return false;
    case One: return m_one == r;
    case Small: {
        ItemRecord* key = const_cast<ItemRecord*>(r);
        // A serial above the largest member gives false without a search.
        if (!m_small->empty() && RecordLess()(m_small->back(), key))
            return false;
        auto it = std::lower_bound(m_small->begin(), m_small->end(), key, RecordLess());
        return it != m_small->end() && *it == r;
    }
    case Big: return m_big->Contains(r);
    }
    return false;
}

ItemRecord* PartnerSet::First() const
{
    switch (m_mode) {
    case Empty: return nullptr;
    case One: return m_one;
    case Small: return m_small->front();
    case Big: return m_big->First();
    }
    return nullptr;
}

void PartnerSet::AppendTo(std::vector<ItemRecord*>& out) const
{
    // Members come out in serial order, appended after whatever out already holds.
    out.reserve(out.size() + size_t(Size()));
    ForEach([&out](ItemRecord* r) { out.push_back(r); });
}

PartnerSet& ItemRecord::Ensure(Type* t)
{
    // The index is sorted by type serial, so the walk ends either at t's entry or at the first
    // type after t, which is where a new entry must go.
    auto it = index.begin();
    for (; it != index.end(); ++it) {
        if (it->type == t)
            return it->partners;
        if (t->Serial() < it->type->Serial()) // TypeLess
            break;
    }
    // The second entry would otherwise grow the index to capacity 2 and then 4. Reserving is based
    // on this record's own type's declared relation count, clamped to between 2 and 4, and reserve
    // moves the entries, so the iterator is rebuilt from its offset.
    if (index.size() == 1 && index.capacity() == 1) {
        // Out of the record: room for every kind of partner the type
        // declares, up to a few (a file of a scan gets four in a row, a
        // million times, so no growing copies).
        const size_t offset = size_t(it - index.begin());
        index.reserve(std::clamp<size_t>(type->DeclaredRelationCount(), 2, 4));
        it = index.begin() + offset;
    }
    it = index.insert(it, IndexEntry{t, PartnerSet()});
    return it->partners;
}

RecordPool::~RecordPool()
{
    for (void* slab : m_slabs) {
        // Slab memory may still be poisoned, so it is unpoisoned before being released to the
        // allocator.
        ASAN_UNPOISON_MEMORY_REGION(slab, kPerSlab * sizeof(ItemRecord));
        ::operator delete(slab);
    }
}

void* RecordPool::Allocate()
{
    // Rooms that were taken back are reused first, last freed first handed out.
    if (m_free) {
        void* room = m_free;
        m_free = *static_cast<void**>(room);
        return room;
    }
    if (m_next == m_end) {
        m_next = static_cast<char*>(::operator new(kPerSlab * sizeof(ItemRecord)));
        m_end = m_next + kPerSlab * sizeof(ItemRecord);
        m_slabs.push_back(m_next);
        // A new slab is poisoned as a whole, and each room is unpoisoned only when it is handed
        // out, so a read of a room not yet handed out is reported.
        ASAN_POISON_MEMORY_REGION(m_next, kPerSlab * sizeof(ItemRecord));
    }
    void* room = m_next;
    m_next += sizeof(ItemRecord);
    ASAN_UNPOISON_MEMORY_REGION(room, sizeof(ItemRecord));
    return room;
}

void RecordPool::Free(void* room)
{
#ifdef MARLPINE_POOL_CHECKED
    // Under the checker a room taken back is kept poisoned and is never linked for reuse; its slab
    // is released only with the pool.
    ASAN_POISON_MEMORY_REGION(room, sizeof(ItemRecord));
#else
    *static_cast<void**>(room) = m_free;
    m_free = room;
#endif
}

bool RecordPool::ReusesRooms()
{
#ifdef MARLPINE_POOL_CHECKED
    return false;
#else
    return true;
#endif
}

IndexList::~IndexList()
{
    clear();
    // Capacity 1 means the entry lives in local storage, so heap memory exists only above 1; after
    // reserve, capacity never goes back to 1.
    if (m_capacity > 1)
        ::operator delete(m_store.heap);
}

void IndexList::clear()
{
    IndexEntry* entries = data();
    for (quint32 i = 0; i < m_size; ++i)
        entries[i].~IndexEntry();
    m_size = 0;
}

void IndexList::reserve(size_t count)
{
    if (count <= m_capacity)
        return;
    auto* grown = static_cast<IndexEntry*>(::operator new(count * sizeof(IndexEntry)));
    IndexEntry* old = data();
    for (quint32 i = 0; i < m_size; ++i) {
        // Each entry is move-constructed into the new array and its old copy destroyed, because
        // PartnerSet cannot be copied.
        new (&grown[i]) IndexEntry(std::move(old[i]));
        old[i].~IndexEntry();
    }
    if (m_capacity > 1)
        ::operator delete(m_store.heap);
    m_store.heap = grown;
    m_capacity = quint32(count);
}

IndexEntry* IndexList::insert(IndexEntry* at, IndexEntry&& entry)
{
    const size_t offset = size_t(at - data());
    if (m_size == m_capacity)
        reserve(size_t(m_capacity) * 2);
    IndexEntry* entries = data();
    if (offset == m_size) {
        new (&entries[m_size]) IndexEntry(std::move(entry));
    } else {
        // The last slot past the end is uninitialised, so it is move-constructed; the slots
        // between the insertion point and it are already live and are move-assigned.
        new (&entries[m_size]) IndexEntry(std::move(entries[m_size - 1]));
        for (size_t i = m_size - 1; i > offset; --i)
            entries[i] = std::move(entries[i - 1]);
        entries[offset] = std::move(entry);
    }
    ++m_size;
    return &entries[offset];
}

void IndexList::erase(IndexEntry* at)
{
    IndexEntry* entries = data();
    // Shifts the following entries down by move-assignment and destroys the now-duplicate final
    // slot.
    for (IndexEntry* e = at; e + 1 < entries + m_size; ++e)
        *e = std::move(*(e + 1));
    entries[m_size - 1].~IndexEntry();
    --m_size;
}

void ItemRecord::DropIfEmpty(const Type* t)
{
    for (auto it = index.begin(); it != index.end(); ++it) {
        if (it->type == t) {
            // Erasing an empty set keeps the rule that an entry exists only while its set has
            // members, which IsEmpty-based checks elsewhere rely on.
            if (it->partners.IsEmpty())
                index.erase(it);
            return;
        }
    }
}

bool ItemRecord::IsRelatedTo(const ItemRecord* other) const
{
    // The partner set is looked up by the other record's own type, so a record of a type that has
    // no entry gives false without any search.
    const PartnerSet* mine = Find(other->type);
    if (!mine)
        return false;
    return mine->Contains(other);
}
