// Small helpers of the peer layer for its items in the store: the items of a
// connection are named by the address of its socket.
#pragma once

#include "qtclient/store/datastore.h"
#include "qtclient/store/item.h"
#include "qtclient/store/itemkey.h"
#include "qtclient/store/itemset.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <vector>

namespace PeerItems {

// The log area of the peer messenger and of the parts it is made of.
inline const QString kPeerMessengerArea = QStringLiteral("Peer Messenger");

inline DataStore& Store()
{
    return DataStore::Instance();
}

inline ItemKey Key(const void* object)
{
    return ItemKey(object);
}

inline Item Find(const char* typeName, const ItemKey& key)
{
    return Store().GetType(typeName).FindItem(key);
}

// A single-valued attribute: the value item named by the text replaces the
// previous one.
inline void SetValue(const Item& item, const char* valueType, const ItemKey& value)
{
    item.Relate(Store().GetType(valueType).CreateItem(value));
}

inline QString Text(const Item& item, const char* attribute)
{
    return item.Get(attribute).toQString();
}

inline QString Prefix(bool obfuscated)
{
    return obfuscated ? QStringLiteral("obfuscated ") : QString();
}

// Names of every store item that exists now, so a walk can find each again
// by name after earlier steps removed items.
inline std::vector<QByteArray> NamesOf(const char* typeName)
{
    std::vector<QByteArray> names;
    for (const Item& item : ItemSet::AllOfType(typeName))
        names.push_back(item.toByteArray());
    return names;
}

// The socket an item is named by (the name is the socket's address).
inline QObject* ObjectNamed(const QByteArray& name)
{
    bool ok = false;
    const quintptr address = quintptr(name.toULongLong(&ok, 10));
    return ok ? reinterpret_cast<QObject*>(address) : nullptr;
}

} // namespace PeerItems
