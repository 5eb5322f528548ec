#pragma once
// The classic 15-bit linear congruential generator the game logic relies on:
// state = state * 214013 + 2531011, result = bits 16..30 of the state.
// One process-wide state, like the C runtime's.
#include <cstdint>

namespace host {

constexpr int kRandMax = 32767;

void srand(uint32_t seed);
// 0 .. 32767
int rand();

}  // namespace host
