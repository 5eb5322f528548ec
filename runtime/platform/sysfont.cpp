#include "runtime/platform/sysfont.h"

#include <cstdint>
#include <strings.h>

namespace {

// One row byte per cell row, bit 7 the leftmost pixel; codes 32 to 126.
constexpr uint8_t kGlyphs[95][8] = {
#include "sysfont_glyphs.inc"
};

enum : uint8_t { kBg, kTop, kBottom, kWhite, kLight };

}  // namespace

host::Dib SysFontSheet() {
  host::Dib d;
  d.width = kSysFontWidth;
  d.height = kSysFontHeight;
  d.bottomUp = true;
  d.bitCount = 8;
  d.stride = host::Dib::StrideFor(d.width, 8);
  d.palette = {kSysFontBackground, kSysFontTopRow, kSysFontBottomRow, kSysFontGlyph, kSysFontBoxLight};
  d.bits.assign(static_cast<size_t>(d.stride) * static_cast<size_t>(d.height), kBg);
  auto put = [&](int x, int y, uint8_t v) {
    d.bits[static_cast<size_t>(d.height - 1 - y) * static_cast<size_t>(d.stride) + static_cast<size_t>(x)] = v;
  };
  for (int cell = 0; cell < 96; ++cell) {
    const int ox = (cell % 16) * 8, oy = (cell / 16) * 8;
    for (int x = 0; x < 8; ++x) {
      put(ox + x, oy, kTop);
      put(ox + x, oy + 7, kBottom);
    }
    if (cell < 95) {
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
          if (kGlyphs[cell][y] & (0x80 >> x)) put(ox + x, oy + y, kWhite);
    } else {
      // Code 127: the bevelled box drawn ahead of every debug text.
      for (int y = 0; y < 8; ++y) put(ox, oy + y, kLight);
      // An inset square: dark top and left edges, light bottom and right edges.
      for (int i = 2; i <= 6; ++i) {
        put(ox + i, oy + 1, kBottom);
        put(ox + i, oy + 5, kLight);
      }
      for (int j = 1; j <= 5; ++j) {
        put(ox + 2, oy + j, kBottom);
        put(ox + 6, oy + j, kLight);
      }
    }
  }
  return d;
}

std::optional<host::Dib> RuntimeBitmapResource(const std::string& nameSjis) {
  if (strcasecmp(nameSjis.c_str(), "SYSFONT") != 0) return std::nullopt;
  return SysFontSheet();
}
