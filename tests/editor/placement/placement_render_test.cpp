/*
 * Renders the placement view into a 640 x 480 memory image and compares single pixels with
 * expected colours. View builds a small map, a chip sheet and a character sheet from flat colours,
 * so a pixel shows which source it came from. Tests change the tables or view settings and call
 * Draw, which may run several times on the same buffer. Rendering can also write to the tables, so
 * some checks read records after drawing.
 */
#include "editor/placement/placement_render.h"

#include <gtest/gtest.h>

#include "formats/blocks.h"
#include "formats/char_record.h"

namespace editor::placement {
namespace {

namespace CR = formats::CharRecord;
using map::Rgb;

// Sheet blue and green use 200, while the blue frame and the green link square use 255, so a check
// can tell them apart.
constexpr uint32_t kRed = Rgb(255, 0, 0), kGreen = Rgb(0, 200, 0), kBlue = Rgb(0, 0, 200);

struct View {
  EditorState s;
  formats::EventDataBlock path{};
  RenderView v;
  PixelImage chips, chars, glyphs = MakeGlyphSheetGround();
  PixelImage buf{640, 480};

  View() {
    s.ResizeEvents(100);
    for (int i = 0; i < 100; ++i) s.gEventInclude[size_t(i)] = -1;
    s.KindLastIndex.fill(-1);
    s.gEventHeader = {100, 0, 0, 100, 0, 100};
    s.gEventTrailer.right = 640;
    s.gEventTrailer.bottom = 480;
    s.gPutMapHeader = {60, 45, 16, 0, 8, 0, 10, 8};
    s.gPutMapData.assign(60 * 45, 0);
    // Chip sheet: chip 1 red, chip 2 green.
    chips = PixelImage(128, 16, 0);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) { chips.Set(16 + x, y, kRed); chips.Set(32 + x, y, kGreen); }
    // Character sheet: a 32 x 32 blue square at (0, 0), black elsewhere.
    chars = PixelImage(64, 64, 0);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) chars.Set(x, y, kBlue);
    v.zoomChipSize = 16;
    // 640 / 16 + 1 and 480 / 16 + 1: one chip more than fills the buffer in each direction.
    v.viewChipsX = 41;
    v.viewChipsY = 31;
    v.showGrid = false;
    v.halfTransparent = false;
    v.options.loadedSheet = 0;
  }
  CharMemRecord& Char(int32_t id, int32_t x, int32_t y, int32_t w = 32, int32_t h = 32) {
    const int32_t index = s.AppendBlock(1);
    s.gEventKind[size_t(id)] = 1;
    s.gEventIndex[size_t(id)] = index;
    CharMemRecord& r = s.gCharRecords[size_t(index)];
    r.SetField(CR::cInitX, x);
    r.SetField(CR::cInitY, y);
    r.SetField(CR::CellWidth, w);
    r.SetField(CR::CellHeight, h);
    return r;
  }
  // Reduced sheets are made anew on each call, so they follow changes to chips, chars or the zoom.
  // sh holds only pointers, which is why zc and zch are declared outside the if and live until
  // rendering returns.
  void Draw() {
    RenderSheets sh{&chips, nullptr, &chars, nullptr, &glyphs};
    PixelImage zc, zch;
    if (ReducedMode(v, s.gPutMapHeader.chipSize)) {
      zc = MakeZoomSheet(chips, v.zoomChipSize, 16);
      zch = MakeZoomSheet(chars, v.zoomChipSize, 16);
      sh.zoomChips = &zc;
      sh.zoomChars = &zch;
    }
    RenderPlacementView(buf, s, path, v, sh);
  }
};

TEST(Render, ChipsOutsideTheMapAndScrolledOrigin) {
  View f;
  f.s.gPutMapHeader.outsideChip = 2;
  f.s.gPutMapData[0] = 1;
  // A scroll of -1 puts map cell (0, 0) at canvas (16, 16), leaving one row and one column of
  // outside cells in view.
  f.v.scrollH = f.v.scrollV = -1;
  f.Draw();
  EXPECT_EQ(f.buf.At(5, 5), kGreen);      // outside chip in the top-left cell
  EXPECT_EQ(f.buf.At(5, 20), kGreen);     // left column
  EXPECT_EQ(f.buf.At(20, 20), kRed);      // cell (0, 0)
  EXPECT_EQ(f.buf.At(40, 40), 0u);        // chip 0 stays black
  f.s.gPutMapHeader.outsideChip = 0;
  f.s.gPutMapHeader.chipsPerRow = 0;      // no sheet position: nothing drawn, no stop
  f.Draw();
  EXPECT_EQ(f.buf.At(20, 20), 0u);
}

TEST(Render, ScreenGridFromTheScreenRectangle) {
  View f;
  f.v.showGrid = true;
  f.v.scrollH = 45;  // 720 mod 640 = 80: lines at -80 and 560
  f.Draw();
  // Lines stand at multiples of the screen width 640, so the one at map x 1280 falls on 1280 - 720
  // = 560.
  EXPECT_EQ(f.buf.At(560, 100), Rgb(0, 0, 160));
  EXPECT_EQ(f.buf.At(561, 100), 0u);
  f.v.zoomChipSize = 0;  // before the first zoom choice: no grid
  f.Draw();
  EXPECT_EQ(f.buf.At(560, 100), 0u);
  f.v.zoomChipSize = 16;
  f.s.gEventTrailer.right = 0;  // empty screen rectangle ends the redraw
  f.Draw();
}

TEST(Render, CharactersByOrderSheetAndFrames) {
  View f;
  f.Char(5, 100, 100);
  CharMemRecord& other = f.Char(9, 300, 100);
  other.SetField(CR::dBMPID, 4);
  f.v.srcCharId = 9;
  f.v.selCharId = 5;
  f.Draw();
  EXPECT_EQ(f.buf.At(110, 110), kBlue);
  EXPECT_EQ(f.buf.At(100, 100), Rgb(170, 170, 170));  // selection frame, grey
  EXPECT_EQ(f.buf.At(300, 100), Rgb(0, 0, 255));      // other sheet: blue frame only
  EXPECT_EQ(f.buf.At(310, 110), 0u);
  f.v.options.simpleAllChars = false;
  f.Draw();
  EXPECT_EQ(f.buf.At(300, 100), 0u);
  // Masked drawing: black sheet pixels leave the map.
  f.s.gPutMapData.assign(60 * 45, 1);
  // The 48-pixel cell reaches past the 32-pixel blue square. Sheet pixel (40, 40) is black, so the
  // red map shows at (540, 140).
  f.Char(12, 500, 100, 48, 48);
  f.Draw();
  EXPECT_EQ(f.buf.At(510, 110), kBlue);
  EXPECT_EQ(f.buf.At(540, 140), kRed);
}

TEST(Render, DebugTextCellsFromTheGlyphSheet) {
  View f;
  f.Char(123 - 100 + 50, 40, 40).SetField(CR::dDrawFn, 37);  // ID 73, empty text
  // Glyph cells are 8 x 8, sixteen to a row, starting from code 32. "7" is code 55, which gives
  // column 7 and row 1; the red dot goes to (59, 11).
  f.glyphs.Set(((uint8_t('7') & 15) * 8) + 3, ((uint8_t('7') - 32) / 16) * 8 + 3, kRed);
  f.Draw();
  // Marker cell first, then "7" and "3".
  EXPECT_EQ(f.buf.At(41, 47), Rgb(32, 32, 32));
  EXPECT_EQ(f.buf.At(40, 40), Rgb(0, 0, 255));  // the blue frame over it
  EXPECT_EQ(f.buf.At(40 + 8 + 3, 43), kRed);
  EXPECT_EQ(f.buf.At(40 + 16 + 3, 43), Rgb(64, 64, 64));
  // The third and last cell ends at x 63, so this point is past the text though still inside the
  // frame.
  EXPECT_EQ(f.buf.At(40 + 24 + 3, 43), 0u);
}

TEST(Render, LinkToNonCharacterIsCleared) {
  View f;
  f.Char(20, 200, 200).SetField(CR::cActEvt, 21);
  f.Char(22, 300, 300).SetField(CR::cActEvt, 20);
  f.s.gEventKind[21] = 3;
  f.Draw();
  // Drawing itself resets the link, because event 21 is of kind 3 and not a character. The link
  // from 22 to 20 stays.
  EXPECT_EQ(CharOf(f.s, 20)->Field(CR::cActEvt), 0);
  EXPECT_EQ(CharOf(f.s, 22)->Field(CR::cActEvt), 20);
  EXPECT_EQ(f.buf.At(296, 296), Rgb(0, 255, 0));  // square at the linking character
}

TEST(Render, ReducedCharacterAndFrame) {
  View f;
  f.Char(5, 100, 60);
  f.v.selCharId = 5;
  f.v.zoomPercent = 50;
  f.v.zoomChipSize = 8;
  f.Draw();
  // At 50 % the position (100, 60) becomes (50, 30) and 32 pixels become 16, so the frame's far
  // corner is (65, 45).
  EXPECT_EQ(f.buf.At(50, 30), Rgb(170, 170, 170));
  EXPECT_EQ(f.buf.At(65, 45), Rgb(170, 170, 170));
  EXPECT_EQ(f.buf.At(58, 38), kBlue);
  EXPECT_EQ(f.buf.At(67, 38), 0u);
  // The reduced sheet keeps the source's size, the image in its corner.
  const PixelImage z = MakeZoomSheet(f.chars, 8, 16);
  EXPECT_EQ(z.width, 64);
  EXPECT_EQ(z.At(10, 10), kBlue);
  EXPECT_EQ(z.At(20, 20), 0u);
}

TEST(Render, PathSegmentsAndLoop) {
  View f;
  namespace PDB = formats::PathDataBlock;
  f.path.Set(PDB::BaseX, 100);
  f.path.Set(PDB::BaseY, 100);
  PDB::SetPoint(f.path, 0, {1, 0, 0, 0});
  PDB::SetPoint(f.path, 1, {1, 0, 100, 0});
  PDB::SetPoint(f.path, 2, {5, 0, 100, 100});
  f.v.pathEditorLoaded = true;
  f.v.selectedPoint = 2;
  f.Draw();
  EXPECT_EQ(f.buf.At(150, 100), Rgb(255, 255, 255));
  EXPECT_EQ(f.buf.At(200, 150), Rgb(255, 196, 0));   // touches the selected point
  EXPECT_EQ(f.buf.At(150, 150), 0u);                 // no closing segment
  f.path.Set(PDB::Loop, 1);
  f.Draw();
  // The closing segment runs from (200, 200) back to (100, 100) through this pixel, and it touches
  // the selected point 2.
  EXPECT_EQ(f.buf.At(150, 150), Rgb(255, 196, 0));
}

TEST(Render, ParticleMarker) {
  View f;
  f.s.gEventKind[42] = 15;
  f.s.gEventIndex[42] = 0;
  f.s.gParticleBlocks.resize(1);
  formats::ParticleDataBlock::SetSlot(f.s.gParticleBlocks[0], 6, 200);
  formats::ParticleDataBlock::SetSlot(f.s.gParticleBlocks[0], 7, 300);
  f.v.nowDrawEvent = 42;
  f.Draw();
  // Slots 6 and 7 hold the marker's position, here (200, 300).
  EXPECT_EQ(f.buf.At(194, 300), Rgb(192, 255, 192));
  EXPECT_EQ(f.buf.At(200, 305), Rgb(192, 255, 192));
  EXPECT_EQ(f.buf.At(220, 301), Rgb(64, 64, 64));  // glyph "2" cell, third
}

}  // namespace
}  // namespace editor::placement
