/*
 * A function-local static pointer makes the first call build the lock.
 */
#include "classic/core/referencelock.h"

std::recursive_mutex &ReferenceLock()
{
    static std::recursive_mutex *lock = new std::recursive_mutex;
    return *lock;
}
