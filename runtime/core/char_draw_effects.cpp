/*
 * Draws the effect methods of the character table: waves, tiles, mosaics, line patterns,
 * waterfalls and wipes. Line effects compute source and destination rectangles once and send them
 * through LineOut, which either blits a picture object or draws the event's flat, so the two forms
 * share their geometry. Tiled effects work out a scrolled grid and cover the screen directly or
 * build the background in the shared work object first. Moving effects keep their phase or scroll
 * in the event block and advance it by FrameDelta after drawing, so a draw call is also a time
 * step.
 */
#include "runtime/core/char_draw_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "host/core/random.h"
#include "runtime/core/char_draw.h"
#include "runtime/core/char_draw_text.h"
#include "runtime/core/draw_lookups.h"
#include "runtime/platform/blits.h"
#include "runtime/platform/image_objects.h"
#include "runtime/platform/screen.h"
#include "runtime/platform/soft_blit.h"
#include "runtime/state/events.h"
#include "runtime/state/runtime_globals.h"
#include "runtime/state/scene_tables.h"

namespace {

using drawlookup::ClampI32;
using drawlookup::FlatOf;
using drawlookup::TruncI32;
using drawlookup::Source;
using drawlookup::ReadSource;
using drawlookup::PictureObjectOf;

// Lines past any picture draw nothing; a rectangle from data is not walked
// further than this.
constexpr int64_t kWalkLimit = int64_t(1) << 16;

// Positions are computed in 64 bits; this is the test to make before narrowing one.
bool FitsI32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// Caps a walk at 65536 lines. From 10 to 100000 it stops at 65546, so a huge rectangle in the
// event data cannot stall a frame.
int64_t WalkEnd(int64_t from, int64_t to) { return std::min(to, from + kWalkLimit); }

// Where the lines go: keyed or plain blits of the blit object, or quads of
// the event's flat with a blend mode set once.
struct LineOut {
  // A nonzero flat takes precedence over pic and keyed. While ready is false, Put does nothing,
  // which lets effects go on to advance their state without a picture.
  int32_t pic = 0;
  int32_t flat = 0;
  bool keyed = true;
  bool ready = false;

  void Put(int64_t dx, int64_t dy, int64_t l, int64_t t, int64_t r, int64_t b) const {
    // The range test must stay ahead of the casts below. Wave amplitudes and positions from event
    // data can push a line past the int range, and such a line is dropped, not wrapped.
    if (!ready || !FitsI32(dx) || !FitsI32(dy) || !FitsI32(l) || !FitsI32(t) || !FitsI32(r) || !FitsI32(b)) return;
    // Empty and reversed rectangles end here, so callers may pass a part that has shrunk to
    // nothing.
    if (r <= l || b <= t) return;
    if (flat) {
      // The size equals the source rectangle, so a flat is drawn one to one like the blits.
      FlatDraw.drawFlatSized(flat, float(dx), float(dy), float(l), float(t), float(r), float(b), float(r - l),
                             float(b - t));
    } else if (keyed) {
      kaDraw::BltObjectKeyed(int32_t(dx), int32_t(dy), pic, int32_t(l), int32_t(t), int32_t(r), int32_t(b));
    } else {
      kaDraw::BltObject(int32_t(dx), int32_t(dy), pic, int32_t(l), int32_t(t), int32_t(r), int32_t(b));
    }
  }
};

// Not ready when the event has no picture object. The block must not be null, which the callers
// check first.
LineOut DirectOut(const uint8_t* b, bool keyed) {
  LineOut o;
  o.pic = PictureObjectOf(b);
  o.keyed = keyed;
  o.ready = o.pic != 0;
  return o;
}

// Mode and opacity are set once for the whole run of lines and not again in Put, so nothing may
// change them between this call and the last line.
LineOut FlatOut(int32_t id, int32_t mode) {
  LineOut o;
  o.flat = FlatOf(id);
  o.ready = o.flat != 0;
  if (o.ready) {
    FlatDraw.setBlendMode(mode);
    FlatDraw.setFlatAlpha(o.flat, 1.0f);
  }
  return o;
}

// ---- Wave ----

struct WaveParams {
  int32_t amplitude, size, speed, mode;
  // With rows set, horizontal lines shift sideways; otherwise columns shift up and down.
  bool rows, alternate;
};

WaveParams ReadWave(const uint8_t* b) {
  WaveParams w{ev::LoadI32(b, CR::dWaveWt), ev::LoadI32(b, CR::dWaveSz), ev::LoadI32(b, CR::dWaveSp), ev::LoadI32(b, CR::dWaveMd),
               false, false};
  // Mode 0 is plain rows, 1 alternating rows, 2 plain columns and 3 alternating columns. A
  // negative mode acts like 1, and one above 3 like 2.
  w.rows = w.mode < 2;
  w.alternate = w.rows ? (w.mode == 1 || w.mode < 0) : w.mode == 3;
  return w;
}

// The shift of line `line`; in the alternating modes the stored sign is
// applied and turned over.
int64_t WaveOffset(int32_t id, const WaveParams& w, int64_t line, int32_t phase) {
  // The angle is one degree per size lines, plus the phase. With amplitude 10, size 2 and phase 0,
  // row 90 is at 45 degrees and shifts by 7. A size of 0 counts as one line per degree, which
  // avoids a division by zero.
  const int64_t degrees = (w.size != 0 ? line / w.size : line) + phase;
  const double rad = static_cast<double>(degrees) * 2.0 * M_PI / 360.0;
  int64_t off = TruncI32(w.amplitude * (w.rows ? std::cos(rad) : std::sin(rad)));
  if (w.alternate) {
    // The sign lives in the event block, so it carries over from line to line and from draw to
    // draw. An odd number of lines therefore starts the next draw with the opposite sign. A stored
    // 0 stays 0 and gives no shift.
    const int32_t sign = ev::I32(id, CR::PrevAngle);
    off *= sign;
    // Negated as unsigned because negating INT32_MIN as a signed int would overflow.
    ev::SetI32(id, CR::PrevAngle, static_cast<int32_t>(0u - static_cast<uint32_t>(sign)));
  }
  return off;
}

void AdvanceWave(int32_t id, int32_t speed) {
  // Speed is in degrees per unit of FrameDelta. A phase of 350 with a step of 20 reaches 370 and
  // continues at 10.
  float p = static_cast<float>(ev::F32(id, CR::PrevZoom) + static_cast<double>(FrameDelta) * speed);
  if (p >= 360.0f) p -= 360.0f;
  ev::SetF32(id, CR::PrevZoom, p);
}

void WaveWith(int32_t id, const LineOut& out) {
  const uint8_t* b = ev::Block(id);
  if (!b) return;
  const WaveParams w = ReadWave(b);
  // Without an output the lines and their sign changes are skipped, yet the phase below still
  // advances.
  if (out.ready) {
    const Source s = ReadSource(b);
    // Read once before the loop, so the lines of one draw share a phase.
    const int32_t phase = TruncI32(ev::LoadF32(b, CR::PrevZoom));
    if (w.rows) {
      // The wave is evaluated at the absolute source line r, not at its distance from s.t. The
      // destination subtracts s.t, which keeps line s.t at the top of the cell.
      for (int64_t r = s.t, end = WalkEnd(s.t, s.b); r < end; ++r)
        out.Put(s.x + WaveOffset(id, w, r, phase), int64_t(s.y) + r - s.t, s.l, r, s.r, r + 1);
    } else {
      for (int64_t c = s.l, end = WalkEnd(s.l, s.r); c < end; ++c)
        out.Put(int64_t(s.x) + c - s.l, s.y + WaveOffset(id, w, c, phase), c, s.t, c + 1, s.b);
    }
  }
  AdvanceWave(id, w.speed);
}

// ---- Tiles ----

struct TileGrid {
  // The size of the source rectangle, at least 1 on both sides once ReadTileGrid returned true.
  // CoverScreen divides by these values.
  int32_t w, h;
  int32_t ox, oy;  // top-left corner of the first tile
};

// The grid of the picture's source rectangle over the screen, following the
// character's position and the scroll offsets; false for an empty tile.
bool ReadTileGrid(const uint8_t* b, TileGrid& g) {
  // Subtracted in 64 bits, so edges far apart cannot overflow before the range test.
  const int64_t w = int64_t(ev::LoadI32(b, CR::dDrawX2)) - ev::LoadI32(b, CR::dDrawX1);
  const int64_t h = int64_t(ev::LoadI32(b, CR::dDrawY2)) - ev::LoadI32(b, CR::dDrawY1);
  if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) return false;
  g.w = int32_t(w);
  g.h = int32_t(h);
  const int64_t sx = TruncI32(static_cast<double>(ev::LoadF32(b, CR::PrevWidth)) + ev::LoadF32(b, CR::dXdwpos));
  const int64_t sy = TruncI32(static_cast<double>(ev::LoadF32(b, CR::PrevHeight)) + ev::LoadF32(b, CR::dYdwpos));
  // The remainder has the sign of sx, so taking off one more tile keeps the origin left of the
  // screen by less than two tiles. With w 64, a sum of 100 gives -28 and a sum of -10 gives -74.
  g.ox = int32_t(sx % w - w);
  g.oy = int32_t(sy % h - h);
  return true;
}

// Scroll by the speeds in pixels per second, kept in -w..0 and -h..0.
void AdvanceTiles(int32_t id, const TileGrid& g, int32_t speedX, int32_t speedY) {
  // Moving the scroll by a whole tile does not change the picture, so one correction normally
  // does. With size 64, -60 and a step of -10 make -70, which becomes -6; -2 and a step of 5 make
  // 3, which becomes -61.
  auto step = [](float v, double add, float size) {
    v = static_cast<float>(v + add);
    if (v < -size) v += size;
    if (v > 0.0f) v -= size;
    // A frame longer than one tile's worth of scrolling still ends in range.
    if (!(v >= -size && v <= 0.0f)) {
      // The remainder removes the surplus tiles at once. After the first correction a value of 136
      // with size 64 leaves 8 and ends at -56. A NaN fails the last test and restarts the scroll
      // at 0.
      v = std::fmod(v, size);
      if (v > 0.0f) v -= size;
      if (!(v >= -size)) v = 0.0f;
    }
    return v;
  };
  // Both axes use the size of a single tile, even when the draw went through a larger block.
  ev::SetF32(id, CR::PrevWidth, step(ev::F32(id, CR::PrevWidth), static_cast<double>(FrameDelta) * speedX, float(g.w)));
  ev::SetF32(id, CR::PrevHeight, step(ev::F32(id, CR::PrevHeight), static_cast<double>(FrameDelta) * speedY, float(g.h)));
}

// Calls put(x, y) for a grid of cw x ch cells from (ox, oy) over the screen.
template <typename Put>
void CoverScreen(int32_t ox, int32_t oy, int32_t cw, int32_t ch, Put put) {
  // The three extra cells make up for the division's remainder and for an origin up to two cells
  // off screen. At width 640 with 64-pixel cells from -74, 13 columns reach 758. Neither cell side
  // may be 0.
  const int64_t cols = kaDraw::State.screenWidth / cw + 3, rows = kaDraw::State.screenHeight / ch + 3;
  for (int64_t j = 0; j < rows; ++j)
    for (int64_t i = 0; i < cols; ++i) {
      const int64_t x = ox + i * cw, y = oy + j * ch;
      if (FitsI32(x) && FitsI32(y)) put(int32_t(x), int32_t(y));
    }
}

// Publishes the slot for the platform layer as a side effect, so it must run before a blend that
// reads the work object.
host::Surface* WorkSurface() {
  if (DrawWorkObject <= 0 || DrawWorkObject >= kaDraw::kObjectCount) return nullptr;
  kaDraw::DrawWorkObjectSlot = DrawWorkObject;
  return kaDraw::DrawObjectTable[static_cast<size_t>(DrawWorkObject)].surface.get();
}

// Restores the clip when its scope ends. The scopes below close before the tiling starts, so the
// tiles obey the caller's clip again.
struct ClipSave {
  int32_t saved[4];
  ClipSave() { std::copy(kaDraw::State.clipRect, kaDraw::State.clipRect + 4, saved); }
  ~ClipSave() { std::copy(saved, saved + 4, kaDraw::State.clipRect); }
};

// Tiles smaller than 32 pixels are first put together into a block of at
// least 32 x 32 at (bx, by) of the work object, and the block is tiled.
struct Block {
  // In pixels, and a whole multiple of the tile on both sides, so neighbouring blocks join without
  // a seam.
  int32_t w, h;
};

Block BuildBlock(int32_t pic, const Source& s, const TileGrid& g, int32_t bx, int32_t by) {
  // Only one side may be small: the other then takes a single tile.
  const int64_t i = (int64_t(31) + g.w) / g.w, j = (int64_t(31) + g.h) / g.h;
  for (int64_t y = 0; y < j; ++y)
    for (int64_t x = 0; x < i; ++x)
      kaDraw::BltObjectToObject(DrawWorkObject, ClampI32(bx + x * g.w), ClampI32(by + y * g.h), pic, s.l, s.t, s.r,
                                s.b);
  return Block{ClampI32(i * g.w), ClampI32(j * g.h)};
}

void TileDirect(int32_t id) {
  const uint8_t* b = ev::Block(id);
  TileGrid g;
  // An empty tile ends the draw here, before the scroll step, because g is not filled in.
  if (!b || !ReadTileGrid(b, g)) return;
  const Source s = ReadSource(b);
  if (const int32_t pic = PictureObjectOf(b)) {
    // The block saves calls. On a 640 x 480 screen, 8 x 8 tiles would take 83 x 63 = 5229 blits, a
    // 32 x 32 block 23 x 18 = 414.
    if (g.w >= 32 && g.h >= 32) {
      CoverScreen(g.ox, g.oy, g.w, g.h,
                  [&](int32_t x, int32_t y) { kaDraw::BltObjectKeyed(x, y, pic, s.l, s.t, s.r, s.b); });
    } else if (host::Surface* work = WorkSurface()) {
      Block blk;
      {
        // The block is built whole, whatever the caller's clip.
        ClipSave keep;
        kaDraw::State.clipRect[0] = 0;
        kaDraw::State.clipRect[1] = 0;
        kaDraw::State.clipRect[2] = work->Width();
        kaDraw::State.clipRect[3] = work->Height();
        blk = BuildBlock(pic, s, g, 0, 0);
      }
      // The step grows to the block's size while the origin stays that of the tile grid. As the
      // block holds whole tiles, the pattern keeps its alignment.
      CoverScreen(g.ox, g.oy, blk.w, blk.h,
                  [&](int32_t x, int32_t y) { kaDraw::BltObjectKeyed(x, y, DrawWorkObject, 0, 0, blk.w, blk.h); });
    }
  }
  // Also runs when the picture or the work surface is missing, so the scroll keeps moving while
  // nothing is shown.
  AdvanceTiles(id, g, ev::LoadI32(b, CR::dTilXSp), ev::LoadI32(b, CR::dTilYSp));
}

// Method 9's Direct3D tiling with a blend mode and an opacity.
void TileFlat(int32_t id, int32_t mode, float alpha) {
  const uint8_t* b = ev::Block(id);
  TileGrid g;
  if (!b || !ReadTileGrid(b, g)) return;
  // Flats are tiled one by one with no block. The scroll advances below even when the event has no
  // flat.
  const int32_t flat = FlatOf(id);
  if (flat) {
    const Source s = ReadSource(b);
    const int32_t mirror = ev::LoadI32(b, CR::cTexRev);
    FlatDraw.setBlendMode(mode);
    FlatDraw.setFlatAlpha(flat, alpha);
    CoverScreen(g.ox, g.oy, g.w, g.h, [&](int32_t x, int32_t y) {
      // The angle is 0; this operation is used because it takes the mirror value along with a
      // size.
      NumberFlatDraw.drawFlatRotated(flat, mirror, float(x), float(y), 0.0f, float(s.l), float(s.t), float(s.r),
                                     float(s.b), float(g.w), float(g.h));
    });
  }
  AdvanceTiles(id, g, ev::LoadI32(b, CR::dTilXSp), ev::LoadI32(b, CR::dTilYSp));
}

bool SizeFitsGame(const uint8_t* b) {
  const float sx = ev::LoadF32(b, CR::dSXsize), sy = ev::LoadF32(b, CR::dSYsize);
  // A NaN in either size makes the comparison false, and the event is then not drawn.
  return sx <= static_cast<float>(GameWidth) && sy <= static_cast<float>(GameHeight);
}

// The first half of the tiled backgrounds: the screen-sized area of the work
// object cleared and tiled without colour key. False when nothing is drawn.
bool TileIntoWork(int32_t id) {
  const uint8_t* b = ev::Block(id);
  // The early returns come before Target is redirected, so none of them can leave it pointing at
  // the work object.
  if (!b || !SizeFitsGame(b)) return false;
  host::Surface* work = WorkSurface();
  if (!work) return false;
  TileGrid g;
  // An empty tile or a missing picture does not stop the method. The area is still cleared and the
  // result is true, so the caller goes on to draw a blank background.
  const bool tiled = ReadTileGrid(b, g);
  const Source s = ReadSource(b);
  const int32_t pic = PictureObjectOf(b);
  host::Surface* target = kaDraw::Target;
  // While this is set, both the clearing and the tile blits land in the work object.
  kaDraw::Target = work;
  kaDraw::FillScreen();
  if (tiled && pic) {
    // The block is built below the screen's area; a work object with no
    // room there is tiled tile by tile instead, to the same picture.
    const int32_t by = GameWidth - 64;
    if ((g.w >= 32 && g.h >= 32) || by < kaDraw::State.screenHeight) {
      CoverScreen(g.ox, g.oy, g.w, g.h,
                  [&](int32_t x, int32_t y) { kaDraw::BltObject(x, y, pic, s.l, s.t, s.r, s.b); });
    } else {
      Block blk;
      {
        ClipSave keep;
        // Opens just the bottom edge, down to row GameWidth, because the caller's clip would cut
        // off the block below the screen's area.
        kaDraw::State.clipRect[3] = GameWidth;
        blk = BuildBlock(pic, s, g, 0, by);
      }
      CoverScreen(g.ox, g.oy, blk.w, blk.h, [&](int32_t x, int32_t y) {
        // Source and destination are the same surface here: the block is read from below the
        // screen's area and repeated over it.
        kaDraw::BltObject(x, y, DrawWorkObject, 0, by, blk.w, ClampI32(int64_t(by) + blk.h));
      });
    }
  }
  // Restored before returning, so that callers move the finished background from the work object
  // to the real target.
  kaDraw::Target = target;
  if (tiled) AdvanceTiles(id, g, ev::LoadI32(b, CR::dTilXSp), ev::LoadI32(b, CR::dTilYSp));
  return true;
}

// A line of the work object's screen area shifted along its axis, with the
// part that leaves one side coming back in at the other.
void WrappedRow(int64_t off, int32_t row, int32_t sw) {
  // Three copies, one width apart, close the gap that the shift opens. With a shift of 20 on a 640
  // screen they start at -620, 20 and 660, and the first fills columns 0 to 19. This covers shifts
  // of up to one screen width either way.
  for (int64_t k = -1; k <= 1; ++k) {
    const int64_t x = off + k * sw;
    if (FitsI32(x)) kaDraw::BltObjectKeyed(int32_t(x), row, DrawWorkObject, 0, row, sw, row + 1);
  }
}

// Works like WrappedRow on the vertical axis, with copies one screen height apart.
void WrappedColumn(int64_t off, int32_t col, int32_t sh) {
  for (int64_t k = -1; k <= 1; ++k) {
    const int64_t y = off + k * sh;
    if (FitsI32(y)) kaDraw::BltObjectKeyed(col, int32_t(y), DrawWorkObject, col, 0, col + 1, sh);
  }
}

using FactorBlitter = int32_t (*)(int32_t, int32_t, float, int32_t, int32_t, int32_t, int32_t, int32_t);

void TileBlend(int32_t id, FactorBlitter blit, int32_t mode, int32_t reverseMode) {
  const int32_t blend = ev::I32(id, CR::dBlend);
  // An event with a flat is tiled through the 3D layer, even from the 16-bit and 32-bit routines.
  // A dBlend of -30 picks the reverse mode at opacity 0.3 there, while the software blitter below
  // gets -0.3 with its sign.
  if (FlatOf(id)) {
    TileFlat(id, blend < 0 ? reverseMode : mode,
             static_cast<float>(std::fabs(static_cast<double>(blend) * 0.01)));
    return;
  }
  // The background is built in the work object first and blended over the screen as one picture.
  if (!TileIntoWork(id)) return;
  blit(0, 0, static_cast<float>(static_cast<double>(blend) * 0.01), DrawWorkObject, 0, 0,
       kaDraw::State.screenWidth, kaDraw::State.screenHeight);
}

// ---- WaterFall ----

void WaterFallWith(int32_t id, const LineOut& out) {
  const uint8_t* b = ev::Block(id);
  if (!b) return;
  const Source s = ReadSource(b);
  const int32_t dir = ev::LoadI32(b, CR::dDwType);
  const double speed = static_cast<double>(ev::LoadI32(b, CR::dFallSp));
  const float p = ev::LoadF32(b, CR::PrevZoom);
  // Values 2 and above run along columns, the others along rows. from, to and n then describe
  // whichever axis was chosen.
  const bool across = dir >= 2;
  const int64_t from = across ? s.l : s.t, to = across ? s.r : s.b;
  const int64_t n = to - from;
  // Returns before the phase moves, since n is the divisor of the angle and the length the phase
  // wraps at.
  if (n <= 0) return;
  if (out.ready) {
    const int64_t half = n / 2;
    // i is the next destination line to fill, counted from the cell's edge.
    int64_t i = 0;
    for (int64_t c = from, end = WalkEnd(from, to); c < end; ++c) {
      const double g = std::cos((static_cast<double>(c) + p) * 2.0 * M_PI / static_cast<double>(n));
      const int64_t k = TruncI32(static_cast<double>(half) + static_cast<double>(half) * g);
      // Where the curve runs backwards the source line is not drawn; i merely follows it down.
      // Once the curve rises again, the lines from i on are drawn over what is already there.
      if (k < i) {
        i = k + 1;
        continue;
      }
      // Destination lines past the walk limit lie off every surface.
      for (const int64_t last = std::min(k, kWalkLimit); i <= last; ++i) {
        if (across)
          out.Put(int64_t(s.x) + i, s.y, c, s.t, c + 1, s.b);
        else
          out.Put(s.x, int64_t(s.y) + i, s.l, c, s.r, c + 1);
      }
      i = k + 1;
    }
  }
  double next = p;
  // Directions 0 and 2 count the phase down, the others up. With n 100, 3 minus 10 continues at 93
  // and 95 plus 10 at 5.
  if (dir == 2 || dir == 0) {
    next -= static_cast<double>(FrameDelta) * speed;
    if (next < 0.0) next += static_cast<double>(n);
  } else {
    next += static_cast<double>(FrameDelta) * speed;
    if (next >= static_cast<double>(n)) next -= static_cast<double>(n);
  }
  ev::SetF32(id, CR::PrevZoom, static_cast<float>(next));
}

// ---- Mosaic, Line, Random ----

void MosaicWith(int32_t id, const LineOut& out) {
  const uint8_t* b = ev::Block(id);
  if (!b) return;
  int32_t n = ev::LoadI32(b, CR::dDwSize);
  if (n < 1) {
    n = 1;
    // The corrected size is written back to the event, so later readers see 1 as well.
    ev::SetI32(id, CR::dDwSize, n);
  }
  const Source s = ReadSource(b);
  // Counts drawn lines, not blocks. A very large n makes few blocks but many lines, and the limit
  // has to hold for those.
  int64_t walked = 0;
  // The first row of a block is repeated n times. With n 4, rows 0 to 3 show row 0 and rows 4 to 7
  // show row 4.
  for (int64_t start = s.t; start < s.b && walked < kWalkLimit; start += n)
    for (int64_t row = start; row < start + n && walked < kWalkLimit; ++row, ++walked)
      out.Put(s.x, int64_t(s.y) + row - s.t, s.l, start, s.r, start + 1);
}

void LineWith(int32_t id, const LineOut& out) {
  const uint8_t* b = ev::Block(id);
  if (!b) return;
  int64_t n = ev::LoadI32(b, CR::dLineIv);
  // An interval of 0 would never advance the loop, so it counts as 1, which draws every row but
  // the first.
  if (n == 0) n = 1;
  const Source s = ReadSource(b);
  const int64_t end = WalkEnd(s.t, s.b);
  if (n > 0) {
    // Starts one interval below the top: with n 4, rows 4, 8 and 12 are drawn and row 0 is not.
    for (int64_t r = int64_t(s.t) + n; r < end; r += n) out.Put(s.x, int64_t(s.y) + r - s.t, s.l, r, s.r, r + 1);
  } else {
    // A negative interval gives random gaps. With n -3 and a random number of 0 or more, the
    // remainder plus 1 steps by 1 to 3 rows, so the loop moves on each time.
    for (int64_t r = int64_t(s.t) + host::rand() % -n + 1; r < end; r += host::rand() % -n + 1)
      out.Put(s.x, int64_t(s.y) + r - s.t, s.l, r, s.r, r + 1);
  }
}

// The Direct3D form of Random: the lines with the offsets the blit form
// draws (kaDraw::DrawRandom), one random number per line.
void RandomLines(int32_t id, const LineOut& out) {
  const uint8_t* b = ev::Block(id);
  if (!b) return;
  const Source s = ReadSource(b);
  const int64_t a = ev::LoadI32(b, CR::dGapSz);
  // A gap of 0 means no shift, and the cell is drawn whole. It must be handled first, because the
  // span would be 0 and the remainder undefined.
  if (a == 0) {
    out.Put(s.x, s.y, s.l, s.t, s.r, s.b);
    return;
  }
  const int64_t span = 2 * a;
  if (a > 0) {
    // A positive gap shifts rows sideways. With a 5 the span is 10, and a random number of 0 or
    // more gives a shift from -5 to 4.
    for (int64_t r = s.t, end = WalkEnd(s.t, s.b); r < end; ++r)
      out.Put(s.x + (int64_t(host::rand()) % span - a), int64_t(s.y) + r - s.t, s.l, r, s.r, r + 1);
  } else {
    for (int64_t c = s.l, end = WalkEnd(s.l, s.r); c < end; ++c)
      out.Put(int64_t(s.x) + c - s.l, s.y + (int64_t(host::rand()) % span - a), c, s.t, c + 1, s.b);
  }
}

// ---- Wipe ----

// Draws the source rectangle (l, t)-(r, b) relative to the source's corner at
// the same place in the cell.
void PutPart(const LineOut& out, const Source& s, int64_t l, int64_t t, int64_t r, int64_t b) {
  // The same offsets are added on the source and destination sides, so a part appears where it
  // would be in the whole picture. Parts without area are dropped by Put.
  out.Put(int64_t(s.x) + l, int64_t(s.y) + t, int64_t(s.l) + l, int64_t(s.t) + t, int64_t(s.l) + r,
          int64_t(s.t) + b);
}

void WipeWith(int32_t id, const LineOut& out) {
  const uint8_t* b = ev::Block(id);
  // A wipe advances nothing itself. Its state k is read from the event, so leaving early without
  // an output loses no movement.
  if (!b || !out.ready) return;
  const Source s = ReadSource(b);
  const int32_t pattern = ev::LoadI32(b, CR::dDwType);
  const int64_t k = ev::LoadI32(b, CR::dDwSize);    // wipe state
  const int64_t strip = ev::LoadI32(b, CR::dMBdiv);  // strip width
  const int64_t delay = ev::LoadI32(b, CR::dGapSz);
  const int64_t W = s.w, H = s.h, hw = W >> 1, hh = H >> 1;
  // Frame thickness (u across, v down) keeping the cell's proportions.
  auto frame = [&](int64_t& u, int64_t& v) {
    // The shorter side follows the longer in proportion. For a 200 x 100 cell and k 30, u is 30
    // and v is 15. The thickness stops at half the cell, and a half of 0 is kept out of the
    // division.
    if (H < W) {
      u = std::min(hw, k);
      v = hw != 0 ? TruncI32(static_cast<double>(hh) / static_cast<double>(hw) * static_cast<double>(u)) : 0;
    } else {
      v = std::min(hh, k);
      u = hh != 0 ? TruncI32(static_cast<double>(hw) / static_cast<double>(hh) * static_cast<double>(v)) : 0;
    }
  };
  switch (pattern) {
    // Four bars grow inward from the edges. They overlap in the corners.
    case 0: {
      int64_t u, v;
      frame(u, v);
      if (u > 0) {
        PutPart(out, s, 0, 0, u, H);
        PutPart(out, s, W - u, 0, W, H);
      }
      if (v > 0) {
        PutPart(out, s, 0, 0, W, v);
        PutPart(out, s, 0, H - v, W, H);
      }
      return;
    }
    case 1: {
      // The reverse of case 0: the same thickness opens a rectangle out from the centre. A k of 0
      // or less gives an empty part, which Put drops.
      int64_t u, v;
      frame(u, v);
      PutPart(out, s, hw - u, hh - v, hw + u, hh + v);
      return;
    }
    case 2:
    case 3:
    case 4:
    case 5: {
      // The strip width is a divisor below and also what moves the loop along, so it has to be at
      // least 1.
      if (strip < 1) return;
      const bool downward = pattern <= 3;
      const int64_t extent = downward ? H : W;
      // Past this point the wipe is complete and one blit replaces the strips. With strip 16,
      // extent 64 and delay 4 that is k above 32.
      if (k > strip + (extent / strip) * delay) {
        PutPart(out, s, 0, 0, W, H);
        return;
      }
      for (int64_t j = 0; j * strip < extent && j < kWalkLimit; ++j) {
        // Strip j starts j delays late and grows to full width. With strip 16, delay 4 and k 20,
        // the first four strips show 16, 16, 12 and 8 lines.
        const int64_t share = std::min(strip, k - j * delay);
        if (share <= 0) continue;
        int64_t from, to;
        // Patterns 2 and 5 number their strips from the bottom and the right, patterns 3 and 4
        // from the top and the left. The clamps matter for the last strip, which is narrower when
        // the extent is no multiple of the strip.
        if (pattern == 2 || pattern == 5) {  // from the far edge, growing back
          to = extent - j * strip;
          from = std::max<int64_t>(0, to - share);
        } else {
          from = j * strip;
          to = std::min(extent, from + share);
        }
        if (downward)
          PutPart(out, s, 0, from, W, to);
        else
          PutPart(out, s, from, 0, to, H);
      }
      return;
    }
    case 6: {
      // Two curtains close in from the left and right edges, meeting at half the width.
      const int64_t m = std::min(hw, k);
      if (m <= 0) return;
      PutPart(out, s, 0, 0, m, H);
      PutPart(out, s, W - m, 0, W, H);
      return;
    }
    case 7: {
      // Opens from the middle column outward; cases 8 and 9 do the same two wipes along the
      // height.
      const int64_t m = std::min(hw, k);
      PutPart(out, s, hw - m, 0, hw + m, H);
      return;
    }
    case 8: {
      const int64_t m = std::min(hh, k);
      if (m <= 0) return;
      PutPart(out, s, 0, 0, W, m);
      PutPart(out, s, 0, H - m, W, H);
      return;
    }
    case 9: {
      const int64_t m = std::min(hh, k);
      PutPart(out, s, 0, hh - m, W, hh + m);
      return;
    }
    // An unknown pattern draws nothing.
    default:
      return;
  }
}

}  // namespace

namespace chardraw {

void Wave(int32_t id) {
  // DirectOut reads the block, so the null test has to come first. The 3D form leaves that test to
  // WaveWith.
  if (const uint8_t* b = ev::Block(id)) WaveWith(id, DirectOut(b, true));
}
void Wave3D(int32_t id) { WaveWith(id, FlatOut(id, 1)); }

void Tile(int32_t id) { TileDirect(id); }
void Tile3D(int32_t id) { TileFlat(id, 1, 1.0f); }

void Mosaic(int32_t id) {
  if (const uint8_t* b = ev::Block(id)) MosaicWith(id, DirectOut(b, true));
}
void Mosaic3D(int32_t id) { MosaicWith(id, FlatOut(id, 1)); }

void Line(int32_t id) {
  if (const uint8_t* b = ev::Block(id)) LineWith(id, DirectOut(b, true));
}
void Line3D(int32_t id) { LineWith(id, FlatOut(id, 1)); }

void Random(int32_t id) {
  const uint8_t* b = ev::Block(id);
  if (!b) return;
  const Source s = ReadSource(b);
  // The whole effect is left to the platform layer here; Random3D goes through RandomLines because
  // it draws quads.
  if (const int32_t pic = PictureObjectOf(b)) kaDraw::DrawRandom(s.x, s.y, ev::LoadI32(b, CR::dGapSz), pic, s.l, s.t, s.r, s.b);
}
void Random3D(int32_t id) { RandomLines(id, FlatOut(id, 1)); }

void WaterFall(int32_t id) {
  // Blits without the colour key, unlike the other LineOut effects, and the 3D form matches this
  // with blend mode 0.
  if (const uint8_t* b = ev::Block(id)) WaterFallWith(id, DirectOut(b, false));
}
void WaterFall3D(int32_t id) { WaterFallWith(id, FlatOut(id, 0)); }

void Wipe(int32_t id) {
  if (const uint8_t* b = ev::Block(id)) WipeWith(id, DirectOut(b, true));
}
void Wipe3D(int32_t id) { WipeWith(id, FlatOut(id, 1)); }

void TileWave(int32_t id) {
  // True from TileIntoWork means the block exists, so b needs no test below. The tiles have
  // already scrolled by then; on false neither the scroll nor the wave moves.
  if (!TileIntoWork(id)) return;
  const uint8_t* b = ev::Block(id);
  const WaveParams w = ReadWave(b);
  const int32_t phase = TruncI32(ev::LoadF32(b, CR::PrevZoom));
  const int32_t sw = kaDraw::State.screenWidth, sh = kaDraw::State.screenHeight;
  if (w.rows) {
    // The line number is the screen row, so the wave stays fixed to the screen while the tiles
    // scroll under it.
    for (int32_t r = 0; r < sh; ++r) WrappedRow(WaveOffset(id, w, r, phase), r, sw);
  } else {
    for (int32_t c = 0; c < sw; ++c) WrappedColumn(WaveOffset(id, w, c, phase), c, sh);
  }
  // The phase lives in PrevZoom and the scroll in PrevWidth and PrevHeight, so the two motions do
  // not disturb each other.
  AdvanceWave(id, w.speed);
}

void TileRandom(int32_t id) {
  if (!TileIntoWork(id)) return;
  const int64_t a = ev::I32(id, CR::dGapSz);
  const int32_t sw = kaDraw::State.screenWidth, sh = kaDraw::State.screenHeight;
  // Puts the background up unshifted and avoids a remainder by 0 below.
  if (a == 0) {
    kaDraw::BltObjectKeyed(0, 0, DrawWorkObject, 0, 0, sw, sh);
    return;
  }
  // The sign of the gap chooses rows or columns and its size the range. A gap of -5 shifts
  // columns, with m 5, by -5 to 4 for random numbers of 0 or more.
  const int64_t m = std::llabs(a);
  if (a > 0) {
    for (int32_t r = 0; r < sh; ++r) WrappedRow(int64_t(host::rand()) % (2 * m) - m, r, sw);
  } else {
    for (int32_t c = 0; c < sw; ++c) WrappedColumn(int64_t(host::rand()) % (2 * m) - m, c, sh);
  }
}

void TileSpBlend32(int32_t id) { TileBlend(id, &kaDraw::DrawSpBlend32, 1, 6); }
void TileSpBlend16(int32_t id) { TileBlend(id, &kaDraw::DrawSpBlend16, 1, 6); }
void TileSpAddBlend32(int32_t id) { TileBlend(id, &kaDraw::DrawSpAddBlend32, 2, 3); }
void TileSpAddBlend16(int32_t id) { TileBlend(id, &kaDraw::DrawSpAddBlend16, 2, 3); }

void TileSpBlend3D(int32_t id) {
  const uint8_t* b = ev::Block(id);
  // An oversized event is refused before TileFlat, so it does not scroll either.
  if (!b || !SizeFitsGame(b)) return;
  const int32_t blend = ev::LoadI32(b, CR::dBlend);
  // Mode 6 stands in for 1 below zero, the same pair TileSpBlend32 passes to TileBlend.
  TileFlat(id, blend < 0 ? 6 : 1, static_cast<float>(std::fabs(static_cast<double>(blend) * 0.01)));
}

void TileSpAddBlend3D(int32_t id) {
  const int32_t blend = ev::I32(id, CR::dBlend);
  TileFlat(id, blend < 0 ? 3 : 2, static_cast<float>(std::fabs(static_cast<double>(blend) * 0.01)));
}

}  // namespace chardraw

// Called while the registry is being built and writes into the array it is given. Slots of the
// other families are left alone.
void AddEffectsRoutines(std::array<CharDrawRoutines, kCharDrawMethods>& table) {
  using namespace chardraw;
  table[8] = {&Wave, &Wave, &Wave3D};
  table[9] = {&Tile, &Tile, &Tile3D};
  table[10] = {&Mosaic, &Mosaic, &Mosaic3D};
  table[11] = {&Line, &Line, &Line3D};
  table[12] = {&Random, &Random, &Random3D};
  table[13] = {&WaterFall, &WaterFall, &WaterFall3D};
  table[24] = {&Wipe, &Wipe, &Wipe3D};
  // The null 3D entries of 25 and 26 are not read when the table is filled, because those two
  // methods take their direct form with or without 3D.
  table[25] = {&TileWave, &TileWave, nullptr};
  table[26] = {&TileRandom, &TileRandom, nullptr};
  table[27] = {&TileSpBlend32, &TileSpBlend16, &TileSpBlend3D};
  table[28] = {&TileSpAddBlend32, &TileSpAddBlend16, &TileSpAddBlend3D};
}
