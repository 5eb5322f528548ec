#pragma once
// Small Ogg Vorbis files for tests, made with the encoder in memory.
#include <cstdint>
#include <vector>

namespace velktest {

// `interleaved` holds frames of `channels` 16-bit samples. Vorbis is lossy:
// the decoded length equals the input's, the samples only come close.
std::vector<uint8_t> MakeOgg(int rate, int channels, const std::vector<int16_t>& interleaved);
// A sine tone of `frames` frames at `hz`, amplitude 16000, on every channel.
std::vector<int16_t> Tone(int rate, int channels, int frames, double hz = 440.0);

}  // namespace velktest
