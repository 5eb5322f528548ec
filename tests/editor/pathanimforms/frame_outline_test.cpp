/*
 * Checks the lines OutlineFrames returns around a run of frames on a sheet of equal cells. Each
 * test gives the first and last frame, the column count, the cell size and a y origin, then
 * compares single lines by index. Left and top sides lie on a cell's first pixel, right and bottom
 * sides on its last.
 */
#include "editor/pathanim/forms/frame_outline.h"

#include <gtest/gtest.h>

namespace {

using namespace editor::pathanim;
using L = OutlineLine;

TEST(FrameOutline, WrappedRunJoinsIntoOnePolygon) {
  // n = 4, 16 x 16 cells, frames 2 to 5: x0 = xE = 32.
  const FrameOutline o = OutlineFrames(2, 5, 4, 16, 16, 0);
  EXPECT_EQ(o[editor::pathanim::kLineTop], (L{32, 0, 64, 0}));
  EXPECT_EQ(o[editor::pathanim::kLineLeftStart], (L{32, 0, 32, 16}));
  EXPECT_EQ(o[editor::pathanim::kLineTopStart], (L{0, 16, 32, 16}));
  EXPECT_EQ(o[editor::pathanim::kLineLeft], (L{0, 16, 0, 31}));
  EXPECT_EQ(o[editor::pathanim::kLineBottom], (L{0, 31, 32, 31}));
  EXPECT_EQ(o[editor::pathanim::kLineRightEnd], (L{31, 15, 31, 31}));
  EXPECT_EQ(o[editor::pathanim::kLineBottomEnd], (L{32, 15, 63, 15}));
  EXPECT_EQ(o[editor::pathanim::kLineRight], (L{63, 0, 63, 15}));
}

TEST(FrameOutline, TwoRowsThatDoNotOverlapGiveTwoBoxes) {
  const FrameOutline o = OutlineFrames(3, 4, 4, 16, 16, 0);
  // Frame 3 spans x 48 to 64 and frame 4 spans 0 to 16, so this edge stops at 16, the end of the
  // lower box, and not at 48 where the run starts.
  EXPECT_EQ(o[editor::pathanim::kLineTopStart], (L{0, 16, 16, 16}));
  EXPECT_EQ(o[editor::pathanim::kLineBottomEnd], (L{48, 15, 63, 15}));
  EXPECT_EQ(o[editor::pathanim::kLineTop], (L{48, 0, 64, 0}));
}

TEST(FrameOutline, OneRowIsARectangleWithPointSteps) {
  const FrameOutline o = OutlineFrames(1, 2, 4, 16, 16, 0);
  EXPECT_EQ(o[editor::pathanim::kLineTop], (L{16, 0, 48, 0}));
  EXPECT_EQ(o[editor::pathanim::kLineBottom], (L{16, 15, 48, 15}));
  EXPECT_EQ(o[editor::pathanim::kLineLeft], (L{16, 0, 16, 15}));
  EXPECT_EQ(o[editor::pathanim::kLineRight], (L{47, 0, 47, 15}));
  EXPECT_EQ(o[editor::pathanim::kLineTopStart], (L{16, 0, 16, 0}));
  EXPECT_EQ(o[editor::pathanim::kLineRightEnd], (L{47, 15, 47, 15}));
}

TEST(FrameOutline, RowsOffsetByTheYOriginAndNarrowSheets) {
  // Three rows from frame 0 with an origin of 8.
  editor::pathanim::FrameOutline o = OutlineFrames(0, 11, 4, 16, 16, 8);
  EXPECT_EQ(o[editor::pathanim::kLineTop], (L{0, 8, 64, 8}));
  EXPECT_EQ(o[editor::pathanim::kLineTopStart], (L{0, 24, 0, 24}));
  // Twelve frames fill three rows, so the last pixel row is 8 + 3 x 16 - 1 = 55.
  EXPECT_EQ(o[editor::pathanim::kLineBottom], (L{0, 55, 64, 55}));
  // One column: a run of three frames is a column of three cells.
  o = editor::pathanim::OutlineFrames(2, 4, 1, 16, 16, 0);
  EXPECT_EQ(o[editor::pathanim::kLineTop], (L{0, 32, 16, 32}));
  // The line starts one row below the top, at 48, as the first row's left side is kLineLeftStart;
  // frame 4 ends at 5 x 16 - 1 = 79.
  EXPECT_EQ(o[editor::pathanim::kLineLeft], (L{0, 48, 0, 79}));
  // A column count below 1 is taken as 1 rather than dividing by zero.
  EXPECT_EQ(editor::pathanim::OutlineFrames(0, 0, 0, 8, 8, 0)[editor::pathanim::kLineTop], (L{0, 0, 8, 0}));
}

}  // namespace
