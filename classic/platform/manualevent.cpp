#include "classic/platform/manualevent.h"

#include <chrono>

namespace plat {

void ManualEvent::Set(bool state)
{
    // Notified under the lock: a waiter may destroy the signal's owner as
    // soon as it sees the state, so nothing of it is touched after the unlock.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state = state;
    if (state)
        m_cond.notify_all();
}

bool ManualEvent::IsSet() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}

void ManualEvent::Wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cond.wait(lock, [this] { return m_state; });
}

bool ManualEvent::WaitFor(uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cond.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_state; });
}

} // namespace plat
