/*
 * Turns the first and last frame numbers into grid cells, derives the pixel edges of the run, then
 * fills the eight lines: a plain box for one row, a stepped outline for more. Frame numbers below
 * 0 count as 0.
 */
#include "editor/pathanim/forms/frame_outline.h"

#include <algorithm>

namespace editor::pathanim {

FrameOutline OutlineFrames(int32_t first, int32_t last, int32_t n, int32_t w, int32_t h, int32_t Y) {
  n = std::max(1, n);
  // Pixel sums stay in 64 bits and are cut to the int32 range at the end.
  auto c = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  const int64_t startCol = first < 1 ? 0 : first % n;
  const int64_t startRow = first < 1 ? 0 : first / n;
  const int64_t rows = int64_t(std::max(0, last)) / n + 1 - startRow;
  const int64_t x0 = startCol * w, yT = Y + startRow * h;
  const int64_t xE = (int64_t(std::max(0, last)) % n + 1) * w;
  const int64_t yB = yT + rows * h - 1, xR = int64_t(n) * w;
  auto L = [&](int64_t a, int64_t b, int64_t x, int64_t y) { return OutlineLine{c(a), c(b), c(x), c(y)}; };
  FrameOutline o;
  if (rows <= 1) {
    o[kLineTop] = L(x0, yT, xE, yT);
    o[kLineBottom] = L(x0, yB, xE, yB);
    o[kLineLeft] = L(x0, yT, x0, yB);
    o[kLineRight] = L(xE - 1, yT, xE - 1, yB);
    // One row has no steps, so the four step lines shrink to points on the box's corners.
    o[kLineTopStart] = L(x0, yT, x0, yT);
    o[kLineLeftStart] = L(x0, yT, x0, yT);
    o[kLineBottomEnd] = L(x0, yB, x0, yB);
    o[kLineRightEnd] = L(xE - 1, yB, xE - 1, yB);
    return o;
  }
  // Frames 3..9 with n = 4, 32 x 32 cells and Y = 0 give x0 = 96, xE = 64, xR = 128 and yB = 95:
  // the top runs 96..128, the bottom 0..64.
  o[kLineTop] = L(x0, yT, xR, yT);
  o[kLineLeftStart] = L(x0, yT, x0, yT + h);
  o[kLineTopStart] = L(0, yT + h, x0, yT + h);
  o[kLineLeft] = L(0, yT + h, 0, yB);
  o[kLineBottom] = L(0, yB, xE, yB);
  o[kLineRightEnd] = L(xE - 1, yB - h, xE - 1, yB);
  o[kLineBottomEnd] = L(xE, yB - h, xR - 1, yB - h);
  o[kLineRight] = L(xR - 1, yT, xR - 1, yB - h);
  if (rows == 2 && xE < x0) {
    // Two rows that do not overlap: two separate boxes.
    o[kLineTopStart] = L(0, yT + h, xE, yT + h);
    o[kLineBottomEnd] = L(x0, yB - h, xR - 1, yB - h);
  }
  return o;
}

}  // namespace editor::pathanim
