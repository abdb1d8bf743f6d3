/*
 * Keeps the process-wide generator state in one atomic word shared by SeedRand and Rand.
 */
#include "classic/platform/crtrand.h"

#include <atomic>

namespace plat {

namespace {
std::atomic<uint32_t> g_state{1};
}

void SeedRand(uint32_t seed)
{
    g_state.store(seed, std::memory_order_relaxed);
}

int Rand()
{
    uint32_t state = g_state.load(std::memory_order_relaxed);
    uint32_t next;
    do {
        next = state * 214013u + 2531011u;
    } while (!g_state.compare_exchange_weak(state, next, std::memory_order_relaxed));
    return static_cast<int>((next >> 16) & 0x7fffu);
}

} // namespace plat
