#pragma once
// Small WMA files for tests, made in memory with the ASF muxer and the WMA
// version 2 encoder.
#include <cstdint>
#include <vector>

namespace velktest {

// `interleaved` holds frames of `channels` 16-bit samples (1 or 2 channels).
// WMA is lossy and starts with the encoder's delay: the samples only come
// close. `indexed` false writes the file as a stream that cannot be
// rewound: its header then gives no play time and it has no index.
std::vector<uint8_t> MakeWma(int rate, int channels, const std::vector<int16_t>& interleaved, bool indexed = true);

// The stream form as a broadcast leaves it: its file size, packet count,
// play time and send time all 0 and its broadcast flag set, so nothing in
// its header tells its length.
std::vector<uint8_t> MakeBroadcastWma(int rate, int channels, const std::vector<int16_t>& interleaved);

}  // namespace velktest
