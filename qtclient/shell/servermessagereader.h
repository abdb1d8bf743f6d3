// Reading the fields of a message from the central server, and the small
// store operations the incoming-message handlers share.
//
// A handler reads every field of its message before it changes anything:
// the reader remembers whether any field ran past the end of the body (or
// announced a string or list above the stream limit), and a message that did
// not read completely is dropped whole, so a truncated message never leaves
// the store half updated.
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

    // False once any read has failed; later reads then fail too, so the
    // values of a failed message are never half from one place, half from
    // another.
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

    // No unread bytes are left (for a message whose last fields are
    // optional).
    bool atEnd() const { return m_body.bytesAvailable() <= 0; }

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
