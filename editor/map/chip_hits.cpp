/*
 * Turns a press of a palette hit button into collision records for the selected chips, and turns
 * records back into line and box figures. Both directions number chips row by row across the sheet
 * and measure a sloped edge from the chip's own top left corner: a height at the left edge plus dy
 * / dx per pixel. Nothing is kept between calls; the caller owns the table.
 */
#include "editor/map/chip_hits.h"

#include "editor/map/map_cells.h"

namespace editor::map {

void ApplyHitButton(ChipHitTable& hits, HitButton button, const HitSelection& sel) {
  const int64_t n = sel.chipsPerRow, c = sel.chipSize, W = sel.width, H = sel.height;
  if (n < 1 || W < 1 || H < 1 || sel.topLeftChip < 0) return;
  // Splits the chip number into column and row. With 8 chips per row, chip 10 is column 2, row 1,
  // and the cell one down and one right of it is 2 * 8 + 3 = 19. A selection reaching past the
  // last column runs on into the next row's numbers.
  const int64_t c0 = sel.topLeftChip % n, r0 = sel.topLeftChip / n;
  for (int64_t i = 0; i < H; ++i) {
    for (int64_t j = 0; j < W; ++j) {
      const int64_t k = (r0 + i) * n + (c0 + j);
      if (k < 0 || k >= formats::kChipHitCount) continue;
      formats::ChipHit h;
      // The line's height at the chip's left edge, continuous over the
      // selection; computed in this order so stored values match.
      const double run = (double(H) / double(W)) * double(j) * double(c);
      switch (button) {
        case HitButton::kClear:
          break;
        case HitButton::kSolid:
          h.type = formats::kChipHitRect;
          break;
        case HitButton::kFloorRising:
        case HitButton::kCeilingRising:
          h.type = button == HitButton::kFloorRising ? formats::kChipHitSlopeFromAbove
                                                     : formats::kChipHitSlopeFromBelow;
          h.dy = int32_t(-H);
          h.dx = int32_t(W);
          // W = 2, H = 1, c = 16 gives offsets 16 and 8 with slope -1/2, so the first chip's line
          // ends at 8, where the second one's starts.
          h.offset = float(double((H - i) * c) - run);
          break;
        case HitButton::kFloorFalling:
        case HitButton::kCeilingFalling:
          h.type = button == HitButton::kFloorFalling ? formats::kChipHitSlopeFromAbove
                                                      : formats::kChipHitSlopeFromBelow;
          h.dy = int32_t(H);
          h.dx = int32_t(W);
          // Mirror of the rising case: the line starts at the selection's top left, and each row
          // down subtracts c because offsets count from the chip's own top.
          h.offset = float(run - double(i * c));
          break;
        case HitButton::kFloorTopEdge:
          h.type = formats::kChipHitSlopeFromAbove;
          h.dx = 1;
          h.offset = -0.5f;
          break;
        case HitButton::kCeilingBottomEdge:
          h.type = formats::kChipHitSlopeFromBelow;
          h.dx = 1;
          h.offset = float(c);
          break;
      }
      // Replaces the whole record, so nothing of an earlier shape survives; kClear stores the
      // record as constructed.
      hits[size_t(k)] = h;
    }
  }
}

std::vector<HitFigure> HitFiguresOfChip(const formats::ChipHit& hit, int32_t chip,
                                        int32_t chipSize, int32_t chipsPerRow) {
  std::vector<HitFigure> out;
  if (chipsPerRow < 1 || hit.type < formats::kChipHitRect || hit.type > formats::kChipHitSlopeFromBelow)
    return out;
  const double c = chipSize;
  const double X0 = double(chip % chipsPerRow) * c, Y0 = double(chip / chipsPerRow) * c;
  auto line = [&](double x1, double y1, double x2, double y2) {
    out.push_back({HitFigure::kLine, RoundEven(x1), RoundEven(y1), RoundEven(x2), RoundEven(y2)});
  };
  out.push_back({HitFigure::kBox, RoundEven(X0), RoundEven(Y0), RoundEven(X0 + c), RoundEven(Y0 + c)});
  if (hit.type == formats::kChipHitRect) {
    line(X0, Y0, X0 + c, Y0 + c);
    line(X0 + c, Y0, X0, Y0 + c);
    // Hatching runs leftwards from the last pixel column in steps of 4: a 16 pixel chip gets
    // columns 15, 11, 7 and 3.
    for (int32_t k = 1; k <= chipSize; k += 4) line(X0 + c - k, Y0, X0 + c - k, Y0 + c);
    return out;
  }
  // A record from a file with dx 0 is drawn flat rather than divided by zero.
  const double slope = hit.dx != 0 ? double(hit.dy) / double(hit.dx) : 0.0;
  const double off = hit.offset;
  line(X0, Y0 + off, X0 + c, Y0 + off + c * slope);
  const bool floor = hit.type == formats::kChipHitSlopeFromAbove;
  for (int32_t k = 1; k <= chipSize; k += 4) {
    const double x = X0 + c - k;
    const double y = Y0 + off + (c - k) * slope;
    // Hatches the solid side: down to the bottom edge for a floor, up to the top edge for a
    // ceiling. Columns where the line has already passed that edge are left out.
    if (floor && y <= Y0 + c) line(x, y, x, Y0 + c);
    if (!floor && y >= Y0) line(x, y, x, Y0);
  }
  // Level edges also get an arrowhead, its tip on the top edge for a floor and on the bottom edge
  // for a ceiling.
  if (hit.dy == 0) {
    const double h = c / 2;
    if (floor) {
      line(X0, Y0 + h, X0 + h, Y0);
      line(X0 + h, Y0, X0 + c, Y0 + h);
    } else {
      line(X0, Y0 + h, X0 + h, Y0 + c);
      line(X0 + h, Y0 + c, X0 + c, Y0 + h);
    }
  }
  return out;
}

std::vector<HitFigure> HitFigures(const ChipHitTable& hits, int32_t chipSize, int32_t chipsPerRow) {
  std::vector<HitFigure> out;
  for (int32_t k = 0; k < formats::kChipHitCount; ++k) {
    auto f = HitFiguresOfChip(hits[size_t(k)], k, chipSize, chipsPerRow);
    out.insert(out.end(), f.begin(), f.end());
  }
  return out;
}

}  // namespace editor::map
