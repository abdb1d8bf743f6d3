/*
 * Records each awaited folder listing as an item of its own type, named by the token and related
 * to the user asked. Expect creates the type on first use and adds a record; AwaitsAnyFrom, Take
 * and Forget only look the type up, so before any Expect they find nothing and create nothing.
 */
#include "qtclient/peer/folderrequests.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/itemkey.h"
#include "qtclient/store/type.h"

namespace {

constexpr const char* kRequestType = "folder_contents_request";

// The records' type, declared by the first request.
Type& RequestType()
{
    DataStore& store = DataStore::Instance();
    // Reusing the existing type keeps the user relation from being declared twice.
    if (Type* type = store.FindType(kRequestType))
        return *type;
    Type& requests = store.CreateType(kRequestType, TypeKind::Entity, false);
    // One user per request, many requests per user.
    requests.Relate(store.GetType("user"), 1, 0);
    return requests;
}

// The record of the token when it names a request to the user.
Item RequestTo(const QString& user, quint32 token)
{
    DataStore& store = DataStore::Instance();
    Type* requests = store.FindType(kRequestType);
    Type* users = store.FindType("user");
    // Lookups never create the types: without them no request can be awaited.
    if (!requests || !users)
        return Item();
    const Item asked = users->FindItem(user);
    const Item request = requests->FindItem(ItemKey(token));
    // A token recorded for another user does not match.
    return asked && request && request.Get(*users) == asked ? request : Item();
}

} // namespace

namespace FolderRequests {

void Expect(const QString& user, quint32 token)
{
    const Item request = RequestType().CreateItem(ItemKey(token));
    request.Relate(DataStore::Instance().GetType("user").GetItem(user));
}

bool AwaitsAnyFrom(const QString& user)
{
    DataStore& store = DataStore::Instance();
    Type* requests = store.FindType(kRequestType);
    Type* users = store.FindType("user");
    return requests && users && users->FindItem(user).HasRelatedOfType(*requests);
}

bool Take(const QString& user, quint32 token)
{
    const Item request = RequestTo(user, token);
    request.Remove();
    return bool(request);
}

void Forget(const QString& user, quint32 token)
{
    RequestTo(user, token).Remove();
}

} // namespace FolderRequests
