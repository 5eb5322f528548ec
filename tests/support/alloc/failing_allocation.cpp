/*
 * Replaces the program's global operator new and delete so that one chosen allocation can be made
 * to fail. Each form of new goes through Allocate, which asks FailThisOne first and otherwise
 * takes the memory from malloc or aligned_alloc. A FailingAllocation only arms the shared counters
 * below and disarms them when destroyed. Two live at once would therefore overwrite each other's
 * settings, and the first to go would end the counting for both.
 */
#include "tests/support/alloc/failing_allocation.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <thread>

namespace velktest {
namespace {

std::atomic<uint64_t> gCountdown{0};  // 0: nothing armed
std::atomic<bool> gFailed{false};
std::atomic<bool> gOtherThreadsOnly{false};
std::thread::id gArmingThread;

// True when this allocation is the one chosen to fail.
bool FailThisOne() {
  if (gCountdown.load(std::memory_order_relaxed) == 0) return false;
  // The exempt thread leaves before the countdown is touched, so its allocations do not use up the
  // count either.
  if (gOtherThreadsOnly.load(std::memory_order_relaxed) && std::this_thread::get_id() == gArmingThread)
    return false;
  uint64_t left = gCountdown.load();
  // The exchange hands each count value to just one allocation, even when threads race, and the
  // zero test stops the counter from wrapping. With n = 3 three allocations take 3, 2 and 1; the
  // one that took 1 fails, and the counter is then 0, so later ones succeed.
  while (left != 0 && !gCountdown.compare_exchange_weak(left, left - 1)) {
  }
  if (left != 1) return false;
  gFailed = true;
  return true;
}

void* Allocate(std::size_t size, std::size_t align, bool nothrow) {
  if (FailThisOne()) {
    if (nothrow) return nullptr;
    throw std::bad_alloc();
  }
  // malloc(0) may return null, which would be taken for exhausted memory below.
  if (size == 0) size = 1;
  // aligned_alloc gets a size rounded up to a multiple of the alignment: 100 bytes at 64 become
  // 128.
  void* p = align > alignof(max_align_t) ? std::aligned_alloc(align, (size + align - 1) / align * align)
                                               : std::malloc(size);
  if (!p) {
    if (nothrow) return nullptr;
    throw std::bad_alloc();
  }
  return p;
}

}  // namespace

FailingAllocation::FailingAllocation(uint64_t n, bool otherThreadsOnly) {
  gFailed = false;
  gArmingThread = std::this_thread::get_id();
  gOtherThreadsOnly = otherThreadsOnly;
  // Stored last, because a nonzero count is what switches the counting on.
  gCountdown = n;
}

FailingAllocation::~FailingAllocation() { gCountdown = 0; }

bool FailingAllocation::Failed() const { return gFailed; }

}  // namespace velktest

using velktest::Allocate;

void* operator new(std::size_t n) { return Allocate(n, 0, false); }
void* operator new[](std::size_t n) { return Allocate(n, 0, false); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n, 0, true); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n, 0, true); }
void* operator new(std::size_t n, std::align_val_t a) { return Allocate(n, std::size_t(a), false); }
void* operator new[](std::size_t n, std::align_val_t a) { return Allocate(n, std::size_t(a), false); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return Allocate(n, std::size_t(a), true);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return Allocate(n, std::size_t(a), true);
}
// Memory from malloc and from aligned_alloc both goes back through free, so size and alignment are
// ignored here.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
