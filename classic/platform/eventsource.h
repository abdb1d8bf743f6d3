#pragma once

#include <cstdint>

namespace plat {

// The window thread's source of events (the messages of a windowing
// system, or nothing but wake-ups in a headless program). The window-thread
// loop asks it whether an event waits, has it dispatch one, gives it idle
// time, and any thread may wake a dispatch that is waiting.
class EventSource {
public:
    virtual ~EventSource() = default;

    // True when an event is already waiting (nothing is removed).
    virtual bool HasPendingEvent() = 0;
    // Waits up to maxWaitMs for an event and dispatches one. Returns false
    // when the event was the request to quit; true otherwise, also when the
    // wait ran out without an event.
    virtual bool DispatchOne(uint32_t maxWaitMs) = 0;
    // Idle work between events; count is 0 on the first call after an
    // event and grows by one per call. False when there is no more idle work.
    virtual bool Idle(int count) = 0;
    // Ends a DispatchOne that waits (or the next one, when none waits).
    // Safe from any thread.
    virtual void Wake() = 0;
};

} // namespace plat
