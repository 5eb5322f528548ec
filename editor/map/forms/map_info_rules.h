// The map information dialog's box rules without widgets: the texts of its
// boxes, the values derived from the chip size, and the resize its OK makes.
#pragma once

#include <cstdint>
#include <string>

#include "editor/shell/editor_state.h"

namespace editor::map {

class MapInfoRules {
 public:
  // Box texts (plain ASCII numbers).
  std::string width, screensX, height, screensY, chipSize, outside, dispX, dispY, perRow;
  int32_t screenWidth = 0, screenHeight = 0;
  int32_t paletteSheetWidth = 512;  // the palette's sheet surface, pixels

  // Opening: the boxes from the header, then the derived values.
  void Open(const formats::MapHeader& h);

  // Chip size changed: at least 1, the display counts and chips per row
  // derived. Returns the option to select (0..2 for 16, 32, 64) or -1.
  int ChipSizeChanged();
  // A screens box changed by the user.
  void ScreensChanged();
  // Width or height box left: whole part, 1..32767, screens updated.
  void WidthLeft();
  void HeightLeft();
  // Display chips across or down changed.
  void DispXChanged();
  void DispYChanged();
  void OutsideLeft();
  void PerRowLeft();

  enum class OkResult { kNeedsSmallerChip, kAskShrink, kApply };
  // Checks the chip size against the map window's sheet width
  // (kNeedsSmallerChip), settles the width and height boxes, and compares them
  // with the current map (kAskShrink: it gets smaller; the caller asks and
  // calls Apply on Yes).
  OkResult Check(int32_t mapSheetWidth, const formats::MapHeader& current);
  // Resizes the map: the header and cells at the new size, the kept area
  // copied back, the undo ring anew. False (nothing changed) when the map
  // would be larger than a map may be.
  bool Apply(EditorState& s) const;

 private:
  void WriteScreens(std::string& box, const std::string& size, const std::string& disp);
};

}  // namespace editor::map
