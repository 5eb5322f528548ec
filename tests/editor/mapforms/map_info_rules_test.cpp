/*
 * Checks the arithmetic behind the map information fields without a window. The rules hold the
 * fields as text: a test builds them from a header with Rules640x480, changes a field, calls the
 * handler for leaving or changing it, and reads back the text that results. Check then decides
 * whether the values may be used, and Apply writes them into an EditorState, resizing its map.
 */
#include "editor/map/forms/map_info_rules.h"

#include <gtest/gtest.h>

#include "editor/map/map_cells.h"
#include "host/core/gcc12_string_warning.h"

namespace editor::map {
namespace {

// A 640 x 480 screen, a 512-pixel sheet and a 60 x 45 map of 32-pixel chips. The screen and sheet
// sizes are set before Open because Open divides them by the chip size.
MapInfoRules Rules640x480() {
  MapInfoRules r;
  r.screenWidth = 640;
  r.screenHeight = 480;
  r.paletteSheetWidth = 512;
  formats::MapHeader h;
  h.width = 60;
  h.height = 45;
  h.chipSize = 32;
  h.chipsPerRow = 3;   // stored values that opening replaces
  h.displayAcross = 1;
  h.displayDown = 1;
  r.Open(h);
  return r;
}

TEST(MapInfoRules, OpeningDerivesDisplayCountsAndChipsPerRowFromTheChipSize) {
  const MapInfoRules r = Rules640x480();
  // 640 / 32 = 20 across, 480 / 32 = 15 down and 512 / 32 = 16 per row. The 60 x 45 map is then 60
  // / 20 = 3 by 45 / 15 = 3 screens.
  EXPECT_EQ(r.dispX, "20");
  EXPECT_EQ(r.dispY, "15");
  EXPECT_EQ(r.perRow, "16");
  EXPECT_EQ(r.screensX, "3");
  EXPECT_EQ(r.screensY, "3");
}

TEST(MapInfoRules, ChipSizeGivesDisplayCountsRoundedHalfToEven) {
  struct Case {
    const char* chip;
    const char* across;
    const char* down;
    const char* perRow;
    int option;
  };
  // The display counts get 0.499 added before rounding: 640 / 48 = 13.333 becomes 13.832 and shows
  // 14, while an exact 10 becomes 10.499 and stays 10. Chips per row are cut instead, 512 / 48 =
  // 10.67 giving 10. The last column is the returned option, -1 for a size that has none.
  const Case cases[] = {
      {"32", "20", "15", "16", 1},
      {"48", "14", "10", "10", -1},  // 13.832 and 10.499
      {"16", "40", "30", "32", 0},
      {"64", "10", "8", "8", 2},
      {"0", "640", "480", "512", -1},  // below 1 becomes 1
      {"abc", "640", "480", "512", -1},
  };
  for (const auto& c : cases) {
    MapInfoRules r = Rules640x480();
    r.chipSize = c.chip;
    EXPECT_EQ(r.ChipSizeChanged(), c.option) << c.chip;
    EXPECT_EQ(r.dispX, c.across) << c.chip;
    EXPECT_EQ(r.dispY, c.down) << c.chip;
    EXPECT_EQ(r.perRow, c.perRow) << c.chip;
  }
}

TEST(MapInfoRules, WidthLeftTakesTheWholePartWithin1To32767) {
  const std::pair<const char*, const char*> cases[] = {
      {"100.7", "100"}, {"0", "1"}, {"-5", "1"}, {"99999", "32767"}, {"xyz", "1"}, {"40", "40"}};
  for (const auto& [typed, shown] : cases) {
    MapInfoRules r = Rules640x480();
    r.width = typed;
    r.WidthLeft();
    EXPECT_EQ(r.width, shown) << typed;
  }
  MapInfoRules r = Rules640x480();
  r.width = "30";
  r.WidthLeft();
  // The screen count keeps its fraction: 30 cells / 20 per screen = 1.5.
  EXPECT_EQ(r.screensX, "1.5");
}

VELK_GCC12_STRING_WARNING_OFF  // std::string below: GCC 12 false -Wrestrict
TEST(MapInfoRules, ScreensBoxesSetTheSizeOnlyWhenAbove0) {
  MapInfoRules r = Rules640x480();
  // 3 screens x 20 cells gives width 60; the 0 leaves the height alone.
  r.screensX = "3";
  r.screensY = "0";
  r.ScreensChanged();
  EXPECT_EQ(r.width, "60");
  EXPECT_EQ(r.height, "45");  // unchanged
  r.screensX = "0";
  r.width = "7";
  r.ScreensChanged();
  EXPECT_EQ(r.width, "7");
}
VELK_GCC12_STRING_WARNING_ON

VELK_GCC12_STRING_WARNING_OFF  // std::string below: GCC 12 false -Wrestrict
TEST(MapInfoRules, OutsideChipAndChipsPerRowAreClamped) {
  MapInfoRules r = Rules640x480();
  // The outside chip is held to 0 to 255, but unlike the width it keeps a fraction.
  for (auto [typed, shown] : {std::pair{"300", "255"}, {"-1", "0"}, {"12.5", "12.5"}}) {
    r.outside = typed;
    r.OutsideLeft();
    EXPECT_EQ(r.outside, shown);
  }
  r.perRow = "0";
  r.PerRowLeft();
  EXPECT_EQ(r.perRow, "1");
}
VELK_GCC12_STRING_WARNING_ON

TEST(MapInfoRules, OkRefusesAChipLargerThanTheSheetAndAsksBeforeShrinking) {
  formats::MapHeader cur;
  cur.width = 60;
  cur.height = 45;
  MapInfoRules r = Rules640x480();
  EXPECT_EQ(r.Check(32, cur), MapInfoRules::OkResult::kApply);  // equal to the sheet's width
  EXPECT_EQ(r.Check(31, cur), MapInfoRules::OkResult::kNeedsSmallerChip);
  r.width = "80";
  // The height is cut to 44, one below the current 45, so the question comes even though the width
  // grows. Check writes the cut value back into the field.
  r.height = "44.9";
  EXPECT_EQ(r.Check(512, cur), MapInfoRules::OkResult::kAskShrink);
  EXPECT_EQ(r.height, "44");
  r.height = "50";
  EXPECT_EQ(r.Check(512, cur), MapInfoRules::OkResult::kApply);
}

class MapInfoApply : public ::testing::Test {
 protected:
  void SetUp() override {
    s.gMapHeader.chipSize = 32;
    s.gMapHeader.pictureId = 4;
    ASSERT_TRUE(SetMapSize(s, 3, 2));
    // Row 0 holds 1, 2, 3 and row 1 holds 11, 12, 13, so a cell's value tells where it came from.
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) SetCell(s, x, y, uint8_t(10 * y + x + 1));
  }
  EditorState s;
};

TEST_F(MapInfoApply, KeepsTheSharedAreaAndClearsTheRest) {
  MapInfoRules r = Rules640x480();
  r.width = "2";
  r.height = "4";
  r.dispX = "20";
  r.dispY = "15";
  r.chipSize = "16";
  r.outside = "7";
  r.perRow = "8";
  ASSERT_TRUE(r.Apply(s));
  EXPECT_EQ(s.gMapHeader.width, 2);
  EXPECT_EQ(s.gMapHeader.height, 4);
  EXPECT_EQ(s.gMapHeader.chipSize, 16);
  EXPECT_EQ(s.gMapHeader.outsideChip, 7);
  EXPECT_EQ(s.gMapHeader.chipsPerRow, 8);
  EXPECT_EQ(s.gMapHeader.pictureId, 4);
  // Column 2 is cut off, and the two added rows start as 0.
  const uint8_t want[4][2] = {{1, 2}, {11, 12}, {0, 0}, {0, 0}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(CellAt(s, x, y), want[y][x]) << x << "," << y;
  // The undo ring is sized anew for the 2 x 4 map: 8 cells per snapshot.
  EXPECT_EQ(s.MapUndoRing.size(), size_t(kUndoSnapshots) * 8);
}

TEST_F(MapInfoApply, AMapPastTheLargestSizeChangesNothing) {
  MapInfoRules r = Rules640x480();
  // 32767 x 32767 is over a thousand million cells. Each side is within its own limit, so the
  // refusal has to come from the total, and it must come before the held map is touched.
  r.width = "32767";
  r.height = "32767";
  EXPECT_FALSE(r.Apply(s));
  EXPECT_EQ(s.gMapHeader.width, 3);
  EXPECT_EQ(CellAt(s, 2, 1), 13);
}

}  // namespace
}  // namespace editor::map
