// The stored private messages as the tests of the client's parts read them.
#pragma once

#include "qtclient/store/datastore.h"
#include "qtclient/store/itemset.h"
#include "qtclient/store/type.h"

#include <QString>

namespace apptest {

// The user's stored private messages in the order a chat tab replays them,
// oldest first; none when the store knows no such user.
inline ItemList StoredPrivateMessages(DataStore& store, const QString& user)
{
    const Item userItem = store["user"].FindItem(user);
    if (!userItem)
        return {};
    return ItemSet::SortedByNumber(userItem.Related("private_message"), "private_message_time", true);
}

} // namespace apptest
