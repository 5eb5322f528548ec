// Out of memory on demand: a program that links this library allocates
// through its operator new (the libraries it loads too), and a
// FailingAllocation makes one chosen allocation throw std::bad_alloc (or
// return null, for the nothrow forms), as a full address space would. Tests
// step the choice through every allocation of an operation to see that
// each one's failure is handled.
#pragma once

#include <cstdint>

namespace velktest {

class FailingAllocation {
 public:
  // Counting starts now: the `n`-th allocation (1 = the next) fails. With
  // `otherThreadsOnly`, allocations of the constructing thread are not
  // counted and never fail (a worker's failures, with a GUI loop that cannot
  // take one on the constructing thread).
  explicit FailingAllocation(uint64_t n, bool otherThreadsOnly = false);
  ~FailingAllocation();  // no more failures
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;

  // True once the chosen allocation has failed: an operation that ends
  // without it made fewer than `n` allocations.
  bool Failed() const;
};

}  // namespace velktest
