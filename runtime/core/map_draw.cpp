#include "runtime/core/map_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "runtime/core/char_draw.h"
#include "runtime/core/draw_lookups.h"
#include "runtime/platform/blits.h"
#include "runtime/platform/platform_ops.h"
#include "runtime/platform/screen.h"
#include "runtime/state/events.h"
#include "runtime/state/runtime_globals.h"
#include "runtime/state/scene_tables.h"

MapFlatOps MapFlat;

namespace {

// The map of a layer event with the numbers every routine divides by. A map
// number outside the scene's maps, a chip size or sheet width of 0 or less
// gives no sheet and the layer draws nothing.
struct Sheet {
  const MapRecord* map = nullptr;
  int64_t k = 0;
  int64_t perRow = 0;
};

bool ReadSheet(int32_t id, Sheet& s) {
  const MapRecord* m = MapAt(ev::I32(id, CR::MapNumber));
  if (!m || m->chipSize <= 0 || m->chipsPerRow <= 0) return false;
  s.map = m;
  s.k = m->chipSize;
  s.perRow = m->chipsPerRow;
  return true;
}

// Chip of cell (c, r); the outside chip beyond the map. An outside chip that
// is no chip number (outside 0..255) is not drawn.
int32_t ChipAt(const MapRecord& m, int64_t c, int64_t r) {
  if (c >= 0 && r >= 0 && c < m.width && r < m.height) {
    const int64_t i = r * m.width + c;
    return i < static_cast<int64_t>(m.cells.size()) ? m.cells[static_cast<size_t>(i)] : 0;
  }
  return m.outsideChip >= 0 && m.outsideChip <= 255 ? m.outsideChip : 0;
}

bool FitsI32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// Source rectangle of chip n on the sheet; false when it does not fit the
// blit's int32 coordinates.
bool SourceRect(const Sheet& s, int32_t n, int32_t out[4]) {
  const int64_t left = (n % s.perRow) * s.k, top = (n / s.perRow) * s.k;
  if (!FitsI32(left + s.k) || !FitsI32(top + s.k)) return false;
  out[0] = static_cast<int32_t>(left);
  out[1] = static_cast<int32_t>(top);
  out[2] = static_cast<int32_t>(left + s.k);
  out[3] = static_cast<int32_t>(top + s.k);
  return true;
}

// Steps [first, end) of a run of n cells at start + i * step, each `size`
// wide, that can touch 0..limit. Cells wholly off the screen show nothing, so
// a huge drawing rectangle costs no more than the screen. No screen: all n.
struct Span {
  int64_t first = 0, end = 0;
};
Span Visible(int64_t n, double start, double step, double size, int32_t limit) {
  if (n <= 0) return {};
  if (limit <= 0 || !(step > 0)) return {0, n};
  auto clamp = [n](double v) -> int64_t {
    if (!(v > 0)) return 0;
    return v >= static_cast<double>(n) ? n : static_cast<int64_t>(v);
  };
  // One cell of slack on each side against rounding: an invisible chip drawn costs nothing.
  const int64_t first = clamp(std::floor((-size - start) / step));
  const int64_t end = clamp(std::ceil((limit - start) / step) + 1.0);
  return {first, std::max(first, end)};
}

int32_t ScreenW() { return kaDraw::State.screenWidth; }
int32_t ScreenH() { return kaDraw::State.screenHeight; }

// The cell walk of the blit and flat layers: (r - l) / k + 3 columns and as
// many rows, the first at (l - k - offX, t - k - offY). Calls draw(x, y, src)
// for every chip that is not 0.
template <class Draw>
void WalkCells(const Sheet& s, int32_t offX, int32_t offY, int32_t col, int32_t row, int32_t l, int32_t t, int32_t r,
               int32_t b, Draw&& draw) {
  const int64_t k = s.k;
  const int64_t cols = (int64_t{r} - l) / k + 3, rows = (int64_t{b} - t) / k + 3;
  const int64_t x0 = int64_t{l} - k - offX, y0 = int64_t{t} - k - offY;
  const Span sx = Visible(cols, double(x0), double(k), double(k), ScreenW());
  const Span sy = Visible(rows, double(y0), double(k), double(k), ScreenH());
  int32_t src[4];
  for (int64_t j = sy.first; j < sy.end; ++j) {
    const int64_t y = y0 + j * k;
    if (!FitsI32(y)) continue;
    for (int64_t i = sx.first; i < sx.end; ++i) {
      const int64_t x = x0 + i * k;
      if (!FitsI32(x)) continue;
      const int32_t n = ChipAt(*s.map, int64_t{col} + i, int64_t{row} + j);
      if (n == 0 || !SourceRect(s, n, src)) continue;
      draw(static_cast<int32_t>(x), static_cast<int32_t>(y), src);
    }
  }
}

// Blit object of the map's picture; 0 when the ID names no picture of the scene.
int32_t BlitObject(const MapRecord& m) { return drawlookup::PictureObject(m.pictureId); }

using drawlookup::FlatOf;

void BlitLayer(bool keyed, int32_t id, int32_t offX, int32_t offY, int32_t col, int32_t row, int32_t l, int32_t t,
               int32_t r, int32_t b) {
  Sheet s;
  if (!ReadSheet(id, s)) return;
  const int32_t object = BlitObject(*s.map);
  if (object <= 0) return;
  WalkCells(s, offX, offY, col, row, l, t, r, b, [&](int32_t x, int32_t y, const int32_t* src) {
    if (keyed)
      kaDraw::BltObjectKeyed(x, y, object, src[0], src[1], src[2], src[3]);
    else
      kaDraw::BltObject(x, y, object, src[0], src[1], src[2], src[3]);
  });
}

// Flat layer with blend mode 1 (normal) or 0 (off).
void FlatWalk(int32_t mode, int32_t id, int32_t offX, int32_t offY, int32_t col, int32_t row, int32_t l, int32_t t,
              int32_t r, int32_t b) {
  const int32_t flat = FlatOf(id);
  if (flat == 0) return;
  Sheet s;
  if (!ReadSheet(id, s)) return;
  Platform.setTextureFilter(1, 1);
  FlatDraw.setBlendMode(mode);
  FlatDraw.setFlatAlpha(flat, 1.0f);
  WalkCells(s, offX, offY, col, row, l, t, r, b, [&](int32_t x, int32_t y, const int32_t* src) {
    FlatDraw.drawFlat(flat, float(x), float(y), float(src[0]), float(src[1]), float(src[2]), float(src[3]));
  });
}

// Truncation toward zero into int64; false for values no grid can use.
bool TruncI64(double v, int64_t& out) {
  if (!(std::fabs(v) < 1e15)) return false;
  out = static_cast<int64_t>(v);
  return true;
}

// The zoomed layer of codes 4 (blend modes 1 / 6) and 5 (modes 2 / 3).
void ZoomedLayer(bool additive, int32_t id, int32_t offX, int32_t offY, int32_t col, int32_t row, int32_t l,
                 int32_t t, int32_t r, int32_t b) {
  const int32_t flat = FlatOf(id);
  if (flat == 0) return;
  Sheet s;
  if (!ReadSheet(id, s)) return;
  const float zoomPercent = ev::F32(id, CR::dZoom);
  MinFilterState = 1;
  MagFilterState = 1;
  float inset = 0.0f, far = zoomPercent != 100.0f ? -0.5f : 0.0f;
  if (ev::I32(id, CR::dWaveWt) != 0) {
    MinFilterState = 2;
    inset = 0.5f;
    if (zoomPercent != 100.0f) far = -0.9f;
  }
  if (ev::I32(id, CR::dWaveSz) != 0) {
    MagFilterState = 2;
    inset = 0.5f;
    if (zoomPercent != 100.0f) far = -0.9f;
  }
  Platform.setTextureFilter(MinFilterState, MagFilterState);

  const int32_t blend = ev::I32(id, CR::dBlend);
  FlatDraw.setBlendMode(additive ? (blend >= 0 ? 2 : 3) : (blend >= 0 ? 1 : 6));
  FlatDraw.setFlatAlpha(flat, static_cast<float>(std::llabs(int64_t{blend}) * 0.01));

  // A layer zoomed to nothing (or by no number) covers nothing.
  const double z = static_cast<double>(zoomPercent) * 0.01;
  if (!(z > 0) || !std::isfinite(z)) return;
  float texW = 0, texH = 0;
  if (!MapFlat.textureSize(flat, &texW, &texH)) return;

  const int64_t k = s.k;
  const double zk = z * double(k);
  const double cx = ev::I32(id, CR::cCentX), cy = ev::I32(id, CR::cCentY);
  const double X = cx - l, Y = cy - t;
  // Widen the grid so the zoomed layer still covers the rectangle.
  const double a = (X - z * X) / zk, bb = (Y - z * Y) / zk;
  int64_t ta, tb, lx, ly, spanX, spanY;
  if (!TruncI64(a, ta) || !TruncI64(bb, tb) || !TruncI64(double(k) * a, lx) || !TruncI64(double(k) * bb, ly) ||
      !TruncI64((double(r) - l) / zk, spanX) || !TruncI64((double(b) - t) / zk, spanY))
    return;
  const int64_t firstCol = int64_t{col} - ta, firstRow = int64_t{row} - tb;
  const int64_t cols = spanX + 4, rows = spanY + 4;
  const int64_t x0 = int64_t{l} - k - offX - (lx - lx % k);
  const int64_t y0 = int64_t{t} - k - offY - (ly - ly % k);

  const Span sx = Visible(cols, cx + (double(x0) - cx) * z, zk, zk, ScreenW());
  const Span sy = Visible(rows, cy + (double(y0) - cy) * z, zk, zk, ScreenH());
  const float size = static_cast<float>(zk);
  const float tw = texW + 0.5f, th = texH + 0.5f;
  int32_t src[4];
  for (int64_t j = sy.first; j < sy.end; ++j) {
    const double y = double(y0 + j * k);
    for (int64_t i = sx.first; i < sx.end; ++i) {
      const int32_t n = ChipAt(*s.map, firstCol + i, firstRow + j);
      if (n == 0 || !SourceRect(s, n, src)) continue;
      const double x = double(x0 + i * k);
      const float qx = static_cast<float>(cx + (x - cx) * z), qy = static_cast<float>(cy + (y - cy) * z);
      const float sxf = float(src[0]), syf = float(src[1]), kf = float(k);
      const float u0 = (sxf + inset + 0.5f) / tw, v0 = (syf + inset + 0.5f) / th;
      const float u1 = (sxf + kf + far + 0.5f) / tw, v1 = (syf + kf + far + 0.5f) / th;
      const MapQuadVertex quad[4] = {
          {qx, qy + size, u0, v1}, {qx, qy, u0, v0}, {qx + size, qy + size, u1, v1}, {qx + size, qy, u1, v0}};
      MapFlat.drawQuad(flat, quad);
    }
  }
}

}  // namespace

namespace mapdraw {

void Empty(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}

void KeyedLayer(int32_t id, int32_t offX, int32_t offY, int32_t col, int32_t row, int32_t l, int32_t t, int32_t r,
                int32_t b) {
  BlitLayer(true, id, offX, offY, col, row, l, t, r, b);
}

void DirectLayer(int32_t id, int32_t offX, int32_t offY, int32_t col, int32_t row, int32_t l, int32_t t, int32_t r,
                 int32_t b) {
  BlitLayer(false, id, offX, offY, col, row, l, t, r, b);
}

void FlatLayer(int32_t id, int32_t offX, int32_t offY, int32_t col, int32_t row, int32_t l, int32_t t, int32_t r,
               int32_t b) {
  FlatWalk(1, id, offX, offY, col, row, l, t, r, b);
}

void FlatLayerDirect(int32_t id, int32_t offX, int32_t offY, int32_t col, int32_t row, int32_t l, int32_t t,
                     int32_t r, int32_t b) {
  FlatWalk(0, id, offX, offY, col, row, l, t, r, b);
}

void ZoomSpBlend(int32_t id, int32_t offX, int32_t offY, int32_t col, int32_t row, int32_t l, int32_t t, int32_t r,
                 int32_t b) {
  ZoomedLayer(false, id, offX, offY, col, row, l, t, r, b);
}

void ZoomSpAddBlend(int32_t id, int32_t offX, int32_t offY, int32_t col, int32_t row, int32_t l, int32_t t,
                    int32_t r, int32_t b) {
  ZoomedLayer(true, id, offX, offY, col, row, l, t, r, b);
}

void HalfAKeyed(int32_t id, int32_t offX, int32_t offY, int32_t col, int32_t row, int32_t l, int32_t t, int32_t r,
                int32_t b) {
  if (HalfFrameFlag != 0) KeyedLayer(id, offX, offY, col, row, l, t, r, b);
}

void HalfBKeyed(int32_t id, int32_t offX, int32_t offY, int32_t col, int32_t row, int32_t l, int32_t t, int32_t r,
                int32_t b) {
  if (HalfFrameFlag == 0) KeyedLayer(id, offX, offY, col, row, l, t, r, b);
}

void HalfAFlat(int32_t id, int32_t offX, int32_t offY, int32_t col, int32_t row, int32_t l, int32_t t, int32_t r,
               int32_t b) {
  if (HalfFrameFlag != 0) FlatLayer(id, offX, offY, col, row, l, t, r, b);
}

void HalfBFlat(int32_t id, int32_t offX, int32_t offY, int32_t col, int32_t row, int32_t l, int32_t t, int32_t r,
               int32_t b) {
  if (HalfFrameFlag == 0) FlatLayer(id, offX, offY, col, row, l, t, r, b);
}

}  // namespace mapdraw

int32_t MapLayerFlatPicture(int32_t id) {
  if (ev::Kind(id) != ev::kMapLayer) return -1;
  const int32_t method = ev::I32(id, CR::dDrawFn);
  if (method != mapdraw::kZoomSpBlend && method != mapdraw::kZoomSpAddBlend && Direct3DSetting != 1) return -1;
  const MapRecord* m = MapAt(ev::I32(id, CR::MapNumber));
  if (!m || m->pictureId < 0 || m->pictureId >= pictureCount) return -1;
  return m->pictureId;
}

void InitMapDrawFunc() {
  using namespace mapdraw;
  const bool flats = Use3D == 1 && Direct3DSetting == 1;
  const MapDrawRoutine layer = flats ? &FlatLayer : &KeyedLayer;
  MapDrawFunc[kLayer] = layer;
  MapDrawFunc[kDirect] = flats ? &FlatLayerDirect : &DirectLayer;
  MapDrawFunc[kRandom] = layer;
  MapDrawFunc[kWave] = layer;
  // The zoomed layers need only Direct3D, whatever the drawing setting.
  MapDrawFunc[kZoomSpBlend] = Use3D == 1 ? &ZoomSpBlend : &KeyedLayer;
  MapDrawFunc[kZoomSpAddBlend] = Use3D == 1 ? &ZoomSpAddBlend : &KeyedLayer;
  MapDrawFunc[kNone] = &Empty;
  MapDrawFunc[kHalfA] = flats ? &HalfAFlat : &HalfAKeyed;
  MapDrawFunc[kHalfB] = flats ? &HalfBFlat : &HalfBKeyed;
  MapDrawFunc[kAnim] = layer;
}
