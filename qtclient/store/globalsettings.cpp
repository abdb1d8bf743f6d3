/*
 * Keeps settings as store items: a setting item of global or vglobal is related to a global_value
 * item whose name is the value. Readers look items up without creating them, while writers create
 * both items and relate them.
 */
#include "qtclient/store/globalsettings.h"

#include "qtclient/store/datastore.h"

namespace {

Item FindSetting(const char* typeName, const ItemKey& key)
{
    DataStore& store = DataStore::Instance();
    Type* settings = store.FindType(typeName);
    // Item::Get resolves global_value by name even on a null handle, so both types are checked
    // first and a missing one yields a null Item instead.
    if (!settings || !store.FindType("global_value"))
        return Item();
    return settings->FindItem(key);
}

void SetSetting(const char* typeName, const ItemKey& key, const ItemKey& value)
{
    DataStore& store = DataStore::Instance();
    Item setting = store.GetType(typeName).CreateItem(key);
    setting.Relate(store.GetType("global_value").CreateItem(value));
}

} // namespace

void DeclareSettingTypes(DataStore& store)
{
    Type& global = store.CreateType("global", TypeKind::Entity, true);
    Type& vglobal = store.CreateType("vglobal", TypeKind::Entity, true);
    Type& value = store.CreateType("global_value", TypeKind::Value, true);
    global.Relate(value, 1, 0);
    vglobal.Relate(value, 1, 0);
}

QString GlobalSetting(const ItemKey& key)
{
    return FindSetting("global", key).Get("global_value").toQString();
}

QByteArray GlobalSettingBytes(const ItemKey& key)
{
    return FindSetting("global", key).Get("global_value").toByteArray();
}

bool GlobalSettingIs(const ItemKey& key, const ItemKey& value)
{
    const Item current = FindSetting("global", key).Get("global_value");
    // The null check keeps an unset setting from matching an empty value.
    return current && current.toByteArray() == value.bytes();
}

void SetGlobalSetting(const ItemKey& key, const ItemKey& value)
{
    SetSetting("global", key, value);
}

QString VolatileSetting(const ItemKey& key)
{
    return FindSetting("vglobal", key).Get("global_value").toQString();
}

void SetVolatileSetting(const ItemKey& key, const ItemKey& value)
{
    SetSetting("vglobal", key, value);
}
