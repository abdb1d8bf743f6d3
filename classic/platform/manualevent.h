#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace plat {

// A two-state signal that stays set until it is cleared: every waiter
// returns while it is set.
class ManualEvent {
public:
    explicit ManualEvent(bool initial = false) : m_state(initial) {}
    ManualEvent(const ManualEvent &) = delete;
    ManualEvent &operator=(const ManualEvent &) = delete;

    // Stores the state; setting it releases every waiter.
    void Set(bool state);
    bool IsSet() const;
    // Returns when the signal is set (at once when it already is).
    void Wait();
    // As Wait, giving up after timeoutMs; true when the signal is set.
    bool WaitFor(uint32_t timeoutMs);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_state;
};

} // namespace plat
