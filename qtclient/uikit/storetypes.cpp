/*
 * Declares item types and relations in the data store only when they are absent, so any number of
 * widget constructors can declare the same ones, and registers persistence only while a data saver
 * exists.
 */
#include "qtclient/uikit/storetypes.h"

#include "qtclient/store/datasaver.h"

namespace uikit {

Type& EnsureType(DataStore& store, const char* name, TypeKind kind)
{
    if (Type* existing = store.FindType(name))
        return *existing;
    return store.CreateType(name, kind, true);
}

void EnsureRelation(DataStore& store, const char* first, const char* second, bool firstHasMany, bool secondHasMany)
{
    Type& a = store.GetType(first);
    Type& b = store.GetType(second);
    // Relate is given the second type's many-flag before the first's, each as 1 or 0.
    if (!a.HasRelation(b))
        a.Relate(b, secondHasMany ? 1 : 0, firstHasMany ? 1 : 0);
}

void MarkPersistent(const char* name)
{
    if (DataSaver* saver = DataSaver::Instance())
        saver->AddPersistentType(name);
}

} // namespace uikit
