#pragma once
// What SDL's disk audio driver wrote, read back as the speakers would play it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/audio/sound_buffer.h"
#include "tests/support/fixtures.h"

namespace velktest {

// The driver's file (so far, while the game still runs), as (left, right)
// samples.
inline std::vector<std::pair<double, double>> StereoSpeakers(const std::string& path) {
  static_assert(host::kMixChannels == 2);
  const Bytes raw = ReadFile(path);
  std::vector<std::pair<double, double>> out(raw.size() / 4);
  for (size_t i = 0; i < out.size(); ++i) {
    int16_t left = 0, right = 0;
    std::memcpy(&left, raw.data() + i * 4, 2);
    std::memcpy(&right, raw.data() + i * 4 + 2, 2);
    out[i] = {left, right};
  }
  return out;
}

// Its left channel.
inline std::vector<double> Speakers(const std::string& path) {
  std::vector<double> mono;
  for (const auto& [left, right] : StereoSpeakers(path)) mono.push_back(left);
  return mono;
}

// Where the first loud sample is; mono.size() when there is none.
inline size_t FirstLoud(const std::vector<double>& mono) {
  return size_t(std::find_if(mono.begin(), mono.end(), [](double v) { return std::abs(v) > 1000.0; }) - mono.begin());
}

}  // namespace velktest
