#include "classic/core/pumpapp.h"

#include "classic/core/functor.h"

#include <algorithm>

CPumpApp::CPumpApp(plat::EventSource *events) : m_pump(new ThreadPump), m_ownEvents(new plat::HeadlessEventSource)
{
    m_events.store(events ? events : m_ownEvents.get(), std::memory_order_release);
    m_pump->Posted.Connect(this, &CPumpApp::OnCallPosted);
    m_pump->Scheduled.Connect(this, &CPumpApp::OnCallScheduled);
}

CPumpApp::~CPumpApp()
{
    m_events.store(nullptr, std::memory_order_release);
    m_pump->Stop();
    delete m_pump;
}

void CPumpApp::SetEventSource(plat::EventSource *events)
{
    m_events.store(events ? events : m_ownEvents.get(), std::memory_order_release);
}

int CPumpApp::Run()
{
    m_pump->AddLoopCall(new member_call0<CPumpApp>(this, &CPumpApp::PumpMessages));
    m_pump->Run(false);
    return 0;
}

void CPumpApp::RequestQuit()
{
    m_quit.store(true, std::memory_order_release);
    if (plat::EventSource *events = GetEventSource())
        events->Wake();
}

void CPumpApp::OnCallPosted(ThreadPump *, func_call *)
{
    // Ends the window thread's wait for an event; the event itself is
    // nothing, the pump runs the call at its next pass.
    if (plat::EventSource *events = GetEventSource())
        events->Wake();
}

void CPumpApp::OnCallScheduled(ThreadPump *pump)
{
    // Scheduled from another thread: the window thread's wait may have to
    // end sooner than it planned.
    if (!pump->IsPumpThread()) {
        if (plat::EventSource *events = GetEventSource())
            events->Wake();
    }
}

bool CPumpApp::OnIdle(int count)
{
    plat::EventSource *events = GetEventSource();
    return events && events->Idle(count);
}

bool CPumpApp::CheckQuit()
{
    if (!IsQuitRequested())
        return false;
    m_pump->RequestStop();
    return true;
}

bool CPumpApp::DispatchOne(uint32_t maxWaitMs)
{
    if (!GetEventSource()->DispatchOne(maxWaitMs)) {
        m_pump->RequestStop();
        return false;
    }
    m_idle = 1;
    m_idleCount = 0;
    return true;
}

void CPumpApp::PumpMessages()
{
    plat::EventSource *events = GetEventSource();
    if (!events)
        return;
    m_idle = 1;
    m_idleCount = 0;

    while (!events->HasPendingEvent()) {
        if (!OnIdle(m_idleCount++)) {
            m_idle = 0;
            break;
        }
    }

    if (m_pump->HasPendingCalls()) {
        // Calls wait: serve only the events already there, then run them.
        while (events->HasPendingEvent()) {
            if (CheckQuit() || !DispatchOne(0))
                return;
        }
        CheckQuit();
        return;
    }

    do {
        if (CheckQuit())
            return;
        // The wait ends with an event, a wake-up (a call was posted), or
        // when the earliest timed call falls due.
        const uint32_t wait = std::min(kMaxEventWaitMs, m_pump->TimeUntilNextTimedCall());
        if (!DispatchOne(wait))
            return;
    } while (events->HasPendingEvent() && !m_pump->HasPendingCalls());
    CheckQuit();
}
