/*
 * Changes an object's reference count under the process-wide reference lock; RemoveReference
 * reports the drop to zero, upon which RCPtr hands the object for deletion.
 */
#include "classic/core/referencecounted.h"

#include "classic/core/referencelock.h"

#include <mutex>

void AddReference(ReferenceCounted *object)
{
    std::lock_guard<std::recursive_mutex> lock(ReferenceLock());
    object->m_count.fetch_add(1, std::memory_order_acq_rel);
}

bool RemoveReference(ReferenceCounted *object)
{
    std::lock_guard<std::recursive_mutex> lock(ReferenceLock());
    return object->m_count.fetch_sub(1, std::memory_order_acq_rel) == 1;
}
