/*
 * Draws the visible part of the map into a pixel buffer. RenderMapCanvas clears the buffer, lays
 * down the chips with either the zoomed-out or the full-size pass, and then draws grid, guide,
 * copy source, previews and centre marks over them, so the order of its steps decides what covers
 * what. Both passes copy chips with Blit, and the overlays use DrawLine. The zoom sheet handed in
 * has to be scaled for the current nZoomChipSize, because the zoomed-out pass finds chips in it by
 * that size.
 */
#include "editor/map/map_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "editor/map/map_cells.h"

namespace editor::map {

// Negative sizes become 0. The pixel count reads the members width and height, so the class must
// declare both before pixels.
PixelImage::PixelImage(int32_t w, int32_t h, uint32_t fill)
    : width(std::max(0, w)), height(std::max(0, h)), pixels(size_t(width) * size_t(height), fill) {}

void Blit(PixelImage& dst, int32_t dx, int32_t dy, const PixelImage& src, int32_t sx, int32_t sy,
          int32_t w, int32_t h, BlitMode mode, uint32_t key) {
  // Clip the block against the source and the destination, keeping both
  // corners in step.
  int64_t x0 = 0, y0 = 0, x1 = w, y1 = h;
  // x0 to y1 are offsets within the block, so one range serves both images. With dx -10 and w 32,
  // x0 becomes 10: source column sx + 10 lands in destination column 0. The 64-bit type keeps the
  // sums from overflowing.
  x0 = std::max<int64_t>({x0, -int64_t(sx), -int64_t(dx)});
  y0 = std::max<int64_t>({y0, -int64_t(sy), -int64_t(dy)});
  x1 = std::min<int64_t>({x1, int64_t(src.width) - sx, int64_t(dst.width) - dx});
  y1 = std::min<int64_t>({y1, int64_t(src.height) - sy, int64_t(dst.height) - dy});
  for (int64_t j = y0; j < y1; ++j) {
    const uint32_t* from = &src.pixels[size_t(sy + j) * size_t(src.width) + size_t(sx + x0)];
    uint32_t* to = &dst.pixels[size_t(dy + j) * size_t(dst.width) + size_t(dx + x0)];
    for (int64_t i = x0; i < x1; ++i, ++from, ++to) {
      switch (mode) {
        case BlitMode::kCopy: *to = *from; break;
        // Black source pixels leave the destination as it is, so whatever was drawn before shows
        // through them.
        case BlitMode::kOr: *to |= *from; break;
        case BlitMode::kKeyed:
          if (*from != key) *to = *from;
          break;
      }
    }
  }
}

// The end point itself is not drawn: from (0,5) to (4,5) colours x 0 to 3, and the reverse
// direction colours x 4 down to 1. Equal end points draw nothing.
void DrawLine(PixelImage& dst, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
  if (x1 == x2 || y1 == y2) {
    // Straight lines are clipped before the walk, so far end points cost nothing.
    if (x1 == x2 && y1 == y2) return;
    if (y1 == y2) {
      if (y1 < 0 || y1 >= dst.height) return;
      const int64_t step = x2 > x1 ? 1 : -1;
      int64_t a = x1, b = int64_t(x2) - step;  // last pixel drawn
      if (a > b) std::swap(a, b);
      a = std::max<int64_t>(a, 0);
      b = std::min<int64_t>(b, dst.width - 1);
      for (int64_t x = a; x <= b; ++x) dst.Set(int32_t(x), y1, colour);
    } else {
      if (x1 < 0 || x1 >= dst.width) return;
      const int64_t step = y2 > y1 ? 1 : -1;
      int64_t a = y1, b = int64_t(y2) - step;
      if (a > b) std::swap(a, b);
      a = std::max<int64_t>(a, 0);
      b = std::min<int64_t>(b, dst.height - 1);
      for (int64_t y = a; y <= b; ++y) dst.Set(x1, int32_t(y), colour);
    }
    return;
  }
  const int64_t dx = std::llabs(int64_t(x2) - x1), dy = std::llabs(int64_t(y2) - y1);
  // A slanted line is only ever a preview between cell centres; one from a
  // coordinate that could not be formed draws nothing.
  if (dx > (int64_t(1) << 24) || dy > (int64_t(1) << 24)) return;
  const int64_t sx = x2 > x1 ? 1 : -1, sy = y2 > y1 ? 1 : -1;
  // err weighs the steps in x against those in y. From (0,0) to (4,2) it starts at 2 and the walk
  // sets (0,0), (1,0), (2,1) and (3,1). The length limit above bounds this loop, since slanted
  // lines are not clipped first.
  int64_t x = x1, y = y1, err = dx - dy;
  while (x != x2 || y != y2) {
    dst.Set(int32_t(x), int32_t(y), colour);
    const int64_t e2 = 2 * err;
    if (e2 > -dy) {
      err -= dy;
      x += sx;
    }
    if (e2 < dx) {
      err += dx;
      y += sy;
    }
  }
}

CanvasMetrics RefreshFormMetrics(int32_t canvasWidth, int32_t canvasHeight, const formats::MapHeader& h) {
  CanvasMetrics m;
  if (h.chipSize < 1) return m;
  // The extra cell covers a partly visible one. A canvas 640 wide with 32-pixel chips gives 21
  // cells, and a map 100 wide then scrolls to 100 - 21 + 1 = 80, where columns 80 to 99 fill the
  // canvas. A map smaller than the view gets a maximum of 0.
  m.nViewCellsX = IntFloor(double(canvasWidth) / h.chipSize) + 1;
  m.nViewCellsY = IntFloor(double(canvasHeight) / h.chipSize) + 1;
  m.hScrollMax = std::max(0, h.width - m.nViewCellsX + 1);
  m.vScrollMax = std::max(0, h.height - m.nViewCellsY + 1);
  return m;
}

PixelImage MakeZoomChipSheet(const PixelImage& sheet, int32_t q, int32_t c) {
  PixelImage out(sheet.width, sheet.height, 0);
  if (q == 0 || c < 1) {
    out.pixels = sheet.pixels;
    return out;
  }
  // The shrunk sheet sits in the top left corner of an image of the old size. The limit to the
  // sheet's own size means that q at or above c leaves the picture unscaled, which is what the
  // full-size pass needs.
  const int32_t dw = std::min(RoundEven(double(sheet.width) * q / c), sheet.width);
  const int32_t dh = std::min(RoundEven(double(sheet.height) * q / c), sheet.height);
  for (int32_t y = 0; y < dh; ++y) {
    const int32_t y0 = int32_t(int64_t(y) * sheet.height / dh);
    // At least one source row is taken, and likewise one column below, so n is never 0 in the
    // average. With q 8 and c 32 on a sheet 512 wide, output column 1 averages source columns 4 to
    // 7.
    const int32_t y1 = std::max(y0 + 1, int32_t(int64_t(y + 1) * sheet.height / dh));
    for (int32_t x = 0; x < dw; ++x) {
      const int32_t x0 = int32_t(int64_t(x) * sheet.width / dw);
      const int32_t x1 = std::max(x0 + 1, int32_t(int64_t(x + 1) * sheet.width / dw));
      uint64_t r = 0, g = 0, b = 0, n = 0;
      for (int32_t sy = y0; sy < y1; ++sy)
        for (int32_t sx = x0; sx < x1; ++sx) {
          const uint32_t p = sheet.At(sx, sy);
          r += p >> 16 & 0xFF;
          g += p >> 8 & 0xFF;
          b += p & 0xFF;
          ++n;
        }
      // Adding n / 2 first rounds to the nearest value: a sum of 5 over 2 samples gives 3.
      out.Set(x, y, Rgb(uint8_t((r + n / 2) / n), uint8_t((g + n / 2) / n), uint8_t((b + n / 2) / n)));
    }
  }
  return out;
}

uint32_t KeyColour(const formats::EventFileTrailer& t, const PixelImage& sheet) {
  switch (t.colorKeyMode) {
    case 1: return sheet.At(0, 0);
    case 2: return Rgb(t.r, t.g, t.b);
    default: return 0;
  }
}

namespace {

// Chip 35 with 16 per row and size 32 starts at x 96, y 64. perRow must be at least 1, which both
// passes check before they call these.
int32_t ChipX(int64_t k, int64_t perRow, int64_t size) { return int32_t(size * (k % perRow)); }
int32_t ChipY(int64_t k, int64_t perRow, int64_t size) { return int32_t(size * (k / perRow)); }

// Chip of a cell of the edited map, the outside chip past its far edges.
int32_t MapChip(const EditorState& s, int64_t i, int64_t j) {
  if (i > s.gMapHeader.width - 1 || j > s.gMapHeader.height - 1 || i < 0 || j < 0)
    return s.gMapHeader.outsideChip;
  return CellAt(s, int32_t(i), int32_t(j));
}

int32_t BackChip(const EditorState& s, int64_t i, int64_t j) {
  const auto& h = s.gBackMapHeader;
  if (i < 0 || j < 0 || i > h.width - 1 || j > h.height - 1) return h.outsideChip;
  // Data that does not match the header's dimensions cannot be indexed by them; 0 makes the caller
  // skip the cell.
  if (int64_t(h.width) * h.height != int64_t(s.gBackMapData.size())) return 0;
  return s.gBackMapData[size_t(j) * size_t(h.width) + size_t(i)];
}

void FullSizePass(PixelImage& buf, const EditorState& s, const MapEditTools& t, const CanvasView& v,
                  const CanvasSheets& sh, uint32_t key) {
  const auto& h = s.gMapHeader;
  const int64_t c = h.chipSize, n = h.chipsPerRow;
  const bool back = s.gbBackMapLoaded;
  if (back && sh.back) {
    const auto& bh = s.gBackMapHeader;
    const int64_t bc = bh.chipSize, bn = bh.chipsPerRow;
    if (bc >= 1 && bn >= 1) {
      const double xb = v.backOffsetX / bc + (v.backSpeedX / 100) * t.hScroll;
      const double yb = v.backOffsetY / bc + (v.backSpeedY / 100) * t.vScroll;
      // The whole part picks the first back-map column and the fraction shifts it: xb 2.5 with
      // 32-pixel chips starts at column 2, drawn at x -16. The loops run one cell further than the
      // view needs unshifted, so the shift leaves no gap at the far edge.
      const int64_t c0 = IntFloor(xb), r0 = IntFloor(yb);
      const double dx = bc * (xb - c0), dy = bc * (yb - r0);
      const int64_t ncb = IntFloor(double(v.canvasWidth) / bc) + 1;
      const int64_t nrb = IntFloor(double(v.canvasHeight) / bc) + 1;
      for (int64_t j = r0; j <= r0 + nrb; ++j)
        for (int64_t i = c0; i <= c0 + ncb; ++i) {
          const int32_t a = BackChip(s, i, j);
          if (a <= 0 || a > 255) continue;
          Blit(buf, RoundEven(double(bc * (i - c0)) - dx), RoundEven(double(bc * (j - r0)) - dy), *sh.back,
               ChipX(a, bn, bc), ChipY(a, bn, bc), int32_t(bc), int32_t(bc));
        }
    }
  }
  if (c < 1 || n < 1) return;
  for (int64_t j = t.vScroll; j <= int64_t(t.vScroll) + v.metrics.nViewCellsY; ++j)
    for (int64_t i = t.hScroll; i <= int64_t(t.hScroll) + v.metrics.nViewCellsX; ++i) {
      const int32_t b = MapChip(s, i, j);
      // Chip 0 and numbers above 255 draw nothing, leaving the back map or the black fill visible.
      if (b <= 0 || b > 255) continue;
      const int32_t x = int32_t(c * (i - t.hScroll)), y = int32_t(c * (j - t.vScroll));
      // Without a back map the chips simply overwrite. Over one they are either merged by OR or
      // drawn without their key colour, and the keyed case reads from chips instead of the zoom
      // sheet.
      if (!back) {
        if (sh.zoom) Blit(buf, x, y, *sh.zoom, ChipX(b, n, c), ChipY(b, n, c), int32_t(c), int32_t(c));
      } else if (v.halfTransparent) {
        if (sh.zoom)
          Blit(buf, x, y, *sh.zoom, ChipX(b, n, c), ChipY(b, n, c), int32_t(c), int32_t(c), BlitMode::kOr);
      } else if (sh.chips && !sh.chips->Empty()) {
        Blit(buf, x, y, *sh.chips, ChipX(b, n, c), ChipY(b, n, c), int32_t(c), int32_t(c), BlitMode::kKeyed,
             key);
      }
    }
}

void ZoomOutPass(PixelImage& buf, const EditorState& s, const MapEditTools& t, const CanvasView& v,
                 const CanvasSheets& sh) {
  const int64_t q = t.nZoomChipSize, n = s.gMapHeader.chipsPerRow;
  if (n < 1 || !sh.zoom) return;
  // The end cells are inclusive, so cells cut off by the lower and right edges are drawn too. The
  // caller only comes here with q above 0, which the division relies on.
  const int64_t jEnd = RoundEven(double(IntFloor(double(v.canvasHeight) / q) + t.vScroll + 1));
  const int64_t iEnd = int64_t(IntFloor(double(v.canvasWidth) / q)) + t.hScroll + 1;
  for (int64_t j = t.vScroll; j <= jEnd; ++j)
    for (int64_t i = t.hScroll; i <= iEnd; ++i) {
      const int32_t m = MapChip(s, i, j);
      if (m <= 0 || m > 255) continue;
      Blit(buf, int32_t(q * (i - t.hScroll)), int32_t(q * (j - t.vScroll)), *sh.zoom, ChipX(m, n, q),
           ChipY(m, n, q), int32_t(q), int32_t(q));
    }
}

}  // namespace

CanvasLabels RenderMapCanvas(PixelImage& buf, const EditorState& s, const MapEditTools& t,
                             const CanvasView& v, const CanvasSheets& sh) {
  static const PixelImage kNoSheet;
  const auto& h = s.gMapHeader;
  const int32_t c = h.chipSize, q = t.nZoomChipSize;
  // The chips are spaced by q but the overlays by z * c, so both must describe the same zoom: 25
  // percent of 32-pixel chips goes with q 8.
  const double z = v.zoomPercent * 0.01;
  const uint32_t key = KeyColour(s.gEventTrailer, sh.chips ? *sh.chips : kNoSheet);

  buf.Fill(0);
  // A q of 0, like one at or above c, means full size. The back map is drawn only by that pass.
  if (q > 0 && q < c) ZoomOutPass(buf, s, t, v, sh);
  else FullSizePass(buf, s, t, v, sh, key);

  CanvasLabels labels;
  labels.x = "X: " + std::to_string(int64_t(t.hScroll) * c);
  labels.y = "Y: " + std::to_string(int64_t(t.vScroll) * c);

  const auto& tr = s.gEventTrailer;
  const int64_t left = tr.left, top = tr.top, right = tr.right, bottom = tr.bottom;
  const int64_t sw = right - left, sh2 = bottom - top;
  // Grid lines repeat every screen width and move with the scrolling. With left 0, sw 640, z 1 and
  // a scroll of 5 chips of 32 pixels, the first x is -160 and the next 480.
  if (v.screenGrid && q > 0) {
    // An empty screen rectangle has no pages to mark.
    if (sw > 0)
      for (double x = z * double(left - (int64_t(t.hScroll) * c) % sw); float(x) < float(v.canvasWidth);
           x += z * double(sw))
        DrawLine(buf, RoundEven(x), 0, RoundEven(x), v.canvasHeight, kGridColour);
    if (sh2 > 0)
      for (double y = z * double(top - (int64_t(t.vScroll) * c) % sh2); float(y) < float(v.canvasHeight);
           y += z * double(sh2))
        DrawLine(buf, 0, RoundEven(y), v.canvasWidth, RoundEven(y), kGridColour);
  }
  // These lines lie just outside the rectangle, at left - 1 and right, and ignore the scroll
  // position, so they stay fixed on the canvas.
  if (v.guide) {
    for (int32_t x : {RoundEven(z * double(left - 1)), RoundEven(z * double(right))})
      DrawLine(buf, x, 0, x, v.canvasHeight, kGuideColour);
    for (int32_t y : {RoundEven(z * double(top - 1)), RoundEven(z * double(bottom))})
      DrawLine(buf, 0, y, v.canvasWidth, y, kGuideColour);
  }
  if (t.gbCopySrcUse) {
    // Cell positions are taken relative to the scroll: source column 12 at scroll 10 with 32-pixel
    // chips and z 1 starts at x 64.
    const double x = z * double((int64_t(t.nCopySrcX) - t.hScroll) * c);
    const double y = z * double((int64_t(t.nCopySrcY) - t.vScroll) * c);
    const int32_t w = RoundEven(z * t.nCopySrcW * c), hh = RoundEven(z * t.nCopySrcH * c);
    DrawLine(buf, RoundEven(x), RoundEven(y), RoundEven(x + w), RoundEven(y), kGuideColour);
    DrawLine(buf, RoundEven(x), RoundEven(y + hh), RoundEven(x + w), RoundEven(y + hh), kGuideColour);
    DrawLine(buf, RoundEven(x), RoundEven(y), RoundEven(x), RoundEven(y + hh), kGuideColour);
    DrawLine(buf, RoundEven(x + w), RoundEven(y), RoundEven(x + w), RoundEven(y + hh), kGuideColour);
  }
  // Previews run between cell centres, so the same column 12 gives 64 + 16 = 80.
  auto centreX = [&](int32_t cx) { return RoundEven(z * double(int64_t(cx) - t.hScroll) * c + (c / 2.0) * z); };
  auto centreY = [&](int32_t cy) { return RoundEven(z * double(int64_t(cy) - t.vScroll) * c + (c / 2.0) * z); };
  const int32_t x1 = centreX(t.nStrokeStartX), y1 = centreY(t.nStrokeStartY);
  const int32_t x2 = centreX(t.nStrokeNowX), y2 = centreY(t.nStrokeNowY);
  if (t.bLinePreview) DrawLine(buf, x1, y1, x2, y2, kGuideColour);
  if (t.bRectPreview) {
    DrawLine(buf, x1, y1, x2, y1, kGuideColour);
    DrawLine(buf, x1, y2, x2, y2, kGuideColour);
    DrawLine(buf, x1, y1, x1, y2, kGuideColour);
    DrawLine(buf, x2, y1, x2, y2, kGuideColour);
  }
  const float mx = float(v.canvasWidth / 2.0);
  const int32_t my = RoundEven(v.canvasHeight / 2.0);
  const int32_t bottomRow = RoundEven(v.canvasHeight - 1.0), rightCol = RoundEven(v.canvasWidth - 1.0);
  // Each centre mark is two pixels long because DrawLine leaves out the end: a canvas 640 wide
  // gets x 319 and 320. They come last and so stay on top of the other overlays.
  DrawLine(buf, RoundEven(mx - 1), 0, RoundEven(mx + 1), 0, kMarkColour);
  DrawLine(buf, RoundEven(mx - 1), bottomRow, RoundEven(mx + 1), bottomRow, kMarkColour);
  DrawLine(buf, 0, my - 1, 0, my + 1, kMarkColour);
  DrawLine(buf, rightCol, my - 1, rightCol, my + 1, kMarkColour);
  return labels;
}

}  // namespace editor::map
