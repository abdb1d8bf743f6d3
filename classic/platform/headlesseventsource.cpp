/*
 * A headless event source: tasks, wake-ups and the quit request wait under m_mutex, and a
 * nonblocking eventfd counter turns each posting into readiness that poll can wait on. Posting
 * stores the event first and signals second, and DispatchOne looks for an event both before and
 * after its wait. A posting that arrives between the first check and the poll still leaves the
 * counter set, so the wait ends at once.
 */
#include "classic/platform/headlesseventsource.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace plat {

HeadlessEventSource::HeadlessEventSource()
{
    // When eventfd fails, m_fd stays -1: DispatchOne then never waits and only sees events already
    // posted.
    m_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

HeadlessEventSource::~HeadlessEventSource()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool HeadlessEventSource::HasPendingEvent()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_tasks.empty() || m_woken || m_quit;
}

// Takes the oldest event: tasks in posting order, then a wake-up, then the
// quit request (which, like a quit message, comes after everything else).
bool HeadlessEventSource::TakeEvent(std::function<void()> &task, bool &quit)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_tasks.empty()) {
        task = std::move(m_tasks.front());
        m_tasks.pop_front();
        return true;
    }
    if (m_woken) {
        m_woken = false;
        return true;
    }
    if (m_quit) {
        m_quit = false;
        quit = true;
        return true;
    }
    return false;
}

void HeadlessEventSource::Drain()
{
    uint64_t value;
    // Without EFD_SEMAPHORE one read takes and zeroes the whole counter, so the next nonblocking
    // read fails and ends the loop.
    while (m_fd >= 0 && read(m_fd, &value, sizeof value) == static_cast<ssize_t>(sizeof value)) {}
}

bool HeadlessEventSource::DispatchOne(uint32_t maxWaitMs)
{
    std::function<void()> task;
    bool quit = false;
    if (!TakeEvent(task, quit)) {
        m_waits.fetch_add(1, std::memory_order_relaxed);
        m_lastWaitMs.store(maxWaitMs, std::memory_order_relaxed);
        if (m_fd >= 0) {
            pollfd pfd{m_fd, POLLIN, 0};
            // A wait longer than INT_MAX milliseconds becomes -1, which makes poll wait without
            // limit.
            const int timeout = maxWaitMs > 0x7fffffffu ? -1 : static_cast<int>(maxWaitMs);
            int rc;
            do {
                rc = poll(&pfd, 1, timeout);
            } while (rc < 0 && errno == EINTR);
        }
        // Draining after the wait keeps signals of events handled now from ending the next wait
        // early; events still queued are found by the next TakeEvent before it waits.
        Drain();
        if (!TakeEvent(task, quit))
            return true; // the wait ran out
    } else {
        Drain();
    }
    m_dispatched.fetch_add(1, std::memory_order_relaxed);
    // The quit request counts as dispatched but runs no task.
    if (quit)
        return false;
    if (task)
        task();
    return true;
}

bool HeadlessEventSource::Idle(int /*count*/)
{
    return false;
}

void HeadlessEventSource::Signal()
{
    const uint64_t one = 1;
    if (m_fd >= 0) {
        ssize_t rc = write(m_fd, &one, sizeof one);
        (void)rc;
    }
}

void HeadlessEventSource::Wake()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_woken = true;
    }
    Signal();
}

void HeadlessEventSource::PostTask(std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    Signal();
}

void HeadlessEventSource::PostQuit()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    Signal();
}

} // namespace plat
