/*
 * Checks how hit buttons become per-chip records and how records become line and box figures.
 * ApplyHitButton fills a ChipHitTable for a selection of chips, and HitFiguresOfChip turns one
 * record into figures in sheet pixels. Both read a record the same way: type, rise, run, and the
 * line's height at the chip's left edge, measured down from the chip's top.
 */
#include "editor/map/chip_hits.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using editor::map::ApplyHitButton;
using editor::map::ChipHitTable;
using editor::map::HitButton;
using editor::map::HitFigure;
using editor::map::HitFiguresOfChip;
using editor::map::HitSelection;
using formats::ChipHit;

// Non-zero records everywhere give kClear something to clear and make a write to a neighbour
// visible.
ChipHitTable Filled() {
  ChipHitTable t;
  t.fill(ChipHit{1, 5, 5, 3.0f});
  return t;
}

TEST(ChipHitButtons, OneChipRecords) {
  struct Case { HitButton b; ChipHit want; };
  const Case cases[] = {
      {HitButton::kClear, {0, 0, 0, 0.0f}},          {HitButton::kSolid, {1, 0, 0, 0.0f}},
      {HitButton::kFloorRising, {2, -1, 1, 32.0f}},  {HitButton::kFloorTopEdge, {2, 0, 1, -0.5f}},
      {HitButton::kFloorFalling, {2, 1, 1, 0.0f}},   {HitButton::kCeilingFalling, {3, 1, 1, 0.0f}},
      {HitButton::kCeilingBottomEdge, {3, 0, 1, 32.0f}}, {HitButton::kCeilingRising, {3, -1, 1, 32.0f}},
  };
  for (const auto& c : cases) {
    auto t = Filled();
    ApplyHitButton(t, c.b, {7, 1, 1, 32, 16});
    EXPECT_EQ(t[7], c.want) << "button " << int(c.b);
    EXPECT_EQ(t[6], (ChipHit{1, 5, 5, 3.0f}));
    EXPECT_EQ(t[8], (ChipHit{1, 5, 5, 3.0f}));
  }
}

// One line spans the selection, and each chip stores it relative to its own top left. For the 3 x
// 2 rising ceiling it starts at 32 and changes by -2/3 per pixel: chip 1 gets 32 - 32/3 = 64/3,
// chip 16, one row down, 32 - 16 = 16.
TEST(ChipHitButtons, SlopesRunOnOneLineAcrossTheSelection) {
  struct Case {
    HitButton b;
    HitSelection sel;
    std::vector<std::pair<int, ChipHit>> want;  // chip number, record
  };
  const float third = float(16.0 / 3.0);
  const Case cases[] = {
      {HitButton::kFloorRising, {18, 2, 1, 32, 16}, {{18, {2, -1, 2, 32.0f}}, {19, {2, -1, 2, 16.0f}}}},
      {HitButton::kFloorFalling, {18, 1, 2, 16, 16}, {{18, {2, 2, 1, 0.0f}}, {34, {2, 2, 1, -16.0f}}}},
      {HitButton::kCeilingRising, {0, 3, 2, 16, 16},
       {{0, {3, -2, 3, 32.0f}}, {1, {3, -2, 3, float(64.0 / 3)}}, {2, {3, -2, 3, float(32.0 / 3)}},
        {16, {3, -2, 3, 16.0f}}, {17, {3, -2, 3, third}}, {18, {3, -2, 3, -third}}}},
  };
  for (const auto& c : cases) {
    ChipHitTable t{};
    ApplyHitButton(t, c.b, c.sel);
    int written = 0;
    // The table starts zeroed, so the count also catches records written outside the wanted chips.
    for (const auto& h : t) written += h.type != 0;
    EXPECT_EQ(written, int(c.want.size()));
    for (const auto& [chip, rec] : c.want) EXPECT_EQ(t[size_t(chip)], rec) << "chip " << chip;
  }
}

TEST(ChipHitButtons, SelectionPastChip255IsCut) {
  ChipHitTable t{};
  // The selection's second row would be chips 270 and 271, past the end of the table.
  ApplyHitButton(t, HitButton::kSolid, {254, 2, 2, 32, 16});
  EXPECT_EQ(t[254].type, 1);
  EXPECT_EQ(t[255].type, 1);
  EXPECT_EQ(std::count_if(t.begin(), t.end(), [](const ChipHit& h) { return h.type != 0; }), 2);
  ApplyHitButton(t, HitButton::kSolid, {5, 1, 1, 32, 0});  // no sheet layout: nothing
  EXPECT_EQ(t[5].type, 0);
}

bool Has(const std::vector<HitFigure>& f, HitFigure want) {
  return std::find(f.begin(), f.end(), want) != f.end();
}
HitFigure Line(int x1, int y1, int x2, int y2) { return {HitFigure::kLine, x1, y1, x2, y2}; }
HitFigure Box(int x1, int y1, int x2, int y2) { return {HitFigure::kBox, x1, y1, x2, y2}; }

TEST(ChipHitFigures, EachTypesFigures) {
  struct Case {
    ChipHit hit;
    int chip, size;
    std::vector<HitFigure> want;
  };
  // Hatching steps left from the chip's last column, 7 then 3 for 8 pixels. On chip 1 the rising
  // floor at column 15 is 7 pixels in, so hatching starts at 8 - 7 = 1. Halves round to even,
  // hence -0.5 gives 0.
  const Case cases[] = {
      {{0, 0, 0, 0.0f}, 3, 8, {}},
      {{1, 0, 0, 0.0f}, 0, 8,
       {Box(0, 0, 8, 8), Line(0, 0, 8, 8), Line(8, 0, 0, 8), Line(7, 0, 7, 8), Line(3, 0, 3, 8)}},
      // Rising floor on chip 1: the line, then hatching under it from the right.
      {{2, -1, 1, 8.0f}, 1, 8,
       {Box(8, 0, 16, 8), Line(8, 8, 16, 0), Line(15, 1, 15, 8), Line(11, 5, 11, 8)}},
      // Falling ceiling on chip 16 (second sheet row): hatching up to the top.
      {{3, 1, 1, 0.0f}, 16, 8,
       {Box(0, 8, 8, 16), Line(0, 8, 8, 16), Line(7, 15, 7, 8), Line(3, 11, 3, 8)}},
      // Flat floor with an odd size: the roof peaks at 7.5, rounded to 8.
      {{2, 0, 1, -0.5f}, 0, 15,
       {Box(0, 0, 15, 15), Line(0, 0, 15, 0), Line(0, 8, 8, 0), Line(8, 0, 15, 8)}},
      // ... and on chip 1 at 22.5, rounded to 22.
      {{3, 0, 1, 15.0f}, 1, 15,
       {Box(15, 0, 30, 15), Line(15, 15, 30, 15), Line(15, 8, 22, 15), Line(22, 15, 30, 8)}},
  };
  for (const auto& c : cases) {
    const auto f = HitFiguresOfChip(c.hit, c.chip, c.size, 16);
    SCOPED_TRACE(testing::Message() << "type " << c.hit.type << " chip " << c.chip);
    // The loop below accepts extra figures, so an empty list needs its own check.
    if (c.want.empty()) {
      EXPECT_TRUE(f.empty());
    }
    for (const auto& w : c.want)
      EXPECT_TRUE(Has(f, w)) << w.kind << " " << w.x1 << "," << w.y1 << " " << w.x2 << "," << w.y2;
  }
}

TEST(ChipHitFigures, HatchingStartsAtTheLineEvenAboveTheChip) {
  // Lower chip of a 1 x 2 rising floor: the line leaves the chip's top.
  const auto f = HitFiguresOfChip({2, -2, 1, 32.0f}, 0, 32, 16);
  // Column 31 gives 32 - 2 * 31 = -30, not clipped to the chip's top.
  EXPECT_TRUE(Has(f, Line(31, -30, 31, 32)));
  // Where the line lies below the chip a floor has no hatching.
  const auto g = HitFiguresOfChip({2, 0, 1, 40.0f}, 0, 32, 16);
  // Equal x values pick out the hatching, since the box and the flat line have differing ones.
  EXPECT_EQ(std::count_if(g.begin(), g.end(), [](const HitFigure& h) { return h.x1 == h.x2; }), 0);
}

TEST(ChipHitFigures, RecordsFromFilesDrawWithoutFaults) {
  // dx 0 and an unknown type, as a damaged file may hold them.
  const auto f = HitFiguresOfChip({2, 5, 0, 4.0f}, 0, 16, 16);
  // A run of 0 gives no slope, so the line is flat at its stored height.
  EXPECT_TRUE(Has(f, Line(0, 4, 16, 4)));
  EXPECT_TRUE(HitFiguresOfChip({9, 0, 0, 0.0f}, 0, 16, 16).empty());
  // With 0 chips per row a chip has no place on the sheet, so even a solid one draws nothing.
  EXPECT_TRUE(HitFiguresOfChip({1, 0, 0, 0.0f}, 0, 16, 0).empty());
}

}  // namespace
