// Device-independent bitmaps: what the picture readers produce and what GDI
// stretches onto surfaces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/video/surface.h"

namespace host {

struct Dib {
  int32_t width = 0;
  int32_t height = 0;       // always positive here
  bool bottomUp = true;     // first memory row is the picture's bottom row
  uint16_t bitCount = 32;   // 1, 4, 8, 24 or 32 (pixels in `bits`)
  int32_t stride = 0;       // bytes per row, a multiple of 4
  std::vector<uint32_t> palette;  // RGBQUAD as 0x00RRGGBB
  std::vector<uint8_t> bits;

  static int32_t StrideFor(int32_t width, int bitCount) {
    return int32_t(((int64_t(bitCount) * width + 31) / 32) * 4);
  }
  // Colour of (x, y), y counted from the picture's top, as 0xAARRGGBB (alpha
  // only for 32-bit bitmaps, else 0).
  uint32_t PixelArgb(int32_t x, int32_t y) const;
};

// Decodes a whole BMP file image (file header first). Handles 1/4/8/16/24/32
// bits, BI_RGB, BI_BITFIELDS, RLE4/RLE8, top-down and bottom-up and core
// headers. Every size is checked against the data; false and a reason on a
// bad file. The result is a bottom-up 32-bit bitmap.
bool DecodeBmp(const uint8_t* data, size_t size, Dib* out, std::string* error = nullptr);

// Reads a file whole; false when it cannot be read or is over `limit` bytes.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* out,
                   size_t limit = size_t(512) << 20);

}  // namespace host
