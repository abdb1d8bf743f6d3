// Small helpers for declaring item types from the widgets' constructors.
#pragma once

#include "qtclient/store/datastore.h"

namespace uikit {

// The type, created with the auto-create flag when the store has none yet.
Type& EnsureType(DataStore& store, const char* name, TypeKind kind);
// Declares the pair unless it is declared already. firstHasMany: an item of
// the first type may hold many of the second; secondHasMany the other way.
void EnsureRelation(DataStore& store, const char* first, const char* second, bool firstHasMany, bool secondHasMany);
// Marks the type persistent with the data saver, when one exists.
void MarkPersistent(const char* name);

} // namespace uikit
