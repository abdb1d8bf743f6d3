/*
 * Tests the 32-bit millisecond tick source and the 15-bit pseudo-random generator. The tick tests
 * install fake clocks through ScopedTickClock, which must put back whatever clock was installed
 * before it, so nested scopes unwind in order. The random tests fix the generator to a known
 * sequence for seed 1, both through a Rand15 object and through the process-wide SeedRand/Rand
 * pair. They also check that values stay in range and that reseeding replays the same sequence.
 */
#include "classic/platform/crtrand.h"
#include "classic/platform/tick.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(PlatformTick, SystemTickDoesNotRunBackwards)
{
    const uint32_t first = plat::TickCount();
    const uint32_t second = plat::TickCount();
    // Unsigned difference: also right across a wrap.
    EXPECT_LT(static_cast<uint32_t>(second - first), 1000u);
}

TEST(PlatformTick, FakeClockWrapsAndDifferencesStayRight)
{
    // The clock starts 256 ms before the 32-bit wrap, so advancing by 0x200 lands on 0x100, and
    // after - before still comes to 0x200 in unsigned arithmetic.
    plat::FakeTickClock clock(0xFFFFFF00u);
    plat::ScopedTickClock use(&clock);
    const uint32_t before = plat::TickCount();
    EXPECT_EQ(before, 0xFFFFFF00u);
    clock.Advance(0x200);
    const uint32_t after = plat::TickCount();
    EXPECT_EQ(after, 0x100u);
    EXPECT_EQ(static_cast<uint32_t>(after - before), 0x200u);
}

TEST(PlatformTick, ScopedClockRestoresThePreviousOne)
{
    plat::FakeTickClock outer(5);
    plat::ScopedTickClock useOuter(&outer);
    {
        plat::FakeTickClock inner(7);
        plat::ScopedTickClock useInner(&inner);
        EXPECT_EQ(plat::TickCount(), 7u);
    }
    EXPECT_EQ(plat::TickCount(), 5u);
}

TEST(PlatformRand, KnownSequenceForSeedOne)
{
    // The classic 15-bit generator's first values for seed 1.
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    plat::Rand15 generator(1);
    for (int value : expected)
        EXPECT_EQ(generator.Next(), value);

    plat::SeedRand(1);
    for (int value : expected)
        EXPECT_EQ(plat::Rand(), value);
}

TEST(PlatformRand, StaysWithinFifteenBitsAndReseedRepeats)
{
    plat::Rand15 generator(0xDEADBEEFu);
    int first[5];
    for (int &value : first)
        value = generator.Next();
    for (int i = 0; i < 100000; ++i) {
        const int value = generator.Next();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, plat::kRandMax);
    }
    // Reseeding with the same value must replay the five draws taken before the 100000-value range
    // check.
    generator.Seed(0xDEADBEEFu);
    for (int value : first)
        EXPECT_EQ(generator.Next(), value);
    // A port drawn as 1025 + rand() % 58975 never passes 1025 + 32767.
    EXPECT_EQ(1025 + plat::kRandMax % 58975, 33792);
}

} // namespace
