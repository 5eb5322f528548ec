/*
 * Keeps the dialog's box texts consistent as numbers. A chip size edit derives the display counts
 * and chips per row again; a display count edit in turn settles width or height and the matching
 * screens box. Each step parses the texts and writes them back, so they carry the state between
 * calls. Check() comes before Apply(), because it settles the width and height that Apply() rounds
 * into the header and uses to copy the kept cells.
 */
#include "editor/map/forms/map_info_rules.h"

#include <algorithm>
#include <vector>

#include "editor/map/map_cells.h"
#include "editor/shell/number_rules.h"

namespace editor::map {

namespace {
std::string AtLeast1(const std::string& t) {
  const double v = Val(t);
  return v < 1 ? std::string("1") : FormatNumber(v);
}

std::string WholeClamped(const std::string& t) {
  double v = Int(Val(t));
  v = std::clamp(v, 1.0, 32767.0);
  return FormatNumber(v);
}
}  // namespace

void MapInfoRules::Open(const formats::MapHeader& h) {
  width = std::to_string(h.width);
  height = std::to_string(h.height);
  chipSize = std::to_string(h.chipSize);
  ChipSizeChanged();
  dispX = std::to_string(h.displayAcross);
  DispXChanged();
  dispY = std::to_string(h.displayDown);
  DispYChanged();
  outside = std::to_string(h.outsideChip);
  perRow = std::to_string(h.chipsPerRow);
  // This second run replaces the display counts and chips per row just read from the header with
  // the ones derived from the chip size.
  ChipSizeChanged();
  WidthLeft();
  HeightLeft();
}

int MapInfoRules::ChipSizeChanged() {
  chipSize = AtLeast1(chipSize);
  const double c = Val(chipSize);
  // Adding 0.499 before rounding takes a partly visible chip as a whole one: 640 / 48 = 13.33
  // becomes 13.83 and gives 14, while 640 / 32 = 20 becomes 20.499 and stays 20.
  dispX = FormatNumber(RoundHalfEven32(screenWidth / c + 0.499));
  DispXChanged();
  dispY = FormatNumber(RoundHalfEven32(screenHeight / c + 0.499));
  DispYChanged();
  perRow = FormatNumber(Int(paletteSheetWidth / c));
  if (chipSize == "16") return 0;
  if (chipSize == "32") return 1;
  if (chipSize == "64") return 2;
  return -1;
}

void MapInfoRules::ScreensChanged() {
  const double sx = Val(screensX), sy = Val(screensY);
  if (sx > 0) width = FormatNumber(sx * Val(dispX));
  if (sy > 0) height = FormatNumber(sy * Val(dispY));
}

void MapInfoRules::WriteScreens(std::string& box, const std::string& size, const std::string& disp) {
  const double d = Val(disp);
  if (d > 0) box = FormatNumber(Val(size) / d);
}

void MapInfoRules::WidthLeft() {
  width = WholeClamped(width);
  WriteScreens(screensX, width, dispX);
}

void MapInfoRules::HeightLeft() {
  height = WholeClamped(height);
  WriteScreens(screensY, height, dispY);
}

void MapInfoRules::DispXChanged() {
  dispX = AtLeast1(dispX);
  WidthLeft();
}

void MapInfoRules::DispYChanged() {
  dispY = AtLeast1(dispY);
  HeightLeft();
}

void MapInfoRules::OutsideLeft() {
  const double v = std::clamp(Val(outside), 0.0, 255.0);
  outside = FormatNumber(v);
}

void MapInfoRules::PerRowLeft() { perRow = AtLeast1(perRow); }

MapInfoRules::OkResult MapInfoRules::Check(int32_t mapSheetWidth, const formats::MapHeader& current) {
  if (Val(chipSize) > mapSheetWidth) return OkResult::kNeedsSmallerChip;
  WidthLeft();
  height = WholeClamped(height);
  if (Val(width) < current.width || Val(height) < current.height) return OkResult::kAskShrink;
  return OkResult::kApply;
}

bool MapInfoRules::Apply(EditorState& s) const {
  const int32_t w = RoundHalfEven32(Val(width)), h = RoundHalfEven32(Val(height));
  if (int64_t(w) * h > formats::kMaxMapCells) return false;
  const int32_t oldW = MapWidth(s), oldH = MapHeight(s);
  const std::vector<uint8_t> old = s.gMapData;
  auto& hd = s.gMapHeader;
  if (!SetMapSize(s, w, h)) return false;
  hd.chipSize = RoundHalfEven32(Val(chipSize));
  hd.displayAcross = RoundHalfEven32(Val(dispX));
  hd.displayDown = RoundHalfEven32(Val(dispY));
  hd.outsideChip = RoundHalfEven32(Val(outside));
  hd.chipsPerRow = RoundHalfEven32(Val(perRow));
  // Only the overlap of both sizes is copied, cell by cell, because the row stride changes: from
  // 20 to 30 chips across, cell (0, 1) moves from index 20 to 30.
  const int32_t keepW = std::min(w, oldW), keepH = std::min(h, oldH);
  for (int32_t y = 0; y < keepH; ++y)
    for (int32_t x = 0; x < keepW; ++x)
      s.gMapData[size_t(y) * size_t(w) + size_t(x)] = old[size_t(y) * size_t(oldW) + size_t(x)];
  return true;
}

}  // namespace editor::map
