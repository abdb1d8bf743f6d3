/*
 * Keeps item records in a power-of-two vector of slots with linear probing: a name's home slot is
 * its hash masked by size minus one, and a search walks forward until it meets the record or an
 * empty slot. Insert grows the table before its load would pass 70 %, so an empty slot ends every
 * probe, and Remove shifts later members of a run back instead of leaving markers. A stored hash
 * must equal Hash of the record's name, because Remove recomputes it to find the slot.
 */
#include "qtclient/store/recordtable.h"

#include "qtclient/store/itemrecord.h"

#include <cstring>
#include <functional>

quint64 RecordTable::Hash(std::string_view name)
{
    return std::hash<std::string_view>()(name);
}

ItemRecord* RecordTable::Find(const QByteArray& name) const
{
    return Find(std::string_view(name.constData(), size_t(name.size())));
}

ItemRecord* RecordTable::Find(std::string_view name, quint64 hash) const
{
    // Also covers a table that has never grown, where size minus one would wrap around.
    if (m_count == 0)
        return nullptr;
    const size_t mask = m_slots.size() - 1;
    // The load stays below 70 %, so this walk always reaches an empty slot and ends.
    for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (!slot.record)
            return nullptr;
        if (slot.hash == hash) {
            const QByteArray& own = slot.record->name;
            if (size_t(own.size()) == name.size() &&
                (name.empty() || std::memcmp(own.constData(), name.data(), name.size()) == 0))
                return slot.record;
        }
    }
}

void RecordTable::WarmSlots(const std::vector<std::string_view>& names, std::vector<quint64>& hashes) const
{
    hashes.resize(names.size());
    // With no slots yet, only the hashes are filled in.
    const size_t mask = m_slots.empty() ? 0 : m_slots.size() - 1;
    for (size_t n = 0; n < names.size(); ++n) {
        hashes[n] = Hash(names[n]);
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[size_t(hashes[n]) & mask]);
    }
}

const ItemRecord* RecordTable::Probe(quint64 hash) const
{
    if (m_count == 0)
        return nullptr;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        // Returns the first hash match without comparing names, so another name with the same hash
        // can come back.
        if (!slot.record || slot.hash == hash)
            return slot.record;
    }
}

void RecordTable::Place(quint64 hash, ItemRecord* record)
{
    const size_t mask = m_slots.size() - 1;
    size_t i = size_t(hash) & mask;
    while (m_slots[i].record)
        i = (i + 1) & mask;
    m_slots[i] = Slot{hash, record};
}

void RecordTable::Grow()
{
    std::vector<Slot> old;
    old.swap(m_slots);
    // Starts at 16 slots and doubles, keeping the size a power of two so masking works.
    m_slots.assign(old.empty() ? 16 : old.size() * 2, Slot{0, nullptr});
    // The new places are all over a table of up to millions of slots: their
    // lines start loading a few records ahead, so the moves wait together.
    constexpr size_t kAhead = 16;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = 0; i < old.size(); ++i) {
        if (i + kAhead < old.size() && old[i + kAhead].record)
            __builtin_prefetch(&m_slots[size_t(old[i + kAhead].hash) & mask], 1);
        if (old[i].record)
            Place(old[i].hash, old[i].record);
    }
}

void RecordTable::Insert(ItemRecord* record)
{
    Insert(record, Hash(std::string_view(record->name.constData(), size_t(record->name.size()))));
}

void RecordTable::Insert(ItemRecord* record, quint64 hash)
{
    // Keep the load under 70 %, where linear probing stays short.
    if ((m_count + 1) * 10 > m_slots.size() * 7)
        Grow();
    Place(hash, record);
    ++m_count;
}

void RecordTable::Remove(const ItemRecord* record)
{
    if (m_count == 0)
        return;
    const size_t mask = m_slots.size() - 1;
    size_t i = size_t(Hash(std::string_view(record->name.constData(), size_t(record->name.size())))) & mask;
    // Matches by pointer; a record that is not in the table leads to an empty slot and nothing
    // changes.
    while (m_slots[i].record != record) {
        if (!m_slots[i].record)
            return;
        i = (i + 1) & mask;
    }
    // Shift later members of the probe run back, so no tombstones are needed.
    for (size_t j = (i + 1) & mask; m_slots[j].record; j = (j + 1) & mask) {
        const size_t home = size_t(m_slots[j].hash) & mask;
        // Slot j may fill the hole at i only if its home is not cyclically in (i, j]. With 16
        // slots, i 3 and j 5, home 2 moves and home 4 stays; when the run wraps (i 14, j 1), homes
        // 2 to 14 move.
        const bool homeInGap = i <= j ? (home <= i || home > j) : (home <= i && home > j);
        if (homeInGap) {
            m_slots[i] = m_slots[j];
            i = j;
        }
    }
    // The last hole left by the shifting becomes empty.
    m_slots[i] = Slot{0, nullptr};
    --m_count;
}
