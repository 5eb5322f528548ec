#include "runtime/platform/debug_text.h"

#include "runtime/platform/blits.h"
#include "runtime/state/runtime_globals.h"

void DrawDebugTextLine(int32_t x, int32_t y, std::string_view text) {
  if (text.empty()) return;
  auto glyph = [](int32_t gx, int32_t gy, unsigned char code) {
    const int32_t n = int32_t(code) - 32;
    // Codes without a cell of the 16 x 6 sheet draw nothing.
    if (n < 0 || n >= 96 || SysFontObject <= 0) return;
    const int32_t l = (n % 16) * 8, t = (n / 16) * 8;
    kaDraw::BltObject(gx, gy, SysFontObject, l, t, l + 8, t + 8);
  };
  glyph(x, y, 127);
  int64_t gx = x;
  for (unsigned char c : text) {
    if (c == 0) break;
    gx += 8;
    // Past the int32 range the place saturates.
    glyph(gx > INT32_MAX ? INT32_MAX : int32_t(gx), y, c);
  }
}
