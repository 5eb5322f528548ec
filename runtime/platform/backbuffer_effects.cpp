/*
 * Changes the back buffer's pixels and the clip rectangle that limits drawing. The noise, blur,
 * rise, mosaic and zoom effects reach the 16-bit rows through Locked16 and return 0 when it has no
 * lock. The Gdi drawing functions go through a Painter made for the current Target, with lines
 * built from Segment and Stamp. A wipe works on State.clipRect instead: StartWipe saves it in
 * WipeNow, then Wipe is to be called once a frame until it returns 0 (open) or -1 (closed).
 * Picture loading with an alternating pair and debug text stand apart from these.
 */
#include "runtime/platform/backbuffer_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "host/core/random.h"
#include "host/core/sjis.h"
#include "host/gdi/pixels.h"
#include "runtime/platform/blits.h"
#include "runtime/platform/image_objects.h"
#include "runtime/platform/screen.h"

namespace kaDraw {

int32_t TransitionStep = 0;
int32_t TransitionDirection = 0;
// Phase 1 is opening, 2 closing, 0 open or idle, and -1 closed with an empty clip. While the phase
// is not 0, `saved` holds the full rectangle that the clip came from.
WipeState WipeNow;

namespace {

// ---- The sixteen-bit frame ----

size_t noiseIndex = 0;

// The next value of the noise table; the walk restarts somewhere in its
// first thousand entries when it reaches the last one.
int32_t NextNoise() {
  // Without a table each value is 0: Noise then adds nothing, and Rise averages each pixel it
  // moves.
  if (NoiseTable.empty()) return 0;
  const int32_t v = NoiseTable[noiseIndex];
  ++noiseIndex;
  // The second remainder keeps the index inside a table shorter than a thousand entries.
  if (noiseIndex >= NoiseTable.size() - 1) noiseIndex = size_t(host::rand() % 1000) % NoiseTable.size();
  return v;
}

// Right and bottom are exclusive, so a loop from l to r - 1 covers the box and an empty box runs
// no loop.
struct Box {
  int32_t l, t, r, b;
  bool Empty() const { return r <= l || b <= t; }
};

// (x, y, w, h) cut to clipRect and the surface.
Box ClipBox(const host::Surface& s, int64_t x, int64_t y, int64_t w, int64_t h) {
  // The sums are 64-bit, so x + w cannot overflow, and a negative size counts as 0. With a clip
  // from 0 to 640, x = -10 and w = 50 give l = 0 and r = 40.
  const int64_t l = std::max<int64_t>({x, State.clipRect[0], 0});
  const int64_t t = std::max<int64_t>({y, State.clipRect[1], 0});
  const int64_t r = std::min<int64_t>({x + std::max<int64_t>(w, 0), State.clipRect[2], s.Width()});
  const int64_t b = std::min<int64_t>({y + std::max<int64_t>(h, 0), State.clipRect[3], s.Height()});
  if (r <= l || b <= t) return Box{0, 0, 0, 0};
  return Box{int32_t(l), int32_t(t), int32_t(r), int32_t(b)};
}

// The locked back buffer as 16-bit rows; the effects need the five-bit
// decode table, which only a 16-bit screen has.
class Locked16 {
 public:
  // Each failure leaves bits_ null, which makes Ok false, so an effect must test Ok before it
  // touches Surface or Row.
  Locked16() {
    surface_ = BackBuffer();
    // The table needs all 65536 entries because Decode indexes it with a raw pixel, unchecked.
    if (!surface_ || host::BytesPerPixel(surface_->Format()) != 2 || PixelDecode16.size() != 65536) return;
    void* bits = nullptr;
    if (surface_->Lock(&bits, &pitch_) != host::DD_OK) return;
    bits_ = static_cast<uint8_t*>(bits);
  }
  // Unlocks only what was locked, at the end of the scope; Zoom relies on that moment.
  ~Locked16() {
    if (bits_) surface_->Unlock();
  }
  bool Ok() const { return bits_ != nullptr; }
  host::Surface& Surface() const { return *surface_; }
  // The pitch counts bytes, so the row is found on the byte pointer before the cast to pixels.
  uint16_t* Row(int32_t y) const { return reinterpret_cast<uint16_t*>(bits_ + int64_t(y) * pitch_); }

 private:
  host::Surface* surface_ = nullptr;
  uint8_t* bits_ = nullptr;
  int32_t pitch_ = 0;
};

// Red, green and blue, each 0 to 31, kept in 32 bits so that sums and noise have room before they
// are cut back.
struct Rgb5 {
  int32_t c[3];
};

Rgb5 Decode(uint16_t p) {
  const auto& d = PixelDecode16[p];
  return Rgb5{{d[0], d[1], d[2]}};
}

// Each channel must already be 0 to 31: nothing is masked here, so a larger value would spill into
// another channel's bits.
uint16_t Encode(const Rgb5& v) {
  const PixelFormatInfo& f = ScreenPixelFormat;
  return uint16_t((uint32_t(v.c[0]) << f.red5Shift) | (uint32_t(v.c[1]) << f.green5Shift) |
                  (uint32_t(v.c[2]) << f.blue5Shift));
}

// Average of the four neighbours per channel, chosen channels faded by 1.
uint16_t NeighbourAverage(const Locked16& lk, int32_t x, int32_t y, const bool (&fade)[3]) {
  // No bounds are checked: the pixel needs a neighbour on all four sides, which Blur and Rise
  // ensure by leaving out the rectangle's border.
  const Rgb5 l = Decode(lk.Row(y)[x - 1]), r = Decode(lk.Row(y)[x + 1]);
  const Rgb5 u = Decode(lk.Row(y - 1)[x]), d = Decode(lk.Row(y + 1)[x]);
  Rgb5 v;
  for (int i = 0; i < 3; ++i) {
    // The sum is at most 4 * 31 = 124, so the result fits five bits. It rounds down: 10, 11, 11
    // and 11 add up to 43 and give 10.
    v.c[i] = (l.c[i] + r.c[i] + u.c[i] + d.c[i]) >> 2;
    if (fade[i] && v.c[i] > 0) --v.c[i];
  }
  return Encode(v);
}

int32_t Noise(const bool (&chosen)[3], int32_t shift, int32_t x, int32_t y, int32_t w, int32_t h) {
  Locked16 lk;
  if (!lk.Ok()) return 0;
  const Box b = ClipBox(lk.Surface(), x, y, w, h);
  // A shift of 5 already turns a noise value of 1 into 32, more than a channel can hold, so larger
  // shifts would add nothing.
  const int32_t sh = std::clamp(shift, 0, 5);
  for (int32_t yy = b.t; yy < b.b; ++yy) {
    uint16_t* row = lk.Row(yy);
    for (int32_t xx = b.l; xx < b.r; ++xx) {
      // One value is drawn for each pixel and shared by its chosen channels. With shift 2 a noise
      // value of 3 adds 12, so a channel at 25 stops at 31.
      const int32_t add = NextNoise() << sh;
      Rgb5 v = Decode(row[xx]);
      for (int i = 0; i < 3; ++i)
        if (chosen[i]) v.c[i] = std::min(31, v.c[i] + add);
      row[xx] = Encode(v);
    }
  }
  return 1;
}

// A rectangle less than three pixels wide or high has no inner pixels: nothing changes, but the
// result is still 1.
int32_t Blur(const bool (&fade)[3], int32_t x, int32_t y, int32_t w, int32_t h) {
  Locked16 lk;
  if (!lk.Ok()) return 0;
  const Box b = ClipBox(lk.Surface(), x, y, w, h);
  // Inner pixels only, so every neighbour lies in the rectangle. In place:
  // left and upper neighbours are already blurred.
  for (int32_t yy = b.t + 1; yy < b.b - 1; ++yy)
    for (int32_t xx = b.l + 1; xx < b.r - 1; ++xx) lk.Row(yy)[xx] = NeighbourAverage(lk, xx, yy, fade);
  return 1;
}

int32_t Rise(const bool (&fade)[3], int32_t x, int32_t y, int32_t w, int32_t h) {
  Locked16 lk;
  if (!lk.Ok()) return 0;
  const Box b = ClipBox(lk.Surface(), x, y, w, h);
  // A run of pixels moves up unchanged until the run counter passes the next
  // noise value; that pixel moves up as its neighbours' average.
  int32_t run = 0;
  // Rows go from top to bottom, so each row is read before the next pass writes over it, and the
  // picture climbs one row per call.
  for (int32_t yy = b.t + 1; yy < b.b - 1; ++yy)
    for (int32_t xx = b.l + 1; xx < b.r - 1; ++xx) {
      ++run;
      // A fresh noise value is drawn for each pixel. If they were all 3, three pixels would move
      // unchanged (runs 1, 2, 3) and the fourth would be averaged and reset the run.
      if (run > NextNoise()) {
        lk.Row(yy - 1)[xx] = NeighbourAverage(lk, xx, yy, fade);
        run = 0;
      } else {
        lk.Row(yy - 1)[xx] = lk.Row(yy)[xx];
      }
    }
  return 1;
}

// Enlarges into draw object 0 first and then draws that back, because enlarging in place would
// overwrite source pixels not yet read.
int32_t Zoom(int32_t factor, int32_t x, int32_t y, int32_t w, int32_t h, int32_t dots) {
  host::Surface* buffer = DrawObjectTable[0].surface.get();
  Box b;
  {
    // This lock lives only in the inner block, so the back buffer is unlocked again before
    // BltObject draws on it.
    Locked16 lk;
    if (!lk.Ok()) return 0;
    if (!buffer || host::BytesPerPixel(buffer->Format()) != 2) return 0;
    b = ClipBox(lk.Surface(), x, y, w, h);
    // The enlarged picture has to fit the buffer object.
    b.r = std::min<int32_t>(b.r, b.l + buffer->Width() / factor);
    // For example, a buffer object 480 pixels high holds 480 / 4 = 120 source rows at factor 4.
    b.b = std::min<int32_t>(b.b, b.t + buffer->Height() / factor);
    if (b.Empty()) return 1;
    void* bits = nullptr;
    int32_t pitch = 0;
    if (buffer->Lock(&bits, &pitch) != host::DD_OK) return 0;
    // Dots: a pixel of half the pitch's size in the corner of its cell.
    const int32_t dot = dots ? factor / 2 : factor;
    // With dots and factor 4, dot is 2: each source pixel fills 2 by 2 of its 4 by 4 cell and the
    // other twelve pixels become 0.
    for (int32_t sy = b.t; sy < b.b; ++sy) {
      const uint16_t* src = lk.Row(sy);
      for (int32_t k = 0; k < factor; ++k) {
        uint16_t* out = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(bits) +
                                                    int64_t((sy - b.t) * factor + k) * pitch);
        for (int32_t sx = b.l; sx < b.r; ++sx)
          for (int32_t j = 0; j < factor; ++j)
            out[(sx - b.l) * factor + j] = (k < dot && j < dot) ? src[sx] : 0;
      }
    }
    buffer->Unlock();
  }
  // The copy starts at the box's own corner, so the enlarged picture reaches to the right and down
  // beyond the box it was read from.
  BltObject(b.l, b.t, 0, 0, 0, (b.r - b.l) * factor, (b.b - b.t) * factor);
  return 1;
}

// ---- GDI-style drawing on the back buffer ----

struct Painter {
  // Target is taken when the Painter is made, so each drawing call makes its own rather than
  // keeping one.
  host::Surface* s = Target;
  Box clip{};
  Painter() {
    // This rectangle reaches about a thousand million pixels each way, so only clipRect and the
    // surface limit the clip.
    if (s) clip = ClipBox(*s, INT32_MIN / 2, INT32_MIN / 2, INT32_MAX, INT32_MAX);
  }
  // Callers test this before Pixel, which reads the surface's format and so needs a target.
  bool Ok() const { return s && !clip.Empty() && !s->IsLost(); }
  void Put(int64_t x, int64_t y, uint32_t pixel) const {
    // Each pixel is tested here, so the shapes may pass coordinates far outside the surface.
    if (x < clip.l || x >= clip.r || y < clip.t || y >= clip.b) return;
    s->PutRaw(int32_t(x), int32_t(y), pixel);
  }
  uint32_t Pixel(uint32_t colorRef) const { return host::ColorRefToPixel(s->Format(), colorRef); }
};

// A pen of width w (0 counts as 1) laid down as a round stamp; wider pens
// than any drawing needs are held to 256 pixels.
void Stamp(const Painter& p, int64_t x, int64_t y, int32_t width, uint32_t pixel) {
  if (width <= 1) {
    p.Put(x, y, pixel);
    return;
  }
  const int32_t w = std::min(width, 256);
  const int64_t r2 = int64_t(w) * w;  // (2 * radius)^2 with radius w / 2
  // The stamp covers offsets lo to hi - 1: width 5 gives -2 to 2, width 4 gives -2 to 1.
  const int64_t lo = -(w / 2), hi = lo + w;
  // The offsets are cut to the clip before the loops, so a wide pen outside the surface costs
  // almost nothing.
  const int64_t y0 = std::max(lo, p.clip.t - y), y1 = std::min(hi, p.clip.b - y);
  const int64_t x0 = std::max(lo, p.clip.l - x), x1 = std::min(hi, p.clip.r - x);
  for (int64_t dy = y0; dy < y1; ++dy)
    for (int64_t dx = x0; dx < x1; ++dx) {
      // Distances are doubled to stay whole numbers, and an even width gets its centre between two
      // pixels. For width 4, ex runs -3, -1, 1, 3 and r2 is 16: a corner gives 9 + 9 = 18 and is
      // left out, its neighbour 9 + 1 = 10 is drawn.
      const int64_t ex = 2 * dx + 1 - (w & 1), ey = 2 * dy + 1 - (w & 1);
      if (ex * ex + ey * ey <= r2) p.Put(x + dx, y + dy, pixel);
    }
}

// Cuts a long line to the clip (grown by the pen) so that it is not walked
// far outside; false when nothing of it is left.
bool CutToClip(const Painter& p, int64_t& x1, int64_t& y1, int64_t& x2, int64_t& y2, int32_t width) {
  // The margin is the whole pen width and a little more, though a stamp reaches only about half as
  // far, so cut ends stay out of sight.
  const double grow = double(std::min(std::max(width, 1), 256)) + 2.0;
  const double lo[2] = {p.clip.l - grow, p.clip.t - grow}, hi[2] = {p.clip.r + grow, p.clip.b + grow};
  const double a[2] = {double(x1), double(y1)}, d[2] = {double(x2 - x1), double(y2 - y1)};
  double t0 = 0.0, t1 = 1.0;
  for (int k = 0; k < 2; ++k) {
    // A line parallel to this pair of sides never crosses them: it is either outside altogether or
    // not limited by them.
    if (d[k] == 0.0) {
      if (a[k] < lo[k] || a[k] > hi[k]) return false;
      continue;
    }
    // t runs from 0 at the start of the line to 1 at its end, and each axis narrows the visible
    // span. A flat line from x = 0 to 100000 with a clip of 0 to 640 and a thin pen has hi = 643,
    // so t1 = 0.00643 and x2 = 643.
    double ta = (lo[k] - a[k]) / d[k], tb = (hi[k] - a[k]) / d[k];
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
  }
  if (t0 > t1) return false;
  const bool keepEnd = t1 >= 1.0;
  x1 = std::llround(a[0] + t0 * d[0]);
  y1 = std::llround(a[1] + t0 * d[1]);
  if (!keepEnd) {
    x2 = std::llround(a[0] + t1 * d[0]);
    y2 = std::llround(a[1] + t1 * d[1]);
  }
  return true;
}

// Bresenham; the last point is left out for a thin pen, as LineTo does.
void Segment(const Painter& p, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int32_t width, uint32_t pixel) {
  // Lines of up to 16384 pixels along each axis are walked whole, and Put drops what lies outside.
  constexpr int64_t kLong = int64_t(1) << 14;
  if (std::llabs(x2 - x1) > kLong || std::llabs(y2 - y1) > kLong) {
    if (!CutToClip(p, x1, y1, x2, y2, width)) return;
  }
  const int64_t dx = std::llabs(x2 - x1), dy = -std::llabs(y2 - y1);
  const int64_t sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  // err weighs the steps in x against those in y, with dy kept negative. From (0,0) to (3,1) err
  // starts at 3 - 1 = 2 and the walk visits (0,0), (1,0), (2,1) and (3,1).
  int64_t err = dx + dy, x = x1, y = y1;
  for (;;) {
    const bool last = x == x2 && y == y2;
    if (!last || width > 1) Stamp(p, x, y, width, pixel);
    if (last) break;
    const int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

// Fewer than two points draw nothing, and a thin pen leaves out the very last point, so GdiBezier
// stamps it afterwards.
void Polyline(const Painter& p, const std::vector<std::pair<double, double>>& pts, int32_t width, uint32_t pixel) {
  for (size_t i = 1; i < pts.size(); ++i)
    Segment(p, std::llround(pts[i - 1].first), std::llround(pts[i - 1].second), std::llround(pts[i].first),
            std::llround(pts[i].second), width, pixel);
}

// Both sets of diagonals repeat every eight pixels and are tied to the surface, not to the shape,
// so the pattern lines up between polygons. (3,5) lies on one because 3 + 5 = 8; (2,1) gives 3 and
// 1 and lies on none.
bool DiagonalCross(int64_t x, int64_t y) { return ((x + y) & 7) == 0 || ((x - y) & 7) == 0; }

}  // namespace

int32_t NoiseChannels16(int32_t red, int32_t green, int32_t blue, int32_t shift, int32_t x, int32_t y,
                        int32_t width, int32_t height) {
  const bool chosen[3] = {red != 0, green != 0, blue != 0};
  return Noise(chosen, shift, x, y, width, height);
}

int32_t Noise16(int32_t shift, int32_t x, int32_t y, int32_t width, int32_t height) {
  const bool all[3] = {true, true, true};
  return Noise(all, shift, x, y, width, height);
}

int32_t CircleMosaic16(int32_t cx, int32_t cy, int32_t radius, int32_t block) {
  Locked16 lk;
  if (!lk.Ok()) return 0;
  if (radius <= 0) return 1;
  // A block size below 1 would keep the loops from advancing, so it counts as 1.
  const int64_t n = std::max(block, 1);
  const Box b = ClipBox(lk.Surface(), int64_t(cx) - radius, int64_t(cy) - radius, 2 * int64_t(radius) + 1,
                        2 * int64_t(radius) + 1);
  const double rr = double(radius);
  for (int64_t by = b.t; by < b.b; by += n)
    for (int64_t bx = b.l; bx < b.r; bx += n) {
      // Each block takes the colour of its upper left pixel, even when that pixel lies outside the
      // circle. The grid starts at the clipped box, so a circle cut off at the left or top has its
      // blocks counted from that edge.
      const uint16_t corner = lk.Row(int32_t(by))[bx];
      for (int64_t y = by; y < std::min<int64_t>(by + n, b.b); ++y)
        for (int64_t x = bx; x < std::min<int64_t>(bx + n, b.r); ++x) {
          const double dx = double(x - cx), dy = double(y - cy);
          // The distance is compared strictly: with radius 5 a pixel exactly 5 away keeps its
          // colour.
          if (std::sqrt(dx * dx + dy * dy) < rr) lk.Row(int32_t(y))[x] = corner;
        }
    }
  return 1;
}

int32_t Zoom4x16(int32_t x, int32_t y, int32_t width, int32_t height, int32_t dots) {
  return Zoom(4, x, y, width, height, dots);
}

int32_t Zoom2x16(int32_t x, int32_t y, int32_t width, int32_t height, int32_t dots) {
  return Zoom(2, x, y, width, height, dots);
}

int32_t BlurFade16(int32_t red, int32_t green, int32_t blue, int32_t x, int32_t y, int32_t width, int32_t height) {
  const bool fade[3] = {red != 0, green != 0, blue != 0};
  return Blur(fade, x, y, width, height);
}

int32_t Blur16(int32_t x, int32_t y, int32_t width, int32_t height) {
  const bool none[3] = {false, false, false};
  return Blur(none, x, y, width, height);
}

int32_t RiseFade16(int32_t red, int32_t green, int32_t blue, int32_t x, int32_t y, int32_t width, int32_t height) {
  const bool fade[3] = {red != 0, green != 0, blue != 0};
  return Rise(fade, x, y, width, height);
}

int32_t Rise16(int32_t x, int32_t y, int32_t width, int32_t height) {
  const bool none[3] = {false, false, false};
  return Rise(none, x, y, width, height);
}

void GdiBezier(const std::vector<GdiPoint>& points, uint32_t color, int32_t width) {
  const Painter p;
  if (!p.Ok() || points.size() < 4) return;
  const uint32_t pixel = p.Pixel(color);
  std::vector<std::pair<double, double>> line;
  // Each curve starts at the end point of the one before, so 4 points make one curve and 7 make
  // two; points left over that complete no curve are ignored.
  for (size_t i = 0; i + 3 < points.size(); i += 3) {
    const GdiPoint* c = &points[i];
    // Enough steps that neighbouring samples lie about two pixels apart.
    double length = 0;
    // The control polygon is never shorter than the curve, so this length errs toward more steps:
    // 200 pixels give 100 steps, within limits of 1 and 1024.
    for (int k = 0; k < 3; ++k) length += std::hypot(double(c[k + 1].x) - c[k].x, double(c[k + 1].y) - c[k].y);
    const int steps = int(std::clamp(length / 2.0, 1.0, 1024.0));
    // Later curves skip their first sample, which is the last one of the curve before.
    for (int s = (i == 0 ? 0 : 1); s <= steps; ++s) {
      const double t = double(s) / steps, u = 1.0 - t;
      const double a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
      line.emplace_back(a * c[0].x + b * c[1].x + d * c[2].x + e * c[3].x,
                        a * c[0].y + b * c[1].y + d * c[2].y + e * c[3].y);
    }
  }
  // At least one curve was sampled, so `line` is not empty and line.back() below is valid.
  Polyline(p, line, width, pixel);
  // PolyBezier draws the end point too.
  Stamp(p, std::llround(line.back().first), std::llround(line.back().second), width, pixel);
}

// Right and bottom are exclusive, as in GDI: from 10 to 20 the brush fills 10 to 19 and the
// outline runs along 10 and 19. The outline is drawn last and covers the edge of the fill.
void GdiRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t brushColor,
                  uint32_t penColor, int32_t width) {
  const Painter p;
  if (!p.Ok() || right <= left || bottom <= top) return;
  const uint32_t brush = p.Pixel(brushColor), pen = p.Pixel(penColor);
  const int64_t l = std::max<int64_t>(left, p.clip.l), r = std::min<int64_t>(right, p.clip.r);
  for (int64_t y = std::max<int64_t>(top, p.clip.t); y < std::min<int64_t>(bottom, p.clip.b); ++y)
    for (int64_t x = l; x < r; ++x) p.Put(x, y, brush);
  const int64_t x2 = int64_t(right) - 1, y2 = int64_t(bottom) - 1;
  // Each side starts where the one before ended, so the end point that a thin pen leaves out is
  // drawn by the next side and no corner is missing.
  Segment(p, left, top, x2, top, width, pen);
  Segment(p, x2, top, x2, y2, width, pen);
  Segment(p, x2, y2, left, y2, width, pen);
  Segment(p, left, y2, left, top, width, pen);
}

void GdiPolygon(const std::vector<GdiPoint>& points, uint32_t penColor, int32_t width, int32_t fill,
                uint32_t background) {
  const Painter p;
  if (!p.Ok() || points.size() < 2) return;
  const uint32_t pen = p.Pixel(penColor), back = p.Pixel(background);
  // Fill 0 draws the outline only, 2 only the diagonal pattern in the pen colour, and other values
  // also put the background colour between the diagonals.
  if (fill != 0 && points.size() >= 3) {
    // Alternate fill: pixel centres between an odd number of edges.
    for (int64_t y = p.clip.t; y < p.clip.b; ++y) {
      const double cy = double(y) + 0.5;
      std::vector<double> xs;
      for (size_t i = 0; i < points.size(); ++i) {
        const GdiPoint& a = points[i];
        const GdiPoint& b = points[(i + 1) % points.size()];
        // An edge counts only when its ends lie on different sides of the row's centre. Horizontal
        // edges therefore drop out, and the division below never meets a height of 0.
        if ((a.y <= cy) == (b.y <= cy)) continue;
        xs.push_back(a.x + (cy - a.y) * (double(b.x) - a.x) / (double(b.y) - a.y));
      }
      // In order from left to right, crossings 0 and 1 bound the first inside span, 2 and 3 the
      // next.
      std::sort(xs.begin(), xs.end());
      for (size_t k = 0; k + 1 < xs.size(); k += 2) {
        // Gives the first pixel whose centre is at or right of the crossing. Crossings at 2.3 and
        // 5.7 give x0 = 2 and x1 = 6, so pixels 2 to 5 are filled.
        const int64_t x0 = std::max<int64_t>(p.clip.l, int64_t(std::ceil(xs[k] - 0.5)));
        const int64_t x1 = std::min<int64_t>(p.clip.r, int64_t(std::ceil(xs[k + 1] - 0.5)));
        for (int64_t x = x0; x < x1; ++x) {
          if (DiagonalCross(x, y))
            p.Put(x, y, pen);
          else if (fill != 2)
            p.Put(x, y, back);
        }
      }
    }
  }
  // Drawn after the fill so that it lies on top; the remainder in the index joins the last point
  // to the first.
  for (size_t i = 0; i < points.size(); ++i) {
    const GdiPoint& a = points[i];
    const GdiPoint& b = points[(i + 1) % points.size()];
    Segment(p, a.x, a.y, b.x, b.y, width, pen);
  }
}

void GdiLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color, int32_t width) {
  const Painter p;
  if (!p.Ok()) return;
  Segment(p, x1, y1, x2, y2, width, p.Pixel(color));
}

void GdiPixel(int32_t x, int32_t y, uint32_t color) {
  const Painter p;
  if (!p.Ok()) return;
  p.Put(x, y, p.Pixel(color));
}

// On failure the colours are 0, the same as black, so only the result tells the two apart. Each of
// the three pointers may be null.
int32_t GdiGetPixel(int32_t x, int32_t y, uint8_t* red, uint8_t* green, uint8_t* blue) {
  uint32_t c = host::CLR_INVALID;
  if (host::Surface* s = Target) c = host::GdiGetPixel(*s, x, y);
  const bool ok = c != host::CLR_INVALID;
  // A COLORREF holds red in its lowest byte, then green, then blue.
  if (red) *red = ok ? uint8_t(c) : 0;
  if (green) *green = ok ? uint8_t(c >> 8) : 0;
  if (blue) *blue = ok ? uint8_t(c >> 16) : 0;
  return ok ? 1 : 0;
}

void InvertRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const Painter p;
  if (!p.Ok()) return;
  const host::PixelFormatDesc d = host::Describe(p.s->Format());
  // Flips the colour bits only and leaves the rest of the pixel as it was, so inverting the same
  // rectangle twice restores it.
  const uint32_t mask = d.redMask | d.greenMask | d.blueMask;
  const Box b = ClipBox(*p.s, left, top, int64_t(right) - left, int64_t(bottom) - top);
  for (int32_t y = b.t; y < b.b; ++y)
    for (int32_t x = b.l; x < b.r; ++x) p.s->PutRaw(x, y, p.s->GetRaw(x, y) ^ mask);
}

// The arguments must match the format, as for printf. Output longer than 255 bytes is cut off, and
// a null format draws nothing.
void TextOutFormat(int32_t x, int32_t y, const char* format, ...) {
  if (!format) return;
  char buffer[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  TextOut(x, y, buffer);
}

void TextOut(int32_t x, int32_t y, const std::string& textSjis) {
  host::Surface* back = BackBuffer();
  if (!back) return;
  host::LogFont d;
  d.height = 12;
  d.weight = 400;
  d.charSet = 128;
  const std::string face = host::Utf8ToSjis("標準ゴシック");
  std::snprintf(d.faceName, sizeof d.faceName, "%s", face.c_str());
  // Declared before the text context, so the context that has the font selected is destroyed
  // first.
  host::FontPtr font = host::CreateFontIndirect(d);
  if (!font) return;
  host::TextContext dc(back);
  dc.SelectFont(font.get());
  dc.SetTextColor(0xFFFFFF);
  // In COLORREF order the high byte is blue, which makes this white text on dark blue. OPAQUE
  // fills in the background so the text stays readable on any picture.
  dc.SetBkColor(0x800000);
  dc.SetBkMode(host::OPAQUE);
  dc.TextOut(x, y, textSjis);
}

namespace {
// Owned here and kept between calls, so that settings made on the context last until the release
// or a change of back buffer.
std::unique_ptr<host::TextContext> screenDC;
}  // namespace

// Makes a new context when the back buffer has become another surface. The pointer stays owned
// here and must not be used after ReleaseScreenDC or such a change.
host::TextContext* GetScreenDC() {
  host::Surface* back = BackBuffer();
  if (!back) return nullptr;
  if (!screenDC || screenDC->Target() != back) screenDC = std::make_unique<host::TextContext>(back);
  return screenDC.get();
}

void ReleaseScreenDC() { screenDC.reset(); }

int32_t GetScanLine() { return 0; }

namespace {

// Loads (or reloads into `slot`) a picture as kind 2 without a colour key,
// leaving the load settings as they were.
int32_t LoadUnkeyed(const std::string& nameSjis, int32_t slot) {
  // These settings are shared by other loads, so they are saved, cleared for this one and put back
  // afterwards whatever its result.
  const uint32_t key = LoadColorKey;
  const int32_t corner = LoadKeyFromCorner;
  LoadColorKey = 0;
  LoadKeyFromCorner = 0;
  const int32_t r = slot > 0 ? SwapObject(nameSjis, slot, 2) : LoadObject(nameSjis, 2);
  LoadColorKey = key;
  LoadKeyFromCorner = corner;
  return r;
}

// A slot of 0 means that no picture has been loaded for it yet.
struct AlternatePair {
  int32_t slots[2] = {0, 0};
  int32_t enabled = 0;
  int32_t flip = 0;
};
AlternatePair alternate;

}  // namespace

int32_t LoadPlain(const std::string& nameSjis) { return LoadUnkeyed(nameSjis, 0); }

int32_t LoadAlternatePair(const std::string& firstSjis, const std::string& secondSjis, int32_t enable) {
  const std::string* names[2] = {&firstSjis, &secondSjis};
  for (int i = 0; i < 2; ++i) {
    const int32_t slot = alternate.slots[i];
    const int32_t r = LoadUnkeyed(*names[i], slot);
    // A slot once obtained is kept and reloaded on later calls. A failed first load leaves 0, so
    // the next call asks for a new slot again.
    if (slot <= 0) alternate.slots[i] = r > 0 ? r : 0;
  }
  alternate.enabled = enable;
  return alternate.slots[0] > 0 && alternate.slots[1] > 0 ? 1 : 0;
}

// Returns the index for AlternateSlot: 1, 0, 1 and so on, as flip starts at 0. While the pair is
// disabled the result is 0 and flip keeps its place.
int32_t ToggleAlternate() {
  if (!alternate.enabled) return 0;
  alternate.flip ^= 1;
  return alternate.flip;
}

int32_t AlternateSlot(int32_t which) { return which == 0 || which == 1 ? alternate.slots[which] : 0; }

// Begins at step 1 going up, whereas ClearTransition begins at step 10 going down.
void SetTransition() {
  TransitionStep = 1;
  TransitionDirection = 1;
}

void ClearTransition() {
  TransitionStep = 10;
  TransitionDirection = -1;
}

// ---- The clip-rectangle wipe ----

namespace {

int32_t* Clip() { return State.clipRect; }
// Indexes into clipRect and into the saved copy, which share the order left, top, right, bottom.
enum { L = 0, T = 1, R = 2, B = 3 };

// Moves edge `e` toward `goal` by `step`; true once it is there.
bool MoveEdge(int32_t e, int64_t goal, int64_t step) {
  // The edge moves either way and stops at the goal without passing it: from 10 toward 0 by 4 it
  // goes 6, 2, 0.
  int64_t v = Clip()[e];
  if (v < goal)
    v = std::min(goal, v + step);
  else if (v > goal)
    v = std::max(goal, v - step);
  Clip()[e] = int32_t(v);
  return v == goal;
}

}  // namespace

int32_t StartWipe(int32_t type, int32_t closing, float speed, int32_t band) {
  WipeState& w = WipeNow;
  // A wipe under way is not interrupted: the call returns 0 and changes nothing, as it does for a
  // type outside 0 to 9.
  if (w.phase > 0) return 0;
  if (type < 0 || type > 9) return 0;
  // After a closed wipe the clip is empty. The full rectangle must come back first, or the empty
  // one would be saved on the next line and the wipe would have nothing to open to.
  if (w.phase == -1) std::copy(w.saved, w.saved + 4, Clip());
  std::copy(Clip(), Clip() + 4, w.saved);
  // Type 0 picks one of the nine at random; from here on the type is 1 to 9.
  if (type == 0) type = host::rand() % 9 + 1;
  w.type = type;
  w.closing = closing ? 1 : 0;
  w.speed = speed;
  w.band = band;
  // Closing starts from the full rectangle, so the clip stays as it is; only an opening has to
  // collapse it first.
  if (closing) {
    w.phase = 2;
    return 1;
  }
  w.phase = 1;
  const int64_t cx = (int64_t(w.saved[L]) + w.saved[R]) / 2, cy = (int64_t(w.saved[T]) + w.saved[B]) / 2;
  // Used by types 8 and 9 for the line they start from. With a clip from 0 to 640 and a band of
  // 100, cx is 320, half is 50, and the line runs from 270 to 370.
  const int64_t half = std::max<int64_t>(0, band) / 2;
  int32_t* c = Clip();
  // Each case collapses the clip onto the edge or the centre that it opens from: in type 1 the top
  // meets the bottom, so the picture opens upward.
  switch (type) {
    case 1: c[T] = c[B]; break;
    case 2: c[B] = c[T]; break;
    case 3: c[L] = c[R]; break;
    case 4: c[R] = c[L]; break;
    case 5: c[T] = c[B] = int32_t(cy); break;
    case 6: c[L] = c[R] = int32_t(cx); break;
    case 7:
      c[T] = c[B] = int32_t(cy);
      c[L] = c[R] = int32_t(cx);
      break;
    case 8:
      c[T] = c[B] = int32_t(cy);
      c[L] = int32_t(std::max<int64_t>(w.saved[L], cx - half));
      c[R] = int32_t(std::min<int64_t>(w.saved[R], cx + half));
      break;
    case 9:
      c[L] = c[R] = int32_t(cx);
      c[T] = int32_t(std::max<int64_t>(w.saved[T], cy - half));
      c[B] = int32_t(std::min<int64_t>(w.saved[B], cy + half));
      break;
  }
  return 1;
}

// Returns the phase after this step: above 0 while running, 0 once open and -1 once closed.
// Without a running wipe the clip stays untouched.
int32_t Wipe(float frameFactor) {
  WipeState& w = WipeNow;
  if (w.phase <= 0) return w.phase;
  // At least a pixel a frame, so every wipe ends.
  const double moved = double(w.speed) * double(frameFactor);
  // Speed 4 with a frame factor of 1.5 gives 6 + 1 = 7 pixels. The range test also fails for NaN,
  // so a value that could not be converted counts as 0 and the step is 1.
  const int64_t step = std::max<int64_t>(1, (moved > -1e15 && moved < 1e15 ? int64_t(moved) : 0) + 1);
  const int32_t* s = w.saved;
  const int64_t cx = (int64_t(s[L]) + s[R]) / 2, cy = (int64_t(s[T]) + s[B]) / 2;
  bool done = false;
  if (w.phase == 1) {
    switch (w.type) {
      case 1: done = MoveEdge(T, s[T], step); break;
      case 2: done = MoveEdge(B, s[B], step); break;
      case 3: done = MoveEdge(L, s[L], step); break;
      case 4: done = MoveEdge(R, s[R], step); break;
      // The single & is needed: && would skip the second edge until the first had arrived, and the
      // two would no longer move together.
      case 5: done = MoveEdge(T, s[T], step) & MoveEdge(B, s[B], step); break;
      case 6: done = MoveEdge(L, s[L], step) & MoveEdge(R, s[R], step); break;
      case 7:
        done = MoveEdge(T, s[T], step) & MoveEdge(B, s[B], step) & MoveEdge(L, s[L], step) &
               MoveEdge(R, s[R], step);
        break;
      case 8:  // the line first widens, then opens up and down
        if (MoveEdge(L, s[L], step) & MoveEdge(R, s[R], step))
          done = MoveEdge(T, s[T], step) & MoveEdge(B, s[B], step);
        break;
      case 9:
        if (MoveEdge(T, s[T], step) & MoveEdge(B, s[B], step))
          done = MoveEdge(L, s[L], step) & MoveEdge(R, s[R], step);
        break;
      default: done = true;
    }
    if (done) w.phase = 0;
    return w.phase;
  }
  // Closing runs the opening backwards, ending with nothing shown.
  int32_t* c = Clip();
  switch (w.type) {
    // The goal is the opposite edge, which stays still, so the clip ends with no height, or no
    // width in types 3 and 4.
    case 1: done = MoveEdge(T, c[B], step); break;
    case 2: done = MoveEdge(B, c[T], step); break;
    case 3: done = MoveEdge(L, c[R], step); break;
    case 4: done = MoveEdge(R, c[L], step); break;
    case 5: done = MoveEdge(T, cy, step) & MoveEdge(B, cy, step); break;
    case 6: done = MoveEdge(L, cx, step) & MoveEdge(R, cx, step); break;
    case 7: done = MoveEdge(T, cy, step) & MoveEdge(B, cy, step) & MoveEdge(L, cx, step) & MoveEdge(R, cx, step); break;
    case 8:
      // The height folds onto the centre line first, and only then does the line shrink to a
      // point; the starting band plays no part here.
      if (MoveEdge(T, cy, step) & MoveEdge(B, cy, step)) done = MoveEdge(L, cx, step) & MoveEdge(R, cx, step);
      break;
    case 9:
      if (MoveEdge(L, cx, step) & MoveEdge(R, cx, step)) done = MoveEdge(T, cy, step) & MoveEdge(B, cy, step);
      break;
    default: done = true;
  }
  // w.saved still holds the full rectangle, which the next StartWipe puts back.
  if (done) w.phase = -1;
  return w.phase;
}

// Reaches the end state of a closing wipe at once, with an empty clip and phase -1, so a later
// StartWipe can open to the saved rectangle.
void CloseWipe() {
  WipeState& w = WipeNow;
  std::copy(Clip(), Clip() + 4, w.saved);
  Clip()[R] = Clip()[L];
  Clip()[B] = Clip()[T];
  w.phase = -1;
}

namespace test {
// Puts this module's own state back to its starting values, so one test does not depend on
// another. State.clipRect is not touched, and the alternate pair's slots are forgotten without
// freeing their pictures.
void ResetBackbufferEffects() {
  noiseIndex = 0;
  WipeNow = WipeState{};
  alternate = AlternatePair{};
  screenDC.reset();
  TransitionStep = TransitionDirection = 0;
}
}  // namespace test

}  // namespace kaDraw
