// The plain way of putting a picture on a surface, each pixel worked out on
// its own: what the tests hold the row loops to and what the picture-load
// benchmark measures them against.
#pragma once

#include <algorithm>
#include <cstdint>

#include "host/gdi/pixels.h"

namespace velk_test {

// A pixel worked out from the format's description alone.
inline uint32_t RefArgbToPixel(host::PixelFormat f, uint32_t argb) {
  const host::PixelFormatDesc d = host::Describe(f);
  auto narrow = [](uint32_t mask, uint32_t v8) -> uint32_t {
    if (!mask) return 0;
    int shift = 0, bits = 0;
    while (!((mask >> shift) & 1)) ++shift;
    for (uint32_t m = mask >> shift; m & 1; m >>= 1) ++bits;
    return (bits >= 8 ? v8 << (bits - 8) : v8 >> (8 - bits)) << shift;
  };
  return narrow(d.redMask, (argb >> 16) & 0xFF) | narrow(d.greenMask, (argb >> 8) & 0xFF) |
         narrow(d.blueMask, argb & 0xFF) | narrow(d.alphaMask, argb >> 24);
}

inline void RefStretchDib(const host::Dib& dib, const host::Rect& s, host::Surface& dst, const host::Rect& d) {
  if (s.Width() <= 0 || s.Height() <= 0 || d.Width() <= 0 || d.Height() <= 0) return;
  for (int32_t r = std::max(0, d.top); r < std::min(d.bottom, dst.Height()); ++r)
    for (int32_t c = std::max(0, d.left); c < std::min(d.right, dst.Width()); ++c) {
      const int32_t sx = s.left + int32_t(int64_t(c - d.left) * s.Width() / d.Width());
      const int32_t sy = s.top + int32_t(int64_t(r - d.top) * s.Height() / d.Height());
      uint32_t argb = dib.PixelArgb(sx, sy);
      if (dib.bitCount != 32) argb &= 0xFFFFFF;
      dst.PutRaw(c, r, RefArgbToPixel(dst.Format(), argb));
    }
}

}  // namespace velk_test
