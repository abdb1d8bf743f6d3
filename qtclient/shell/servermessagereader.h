// Reading the fields of a message from the central server, and the small
// store operations the incoming-message handlers share.
//
// A message shorter than its fields is still applied: a field past the end
// of the body reads as 0, false or an empty string, a list as the items it
// completely holds, and a string or list announcing more than the stream
// limit as empty. Once one field could not be read, every later field reads
// as empty too, so nothing is ever taken from past the body or from the
// middle of a field that was refused.
#pragma once

#include "qtclient/store/item.h"
#include "qtclient/store/itemkey.h"
#include "qtclient/store/memstream.h"
#include "qtclient/store/stream.h"
#include "qtclient/store/userstats.h"

#include <QString>
#include <QtGlobal>

#include <list>
#include <set>

class ServerMessageReader {
public:
    explicit ServerMessageReader(MemStream& body) : m_body(body) {}

    // False once any read has failed (later reads then give empty values).
    bool ok() const { return m_ok; }

    quint8 u8();
    quint16 u16();
    quint32 u32();
    // A u32 field taken as a signed number.
    qint32 i32() { return static_cast<qint32>(u32()); }
    QString str();
    UserStats stats();
    std::list<QString> strList();
    // Sorted, duplicates merged.
    std::set<QString> strSet();
    std::list<quint32> u32List();
    std::list<UserStats> statsList();
    StringPairList strPairList();
    StringNumberList strNumberList();
    UserAddressList userAddressList();

private:
    template <typename T, typename ReadFn>
    T take(ReadFn read);

    MemStream& m_body;
    bool m_ok = true;
};

// --- store operations of the incoming-message handlers -----------------------
namespace serverstore {

// The item of the type and name, created when missing.
Item Named(const char* typeName, const QString& name);
// The item of the type and name, or null; never creates (nor does a missing
// type throw).
Item Find(const char* typeName, const QString& name);

// A presence flag: set by relating to the flag type's shared item, cleared by
// unrelating from every item of that type.
void SetFlag(const Item& item, const char* flagType);
void ClearFlag(const Item& item, const char* flagType);
// A single-valued attribute: the value item named by the text replaces the
// previous value.
void SetValue(const Item& item, const char* valueType, const ItemKey& value);

// The local time as the status-change attribute keeps it.
QString NowText();

void RemoveSetting(const ItemKey& key);

// Whether the store has every one of the named types (the types of
// neighbouring components exist only once those components do).
bool HasTypes(std::initializer_list<const char*> names);

} // namespace serverstore
