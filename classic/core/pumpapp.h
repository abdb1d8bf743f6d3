#pragma once

// The application base of the classic client: its main loop is the
// application pump's loop, and the window thread's events are served from
// inside it by one loop call (PumpMessages).

#include "classic/core/threadpump.h"
#include "classic/core/weakref.h"

#include "classic/platform/eventsource.h"
#include "classic/platform/headlesseventsource.h"

#include <atomic>
#include <cstdint>
#include <memory>

class CPumpApp : public Weakable {
public:
    // How long the window thread waits for an event when no timed call is
    // due sooner: timed calls never run later than this after falling due.
    static constexpr uint32_t kMaxEventWaitMs = 30000;

    // Without an event source the application uses a headless one.
    explicit CPumpApp(plat::EventSource *events = nullptr);
    // Stops the pump (a no-op after the loop ended) and deletes it.
    ~CPumpApp() override;

    CPumpApp(const CPumpApp &) = delete;
    CPumpApp &operator=(const CPumpApp &) = delete;

    // The window thread's event source (not owned; null restores the
    // application's own headless one, which serves until a window system's
    // source is set).
    void SetEventSource(plat::EventSource *events);
    plat::EventSource *GetEventSource() const { return m_events.load(std::memory_order_acquire); }

    ThreadPump *GetPump() const { return m_pump; }

    // Start-up of the application; true to run the loop.
    virtual bool InitInstance() { return true; }
    // Runs the application pump's loop in the calling (window) thread with
    // PumpMessages as its loop call; returns 0 when the loop has ended.
    virtual int Run();
    // Ends the loop at its next check; any thread.
    void RequestQuit();
    bool IsQuitRequested() const { return m_quit.load(std::memory_order_acquire); }

    // The loop call: idle work, then the events waiting (or a wait for one,
    // bounded by the earliest timed call), then back to the pump.
    void PumpMessages();

protected:
    // Idle work between events (count 0 on the first call); false when
    // there is no more. By default the event source's.
    virtual bool OnIdle(int count);

private:
    void OnCallPosted(ThreadPump *pump, func_call *call);
    void OnCallScheduled(ThreadPump *pump);
    bool CheckQuit();
    // Dispatches one event; false when it was the quit request.
    bool DispatchOne(uint32_t maxWaitMs);

    int m_idle = 1;
    int m_idleCount = 0;
    ThreadPump *m_pump;
    std::atomic<bool> m_quit{false};
    std::unique_ptr<plat::HeadlessEventSource> m_ownEvents;
    std::atomic<plat::EventSource *> m_events{nullptr};
};
