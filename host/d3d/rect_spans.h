#pragma once

// Screen-aligned textured rectangles drawn row by row in integer spans.

#include <cstdint>

#include "host/d3d/sampling.h"

namespace host::d3d_detail {

struct RectJob {
  Surface* target;
  const Surface* texture;
  Layout tl;
  bool dst565, dstAlpha;
  bool dither;             // R5G6B5 targets: ordered dithering
  int32_t x0, x1, y0, y1;  // pixels, right and bottom excluded
  TexPlane plane;
  bool linear;
  uint32_t diffuse;  // ARGB
  FastBlend blend;
  ZBuffer* zbuffer;  // null without a Z test
  float z;
  uint32_t zFunc;
  bool zWrite;
  // The row loops' Z variant: 0 no Z test, 1 tested, 2 tested and written.
  int ZMode() const { return !zbuffer ? 0 : zWrite ? 2 : 1; }
};

// A rectangle small enough that its target and depth rows are all asked for
// from memory at once, as soon as its place is known.
inline bool SmallRect(int32_t w, int32_t h) { return w <= 64 && h <= 48; }

// Draws j's pixels; the caller has checked that the spans give what the
// general triangle loop would.
void DrawRectSpans(const RectJob& j);

namespace test {
void SetNarrowSimd(bool on);
void SetStagedRows(bool on);
}  // namespace test

}  // namespace host::d3d_detail
