#pragma once

#include "classic/platform/eventsource.h"

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

namespace plat {

// An event source without windows, for tests and console use: its events
// are wake-ups, tasks posted with PostTask (run by DispatchOne on the
// dispatching thread, one per call) and the quit request. It waits on an
// eventfd with poll.
class HeadlessEventSource : public EventSource {
public:
    HeadlessEventSource();
    ~HeadlessEventSource() override;
    HeadlessEventSource(const HeadlessEventSource &) = delete;
    HeadlessEventSource &operator=(const HeadlessEventSource &) = delete;

    bool HasPendingEvent() override;
    bool DispatchOne(uint32_t maxWaitMs) override;
    bool Idle(int count) override;
    void Wake() override;

    // Queues a task as an event; any thread.
    void PostTask(std::function<void()> task);
    // Queues the quit request; any thread. DispatchOne reports it once.
    void PostQuit();

    // Counters for tests and diagnostics.
    uint32_t DispatchCount() const { return m_dispatched.load(); }
    uint32_t WaitCount() const { return m_waits.load(); }
    // The maxWaitMs of the last DispatchOne that had to wait.
    uint32_t LastWaitMs() const { return m_lastWaitMs.load(); }

private:
    bool TakeEvent(std::function<void()> &task, bool &quit);
    void Drain();
    void Signal();

    int m_fd = -1;
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_tasks; // guarded by m_mutex
    bool m_quit = false;                       // guarded by m_mutex
    bool m_woken = false;                      // guarded by m_mutex
    std::atomic<uint32_t> m_dispatched{0};
    std::atomic<uint32_t> m_waits{0};
    std::atomic<uint32_t> m_lastWaitMs{0};
};

} // namespace plat
