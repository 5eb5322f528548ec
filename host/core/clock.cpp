#include "host/core/clock.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <sched.h>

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
