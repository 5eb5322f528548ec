#include "runtime/platform/primitives.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "runtime/platform/screen.h"

namespace kaDraw {
namespace {

// Valid from a successful lock until the caller unlocks.
struct LockedScreen {
  host::Surface* surface = nullptr;
  uint8_t* bits = nullptr;
  int32_t pitchBytes = 0;
  int32_t width = 0, height = 0;  // the locked surface's real size
} g_lock;

// Inside clipRect and inside the locked surface.
bool Inside(int64_t x, int64_t y) {
  const int32_t* c = State.clipRect;
  return x >= c[0] && x < c[2] && y >= c[1] && y < c[3] && x >= 0 && y >= 0 && x < g_lock.width &&
         y < g_lock.height && g_lock.bits;
}

template <typename Pixel>
Pixel* At(int64_t x, int64_t y) {
  return reinterpret_cast<Pixel*>(g_lock.bits + y * g_lock.pitchBytes) + x;
}

int32_t Lock(int bytesPerPixel) {
  host::Surface* s = Target;
  if (!s || host::BytesPerPixel(s->Format()) != bytesPerPixel) return 0;
  void* bits = nullptr;
  int32_t pitch = 0;
  if (s->Lock(&bits, &pitch) != host::DD_OK) return 0;
  g_lock = {s, static_cast<uint8_t*>(bits), pitch, s->Width(), s->Height()};
  return 1;
}

uint32_t Add(uint32_t p, uint32_t k) {
  const PixelFormatInfo& f = ScreenPixelFormat;
  auto ch = [&](uint32_t mask, uint32_t shift, uint32_t max) {
    const uint32_t v = ((p & mask) >> shift) + ((k & mask) >> shift);
    return std::min(v, max) << shift;
  };
  return ch(f.redMask, f.redShift, f.redMax) | ch(f.greenMask, f.greenShift, f.greenMax) |
         ch(f.blueMask, f.blueShift, f.blueMax);
}

template <typename Pixel>
uint32_t AddPixelT(int32_t x, int32_t y, int32_t color) {
  // The caller has clip-tested; a point off the surface reads as black.
  const uint32_t p = (x >= 0 && y >= 0 && x < g_lock.width && y < g_lock.height && g_lock.bits)
                         ? uint32_t(*At<Pixel>(x, y))
                         : 0;
  return Add(p, ScaleColor(color));
}

template <typename Pixel>
int32_t PixelT(int32_t x, int32_t y, int32_t color) {
  if (!Inside(x, y)) return 0;
  *At<Pixel>(x, y) = Pixel(ScaleColor(color));
  return 1;
}

template <typename Pixel>
int32_t PixelAddT(int32_t x, int32_t y, int32_t color) {
  const int32_t* c = State.clipRect;
  if (!(x > c[0] && x < c[2] && y >= c[1] && y < c[3]) || !Inside(x, y) || !Inside(int64_t(x) - 1, y))
    return 0;
  *At<Pixel>(x, y) = Pixel(AddPixelT<Pixel>(x - 1, y, color));
  return 1;
}

template <typename Pixel>
int32_t PixelAddInPlaceT(int32_t x, int32_t y, int32_t color) {
  if (!Inside(x, y)) return 0;
  *At<Pixel>(x, y) = Pixel(AddPixelT<Pixel>(x, y, color));
  return 1;
}

// Floor and ceiling of n / d for d > 0.
__int128 FloorDiv(__int128 n, __int128 d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }
__int128 CeilDiv(__int128 n, __int128 d) { return -FloorDiv(-n, d); }

// The Bresenham walk of the lines; `plot` gets every point that lies in the
// visible window (clipRect within the locked surface). The walk starts at the
// first visible step with the error term it would have there, so the points
// are exactly those of the full walk, however far the endpoints lie.
template <typename Plot>
void Walk(int64_t x1, int64_t y1, int64_t x2, int64_t y2, Plot plot) {
  const int32_t* c = State.clipRect;
  const int64_t wl = std::max<int64_t>(c[0], 0), wt = std::max<int64_t>(c[1], 0);
  const int64_t wr = std::min<int64_t>(c[2], g_lock.width), wb = std::min<int64_t>(c[3], g_lock.height);
  if (!g_lock.bits || wl >= wr || wt >= wb) return;

  const int64_t dx = std::llabs(x2 - x1), dy = std::llabs(y2 - y1);
  const bool flat = dx > dy;
  // Flat lines start at the smaller x, the others at the smaller y (the
  // first endpoint when both y are equal).
  const bool swap = flat ? x2 < x1 : y2 < y1;
  const int64_t sx = swap ? x2 : x1, sy = swap ? y2 : y1, ex = swap ? x1 : x2, ey = swap ? y1 : y2;
  // Major axis a (one step per point), minor axis b (steps of `step`).
  const int64_t a0 = flat ? sx : sy, b0 = flat ? sy : sx;
  const int64_t major = flat ? dx : dy, minor = flat ? dy : dx;
  const int64_t step = flat ? (ey > sy ? 1 : -1) : (ex > sx ? 1 : -1);
  // A flat line has dx + 1 points; the others leave out the end with the
  // larger y, but a single point is drawn.
  const int64_t last = flat ? dx : std::max<int64_t>(dy - 1, 0);
  const int64_t aLo = flat ? wl : wt, aHi = flat ? wr : wb;  // [aLo, aHi)
  const int64_t bLo = flat ? wt : wl, bHi = flat ? wb : wr;  // [bLo, bHi)
  const int64_t e0 = major >> 1;

  // Point k lies at a0 + k, b0 + step * m(k), where m(k), the minor steps
  // taken so far, is ceil((k * minor - e0) / major): the error term stays in
  // [0, major) and loses `minor` per point.
  int64_t kLo = std::max<int64_t>(0, aLo - a0), kHi = std::min<int64_t>(last, aHi - 1 - a0);
  if (kLo > kHi) return;
  if (minor == 0) {
    if (b0 < bLo || b0 >= bHi) return;
  } else {
    int64_t mLo = step > 0 ? bLo - b0 : b0 - (bHi - 1);
    const int64_t mHi = step > 0 ? bHi - 1 - b0 : b0 - bLo;
    if (mHi < 0) return;
    mLo = std::max<int64_t>(mLo, 0);
    // First k with m(k) >= mLo, last k with m(k) <= mHi.
    if (mLo > 0) {
      const __int128 k = FloorDiv(__int128(mLo - 1) * major + e0, minor) + 1;
      if (k > kHi) return;
      kLo = std::max<int64_t>(kLo, int64_t(k));
    }
    const __int128 k = FloorDiv(__int128(mHi) * major + e0, minor);
    if (k < kLo) return;
    kHi = std::min<int64_t>(kHi, int64_t(k));
  }

  const int64_t m = major ? int64_t(CeilDiv(__int128(kLo) * minor - e0, major)) : 0;
  int64_t e = int64_t(__int128(e0) - __int128(kLo) * minor + __int128(m) * major);
  int64_t a = a0 + kLo, b = b0 + step * m;
  for (int64_t k = kLo;; ++k) {
    if (flat)
      plot(a, b);
    else
      plot(b, a);
    if (k == kHi) break;
    ++a;
    e -= minor;
    if (e < 0) {
      e += major;
      b += step;
    }
  }
}

template <typename Pixel>
int32_t LineT(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t color, int32_t clip) {
  // Unclipped lines are refused unless both ends are inside; every point then
  // lies in the box of its ends, so the walk skips none.
  if (!clip && (!Inside(x1, y1) || !Inside(x2, y2))) return 0;
  const Pixel value = Pixel(ScaleColor(color));
  Walk(x1, y1, x2, y2, [&](int64_t x, int64_t y) {
    if (Inside(x, y)) *At<Pixel>(x, y) = value;
  });
  return 1;
}

template <typename Pixel>
int32_t LineAddT(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t color) {
  Walk(x1, y1, x2, y2, [&](int64_t x, int64_t y) {
    if (Inside(x, y)) *At<Pixel>(x, y) = Pixel(AddPixelT<Pixel>(int32_t(x), int32_t(y), color));
  });
  return 1;
}

// The ellipse walk below runs v up from 0 and i down from R, keeping its
// error term, R² - i² + i + 2v - v², at 0 or more with i as large as allowed
// (i ≤ R). So i follows from v alone, and the walk can begin at any step.
int64_t EllipseI(int64_t R, int64_t v) {
  const __int128 k = __int128(R) * R + 2 * __int128(v) - __int128(v) * v;
  if (k < 0) return -1;
  int64_t i = int64_t(std::sqrt(double(k))) + 1;
  while (i > 0 && __int128(i) * i - i > k) --i;
  while (__int128(i + 1) * (i + 1) - (i + 1) <= k) ++i;
  return std::min(R, i);
}

int64_t EllipseError(int64_t R, int64_t i, int64_t v) {
  return int64_t(__int128(R) * R - __int128(i) * i + i + 2 * __int128(v) - __int128(v) * v);
}

struct Span {
  int64_t lo, hi;  // inclusive; empty when lo > hi
};

// Distances t >= 0 from c with c + t, or c - t, in [lo, hi).
std::array<Span, 2> Distances(int64_t c, int64_t lo, int64_t hi) {
  return {Span{std::max<int64_t>(lo - c, 0), hi - 1 - c}, Span{std::max<int64_t>(c - (hi - 1), 0), c - lo}};
}

// Steps v in [0, last] whose i lies in [lo, hi]; i falls as v grows.
Span StepsWithI(int64_t R, int64_t last, int64_t lo, int64_t hi) {
  if (lo > hi) return {1, 0};
  auto firstWith = [&](auto pred) {  // first v in [0, last + 1) with pred, else last + 1
    int64_t a = 0, b = last + 1;
    while (a < b) {
      const int64_t m = a + (b - a) / 2;
      if (pred(m)) b = m;
      else a = m + 1;
    }
    return a;
  };
  const int64_t from = firstWith([&](int64_t v) { return EllipseI(R, v) <= hi; });
  const int64_t to = firstWith([&](int64_t v) { return EllipseI(R, v) < lo; }) - 1;
  return {from, to};
}

// Values n >= 0 with floor(n * r / R) in [lo, hi] (lo >= 0).
Span ScaledFrom(int64_t r, int64_t R, int64_t lo, int64_t hi) {
  if (lo > hi) return {1, 0};
  const __int128 from = (__int128(lo) * R + r - 1) / r, to = ((__int128(hi) + 1) * R - 1) / r;
  constexpr int64_t kBig = int64_t(1) << 62;
  return {int64_t(std::min<__int128>(from, kBig)), int64_t(std::min<__int128>(to, kBig))};
}

Span Meet(Span a, Span b) { return {std::max(a.lo, b.lo), std::min(a.hi, b.hi)}; }

template <typename Pixel>
int32_t EllipseT(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t color) {
  const int64_t cx = (int64_t(x1) + x2) / 2, cy = (int64_t(y1) + y2) / 2;
  int64_t rx = std::llabs(int64_t(x2) - x1) / 2, ry = std::llabs(int64_t(y2) - y1) / 2;
  if (cx + rx >= State.clipRect[2]) --rx;
  if (rx <= 0) return 0;
  if (cy + ry >= State.clipRect[3]) --ry;
  if (ry <= 0) return 0;
  const int32_t* c = State.clipRect;
  const int64_t wl = std::max<int64_t>(c[0], 0), wt = std::max<int64_t>(c[1], 0);
  const int64_t wr = std::min<int64_t>(c[2], g_lock.width), wb = std::min<int64_t>(c[3], g_lock.height);
  if (!g_lock.bits || wl >= wr || wt >= wb) return 1;

  const Pixel value = Pixel(ScaleColor(color));
  auto plot = [&](int64_t x, int64_t y) {
    if (Inside(x, y)) *At<Pixel>(x, y) = value;
  };
  const bool alongX = rx > ry;
  const int64_t R = alongX ? rx : ry, r = alongX ? ry : rx;
  // The walk ends once i < v.
  int64_t last = 0;
  for (int64_t hi = R; last < hi;) {
    const int64_t m = last + (hi - last + 1) / 2;
    if (EllipseI(R, m) >= m) last = m;
    else hi = m - 1;
  }
  // Every step draws the points (±i, ±b) and (±v, ±a) about the centre, the
  // first offset along R's axis; only steps with one of them in the visible
  // window are walked, so a huge ellipse costs no more than its visible arcs.
  const auto major = alongX ? Distances(cx, wl, wr) : Distances(cy, wt, wb);
  const auto minor = alongX ? Distances(cy, wt, wb) : Distances(cx, wl, wr);
  std::array<Span, 8> steps;
  size_t n = 0;
  for (const Span& along : major)
    for (const Span& across : minor) {
      // (±i, ±b): i in `along`, b = v·r/R in `across`.
      const Span scaled = ScaledFrom(r, R, across.lo, across.hi);
      steps[n++] = Meet(StepsWithI(R, last, along.lo, along.hi), scaled);
      // (±v, ±a): v in `along`, a = i·r/R in `across`.
      steps[n++] = Meet(along, StepsWithI(R, last, scaled.lo, std::min(scaled.hi, R)));
    }
  std::sort(steps.begin(), steps.end(), [](const Span& p, const Span& q) { return p.lo < q.lo; });
  int64_t done = -1;  // steps up to here are drawn
  for (Span s : steps) {
    s.lo = std::max(s.lo, done + 1);
    s.hi = std::min(s.hi, last);
    if (s.lo > s.hi) continue;
    int64_t v = s.lo, i = EllipseI(R, v), e = EllipseError(R, i, v);
    for (; v <= s.hi && i >= v;) {
      const int64_t a = i * r / R, b = v * r / R;
      if (alongX) {
        plot(cx + i, cy + b); plot(cx - i, cy + b); plot(cx + i, cy - b); plot(cx - i, cy - b);
        plot(cx + v, cy + a); plot(cx - v, cy + a); plot(cx + v, cy - a); plot(cx - v, cy - a);
      } else {
        plot(cx + a, cy + v); plot(cx - a, cy + v); plot(cx + a, cy - v); plot(cx - a, cy - v);
        plot(cx + b, cy + i); plot(cx - b, cy + i); plot(cx + b, cy - i); plot(cx - b, cy - i);
      }
      e += 1 - 2 * v;
      ++v;
      if (e < 0) {
        e += 2 * i - 2;
        --i;
      }
    }
    done = s.hi;
  }
  return 1;
}

}  // namespace

uint32_t ScaleColor(int32_t color) {
  const PixelFormatInfo& f = ScreenPixelFormat;
  const uint32_t c = uint32_t(color);
  const uint32_t r = (c & 0xFF) * (f.redMax + 1) / 256;
  const uint32_t g = ((c >> 8) & 0xFF) * (f.greenMax + 1) / 256;
  const uint32_t b = ((c >> 16) & 0xFF) * (f.blueMax + 1) / 256;
  return (r << f.redShift) | (g << f.greenShift) | (b << f.blueShift);
}

int32_t LockScreen32() { return Lock(4); }
int32_t LockScreen16() { return Lock(2); }

void UnlockScreen() {
  if (g_lock.surface) g_lock.surface->Unlock();
  g_lock = {};
}

int32_t Pixel32(int32_t x, int32_t y, int32_t c) { return PixelT<uint32_t>(x, y, c); }
int32_t Pixel16(int32_t x, int32_t y, int32_t c) { return PixelT<uint16_t>(x, y, c); }
uint32_t AddPixel32(int32_t x, int32_t y, int32_t c) { return AddPixelT<uint32_t>(x, y, c); }
uint32_t AddPixel16(int32_t x, int32_t y, int32_t c) { return AddPixelT<uint16_t>(x, y, c); }
int32_t PixelAdd32(int32_t x, int32_t y, int32_t c) { return PixelAddT<uint32_t>(x, y, c); }
int32_t PixelAdd16(int32_t x, int32_t y, int32_t c) { return PixelAddT<uint16_t>(x, y, c); }
int32_t PixelAddInPlace32(int32_t x, int32_t y, int32_t c) { return PixelAddInPlaceT<uint32_t>(x, y, c); }
int32_t PixelAddInPlace16(int32_t x, int32_t y, int32_t c) { return PixelAddInPlaceT<uint16_t>(x, y, c); }
int32_t Line32(int32_t a, int32_t b, int32_t c, int32_t d, int32_t col, int32_t clip) {
  return LineT<uint32_t>(a, b, c, d, col, clip);
}
int32_t Line16(int32_t a, int32_t b, int32_t c, int32_t d, int32_t col, int32_t clip) {
  return LineT<uint16_t>(a, b, c, d, col, clip);
}
int32_t LineAdd32(int32_t a, int32_t b, int32_t c, int32_t d, int32_t col) { return LineAddT<uint32_t>(a, b, c, d, col); }
int32_t LineAdd16(int32_t a, int32_t b, int32_t c, int32_t d, int32_t col) { return LineAddT<uint16_t>(a, b, c, d, col); }
int32_t Ellipse32(int32_t a, int32_t b, int32_t c, int32_t d, int32_t col) { return EllipseT<uint32_t>(a, b, c, d, col); }
int32_t Ellipse16(int32_t a, int32_t b, int32_t c, int32_t d, int32_t col) { return EllipseT<uint16_t>(a, b, c, d, col); }

}  // namespace kaDraw
