#pragma once

#include <cstdint>

namespace plat {

// The largest value Rand returns: the generator yields 15-bit numbers, so
// ranges computed as "base + Rand() % span" stay within what the program
// expects whatever the C library's own RAND_MAX is.
constexpr int kRandMax = 0x7fff;

// A linear congruential generator with the classic 15-bit output:
// state = state * 214013 + 2531011; result = (state >> 16) & 0x7fff.
class Rand15 {
public:
    explicit Rand15(uint32_t seed = 1) : m_state(seed) {}
    void Seed(uint32_t seed) { m_state = seed; }
    int Next()
    {
        m_state = m_state * 214013u + 2531011u;
        return static_cast<int>((m_state >> 16) & 0x7fffu);
    }

private:
    uint32_t m_state;
};

// The process-wide generator (seed 1 until SeedRand); safe from any thread.
void SeedRand(uint32_t seed);
int Rand();

} // namespace plat
