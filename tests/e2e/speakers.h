#pragma once
// What SDL's disk audio driver wrote, read back as the speakers would play it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/audio/sound_buffer.h"
#include "tests/support/fixtures.h"

namespace velktest {

// The left channel of the driver's file (so far, while the game still runs).
inline std::vector<double> Speakers(const std::string& path) {
  const Bytes raw = ReadFile(path);
  const size_t frameBytes = 2 * host::kMixChannels;
  std::vector<double> mono(raw.size() / frameBytes);
  for (size_t i = 0; i < mono.size(); ++i) {
    int16_t left = 0;
    std::memcpy(&left, raw.data() + i * frameBytes, 2);
    mono[i] = left;
  }
  return mono;
}

// Where the first loud sample is; mono.size() when there is none.
inline size_t FirstLoud(const std::vector<double>& mono) {
  return size_t(std::find_if(mono.begin(), mono.end(), [](double v) { return std::abs(v) > 1000.0; }) - mono.begin());
}

}  // namespace velktest
