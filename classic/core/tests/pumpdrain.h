#pragma once

// For tests that stand in for the window thread's loop, or for a modal
// loop's turns: a run of the pump's posted calls ends after a short time
// (ThreadPump::kPassMs), which a slow build under a busy machine reaches
// before the calls waiting ran, as does a pass of its loop. These run more
// while calls wait, up to a bound, so that a chain that never ends cannot
// hold a test.

#include "classic/core/functor.h"
#include "classic/core/threadpump.h"
#include "classic/core/weakref.h"

namespace pumptest {

constexpr int kMaxRuns = 1000;

// Ends the pump's run after its current pass, as a loop call.
class PassEnd : public Weakable {
public:
    explicit PassEnd(ThreadPump &pump) : m_pump(pump) {}
    void Stop() { m_pump.RequestStop(); }

private:
    ThreadPump &m_pump;
};

// A pass of the pump's own loop on the calling thread (posted, loop and
// due timed calls), no waiting, and more while calls posted meanwhile wait.
inline void RunPassesUntilNoneWait(ThreadPump &pump)
{
    for (int pass = 0; pass < kMaxRuns; ++pass) {
        PassEnd end(pump);
        pump.AddLoopCall(new member_call0<PassEnd>(&end, &PassEnd::Stop));
        pump.Run(false);
        if (!pump.HasPendingCalls())
            break;
    }
}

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
