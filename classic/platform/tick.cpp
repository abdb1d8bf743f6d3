/*
 * Returns milliseconds from CLOCK_MONOTONIC truncated to 32 bits, unless a clock has been
 * installed in the shared atomic pointer, in which case that clock answers TickCount instead.
 */
#include "classic/platform/tick.h"

#include <time.h>

namespace plat {

namespace {

std::atomic<TickClock *> g_clock{nullptr};

uint32_t SystemTick()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

} // namespace

uint32_t TickCount()
{
    TickClock *clock = g_clock.load(std::memory_order_acquire);
    return clock ? clock->Now() : SystemTick();
}

TickClock *SetTickClock(TickClock *clock)
{
    return g_clock.exchange(clock, std::memory_order_acq_rel);
}

} // namespace plat
