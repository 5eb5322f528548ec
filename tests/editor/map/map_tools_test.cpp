/*
 * Drives the map tools with mouse events and checks the cells, labels, scroll position and undo
 * count they leave. The fixture's helpers turn cells into pixels at full size without scrolling;
 * tests that zoom or scroll pass pixels themselves. Stroke state lives in the tools between events
 * and ends with a move without buttons, so several tests send such a move before the next press.
 */
#include "editor/map/map_tools.h"

#include <gtest/gtest.h>

#include "editor/shell/editor_ui.h"
#include "host/core/sjis.h"
#include "map_test_support.h"

namespace {

using edmaptest::Cell;
using edmaptest::kLeft;
using edmaptest::kMiddle;
using edmaptest::kRight;
using editor::map::MapTool;

class MapToolsTest : public edmaptest::MapTest {};

// Ties go to the even number: 10 at 75 percent is 7.5 and gives 8, 10 at 25 percent is 2.5 and
// gives 2, and 14 at 25 percent is 3.5 and gives 4.
TEST_F(MapToolsTest, ZoomedChipSizeRoundsHalvesToEven) {
  struct Case { int chip; double percent; int want; };
  for (const auto& c : {Case{32, 100, 32}, Case{32, 75, 24}, Case{32, 50, 16}, Case{32, 25, 8},
                        Case{32, 12.5, 4}, Case{10, 75, 8}, Case{10, 25, 2}, Case{14, 25, 4}}) {
    S().gMapHeader.chipSize = c.chip;
    tools.SetZoomPercent(c.percent);
    EXPECT_EQ(tools.nZoomChipSize, c.want) << c.chip << " at " << c.percent;
  }
}

TEST_F(MapToolsTest, CursorCellUsesZoomAndScrollAndShowsTheChip) {
  NewMap(30, 10);
  Put(9, 4, 77);
  tools.SetZoomPercent(50);  // 16-pixel cells
  tools.hScroll = 3;
  tools.vScroll = 2;
  // 111.9 pixels still lie in the seventh 16-pixel column, number 6; adding the scroll gives 6 + 3
  // = 9 across and 2 + 2 = 4 down.
  tools.MouseMove(0, 0, 6 * 16 + 15.9, 2 * 16);
  EXPECT_EQ(host::SjisToUtf8(tools.labelX), "X: 9");
  EXPECT_EQ(host::SjisToUtf8(tools.labelY), "Y: 4");
  EXPECT_EQ(host::SjisToUtf8(tools.labelId), "ID: 77");
}

// Pixel -5 must give cell -1. Division that drops the fraction would give 0, and the press would
// draw in the first column.
TEST_F(MapToolsTest, CursorOutsideTheMapOnlyUpdatesTheLabels) {
  struct Case { double x, y; const char* lx; };
  // Past the right edge, and a press left of the canvas (taken unclamped).
  for (const auto& c : {Case{12 * 32 + 1, 16, "X: 12"}, Case{-5, 16, "X: -1"}}) {
    const int before = view.redraws;
    tools.MouseDown(kLeft, 0, c.x, c.y);
    EXPECT_EQ(host::SjisToUtf8(tools.labelX), c.lx);
    EXPECT_EQ(host::SjisToUtf8(tools.labelId), "ID: 範囲外です。");
    EXPECT_FALSE(tools.bStrokeStarted);
    EXPECT_EQ(view.redraws, before);
  }
  EXPECT_TRUE(Used().empty());
}

// The 3 x 2 stamp at (10, 4) reaches column 12 and row 5, both outside the 12 x 5 map, so two of
// its six cells remain.
TEST_F(MapToolsTest, PointPressStampIsCutAtTheMapEdge) {
  tools.pen = {20, 3, 2};
  Down(kLeft, 10, 4);
  EXPECT_EQ(Used(), (std::set<Cell>{{10, 4}, {11, 4}}));
  EXPECT_EQ(At(10, 4), 20);
  EXPECT_EQ(At(11, 4), 21);
}

// The press fixes a grid of 2 x 2 tiles with a corner at (5, 5), and each move fills the tile
// under the cursor. Cell (4, 4) is at offset -1, which has to round down to the tile starting at
// (3, 3) instead of falling into the pressed one.
TEST_F(MapToolsTest, PointDragFillsTilesOfTheStrokesGrid) {
  NewMap(12, 8);
  tools.pen = {40, 2, 2};
  Down(kLeft, 5, 5);
  Move(kLeft, 8, 6);
  Move(kLeft, 4, 4);
  const std::map<Cell, int> want = {
      {{5, 5}, 40}, {{6, 5}, 41}, {{5, 6}, 56}, {{6, 6}, 57},   // press
      {{7, 5}, 40}, {{8, 5}, 41}, {{7, 6}, 56}, {{8, 6}, 57},   // tile holding (8, 6)
      {{3, 3}, 40}, {{4, 3}, 41}, {{3, 4}, 56}, {{4, 4}, 57}};  // tile holding (4, 4)
  EXPECT_EQ(Used().size(), want.size());
  for (const auto& [cell, chip] : want) EXPECT_EQ(At(cell.first, cell.second), chip);
}

TEST_F(MapToolsTest, MiddleButtonErasesTheStampShape) {
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 12; ++x) Put(x, y, 5);
  tools.pen = {40, 2, 2};
  Down(kMiddle, 3, 1);
  EXPECT_EQ(Used().size(), 60u - 4u);
  for (auto [x, y] : {Cell{3, 1}, Cell{4, 1}, Cell{3, 2}, Cell{4, 2}}) EXPECT_EQ(At(x, y), 0);
}

// A step to the side happens as soon as the error reaches one half. The tie at x = 2 therefore
// depends on direction: from (0, 0) to (4, 1) the line takes (2, 1), and drawn backwards it takes
// (2, 0).
TEST_F(MapToolsTest, LineCellsFollowTheErrorTerm) {
  struct Case { Cell from, to; std::vector<Cell> cells; };
  const Case cases[] = {
      {{0, 0}, {4, 1}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
      {{0, 0}, {3, 2}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},
      {{0, 0}, {1, 5}, {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}, {1, 5}}},
      {{4, 1}, {0, 0}, {{4, 1}, {3, 1}, {2, 0}, {1, 0}, {0, 0}}},
      {{2, 2}, {2, 2}, {{2, 2}}},
      {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
  };
  tools.tool = MapTool::kLine;
  tools.pen = {3, 1, 1};
  for (const auto& c : cases) {
    // A fresh map for each case, since Used would otherwise include the cells of earlier lines.
    NewMap(12, 8);
    Stroke(kLeft, c.from, c.to);
    EXPECT_EQ(Used(), std::set<Cell>(c.cells.begin(), c.cells.end()))
        << c.from.first << "," << c.from.second << " to " << c.to.first << "," << c.to.second;
    EXPECT_FALSE(tools.bLinePreview);
  }
}

// Drawn leftwards, the offsets from the start are 0, -1, -2 and so on. Offset -1 has to pick chip
// 11; a negative remainder would give 9.
TEST_F(MapToolsTest, LinePatternCountsFromTheStartCell) {
  tools.tool = MapTool::kLine;
  tools.pen = {10, 2, 1};
  Stroke(kLeft, {6, 0}, {2, 0});
  std::vector<int> row;
  for (int x = 6; x >= 2; --x) row.push_back(At(x, 0));
  EXPECT_EQ(row, (std::vector<int>{10, 11, 10, 11, 10}));
}

TEST_F(MapToolsTest, RectanglePatternIsAnchoredAtItsTopLeft) {
  tools.tool = MapTool::kRect;
  tools.pen = {10, 2, 2};
  // Dragged from bottom right to top left, so the corners have to be put in order first. Cell (2,
  // 2) is one row below the anchor and takes 10 + 16 = 26.
  Stroke(kLeft, {4, 3}, {2, 1});
  EXPECT_EQ(At(2, 1), 10);
  EXPECT_EQ(At(3, 1), 11);
  EXPECT_EQ(At(4, 1), 10);
  EXPECT_EQ(At(2, 2), 26);
  EXPECT_EQ(At(4, 3), 10);
  EXPECT_EQ(Used().size(), 9u);
}

// In row 1 the even columns hold the mask chip 9 and may change, while the odd ones keep 4. The
// point tool's stamp starts at column 1, so column 2 gets 31 and column 4 gets 33.
TEST_F(MapToolsTest, ReverseMaskLimitsEveryWriteToMaskCells) {
  // A checkerboard of the mask chip 9 and chip 4.
  auto board = [this] {
    NewMap(12, 5);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 12; ++x) Put(x, y, (x + y) % 2 ? 9 : 4);
  };
  tools.reverseMask = true;
  tools.pen.maskId = 9;
  // step: chip added per column (the point tool's 4 x 1 stamp).
  struct Case { MapTool tool; int16_t button; int chip, step; };
  for (const auto& c : {Case{MapTool::kRect, kMiddle, 0, 0}, Case{MapTool::kLine, kLeft, 30, 0},
                        Case{MapTool::kPoint, kLeft, 30, 1}}) {
    board();
    tools.tool = c.tool;
    tools.pen.firstChip = 30;
    tools.pen.selW = c.tool == MapTool::kPoint ? 4 : 1;
    tools.pen.selH = 1;
    Stroke(c.button, {1, 1}, {4, 1});
    for (int x = 1; x <= 4; ++x)
      EXPECT_EQ(At(x, 1), (x + 1) % 2 ? c.chip + c.step * (x - 1) : 4) << x;
  }
}

// The stamp would put 250 to 257 into columns 4 to 11. Cells are single bytes, so 257 would wrap
// to 1; column 11 keeping its 3 shows that the write is skipped.
TEST_F(MapToolsTest, ChipsPastTheSheetAreNotWritten) {
  tools.pen = {250, 8, 1};
  Put(11, 0, 3);
  Down(kLeft, 4, 0);
  EXPECT_EQ(At(4, 0), 250);
  EXPECT_EQ(At(9, 0), 255);
  EXPECT_EQ(At(10, 0), 0);  // 256
  EXPECT_EQ(At(11, 0), 3);  // 257
}

// The size is end - start + 1 on each axis, so a drag to the left from column 3 to 2 gives a width
// of 0 and does not count as a source. Switching the source on also turns futidori off and hides
// the palette's selection frame.
TEST_F(MapToolsTest, RightDragSetsCopySourceOnlyForTwoCellsOrMore) {
  struct Case { Cell end; bool on; int w, h; };
  for (const auto& c : {Case{{3, 3}, false, 1, 1}, Case{{2, 4}, false, 0, 2},
                        Case{{4, 3}, true, 2, 1}, Case{{3, 4}, true, 1, 2}}) {
    NewMap(12, 5);
    Put(c.end.first, c.end.second, 61);
    tools.futidori = true;
    Move(0, 0, 0);
    Move(kRight, 3, 3);
    Move(kRight, c.end.first, c.end.second);
    Up(kRight, c.end.first, c.end.second);
    SCOPED_TRACE(testing::Message() << "end " << c.end.first << "," << c.end.second);
    EXPECT_EQ(tools.gbCopySrcUse, c.on);
    EXPECT_EQ(tools.nCopySrcX, 3);
    EXPECT_EQ(tools.nCopySrcW, c.w);
    EXPECT_EQ(tools.nCopySrcH, c.h);
    EXPECT_EQ(tools.futidoriEnabled, !c.on);
    EXPECT_EQ(tools.futidori, !c.on);
    ASSERT_FALSE(view.frames.empty());
    EXPECT_EQ(view.frames.back(), !c.on);
    EXPECT_EQ(tools.pen.firstChip, 61);
    EXPECT_EQ(tools.pen.selW, 1);
  }
}

TEST_F(MapToolsTest, CopySourceStampReadsCellsAlreadyRewritten) {
  Put(0, 0, 1);
  Put(1, 0, 2);
  Move(kRight, 0, 0);
  Move(kRight, 1, 0);
  ASSERT_TRUE(tools.gbCopySrcUse);
  // Ends the right drag, so that the left press starts a stroke of its own.
  Move(0, 1, 0);
  Down(kLeft, 1, 0);
  EXPECT_EQ(At(1, 0), 1);
  EXPECT_EQ(At(2, 0), 1);  // copied from (1, 0) after it became 1
}

TEST_F(MapToolsTest, RightPressPicksTheChipAndLeavesCopySource) {
  Put(3, 1, 37);
  Move(kRight, 0, 0);
  Move(kRight, 2, 2);
  ASSERT_TRUE(tools.gbCopySrcUse);
  Move(0, 3, 1);
  // A right press ends copy source mode at once and hands the chip under the cursor to both the
  // palette and the pen.
  Down(kRight, 3, 1);
  EXPECT_FALSE(tools.gbCopySrcUse);
  EXPECT_TRUE(tools.futidoriEnabled);
  EXPECT_EQ(view.picked, 37);
  EXPECT_EQ(tools.pen.firstChip, 37);
}

// The canvas shows ten columns, so x = 330 is column 10, just past the edge. Each event draws with
// the old scroll position and then scrolls by one, which is why the second event reaches cell 10 +
// 1 = 11.
TEST_F(MapToolsTest, DraggingPastTheCanvasEdgeScrollsOneCellPerEvent) {
  NewMap(30, 10);
  tools.canvasWidth = 320;
  tools.canvasHeight = 160;
  tools.hScrollMax = 20;
  tools.vScrollMax = 5;
  tools.pen = {7, 1, 1};
  Down(kLeft, 9, 1);
  tools.MouseMove(kLeft, 0, 330, 40);
  EXPECT_EQ(tools.hScroll, 1);
  EXPECT_EQ(At(10, 1), 7);  // the cell before the scroll
  tools.MouseMove(kLeft, 0, 330, 40);
  EXPECT_EQ(tools.hScroll, 2);
  EXPECT_EQ(At(11, 1), 7);
  tools.MouseMove(kLeft, 0, -3, 40);  // clamped to 0: back one column
  EXPECT_EQ(tools.hScroll, 1);
  tools.MouseMove(kMiddle, 0, 330, 40);
  tools.MouseMove(kMiddle, 0, 0, 0);
  EXPECT_EQ(tools.hScroll, 1);
  EXPECT_EQ(tools.vScroll, 0);
  // Two buttons held together do not count as a left drag, so the view stays where it is.
  tools.MouseMove(kLeft | kRight, 0, 330, 40);
  EXPECT_EQ(tools.hScroll, 1);
}

TEST_F(MapToolsTest, ClicksWithLineAndRectangleDrawOneCellAndPushOnce) {
  for (MapTool t : {MapTool::kLine, MapTool::kRect, MapTool::kPoint}) {
    NewMap(12, 5);
    tools.tool = t;
    tools.pen = {5, 1, 1};
    Click(kLeft, 6, 2);
    EXPECT_EQ(Used(), (std::set<Cell>{{6, 2}}));
    EXPECT_EQ(tools.undo.nNowUndoHistory, 1);
  }
}

TEST_F(MapToolsTest, ReleaseOutsideTheMapDrawsAndPushesNothing) {
  tools.tool = MapTool::kRect;
  tools.pen = {5, 1, 1};
  Down(kLeft, 1, 1);
  Move(kLeft, 3, 3);
  // Column 20 lies outside the 12-cell map. The release is ignored, and the preview stays up until
  // the next move without buttons clears it.
  tools.MouseUp(kLeft, 0, 20 * 32, 40);
  EXPECT_TRUE(Used().empty());
  EXPECT_EQ(tools.undo.nNowUndoHistory, 0);
  EXPECT_TRUE(tools.bRectPreview);
  Move(0, 2, 2);
  EXPECT_FALSE(tools.bRectPreview);
  EXPECT_FALSE(tools.bStrokeStarted);
}

// No move without buttons comes between the two strokes, so the second press at (4, 0) still
// counts from (0, 0). Its line covers columns 0 to 4, including column 3, which neither press nor
// release touched.
TEST_F(MapToolsTest, NewPressAfterReleaseKeepsTheStartCell) {
  tools.tool = MapTool::kLine;
  tools.pen = {5, 1, 1};
  Down(kLeft, 0, 0);
  Up(kLeft, 2, 0);
  Down(kLeft, 4, 0);
  Up(kLeft, 4, 0);
  EXPECT_EQ(Used(), (std::set<Cell>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}));
  EXPECT_EQ(tools.undo.nNowUndoHistory, 2);
}

}  // namespace
