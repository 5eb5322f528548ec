// The chip palette's pen and frames without widgets: hover, selection drags,
// the mask chip and the automatic-edge block, and the palette's redraw into
// a pixel buffer.
#pragma once

#include <cstdint>
#include <string>

#include "editor/map/chip_hits.h"
#include "editor/map/map_canvas.h"
#include "editor/map/map_tools.h"

namespace editor::map {

struct FrameRect {
  double left = 0, top = 0, width = 0, height = 0;
  bool operator==(const FrameRect&) const = default;
};

// What a press or a drag asks of the map window.
struct PaletteEffects {
  bool clearCopySource = false;     // gbCopySrcUse = False, redraw the map
  int check4Enabled = -1;           // -1 unchanged, 0 disabled and unchecked, 1 enabled
  std::string check4Caption;        // UTF-8; empty: unchanged
};

class ChipPaletteModel {
 public:
  // Chip size and chips per sheet row, from the map header.
  int32_t c = 32, n = 16;

  MapPen pen;  // lblID, gnSelIDW, gnSelIDH, gnMaskID, gnFutidoriID, gnFutidoriProc
  int32_t hoverChip = 0;
  double lastX = 0, lastY = 0;
  FrameRect hover, selection, mask, edge;
  bool bMapDetails = true;
  bool selectionVisible = true;  // hidden while the map window copies from the map

  void InitChipSelect();
  void ResetChipSize();

  // Pointer move with the buttons held (1 left, 2 right, 4 middle).
  PaletteEffects Move(int16_t buttons, double x, double y, bool edgeMode, bool maskMode);
  PaletteEffects Press(int16_t button, bool edgeMode, bool maskMode);
  // The map window's picker chose a chip.
  void PickChip(int32_t chip);
  // A click on the hover number.
  void HoverNumberClick();

  // The hover label: "範囲外" or the hover chip (UTF-8), and whether it is
  // out of range.
  bool OutOfRange() const;
  std::string HoverText() const;
  std::string SizeText() const;  // "(W×H)"

  // The whole palette at the stored pointer position (or at x, y).
  void Draw(PixelImage& buffer, const PixelImage& sheet, bool hitMode, const ChipHitTable& hits,
            bool edgeMode, bool maskMode, double x, double y) const;

 private:
  int32_t Col(double x) const;
  int32_t Row(double y) const;
  double Chip() const { return c > 0 ? c : 1; }
  // Keeps W and H inside chips 0..255 and the sheet's n columns.
  void LimitSelection();
  bool pressIgnored_ = false;
};

}  // namespace editor::map
