#include "host/core/clock.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <sched.h>
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#define VELK_HAS_TSC 1
#endif

namespace host {
namespace {

std::atomic<bool> gVirtual{false};
// Virtual time in nanoseconds; its low 32 bits of milliseconds are timeGetTime.
std::atomic<uint64_t> gVirtualNs{0};

int64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

#if VELK_HAS_TSC
// The counter and the clock at start-up, from which the counter's rate is
// measured when first asked for.
struct TscOrigin {
  uint64_t tsc = __rdtsc();
  int64_t ns = MonotonicNs();
};
const TscOrigin gTscOrigin;
#endif

}  // namespace

uint32_t timeGetTime() {
  if (gVirtual.load(std::memory_order_acquire)) {
    return static_cast<uint32_t>(gVirtualNs.load() / 1000000u);
  }
  return static_cast<uint32_t>(static_cast<uint64_t>(MonotonicNs()) / 1000000u);
}

void Sleep(uint32_t ms) {
  if (gVirtual.load(std::memory_order_acquire)) {
    gVirtualNs.fetch_add(static_cast<uint64_t>(ms) * 1000000u);
    return;
  }
  if (ms == 0) {
    sched_yield();
    return;
  }
  timespec req{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  timespec rem{};
  while (nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
}

int64_t QueryPerformanceCounter() {
  if (gVirtual.load(std::memory_order_acquire)) return static_cast<int64_t>(gVirtualNs.load());
  return MonotonicNs();
}

int64_t QueryPerformanceFrequency() { return 1000000000LL; }

int64_t CycleCounter() {
#if VELK_HAS_TSC
  if (!gVirtual.load(std::memory_order_relaxed)) return static_cast<int64_t>(__rdtsc());
#endif
  return QueryPerformanceCounter();
}

int64_t CycleCounterFrequency() {
#if VELK_HAS_TSC
  if (!gVirtual.load(std::memory_order_acquire)) {
    static const int64_t rate = [] {
      // At least 20 ms after start-up, so the rate is good to a few parts in
      // a million; only a call in the first 20 ms of the process waits.
      int64_t ns = MonotonicNs();
      while (ns - gTscOrigin.ns < 20000000) ns = MonotonicNs();
      const uint64_t ticks = __rdtsc() - gTscOrigin.tsc;
      return static_cast<int64_t>(static_cast<double>(ticks) * 1e9 / static_cast<double>(ns - gTscOrigin.ns));
    }();
    return rate;
  }
#endif
  return QueryPerformanceFrequency();
}

namespace test {

void UseVirtualClock(uint32_t startMs) {
  gVirtualNs.store(static_cast<uint64_t>(startMs) * 1000000u);
  gVirtual.store(true, std::memory_order_release);
}

void AdvanceClock(uint32_t ms) { gVirtualNs.fetch_add(static_cast<uint64_t>(ms) * 1000000u); }

void UseRealClock() { gVirtual.store(false, std::memory_order_release); }

bool VirtualClockActive() { return gVirtual.load(std::memory_order_acquire); }

}  // namespace test
}  // namespace host
