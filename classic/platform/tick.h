#pragma once

#include <atomic>
#include <cstdint>

namespace plat {

// Milliseconds since an arbitrary start, truncated to 32 bits: wraps to 0
// after about 49.7 days, so callers compare ticks only by unsigned
// differences ((uint32_t)(now - then)).
uint32_t TickCount();

// A source of ticks. The process uses the monotonic system clock unless a
// test installs its own clock with SetTickClock.
class TickClock {
public:
    virtual ~TickClock() = default;
    virtual uint32_t Now() = 0;
};

// Installs a clock for TickCount (nullptr restores the system clock).
// The clock must outlive its installation. Returns the previous one.
TickClock *SetTickClock(TickClock *clock);

// A clock that moves only when told to; safe to read from any thread.
class FakeTickClock : public TickClock {
public:
    explicit FakeTickClock(uint32_t start = 0) : m_now(start) {}
    uint32_t Now() override { return m_now.load(std::memory_order_acquire); }
    void Set(uint32_t now) { m_now.store(now, std::memory_order_release); }
    void Advance(uint32_t ms) { m_now.fetch_add(ms, std::memory_order_acq_rel); }

private:
    std::atomic<uint32_t> m_now;
};

// Installs a clock for the lifetime of a scope (tests).
class ScopedTickClock {
public:
    explicit ScopedTickClock(TickClock *clock) : m_previous(SetTickClock(clock)) {}
    ~ScopedTickClock() { SetTickClock(m_previous); }
    ScopedTickClock(const ScopedTickClock &) = delete;
    ScopedTickClock &operator=(const ScopedTickClock &) = delete;

private:
    TickClock *m_previous;
};

} // namespace plat
