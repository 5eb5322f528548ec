/*
 * Takes WAV files apart into a format block and samples, and builds the format block and file
 * header for 16-bit PCM. The parser searches the chunk list from the start for each of the two
 * chunks it needs, so their order and other chunks between them don't matter.
 */
#include "formats/wave_file.h"

#include <algorithm>
#include <cstring>

#include "formats/le.h"
#include "formats/release_copy.h"

namespace formats {
namespace {

// Finds chunk `id` among the chunks in [begin, end); its body offset and size.
bool FindChunk(std::span<const uint8_t> f, size_t begin, size_t end, const char* id, size_t* body, uint32_t* size) {
  size_t at = begin;
  while (at + 8 <= end) {
    const uint32_t n = LoadLE<uint32_t>(&f[at + 4]);
    if (std::memcmp(&f[at], id, 4) == 0) {
      *body = at + 8;
      *size = n;
      // The size is passed on as the file states it; the caller must check that the body fits
      // before `end`.
      return true;
    }
    // Chunk bodies are padded to an even length: n = 5 moves on by 8 + 5 + 1 = 14.
    at += 8 + size_t(n) + (n & 1);
  }
  return false;
}

}  // namespace

bool ParseWaveFile(std::span<const uint8_t> f, WaveFile* out) {
  if (!out || !IsRiffWave(f)) return false;
  // The RIFF size leaves out the chunk's first 8 bytes, so they are added back.
  const size_t end = std::min<size_t>(f.size(), 8 + size_t(LoadLE<uint32_t>(&f[4])));
  size_t body = 0;
  uint32_t size = 0;
  if (!FindChunk(f, 12, end, "fmt ", &body, &size) || size < 16 || body + 16 > end) return false;
  WaveFile w;
  const uint16_t tag = LoadLE<uint16_t>(&f[body]);
  uint16_t extra = 0;
  // A PCM block may be just 16 bytes, so the extra count is read only for other tags; PCM keeps 0
  // and comes out as 18 bytes.
  if (tag != kWaveFormatPcm) {
    if (size < 18 || body + 18 > end) return false;
    extra = LoadLE<uint16_t>(&f[body + 16]);
    if (size_t(size) < 18u + extra || body + 18 + extra > end) return false;
  }
  w.format.assign(f.begin() + std::ptrdiff_t(body), f.begin() + std::ptrdiff_t(body + 16));
  w.format.push_back(uint8_t(extra & 0xFF));
  w.format.push_back(uint8_t(extra >> 8));
  if (extra) w.format.insert(w.format.end(), f.begin() + std::ptrdiff_t(body + 18), f.begin() + std::ptrdiff_t(body + 18 + extra));
  if (!FindChunk(f, 12, end, "data", &body, &size) || body + size > end) return false;
  w.samples.assign(f.begin() + std::ptrdiff_t(body), f.begin() + std::ptrdiff_t(body + size));
  *out = std::move(w);
  return true;
}

std::vector<uint8_t> PcmWaveFormat(uint16_t channels, uint32_t rate) {
  std::vector<uint8_t> f(18, 0);
  const uint16_t align = uint16_t(channels * 2);
  StoreLE<uint16_t>(&f[0], kWaveFormatPcm);
  StoreLE<uint16_t>(&f[2], channels);
  StoreLE<uint32_t>(&f[4], rate);
  // Bytes per second: stereo at 44100 has align 4, giving 176400.
  StoreLE<uint32_t>(&f[8], rate * align);
  StoreLE<uint16_t>(&f[12], align);
  StoreLE<uint16_t>(&f[14], 16);
  return f;
}

std::vector<uint8_t> PcmWaveHeader(int32_t channels, int32_t rate, uint32_t dataBytes) {
  std::vector<uint8_t> h(44);
  std::memcpy(&h[0], "RIFF", 4);
  // Counts all that follows this field: 44 - 8 = 36 header bytes plus the samples.
  StoreLE<uint32_t>(&h[4], dataBytes + 36);
  std::memcpy(&h[8], "WAVEfmt ", 8);
  StoreLE<uint32_t>(&h[16], 16);
  StoreLE<uint16_t>(&h[20], kWaveFormatPcm);
  StoreLE<uint16_t>(&h[22], uint16_t(channels));
  StoreLE<uint32_t>(&h[24], uint32_t(rate));
  StoreLE<uint32_t>(&h[28], uint32_t(channels) * 2u * uint32_t(rate));
  StoreLE<uint16_t>(&h[32], uint16_t(uint32_t(channels) * 2u));
  StoreLE<uint16_t>(&h[34], 16);
  std::memcpy(&h[36], "data", 4);
  StoreLE<uint32_t>(&h[40], dataBytes);
  return h;
}

}  // namespace formats
