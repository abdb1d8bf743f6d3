// EachStillPresent: runs an action on each item of a set that still exists
// when its turn comes. Acting on one transfer can remove others (a removed
// upload lets the queue start and drop the next ones), and a handle of a
// removed item must not be used, so the items are found again by name.
#pragma once

#include "qtclient/store/datastore.h"
#include "qtclient/store/itemset.h"

#include <QByteArray>

#include <vector>

template <typename Action>
void EachStillPresent(const char* typeName, const ItemSet& items, Action action)
{
    std::vector<QByteArray> names;
    names.reserve(size_t(items.Size()));
    for (const Item& item : items)
        names.push_back(item.toByteArray());
    Type* type = DataStore::Instance().FindType(typeName);
    if (!type)
        return;
    for (const QByteArray& name : names)
        if (const Item item = type->FindItem(name))
            action(item);
}
