/*
 * Renders small maps into a pixel buffer and checks single pixels against hand-worked positions.
 * Setup builds the edited map, its chip sheet and the view; SetZoom and BackMap then change them,
 * and Render draws with whatever they left behind. Each chip of a sheet has a colour of its own,
 * so one pixel tells which chip was drawn there. The last tests call the scaling, line and copy
 * routines directly.
 */
#include "editor/map/map_canvas.h"

#include <gtest/gtest.h>

#include "map_test_support.h"

namespace {

namespace m = editor::map;
using m::PixelImage;
using m::Rgb;

// A chip sheet of `perRow` x 2 chips of `size` pixels, chip k solid in
// colour Colour(k).
uint32_t Colour(int k) { return Rgb(uint8_t(k), 0x40, 0x80); }
// Two rows of 16 give chips 0 to 31, so tests have to stay below 32. Chip 0 has a non-zero colour
// too, which is why a pixel of 0 proves that nothing was drawn.
PixelImage Sheet(int size, int perRow = 16) {
  PixelImage img(size * perRow, size * 2);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) img.Set(x, y, Colour(x / size + (y / size) * perRow));
  return img;
}

// Setup has to come first in a test: it replaces the map, sheets, metrics and buffer that the
// other helpers build on.
class MapCanvasTest : public edmaptest::MapTest {
 protected:
  // The edited map in chips of size c, canvas w x h pixels at full size.
  void Setup(int mapW, int mapH, int c, int canvasW, int canvasH) {
    NewMap(mapW, mapH);
    // NewMap sets the chip size back to 32, so it is set after that call and before the metrics
    // are worked out from it.
    S().gMapHeader.chipSize = c;
    chips = Sheet(c);
    zoom = chips;
    view.canvasWidth = canvasW;
    view.canvasHeight = canvasH;
    view.metrics = m::RefreshFormMetrics(canvasW, canvasH, S().gMapHeader);
    buffer = PixelImage(canvasW, canvasH);
  }
  // The view and the tools each hold the zoom, and both must agree. The sheet is scaled last
  // because it needs the nZoomChipSize that SetZoomPercent has just worked out.
  void SetZoom(double percent) {
    view.zoomPercent = percent;
    tools.SetZoomPercent(percent);
    zoom = m::MakeZoomChipSheet(chips, tools.nZoomChipSize, S().gMapHeader.chipSize);
  }
  void BackMap(std::vector<uint8_t> cells, int w, int h, int bc, int outside = 0) {
    auto& b = S().gBackMapHeader;
    b = {};
    b.width = w;
    b.height = h;
    b.chipSize = bc;
    b.chipsPerRow = 16;
    b.outsideChip = outside;
    S().gBackMapData = std::move(cells);
    S().gbBackMapLoaded = true;
    back = Sheet(bc);
  }
  m::CanvasLabels Render() {
    return m::RenderMapCanvas(buffer, S(), tools, view, {&chips, &zoom, &back});
  }
  uint32_t Px(int x, int y) { return buffer.At(x, y); }

  PixelImage chips, zoom, back, buffer;
  m::CanvasView view;
};

// A 640-pixel canvas holds 20 whole chips of 32. The view counts one more for a partly shown cell,
// 21, while the scroll range uses the whole ones: 60 - 20 = 40. A map smaller than the canvas
// gives 0, not a negative range.
TEST(CanvasMetrics, ViewCellsAndScrollRanges) {
  formats::MapHeader h;
  h.chipSize = 32;
  struct Case { int w, h, cw, ch, nx, ny, hmax, vmax; };
  for (const auto& c : {Case{60, 45, 640, 480, 21, 16, 40, 30}, Case{10, 5, 640, 480, 21, 16, 0, 0},
                        Case{21, 16, 650, 490, 21, 16, 1, 1}}) {
    h.width = c.w;
    h.height = c.h;
    const auto mt = m::RefreshFormMetrics(c.cw, c.ch, h);
    EXPECT_EQ(mt.nViewCellsX, c.nx);
    EXPECT_EQ(mt.nViewCellsY, c.ny);
    EXPECT_EQ(mt.hScrollMax, c.hmax);
    EXPECT_EQ(mt.vScrollMax, c.vmax);
  }
}

TEST_F(MapCanvasTest, CellsPastTheMapShowTheOutsideChip) {
  for (int outside : {0, 5}) {
    Setup(3, 2, 4, 32, 16);
    S().gMapHeader.outsideChip = outside;
    Put(1, 0, 7);
    Put(2, 1, 20);
    // With 4-pixel cells, pixel x = 5 lies in screen column 1, which is map column 2 after this
    // scroll.
    tools.hScroll = 1;
    const auto labels = Render();
    EXPECT_EQ(labels.x, "X: 4");
    EXPECT_EQ(Px(0, 1), Colour(7));        // cell (1, 0)
    EXPECT_EQ(Px(5, 5), Colour(20));       // cell (2, 1)
    EXPECT_EQ(Px(2, 6), 0u) << "chip 0";   // cell (1, 1) is empty
    EXPECT_EQ(Px(9, 9), outside ? Colour(outside) : 0u);  // column 3
    EXPECT_EQ(Px(13, 13), outside ? Colour(outside) : 0u);  // row 3
  }
}

TEST_F(MapCanvasTest, ZoomedOutDrawsSmallCellsAndNoBackMap) {
  Setup(8, 4, 8, 64, 32);
  // Chip 3 fills the whole back map, so it would show through every empty cell if the back map
  // were drawn.
  BackMap(std::vector<uint8_t>(16 * 4, 3), 16, 4, 8);
  Put(1, 0, 9);
  SetZoom(50);
  ASSERT_EQ(tools.nZoomChipSize, 4);
  Render();
  // Cell 1 covers x 4 to 7 at half size; at full size it would begin at 8.
  EXPECT_EQ(Px(5, 2), Colour(9));
  EXPECT_EQ(Px(9, 2), 0u);  // cell (2, 0): empty, the back map not shown
  EXPECT_EQ(Px(5, 6), 0u);
}

// The back map pixel under x is x + offset + scrolled pixels * speed / 100. In the last case 3
// cells of 32 at 50 percent give 48, so x = 0 falls in column 1, chip 2, and x = 16 reaches 64,
// chip 3.
TEST_F(MapCanvasTest, BackMapFollowsOffsetAndSpeed) {
  struct Case { double offsetX, speed; int h; std::vector<std::pair<int, int>> xChip; };
  const Case cases[] = {
      {16, 100, 0, {{0, 1}, {15, 1}, {16, 2}, {47, 2}, {48, 3}}},
      {-32, 100, 0, {{0, 6}, {31, 6}, {32, 1}}},  // column -1 shows the back outside chip
      {0, 50, 3, {{0, 2}, {15, 2}, {16, 3}}},
  };
  for (const auto& c : cases) {
    Setup(40, 2, 32, 64, 32);
    BackMap({1, 2, 3, 4}, 4, 1, 32, 6);
    view.backOffsetX = c.offsetX;
    view.backSpeedX = c.speed;
    tools.hScroll = c.h;
    Render();
    for (auto [x, chip] : c.xChip) EXPECT_EQ(Px(x, 8), Colour(chip)) << "offset " << c.offsetX << " x " << x;
  }
}

TEST_F(MapCanvasTest, KeyColourAndHalfTransparency) {
  Setup(2, 1, 8, 16, 8);
  BackMap({2, 2}, 2, 1, 8);
  chips.Set(0, 0, Rgb(1, 2, 3));  // the sheet's top-left pixel
  chips.Set(9, 1, Rgb(1, 2, 3));  // a pixel of chip 1 in that colour
  // Setup copied the sheet before these two pixels changed, so the copy is renewed.
  zoom = chips;
  S().gEventTrailer.colorKeyMode = 1;
  Put(0, 0, 1);
  Render();
  EXPECT_EQ(Px(1, 1), Colour(2));  // seen through
  EXPECT_EQ(Px(2, 2), Colour(1));
  view.halfTransparent = true;
  Render();
  // Half transparency combines the two pixels with a bitwise or and ignores the key colour, as the
  // next check shows.
  EXPECT_EQ(Px(2, 2), Colour(1) | Colour(2));
  EXPECT_EQ(Px(1, 1), Rgb(1, 2, 3) | Colour(2));
  // Mode 2 takes the trailer's colour bytes; other modes black.
  auto& t = S().gEventTrailer;
  t.colorKeyMode = 2;
  t.r = 9;
  t.g = 8;
  t.b = 7;
  EXPECT_EQ(m::KeyColour(t, chips), Rgb(9, 8, 7));
  t.colorKeyMode = 7;
  EXPECT_EQ(m::KeyColour(t, chips), 0u);
}

TEST_F(MapCanvasTest, ScreenGridMarksPagesFromTheScrollPosition) {
  Setup(60, 45, 32, 640, 480);
  // The trailer's right and bottom give the page size, which is the distance between grid lines.
  S().gEventTrailer.right = 640;
  S().gEventTrailer.bottom = 480;
  view.screenGrid = true;
  tools.hScroll = 25;  // 800 Mod 640 = 160: lines at -160 and 480
  tools.vScroll = 0;
  SetZoom(100);
  Render();
  EXPECT_EQ(Px(480, 100), m::kGridColour);
  EXPECT_EQ(Px(479, 100), 0u);
  EXPECT_EQ(Px(100, 0), m::kGridColour);
  EXPECT_EQ(Px(100, 1), 0u);
  // An empty screen rectangle draws no grid rather than looping.
  S().gEventTrailer.right = 0;
  Render();
  EXPECT_EQ(Px(480, 100), 0u);
}

TEST_F(MapCanvasTest, GuideStaysAtTheScreenRectangle) {
  Setup(60, 45, 32, 640, 480);
  S().gEventTrailer.right = 640;
  S().gEventTrailer.bottom = 480;
  view.guide = true;
  SetZoom(100);
  Render();
  for (int x : {0, 639}) EXPECT_NE(Px(x, 100), m::kGuideColour) << x;  // just outside
  // At half size the 640 x 480 rectangle shrinks to 320 x 240, which brings its right and bottom
  // sides into the canvas.
  SetZoom(50);
  Render();
  for (auto [x, y] : {std::pair{0, 100}, {320, 100}, {100, 0}, {100, 240}})
    EXPECT_EQ(Px(x, y), m::kGuideColour) << x << "," << y;
}

TEST_F(MapCanvasTest, PreviewsAndCopySourceOutline) {
  Setup(20, 10, 32, 640, 320);
  tools.nStrokeStartX = 2;
  tools.nStrokeStartY = 3;
  tools.nStrokeNowX = 5;
  tools.nStrokeNowY = 3;
  tools.bLinePreview = true;
  Render();
  // The preview joins cell centres, from 2 * 32 + 16 = 80 to 5 * 32 + 16 = 176, and leaves out the
  // end pixel.
  EXPECT_EQ(Px(80, 112), m::kGuideColour);
  EXPECT_EQ(Px(175, 112), m::kGuideColour);
  EXPECT_EQ(Px(176, 112), 0u);
  EXPECT_EQ(Px(79, 112), 0u);
  // Switched off so that the copy source outline is checked alone.
  tools.bLinePreview = false;
  tools.gbCopySrcUse = true;
  tools.nCopySrcX = 1;
  tools.nCopySrcY = 1;
  tools.nCopySrcW = 2;
  tools.nCopySrcH = 1;
  Render();
  EXPECT_EQ(Px(32, 32), m::kGuideColour);
  EXPECT_EQ(Px(95, 32), m::kGuideColour);
  EXPECT_EQ(Px(96, 40), m::kGuideColour);  // right side at x + w
  EXPECT_EQ(Px(50, 64), m::kGuideColour);  // bottom side at y + h
  EXPECT_EQ(Px(50, 50), 0u);
}

TEST_F(MapCanvasTest, EdgeMarksCoverTwoPixelsMidEdge) {
  Setup(20, 15, 32, 640, 480);
  Render();
  for (auto [x, y, on] : {std::tuple{319, 0, true}, {320, 0, true}, {318, 0, false}, {321, 0, false},
                          {319, 479, true}, {320, 479, true}, {0, 239, true}, {0, 240, true},
                          {0, 241, false}, {639, 239, true}, {639, 240, true}, {639, 238, false}})
    EXPECT_EQ(Px(x, y) == m::kMarkColour, on) << x << "," << y;
}

TEST(ZoomSheet, ScaledByAreaAverageOrCopied) {
  PixelImage sheet(4, 2);
  sheet.Set(0, 0, Rgb(200, 0, 0));
  sheet.Set(1, 0, Rgb(100, 0, 0));
  sheet.Set(0, 1, Rgb(0, 0, 0));
  sheet.Set(1, 1, Rgb(100, 0, 0));
  // One 2 x 2 chip becomes one pixel: (200 + 100 + 0 + 100) / 4 = 100. Row 1 lies below the scaled
  // picture and stays 0.
  const auto half = m::MakeZoomChipSheet(sheet, 1, 2);
  EXPECT_EQ(half.width, 4);  // the sheet's size, the scaled picture at its top-left
  EXPECT_EQ(half.At(0, 0), Rgb(100, 0, 0));
  EXPECT_EQ(half.At(0, 1), 0u);
  // A target size of 0 cannot be scaled to, so the sheet comes back as it was.
  EXPECT_EQ(m::MakeZoomChipSheet(sheet, 0, 2).pixels, sheet.pixels);
}

TEST(CanvasLines, FarEndPointsAreClipped) {
  PixelImage img(8, 8);
  // The ends are 4294967295 apart, more than a 32-bit int can hold, so their difference needs a
  // wider type.
  m::DrawLine(img, -2147483647 - 1, 3, 2147483647, 3, 1);
  m::DrawLine(img, 5, 2147483647, 5, -2147483647 - 1, 2);
  EXPECT_EQ(img.At(0, 3), 1u);
  EXPECT_EQ(img.At(7, 3), 1u);
  EXPECT_EQ(img.At(5, 7), 2u);
  m::Blit(img, -3, -3, img, 0, 0, 1 << 30, 1 << 30);  // clipped to both images
}

}  // namespace
