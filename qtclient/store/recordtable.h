// The name table of one type: item name to record, open addressing with the
// hash kept beside each pointer, so a probe touches a record only when the
// hashes already agree. A type may hold a million items; a lookup by name
// stays one probe sequence plus one comparison of bytes.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstddef>
#include <vector>

class ItemRecord;

class RecordTable {
public:
    ItemRecord* Find(const QByteArray& name) const;
    // Starts loading the slots of the names, then the records of those that
    // are present (appended to found), so that the look-ups of a batch wait
    // for memory together instead of one after the other.
    void Prefetch(const QByteArray* names, size_t count, std::vector<const ItemRecord*>& found) const;
    // The name must not be in the table yet.
    void Insert(ItemRecord* record);
    void Remove(const ItemRecord* record);
    int Size() const { return int(m_count); }

private:
    struct Slot {
        quint64 hash;
        ItemRecord* record; // null: empty
    };
    static quint64 Hash(const QByteArray& name);
    void Place(quint64 hash, ItemRecord* record);
    void Grow();

    std::vector<Slot> m_slots;
    size_t m_count = 0;
};
