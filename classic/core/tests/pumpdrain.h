#pragma once

// For tests that stand in for the window thread's loop, or for a modal
// loop's turns: a run of the pump's posted calls ends after a short time
// (ThreadPump::kPassMs), which a slow build under a busy machine reaches
// before the calls waiting ran. These run more while calls wait, up to a
// bound, so that a chain that never ends cannot hold a test.

#include "classic/core/threadpump.h"

namespace pumptest {

constexpr int kMaxRuns = 1000;

// The posted calls waiting, and those they post, until none waits.
inline void RunPostedCallsUntilNoneWait(ThreadPump &pump)
{
    for (int run = 0; run < kMaxRuns && pump.HasPendingCalls(); ++run)
        pump.RunPostedCalls();
}

// A nested loop's turn (the posted calls, then the timed calls that fell
// due), then the posted calls until none waits.
inline void RunNestedPassUntilNoneWait(ThreadPump &pump)
{
    pump.RunNestedPass();
    RunPostedCallsUntilNoneWait(pump);
}

} // namespace pumptest
