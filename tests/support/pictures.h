// Small picture files built in code for loader tests: BMP in any header form
// and PNG (stored deflate blocks, so no compressor is needed).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velk_test {

struct BmpSpec {
  int32_t width = 1;
  int32_t height = 1;            // negative: top-down
  uint16_t bitCount = 24;
  uint32_t compression = 0;      // 0 RGB, 1 RLE8, 2 RLE4, 3 bit fields
  uint32_t headerSize = 40;      // 12 for the core header
  std::vector<uint32_t> palette; // 0x00RRGGBB
  std::vector<uint32_t> masks;   // bit fields after a 40-byte header
  std::vector<uint8_t> pixels;   // exactly as stored (rows padded by the caller)
};
std::vector<uint8_t> MakeBmp(const BmpSpec& desc);

// A 24-bit bottom-up BMP of `argb` pixels given top row first.
std::vector<uint8_t> MakeBmp24(int32_t width, int32_t height, const std::vector<uint32_t>& argb);

struct PngSpec {
  int32_t width = 1;
  int32_t height = 1;
  uint8_t colorType = 2;  // 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
  uint8_t bitDepth = 8;
  std::vector<uint32_t> palette;       // 0x00RRGGBB
  std::vector<std::vector<uint8_t>> rows;  // packed samples per row, no filter byte
};
std::vector<uint8_t> MakePng(const PngSpec& desc);

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace velk_test
