// WAV files ("RIFF" of form type "WAVE", or the release form "QAVE"): the
// format block and the samples, and the header of a 16-bit PCM file.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace formats {

constexpr uint16_t kWaveFormatPcm = 1;

// A WAV file's format block as a WAVEFORMATEX holds it (16 bytes, the extra
// count and the extra bytes) and its samples.
struct WaveFile {
  std::vector<uint8_t> format;
  std::vector<uint8_t> samples;
};

// Reads the "fmt " and "data" chunks within the RIFF chunk's own size (the
// file may be shorter). False, with *out untouched, on any size that runs
// past what is there or a format block too short for its tag.
bool ParseWaveFile(std::span<const uint8_t> file, WaveFile* out);

// The 18-byte format block of 16-bit PCM.
std::vector<uint8_t> PcmWaveFormat(uint16_t channels, uint32_t rate);
// The 44-byte header of a 16-bit PCM WAV file of `dataBytes` samples bytes.
std::vector<uint8_t> PcmWaveHeader(int32_t channels, int32_t rate, uint32_t dataBytes);

}  // namespace formats
