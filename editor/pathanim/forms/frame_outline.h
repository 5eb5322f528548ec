// The outline of a run of frames on a sprite sheet: frames wrap from row to
// row, so a run is one polygon of up to eight lines across its rows.
#pragma once

#include <array>
#include <cstdint>

namespace editor::pathanim {

struct OutlineLine {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool operator==(const OutlineLine&) const = default;
};

// The eight lines of one outline set, in this order.
enum OutlineIndex {
  kLineTop, kLineLeftStart, kLineTopStart, kLineLeft, kLineBottom, kLineRightEnd, kLineBottomEnd, kLineRight,
  kOutlineLines
};
using FrameOutline = std::array<OutlineLine, kOutlineLines>;

// Lines around frames first..last with n columns of w x h cells from row Y.
FrameOutline OutlineFrames(int32_t first, int32_t last, int32_t n, int32_t w, int32_t h, int32_t yOrigin);

}  // namespace editor::pathanim
