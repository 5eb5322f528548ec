#pragma once
// Millisecond and high-resolution clocks with the semantics the runtime was
// written against: timeGetTime is a uint32 that wraps every ~49.7 days.
#include <cstdint>

namespace host {

// Milliseconds since an arbitrary start; wraps around at 2^32.
uint32_t timeGetTime();
// Sleeps at least `ms` milliseconds (1 ms granularity). Under the virtual
// clock it advances the clock instead of blocking.
void Sleep(uint32_t ms);
// High-resolution counter in ticks of QueryPerformanceFrequency() per second.
int64_t QueryPerformanceCounter();
int64_t QueryPerformanceFrequency();
// The cheapest counter that still times a single draw: the processor's time
// stamp counter where there is one (a few cycles to read, against a clock
// call's tens of nanoseconds), else QueryPerformanceCounter. Under the
// virtual clock, the virtual nanoseconds.
int64_t CycleCounter();
// CycleCounter ticks per second, measured against the monotonic clock.
int64_t CycleCounterFrequency();

namespace test {
// Switches every clock to a virtual one starting at `startMs` (start it near
// 2^32 to catch wrap bugs). Only Sleep and AdvanceClock move it.
void UseVirtualClock(uint32_t startMs);
void AdvanceClock(uint32_t ms);
// Back to the real clock.
void UseRealClock();
bool VirtualClockActive();
}  // namespace test

}  // namespace host
