/*
 * Turns pointer positions over the chip sheet into a pen and the frames that show it. A Move
 * without a drag records the chip under the pointer; Press then makes that chip the start of a
 * selection, the mask chip or the edge block, and drag Moves resize the selection from it. So a
 * Move has to come before its Press. Changes the map window must make are returned as
 * PaletteEffects, and Draw paints from the stored state.
 */
#include "editor/map/forms/palette_model.h"

#include <cmath>

#include "editor/map/map_cells.h"
#include "host/core/gcc12_string_warning.h"

namespace editor::map {

int32_t ChipPaletteModel::Col(double x) const { return IntFloor(x / Chip()); }
int32_t ChipPaletteModel::Row(double y) const { return IntFloor(y / Chip()); }

void ChipPaletteModel::InitChipSelect() {
  pen.selW = pen.selH = 1;
  hoverChip = 0;
  pen.firstChip = 0;
  hover = selection = mask = edge = FrameRect{};
  pen.futidoriProc = 0;
  ResetChipSize();
  pen.maskId = 0;
  pen.futidoriId = 0;
}

// The edge block is eight chips wide and three tall, or six while futidoriProc is 1: 256 by 96 or
// 192 pixels at c 32. InitChipSelect clears futidoriProc before calling this because the height
// depends on it.
void ChipPaletteModel::ResetChipSize() {
  hover.width = hover.height = selection.width = selection.height = mask.width = mask.height = c;
  edge.width = 8.0 * c;
  edge.height = (pen.futidoriProc == 1 ? 6.0 : 3.0) * c;
}

// The column needs its own test because Move wraps it into hoverChip: with n 16, column 17 gets
// the number of column 1, which alone would look valid.
bool ChipPaletteModel::OutOfRange() const { return Col(lastX) >= n || hoverChip >= 256; }

std::string ChipPaletteModel::HoverText() const {
  return OutOfRange() ? std::string("範囲外") : std::to_string(hoverChip);
}

VELK_GCC12_STRING_WARNING_OFF  // std::string below: GCC 12 false -Wrestrict
std::string ChipPaletteModel::SizeText() const {
  return "(" + std::to_string(pen.selW) + "×" + std::to_string(pen.selH) + ")";
}
VELK_GCC12_STRING_WARNING_ON

PaletteEffects ChipPaletteModel::Move(int16_t buttons, double x, double y, bool edgeMode, bool maskMode) {
  PaletteEffects fx;
  lastX = x;
  lastY = y;
  const bool drag = buttons == kButtonLeft || (buttons == kButtonRight && !edgeMode && !maskMode);
  const int32_t col = Col(x), row = Row(y);
  // Only moves without a drag update hover and hoverChip, so during a drag both keep the cell
  // where it started.
  if (!drag) {
    pressIgnored_ = false;
    hover.left = double(col) * c;
    hover.top = double(row) * c;
    hoverChip = int32_t(std::clamp<int64_t>(int64_t(row) * n + VbMod(col, n), INT32_MIN, INT32_MAX));
    return fx;
  }
  const int64_t under = int64_t(col) + int64_t(row) * n;
  // A press outside the sheet stays ignored until a move without a drag, even if the pointer
  // slides onto a chip.
  if (under >= 256 || col >= n || pressIgnored_) return fx;
  // From column 2 to column 4 gives w 3; going left of or above the start gives 1.
  int32_t w = col - IntFloor(hover.left / Chip()) + 1;
  int32_t h = row - IntFloor(hover.top / Chip()) + 1;
  if (w < 1) w = 1;
  if (h < 1) h = 1;
  if (hoverChip + w > 255) w = 256 - hoverChip;
  pen.selW = w;
  pen.selH = h;
  LimitSelection();
  w = pen.selW;
  h = pen.selH;
  fx.check4Enabled = (w > 1 || h > 1) ? 0 : 1;
  selection.width = double(w) * c;
  selection.height = double(h) * c;
  return fx;
}

PaletteEffects ChipPaletteModel::Press(int16_t button, bool edgeMode, bool maskMode) {
  PaletteEffects fx;
  pressIgnored_ = OutOfRange();
  if (pressIgnored_) return fx;
  if (button == kButtonLeft || (button == kButtonRight && !edgeMode && !maskMode)) {
    fx.clearCopySource = true;
    pen.selW = pen.selH = 1;
    fx.check4Enabled = 1;
    pen.firstChip = hoverChip;
    selection = FrameRect{hover.left, hover.top, double(c), double(c)};
    return fx;
  }
  if (button != kButtonRight) return fx;
  if (maskMode) {
    pen.maskId = hoverChip;
    mask = FrameRect{hover.left, hover.top, double(c), double(c)};
  } else if (edgeMode) {
    // Pressing the current edge chip again toggles the block's height; another chip only moves the
    // block and keeps the height.
    if (hoverChip == pen.futidoriId) {
      pen.futidoriProc = pen.futidoriProc == 1 ? 0 : 1;
      edge.height = (pen.futidoriProc == 1 ? 6.0 : 3.0) * c;
      fx.check4Caption = pen.futidoriProc == 1 ? "ﾌﾁﾄﾞﾘ(詳)" : "ﾌﾁﾄﾞﾘ";
    } else {
      pen.futidoriId = hoverChip;
      edge.left = hover.left;
      edge.top = hover.top;
    }
  }
  return fx;
}

void ChipPaletteModel::PickChip(int32_t chip) {
  pen.selW = pen.selH = 1;
  pen.firstChip = chip;
  hoverChip = chip;
  const int32_t cols = std::max(1, n);
  hover.left = selection.left = double(chip % cols) * c;
  hover.top = selection.top = double(chip / cols) * c;
  selection.width = selection.height = c;
}

void ChipPaletteModel::HoverNumberClick() {
  if (OutOfRange()) return;  // the number shows "範囲外": no chip to take
  pen.firstChip = hoverChip;
  selection.left = hover.left;
  selection.top = hover.top;
  // The previous size is kept, so it must be cut to fit at the new first chip before the frame is
  // measured from it.
  LimitSelection();
  selection.width = double(pen.selW) * c;
  selection.height = double(pen.selH) * c;
}

// With n 16 and first 30, column 14 leaves a width of 2, and (255 - 30) / 16 + 1 gives 15 rows.
void ChipPaletteModel::LimitSelection() {
  const int32_t first = std::clamp(pen.firstChip, 0, 255);
  const int32_t col = n > 0 ? first % n : 0;
  int32_t maxW = std::min(256 - first, n > 0 ? n - col : 1);
  int32_t maxH = n > 0 ? (255 - first) / n + 1 : 1;
  pen.selW = std::clamp(pen.selW, 1, std::max(1, maxW));
  pen.selH = std::clamp(pen.selH, 1, std::max(1, maxH));
}

namespace {
void Box(PixelImage& b, const FrameRect& r, uint32_t colour, bool dotted) {
  const int32_t x1 = RoundEven(r.left), y1 = RoundEven(r.top);
  const int32_t x2 = RoundEven(r.left + r.width) - 1, y2 = RoundEven(r.top + r.height) - 1;
  if (x2 < x1 || y2 < y1) return;
  // One counter runs round all four sides, so the dots keep alternating across the corners.
  int k = 0;
  auto dot = [&](int32_t x, int32_t y) {
    if (!dotted || (k++ & 1) == 0) b.Set(x, y, colour);
  };
  for (int32_t x = x1; x <= x2; ++x) dot(x, y1);
  for (int32_t y = y1 + 1; y <= y2; ++y) dot(x2, y);
  for (int32_t x = x2 - 1; x >= x1 && y2 > y1; --x) dot(x, y2);
  for (int32_t y = y2 - 1; y > y1 && x2 > x1; --y) dot(x1, y);
}
}  // namespace

void ChipPaletteModel::Draw(PixelImage& b, const PixelImage& sheet, bool hitMode, const ChipHitTable& hits,
                            bool edgeMode, bool maskMode, double x, double y) const {
  b.Fill(0);
  Blit(b, 0, 0, sheet, 0, 0, sheet.width, sheet.height);
  for (int32_t yy = 0; yy < c; ++yy)
    for (int32_t xx = 0; xx < c; ++xx) b.Set(xx, yy, 0);
  if (hitMode) {
    for (const auto& f : HitFigures(hits, c, n)) {
      if (f.kind == HitFigure::kLine) {
        DrawLine(b, f.x1, f.y1, f.x2, f.y2, Rgb(255, 0, 0));
      } else {
        Box(b, FrameRect{double(f.x1), double(f.y1), double(f.x2 - f.x1), double(f.y2 - f.y1)},
            Rgb(255, 0, 0), false);
      }
    }
  }
  // Placed from x and y rather than from hover, so this frame can follow the pointer while hover
  // holds the start of a drag.
  Box(b, FrameRect{double(Col(x)) * c, double(Row(y)) * c, double(c), double(c)}, Rgb(0, 255, 255), true);
  if (selectionVisible) Box(b, selection, Rgb(0, 255, 255), false);
  if (maskMode) Box(b, mask, Rgb(255, 0, 0), true);
  if (edgeMode) Box(b, edge, Rgb(255, 255, 0), true);
}

}  // namespace editor::map
