// One redraw of the placement view into a pixel buffer: map chips (full size
// or from the reduced sheet), the screen grid, the characters with their
// links, frames and the drop preview, the edited path, the centre marks and
// the drawing-event marker. The window shows the finished buffer at once.
#pragma once

#include <cstdint>

#include "editor/map/map_canvas.h"
#include "editor/placement/placement_logic.h"

namespace editor::placement {

using map::PixelImage;

inline constexpr int32_t kGlyphSheetWidth = 128, kGlyphSheetHeight = 48;
inline constexpr uint8_t kMarkerCode = 127;

// The glyph sheet's grounds: every 8 x 8 cell dark grey with a lighter top
// row and a darker bottom row, and the sunken marker square in cell 127.
// The window draws the glyph shapes over it.
PixelImage MakeGlyphSheetGround();

struct RenderView {
  int32_t canvasWidth = 640, canvasHeight = 480;
  double zoomPercent = 100;     // Combo3
  int32_t zoomChipSize = 0;     // nZoomChipSize
  int32_t scrollH = 0, scrollV = 0;
  int32_t viewChipsX = 0, viewChipsY = 0;  // nViewChipX, nViewChipY
  bool showGrid = true;         // Check5
  bool halfTransparent = true;  // Check3
  bool showLinks = true;        // Check6
  ViewOptions options;          // Check2, Check7, Check4, Combo1, layer
  int32_t srcCharId = 0, selCharId = -1;
  int32_t previewX = 0, previewY = 0;
  bool showDropPreview = false;
  int32_t rightDragCount = 0;
  int32_t cursorX = 0, cursorY = 0;
  int32_t nowDrawEvent = -1;
  int32_t pathDrawBaseEvt = 0;
  bool pathEditorLoaded = false;
  int32_t selectedPoint = -1;  // sNowPathId
  int32_t pathAction = 0;      // pathaction's list index
};

struct RenderSheets {
  const PixelImage* chips = nullptr;      // Picture3
  const PixelImage* zoomChips = nullptr;  // Picture6
  const PixelImage* chars = nullptr;      // Picture4
  const PixelImage* zoomChars = nullptr;  // Picture7
  const PixelImage* glyphs = nullptr;     // Picture5
};

// True when the view draws from the reduced sheets.
bool ReducedMode(const RenderView& v, int32_t chipSize);

// The reduced copy of a sheet: the box keeps the source's size, the
// reduction fills its top-left corner; 1:1 when zoomChip is 0.
PixelImage MakeZoomSheet(const PixelImage& sheet, int32_t zoomChip, int32_t chipSize);

// RefreshAllMap. Writes nothing but an active link to a non-character,
// which it clears.
void RenderPlacementView(PixelImage& buffer, EditorState& s, const formats::EventDataBlock& path,
                         const RenderView& v, const RenderSheets& sheets);

}  // namespace editor::placement
