/*
 * Tests the clocks and the random numbers of the host. On the virtual clock the tests move time
 * themselves, through Sleep and AdvanceClock, and demand exact ticks. On the real clock they set
 * lower bounds and compare one counter with another.
 */
#include <gtest/gtest.h>

#include "host/core/clock.h"
#include "host/core/random.h"

namespace {

// Puts the real clock back at the end of the scope, even when a failed ASSERT leaves the test
// early.
struct VirtualClock {
  explicit VirtualClock(uint32_t start) { host::test::UseVirtualClock(start); }
  ~VirtualClock() { host::test::UseRealClock(); }
};

TEST(Clock, VirtualClockWrapsAndSleepAdvancesIt) {
  // 16 ms before the 32-bit clock wraps, so a sleep of 32 ms ends at 0x10.
  VirtualClock clock(0xFFFFFFF0u);
  uint32_t start = host::timeGetTime();
  int64_t counterStart = host::QueryPerformanceCounter();
  EXPECT_EQ(start, 0xFFFFFFF0u);
  host::Sleep(0x20);
  uint32_t now = host::timeGetTime();
  EXPECT_EQ(now, 0x10u);
  // Unsigned subtraction gives the right span across the wrap: 0x10 - 0xFFFFFFF0 = 0x20.
  EXPECT_EQ(static_cast<uint32_t>(now - start), 0x20u);
  // The high-resolution counter does not wrap with the millisecond clock.
  EXPECT_EQ(host::QueryPerformanceCounter() - counterStart, 32 * host::QueryPerformanceFrequency() / 1000);
  host::test::AdvanceClock(5);
  EXPECT_EQ(host::timeGetTime(), 0x15u);
}

TEST(Clock, RealSleepWaitsAtLeastItsTime) {
  ASSERT_FALSE(host::test::VirtualClockActive());
  uint32_t start = host::timeGetTime();
  int64_t counterStart = host::QueryPerformanceCounter();
  host::Sleep(15);
  // One below the time asked for, as this clock counts whole milliseconds. The finer counter gets
  // the full bound.
  EXPECT_GE(static_cast<uint32_t>(host::timeGetTime() - start), 14u);
  EXPECT_GE(host::QueryPerformanceCounter() - counterStart, 15 * host::QueryPerformanceFrequency() / 1000);
}

// The counter that times each draw: its ticks over its frequency are
// seconds, on the real clock and on the virtual one.
TEST(Clock, CycleCounterMeasuresTimeInItsOwnTicks) {
  {
    VirtualClock clock(0xFFFFFF00u);
    const int64_t start = host::CycleCounter();
    host::Sleep(7);
    EXPECT_EQ(host::CycleCounter() - start, 7 * host::CycleCounterFrequency() / 1000);
  }
  ASSERT_FALSE(host::test::VirtualClockActive());
  const int64_t start = host::CycleCounter();
  const int64_t msStart = host::QueryPerformanceCounter();
  host::Sleep(30);
  const double seconds = double(host::CycleCounter() - start) / double(host::CycleCounterFrequency());
  const double clock = double(host::QueryPerformanceCounter() - msStart) / double(host::QueryPerformanceFrequency());
  EXPECT_GE(seconds, 0.029);
  EXPECT_NEAR(seconds, clock, 0.005 + clock * 0.02);  // the two clocks are read one after the other
}

TEST(Random, ClassicSequenceAndRange) {
  host::srand(1);
  // The values the Windows C runtime gives after srand(1).
  const int expected[] = {41, 18467, 6334, 26500, 19169};
  for (int value : expected) EXPECT_EQ(host::rand(), value);

  // Reseeding repeats the sequence.
  host::srand(1);
  EXPECT_EQ(host::rand(), 41);

  host::srand(0xDEADBEEFu);
  // Each starts at the opposite end, so the draws must reach both 0 and kRandMax themselves.
  int low = host::kRandMax, high = 0;
  for (int i = 0; i < 100000; ++i) {
    int v = host::rand();
    low = std::min(low, v);
    high = std::max(high, v);
  }
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, host::kRandMax);
}

}  // namespace
