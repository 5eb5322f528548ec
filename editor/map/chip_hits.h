// Collision shapes per chip number: what the palette's eight hit buttons
// write into the map's ChipHit table, and the red figures that show them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "formats/map_file.h"

namespace editor::map {

using ChipHitTable = std::array<formats::ChipHit, formats::kChipHitCount>;

// The buttons from left to right (Command1, 2, 3, 7, 4, 5, 8, 6).
enum class HitButton {
  kClear = 1,           // no collision
  kSolid = 2,           // whole chip
  kFloorRising = 3,     // floor from bottom-left to top-right
  kFloorTopEdge = 4,    // floor half a pixel above every chip's top edge
  kFloorFalling = 5,    // floor from top-left to bottom-right
  kCeilingFalling = 6,  // ceiling on the line of kFloorFalling
  kCeilingBottomEdge = 7,
  kCeilingRising = 8,   // ceiling on the line of kFloorRising
};

struct HitSelection {
  int32_t topLeftChip = 0;  // lblID
  int32_t width = 1, height = 1;  // gnSelIDW, gnSelIDH
  int32_t chipSize = 0;     // gMapHeader
  int32_t chipsPerRow = 0;
};

// Writes the button's shape into every chip of the selection. Chips past
// 255 (a selection hanging over the sheet's end) are left out.
void ApplyHitButton(ChipHitTable& hits, HitButton button, const HitSelection& sel);

// One figure of the hit layer, in sheet pixels: a line from (x1, y1) up to
// but not including (x2, y2), or a box outline whose right and bottom edges
// lie at x2 - 1 and y2 - 1.
struct HitFigure {
  enum Kind { kLine, kBox } kind = kLine;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool operator==(const HitFigure&) const = default;
};

// The figures of one chip's record, drawn in red (RGB 255, 0, 0).
std::vector<HitFigure> HitFiguresOfChip(const formats::ChipHit& hit, int32_t chip,
                                        int32_t chipSize, int32_t chipsPerRow);
// All 256 chips in number order.
std::vector<HitFigure> HitFigures(const ChipHitTable& hits, int32_t chipSize, int32_t chipsPerRow);

}  // namespace editor::map
