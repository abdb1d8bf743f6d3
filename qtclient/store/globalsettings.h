// Settings in the item store: a setting is the item of type global named by
// its key, and its value is the name of its global_value partner. Volatile
// settings have the same shape on type vglobal and are never saved.
#pragma once

#include "qtclient/store/itemkey.h"

#include <QString>

class DataStore;

// Creates the types global, vglobal (entities, auto-create) and global_value
// (value, auto-create) and declares each setting type to hold one value that
// may be shared by many settings.
void DeclareSettingTypes(DataStore& store);

// The setting's value, or empty when the setting or its value is absent (or
// the setting types do not exist yet). Never creates an item.
QString GlobalSetting(const ItemKey& key);
QByteArray GlobalSettingBytes(const ItemKey& key);
// Exact, case-sensitive comparison of the value's bytes.
bool GlobalSettingIs(const ItemKey& key, const ItemKey& value);
// Relates the setting to the value item, replacing the previous value.
void SetGlobalSetting(const ItemKey& key, const ItemKey& value);

QString VolatileSetting(const ItemKey& key);
void SetVolatileSetting(const ItemKey& key, const ItemKey& value);
