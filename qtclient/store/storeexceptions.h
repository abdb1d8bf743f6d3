// Programming errors of the item store. Each is thrown as a pointer to a new,
// empty object and caught nowhere, so it ends the program; none reports bad
// input. Tests that provoke one catch the pointer and delete it.
#pragma once

// A type looked up by a name that no type has.
class TypeNotFoundException {};
// DataStore::CreateType with a name already in use.
class TypeAlreadyExistsException {};
// Type::Relate for a pair of types already declared related.
class AlreadyRelatedException {};
// An operation that needs a declared relation between two types that have none.
class NotRelatedException {};
