#include "runtime/platform/soft_blit.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

#include "host/core/random.h"
#include "host/video/surface.h"
#include "runtime/platform/blits.h"
#include "runtime/platform/image_objects.h"
#include "runtime/platform/screen.h"
#include "runtime/platform/soft_blit_frame.h"

namespace kaDraw {

namespace {

using namespace softblit;

// trunc(c * f) for every channel value, kept within a range where the sum
// with a channel still shows whether it left 0..max.
std::array<int32_t, 256> ScaledTable(float f) {
  std::array<int32_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    const double p = double(float(c)) * double(f);
    if (p >= 1e6)
      t[size_t(c)] = 1000000;
    else if (p <= -1e6 || std::isnan(p))
      t[size_t(c)] = -1000000;
    else
      t[size_t(c)] = int32_t(p);
  }
  return t;
}

inline uint32_t LimitSum(int32_t v, uint32_t max) { return uint32_t(v) > max ? max : uint32_t(v); }

// ---- Per-pixel operations (s is never 0 when they run) ----

struct AddOp {
  Channels ch;
  uint32_t operator()(uint32_t s, uint32_t d) const {
    const uint32_t r = std::min(((d >> ch.rs) & ch.rm) + ((s >> ch.rs) & ch.rm), ch.rm);
    const uint32_t g = std::min(((d >> ch.gs) & ch.gm) + ((s >> ch.gs) & ch.gm), ch.gm);
    const uint32_t b = std::min(((d >> ch.bs) & ch.bm) + ((s >> ch.bs) & ch.bm), ch.bm);
    return (r << ch.rs) | (g << ch.gs) | (b << ch.bs);
  }
};

#if defined(__SSE2__)
#define VELK_AVX2 __attribute__((target("avx2")))
bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// Byte-wise saturating adds, eight pixels a step, for rows of 16 pixels or
// more. The mask keeps the colour bytes, and the whole target pixel where
// the source pixel is 0 (transparent: it added nothing), in one AND instead
// of a select. Stores land on 32-byte boundaries but for the first and the
// last step, which are worked out from the untouched pixels before anything
// is stored: where they overlap the steps beside them, a pixel gets the same
// value twice.
VELK_AVX2 inline __m256i AddStep888(const uint32_t* s, const uint32_t* d) {
  const __m256i sp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
  const __m256i dp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
  const __m256i keep = _mm256_or_si256(_mm256_set1_epi32(0x00FFFFFF), _mm256_cmpeq_epi32(sp, _mm256_setzero_si256()));
  return _mm256_and_si256(_mm256_adds_epu8(dp, sp), keep);
}
VELK_AVX2 void AddRow888Wide(const uint32_t* s, uint32_t* d, int64_t n) {
  const __m256i head = AddStep888(s, d), tail = AddStep888(s + n - 8, d + n - 8);
  int64_t i = int64_t((32 - (reinterpret_cast<uintptr_t>(d) & 31)) & 31) / 4;
  if (i != 0) {
    const __m256i next = AddStep888(s + i, d + i);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), head);
    _mm256_store_si256(reinterpret_cast<__m256i*>(d + i), next);
    i += 8;
  }
  for (; i + 8 <= n; i += 8) _mm256_store_si256(reinterpret_cast<__m256i*>(d + i), AddStep888(s + i, d + i));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + n - 8), tail);
}

// All rows of a blit in one call; pitches in bytes.
VELK_AVX2 void AddRows888Wide(const uint8_t* s, int64_t sPitch, uint8_t* d, int64_t dPitch, int64_t w, int64_t h) {
  for (int64_t j = 0; j < h; ++j, s += sPitch, d += dPitch)
    AddRow888Wide(reinterpret_cast<const uint32_t*>(s), reinterpret_cast<uint32_t*>(d), w);
}
#endif

// 8-8-8 at 16/8/0: red and blue in one word, green in another, each lane
// saturated from its carry bit.
struct Add888Op {
  // A whole blit: rows of 16 pixels or more go eight pixels a step.
  bool Rows(const uint8_t* s, int64_t sPitch, uint8_t* d, int64_t dPitch, int64_t w, int64_t h) const {
#if defined(__SSE2__)
    if (w < 16 || !HasAvx2()) return false;
    AddRows888Wide(s, sPitch, d, dPitch, w, h);
    return true;
#else
    return false;
#endif
  }
  // A row at a time: byte-wise saturating adds, eight or four pixels a step.
  void Row(const uint32_t* s, uint32_t* d, int64_t n) const {
    int64_t i = 0;
#if defined(__SSE2__)
    if (n >= 16 && HasAvx2()) {
      AddRow888Wide(s, d, n);
      return;
    }
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
      const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      const __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
      const __m128i keep = _mm_or_si128(colour, _mm_cmpeq_epi32(sp, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_and_si128(_mm_adds_epu8(dp, sp), keep));
    }
#endif
    for (; i < n; ++i)
      if (s[i]) d[i] = (*this)(s[i], d[i]);
  }
  uint32_t operator()(uint32_t s, uint32_t d) const {
    uint32_t rb = (d & 0xFF00FFu) + (s & 0xFF00FFu);
    uint32_t g = (d & 0xFF00u) + (s & 0xFF00u);
    const uint32_t crb = rb & 0x1000100u;
    const uint32_t cg = g & 0x10000u;
    rb = (rb | (crb - (crb >> 8))) & 0xFF00FFu;
    g = (g | (cg - (cg >> 8))) & 0xFF00u;
    return rb | g;
  }
};

struct SpAddOp {
  Channels ch;
  std::array<int32_t, 256> scaled;
  uint32_t operator()(uint32_t s, uint32_t d) const {
    const uint32_t r = LimitSum(int32_t((d >> ch.rs) & ch.rm) + scaled[(s >> ch.rs) & ch.rm], ch.rm);
    const uint32_t g = LimitSum(int32_t((d >> ch.gs) & ch.gm) + scaled[(s >> ch.gs) & ch.gm], ch.gm);
    const uint32_t b = LimitSum(int32_t((d >> ch.bs) & ch.bm) + scaled[(s >> ch.bs) & ch.bm], ch.bm);
    return (r << ch.rs) | (g << ch.gs) | (b << ch.bs);
  }
};

// The products of SpBlendOp for one factor: sC * a and dC * (1 - a) in
// double for every channel value. A game draws many characters at one
// factor, so the last few factors' tables are kept.
struct SpBlendTables {
  uint32_t bits = 0;  // the factor's bits (NaN and -0 are factors too)
  bool filled = false;
  std::array<double, 256> src, dst;
};
const SpBlendTables& TablesFor(float a) {
  static thread_local std::array<SpBlendTables, 4> cache;
  static thread_local size_t next = 0;
  uint32_t bits;
  std::memcpy(&bits, &a, 4);
  for (const SpBlendTables& t : cache)
    if (t.filled && t.bits == bits) return t;
  SpBlendTables& t = cache[next];
  next = (next + 1) % cache.size();
  const float b = 1.0f - a;
  for (int v = 0; v < 256; ++v) {
    t.src[size_t(v)] = double(float(v)) * double(a);
    t.dst[size_t(v)] = double(v) * double(b);
  }
  t.bits = bits;
  t.filled = true;
  return t;
}

#if defined(__SSE2__)
// SpBlendOp on a row of 8-8-8 pixels, four at a time in double lanes: the
// same products (exact in double), the same sum, the same limit.
template <bool kInside>
VELK_AVX2 int64_t SpBlendRow888(const uint32_t* s, uint32_t* d, int64_t n, double a, double b) {
  const __m256d va = _mm256_set1_pd(a), vb = _mm256_set1_pd(b);
  const __m256d lo = _mm256_set1_pd(-1.0), hi = _mm256_set1_pd(256.0), top = _mm256_set1_pd(255.0);
  const __m128i ff = _mm_set1_epi32(255), zero = _mm_setzero_si128();
  int64_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    __m128i out = zero;
    for (int shift : {16, 8, 0}) {
      const __m128i sc = _mm_and_si128(_mm_srli_epi32(sp, shift), ff);
      const __m128i dc = _mm_and_si128(_mm_srli_epi32(dp, shift), ff);
      const __m256d v = _mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(sc), va),
                                      _mm256_mul_pd(_mm256_cvtepi32_pd(dc), vb));
      // Inside -1 .. 256 it truncates; anything else (NaN too) is 255.
      __m128i c;
      if constexpr (kInside) {
        c = _mm256_cvttpd_epi32(v);
      } else {
        const __m256d in = _mm256_and_pd(_mm256_cmp_pd(v, lo, _CMP_GT_OQ), _mm256_cmp_pd(v, hi, _CMP_LT_OQ));
        c = _mm256_cvttpd_epi32(_mm256_blendv_pd(top, v, in));
      }
      out = _mm_or_si128(out, _mm_slli_epi32(c, shift));
    }
    // Source pixels of value 0 are transparent.
    const __m128i keep = _mm_cmpeq_epi32(sp, zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_or_si128(_mm_and_si128(keep, dp), _mm_andnot_si128(keep, out)));
  }
  return i;
}
#endif

// The same for a factor a in [2^-8, 1): a and b = 1 - a are then whole
// multiples of 2^-31, so sC a + dC b is exact in double and its truncation
// is (sC A + dC B) >> 31 with A = a 2^31, B = b 2^31, formed in 32-bit
// lanes from 15-bit parts of A and B, eight pixels at a time.
VELK_AVX2 int64_t SpBlendRow888Exact(const uint32_t* s, uint32_t* d, int64_t n, uint32_t A, uint32_t B) {
  // (A part, B part) in each pair of 16-bit lanes, as the (sC, dC) pairs lie.
  const __m256i w2 = _mm256_set1_epi32(int((B >> 30) << 16 | (A >> 30)));
  const __m256i w1 = _mm256_set1_epi32(int(((B >> 15) & 0x7FFF) << 16 | ((A >> 15) & 0x7FFF)));
  const __m256i w0 = _mm256_set1_epi32(int((B & 0x7FFF) << 16 | (A & 0x7FFF)));
  const __m256i zero = _mm256_setzero_si256(), colour = _mm256_set1_epi32(0x00FFFFFF);
  int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i sp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    const __m256i dp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
    // (sC, dC) pairs in 16-bit lanes, one pixel a 128-bit half.
    const __m256i lo = _mm256_unpacklo_epi8(sp, dp), hi = _mm256_unpackhi_epi8(sp, dp);
    __m256i r[4];
    const __m256i v[4] = {_mm256_unpacklo_epi8(lo, zero), _mm256_unpackhi_epi8(lo, zero),
                          _mm256_unpacklo_epi8(hi, zero), _mm256_unpackhi_epi8(hi, zero)};
    for (int k = 0; k < 4; ++k) {
      const __m256i p2 = _mm256_madd_epi16(v[k], w2), p1 = _mm256_madd_epi16(v[k], w1),
                    p0 = _mm256_madd_epi16(v[k], w0);
      const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(_mm256_slli_epi32(p2, 15), p1), _mm256_srli_epi32(p0, 15));
      r[k] = _mm256_srli_epi32(sum, 16);
    }
    const __m256i out =
        _mm256_and_si256(_mm256_packus_epi16(_mm256_packs_epi32(r[0], r[1]), _mm256_packs_epi32(r[2], r[3])), colour);
    // Source pixels of value 0 are transparent.
    const __m256i keep = _mm256_cmpeq_epi32(sp, zero);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_blendv_epi8(out, dp, keep));
  }
  return i;
}

// sC * a + dC * (1 - a) with the products formed in double; the two tables
// hold exactly those products, so the sum is the same as per pixel.
struct SpBlendOp {
  Channels ch;
  float a;
  const SpBlendTables* t;
  SpBlendOp(Channels c, float factor) : ch(c), a(factor), t(&TablesFor(factor)) {}
  uint32_t operator()(uint32_t s, uint32_t d) const {
    const uint32_t r = LimitTrunc(t->src[(s >> ch.rs) & ch.rm] + t->dst[(d >> ch.rs) & ch.rm], ch.rm);
    const uint32_t g = LimitTrunc(t->src[(s >> ch.gs) & ch.gm] + t->dst[(d >> ch.gs) & ch.gm], ch.gm);
    const uint32_t b = LimitTrunc(t->src[(s >> ch.bs) & ch.bm] + t->dst[(d >> ch.bs) & ch.bm], ch.bm);
    return (r << ch.rs) | (g << ch.gs) | (b << ch.bs);
  }
  template <typename Pixel>
  void Row(const Pixel* s, Pixel* d, int64_t n) const {
    int64_t i = 0;
#if defined(__SSE2__)
    if constexpr (sizeof(Pixel) == 4)
      if (ch.Is888() && HasAvx2()) {
        // A factor in 0..1 keeps every sum in 0 .. 255 + 2^-16: no limit to apply.
        const float b = 1.0f - a;
        if (a >= 0.00390625f && a < 1.0f)
          i = SpBlendRow888Exact(s, d, n, uint32_t(double(a) * 2147483648.0), uint32_t(double(b) * 2147483648.0));
        i += a >= 0.0f && a <= 1.0f ? SpBlendRow888<true>(s + i, d + i, n - i, double(a), double(b))
                                    : SpBlendRow888<false>(s + i, d + i, n - i, double(a), double(b));
      }
#endif
    for (; i < n; ++i)
      if (s[i]) d[i] = Pixel((*this)(s[i], d[i]));
  }
};

struct HalfOp {
  uint32_t m;
  uint32_t operator()(uint32_t s, uint32_t d) const { return ((s >> 1) & m) + ((d >> 1) & m); }
};

struct CopyOp {
  uint32_t operator()(uint32_t s, uint32_t) const { return s; }
};

// ---- Positioned frame ----

template <typename Pixel, typename Op>
int32_t Positioned(int32_t x, int32_t y, int32_t object, int32_t left, int32_t top, int32_t right,
                   int32_t bottom, const Op& op) {
  return WithPositioned<Pixel>(x, y, object, left, top, right, bottom, [&](LockedPair<Pixel>& lk, const Area& a) {
    if constexpr (requires { op.Rows(nullptr, 0, nullptr, 0, 0, 0); }) {
      const uint8_t* s = reinterpret_cast<const uint8_t*>(lk.SrcRow(a.t) + a.l);
      uint8_t* d = reinterpret_cast<uint8_t*>(lk.DstRow(a.Y) + a.X);
      const int64_t sPitch = a.h > 1 ? reinterpret_cast<const uint8_t*>(lk.SrcRow(a.t + 1)) -
                                           reinterpret_cast<const uint8_t*>(lk.SrcRow(a.t))
                                     : 0;
      const int64_t dPitch = a.h > 1 ? reinterpret_cast<uint8_t*>(lk.DstRow(a.Y + 1)) -
                                           reinterpret_cast<uint8_t*>(lk.DstRow(a.Y))
                                     : 0;
      if (op.Rows(s, sPitch, d, dPitch, a.w, a.h)) return;
    }
    for (int64_t j = 0; j < a.h; ++j) {
      const Pixel* s = lk.SrcRow(a.t + j) + a.l;
      Pixel* d = lk.DstRow(a.Y + j) + a.X;
      if constexpr (requires { op.Row(s, d, a.w); }) {
        op.Row(s, d, a.w);
      } else {
        for (int64_t i = 0; i < a.w; ++i) {
          const Pixel sp = s[i];
          d[i] = sp ? Pixel(op(sp, d[i])) : d[i];
        }
      }
    }
  });
}

// ---- Rotating frame ----

inline int64_t ClampHalf(float v) {
  if (!(v > -1e9f && v < 1e9f)) return v > 0 ? int64_t(1e9) : int64_t(-1e9);
  return int64_t(v);
}

constexpr int64_t kAxisTable = 4096;

// Scratch for the axis tables of a zoomed rotation, one pair per thread made
// at first use: held in thread-local storage itself it would be 384 KB that
// every thread the program starts gets zeroed.
struct AxisTables {
  std::vector<int64_t> u, v;
};
AxisTables& AxisScratch() {
  static thread_local AxisTables t;
  if (t.u.empty()) {
    t.u.resize(size_t(kAxisTable));
    t.v.resize(size_t(kAxisTable));
  }
  return t;
}

// trunc(k / z) in single precision when it lies in 0 .. size - 1, else -1.
inline int64_t AxisSource(int64_t k, float z, float size) {
  const float f = float(k) / z;
  return f > -1.0f && f < size ? int64_t(f) : -1;
}

bool g_everyPixel = false;  // tests: the rotating blitters test every pixel

// Every pixel of the walked area tested on its own: the rotating blitters'
// path when the source range of an axis could not be found.
template <typename Pixel, typename Op>
int32_t RotatingEveryPixel(LockedPair<Pixel>& lk, int64_t startX, int64_t endX, int64_t startY, int64_t endY,
                           int64_t U0, int64_t V0, int64_t C, int64_t S, int32_t T, int32_t L, int64_t ox, int64_t oy,
                           int64_t uMin, int64_t uEnd, int64_t vMin, int64_t vEnd, bool zoomed, float z, float fsw,
                           float fsh, bool tables, int64_t uBase, int64_t vBase, const int64_t* uTable,
                           const int64_t* vTable, int32_t left, int32_t top, const Op& op) {
  for (int64_t y = startY; y < endY; ++y) {
    int64_t U = U0 + startX * C - y * S;
    int64_t V = V0 + startX * S + y * C;
    Pixel* d = lk.DstRow(T + y) + L;
    for (int64_t x = startX; x < endX; ++x, U += C, V += S) {
      int64_t u, v;
      if (tables) {
        u = uTable[size_t(U / 360 - ox - uBase)];
        v = vTable[size_t(V / 360 - oy - vBase)];
      } else if (zoomed) {
        u = AxisSource(U / 360 - ox, z, fsw);
        v = AxisSource(V / 360 - oy, z, fsh);
      } else {
        u = U / 360 - ox;
        v = V / 360 - oy;
      }
      if (u < uMin || u >= uEnd || v < vMin || v >= vEnd) continue;
      const Pixel s = lk.SrcRow(top + v)[left + u];
      if (s) d[x] = Pixel(op(s, d[x]));
    }
  }
  return 1;
}

template <typename Pixel, typename Op>
int32_t Rotating(int32_t L, int32_t T, int32_t R, int32_t B, int32_t angle, bool zoomed, float z, int32_t object,
                 int32_t left, int32_t top, int32_t right, int32_t bottom, const Op& op) {
  const int64_t cl = State.clipRect[0], ct = State.clipRect[1], cr = State.clipRect[2], cb = State.clipRect[3];
  const int64_t W = int64_t(R) - L, H = int64_t(B) - T;
  const int64_t sw = int64_t(right) - left, sh = int64_t(bottom) - top;
  int64_t endX = R > cr ? cr - L : W;
  int64_t endY = B > cb ? cb - T : H;
  int64_t startX = L < cl ? cl - L : 0;
  int64_t startY = T < ct ? ct - T : 0;
  if (endX < startX || endY < startY) return 1;
  if (zoomed && !(z > 0.0f)) return 1;
  LockedPair<Pixel> lk(ObjectSurface(object), Target);
  if (!lk.ok()) return 0;

  int64_t hw, hh;
  if (zoomed) {
    hw = ClampHalf(z * float(W >> 1));
    hh = ClampHalf(z * float(H >> 1));
  } else {
    hw = W >> 1;
    hh = H >> 1;
  }
  const int64_t ox = (W - sw) >> 1, oy = (H - sh) >> 1;
  // The table covers whole degrees 0..359 (+90 for the cosine).
  const int32_t a = ((angle % 360) + 360) % 360;
  const int64_t S = SineTable[size_t(a)], C = SineTable[size_t(a + 90)];
  const int64_t U0 = (360 - C) * hw + S * hh;
  const int64_t V0 = (360 - C) * hh - S * hw;

  // Only the part of the rectangle that lies on the target is walked.
  startX = std::max(startX, -int64_t(L));
  startY = std::max(startY, -int64_t(T));
  endX = std::min(endX, lk.DstWidth() - L);
  endY = std::min(endY, lk.DstHeight() - T);
  // Source pixels must lie in the picture as well as in the rectangle.
  const int64_t uMin = std::max<int64_t>(0, -int64_t(left)), vMin = std::max<int64_t>(0, -int64_t(top));
  const int64_t uEnd = std::min(sw, lk.SrcWidth() - left), vEnd = std::min(sh, lk.SrcHeight() - top);
  if (uEnd <= uMin || vEnd <= vMin) return 1;
  if (startX >= endX || startY >= endY) return 1;
  const float fsw = float(sw), fsh = float(sh);

  // With zoom, u and v come from the whole numbers U / 360 - ox and
  // V / 360 - oy; over the walked area those take few values, so each one's
  // division by z is done once into a table instead of once per pixel.
  // The table entries are the very same single-precision results.
  int64_t* uTable = nullptr;
  int64_t* vTable = nullptr;
  int64_t uBase = 0, vBase = 0;
  bool tables = false;
  if (zoomed) {
    int64_t ku[2] = {INT64_MAX, INT64_MIN}, kv[2] = {INT64_MAX, INT64_MIN};
    for (int64_t cx : {startX, endX - 1})
      for (int64_t cy : {startY, endY - 1}) {
        const int64_t cu = (U0 + cx * C - cy * S) / 360 - ox, cv = (V0 + cx * S + cy * C) / 360 - oy;
        ku[0] = std::min(ku[0], cu), ku[1] = std::max(ku[1], cu);
        kv[0] = std::min(kv[0], cv), kv[1] = std::max(kv[1], cv);
      }
    if (ku[1] - ku[0] < kAxisTable && kv[1] - kv[0] < kAxisTable) {
      tables = true;
      AxisTables& scratch = AxisScratch();
      uTable = scratch.u.data();
      vTable = scratch.v.data();
      uBase = ku[0];
      vBase = kv[0];
      for (int64_t k = ku[0]; k <= ku[1]; ++k) uTable[size_t(k - uBase)] = AxisSource(k, z, fsw);
      for (int64_t k = kv[0]; k <= kv[1]; ++k) vTable[size_t(k - vBase)] = AxisSource(k, z, fsh);
    }
  }

  // A pixel's source column is a function of k = U / 360 - ox (and its row
  // of V / 360 - oy), rising or falling with k; the k that land inside the
  // picture form one range, and so the pixels of a row that draw form one
  // span, found with integer arithmetic.
  auto axisSource = [&](int64_t k, float size) { return zoomed ? AxisSource(k, z, size) : k; };
  // kFound: k0 .. k1 land inside; kUnknown: the search gave up (extreme
  // zooms, or nothing lands inside), and every pixel is tested instead.
  enum { kFound, kUnknown };
  auto kRange = [&](int64_t lo, int64_t end, float size, int64_t* k0, int64_t* k1) {
    if (!zoomed) {
      *k0 = lo, *k1 = end - 1;
      return kFound;
    }
    auto inside = [&](int64_t k) {
      const int64_t u = AxisSource(k, z, size);
      return u >= lo && u < end;
    };
    // trunc(k / z) is near k / z: start there and step to the exact ends.
    const double zd = z;
    constexpr int kSteps = 64;
    int64_t a = int64_t(std::clamp(std::floor(double(lo) * zd), -1e15, 1e15));
    int steps = 0;
    while (AxisSource(a, z, size) >= lo && ++steps < kSteps) --a;
    while (!inside(a) && ++steps < kSteps) ++a;
    if (steps >= kSteps) return kUnknown;
    int64_t b = std::max(a, int64_t(std::clamp(std::floor(double(end) * zd), -1e15, 1e15)));
    while (!inside(b) && b > a && ++steps < kSteps) --b;
    while (inside(b + 1) && ++steps < kSteps) ++b;
    if (steps >= kSteps) return kUnknown;
    *k0 = a, *k1 = b;
    return kFound;
  };
  int64_t ku0 = 0, ku1 = 0, kv0 = 0, kv1 = 0;
  const int foundU = kRange(uMin, uEnd, fsw, &ku0, &ku1), foundV = kRange(vMin, vEnd, fsh, &kv0, &kv1);
  if (foundU == kUnknown || foundV == kUnknown || g_everyPixel)
    return RotatingEveryPixel(lk, startX, endX, startY, endY, U0, V0, C, S, T, L, ox, oy, uMin, uEnd, vMin, vEnd,
                              zoomed, z, fsw, fsh, tables, uBase, vBase, uTable, vTable, left, top, op);
  // The U for which trunc(U / 360) lies in m0 .. m1 (C++ division truncates).
  auto lowestU = [](int64_t m) { return m > 0 ? 360 * m : 360 * m - 359; };
  auto highestU = [](int64_t m) { return m < 0 ? 360 * m : 360 * m + 359; };
  auto floorDiv = [](int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); };
  auto ceilDiv = [&](int64_t a, int64_t b) { return -floorDiv(-a, b); };
  // The x in [x0, x1] with base + x * step in [lo, hi].
  auto span = [&](int64_t base, int64_t step, int64_t lo, int64_t hi, int64_t* x0, int64_t* x1) {
    if (step == 0) {
      if (base < lo || base > hi) *x1 = *x0 - 1;
      return;
    }
    int64_t a = step > 0 ? ceilDiv(lo - base, step) : ceilDiv(hi - base, step);
    int64_t b = step > 0 ? floorDiv(hi - base, step) : floorDiv(lo - base, step);
    *x0 = std::max(*x0, a), *x1 = std::min(*x1, b);
  };
  const int64_t uLo = lowestU(ku0 + ox), uHi = highestU(ku1 + ox);
  const int64_t vLo = lowestU(kv0 + oy), vHi = highestU(kv1 + oy);

  for (int64_t y = startY; y < endY; ++y) {
    int64_t xs = startX, xe = endX - 1;
    span(U0 - y * S, C, uLo, uHi, &xs, &xe);
    span(V0 + y * C, S, vLo, vHi, &xs, &xe);
    if (xs > xe) continue;
    int64_t U = U0 + xs * C - y * S;
    int64_t V = V0 + xs * S + y * C;
    Pixel* d = lk.DstRow(T + y) + L;
    auto draw = [&](int64_t x, int64_t u, int64_t v) {
      const Pixel s = lk.SrcRow(top + v)[left + u];
      if (s) d[x] = Pixel(op(s, d[x]));
    };
    const int64_t Ulast = U + (xe - xs) * C, Vlast = V + (xe - xs) * S;
    if (U >= 0 && Ulast >= 0 && V >= 0 && Vlast >= 0) {
      // Quotient and remainder by 360 stepped along the row: C and S lie
      // within -360 .. 360, so each step moves a quotient by one at most.
      int64_t qu = U / 360, ru = U % 360, qv = V / 360, rv = V % 360;
      for (int64_t x = xs; x <= xe; ++x) {
        int64_t u, v;
        if (tables) {
          u = uTable[size_t(qu - ox - uBase)];
          v = vTable[size_t(qv - oy - vBase)];
        } else {
          u = axisSource(qu - ox, fsw);
          v = axisSource(qv - oy, fsh);
        }
        draw(x, u, v);
        ru += C, rv += S;
        if (ru >= 360) ru -= 360, ++qu;
        else if (ru < 0) ru += 360, --qu;
        if (rv >= 360) rv -= 360, ++qv;
        else if (rv < 0) rv += 360, --qv;
      }
      continue;
    }
    for (int64_t x = xs; x <= xe; ++x, U += C, V += S) {
      int64_t u, v;
      if (tables) {
        u = uTable[size_t(U / 360 - ox - uBase)];
        v = vTable[size_t(V / 360 - oy - vBase)];
      } else {
        u = axisSource(U / 360 - ox, fsw);
        v = axisSource(V / 360 - oy, fsh);
      }
      draw(x, u, v);
    }
  }
  return 1;
}

}  // namespace

// ---- Positioned blitters ----

int32_t DrawAddBlend32(int32_t x, int32_t y, int32_t object, int32_t left, int32_t top, int32_t right,
                       int32_t bottom) {
  const Channels ch = ScreenChannels();
  if (ch.Is888()) return Positioned<uint32_t>(x, y, object, left, top, right, bottom, Add888Op{});
  if (!ch.Fits()) return 0;
  return Positioned<uint32_t>(x, y, object, left, top, right, bottom, AddOp{ch});
}

int32_t DrawAddBlend16(int32_t x, int32_t y, int32_t object, int32_t left, int32_t top, int32_t right,
                       int32_t bottom) {
  const Channels ch = ScreenChannels();
  if (!ch.Fits()) return 0;
  return Positioned<uint16_t>(x, y, object, left, top, right, bottom, AddOp{ch});
}

int32_t DrawSpAddBlend32(int32_t x, int32_t y, float f, int32_t object, int32_t left, int32_t top, int32_t right,
                         int32_t bottom) {
  const Channels ch = ScreenChannels();
  if (!ch.Fits()) return 0;
  return Positioned<uint32_t>(x, y, object, left, top, right, bottom, SpAddOp{ch, ScaledTable(f)});
}

int32_t DrawSpAddBlend16(int32_t x, int32_t y, float f, int32_t object, int32_t left, int32_t top, int32_t right,
                         int32_t bottom) {
  const Channels ch = ScreenChannels();
  if (!ch.Fits()) return 0;
  return Positioned<uint16_t>(x, y, object, left, top, right, bottom, SpAddOp{ch, ScaledTable(f)});
}

int32_t DrawSpBlend32(int32_t x, int32_t y, float a, int32_t object, int32_t left, int32_t top, int32_t right,
                      int32_t bottom) {
  const Channels ch = ScreenChannels();
  if (!ch.Fits()) return 0;
  return Positioned<uint32_t>(x, y, object, left, top, right, bottom, SpBlendOp(ch, a));
}

int32_t DrawSpBlend16(int32_t x, int32_t y, float a, int32_t object, int32_t left, int32_t top, int32_t right,
                      int32_t bottom) {
  const Channels ch = ScreenChannels();
  if (!ch.Fits()) return 0;
  return Positioned<uint16_t>(x, y, object, left, top, right, bottom, SpBlendOp(ch, a));
}

int32_t DrawHalf32(int32_t x, int32_t y, int32_t object, int32_t left, int32_t top, int32_t right,
                   int32_t bottom) {
  return Positioned<uint32_t>(x, y, object, left, top, right, bottom, HalfOp{ScreenPixelFormat.halfMask2});
}

int32_t DrawHalf16(int32_t x, int32_t y, int32_t object, int32_t left, int32_t top, int32_t right,
                   int32_t bottom) {
  return Positioned<uint16_t>(x, y, object, left, top, right, bottom, HalfOp{ScreenPixelFormat.halfMask});
}

// ---- Rotating blitters ----

int32_t DrawRotate32(int32_t L, int32_t T, int32_t R, int32_t B, int32_t angle, int32_t object, int32_t left,
                     int32_t top, int32_t right, int32_t bottom) {
  return Rotating<uint32_t>(L, T, R, B, angle, false, 1.0f, object, left, top, right, bottom, CopyOp{});
}

int32_t DrawRotate16(int32_t L, int32_t T, int32_t R, int32_t B, int32_t angle, int32_t object, int32_t left,
                     int32_t top, int32_t right, int32_t bottom) {
  return Rotating<uint16_t>(L, T, R, B, angle, false, 1.0f, object, left, top, right, bottom, CopyOp{});
}

int32_t DrawZoomRot32(int32_t L, int32_t T, int32_t R, int32_t B, int32_t angle, float z, int32_t object,
                      int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return Rotating<uint32_t>(L, T, R, B, angle, true, z, object, left, top, right, bottom, CopyOp{});
}

int32_t DrawZoomRot16(int32_t L, int32_t T, int32_t R, int32_t B, int32_t angle, float z, int32_t object,
                      int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return Rotating<uint16_t>(L, T, R, B, angle, true, z, object, left, top, right, bottom, CopyOp{});
}

int32_t DrawZoomRotSpAddBlend32(int32_t L, int32_t T, int32_t R, int32_t B, int32_t angle, float z, float f,
                                int32_t object, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const Channels ch = ScreenChannels();
  if (!ch.Fits()) return 0;
  return Rotating<uint32_t>(L, T, R, B, angle, true, z, object, left, top, right, bottom,
                            SpAddOp{ch, ScaledTable(f)});
}

int32_t DrawZoomRotSpAddBlend16(int32_t L, int32_t T, int32_t R, int32_t B, int32_t angle, float z, float f,
                                int32_t object, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const Channels ch = ScreenChannels();
  if (!ch.Fits()) return 0;
  return Rotating<uint16_t>(L, T, R, B, angle, true, z, object, left, top, right, bottom,
                            SpAddOp{ch, ScaledTable(f)});
}

int32_t DrawZoomRotSpBlend32(int32_t L, int32_t T, int32_t R, int32_t B, int32_t angle, float z, float a,
                             int32_t object, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const Channels ch = ScreenChannels();
  if (!ch.Fits()) return 0;
  return Rotating<uint32_t>(L, T, R, B, angle, true, z, object, left, top, right, bottom, SpBlendOp(ch, a));
}

int32_t DrawZoomRotSpBlend16(int32_t L, int32_t T, int32_t R, int32_t B, int32_t angle, float z, float a,
                             int32_t object, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const Channels ch = ScreenChannels();
  if (!ch.Fits()) return 0;
  return Rotating<uint16_t>(L, T, R, B, angle, true, z, object, left, top, right, bottom, SpBlendOp(ch, a));
}

namespace test {
void SetRotationTestsEveryPixel(bool on) { g_everyPixel = on; }
}  // namespace test

// ---- Row and column jitter ----

void DrawRandom(int32_t x, int32_t y, int32_t amount, int32_t object, int32_t left, int32_t top, int32_t right,
                int32_t bottom) {
  if (amount == 0) {
    BltObjectKeyed(x, y, object, left, top, right, bottom);
    return;
  }
  host::Surface* src = ObjectSurface(object);
  if (!src) return;
  // Every row (or column) of the rectangle draws one random number, as the
  // game's random sequence expects; only one outside the picture, which
  // draws nothing, skips its blit. A rectangle from data too large to walk
  // is cut to the picture.
  const int64_t span = 2 * int64_t(amount);
  constexpr int64_t kWalkLimit = int64_t(1) << 20;
  if (amount > 0) {
    int64_t r0 = top, r1 = bottom;
    if (r1 - r0 > kWalkLimit) {
      r0 = std::max<int64_t>(r0, 0);
      r1 = std::min<int64_t>(r1, src->Height());
    }
    for (int64_t r = r0; r < r1; ++r) {
      const int64_t dx = int64_t(host::rand()) % span - amount;
      if (r < 0 || r >= src->Height()) continue;
      const int64_t px = x + dx, py = y + (r - top);
      if (px < INT32_MIN || px > INT32_MAX || py < INT32_MIN || py > INT32_MAX) continue;
      BltObjectKeyed(int32_t(px), int32_t(py), object, left, int32_t(r), right, int32_t(r + 1));
    }
  } else {
    int64_t c0 = left, c1 = right;
    if (c1 - c0 > kWalkLimit) {
      c0 = std::max<int64_t>(c0, 0);
      c1 = std::min<int64_t>(c1, src->Width());
    }
    for (int64_t c = c0; c < c1; ++c) {
      const int64_t dy = int64_t(host::rand()) % span - amount;
      if (c < 0 || c >= src->Width()) continue;
      const int64_t px = x + (c - left), py = y + dy;
      if (px < INT32_MIN || px > INT32_MAX || py < INT32_MIN || py > INT32_MAX) continue;
      BltObjectKeyed(int32_t(px), int32_t(py), object, int32_t(c), top, int32_t(c + 1), bottom);
    }
  }
}

}  // namespace kaDraw
