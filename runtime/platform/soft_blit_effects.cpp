/*
 * Draws software picture effects on 16-bit and 32-bit surfaces: colour changes, blends, blurs,
 * glows, displacements, tiled rotations and table-driven warps. Each effect is one template over
 * the pixel type, and the exported members at the end fix that type and the constant arguments.
 * Effects that keep the picture's place walk the clipped source area, while those that move pixels
 * walk the visible destination through Mapped and ask a map function for the source position. The
 * last two members copy single rows through blit calls instead. The noise position, the warp table
 * and the row wave phase live between calls, and BuildWarpTable has to succeed once before
 * DrawWarp16 or DrawWarp32 puts anything on the target.
 */
#include "runtime/platform/soft_blit_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "host/core/random.h"
#include "runtime/platform/blits.h"
#include "runtime/platform/soft_blit_frame.h"
#include "runtime/platform/system.h"

namespace kaDraw {

namespace {

using namespace softblit;

// ---- Channels ----

struct Rgb {
  // Signed and wide, so that sums over many pixels and values below zero survive until Pack limits
  // them.
  int64_t r, g, b;
};

// The values keep the channel's own width, so a six-bit green runs to 63 beside a five-bit red
// that ends at 31. Effects that compare channels or count in levels first shift them down with
// FiveBitShift.
inline Rgb Split(uint32_t p, const Channels& c) {
  return {int64_t((p >> c.rs) & c.rm), int64_t((p >> c.gs) & c.gm), int64_t((p >> c.bs) & c.bm)};
}

// The comparison is made in signed 64 bits; as an unsigned number a negative v would look huge and
// come out as max instead of 0.
inline uint32_t Limit(int64_t v, uint32_t max) { return v < 0 ? 0u : v > int64_t(max) ? max : uint32_t(v); }

// Each channel is limited before it is shifted into place, so an overflow saturates that channel
// and cannot carry into its neighbour. Bits outside the three channels come out as 0.
inline uint32_t Pack(int64_t r, int64_t g, int64_t b, const Channels& c) {
  return (Limit(r, c.rm) << c.rs) | (Limit(g, c.gm) << c.gs) | (Limit(b, c.bm) << c.bs);
}

// The bits below a channel's top five (0 for a five-bit channel).
inline int FiveBitShift(uint32_t max) {
  // Counts the bits in use: 255 has eight and gives 3, 63 has six and gives 1, 31 has five and
  // gives 0. The test for 32 comes first because shifting a 32-bit value by 32 is undefined.
  int bits = 0;
  while (bits < 32 && (max >> bits)) ++bits;
  // A channel narrower than five bits gets 0, since the result is used as a shift count and must
  // not be negative.
  return std::max(0, bits - 5);
}

// Product truncated toward zero, safe for any factor.
inline int64_t Scaled(int64_t c, float f) {
  const double v = double(float(c)) * double(f);
  // Converting a double that does not fit into int64_t is undefined, so huge products are cut to
  // 1e12 either way. NaN fails the range test too and ends as -1e12, which Pack then turns into 0.
  if (!(v > -1e12 && v < 1e12)) return v > 0 ? int64_t(1e12) : int64_t(-1e12);
  return int64_t(v);
}

// Weighted mix, limited as the weighted blend limits it.
inline uint32_t Mix(int64_t s, int64_t d, float a, uint32_t max) {
  // Weight a goes to the source and the rest to the target: s 200, d 100 and a 0.25 give 50 + 75 =
  // 125.
  const double v = double(float(s)) * double(a) + double(d) * double(1.0f - a);
  // Results between -1 and 0 truncate to 0, but -1 and less, NaN and anything too large all give
  // max. With a 2, s 31 and d 0 the sum 62 becomes 31. The result fits its channel in every case,
  // so callers may shift it into place without Pack.
  return v > -1.0 && v < double(max) + 1.0 ? uint32_t(int32_t(v)) : max;
}

// Runs fn(s, d) -> new d for every non-zero source pixel of the clipped area.
template <typename Pixel, typename Fn>
int32_t PerPixel(int32_t x, int32_t y, int32_t object, int32_t left, int32_t top, int32_t right, int32_t bottom,
                 Fn fn) {
  if (!ScreenChannels().Fits()) return 0;
  return WithPositioned<Pixel>(x, y, object, left, top, right, bottom, [&](LockedPair<Pixel>& lk, const Area& a) {
    // a.l and a.t are the first source column and row after clipping, a.X and a.Y the target
    // position they land on, and a.w and a.h the size both share.
    for (int64_t j = 0; j < a.h; ++j) {
      const Pixel* s = lk.SrcRow(a.t + j) + a.l;
      Pixel* d = lk.DstRow(a.Y + j) + a.X;
      // The row handed to fn counts from the rectangle's top as given, not from the first visible
      // row, so an effect that depends on the row stays put when clipping cuts the picture: top 10
      // and a.t 14 start at row 4. Only the source is tested for 0; when fn returns 0, that 0 is
      // written.
      for (int64_t i = 0; i < a.w; ++i)
        if (s[i]) d[i] = Pixel(fn(uint32_t(s[i]), uint32_t(d[i]), j + (a.t - top)));
    }
  });
}

// The part of a destination rectangle that lies inside clipRect and the
// target; walked by the effects that map every destination pixel.
struct Span {
  // Half open: x1 and y1 are the first column and row outside.
  int64_t x0, y0, x1, y1;
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
};
// Zero and the target's size are applied as well as clipRect, so a clip rectangle larger than the
// target cannot lead to pixels outside it. When nothing is visible the ends fall at or before the
// starts, and loops over the span do not run.
template <typename Pixel>
Span Visible(int64_t L, int64_t T, int64_t R, int64_t B, const LockedPair<Pixel>& lk) {
  return {std::max({L, int64_t(State.clipRect[0]), int64_t(0)}), std::max({T, int64_t(State.clipRect[1]), int64_t(0)}),
          std::min({R, int64_t(State.clipRect[2]), lk.DstWidth()}),
          std::min({B, int64_t(State.clipRect[3]), lk.DstHeight()})};
}

// The source rectangle cut to the picture (the tiling effects wrap inside it).
template <typename Pixel>
bool SourceInside(int64_t& l, int64_t& t, int64_t& r, int64_t& b, const LockedPair<Pixel>& lk) {
  // The caller's variables are changed in place, and r - l and b - t are the picture size from
  // then on. A false result has to stop the caller: the maps divide by that size and clamp against
  // it, which needs at least one column and one row.
  l = std::max<int64_t>(l, 0);
  t = std::max<int64_t>(t, 0);
  r = std::min(r, lk.SrcWidth());
  b = std::min(b, lk.SrcHeight());
  return r > l && b > t;
}

// The inner remainder lies between -359 and 359, so adding 360 cannot overflow and the result is 0
// to 359: -390 gives -30, then 330.
inline int32_t Degrees(int32_t angle) { return ((angle % 360) + 360) % 360; }

// ---- Per-pixel colour effects ----

template <typename Pixel>
int32_t Grey(int32_t x, int32_t y, int32_t object, int32_t l, int32_t t, int32_t r, int32_t b) {
  const Channels c = ScreenChannels();
  // Averaging needs channels on one scale, so each is cut to its top five bits, and the average is
  // shifted back to each channel's width. Eight-bit 200, 100, 50 become 25, 12, 6, the average is
  // 14, and 14 << 3 writes 112. This gives 32 grey levels, and full white comes out as 248 on
  // eight-bit channels.
  const int rs = FiveBitShift(c.rm), gs = FiveBitShift(c.gm), bs = FiveBitShift(c.bm);
  return PerPixel<Pixel>(x, y, object, l, t, r, b, [&](uint32_t s, uint32_t, int64_t) {
    const Rgb p = Split(s, c);
    const int64_t avg = ((p.r >> rs) + (p.g >> gs) + (p.b >> bs)) / 3;
    return Pack(avg << rs, avg << gs, avg << bs, c);
  });
}

// Multiplies each channel by its own factor. Factors above 1 brighten until the channel is full,
// and negative ones give 0. A pixel that ends as 0 is still written, as black.
template <typename Pixel>
int32_t Tint(int32_t x, int32_t y, float fr, float fg, float fb, int32_t object, int32_t l, int32_t t, int32_t r,
             int32_t b) {
  const Channels c = ScreenChannels();
  return PerPixel<Pixel>(x, y, object, l, t, r, b, [&](uint32_t s, uint32_t, int64_t) {
    const Rgb p = Split(s, c);
    return Pack(Scaled(p.r, fr), Scaled(p.g, fg), Scaled(p.b, fb), c);
  });
}

template <typename Pixel>
int32_t Mask(int32_t x, int32_t y, int32_t fr, int32_t fg, int32_t fb, int32_t object, int32_t l, int32_t t,
             int32_t r, int32_t b) {
  const Channels c = ScreenChannels();
  // The three arguments are plain on or off flags, any non-zero value keeping its channel. The
  // mask is built once for the whole call and also drops source bits that belong to no channel.
  const uint32_t keep = (fr ? c.rm << c.rs : 0) | (fg ? c.gm << c.gs : 0) | (fb ? c.bm << c.bs : 0);
  return PerPixel<Pixel>(x, y, object, l, t, r, b, [&](uint32_t s, uint32_t, int64_t) { return s & keep; });
}

// Mixes source and target with a weight for each channel, and can let the weights sink row by row
// so that the picture fades out downwards.
template <typename Pixel>
int32_t FadeBlend(int32_t x, int32_t y, float ar, float ag, float ab, int32_t fade, int32_t startRow,
                  int32_t rowStep, int32_t object, int32_t l, int32_t t, int32_t r, int32_t b) {
  const Channels c = ScreenChannels();
  // A step of at least 1 keeps the division below from dividing by zero.
  const int64_t step = std::max(1, rowStep);
  return PerPixel<Pixel>(x, y, object, l, t, r, b, [&](uint32_t s, uint32_t d, int64_t row) {
    float wr = ar, wg = ag, wb = ab;
    if (fade && row >= startRow) {
      // The start row already loses 1/32, and every further step rows lose another 1/32. With
      // startRow 10 and rowStep 4, row 17 gives 7 / 4 + 1 = 2, so a weight of 1 falls to 0.9375.
      // After 32 such losses a weight of 1 reaches 0 and the target shows unchanged.
      const float fall = float((row - startRow) / step + 1) / 32.0f;
      // Stopping at 0 matters because Mix turns a clearly negative result into full brightness,
      // not into black.
      wr = std::max(0.0f, wr - fall);
      wg = std::max(0.0f, wg - fall);
      wb = std::max(0.0f, wb - fall);
    }
    const Rgb sp = Split(s, c), dp = Split(d, c);
    return (Mix(sp.r, dp.r, wr, c.rm) << c.rs) | (Mix(sp.g, dp.g, wg, c.gm) << c.gs) |
           (Mix(sp.b, dp.b, wb, c.bm) << c.bs);
  });
}

// ---- Neighbourhood effects ----

template <typename Pixel>
int32_t Blur(int32_t x, int32_t y, int32_t n, int32_t object, int32_t left, int32_t top, int32_t right,
             int32_t bottom) {
  const Channels c = ScreenChannels();
  if (!c.Fits()) return 0;
  // The work per pixel grows with the square of this size, hence the upper limit. Size 1 averages
  // a pixel with itself alone.
  const int64_t size = std::clamp(n, 1, 64);
  return WithPositioned<Pixel>(x, y, object, left, top, right, bottom, [&](LockedPair<Pixel>& lk, const Area& a) {
    for (int64_t j = 0; j < a.h; ++j)
      for (int64_t i = 0; i < a.w; ++i) {
        const int64_t sx = a.l + i, sy = a.t + j;
        // Transparent pixels are not drawn, so the blur does not spread past the picture's shape.
        if (!lk.SrcRow(sy)[sx]) continue;
        int64_t r = 0, g = 0, b = 0, count = 0;
        // The window reaches right and down from the pixel and stops at the picture's edge, not at
        // the source rectangle's, so neighbouring picture content can flow in. Transparent pixels
        // inside it count as black and darken the borders. The pixel itself is always in the
        // window, so count is at least 1: in the last row and column, size 2 still averages one
        // pixel.
        for (int64_t v = sy; v < std::min(sy + size, lk.SrcHeight()); ++v)
          for (int64_t u = sx; u < std::min(sx + size, lk.SrcWidth()); ++u) {
            const Rgb p = Split(lk.SrcRow(v)[u], c);
            r += p.r, g += p.g, b += p.b, ++count;
          }
        lk.DstRow(a.Y + j)[a.X + i] = Pixel(Pack(r / count, g / count, b / count, c));
      }
  });
}

template <typename Pixel>
int32_t SoftEdge(int32_t x, int32_t y, int32_t object, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const Channels c = ScreenChannels();
  if (!c.Fits()) return 0;
  const int64_t cl = State.clipRect[0], ct = State.clipRect[1], cr = State.clipRect[2], cb = State.clipRect[3];
  return WithPositioned<Pixel>(x, y, object, left, top, right, bottom, [&](LockedPair<Pixel>& lk, const Area& a) {
    // Transparent: 0, or outside the source rectangle or the picture.
    auto clear = [&](int64_t u, int64_t v) {
      // The rectangle's edge counts as transparent, so a picture cut out of a larger sheet is
      // softened along its cut as well.
      if (u < left || u >= right || v < top || v >= bottom) return true;
      // This has to come before the read below, which would otherwise leave the surface.
      if (u < 0 || v < 0 || u >= lk.SrcWidth() || v >= lk.SrcHeight()) return true;
      return lk.SrcRow(v)[u] == 0;
    };
    const int64_t dirs[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (int64_t j = 0; j < a.h; ++j)
      for (int64_t i = 0; i < a.w; ++i) {
        const int64_t sx = a.l + i, sy = a.t + j;
        const uint32_t s = lk.SrcRow(sy)[sx];
        if (!s) continue;
        // The pixel starts the average itself, so count cannot be 0, and a pixel with no
        // transparent neighbour is drawn in its own colour.
        Rgb sum = Split(s, c);
        int64_t count = 1;
        for (const auto& dxy : dirs) {
          const int64_t tx = a.X + i + dxy[0], ty = a.Y + j + dxy[1];
          // Opaque neighbours add nothing. For each transparent one, the target's pixel at that
          // place joins the average: a channel of 200 with two such neighbours over a background
          // of 50 gives (200 + 50 + 50) / 3 = 100.
          if (!clear(sx + dxy[0], sy + dxy[1])) continue;
          // A neighbour outside the clip rectangle or the target is left out of both sum and
          // count, which also keeps the read below inside the surface.
          if (tx < std::max<int64_t>(cl, 0) || ty < std::max<int64_t>(ct, 0) || tx >= std::min(cr, lk.DstWidth()) ||
              ty >= std::min(cb, lk.DstHeight()))
            continue;
          // Pixels beside transparent ones are never written by this pass.
          const Rgb p = Split(lk.DstRow(ty)[tx], c);
          sum.r += p.r, sum.g += p.g, sum.b += p.b, ++count;
        }
        lk.DstRow(a.Y + j)[a.X + i] = Pixel(Pack(sum.r / count, sum.g / count, sum.b / count, c));
      }
  });
}

// Uses the picture as a displacement map: its red channel says how far below the target pixel is
// fetched, and its own colours are not drawn.
template <typename Pixel>
int32_t Haze(int32_t x, int32_t y, float strength, int32_t object, int32_t left, int32_t top, int32_t right,
             int32_t bottom) {
  const Channels c = ScreenChannels();
  if (!c.Fits()) return 0;
  const int rs = FiveBitShift(c.rm);
  // The part of the red level that has no effect: strength 1 gives 0, so every level counts, and
  // strength 0 gives 31, so nothing moves.
  const int64_t less = Scaled(31, 1.0f - strength);
  return WithPositioned<Pixel>(x, y, object, left, top, right, bottom, [&](LockedPair<Pixel>& lk, const Area& a) {
    // Top to bottom: the rows below are still the target's own when read.
    for (int64_t j = 0; j < a.h; ++j)
      for (int64_t i = 0; i < a.w; ++i) {
        const uint32_t s = lk.SrcRow(a.t + j)[a.l + i];
        if (!s) continue;
        const int64_t red5 = int64_t((s >> c.rs) & c.rm) >> rs;
        // With strength 0.5, less is 15 and a red level of 20 fetches the target pixel five rows
        // further down.
        int64_t k = red5 - less;
        if (k < 0) k = 0;
        // A fetch past the last row of the clipped area falls back to the pixel itself, which
        // keeps the read inside the target.
        if (j + k >= a.h) k = 0;
        lk.DstRow(a.Y + j)[a.X + i] = lk.DstRow(a.Y + j + k)[a.X + i];
      }
  });
}

// Kept between calls and shared by both depths, so a picture drawn again meets other noise values
// and its rays flicker.
size_t g_noiseIndex = 0;

// Adds fading rays to the target, starting beside each opaque source pixel. The source pixels
// themselves are not drawn, because the first step is already one pixel away.
template <typename Pixel>
int32_t Rays(int32_t x, int32_t y, int32_t shr, int32_t shg, int32_t shb, int32_t directions, int32_t object,
             int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const Channels c = ScreenChannels();
  if (!c.Fits()) return 0;
  const int rs = FiveBitShift(c.rm), gs = FiveBitShift(c.gm), bs = FiveBitShift(c.bm);
  // The shifts are applied to five-bit levels, so 5 or more turns a channel off. The limits keep
  // the shift count valid.
  const int sr = std::clamp(shr, 0, 31), sg = std::clamp(shg, 0, 31), sb = std::clamp(shb, 0, 31);
  // Bit 0 of directions is up and the following bits go round clockwise, so directions 5 (bits 0
  // and 2) sends rays up and to the right.
  const int64_t step[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
  return WithPositioned<Pixel>(x, y, object, left, top, right, bottom, [&](LockedPair<Pixel>& lk, const Area& a) {
    // An unbounded rectangle leaves just the part of the target inside clipRect. Rays may leave
    // the picture's own area, so they are tested against this and not against a.
    const Span v = Visible<Pixel>(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, lk);
    for (int64_t j = 0; j < a.h; ++j)
      for (int64_t i = 0; i < a.w; ++i) {
        const uint32_t s = lk.SrcRow(a.t + j)[a.l + i];
        if (!s) continue;
        const Rgb p = Split(s, c);
        int64_t noise = 0;
        // One value per opaque pixel, shared by its three channels and all its rays. An empty
        // table means no noise, and the test also avoids a remainder by zero.
        if (!NoiseTable.empty()) {
          noise = NoiseTable[g_noiseIndex];
          g_noiseIndex = (g_noiseIndex + 1) % NoiseTable.size();
        }
        const int64_t r5 = std::max<int64_t>(0, ((p.r >> rs) >> sr) - noise);
        const int64_t g5 = std::max<int64_t>(0, ((p.g >> gs) >> sg) - noise);
        const int64_t b5 = std::max<int64_t>(0, ((p.b >> bs) >> sb) - noise);
        for (int dir = 0; dir < 8; ++dir) {
          if (!(directions & (1 << dir))) continue;
          for (int64_t k = 1; k <= 31; ++k) {
            // A ray loses one five-bit level per pixel: a level of 10 adds 10 at the first step
            // and 1 at the tenth, and the ray ends once all three channels are used up.
            const int64_t ar = r5 - (k - 1), ag = g5 - (k - 1), ab = b5 - (k - 1);
            if (ar <= 0 && ag <= 0 && ab <= 0) break;
            const int64_t tx = a.X + i + step[dir][0] * k, ty = a.Y + j + step[dir][1] * k;
            // Leaving the loop is enough here, since a straight ray that has left the rectangle
            // does not come back.
            if (tx < v.x0 || ty < v.y0 || tx >= v.x1 || ty >= v.y1) break;
            Pixel& d = lk.DstRow(ty)[tx];
            // Reads what earlier rays have already left, so crossing rays add up until Pack
            // saturates them.
            const Rgb q = Split(d, c);
            d = Pixel(Pack(q.r + (std::max<int64_t>(ar, 0) << rs), q.g + (std::max<int64_t>(ag, 0) << gs),
                           q.b + (std::max<int64_t>(ab, 0) << bs), c));
          }
        }
      }
  });
}

// ---- Mapping effects: every visible destination pixel takes a source pixel ----

// Locks the object and the target, cuts the source rectangle to the picture
// and walks the visible part of (L, T, R, B); map(x, y, &u, &v) gives the
// source pixel (relative to the cut rectangle) or false.
template <typename Pixel, typename Map, typename Put>
int32_t Mapped(int64_t L, int64_t T, int64_t R, int64_t B, int32_t object, int64_t l, int64_t t, int64_t r,
               int64_t b, Map map, Put put) {
  // The target is whatever Target points at when the call is made.
  LockedPair<Pixel> lk(ObjectSurface(object), Target);
  if (!lk.ok()) return 0;
  // Nothing of the source lies in the picture, which counts as a call that ran.
  if (!SourceInside(l, t, r, b, lk)) return 1;
  const Span v = Visible(L, T, R, B, lk);
  for (int64_t py = v.y0; py < v.y1; ++py) {
    Pixel* d = lk.DstRow(py);
    for (int64_t px = v.x0; px < v.x1; ++px) {
      int64_t u = 0, w = 0;
      // Positions are relative to the rectangle as given, not to its visible part, so clipping
      // hides pixels without shifting the rest.
      if (!map(px - L, py - T, r - l, b - t, &u, &w)) continue;
      // This check lets a map return positions outside the source; those target pixels stay as
      // they are.
      if (u < 0 || w < 0 || u >= r - l || w >= b - t) continue;
      const Pixel s = lk.SrcRow(t + w)[l + u];
      if (s) d[px] = Pixel(put(uint32_t(s), uint32_t(d[px])));
    }
  }
  return 1;
}

// The plain put for effects that only move pixels. They do not look at channels, which is why
// their callers do not ask for the screen's layout.
inline uint32_t Copy(uint32_t s, uint32_t) { return s; }

// Remainder that stays in 0 to n - 1 for negative v as well: -1 with n 8 gives 7. n must be
// positive.
inline int64_t Wrap(int64_t v, int64_t n) { return ((v % n) + n) % n; }

// Draws the picture up to one column or row and repeats that line to the clip edge. Direction 0
// smears right, 1 left, 2 down and 3 up; other values draw nothing.
template <typename Pixel>
int32_t Smear(int32_t x, int32_t y, int32_t direction, int32_t position, int32_t object, int32_t left, int32_t top,
              int32_t right, int32_t bottom) {
  if (direction < 0 || direction > 3) return 1;
  const int64_t w = int64_t(right) - left, h = int64_t(bottom) - top;
  if (w <= 0 || h <= 0) return 1;
  // The destination reaches from the rectangle to the clip edge on the side
  // of the smear.
  int64_t L = x, T = y, R = int64_t(x) + w, B = int64_t(y) + h;
  // The rectangle is only ever extended. If it already reaches past the clip edge it keeps its
  // size.
  if (direction == 0) R = std::max<int64_t>(R, State.clipRect[2]);
  if (direction == 1) L = std::min<int64_t>(L, State.clipRect[0]);
  if (direction == 2) B = std::max<int64_t>(B, State.clipRect[3]);
  if (direction == 3) T = std::min<int64_t>(T, State.clipRect[1]);
  // Where the rectangle was extended to the left or upwards, this is the distance back to the
  // picture's own corner.
  const int64_t ox = x - L, oy = y - T;
  const int64_t pos = position;
  return Mapped<Pixel>(
      L, T, R, B, object, left, top, right, bottom,
      [&](int64_t i, int64_t j, int64_t sw, int64_t sh, int64_t* u, int64_t* v) {
        // With x 100 and a clip edge at 0, a left smear has ox 100, so destination column 30 gives
        // -70, and the limit below raises it to the smeared column.
        int64_t cu = i - ox, cv = j - oy;
        // A position outside the picture uses its nearest line. The cut size is at least 1 here,
        // so the clamp range is valid.
        const int64_t pu = std::clamp<int64_t>(pos, 0, sw - 1), pv = std::clamp<int64_t>(pos, 0, sh - 1);
        // Columns up to pu are drawn normally and all later ones show pu, those of the picture
        // included: with position 20, column 50 reads 20.
        if (direction == 0) cu = std::min(cu, pu);
        if (direction == 1) cu = std::max(cu, pu);
        if (direction == 2) cv = std::min(cv, pv);
        if (direction == 3) cv = std::max(cv, pv);
        *u = cu;
        *v = cv;
        return true;
      },
      Copy);
}

template <typename Pixel>
int32_t Mirrored(int32_t x, int32_t y, int32_t mode, int32_t object, int32_t left, int32_t top, int32_t right,
                 int32_t bottom) {
  // Bit 0 of mode flips left and right and bit 1 flips top and bottom, so 3 does both and 0 is a
  // plain copy.
  if (mode < 0 || mode > 3) return 1;
  const int64_t w = int64_t(right) - left, h = int64_t(bottom) - top;
  if (w <= 0 || h <= 0) return 1;
  // Mirrored within the rectangle as given, before it is cut to the picture.
  const int64_t cutL = std::max<int64_t>(left, 0) - left, cutT = std::max<int64_t>(top, 0) - top;
  // With left -2, width 10 and mode 1, column 0 reads 9 - 2 = 7 of the cut rectangle. Column 9
  // gives -2, which lies in the part cut away, and Mapped skips it.
  return Mapped<Pixel>(
      x, y, int64_t(x) + w, int64_t(y) + h, object, left, top, right, bottom,
      [&](int64_t i, int64_t j, int64_t, int64_t, int64_t* u, int64_t* v) {
        *u = ((mode & 1) ? w - 1 - i : i) - cutL;
        *v = ((mode & 2) ? h - 1 - j : j) - cutT;
        return true;
      },
      Copy);
}

// Fills the whole destination with the turned picture, repeated. With fold the copies are mirrored
// about the picture's origin, otherwise they simply repeat: at width 8, column -3 reads 3 with
// fold and 5 without.
template <typename Pixel>
int32_t RotateTiled(int32_t L, int32_t T, int32_t R, int32_t B, int32_t angle, bool zoomed, float z, bool fold,
                    int32_t object, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // Written as a negated test so that NaN is refused along with zero and negative zooms.
  if (zoomed && !(z > 0.0f)) return 1;
  const int64_t W = int64_t(R) - L, H = int64_t(B) - T;
  const int64_t sw0 = int64_t(right) - left, sh0 = int64_t(bottom) - top;
  int64_t hw = W >> 1, hh = H >> 1;
  if (zoomed) {
    const float fw = z * float(W >> 1), fh = z * float(H >> 1);
    // Keeps the conversions below defined and the products with the sine values far from overflow.
    if (!(std::fabs(fw) < 1e9f && std::fabs(fh) < 1e9f)) return 1;
    hw = int64_t(fw);
    hh = int64_t(fh);
  }
  // Offsets that centre the unturned picture in the destination.
  const int64_t ox = (W - sw0) >> 1, oy = (H - sh0) >> 1;
  const int32_t a = Degrees(angle);
  // The table holds sines times 360, and the cosine is read 90 entries further on, so indices up
  // to 449 are used.
  const int64_t S = SineTable[size_t(a)], C = SineTable[size_t(a + 90)];
  // The constant part of a turn about (hw, hh), worked out once: U is (x - hw) * C - (y - hh) * S
  // + 360 * hw, multiplied out. With S 0 and C 360 it is 0, and every x maps to itself.
  const int64_t U0 = (360 - C) * hw + S * hh, V0 = (360 - C) * hh - S * hw;
  return Mapped<Pixel>(
      L, T, R, B, object, left, top, right, bottom,
      [&](int64_t x, int64_t y, int64_t sw, int64_t sh, int64_t* u, int64_t* v) {
        const int64_t U = U0 + x * C - y * S, V = V0 + x * S + y * C;
        int64_t cu = U / 360 - ox, cv = V / 360 - oy;
        if (zoomed) {
          const float fu = float(cu) / z, fv = float(cv) / z;
          // Also refuses NaN, so the conversions below stay defined.
          if (!(std::fabs(fu) < 1e15f && std::fabs(fv) < 1e15f)) return false;
          cu = int64_t(fu);
          cv = int64_t(fv);
        }
        *u = fold ? std::llabs(cu) % sw : Wrap(cu, sw);
        *v = fold ? std::llabs(cv) % sh : Wrap(cv, sh);
        return true;
      },
      Copy);
}

// Draws a tiled picture whose zoom changes from row to row, which gives a floor or wall running
// into the distance, and multiplies its colours by three factors.
template <typename Pixel>
int32_t Plane(int32_t L, int32_t T, int32_t R, int32_t B, int32_t angle, float zx, float zy, float stepX,
              float stepY, float fr, float fg, float fb, int32_t object, int32_t left, int32_t top, int32_t right,
              int32_t bottom) {
  const Channels c = ScreenChannels();
  if (!c.Fits()) return 0;
  const int32_t a = Degrees(angle);
  // The sine is used as a fraction here, and the signs below differ from those in RotateTiled, so
  // the same angle turns the other way.
  const double S = SineTable[size_t(a)] / 360.0, C = SineTable[size_t(a + 90)] / 360.0;
  const double cx = double((int64_t(R) - L) >> 1), cy = double((int64_t(B) - T) >> 1);
  return Mapped<Pixel>(
      L, T, R, B, object, left, top, right, bottom,
      [&](int64_t x, int64_t y, int64_t sw, int64_t sh, int64_t* u, int64_t* v) {
        // The row counts from the rectangle's top. With zx 1 and stepX 0.01, row 100 has zoom 2,
        // so source columns advance half as fast and the picture looks twice as wide there.
        const double zxr = double(zx) + double(stepX) * double(y), zyr = double(zy) + double(stepY) * double(y);
        // A zoom that passes through zero, as at a horizon, would divide by almost nothing; those
        // pixels are left alone.
        if (!(std::fabs(zxr) > 1e-6 && std::fabs(zyr) > 1e-6)) return false;
        // The destination's centre reads source pixel (0, 0), and the absolute values below mirror
        // the picture about that point.
        const double dx = double(x) - cx, dy = double(y) - cy;
        const double fu = (dx * C + dy * S) / zxr, fv = (dy * C - dx * S) / zyr;
        if (!(std::fabs(fu) < 1e15 && std::fabs(fv) < 1e15)) return false;
        *u = std::llabs(int64_t(fu)) % sw;
        *v = std::llabs(int64_t(fv)) % sh;
        return true;
      },
      [&](uint32_t s, uint32_t) {
        const Rgb p = Split(s, c);
        return Pack(Scaled(p.r, fr), Scaled(p.g, fg), Scaled(p.b, fb), c);
      });
}

template <typename Pixel>
int32_t Ripple(int32_t L, int32_t T, int32_t R, int32_t B, int32_t cx, int32_t cy, float amplitude, float period,
               float phase, int32_t object, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // The map works in the rectangle as given, while Mapped expects positions in the cut one; this
  // is the difference.
  const double cut[2] = {double(std::max<int64_t>(left, 0) - left), double(std::max<int64_t>(top, 0) - top)};
  return Mapped<Pixel>(
      L, T, R, B, object, left, top, right, bottom,
      [&](int64_t x, int64_t y, int64_t, int64_t, int64_t* u, int64_t* v) {
        const double dx = double(x - cx), dy = double(y - cy);
        const double d = std::sqrt(dx * dx + dy * dy);
        double fu = double(x), fv = double(y);
        // At the centre there is no direction to move in, and a period of 0 or less leaves the
        // picture unbent.
        if (d > 0 && period > 0) {
          const double k = d / double(period);
          // The wave weakens with distance. With amplitude 8, period 20 and phase 0, a pixel 20
          // away has k 1 and reads 8 / 2 = 4 pixels further out; at 10 away the cosine is -1 and
          // it reads about 5.3 further in.
          const double shift = double(amplitude) * std::cos(2.0 * M_PI * k + double(phase) * M_PI / 180.0) / (1.0 + k);
          fu += dx / d * shift;
          fv += dy / d * shift;
        }
        fu -= cut[0];
        fv -= cut[1];
        // Values between -1 and 0 truncate to 0 and are kept. Positions past the far edges pass
        // this test but are dropped by Mapped, so the ripple does not repeat the picture.
        if (!(fu > -1.0 && fv > -1.0 && fu < 1e15 && fv < 1e15)) return false;
        *u = int64_t(fu);
        *v = int64_t(fv);
        return true;
      },
      Copy);
}

// ---- Warp table ----

struct WarpTable {
  // Zero until a table has been built, which Warp takes as nothing to draw.
  int32_t columns = 0, rows = 0;
  // Texture position for each cell, row by row: cell (i, j) is at j * columns + i in both vectors.
  std::vector<uint32_t> u, v;
};
// One table for both depths; a new build replaces it for all later draws.
WarpTable g_warp;

template <typename Pixel>
int32_t Warp(int32_t x, int32_t y, int32_t scrollU, int32_t scrollV, int32_t object) {
  if (g_warp.columns <= 0 || g_warp.rows <= 0) return 1;
  LockedPair<Pixel> lk(ObjectSurface(object), Target);
  if (!lk.ok()) return 0;
  // Positions wrap at the size of the object being drawn, not at the texture size given to
  // BuildWarpTable, so a table built for another size still reads inside the surface.
  const int64_t tw = lk.SrcWidth(), th = lk.SrcHeight();
  if (tw <= 0 || th <= 0) return 1;
  // Clipped, though the block was meant to lie inside the target.
  const Span vis = Visible(x, y, int64_t(x) + g_warp.columns, int64_t(y) + g_warp.rows, lk);
  for (int64_t py = vis.y0; py < vis.y1; ++py)
    for (int64_t px = vis.x0; px < vis.x1; ++px) {
      // Counted from the block's own corner, so a clipped block keeps its pattern.
      const size_t k = size_t(py - y) * size_t(g_warp.columns) + size_t(px - x);
      const int64_t u = Wrap(int64_t(g_warp.u[k]) + scrollU, tw), v = Wrap(int64_t(g_warp.v[k]) + scrollV, th);
      // Copies every pixel, 0 included: the warp has no transparent pixels and covers its whole
      // block.
      lk.DstRow(py)[px] = lk.SrcRow(v)[u];
    }
  return 1;
}

// ---- Row effects through the hardware blits ----

float g_rowWavePhase = 0.0f;

}  // namespace

// The wrappers from here on only choose the pixel type, and some of them fix arguments.
int32_t DrawGrey16(int32_t x, int32_t y, int32_t o, int32_t l, int32_t t, int32_t r, int32_t b) {
  return Grey<uint16_t>(x, y, o, l, t, r, b);
}
int32_t DrawGrey32(int32_t x, int32_t y, int32_t o, int32_t l, int32_t t, int32_t r, int32_t b) {
  return Grey<uint32_t>(x, y, o, l, t, r, b);
}
int32_t DrawTint16(int32_t x, int32_t y, float fr, float fg, float fb, int32_t o, int32_t l, int32_t t, int32_t r,
                   int32_t b) {
  return Tint<uint16_t>(x, y, fr, fg, fb, o, l, t, r, b);
}
int32_t DrawTint32(int32_t x, int32_t y, float fr, float fg, float fb, int32_t o, int32_t l, int32_t t, int32_t r,
                   int32_t b) {
  return Tint<uint32_t>(x, y, fr, fg, fb, o, l, t, r, b);
}
// A tint with the same factor on all three channels.
int32_t DrawBright16(int32_t x, int32_t y, float f, int32_t o, int32_t l, int32_t t, int32_t r, int32_t b) {
  return Tint<uint16_t>(x, y, f, f, f, o, l, t, r, b);
}
int32_t DrawBright32(int32_t x, int32_t y, float f, int32_t o, int32_t l, int32_t t, int32_t r, int32_t b) {
  return Tint<uint32_t>(x, y, f, f, f, o, l, t, r, b);
}
int32_t DrawChannelMask16(int32_t x, int32_t y, int32_t fr, int32_t fg, int32_t fb, int32_t o, int32_t l, int32_t t,
                          int32_t r, int32_t b) {
  return Mask<uint16_t>(x, y, fr, fg, fb, o, l, t, r, b);
}
int32_t DrawChannelMask32(int32_t x, int32_t y, int32_t fr, int32_t fg, int32_t fb, int32_t o, int32_t l, int32_t t,
                          int32_t r, int32_t b) {
  return Mask<uint32_t>(x, y, fr, fg, fb, o, l, t, r, b);
}
// A fade blend with the fade switched off, so the start row 0 and step 1 have no effect.
int32_t DrawChannelBlend16(int32_t x, int32_t y, float ar, float ag, float ab, int32_t o, int32_t l, int32_t t,
                           int32_t r, int32_t b) {
  return FadeBlend<uint16_t>(x, y, ar, ag, ab, 0, 0, 1, o, l, t, r, b);
}
int32_t DrawChannelBlend32(int32_t x, int32_t y, float ar, float ag, float ab, int32_t o, int32_t l, int32_t t,
                           int32_t r, int32_t b) {
  return FadeBlend<uint32_t>(x, y, ar, ag, ab, 0, 0, 1, o, l, t, r, b);
}
int32_t DrawFadeBlend16(int32_t x, int32_t y, float ar, float ag, float ab, int32_t fade, int32_t startRow,
                        int32_t rowStep, int32_t o, int32_t l, int32_t t, int32_t r, int32_t b) {
  return FadeBlend<uint16_t>(x, y, ar, ag, ab, fade, startRow, rowStep, o, l, t, r, b);
}
int32_t DrawFadeBlend32(int32_t x, int32_t y, float ar, float ag, float ab, int32_t fade, int32_t startRow,
                        int32_t rowStep, int32_t o, int32_t l, int32_t t, int32_t r, int32_t b) {
  return FadeBlend<uint32_t>(x, y, ar, ag, ab, fade, startRow, rowStep, o, l, t, r, b);
}
int32_t DrawBlur16(int32_t x, int32_t y, int32_t n, int32_t o, int32_t l, int32_t t, int32_t r, int32_t b) {
  return Blur<uint16_t>(x, y, n, o, l, t, r, b);
}
int32_t DrawBlur32(int32_t x, int32_t y, int32_t n, int32_t o, int32_t l, int32_t t, int32_t r, int32_t b) {
  return Blur<uint32_t>(x, y, n, o, l, t, r, b);
}
int32_t DrawSoftEdge16(int32_t x, int32_t y, int32_t o, int32_t l, int32_t t, int32_t r, int32_t b) {
  return SoftEdge<uint16_t>(x, y, o, l, t, r, b);
}
int32_t DrawSoftEdge32(int32_t x, int32_t y, int32_t o, int32_t l, int32_t t, int32_t r, int32_t b) {
  return SoftEdge<uint32_t>(x, y, o, l, t, r, b);
}
int32_t DrawHaze16(int32_t x, int32_t y, float s, int32_t o, int32_t l, int32_t t, int32_t r, int32_t b) {
  return Haze<uint16_t>(x, y, s, o, l, t, r, b);
}
int32_t DrawHaze32(int32_t x, int32_t y, float s, int32_t o, int32_t l, int32_t t, int32_t r, int32_t b) {
  return Haze<uint32_t>(x, y, s, o, l, t, r, b);
}
int32_t DrawRays16(int32_t x, int32_t y, int32_t sr, int32_t sg, int32_t sb, int32_t dirs, int32_t o, int32_t l,
                   int32_t t, int32_t r, int32_t b) {
  return Rays<uint16_t>(x, y, sr, sg, sb, dirs, o, l, t, r, b);
}
int32_t DrawRays32(int32_t x, int32_t y, int32_t sr, int32_t sg, int32_t sb, int32_t dirs, int32_t o, int32_t l,
                   int32_t t, int32_t r, int32_t b) {
  return Rays<uint32_t>(x, y, sr, sg, sb, dirs, o, l, t, r, b);
}
int32_t DrawSmear16(int32_t x, int32_t y, int32_t dir, int32_t pos, int32_t o, int32_t l, int32_t t, int32_t r,
                    int32_t b) {
  return Smear<uint16_t>(x, y, dir, pos, o, l, t, r, b);
}
int32_t DrawSmear32(int32_t x, int32_t y, int32_t dir, int32_t pos, int32_t o, int32_t l, int32_t t, int32_t r,
                    int32_t b) {
  return Smear<uint32_t>(x, y, dir, pos, o, l, t, r, b);
}
int32_t DrawMirrored16(int32_t x, int32_t y, int32_t mode, int32_t o, int32_t l, int32_t t, int32_t r, int32_t b) {
  return Mirrored<uint16_t>(x, y, mode, o, l, t, r, b);
}
int32_t DrawMirrored32(int32_t x, int32_t y, int32_t mode, int32_t o, int32_t l, int32_t t, int32_t r, int32_t b) {
  return Mirrored<uint32_t>(x, y, mode, o, l, t, r, b);
}
// The zoomed form mirrors its copies, while the unzoomed one further down repeats them.
int32_t DrawZoomRotTiled16(int32_t L, int32_t T, int32_t R, int32_t B, int32_t angle, float z, int32_t o, int32_t l,
                           int32_t t, int32_t r, int32_t b) {
  return RotateTiled<uint16_t>(L, T, R, B, angle, true, z, true, o, l, t, r, b);
}
int32_t DrawZoomRotTiled32(int32_t L, int32_t T, int32_t R, int32_t B, int32_t angle, float z, int32_t o, int32_t l,
                           int32_t t, int32_t r, int32_t b) {
  return RotateTiled<uint32_t>(L, T, R, B, angle, true, z, true, o, l, t, r, b);
}
int32_t DrawRotateTiled16(int32_t L, int32_t T, int32_t R, int32_t B, int32_t angle, int32_t o, int32_t l, int32_t t,
                          int32_t r, int32_t b) {
  return RotateTiled<uint16_t>(L, T, R, B, angle, false, 1.0f, false, o, l, t, r, b);
}
int32_t DrawRotateTiled32(int32_t L, int32_t T, int32_t R, int32_t B, int32_t angle, int32_t o, int32_t l, int32_t t,
                          int32_t r, int32_t b) {
  return RotateTiled<uint32_t>(L, T, R, B, angle, false, 1.0f, false, o, l, t, r, b);
}
int32_t DrawPlane16(int32_t L, int32_t T, int32_t R, int32_t B, int32_t angle, float zx, float zy, float sx,
                    float sy, float fr, float fg, float fb, int32_t o, int32_t l, int32_t t, int32_t r, int32_t b) {
  return Plane<uint16_t>(L, T, R, B, angle, zx, zy, sx, sy, fr, fg, fb, o, l, t, r, b);
}
int32_t DrawPlane32(int32_t L, int32_t T, int32_t R, int32_t B, int32_t angle, float zx, float zy, float sx,
                    float sy, float fr, float fg, float fb, int32_t o, int32_t l, int32_t t, int32_t r, int32_t b) {
  return Plane<uint32_t>(L, T, R, B, angle, zx, zy, sx, sy, fr, fg, fb, o, l, t, r, b);
}
int32_t DrawRipple16(int32_t L, int32_t T, int32_t R, int32_t B, int32_t cx, int32_t cy, float amp, float period,
                     float phase, int32_t o, int32_t l, int32_t t, int32_t r, int32_t b) {
  return Ripple<uint16_t>(L, T, R, B, cx, cy, amp, period, phase, o, l, t, r, b);
}
int32_t DrawRipple32(int32_t L, int32_t T, int32_t R, int32_t B, int32_t cx, int32_t cy, float amp, float period,
                     float phase, int32_t o, int32_t l, int32_t t, int32_t r, int32_t b) {
  return Ripple<uint32_t>(L, T, R, B, cx, cy, amp, period, phase, o, l, t, r, b);
}

// Stores, for each cell, the angle around (cx, cy) as texture column and a distance from it as
// texture row. Scrolling the columns in DrawWarp16 or DrawWarp32 then spins the pattern, and
// scrolling the rows moves it in or out.
int32_t BuildWarpTable(int32_t columns, int32_t rows, int32_t cx, int32_t cy, int32_t textureWidth,
                       int32_t textureHeight, int32_t measure) {
  constexpr int64_t kMaxCells = int64_t(1) << 22;
  // The product is taken in 64 bits so that large sizes cannot wrap past the limit; 2048 by 2048
  // is just allowed. A refused call returns before touching the table, so the previous one stays
  // in use.
  if (columns <= 0 || rows <= 0 || textureWidth <= 0 || textureHeight <= 0 ||
      int64_t(columns) * rows > kMaxCells || measure < 0 || measure > 3)
    return 0;
  g_warp.columns = columns;
  g_warp.rows = rows;
  g_warp.u.assign(size_t(columns) * size_t(rows), 0);
  g_warp.v.assign(size_t(columns) * size_t(rows), 0);
  for (int32_t j = 0; j < rows; ++j)
    for (int32_t i = 0; i < columns; ++i) {
      const double dx = double(i) - cx, dy = double(j) - cy;
      // Maps the angle to 0 to 1, starting left of the centre. With width 256, a cell straight to
      // the right has 0.5 and reads column 128; one straight to the left has exactly 1, giving
      // 256, which Wrap brings back to 0.
      const double turn = (std::atan2(dy, dx) + M_PI) / (2.0 * M_PI);
      double dist = 0;
      // The measure sets the shape of lines of equal distance: circles for 0 and 1, squares for 2
      // and diamonds for 3.
      switch (measure) {
        case 0: dist = std::sqrt(dx * dx + dy * dy); break;
        case 1: {
          const double d = std::sqrt(dx * dx + dy * dy);
          // The reciprocal makes the texture look deeper towards the centre, like a tunnel: height
          // 128 at distance 64 gives 64. The centre itself has no reciprocal and takes 0.
          dist = d > 0 ? 32.0 * textureHeight / d : 0;
          break;
        }
        case 2: dist = std::max(std::fabs(dx), std::fabs(dy)); break;
        default: dist = std::fabs(dx) + std::fabs(dy); break;
      }
      const size_t k = size_t(j) * size_t(columns) + size_t(i);
      g_warp.u[k] = uint32_t(Wrap(int64_t(turn * textureWidth), textureWidth));
      g_warp.v[k] = uint32_t(Wrap(int64_t(std::min(dist, 1e9)), textureHeight));
    }
  return 1;
}

int32_t DrawWarp16(int32_t x, int32_t y, int32_t su, int32_t sv, int32_t o) { return Warp<uint16_t>(x, y, su, sv, o); }
int32_t DrawWarp32(int32_t x, int32_t y, int32_t su, int32_t sv, int32_t o) { return Warp<uint32_t>(x, y, su, sv, o); }

void DrawRowWave(int32_t x, int32_t y, float amplitude, float speed, int32_t reverse, int32_t object, int32_t left,
                 int32_t top, int32_t right, int32_t bottom) {
  host::Surface* src = ObjectSurface(object);
  const int64_t h = int64_t(bottom) - top;
  // The phase does not advance on this path either.
  if (!src || h <= 0) return;
  // Only rows that can reach the picture are walked: a rectangle from data
  // far larger than the picture draws nothing more.
  const double amp = std::min(std::fabs(double(amplitude)), 1e9);
  // A shift is at most the amplitude, and the extra two rows allow for rounding.
  const int64_t a = int64_t(amp) + 2;
  const int64_t j0 = std::max<int64_t>(0, -int64_t(top) - a);
  int64_t j1 = std::min<int64_t>(h, int64_t(src->Height()) - top + a);
  // ... and only rows that land inside the clip rectangle.
  const int64_t jc0 = int64_t(State.clipRect[1]) - y, jc1 = int64_t(State.clipRect[3]) - y;
  j1 = std::min(j1, jc1);
  const int64_t jStart = std::max(j0, jc0);
  const double phase = double(g_rowWavePhase) * M_PI / 180.0;
  for (int64_t j = jStart; j < j1; ++j) {
    // One full wave spans the rectangle's height. With h 64, amplitude 4 and phase 0, row 0 shows
    // source row 4 and row 32 shows row 28.
    const double shift = double(amplitude) * std::cos(2.0 * M_PI * double(j) / double(h) + phase);
    // Held inside the rectangle, so its first or last row repeats where the wave would reach
    // beyond. A shift that is too large or not a number counts as 0.
    const int64_t r = std::clamp<int64_t>(j + (std::fabs(shift) < 1e9 ? int64_t(shift) : 0), 0, h - 1);
    const int64_t dy = int64_t(y) + j, sr = int64_t(top) + r;
    // Both positions must fit the 32-bit arguments, including the sr + 1 passed as the bottom
    // edge.
    if (dy > INT32_MAX || sr > INT32_MAX - 1) break;
    BltObject(x, int32_t(dy), object, left, int32_t(sr), right, int32_t(sr + 1));
  }
  // Advanced after drawing and shared by all callers, so two waves drawn in one frame move it
  // twice.
  float p = g_rowWavePhase + (reverse ? -1.0f : 1.0f) * kaSystem::frameDelta * speed;
  // Without this reset, one infinite or NaN step would stay in the phase for good.
  if (!std::isfinite(p)) p = 0.0f;
  p = std::fmod(p, 360.0f);
  // fmod keeps the sign, so -10 becomes 350.
  g_rowWavePhase = p < 0.0f ? p + 360.0f : p;
}

// Draws single rows of the picture, each at its normal place, and leaves the rows between
// untouched. A positive n takes every nth row, a negative one leaves random gaps of up to -n.
void DrawSparse(int32_t x, int32_t y, int32_t n, int32_t object, int32_t left, int32_t top, int32_t right,
                int32_t bottom) {
  host::Surface* src = ObjectSurface(object);
  // With n 0 the row would not advance and the remainder below would divide by zero.
  if (!src || n == 0) return;
  // Rows past the picture draw nothing; stop at its last row.
  const int64_t end = std::min<int64_t>(bottom, src->Height());
  int64_t r = top;
  // Rows above the picture draw nothing: regular rows skip straight to it,
  // random gaps only when the way there is absurdly long.
  if (n > 0 && r < -int64_t(n)) r += ((-r) / n - 1) * int64_t(n);
  if (n < 0 && end - r > (int64_t(1) << 20)) r = std::max<int64_t>(r, -1);
  // The skip above keeps regular rows in step: with top -10 and n 3, r starts at -4 and goes on to
  // -1 and 2, as it would from -10.
  for (;;) {
    // The step comes before the draw, so the rectangle's first row is not drawn: top 0 and n 3
    // give rows 3, 6, 9. For n -4, remainders 0 to 3 give steps of 1 to 4. Negating in 64 bits
    // also works for the smallest int32_t.
    r += n > 0 ? int64_t(n) : 1 + int64_t(host::rand()) % (-int64_t(n));
    if (r >= end) break;
    const int64_t dy = int64_t(y) + (r - top);
    if (dy > INT32_MAX || dy < INT32_MIN) break;
    BltObjectKeyed(x, int32_t(dy), object, left, int32_t(r), right, int32_t(r + 1));
  }
}

}  // namespace kaDraw
