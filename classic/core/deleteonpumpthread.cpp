#include "classic/core/referencecounted.h"

#include "classic/core/functor.h"
#include "classic/core/threadpump.h"

void DeleteOnPumpThread(ReferenceCounted *object)
{
    ThreadPump *pump = GetApplicationPump();
    if (!pump) {
        // No pump runs (a tool, a test without one): nothing else could
        // ever free the object.
        delete object;
        return;
    }
    pump->PostDeletion(new member_call1<ThreadPump, ReferenceCounted *>(pump, &ThreadPump::DeleteObject, object));
}
