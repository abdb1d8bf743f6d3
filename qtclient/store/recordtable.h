// The name table of one type: item name to record, open addressing with the
// hash kept beside each pointer, so a probe touches a record only when the
// hashes already agree. A type may hold a million items; a lookup by name
// stays one probe sequence plus one comparison of bytes.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstddef>
#include <string_view>
#include <vector>

class ItemRecord;

class RecordTable {
public:
    ItemRecord* Find(const QByteArray& name) const;
    ItemRecord* Find(std::string_view name) const { return Find(name, Hash(name)); }
    // With the name's Hash, for a look-up followed by an insert.
    ItemRecord* Find(std::string_view name, quint64 hash) const;
    static quint64 Hash(std::string_view name);
    // For warming caches ahead of look-ups (Type::Warm): the names' hashes,
    // with their slots' loading started; and the record of a name, found by
    // its hash alone (reading slots only, never a record), so usually the
    // name's own.
    void WarmSlots(const std::vector<std::string_view>& names, std::vector<quint64>& hashes) const;
    const ItemRecord* Probe(quint64 hash) const;
    // The name must not be in the table yet; hash is Hash of its name.
    void Insert(ItemRecord* record);
    void Insert(ItemRecord* record, quint64 hash);
    void Remove(const ItemRecord* record);
    int Size() const { return int(m_count); }

private:
    struct Slot {
        quint64 hash;
        ItemRecord* record; // null: empty
    };
    void Place(quint64 hash, ItemRecord* record);
    void Grow();

    std::vector<Slot> m_slots;
    size_t m_count = 0;
};
