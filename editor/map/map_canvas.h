// Drawing the map editor's canvas into a plain pixel buffer: tiles at full
// size over an optional back map or zoomed out, the screen grid, the guide
// of the event file's screen rectangle, the tools' previews and the edge
// marks. The window copies the finished buffer to the screen in one go.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/map/map_tools.h"
#include "editor/shell/editor_state.h"

namespace editor::map {

// 0x00RRGGBB pixels, rows top to bottom. Every operation clips to both
// images' real bounds.
struct PixelImage {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;

  PixelImage() = default;
  PixelImage(int32_t w, int32_t h, uint32_t fill = 0);
  bool Empty() const { return width <= 0 || height <= 0; }
  bool Inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  uint32_t At(int32_t x, int32_t y) const { return Inside(x, y) ? pixels[size_t(y) * size_t(width) + size_t(x)] : 0; }
  void Set(int32_t x, int32_t y, uint32_t c) {
    if (Inside(x, y)) pixels[size_t(y) * size_t(width) + size_t(x)] = c;
  }
  void Fill(uint32_t c) { pixels.assign(pixels.size(), c); }
};

constexpr uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | b; }
constexpr uint32_t kGridColour = Rgb(0, 0, 255);
constexpr uint32_t kGuideColour = Rgb(0, 255, 255);
constexpr uint32_t kMarkColour = Rgb(255, 255, 255);

enum class BlitMode { kCopy, kOr, kKeyed };
// Copies a w x h block; kOr combines with what lies below, kKeyed leaves the
// destination where the source has the key colour.
void Blit(PixelImage& dst, int32_t dx, int32_t dy, const PixelImage& src, int32_t sx, int32_t sy,
          int32_t w, int32_t h, BlitMode mode = BlitMode::kCopy, uint32_t key = 0);
// A one-pixel line from (x1, y1) up to but not including (x2, y2).
void DrawLine(PixelImage& dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);

// What RefreshForm derives from the canvas and the map.
struct CanvasMetrics {
  int32_t nViewCellsX = 0, nViewCellsY = 0;  // cells at 100 %, plus one
  int32_t hScrollMax = 0, vScrollMax = 0;
};
CanvasMetrics RefreshFormMetrics(int32_t canvasWidth, int32_t canvasHeight, const formats::MapHeader& h);

// The zoom sheet: the chip sheet scaled by q / c with an area average, each
// side rounded; 1:1 when q is 0.
PixelImage MakeZoomChipSheet(const PixelImage& sheet, int32_t q, int32_t c);

// The chips' transparent colour over a back map, from the event file's
// colour-key mode.
uint32_t KeyColour(const formats::EventFileTrailer& t, const PixelImage& sheet);

struct CanvasView {
  int32_t canvasWidth = 0, canvasHeight = 0;
  double zoomPercent = 100;      // the zoom list's value
  CanvasMetrics metrics;         // from the last RefreshForm
  bool screenGrid = false;       // bScreenGrid
  bool guide = false;            // "描画面ｶﾞｲﾄﾞ"
  bool halfTransparent = false;  // "半透明"
  double backOffsetX = 0, backOffsetY = 0;  // txtUra(0), txtUra(1): back-map pixels
  double backSpeedX = 100, backSpeedY = 100;  // txtUra(2), txtUra(3): percent
};

struct CanvasSheets {
  const PixelImage* chips = nullptr;  // Picture3, as loaded (may be empty)
  const PixelImage* zoom = nullptr;   // Picture5
  const PixelImage* back = nullptr;   // Picture4
};

struct CanvasLabels {
  std::string x, y;  // Label17, Label18
};

// One redraw (RefreshAllMap) into `buffer`, which has the canvas's size.
CanvasLabels RenderMapCanvas(PixelImage& buffer, const EditorState& s, const MapEditTools& tools,
                             const CanvasView& view, const CanvasSheets& sheets);

}  // namespace editor::map
