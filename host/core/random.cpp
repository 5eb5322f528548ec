/*
 * Keeps the state in an atomic that starts at 1, so the first unseeded rand() gives 2745024 >> 16
 * = 41.
 */
#include "host/core/random.h"

#include <atomic>

namespace host {
namespace {
std::atomic<uint32_t> gState{1};
}

void srand(uint32_t seed) { gState.store(seed, std::memory_order_relaxed); }

int rand() {
  uint32_t next = gState.load(std::memory_order_relaxed) * 214013u + 2531011u;
  gState.store(next, std::memory_order_relaxed);
  return static_cast<int>((next >> 16) & 0x7FFFu);
}

}  // namespace host
