/*
 * Checks which chip, size and frames the palette holds after a series of pointer moves and
 * presses, with no window involved. Press takes no position of its own, so it acts on the cell
 * given by the last Move, and a test has to move before it presses. Results are read from pen, the
 * frame rectangles, the label texts and the effects that Move and Press return. The final test
 * draws into a small image and probes single pixels.
 */
#include "editor/map/forms/palette_model.h"

#include <gtest/gtest.h>

namespace editor::map {
namespace {

ChipPaletteModel Model(int32_t c = 16, int32_t n = 16) {
  ChipPaletteModel m;
  m.c = c;
  m.n = n;
  m.InitChipSelect();
  return m;
}

// Press on the chip at (col, row) with the left button.
void PressAt(ChipPaletteModel& m, int col, int row) {
  // The extra pixel puts the pointer inside the cell instead of on its edge: with 16 pixel cells,
  // (4, 2) becomes (65, 33).
  m.Move(0, col * m.c + 1, row * m.c + 1, false, false);
  m.Press(kButtonLeft, false, false);
}

TEST(ChipPalette, DragsSizeTheSelectionRightAndDownOnly) {
  ChipPaletteModel m = Model();
  PressAt(m, 4, 2);
  // Row 2 times 16 chips per row plus column 4.
  EXPECT_EQ(m.pen.firstChip, 36);
  // The pointer is now in cell (6, 4), so the size is 6 - 4 + 1 = 3 across and 4 - 2 + 1 = 3 down.
  auto fx = m.Move(kButtonLeft, 6 * 16 + 3, 4 * 16 + 3, false, false);
  EXPECT_EQ(m.pen.selW, 3);
  EXPECT_EQ(m.pen.selH, 3);
  EXPECT_EQ(fx.check4Enabled, 0);
  EXPECT_EQ(m.SizeText(), "(3×3)");
  EXPECT_EQ(m.selection, (FrameRect{64, 32, 48, 48}));
  m.Move(kButtonLeft, 1, 1, false, false);  // left of and above the press
  // Each side stops at one cell, and the pressed chip stays the top left corner.
  EXPECT_EQ(m.pen.selW, 1);
  EXPECT_EQ(m.pen.selH, 1);
  EXPECT_EQ(m.pen.firstChip, 36);
}

TEST(ChipPalette, DragNearTheLastChipStopsAt255) {
  ChipPaletteModel m = Model();
  PressAt(m, 10, 15);  // chip 250
  m.Move(kButtonLeft, 15 * 16 + 2, 15 * 16 + 2, false, false);
  // Columns 10 to 15 are six cells, ending on chip 255.
  EXPECT_EQ(m.pen.selW, 6);
  m.Move(kButtonLeft, 15 * 16 + 2, 16 * 16 + 2, false, false);  // chip 271: ignored
  EXPECT_EQ(m.pen.selW, 6);
  EXPECT_EQ(m.pen.selH, 1);
}

TEST(ChipPalette, CellsPastTheChipsPerRowAreOutOfRange) {
  ChipPaletteModel m = Model(16, 4);
  m.Move(0, 5 * 16 + 1, 1, false, false);
  EXPECT_TRUE(m.OutOfRange());
  EXPECT_EQ(m.HoverText(), "範囲外");
  m.Press(kButtonLeft, false, false);
  EXPECT_EQ(m.pen.firstChip, 0);
  // A drag that began on the ignored cell leaves the selection alone.
  m.Move(kButtonLeft, 1 * 16 + 1, 2 * 16 + 1, false, false);
  EXPECT_EQ(m.pen.selW, 1);
  EXPECT_EQ(m.pen.selH, 1);
  // Row 1, column 3 is 1 * 4 + 3 = 7.
  m.Move(0, 3 * 16 + 1, 1 * 16 + 1, false, false);
  EXPECT_EQ(m.HoverText(), "7");  // numbers continue on the next row after column n - 1
}

TEST(ChipPalette, RightClicksSetTheMaskAndWalkTheEdgeModes) {
  ChipPaletteModel m = Model();
  // The two trailing flags choose what a right click sets: the last one the mask, the one before
  // it the edge chip.
  m.Move(0, 3 * 16, 0, false, true);
  m.Press(kButtonRight, false, true);
  EXPECT_EQ(m.pen.maskId, 3);
  EXPECT_EQ(m.pen.firstChip, 0);  // the selection stays
  EXPECT_EQ(m.mask, (FrameRect{48, 0, 16, 16}));

  m.Move(0, 2 * 16, 16, true, false);
  auto fx = m.Press(kButtonRight, true, false);
  EXPECT_EQ(m.pen.futidoriId, 18);
  EXPECT_TRUE(fx.check4Caption.empty());
  EXPECT_EQ(m.edge, (FrameRect{32, 16, 128, 48}));
  // A second click on the same cell toggles the detailed mode, which doubles the edge frame from
  // 48 to 96 pixels.
  fx = m.Press(kButtonRight, true, false);
  EXPECT_EQ(m.pen.futidoriProc, 1);
  EXPECT_EQ(fx.check4Caption, "ﾌﾁﾄﾞﾘ(詳)");
  EXPECT_EQ(m.edge.height, 96);
  fx = m.Press(kButtonRight, true, false);
  EXPECT_EQ(m.pen.futidoriProc, 0);
  EXPECT_EQ(fx.check4Caption, "ﾌﾁﾄﾞﾘ");

  m.Press(kButtonRight, true, false);  // detailed again
  m.InitChipSelect();
  EXPECT_EQ(m.pen.futidoriProc, 0);
  EXPECT_EQ(m.edge, (FrameRect{0, 0, 128, 48}));
}

TEST(ChipPalette, HoverNumberClickKeepsTheSizeWithinTheSheet) {
  ChipPaletteModel m = Model();
  PressAt(m, 0, 0);
  m.Move(kButtonLeft, 4 * 16 + 1, 2 * 16 + 1, false, false);  // 5 x 3
  m.Move(0, 14 * 16 + 1, 15 * 16 + 1, false, false);          // hover chip 254
  m.HoverNumberClick();
  // Only two columns and one row remain from chip 254, so 5 x 3 is cut to 2 x 1.
  EXPECT_EQ(m.pen.firstChip, 254);
  EXPECT_EQ(m.pen.selW, 2);
  EXPECT_EQ(m.pen.selH, 1);
}

TEST(ChipPalette, DrawsTheSheetWithChip0BlackAndTheFrames) {
  ChipPaletteModel m = Model(4, 2);
  PixelImage sheet(8, 8, Rgb(10, 20, 30));
  PixelImage buf(8, 8);
  ChipHitTable hits{};
  m.Move(0, 5, 1, false, false);
  m.Press(kButtonLeft, false, false);  // chip 1
  m.Draw(buf, sheet, false, hits, false, false, 0, 5);
  EXPECT_EQ(buf.At(1, 1), 0u);                    // chip 0's cell
  EXPECT_EQ(buf.At(5, 1), Rgb(10, 20, 30));      // inside chip 1
  EXPECT_EQ(buf.At(4, 0), Rgb(0, 255, 255));     // selection frame's corner
  EXPECT_EQ(buf.At(7, 3), Rgb(0, 255, 255));
  // The pointer passed to Draw is (0, 5), in the cell whose corner is (0, 4).
  EXPECT_EQ(buf.At(0, 4), Rgb(0, 255, 255));     // hover frame at the pointer
}

}  // namespace
}  // namespace editor::map
