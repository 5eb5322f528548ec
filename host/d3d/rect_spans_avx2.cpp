// The rectangle spans eight pixels at a time where the processor has AVX2:
// the blends and Z tests of the SSE2 loops lane for lane, gathered or staged
// texel rows, and the row loops for each blend, target and texel source.

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

#include "host/d3d/rect_spans_parts.h"

#if defined(__SSE2__)

// The same spans eight pixels at a time where the processor has AVX2; the
// arithmetic is BlendFour's and ZSpan's, lane for lane.
#define VELK_AVX2 __attribute__((target("avx2")))
#define VELK_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

namespace host::d3d_detail::spans {

namespace {

// Div255()'s (t + (t >> 8)) >> 8 for t = x + 128 is floor(t x 257 / 65536)
// while t stays below 2^16 (x at most 255 x 255 here): one multiply.
VELK_AVX2_INLINE __m256i Div255x8(__m256i x) {
  return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

// Constants of the blends and dithering in 16-bit channel lanes, read from
// memory by the row loops rather than built again where registers run out.
struct LaneConsts {
  __m256i c128, c255, c257, c8081;
  __m256i alphaPick;               // each pixel's alpha lane to all four of its lanes
  __m256i ditherMax, ditherSum;    // DitherHalf()'s levels and sums
};

// Div255x8() with its constants from k.
VELK_AVX2_INLINE __m256i Div255x8(__m256i x, const LaneConsts& k) {
  return _mm256_mulhi_epu16(_mm256_add_epi16(x, k.c128), k.c257);
}

template <FastBlend kBlend>
VELK_AVX2_INLINE __m256i BlendEight(__m256i s, __m256i d, __m256i m, __m256i diffuse, bool modulate, __m256i keep,
                                    const LaneConsts& k) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i sl = _mm256_unpacklo_epi8(s, zero), sh = _mm256_unpackhi_epi8(s, zero);
  if (modulate) {
    sl = Div255x8(_mm256_mullo_epi16(sl, diffuse), k);
    sh = Div255x8(_mm256_mullo_epi16(sh, diffuse), k);
  }
  __m256i out;
  if constexpr (kBlend == kOpaque) {
    out = _mm256_packus_epi16(sl, sh);
  } else {
    const __m256i al = _mm256_shuffle_epi8(sl, k.alphaPick), ah = _mm256_shuffle_epi8(sh, k.alphaPick);
    const __m256i dl = _mm256_unpacklo_epi8(d, zero), dh = _mm256_unpackhi_epi8(d, zero);
    if constexpr (kBlend == kAlphaBlend) {
      const __m256i c255 = k.c255;
      sl = Div255x8(_mm256_add_epi16(_mm256_mullo_epi16(sl, al), _mm256_mullo_epi16(dl, _mm256_sub_epi16(c255, al))), k);
      sh = Div255x8(_mm256_add_epi16(_mm256_mullo_epi16(sh, ah), _mm256_mullo_epi16(dh, _mm256_sub_epi16(c255, ah))), k);
    } else {
      sl = _mm256_add_epi16(Div255x8(_mm256_mullo_epi16(sl, al), k), dl);
      sh = _mm256_add_epi16(Div255x8(_mm256_mullo_epi16(sh, ah), k), dh);
    }
    out = _mm256_packus_epi16(sl, sh);
  }
  out = _mm256_and_si256(out, keep);
  return _mm256_or_si256(_mm256_and_si256(out, m), _mm256_andnot_si256(m, d));
}

// R5G6B5 widened and narrowed as Rgb565Tables does (the formulas give its
// very tables).
// c × k + add, shifted right, in 32-bit lanes holding 16-bit values.
VELK_AVX2_INLINE __m256i MulAddShift(__m256i c, int k, int add, int shift) {
  return _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi16(c, _mm256_set1_epi32(k)), _mm256_set1_epi32(add)),
                           shift);
}
VELK_AVX2_INLINE __m256i Widen565x8(__m256i p) {
  const __m256i r = _mm256_and_si256(_mm256_srli_epi32(p, 11), _mm256_set1_epi32(31));
  const __m256i g = _mm256_and_si256(_mm256_srli_epi32(p, 5), _mm256_set1_epi32(63));
  const __m256i b = _mm256_and_si256(p, _mm256_set1_epi32(31));
  const __m256i r8 = MulAddShift(r, 527, 23, 6), g8 = MulAddShift(g, 259, 33, 6), b8 = MulAddShift(b, 527, 23, 6);
  return _mm256_or_si256(_mm256_set1_epi32(int(0xFF000000u)),
                         _mm256_or_si256(_mm256_slli_epi32(r8, 16), _mm256_or_si256(_mm256_slli_epi32(g8, 8), b8)));
}
// floor((c × k + 127) / 255): the channel narrowed with rounding.
VELK_AVX2_INLINE __m256i Narrow(__m256i c, int k) {
  const __m256i x = _mm256_add_epi32(_mm256_mullo_epi16(c, _mm256_set1_epi32(k)), _mm256_set1_epi32(127));
  return _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(x, _mm256_set1_epi32(1)), _mm256_srli_epi32(x, 8)), 8);
}
// DitherLevel() in lanes. The quotient by 8160 = 32 x 255 is taken in two
// steps: o max 32 is a multiple of 32, so the first leaves o max + the
// threshold's floor(255 (2b + 1) / 32), at most 16312, never above 255 max +
// 247; its quotient by 255 is (y x 0x8081) >> 23, exact below 2^16, and at
// most max. Each channel in a 16-bit lane: bias holds the thresholds of
// pixels 0, 1, 4, 5 (lo) and 2, 3, 6, 7 (hi), as unpacking orders them.
struct DitherBias {
  __m256i lo, hi;
};
// The thresholds' lanes for each row (y & 3) and first column (x & 3).
struct DitherRow {
  alignas(32) int16_t lo[16];
  alignas(32) int16_t hi[16];
};
struct DitherRows {
  DitherRow row[4][4];
  constexpr DitherRows() : row() {
    constexpr int kLo[4] = {0, 1, 4, 5}, kHi[4] = {2, 3, 6, 7};
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        for (int p = 0; p < 4; ++p)
          for (int ch = 0; ch < 4; ++ch) {
            row[y][x].lo[p * 4 + ch] = int16_t(255 * (2 * kBayer4[y][(x + kLo[p]) & 3] + 1) / 32);
            row[y][x].hi[p * 4 + ch] = int16_t(255 * (2 * kBayer4[y][(x + kHi[p]) & 3] + 1) / 32);
          }
  }
};
constexpr DitherRows kDitherRows;
VELK_AVX2_INLINE __m256i DitherHalf(__m256i c16, __m256i bias) {
  // Channels b, g, r, a of each pixel: levels 31, 63, 31 and none.
  const __m256i max = _mm256_set1_epi64x(int64_t(0x0000001F003F001Full));
  const __m256i y = _mm256_add_epi16(_mm256_mullo_epi16(c16, max), bias);
  const __m256i q = _mm256_srli_epi16(_mm256_mulhi_epu16(y, _mm256_set1_epi16(int16_t(0x8081))), 7);
  // b + 32 g and 2048 r per pixel, summed below.
  return _mm256_madd_epi16(q, _mm256_set1_epi64x(int64_t(0x0000080000200001ull)));
}
VELK_AVX2_INLINE __m256i NarrowDithered565x8(__m256i o, const DitherBias& bias) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lo = DitherHalf(_mm256_unpacklo_epi8(o, zero), bias.lo);
  const __m256i hi = DitherHalf(_mm256_unpackhi_epi8(o, zero), bias.hi);
  return _mm256_hadd_epi32(lo, hi);
}
VELK_AVX2_INLINE __m256i Narrow565x8(__m256i o) {
  const __m256i ff = _mm256_set1_epi32(255);
  const __m256i r = Narrow(_mm256_and_si256(_mm256_srli_epi32(o, 16), ff), 31);
  const __m256i g = Narrow(_mm256_and_si256(_mm256_srli_epi32(o, 8), ff), 63);
  const __m256i b = Narrow(_mm256_and_si256(o, ff), 31);
  return _mm256_or_si256(_mm256_slli_epi32(r, 11), _mm256_or_si256(_mm256_slli_epi32(g, 5), b));
}

// Where a span's texels come from.
enum SrcKind {
  kSrcBuffer,
  kSrcContiguous,
  kSrcGather32,
  kSrcGather16,
  kSrcBilerp32,
  kSrcBilerp16,
  kSrcStaged,       // point: a staged texel row, permuted
  kSrcStagedLinear  // linear: staged rows filtered across once, then down
};

// What every row of a rectangle shares on the AVX2 path.
struct SpanConsts {
  __m256i diffuse, srcOr, keep, alphaBits;
  LaneConsts k;
  bool modulate;
  // The Z test as the comparisons it accepts: less, equal, greater, unordered.
  __m256 wantLt, wantEq, wantGt, wantUn, z;
  bool opaqueDiffuse;  // the colour's alpha is 255
  __m256i inertAlpha;  // InertAlpha() in every lane
  PixelFormat tex;
};

VELK_AVX2 SpanConsts MakeSpanConsts(const RectJob& j) {
  SpanConsts c;
  const uint32_t dv = j.diffuse;
  const uint64_t d4 = uint64_t(dv >> 24) << 48 | uint64_t((dv >> 16) & 255) << 32 | uint64_t((dv >> 8) & 255) << 16 |
                      uint64_t(dv & 255);
  c.diffuse = _mm256_set1_epi64x(int64_t(d4));
  c.modulate = dv != 0xFFFFFFFFu;
  c.opaqueDiffuse = (dv >> 24) == 255;
  c.inertAlpha = _mm256_set1_epi32(InertAlpha(dv));
  c.srcOr = _mm256_set1_epi32(j.tl.is8888 && j.tl.a.mask == 0 ? int(0xFF000000u) : 0);
  c.keep = _mm256_set1_epi32(j.dstAlpha ? -1 : 0x00FFFFFF);
  c.alphaBits = _mm256_set1_epi32(int(0xFF000000u));
  bool lt = true, eq = true, gt = true, un = true;
  switch (j.zFunc) {
    case d3d::CMP_NEVER: lt = eq = gt = un = false; break;
    case d3d::CMP_LESS: eq = gt = un = false; break;
    case d3d::CMP_EQUAL: lt = gt = un = false; break;
    case d3d::CMP_LESSEQUAL: gt = un = false; break;
    case d3d::CMP_GREATER: lt = eq = un = false; break;
    case d3d::CMP_NOTEQUAL: eq = false; break;
    case d3d::CMP_GREATEREQUAL: lt = un = false; break;
    default: break;
  }
  c.wantLt = _mm256_castsi256_ps(_mm256_set1_epi32(lt ? -1 : 0));
  c.wantEq = _mm256_castsi256_ps(_mm256_set1_epi32(eq ? -1 : 0));
  c.wantGt = _mm256_castsi256_ps(_mm256_set1_epi32(gt ? -1 : 0));
  c.wantUn = _mm256_castsi256_ps(_mm256_set1_epi32(un ? -1 : 0));
  c.z = _mm256_set1_ps(j.z);
  c.tex = j.texture->Format();
  c.k.c128 = _mm256_set1_epi16(128), c.k.c255 = _mm256_set1_epi16(255), c.k.c257 = _mm256_set1_epi16(257);
  c.k.c8081 = _mm256_set1_epi16(int16_t(0x8081));
  c.k.alphaPick = _mm256_set_epi64x(0x0F0E0F0E0F0E0F0Ell, 0x0706070607060706ll, 0x0F0E0F0E0F0E0F0Ell,
                                    0x0706070607060706ll);
  c.k.ditherMax = _mm256_set1_epi64x(int64_t(0x0000001F003F001Full));
  c.k.ditherSum = _mm256_set1_epi64x(int64_t(0x0000080000200001ull));
  return c;
}

// 16-bit texels (in 32-bit lanes) widened as WidenOf() does.
VELK_AVX2_INLINE __m256i Widen16x8(__m256i p, PixelFormat f) {
  const __m256i c31 = _mm256_set1_epi32(31), c15 = _mm256_set1_epi32(15);
  switch (f) {
    case PixelFormat::A1R5G5B5: {
      const __m256i a = _mm256_and_si256(_mm256_srai_epi32(_mm256_slli_epi32(p, 16), 31), _mm256_set1_epi32(int(0xFF000000u)));
      const __m256i r = MulAddShift(_mm256_and_si256(_mm256_srli_epi32(p, 10), c31), 527, 23, 6);
      const __m256i g = MulAddShift(_mm256_and_si256(_mm256_srli_epi32(p, 5), c31), 527, 23, 6);
      const __m256i b = MulAddShift(_mm256_and_si256(p, c31), 527, 23, 6);
      return _mm256_or_si256(_mm256_or_si256(a, _mm256_slli_epi32(r, 16)), _mm256_or_si256(_mm256_slli_epi32(g, 8), b));
    }
    case PixelFormat::A4R4G4B4: {
      // Nibbles to bytes: each x 17.
      const __m256i lo = _mm256_and_si256(p, _mm256_set1_epi32(0x0F0F)), hi = _mm256_and_si256(_mm256_srli_epi32(p, 4), _mm256_set1_epi32(0x0F0F));
      // lo: B in byte 0, R in byte 1; hi: G in byte 0, A in byte 1.
      const __m256i b = _mm256_and_si256(lo, c15), r = _mm256_srli_epi32(lo, 8), g = _mm256_and_si256(hi, c15),
                    a = _mm256_srli_epi32(hi, 8);
      const __m256i argb = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(a, 24), _mm256_slli_epi32(r, 16)),
                                           _mm256_or_si256(_mm256_slli_epi32(g, 8), b));
      return _mm256_or_si256(argb, _mm256_slli_epi32(argb, 4));
    }
    default: return Widen565x8(p);
  }
}

// BilerpFour() for eight pixels: texels a0, b0 over a1, b1; per-pixel
// weight pairs wx8, one pair wy.
VELK_AVX2_INLINE __m256i RoundShift8x8(__m256i x) {
  return _mm256_srli_epi32(_mm256_add_epi32(x, _mm256_set1_epi32(128)), 8);
}
VELK_AVX2_INLINE __m256i BilerpLanes8(__m256i top, __m256i bottom, __m256i wx, __m256i wy) {
  const __m256i t = RoundShift8x8(_mm256_madd_epi16(top, wx)), b = RoundShift8x8(_mm256_madd_epi16(bottom, wx));
  return RoundShift8x8(_mm256_madd_epi16(_mm256_or_si256(t, _mm256_slli_epi32(b, 16)), wy));
}
VELK_AVX2_INLINE __m256i BilerpEight(__m256i a0, __m256i b0, __m256i a1, __m256i b1, __m256i wx8, __m256i wy) {
  const __m256i zero = _mm256_setzero_si256();
  // In each 128-bit half: pixels (0, 1) from the low unpack, (2, 3) from the high one.
  const __m256i w0 = _mm256_permutevar8x32_epi32(wx8, _mm256_setr_epi32(0, 0, 0, 0, 4, 4, 4, 4));
  const __m256i w1 = _mm256_permutevar8x32_epi32(wx8, _mm256_setr_epi32(1, 1, 1, 1, 5, 5, 5, 5));
  const __m256i w2 = _mm256_permutevar8x32_epi32(wx8, _mm256_setr_epi32(2, 2, 2, 2, 6, 6, 6, 6));
  const __m256i w3 = _mm256_permutevar8x32_epi32(wx8, _mm256_setr_epi32(3, 3, 3, 3, 7, 7, 7, 7));
  const __m256i l0 = _mm256_unpacklo_epi8(a0, zero), r0 = _mm256_unpacklo_epi8(b0, zero);
  const __m256i l1 = _mm256_unpacklo_epi8(a1, zero), r1 = _mm256_unpacklo_epi8(b1, zero);
  const __m256i h0 = _mm256_unpackhi_epi8(a0, zero), g0 = _mm256_unpackhi_epi8(b0, zero);
  const __m256i h1 = _mm256_unpackhi_epi8(a1, zero), g1 = _mm256_unpackhi_epi8(b1, zero);
  const __m256i m0 = BilerpLanes8(_mm256_unpacklo_epi16(l0, r0), _mm256_unpacklo_epi16(l1, r1), w0, wy);
  const __m256i m1 = BilerpLanes8(_mm256_unpackhi_epi16(l0, r0), _mm256_unpackhi_epi16(l1, r1), w1, wy);
  const __m256i m2 = BilerpLanes8(_mm256_unpacklo_epi16(h0, g0), _mm256_unpacklo_epi16(h1, g1), w2, wy);
  const __m256i m3 = BilerpLanes8(_mm256_unpackhi_epi16(h0, g0), _mm256_unpackhi_epi16(h1, g1), w3, wy);
  return _mm256_packus_epi16(_mm256_packs_epi32(m0, m1), _mm256_packs_epi32(m2, m3));
}

// A 32-bit texture's row read in place when every load of the plan stays
// inside it; null when it must be staged.
inline const uint32_t* TexelsInPlace(const RectJob& j, const StagePlan& sp, int32_t r) {
  if (!j.tl.is8888 || sp.ixMin < 0 || sp.ixMin + sp.reach > j.texture->Width()) return nullptr;
  return reinterpret_cast<const uint32_t*>(j.texture->Row(r)) + sp.ixMin;
}

// Widen16x8() for sixteen texels at once, their channels worked out in
// 16-bit lanes; out[0] takes texels 0..7, out[1] texels 8..15.
// (c k + add) >> 6 in 16-bit lanes: a 5 or 6-bit channel widened.
VELK_AVX2_INLINE __m256i WideLanes(__m256i c, int k, int add) {
  return _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_mullo_epi16(c, _mm256_set1_epi16(int16_t(k))), _mm256_set1_epi16(int16_t(add))), 6);
}
VELK_AVX2_INLINE void Widen16x16(__m256i p, PixelFormat f, __m256i* out) {
  const __m256i c31 = _mm256_set1_epi16(31), c15 = _mm256_set1_epi16(15), ff = _mm256_set1_epi16(255);
  __m256i a, r, g, b;
  switch (f) {
    case PixelFormat::A1R5G5B5:
      a = _mm256_and_si256(_mm256_srai_epi16(p, 15), ff);
      r = WideLanes(_mm256_and_si256(_mm256_srli_epi16(p, 10), c31), 527, 23);
      g = WideLanes(_mm256_and_si256(_mm256_srli_epi16(p, 5), c31), 527, 23);
      b = WideLanes(_mm256_and_si256(p, c31), 527, 23);
      break;
    case PixelFormat::A4R4G4B4: {
      const __m256i c17 = _mm256_set1_epi16(17);
      a = _mm256_mullo_epi16(_mm256_srli_epi16(p, 12), c17);
      r = _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi16(p, 8), c15), c17);
      g = _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi16(p, 4), c15), c17);
      b = _mm256_mullo_epi16(_mm256_and_si256(p, c15), c17);
      break;
    }
    default:
      a = ff;
      r = WideLanes(_mm256_srli_epi16(p, 11), 527, 23);
      g = WideLanes(_mm256_and_si256(_mm256_srli_epi16(p, 5), _mm256_set1_epi16(63)), 259, 33);
      b = WideLanes(_mm256_and_si256(p, c31), 527, 23);
      break;
  }
  const __m256i gb = _mm256_or_si256(b, _mm256_slli_epi16(g, 8)), ar = _mm256_or_si256(r, _mm256_slli_epi16(a, 8));
  const __m256i lo = _mm256_unpacklo_epi16(gb, ar), hi = _mm256_unpackhi_epi16(gb, ar);
  out[0] = _mm256_permute2x128_si256(lo, hi, 0x20);
  out[1] = _mm256_permute2x128_si256(lo, hi, 0x31);
}

// 16-bit texels from..from + n widened to ARGB, sixteen at a time.
template <PixelFormat kFormat>
VELK_AVX2_INLINE void WidenRun(const uint16_t* from, int32_t n, uint32_t* out) {
  int32_t q = 0;
  for (; q + 16 <= n; q += 16) {
    __m256i w[2];
    Widen16x16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + q)), kFormat, w);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + q), w[0]);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + q + 8), w[1]);
  }
  // The rest eight at a time: reads past the run stay within the row's
  // padding (at least 16 bytes), writes past it are overwritten or unused.
  for (; q < n; q += 8) {
    const __m256i p = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + q)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + q), Widen16x8(p, kFormat));
  }
}

// Texture row r's texels for the plan's columns, as ARGB: runs of columns
// that lie side by side in the texture, wrapping between them (the first
// from the plan's first column, the others from column 0).
template <PixelFormat kFormat>
VELK_AVX2_INLINE void StageRow16(const uint16_t* from, int32_t tw, int32_t col, int32_t n, uint32_t* st) {
  for (int32_t k = 0; k < n; col = 0) {
    const int32_t run = std::min(n - k, tw - col);
    WidenRun<kFormat>(from + col, run, st + k);
    k += run;
  }
}
VELK_AVX2_INLINE void StageRow(const RectJob& j, const SpanConsts& c, const Widen& wide, const StagePlan& sp, int32_t r,
                               uint32_t* st) {
  const Surface& tex = *j.texture;
  const int32_t tw = tex.Width();
  const uint8_t* trow = tex.Row(r);
  const int32_t n = sp.count;
  const int32_t col = Wrap(sp.ixMin, tw);
  if (j.tl.is8888) {
    const uint32_t* from = reinterpret_cast<const uint32_t*>(trow);
    for (int32_t k = 0, at = col; k < n; at = 0) {
      const int32_t run = std::min(n - k, tw - at);
      int32_t q = 0;
      for (; q + 8 <= run; q += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(st + k + q),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + at + q)));
      for (; q < run; ++q) st[k + q] = from[at + q];
      k += run;
    }
  } else {
    const uint16_t* from = reinterpret_cast<const uint16_t*>(trow);
    switch (c.tex) {
      case PixelFormat::A1R5G5B5: StageRow16<PixelFormat::A1R5G5B5>(from, tw, col, n, st); break;
      case PixelFormat::A4R4G4B4: StageRow16<PixelFormat::A4R4G4B4>(from, tw, col, n, st); break;
      default: StageRow16<PixelFormat::R5G6B5>(from, tw, col, n, st); break;
    }
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(st + n), _mm256_setzero_si256());
}

// Eight pixels' left texels a and right ones b (ARGB, in pixel order) mixed
// across with group g's weights: two vectors of 16-bit channels (pixels 0,
// 1, 4, 5 and 2, 3, 6, 7), as Bilerp()'s first pass rounds them.
VELK_AVX2_INLINE void MixGroup(const StagePlan& sp, int32_t g, __m256i a, __m256i b, __m256i* h) {
  const __m256i zero = _mm256_setzero_si256();
  for (int half = 0; half < 2; ++half) {
    const __m256i a16 = half ? _mm256_unpackhi_epi8(a, zero) : _mm256_unpacklo_epi8(a, zero);
    const __m256i b16 = half ? _mm256_unpackhi_epi8(b, zero) : _mm256_unpacklo_epi8(b, zero);
    const __m256i w = _mm256_load_si256(reinterpret_cast<const __m256i*>(sp.wx[g][half]));
    h[half] = _mm256_add_epi16(a16, _mm256_mulhrs_epi16(_mm256_sub_epi16(b16, a16), w));
  }
}

// Staged row st mixed across with the plan's weights.
VELK_AVX2_INLINE void MixAcross(const StagePlan& sp, const uint32_t* st, int32_t n, __m256i* h) {
  for (int32_t g = 0; g * 8 < n; ++g) {
    const __m256i idx = _mm256_load_si256(reinterpret_cast<const __m256i*>(sp.idx + g * 8));
    const uint32_t* at = st + sp.base[g];
    const __m256i a = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), idx);
    const __m256i b = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1)), idx);
    MixGroup(sp, g, a, b, h + 2 * g);
  }
}

// A 32-bit texture row mixed across where it lies: no copy, and only the
// groups at a wrapping edge gather their texels.
VELK_AVX2_INLINE void MixGroupInPlace(const StagePlan& sp, const int* row, int32_t g, __m256i* h) {
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i idx = _mm256_load_si256(reinterpret_cast<const __m256i*>(sp.idx + g * 8));
  const int* at = row + sp.col[g];
  __m256i a, b;
  switch (sp.reads[g]) {
    case StagePlan::kInPlace:
      a = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), idx);
      b = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1)), idx);
      break;
    case StagePlan::kLastWraps: {
      // Right neighbours one lane up; the ninth texel (lane 7's) wraps.
      const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
      a = _mm256_permutevar8x32_epi32(t, idx);
      b = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(t, _mm256_add_epi32(idx, one)),
                             _mm256_set1_epi32(row[sp.edge[g]]), _mm256_cmpeq_epi32(idx, _mm256_set1_epi32(7)));
      break;
    }
    case StagePlan::kFirstWraps: {
      // Left neighbours one lane down; the first texel (lane 0's) wraps.
      const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
      b = _mm256_permutevar8x32_epi32(t, idx);
      a = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(t, _mm256_sub_epi32(idx, one)),
                             _mm256_set1_epi32(row[sp.edge[g]]), _mm256_cmpeq_epi32(idx, _mm256_setzero_si256()));
      break;
    }
    default:
      a = _mm256_i32gather_epi32(row, _mm256_load_si256(reinterpret_cast<const __m256i*>(sp.gl + g * 8)), 4);
      b = _mm256_i32gather_epi32(row, _mm256_load_si256(reinterpret_cast<const __m256i*>(sp.gr + g * 8)), 4);
      break;
  }
  MixGroup(sp, g, a, b, h + 2 * g);
}
VELK_AVX2_INLINE void MixAcrossInPlace(const StagePlan& sp, const uint32_t* texRow, int32_t n, __m256i* h) {
  const int* row = reinterpret_cast<const int*>(texRow);
  const int32_t groups = (n + 7) / 8;
  for (int32_t g = 0; g < sp.runFrom; ++g) MixGroupInPlace(sp, row, g, h);
  // The run of groups inside the row without the choice of each.
  for (int32_t g = sp.runFrom; g < sp.runTo; ++g) {
    const __m256i idx = _mm256_load_si256(reinterpret_cast<const __m256i*>(sp.idx + g * 8));
    const int* at = row + sp.col[g];
    MixGroup(sp, g, _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), idx),
             _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1)), idx),
             h + 2 * g);
  }
  for (int32_t g = sp.runTo; g < groups; ++g) MixGroupInPlace(sp, row, g, h);
}

// 16-bit texels, each repeated in the four channel lanes of its pixel (b,
// g, r, a), widened as WidenOf() does. Each lane's channel is moved to the
// top (shift) and down to bit 0 (down), then (c k + add) >> 6. Compact:
// the channel is moved to bits 10 and up (shift), the rest cleared (down),
// and add set below it, so that one high multiply by k gives the same
// floor((c 527 + 23) / 64) (5 bits: add 45), floor((c 259 + 33) / 64)
// (6 bits: add 131), c x 17 (4 bits at 12..15: k 272) or 255 (one bit at
// 15: k 510).
struct Lanes16 {
  __m256i shift, down, k, add;
  bool compact;
};
VELK_AVX2_INLINE __m256i ChannelLanes(int b, int g, int r, int a) {
  return _mm256_set1_epi64x(int64_t(uint64_t(uint16_t(a)) << 48 | uint64_t(uint16_t(r)) << 32 |
                                    uint64_t(uint16_t(g)) << 16 | uint16_t(b)));
}
VELK_AVX2_INLINE Lanes16 Lanes16Of(PixelFormat f) {
  switch (f) {
    case PixelFormat::A1R5G5B5:
      return {ChannelLanes(1 << 10, 1 << 5, 1, 1), ChannelLanes(0x7C00, 0x7C00, 0x7C00, 0x8000),
              ChannelLanes(527, 527, 527, 510), ChannelLanes(45, 45, 45, 0), true};
    case PixelFormat::A4R4G4B4:
      return {ChannelLanes(1 << 12, 1 << 8, 1 << 4, 1), ChannelLanes(0xF000, 0xF000, 0xF000, 0xF000),
              ChannelLanes(272, 272, 272, 272), ChannelLanes(0, 0, 0, 0), true};
    default:
      // Red lies at the top already, where no single multiply rounds as the widening does.
      return {ChannelLanes(1 << 11, 1 << 5, 1, 0), ChannelLanes(32, 64, 32, 0), ChannelLanes(527, 259, 527, 0),
              ChannelLanes(23, 33, 23, 255 * 64), false};
  }
}
template <bool kCompact>
VELK_AVX2_INLINE __m256i WidenLanes16(__m256i p, const Lanes16& w) {
  if constexpr (kCompact) {
    const __m256i at = _mm256_and_si256(_mm256_mullo_epi16(p, w.shift), w.down);
    return _mm256_mulhi_epu16(_mm256_or_si256(at, w.add), w.k);
  }
  const __m256i c = _mm256_mulhi_epu16(_mm256_mullo_epi16(p, w.shift), w.down);
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(c, w.k), w.add), 6);
}

// A 16-bit texture row mixed across where it lies, each group's texels
// picked straight into channel lanes and widened there: no staged copy.
// The plan has no gathering group.
template <bool kEdge, bool kCompact>
VELK_AVX2_INLINE void MixGroup16(const StagePlan& sp, const Lanes16& w, const uint16_t* row, int32_t g, __m256i* h) {
  // Texels b .. b + 7 and b + 1 .. b + 8 of group g's column b.
  __m128i a8, b8;
  if (kEdge && sp.reads[g] == StagePlan::kFirstWraps) {
    // b is -1: the second eight lie at the row's start, the first are them
    // one lane up under the wrapped texel.
    b8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
    a8 = _mm_insert_epi16(_mm_slli_si128(b8, 2), row[sp.edge[g]], 0);
  } else {
    const int32_t col = sp.col[g];
    a8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + col));
    // The load past the row's end stays in its padding.
    b8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + col + 1));
    if (kEdge && sp.reads[g] == StagePlan::kLastWraps) b8 = _mm_insert_epi16(b8, row[sp.edge[g]], 7);
  }
  const __m256i srcA = _mm256_broadcastsi128_si256(a8), srcB = _mm256_broadcastsi128_si256(b8);
  for (int half = 0; half < 2; ++half) {
    const __m256i pick = _mm256_load_si256(reinterpret_cast<const __m256i*>(sp.pick4[g][half]));
    __m256i a = _mm256_shuffle_epi8(srcA, pick), b = _mm256_shuffle_epi8(srcB, pick);
    a = WidenLanes16<kCompact>(a, w), b = WidenLanes16<kCompact>(b, w);
    const __m256i wx = _mm256_load_si256(reinterpret_cast<const __m256i*>(sp.wx[g][half]));
    h[2 * g + half] = _mm256_add_epi16(a, _mm256_mulhrs_epi16(_mm256_sub_epi16(b, a), wx));
  }
}
template <bool kCompact>
VELK_AVX2_INLINE void MixAcross16InPlace(const StagePlan& sp, const Lanes16& w, const uint16_t* row, int32_t n,
                                         __m256i* h) {
  const int32_t groups = (n + 7) / 8;
  // Groups in the run read inside the row; the others may take one wrapped
  // texel (column edge[g]) at either end.
  for (int32_t g = 0; g < sp.runFrom; ++g) MixGroup16<true, kCompact>(sp, w, row, g, h);
  for (int32_t g = sp.runFrom; g < sp.runTo; ++g) MixGroup16<false, kCompact>(sp, w, row, g, h);
  for (int32_t g = sp.runTo; g < groups; ++g) MixGroup16<true, kCompact>(sp, w, row, g, h);
}

// Rows of a chunk kept ready: staged texels (point) or mixed-across rows
// (linear) of the last texture rows asked for.
struct StageCache {
  static constexpr int kSlots = 2;
  int32_t row[kSlots] = {-1, -1};
  int32_t next = 0;
  alignas(32) uint32_t texels[kSlots][kStageTexels + 8];
  alignas(32) __m256i mixed[kSlots][(kSpanChunk / 8 + 1) * 2];
  void Reset() { row[0] = row[1] = -1, next = 0; }
  // The slot of texture row r, filled when it is not there; `keep` is a slot
  // not to evict.
  VELK_AVX2_INLINE int Get(const RectJob& j, const SpanConsts& c, const Widen& wide, const StagePlan& sp, int32_t n,
                           int32_t r, int keep) {
    for (int s = 0; s < kSlots; ++s)
      if (row[s] == r) return s;
    int s = next;
    if (s == keep) s = (s + 1) % kSlots;
    next = (s + 1) % kSlots;
    row[s] = r;
    if (j.linear && j.tl.is8888) {
      MixAcrossInPlace(sp, reinterpret_cast<const uint32_t*>(j.texture->Row(r)), n, mixed[s]);
      return s;
    }
    StageRow(j, c, wide, sp, r, texels[s]);
    if (j.linear) MixAcross(sp, texels[s], n, mixed[s]);
    return s;
  }
};

// What the staged sources hand a span: the row's staged texels (point) or
// its two mixed-across rows and the weight down (linear).
struct StagedRow {
  const StagePlan* plan = nullptr;
  const uint32_t* texels = nullptr;
  const uint16_t* texels16 = nullptr;  // point: a 16-bit row read in place instead
  const __m256i* top = nullptr;
  const __m256i* bottom = nullptr;
  __m256i down;  // the lower row's weight as AcrossWeight() has it, in every 16-bit lane
};
VELK_AVX2_INLINE __m256i MixRows(__m256i top, __m256i bottom, __m256i down) {
  return _mm256_add_epi16(top, _mm256_mulhrs_epi16(_mm256_sub_epi16(bottom, top), down));
}
VELK_AVX2_INLINE __m256i MixDown(const StagedRow& sr, int32_t k) { return MixRows(sr.top[k], sr.bottom[k], sr.down); }

// What the blend of a 32-bit span needs, kept in registers down the span.
struct Blend32 {
  __m256i diffuse, keep, alphaBits;
  bool modulate;
  bool hard;  // alpha blending under an opaque colour
  const LaneConsts* k;
};
template <FastBlend kBlend>
VELK_AVX2_INLINE Blend32 Blend32Of(const SpanConsts& c) {
  return {c.diffuse, c.keep, c.alphaBits, c.modulate, kBlend == kAlphaBlend && c.opaqueDiffuse, &c.k};
}

// Alpha blending under an opaque colour (b.hard): an opaque texel gives the
// (modulated) texel itself and a clear one the target as it was, so eight
// texels all opaque or clear need no arithmetic blend. Stores them and
// returns true; false (nothing done) for eight with others among them.
VELK_AVX2_INLINE bool HardStore32(int* at, __m256i s, __m256i m, const Blend32& b) {
  const __m256i all = _mm256_set1_epi32(-1);
  {
    const __m256i alpha = _mm256_and_si256(s, b.alphaBits), idle = _mm256_andnot_si256(m, all);
    const __m256i solid = _mm256_cmpeq_epi32(alpha, b.alphaBits);
    const bool allSolid = _mm256_testc_si256(_mm256_or_si256(solid, idle), all);
    if (allSolid ||
        _mm256_testc_si256(
            _mm256_or_si256(_mm256_or_si256(solid, idle), _mm256_cmpeq_epi32(alpha, _mm256_setzero_si256())), all)) {
      __m256i out = s;
      if (b.modulate) {
        const __m256i zero = _mm256_setzero_si256();
        out = _mm256_packus_epi16(Div255x8(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), b.diffuse), *b.k),
                                  Div255x8(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), b.diffuse), *b.k));
      }
      // Clear texels: the blend gives the target back, its unused bits dropped as any blend does.
      if (!allSolid) out = _mm256_blendv_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), out, solid);
      out = _mm256_and_si256(out, b.keep);
      if (_mm256_testz_si256(idle, idle)) _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), out);
      else _mm256_maskstore_epi32(at, m, out);
      return true;
    }
  }
  return false;
}
// Texels s blended into eight pixels of a 32-bit row where m is set; `lanes`
// are the span's pixels among the eight (all of them when `whole`).
template <FastBlend kBlend>
VELK_AVX2_INLINE void BlendStore32(int* at, __m256i s, __m256i m, __m256i lanes, bool whole, const Blend32& b) {
  if (kBlend == kAlphaBlend && b.hard && whole && HardStore32(at, s, m, b)) return;
  const __m256i d = whole ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)) : _mm256_maskload_epi32(at, lanes);
  const __m256i out = BlendEight<kBlend>(s, d, m, b.diffuse, b.modulate, b.keep, *b.k);
  if (whole) _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), out);
  else _mm256_maskstore_epi32(at, lanes, out);
}

// A small rectangle's rows on a 32-bit target from point-sampled texels read
// in place, in whole groups of eight inside the Z buffer, under "less or
// equal" or no Z test: the sprite's common case. SpanAvx2()'s arithmetic,
// its invariants held in registers down the rows.
// kHard and kModulate: the colour's alpha is 255 (alpha blend only) and the
// colour is not white, as Blend32 has them.
template <FastBlend kBlend, bool kZ, bool kZWrite, bool kHard, bool kModulate>
VELK_AVX2 void RectPoint32(const RectJob& j, const SpanConsts& c, const StagePlan& plan, int32_t xs, int32_t n,
                           int64_t V) {
  const __m256i all = _mm256_set1_epi32(-1), srcOr = c.srcOr;
  const __m256 z = c.z;
  const Blend32 b{c.diffuse, c.keep, c.alphaBits, kModulate, kHard, &c.k};
  const Surface& tex = *j.texture;
  const uint8_t* texBits = tex.Row(0);
  const size_t texPitch = size_t(tex.Pitch());
  const int32_t th = tex.Height();
  const int64_t dv = j.plane.dvdy;
  const size_t pitch = size_t(j.target->Pitch());
  uint8_t* row = j.target->Row(j.y0) + size_t(xs) * 4;
  float* zrow = kZ ? j.zbuffer->Row(j.y0) + xs : nullptr;
  const size_t zPitch = kZ ? size_t(j.zbuffer->Width()) : 0;
  for (int32_t y = j.y0; y < j.y1; ++y, V += dv, row += pitch, zrow += zPitch) {
    const uint32_t* texels =
        reinterpret_cast<const uint32_t*>(texBits + size_t(TexelOf(V, th)) * texPitch) + plan.ixMin;
    const int32_t* base = plan.base;
    const int32_t* idx = plan.idx;
    int* at = reinterpret_cast<int*>(row);
    float* zp = zrow;
    for (int32_t i = 0; i < n; i += 8, at += 8, zp += 8, ++base, idx += 8) {
      __m256i m = all;
      if constexpr (kZ) {
        const __m256 old = _mm256_loadu_ps(zp), pass = _mm256_cmp_ps(z, old, _CMP_LE_OQ);
        if constexpr (kZWrite) _mm256_storeu_ps(zp, _mm256_blendv_ps(old, z, pass));
        m = _mm256_castps_si256(pass);
        if (_mm256_testz_si256(m, m)) continue;
      }
      __m256i s = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels + *base)),
                                              _mm256_load_si256(reinterpret_cast<const __m256i*>(idx)));
      s = _mm256_or_si256(s, srcOr);
      // Texels of alpha 0 leave the target as it is when blending.
      if (kBlend != kOpaque && _mm256_testz_si256(_mm256_and_si256(s, m), b.alphaBits)) continue;
      BlendStore32<kBlend>(at, s, m, all, true, b);
    }
  }
}

// RectPoint32() with its switches made constants.
template <FastBlend kBlend>
VELK_AVX2 void RectPoint32For(const RectJob& j, const SpanConsts& c, const StagePlan& plan, int32_t xs, int32_t n,
                              int64_t V) {
  const Blend32 b = Blend32Of<kBlend>(c);
  using Fn = void (*)(const RectJob&, const SpanConsts&, const StagePlan&, int32_t, int32_t, int64_t);
  // [Z: none, tested, tested and written][hard][modulate]
  static constexpr Fn kFns[3][2][2] = {
      {{RectPoint32<kBlend, false, false, false, false>, RectPoint32<kBlend, false, false, false, true>},
       {RectPoint32<kBlend, false, false, true, false>, RectPoint32<kBlend, false, false, true, true>}},
      {{RectPoint32<kBlend, true, false, false, false>, RectPoint32<kBlend, true, false, false, true>},
       {RectPoint32<kBlend, true, false, true, false>, RectPoint32<kBlend, true, false, true, true>}},
      {{RectPoint32<kBlend, true, true, false, false>, RectPoint32<kBlend, true, true, false, true>},
       {RectPoint32<kBlend, true, true, true, false>, RectPoint32<kBlend, true, true, true, true>}}};
  kFns[j.ZMode()][b.hard][b.modulate](j, c, plan, xs, n, V);
}

// The dithering thresholds of eight pixels in a row, in pixel order, by the
// row (y & 3) and the first pixel's column (x & 3); as DitherRows has them.
struct DitherLine {
  alignas(16) int16_t v[4][4][8];
  constexpr DitherLine() : v() {
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        for (int p = 0; p < 8; ++p) v[y][x][p] = int16_t(255 * (2 * kBayer4[y][(x + p) & 3] + 1) / 32);
  }
};
constexpr DitherLine kDitherLine;

// One channel of sixteen 16-bit texels (c, in 16-bit lanes) widened to 8
// bits as WidenOf() does ((c k + add) >> 6), modulated by the colour's
// channel d when kModulate, and narrowed to `max` levels with the thresholds
// in bias: the arithmetic of the eight-pixel span's opaque path, lane for
// lane.
template <bool kModulate>
VELK_AVX2_INLINE __m256i DitherChannel(__m256i c, int k, int add, __m256i d, int max, __m256i bias) {
  __m256i o = _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_mullo_epi16(c, _mm256_set1_epi16(int16_t(k))), _mm256_set1_epi16(int16_t(add))), 6);
  if constexpr (kModulate) o = Div255x8(_mm256_mullo_epi16(o, d));
  const __m256i y = _mm256_add_epi16(_mm256_mullo_epi16(o, _mm256_set1_epi16(int16_t(max))), bias);
  return _mm256_srli_epi16(_mm256_mulhi_epu16(y, _mm256_set1_epi16(int16_t(0x8081))), 7);
}

// Eight pixels' Z test ("less or equal") at zp, and write when kZWrite: the
// pixels that pass as a mask in 16-bit lanes.
template <bool kZWrite>
VELK_AVX2_INLINE __m128i ZMask16(__m256 z, float* zp) {
  const __m256 old = _mm256_loadu_ps(zp), pass = _mm256_cmp_ps(z, old, _CMP_LE_OQ);
  if constexpr (kZWrite) _mm256_storeu_ps(zp, _mm256_blendv_ps(old, z, pass));
  const __m256i m = _mm256_castps_si256(pass);
  return _mm_packs_epi32(_mm256_castsi256_si128(m), _mm256_extracti128_si256(m, 1));
}
// Group g's eight 16-bit texels from a row read in place, in pixel order.
VELK_AVX2_INLINE __m128i PickTexels16(const StagePlan& plan, const uint16_t* texels, int32_t g) {
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + plan.base[g])),
                          _mm_load_si128(reinterpret_cast<const __m128i*>(plan.pick16[g])));
}

// A small rectangle's rows on a dithering R5G6B5 target from point-sampled
// 16-bit texels read in place, in whole groups of eight inside the Z buffer,
// under "less or equal" or no Z test, for texels that are opaque or clear
// under an opaque colour (A1R5G5B5 and R5G6B5 textures, alpha blending or
// none): a pixel takes its texel's dithered colour or keeps its bits, so the
// target is never widened, and the texels go from 16 bits straight to their
// levels channel by channel, two groups at a time. The eight-pixel span's
// arithmetic.
template <FastBlend kBlend, bool kZ, bool kZWrite, bool kModulate, PixelFormat kTex>
VELK_AVX2 void RectPoint565(const RectJob& j, const SpanConsts& c, const StagePlan& plan, int32_t xs, int32_t n,
                            int64_t V) {
  const __m256 z = c.z;
  const uint32_t dv = j.diffuse;
  const __m256i dr = _mm256_set1_epi16(int16_t((dv >> 16) & 255)), dg = _mm256_set1_epi16(int16_t((dv >> 8) & 255)),
                db = _mm256_set1_epi16(int16_t(dv & 255));
  const __m256i c31 = _mm256_set1_epi16(31), c63 = _mm256_set1_epi16(63);
  const Surface& tex = *j.texture;
  const uint8_t* texBits = tex.Row(0);
  const size_t texPitch = size_t(tex.Pitch());
  const int32_t th = tex.Height();
  const int64_t dvdy = j.plane.dvdy;
  const size_t pitch = size_t(j.target->Pitch());
  uint8_t* row = j.target->Row(j.y0) + size_t(xs) * 2;
  float* zrow = kZ ? j.zbuffer->Row(j.y0) + xs : nullptr;
  const size_t zPitch = kZ ? size_t(j.zbuffer->Width()) : 0;
  const int32_t groups = n / 8;
  for (int32_t y = j.y0; y < j.y1; ++y, V += dvdy, row += pitch, zrow += zPitch) {
    const uint16_t* texels =
        reinterpret_cast<const uint16_t*>(texBits + size_t(TexelOf(V, th)) * texPitch) + plan.ixMin;
    // The thresholds repeat every four pixels: one line of eight serves both groups.
    const __m256i bias =
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(kDitherLine.v[y & 3][xs & 3])));
    uint16_t* at = reinterpret_cast<uint16_t*>(row);
    for (int32_t g = 0; g < groups; g += 2, at += 16) {
      const bool pair = g + 1 < groups;
      __m128i m0 = _mm_set1_epi32(-1), m1 = pair ? m0 : _mm_setzero_si128();
      if constexpr (kZ) {
        m0 = ZMask16<kZWrite>(z, zrow + g * 8);
        if (pair) m1 = ZMask16<kZWrite>(z, zrow + g * 8 + 8);
      }
      const __m256i t = _mm256_inserti128_si256(_mm256_castsi128_si256(PickTexels16(plan, texels, g)),
                                                pair ? PickTexels16(plan, texels, g + 1) : _mm_setzero_si128(), 1);
      __m256i m16 = _mm256_inserti128_si256(_mm256_castsi128_si256(m0), m1, 1);
      // Clear texels leave the target as it is when blending.
      if constexpr (kBlend != kOpaque && kTex == PixelFormat::A1R5G5B5) m16 = _mm256_and_si256(m16, _mm256_srai_epi16(t, 15));
      if (_mm256_testz_si256(m16, m16)) continue;
      __m256i r, gr;
      if constexpr (kTex == PixelFormat::A1R5G5B5) {
        r = DitherChannel<kModulate>(_mm256_and_si256(_mm256_srli_epi16(t, 10), c31), 527, 23, dr, 31, bias);
        gr = DitherChannel<kModulate>(_mm256_and_si256(_mm256_srli_epi16(t, 5), c31), 527, 23, dg, 63, bias);
      } else {
        r = DitherChannel<kModulate>(_mm256_srli_epi16(t, 11), 527, 23, dr, 31, bias);
        gr = DitherChannel<kModulate>(_mm256_and_si256(_mm256_srli_epi16(t, 5), c63), 259, 33, dg, 63, bias);
      }
      const __m256i b = DitherChannel<kModulate>(_mm256_and_si256(t, c31), 527, 23, db, 31, bias);
      const __m256i out =
          _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(r, 11), _mm256_slli_epi16(gr, 5)), b);
      if (pair) {
        const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), _mm256_blendv_epi8(old, out, m16));
      } else {
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at),
                         _mm_blendv_epi8(old, _mm256_castsi256_si128(out), _mm256_castsi256_si128(m16)));
      }
    }
  }
}

// Whether RectPoint565() takes a rectangle's texels and state.
inline bool Point565Takes(const RectJob& j, const SpanConsts& c) {
  const PixelFormat f = j.texture->Format();
  return j.dither && (f == PixelFormat::A1R5G5B5 || f == PixelFormat::R5G6B5) &&
         (j.blend == kOpaque || (j.blend == kAlphaBlend && c.opaqueDiffuse));
}

// RectPoint565() with its switches made constants.
template <FastBlend kBlend>
VELK_AVX2 void RectPoint565For(const RectJob& j, const SpanConsts& c, const StagePlan& plan, int32_t xs, int32_t n,
                               int64_t V) {
  using Fn = void (*)(const RectJob&, const SpanConsts&, const StagePlan&, int32_t, int32_t, int64_t);
  // [Z: none, tested, tested and written][modulate][A1R5G5B5, R5G6B5]
  static constexpr Fn kFns[3][2][2] = {
      {{RectPoint565<kBlend, false, false, false, PixelFormat::A1R5G5B5>,
        RectPoint565<kBlend, false, false, false, PixelFormat::R5G6B5>},
       {RectPoint565<kBlend, false, false, true, PixelFormat::A1R5G5B5>,
        RectPoint565<kBlend, false, false, true, PixelFormat::R5G6B5>}},
      {{RectPoint565<kBlend, true, false, false, PixelFormat::A1R5G5B5>,
        RectPoint565<kBlend, true, false, false, PixelFormat::R5G6B5>},
       {RectPoint565<kBlend, true, false, true, PixelFormat::A1R5G5B5>,
        RectPoint565<kBlend, true, false, true, PixelFormat::R5G6B5>}},
      {{RectPoint565<kBlend, true, true, false, PixelFormat::A1R5G5B5>,
        RectPoint565<kBlend, true, true, false, PixelFormat::R5G6B5>},
       {RectPoint565<kBlend, true, true, true, PixelFormat::A1R5G5B5>,
        RectPoint565<kBlend, true, true, true, PixelFormat::R5G6B5>}}};
  kFns[j.ZMode()][c.modulate][j.texture->Format() == PixelFormat::R5G6B5](j, c, plan, xs, n, V);
}

// Eight R5G6B5 pixels (their 16 bytes in both halves of raw) in the 16-bit
// channel lanes unpacking their ARGB gives, as Widen565x8() widens them:
// pixels 0, 1, 4, 5 (half 0) or 2, 3, 6, 7 (half 1), each pixel's value
// picked into its lanes (its red lane takes the high byte alone, red at
// bits 3..7), then widened there as compact Lanes16 do; alpha reads 255.
VELK_AVX2_INLINE Lanes16 Target565Lanes() {
  return {ChannelLanes(1 << 10, 1 << 5, 1 << 7, 0), ChannelLanes(0x7C00, 0xFC00, 0x7C00, 0),
          ChannelLanes(527, 259, 527, 256), ChannelLanes(45, 131, 45, 0xFFFF), true};
}
VELK_AVX2_INLINE __m256i Widen565Half(__m256i raw, int half, const Lanes16& w565) {
  auto quad = [](int64_t p) {
    const int64_t both = (2 * p + 1) << 8 | 2 * p, high = 0x80 << 8 | (2 * p + 1);
    return both | both << 16 | high << 32 | both << 48;
  };
  const int p = 2 * half;
  return WidenLanes16<true>(
      _mm256_shuffle_epi8(raw, _mm256_set_epi64x(quad(p + 5), quad(p + 4), quad(p + 1), quad(p))), w565);
}
// BlendEight()'s alpha blend of texel channels s over target channels d, in
// 16-bit channel lanes.
// s a + d (255 - a) is taken as 255 d + (s - d) a: it lies in 0..255 x 255,
// so its low 16 bits, which one low multiply and 16-bit sums give, are all
// of it.
VELK_AVX2_INLINE __m256i BlendLanes(__m256i s, __m256i d, const LaneConsts& k) {
  const __m256i a = _mm256_shuffle_epi8(s, k.alphaPick);
  const __m256i d255 = _mm256_sub_epi16(_mm256_slli_epi16(d, 8), d);
  return Div255x8(_mm256_add_epi16(d255, _mm256_mullo_epi16(_mm256_sub_epi16(s, d), a)), k);
}
// DitherHalf() with its constants from k and its thresholds one up
// (biasUp): y + 1 = c max + threshold + 1 lies below 16320 = 64 x 255, where
// the high half of (y + 1) x 257 is floor(y / 255) exactly, one multiply
// and no shift.
VELK_AVX2_INLINE __m256i DitherHalfUp(__m256i c16, __m256i biasUp, const LaneConsts& k) {
  const __m256i y1 = _mm256_add_epi16(_mm256_mullo_epi16(c16, k.ditherMax), biasUp);
  return _mm256_madd_epi16(_mm256_mulhi_epu16(y1, k.c257), k.ditherSum);
}

// Rows of target and depths asked for again this many rows ahead: those
// asked for at set-up are not all in by the time their row comes.
constexpr int32_t kLinearAhead = 4;

// Every texture row a small linear-filtered rectangle reads, mixed across
// before its rows are drawn, when they are few: the map steps at most about
// a texel a row (SmallRect's rows and the one below each).
constexpr int32_t kLinearRows = 48 + 2;
struct MixedRows {
  alignas(32) __m256i h[kLinearRows * 2 * 8];  // rows of up to eight groups
};
// The texture rows (unwrapped) the rows from V on read: the first and how
// many; false when there are more than MixedRows holds.
inline bool LinearRowsFit(const RectJob& j, int64_t V, int32_t* first, int32_t* count) {
  const int64_t top = V - (int64_t(1) << 31), bottom = top + int64_t(j.y1 - 1 - j.y0) * j.plane.dvdy;
  const int64_t lo = std::min(top, bottom) >> 32, hi = (std::max(top, bottom) >> 32) + 1;
  if (hi - lo + 1 > kLinearRows) return false;
  *first = int32_t(lo), *count = int32_t(hi - lo + 1);
  return true;
}
// Texture rows first .. first + count - 1 (wrapped) mixed across into out,
// a row every 2 x groups vectors.
VELK_AVX2_INLINE void MixRowsAcross(const RectJob& j, const SpanConsts& c, const Widen& wide, const StagePlan& plan,
                                    int32_t n, int32_t first, int32_t count, __m256i* out) {
  const int32_t th = j.texture->Height(), stride = (n + 7) / 8 * 2;
  alignas(32) uint32_t staged[kStageTexels + 8];
  if (j.tl.is8888) {
    for (int32_t k = 0; k < count; ++k, out += stride)
      MixAcrossInPlace(plan, reinterpret_cast<const uint32_t*>(j.texture->Row(Wrap(first + k, th))), n, out);
  } else if (!plan.anyGather) {
    const Lanes16 lanes = Lanes16Of(c.tex);
    for (int32_t k = 0; k < count; ++k, out += stride) {
      const uint16_t* row = reinterpret_cast<const uint16_t*>(j.texture->Row(Wrap(first + k, th)));
      if (lanes.compact) MixAcross16InPlace<true>(plan, lanes, row, n, out);
      else MixAcross16InPlace<false>(plan, lanes, row, n, out);
    }
  } else {
    for (int32_t k = 0; k < count; ++k, out += stride) {
      StageRow(j, c, wide, plan, Wrap(first + k, th), staged);
      MixAcross(plan, staged, n, out);
    }
  }
}

// A small rectangle's rows with the linear filter from staged rows, in whole
// groups of eight inside the Z buffer, under "less or equal" or no Z test:
// the filtered sprite's common case, on 32-bit targets and dithering R5G6B5
// ones. SpanAvx2()'s arithmetic with its switches made constants. The
// texture rows it reads were mixed across into `mixed` from row `first` on.
template <FastBlend kBlend, bool kDst565, bool kZ, bool kZWrite, bool kModulate>
VELK_AVX2 void RectLinear(const RectJob& j, const SpanConsts& c, const __m256i* mixed, int32_t first, int32_t xs,
                          int32_t n, int64_t V) {
  const __m256i all = _mm256_set1_epi32(-1), srcOr = c.srcOr, alphaBits = c.alphaBits;
  const __m256 z = c.z;
  const Blend32 b{c.diffuse, c.keep, c.alphaBits, kModulate, kBlend == kAlphaBlend && c.opaqueDiffuse, &c.k};
  const int32_t stride = (n + 7) / 8 * 2;
  const int64_t dvdy = j.plane.dvdy;
  const size_t pitch = size_t(j.target->Pitch());
  // Texels without alpha read as opaque.
  const bool srcOpaque = j.tl.is8888 && j.tl.a.mask == 0;
  const __m256i alpha16 = _mm256_set1_epi64x(int64_t(0x00FF000000000000ull));
  const Lanes16 w565 = Target565Lanes();
  uint8_t* row = j.target->Row(j.y0) + size_t(xs) * (kDst565 ? 2 : 4);
  float* zrow = kZ ? j.zbuffer->Row(j.y0) + xs : nullptr;
  const size_t zPitch = kZ ? size_t(j.zbuffer->Width()) : 0;
  const size_t rowBytes = size_t(n) * (kDst565 ? 2 : 4);
  for (int32_t y = j.y0; y < j.y1; ++y, V += dvdy, row += pitch, zrow += zPitch) {
    if (y + kLinearAhead < j.y1) {
      const char* t = reinterpret_cast<const char*>(row + kLinearAhead * pitch);
      for (size_t b = 0; b < rowBytes; b += 64) _mm_prefetch(t + b, _MM_HINT_T0);
      _mm_prefetch(t + rowBytes - 1, _MM_HINT_T0);
      if constexpr (kZ) {
        const char* zt = reinterpret_cast<const char*>(zrow + kLinearAhead * zPitch);
        for (size_t b = 0; b < size_t(n) * 4; b += 64) _mm_prefetch(zt + b, _MM_HINT_T0);
        _mm_prefetch(zt + size_t(n) * 4 - 1, _MM_HINT_T0);
      }
    }
    const int64_t fy = V - (int64_t(1) << 31);
    StagedRow sr;
    sr.top = mixed + size_t(int32_t(fy >> 32) - first) * size_t(stride);
    sr.bottom = sr.top + stride;
    sr.down = _mm256_set1_epi16(AcrossWeight(Weight8(fy)));
    DitherBias bias{}, up{};  // up: the thresholds one up, as DitherHalfUp() takes them
    if constexpr (kDst565) {
      const DitherRow& d = kDitherRows.row[y & 3][xs & 3];
      const __m256i one = _mm256_set1_epi16(1);
      bias.lo = _mm256_load_si256(reinterpret_cast<const __m256i*>(d.lo));
      bias.hi = _mm256_load_si256(reinterpret_cast<const __m256i*>(d.hi));
      up.lo = _mm256_add_epi16(bias.lo, one), up.hi = _mm256_add_epi16(bias.hi, one);
    }
    for (int32_t g = 0; g * 8 < n; ++g) {
      __m256i m = all;
      if constexpr (kZ) {
        float* zp = zrow + g * 8;
        const __m256 old = _mm256_loadu_ps(zp), pass = _mm256_cmp_ps(z, old, _CMP_LE_OQ);
        if constexpr (kZWrite) _mm256_storeu_ps(zp, _mm256_blendv_ps(old, z, pass));
        m = _mm256_castps_si256(pass);
        if (_mm256_testz_si256(m, m)) continue;
      }
      __m256i lo = MixDown(sr, 2 * g), hi = MixDown(sr, 2 * g + 1);
      const __m256i s = _mm256_or_si256(_mm256_packus_epi16(lo, hi), srcOr);
      // Texels of alpha 0 leave the target as it is when blending (R5G6B5
      // targets test the inert alpha below, which takes them in).
      if (kBlend != kOpaque && !kDst565 && _mm256_testz_si256(_mm256_and_si256(s, m), alphaBits)) continue;
      if constexpr (!kDst565) {
        int* at = reinterpret_cast<int*>(row) + g * 8;
        if (kBlend == kAlphaBlend && b.hard && HardStore32(at, s, m, b)) continue;
        // BlendEight() in the channel lanes the rows were mixed in.
        if (srcOpaque) lo = _mm256_or_si256(lo, alpha16), hi = _mm256_or_si256(hi, alpha16);
        if constexpr (kModulate) {
          lo = Div255x8(_mm256_mullo_epi16(lo, c.diffuse), c.k);
          hi = Div255x8(_mm256_mullo_epi16(hi, c.diffuse), c.k);
        }
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        if constexpr (kBlend != kOpaque) {
          const __m256i zero = _mm256_setzero_si256();
          const __m256i dl = _mm256_unpacklo_epi8(d, zero), dh = _mm256_unpackhi_epi8(d, zero);
          if constexpr (kBlend == kAlphaBlend) {
            lo = BlendLanes(lo, dl, c.k), hi = BlendLanes(hi, dh, c.k);
          } else {
            lo = _mm256_add_epi16(Div255x8(_mm256_mullo_epi16(lo, _mm256_shuffle_epi8(lo, c.k.alphaPick)), c.k), dl);
            hi = _mm256_add_epi16(Div255x8(_mm256_mullo_epi16(hi, _mm256_shuffle_epi8(hi, c.k.alphaPick)), c.k), dh);
          }
        }
        const __m256i out = _mm256_and_si256(_mm256_packus_epi16(lo, hi), c.keep);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), _mm256_blendv_epi8(d, out, m));
      } else {
        uint16_t* at = reinterpret_cast<uint16_t*>(row) + g * 8;
        if constexpr (kBlend != kOpaque) {
          m = _mm256_and_si256(m, _mm256_cmpgt_epi32(_mm256_srli_epi32(s, 24), c.inertAlpha));
          if (_mm256_testz_si256(m, m)) continue;
        }
        __m256i out;
        if (kBlend == kAlphaBlend && b.hard &&
            _mm256_testc_si256(_mm256_or_si256(s, _mm256_andnot_si256(m, alphaBits)), alphaBits)) {
          if constexpr (kModulate) {
            lo = Div255x8(_mm256_mullo_epi16(lo, c.diffuse), c.k);
            hi = Div255x8(_mm256_mullo_epi16(hi, c.diffuse), c.k);
          }
          out = _mm256_hadd_epi32(DitherHalfUp(lo, up.lo, c.k), DitherHalfUp(hi, up.hi, c.k));
        } else if constexpr (kBlend == kAlphaBlend) {
          // The blend in the channel lanes the rows were mixed in: no packing
          // and unpacking around it.
          if (srcOpaque) lo = _mm256_or_si256(lo, alpha16), hi = _mm256_or_si256(hi, alpha16);
          if constexpr (kModulate) {
            lo = Div255x8(_mm256_mullo_epi16(lo, c.diffuse), c.k);
            hi = Div255x8(_mm256_mullo_epi16(hi, c.diffuse), c.k);
          }
          const __m256i raw = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
          const __m256i dl = Widen565Half(raw, 0, w565), dh = Widen565Half(raw, 1, w565);
          out = _mm256_hadd_epi32(DitherHalfUp(BlendLanes(lo, dl, c.k), up.lo, c.k),
                                 DitherHalfUp(BlendLanes(hi, dh, c.k), up.hi, c.k));
        } else {
          const __m256i old = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
          out = NarrowDithered565x8(BlendEight<kBlend>(s, Widen565x8(old), all, c.diffuse, kModulate, c.keep, c.k), bias);
        }
        // Pixels the Z test or an inert alpha leave keep the target; most
        // groups inside a sprite have none.
        if (!_mm256_testc_si256(m, all)) {
          const __m256i old = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
          out = _mm256_or_si256(_mm256_and_si256(out, m), _mm256_andnot_si256(m, old));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at),
                         _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi32(out, out), 0x08)));
      }
    }
  }
}

// RectLinear() with its switches made constants.
template <FastBlend kBlend, bool kDst565>
VELK_AVX2 void RectLinearFor(const RectJob& j, const SpanConsts& c, const Widen& wide, const StagePlan& plan,
                             int32_t first, int32_t count, int32_t xs, int32_t n, int64_t V) {
  thread_local MixedRows mixed;
  MixRowsAcross(j, c, wide, plan, n, first, count, mixed.h);
  using Fn = void (*)(const RectJob&, const SpanConsts&, const __m256i*, int32_t, int32_t, int32_t, int64_t);
  // [Z: none, tested, tested and written][modulate]
  static constexpr Fn kFns[3][2] = {
      {RectLinear<kBlend, kDst565, false, false, false>, RectLinear<kBlend, kDst565, false, false, true>},
      {RectLinear<kBlend, kDst565, true, false, false>, RectLinear<kBlend, kDst565, true, false, true>},
      {RectLinear<kBlend, kDst565, true, true, false>, RectLinear<kBlend, kDst565, true, true, true>}};
  kFns[j.ZMode()][c.modulate](j, c, mixed.h, first, xs, n, V);
}

// Z test, texels and blend of a span in one pass, eight pixels at a time.
// kLessEqual: the Z test is "less or equal", one comparison. kWhole: the
// span is whole groups of eight, all inside the Z buffer.
template <FastBlend kBlend, bool kDst565, int kSrc, bool kLessEqual, bool kWhole>
VELK_AVX2 void SpanAvx2(const RectJob& j, const SpanConsts& c, uint8_t* row, int32_t y, float* zrow, int32_t xs,
                        int32_t n, int32_t zWidth, const uint8_t* trow, const Columns& cl, int32_t tx0,
                        const uint32_t* buf, const uint8_t* trow1, __m256i wy, const StagedRow& sr) {
  const int32_t* cols = cl.left;
  // The dithering thresholds of this row, lane i at x = xs + i (they repeat every four).
  DitherBias bias{_mm256_setzero_si256(), _mm256_setzero_si256()};
  if (kDst565 && j.dither) {
    const DitherRow& d = kDitherRows.row[y & 3][xs & 3];
    bias.lo = _mm256_load_si256(reinterpret_cast<const __m256i*>(d.lo));
    bias.hi = _mm256_load_si256(reinterpret_cast<const __m256i*>(d.hi));
  }
  const __m256i iota = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), all = _mm256_set1_epi32(-1);
  const Blend32 b32 = Blend32Of<kBlend>(c);
  for (int32_t i = 0; i < n; i += 8) {
    const int32_t k = kWhole ? 8 : std::min(8, n - i);
    const __m256i lanes = k == 8 ? all : _mm256_cmpgt_epi32(_mm256_set1_epi32(k), iota);
    __m256i m = lanes;
    if (zrow) {
      const int32_t zk = kWhole ? 8 : std::clamp(zWidth - (xs + i), 0, k);
      const __m256i zl = zk == 8 ? all : _mm256_cmpgt_epi32(_mm256_set1_epi32(zk), iota);
      float* at = zrow + xs + i;
      const __m256 old = zk == 8 ? _mm256_loadu_ps(at) : _mm256_maskload_ps(at, zl);
      const __m256 pass = kLessEqual ? _mm256_cmp_ps(c.z, old, _CMP_LE_OQ) :
          _mm256_or_ps(_mm256_or_ps(_mm256_and_ps(_mm256_cmp_ps(c.z, old, _CMP_LT_OQ), c.wantLt),
                                    _mm256_and_ps(_mm256_cmp_ps(c.z, old, _CMP_EQ_OQ), c.wantEq)),
                       _mm256_or_ps(_mm256_and_ps(_mm256_cmp_ps(c.z, old, _CMP_GT_OQ), c.wantGt),
                                    _mm256_and_ps(_mm256_cmp_ps(c.z, old, _CMP_UNORD_Q), c.wantUn)));
      const __m256i written = _mm256_and_si256(_mm256_castps_si256(pass), zl);
      if (j.zWrite) {
        if (zk == 8) _mm256_storeu_ps(at, _mm256_blendv_ps(old, c.z, _mm256_castsi256_ps(written)));
        else _mm256_maskstore_ps(at, written, c.z);
      }
      m = _mm256_or_si256(written, _mm256_andnot_si256(zl, lanes));
      if (_mm256_testz_si256(m, m)) continue;
    }
    __m256i s;
    __m256i mixLo, mixHi;  // linear: the texels' channels in 16-bit lanes, as unpacking s gives them
    if constexpr (kSrc == kSrcStaged) {
      if (sr.texels16) {
        // Eight 16-bit texels picked in place, then widened.
        const __m128i at = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sr.texels16 + sr.plan->base[i / 8]));
        const __m128i pick = _mm_load_si128(reinterpret_cast<const __m128i*>(sr.plan->pick16[i / 8]));
        s = Widen16x8(_mm256_cvtepu16_epi32(_mm_shuffle_epi8(at, pick)), c.tex);
      } else {
        const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sr.texels + sr.plan->base[i / 8]));
        s = _mm256_permutevar8x32_epi32(at, _mm256_load_si256(reinterpret_cast<const __m256i*>(sr.plan->idx + i)));
      }
    } else if constexpr (kSrc == kSrcStagedLinear) {
      const int32_t g = i / 8;
      mixLo = MixDown(sr, 2 * g), mixHi = MixDown(sr, 2 * g + 1);
      s = _mm256_packus_epi16(mixLo, mixHi);
    } else if constexpr (kSrc == kSrcBuffer) {
      s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(buf + i));
    } else if constexpr (kSrc == kSrcContiguous) {
      const int* at = reinterpret_cast<const int*>(trow + size_t(tx0 + i) * 4);
      s = k == 8 ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)) : _mm256_maskload_epi32(at, lanes);
    } else if constexpr (kSrc == kSrcGather32) {
      s = _mm256_i32gather_epi32(reinterpret_cast<const int*>(trow),
                                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cols + i)), 4);
    } else if constexpr (kSrc == kSrcGather16) {
      // Two bytes past a texel are still in the row: rows are padded.
      s = _mm256_i32gather_epi32(reinterpret_cast<const int*>(trow),
                                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cols + i)), 2);
      s = Widen16x8(_mm256_and_si256(s, _mm256_set1_epi32(0xFFFF)), c.tex);
    } else {
      const __m256i left = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cl.left + i));
      const __m256i right = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cl.right + i));
      const int* r0 = reinterpret_cast<const int*>(trow);
      const int* r1 = reinterpret_cast<const int*>(trow1);
      __m256i t[4];
      // Right neighbours next to their left ones (no wrap in these eight):
      // one load fetches both.
      const bool pairs = _mm256_testc_si256(
          _mm256_cmpeq_epi32(right, _mm256_add_epi32(left, _mm256_set1_epi32(1))), _mm256_set1_epi32(-1));
      if constexpr (kSrc == kSrcBilerp32) {
        if (pairs) {
          const __m128i l0 = _mm256_castsi256_si128(left), l1 = _mm256_extracti128_si256(left, 1);
          const long long* q0 = reinterpret_cast<const long long*>(r0);
          const long long* q1 = reinterpret_cast<const long long*>(r1);
          for (int row = 0; row < 2; ++row) {
            const long long* q = row ? q1 : q0;
            // Pixels 0..3 and 4..7 as (left, right) pairs; split into lefts and rights in order.
            const __m256 a = _mm256_castsi256_ps(_mm256_i32gather_epi64(q, l0, 4));
            const __m256 b = _mm256_castsi256_ps(_mm256_i32gather_epi64(q, l1, 4));
            t[2 * row] = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(a, b, 0x88)), 0xD8);
            t[2 * row + 1] = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(a, b, 0xDD)), 0xD8);
          }
        } else {
          t[0] = _mm256_i32gather_epi32(r0, left, 4), t[1] = _mm256_i32gather_epi32(r0, right, 4);
          t[2] = _mm256_i32gather_epi32(r1, left, 4), t[3] = _mm256_i32gather_epi32(r1, right, 4);
        }
        if (j.tl.a.mask == 0)
          for (__m256i& v : t) v = _mm256_or_si256(v, c.srcOr);
      } else {
        const __m256i low = _mm256_set1_epi32(0xFFFF);
        if (pairs) {
          const __m256i p0 = _mm256_i32gather_epi32(r0, left, 2), p1 = _mm256_i32gather_epi32(r1, left, 2);
          t[0] = _mm256_and_si256(p0, low), t[1] = _mm256_srli_epi32(p0, 16);
          t[2] = _mm256_and_si256(p1, low), t[3] = _mm256_srli_epi32(p1, 16);
        } else {
          t[0] = _mm256_and_si256(_mm256_i32gather_epi32(r0, left, 2), low);
          t[1] = _mm256_and_si256(_mm256_i32gather_epi32(r0, right, 2), low);
          t[2] = _mm256_and_si256(_mm256_i32gather_epi32(r1, left, 2), low);
          t[3] = _mm256_and_si256(_mm256_i32gather_epi32(r1, right, 2), low);
        }
        for (__m256i& v : t) v = Widen16x8(v, c.tex);
      }
      s = BilerpEight(t[0], t[1], t[2], t[3], _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cl.weight + i)), wy);
    }
    s = _mm256_or_si256(s, c.srcOr);
    // Texels of alpha 0 leave the target as it is when blending.
    if (kBlend != kOpaque && _mm256_testz_si256(_mm256_and_si256(s, m), c.alphaBits)) continue;
    if constexpr (!kDst565) {
      int* at = reinterpret_cast<int*>(row + size_t(xs + i) * 4);
      BlendStore32<kBlend>(at, s, m, lanes, k == 8, b32);
    } else {
      uint8_t* at = row + size_t(xs + i) * 2;
      alignas(16) uint16_t tmp[8] = {0, 0, 0, 0, 0, 0, 0, 0};
      __m128i raw;
      if (k == 8) {
        raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      } else {
        std::memcpy(tmp, at, size_t(k) * 2);
        raw = _mm_load_si128(reinterpret_cast<const __m128i*>(tmp));
      }
      const __m256i old = _mm256_cvtepu16_epi32(raw);
      if constexpr (kBlend != kOpaque)
        m = _mm256_and_si256(m, _mm256_cmpgt_epi32(_mm256_srli_epi32(s, 24), c.inertAlpha));
      __m256i out;
      // Opaque texels under an opaque colour replace the target: no need to
      // widen it, and the (modulated) texels are narrowed from their 16-bit
      // channels as they are.
      if (kBlend == kAlphaBlend && c.opaqueDiffuse &&
          _mm256_testc_si256(_mm256_or_si256(s, _mm256_andnot_si256(m, c.alphaBits)), c.alphaBits)) {
        __m256i lo, hi;
        if constexpr (kSrc == kSrcStagedLinear) {
          lo = mixLo, hi = mixHi;
        } else {
          const __m256i zero = _mm256_setzero_si256();
          lo = _mm256_unpacklo_epi8(s, zero), hi = _mm256_unpackhi_epi8(s, zero);
        }
        if (c.modulate) {
          lo = Div255x8(_mm256_mullo_epi16(lo, c.diffuse));
          hi = Div255x8(_mm256_mullo_epi16(hi, c.diffuse));
        }
        out = j.dither ? _mm256_hadd_epi32(DitherHalf(lo, bias.lo), DitherHalf(hi, bias.hi))
                       : Narrow565x8(_mm256_packus_epi16(lo, hi));
      } else {
        const __m256i blended = BlendEight<kBlend>(s, Widen565x8(old), all, c.diffuse, c.modulate, c.keep, c.k);
        out = j.dither ? NarrowDithered565x8(blended, bias) : Narrow565x8(blended);
      }
      const __m256i p = _mm256_or_si256(_mm256_and_si256(out, m), _mm256_andnot_si256(m, old));
      const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(p, p), 0x08);
      if (k == 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm256_castsi256_si128(packed));
      } else {
        _mm_store_si128(reinterpret_cast<__m128i*>(tmp), _mm256_castsi256_si128(packed));
        std::memcpy(at, tmp, size_t(k) * 2);
      }
    }
  }
}

// A whole rectangle on the AVX2 path, its texel source chosen once.
template <FastBlend kBlend, bool kDst565, int kSrc>
VELK_AVX2 void RectAvx2(const RectJob& j, const SpanConsts& c) {
  alignas(32) uint32_t buf[kSpanChunk + 8];
  Columns cols;
  const Widen& wide = WidenOf(j.texture->Format());
  const int32_t zWidth = j.zbuffer ? j.zbuffer->Width() : 0;
  const bool axisAligned = j.plane.dudy == 0 && j.plane.dvdx == 0;
  const Surface& tex = *j.texture;
  const uint8_t* texBits = tex.Row(0);
  const size_t texPitch = size_t(tex.Pitch());
  constexpr bool kStagedSrc = kSrc == kSrcStaged || kSrc == kSrcStagedLinear;
  const StagePlan* planAt = nullptr;
  StageCache cache;
  StagedRow sr;
  for (int32_t xs = j.x0; xs < j.x1; xs += kSpanChunk) {
    const int32_t n = std::min(kSpanChunk, j.x1 - xs);
    if constexpr (kStagedSrc) {
      planAt = &PlanFor(j, xs, n);
      sr.plan = planAt, sr.texels16 = nullptr;
      cache.Reset();
    } else if (axisAligned) {
      MakeColumns(j, xs, n, &cols);
      for (int32_t i = n; i < n + 8; ++i) {
        cols.left[i] = cols.left[n - 1];
        cols.right[i] = j.linear ? cols.right[n - 1] : 0;
        cols.weight[i] = j.linear ? cols.weight[n - 1] : 0;
      }
    }
    const int32_t tx0 = int32_t(j.plane.U(xs, j.y0) >> 32);
    int64_t V = j.plane.V(xs, j.y0);
    // Rows a few ahead are asked for early: a sprite's rows lie a pitch
    // apart, a trip to memory each when they come one by one.
    const size_t rowBytes = size_t(n) * (kDst565 ? 2 : 4);
    const size_t xOffset = size_t(xs) * (kDst565 ? 2 : 4);
    const int32_t zn = std::clamp(zWidth - xs, 0, n);
    // (Inlined by force, as DrawQuad's rows: a call that only prefetches
    // would be dropped.)
    auto prefetchRow = [&](int32_t y) __attribute__((always_inline)) {
      if (y >= j.y1) return;
      const char* t = reinterpret_cast<const char*>(j.target->Row(y) + xOffset);
      for (size_t b = 0; b < rowBytes; b += 64) _mm_prefetch(t + b, _MM_HINT_T0);
      _mm_prefetch(t + rowBytes - 1, _MM_HINT_T0);
      if (j.zbuffer && y < j.zbuffer->Height() && zn > 0) {
        const char* z = reinterpret_cast<const char*>(j.zbuffer->Row(y) + xs);
        for (size_t b = 0; b < size_t(zn) * 4; b += 64) _mm_prefetch(z + b, _MM_HINT_T0);
        _mm_prefetch(z + size_t(zn) * 4 - 1, _MM_HINT_T0);
      }
    };
    // A small rectangle is asked for whole at once.
    const int32_t ahead = j.y1 - j.y0 <= 48 && n <= 64 ? 48 : 6;
    // (A small rectangle's rows were asked for before its set-up: SmallRect.)
    if (!SmallRect(j.x1 - j.x0, j.y1 - j.y0))
      for (int32_t y = j.y0; y < j.y0 + ahead; ++y) prefetchRow(y);
    // What stays the same down the rows: whether a point row is read in
    // place, and which span loop a row with (and without) depths takes.
    const bool inPlace = kSrc == kSrcStaged && TexelsInPlace(j, *planAt, 0) != nullptr;
    // 16-bit point rows are read in place when every texel the plan picks
    // lies inside the row (loads reach at most 14 bytes past it, into the
    // row's padding).
    const bool inPlace16 = kSrc == kSrcStaged && j.tl.is16 && planAt->ixMin >= 0 &&
                           planAt->ixMin + planAt->count <= tex.Width();
    const bool lessEqual = j.zFunc == d3d::CMP_LESSEQUAL;
    const bool wholeZ = n % 8 == 0 && xs + n <= zWidth, wholeNoZ = n % 8 == 0;
    const int32_t zRows = j.zbuffer ? j.zbuffer->Height() : 0;
    if constexpr (kSrc == kSrcStaged && !kDst565) {
      if (inPlace && n % 8 == 0 && SmallRect(j.x1 - j.x0, j.y1 - j.y0) &&
          (!j.zbuffer || (lessEqual && wholeZ && j.y1 <= zRows))) {
        RectPoint32For<kBlend>(j, c, *planAt, xs, n, V);
        continue;
      }
    }
    if constexpr (kSrc == kSrcStagedLinear) {
      int32_t first = 0, count = 0;
      if (n % 8 == 0 && SmallRect(j.x1 - j.x0, j.y1 - j.y0) && (!kDst565 || j.dither) &&
          (!j.zbuffer || (lessEqual && wholeZ && j.y1 <= zRows)) && LinearRowsFit(j, V, &first, &count)) {
        RectLinearFor<kBlend, kDst565>(j, c, wide, *planAt, first, count, xs, n, V);
        continue;
      }
    }
    if constexpr (kSrc == kSrcStaged && kDst565 && kBlend != kAdditive) {
      if (inPlace16 && n % 8 == 0 && SmallRect(j.x1 - j.x0, j.y1 - j.y0) && Point565Takes(j, c) &&
          (!j.zbuffer || (lessEqual && wholeZ && j.y1 <= zRows))) {
        RectPoint565For<kBlend>(j, c, *planAt, xs, n, V);
        continue;
      }
    }
    for (int32_t y = j.y0; y < j.y1; ++y, V += j.plane.dvdy) {
      prefetchRow(y + ahead);
      uint8_t* row = j.target->Row(y);
      float* zrow = y < zRows ? j.zbuffer->Row(y) : nullptr;
      const uint8_t* trow = nullptr;
      const uint8_t* trow1 = nullptr;
      __m256i wy = _mm256_setzero_si256();
      if constexpr (kSrc == kSrcStaged) {
        const int32_t r = TexelOf(V, tex.Height());
        if (inPlace)
          sr.texels = reinterpret_cast<const uint32_t*>(texBits + size_t(r) * texPitch) + planAt->ixMin;
        else if (inPlace16)
          sr.texels16 = reinterpret_cast<const uint16_t*>(texBits + size_t(r) * texPitch) + planAt->ixMin;
        else
          sr.texels = cache.texels[cache.Get(j, c, wide, *planAt, n, r, -1)];
      } else if constexpr (kSrc == kSrcStagedLinear) {
        const int64_t fy = V - (int64_t(1) << 31);
        const int32_t iy = int32_t(fy >> 32);
        const int s0 = cache.Get(j, c, wide, *planAt, n, Wrap(iy, tex.Height()), -1);
        const int s1 = cache.Get(j, c, wide, *planAt, n, Wrap(iy + 1, tex.Height()), s0);
        sr.top = cache.mixed[s0], sr.bottom = cache.mixed[s1];
        sr.down = _mm256_set1_epi16(AcrossWeight(Weight8(fy)));
      } else if constexpr (kSrc == kSrcBilerp32 || kSrc == kSrcBilerp16) {
        const int64_t fy = V - (int64_t(1) << 31);
        const int32_t iy = int32_t(fy >> 32);
        trow = texBits + size_t(Wrap(iy, tex.Height())) * texPitch;
        trow1 = texBits + size_t(Wrap(iy + 1, tex.Height())) * texPitch;
        const uint32_t w = Weight8(fy);
        wy = _mm256_set1_epi32(int(w << 16 | (256 - w)));
      } else if constexpr (kSrc == kSrcBuffer) {
        if (axisAligned) {
          FetchColumns(j, wide, cols, xs, y, n, buf);
        } else {
          const uint32_t* got = FetchSpan(j, wide, xs, y, n, buf);
          if (got != buf) std::memcpy(buf, got, size_t(n) * 4);
        }
      } else {
        trow = texBits + size_t(TexelOf(V, tex.Height())) * texPitch;
      }
      if (lessEqual && (zrow ? wholeZ : wholeNoZ))
        SpanAvx2<kBlend, kDst565, kSrc, true, true>(j, c, row, y, zrow, xs, n, zWidth, trow, cols, tx0, buf, trow1, wy, sr);
      else if (lessEqual)
        SpanAvx2<kBlend, kDst565, kSrc, true, false>(j, c, row, y, zrow, xs, n, zWidth, trow, cols, tx0, buf, trow1, wy, sr);
      else
        SpanAvx2<kBlend, kDst565, kSrc, false, false>(j, c, row, y, zrow, xs, n, zWidth, trow, cols, tx0, buf, trow1, wy, sr);
    }
  }
}

template <FastBlend kBlend, bool kDst565>
VELK_AVX2 void RectAvx2For(const RectJob& j, const SpanConsts& c) {
  const bool axisAligned = j.plane.dudy == 0 && j.plane.dvdx == 0;
  if (!axisAligned) return RectAvx2<kBlend, kDst565, kSrcBuffer>(j, c);
  if (StagedFits(j) && g_stagedRows)
    return j.linear ? RectAvx2<kBlend, kDst565, kSrcStagedLinear>(j, c) : RectAvx2<kBlend, kDst565, kSrcStaged>(j, c);
  if (j.linear)
    return j.tl.is8888 ? RectAvx2<kBlend, kDst565, kSrcBilerp32>(j, c) : RectAvx2<kBlend, kDst565, kSrcBilerp16>(j, c);
  if (!j.tl.is8888) return RectAvx2<kBlend, kDst565, kSrcGather16>(j, c);
  // One texel a pixel across the whole rectangle, inside the texture.
  const int32_t tx0 = int32_t(j.plane.U(j.x0, j.y0) >> 32);
  if (j.plane.dudx == (int64_t(1) << 32) && tx0 >= 0 && tx0 + (j.x1 - j.x0) <= j.texture->Width())
    return RectAvx2<kBlend, kDst565, kSrcContiguous>(j, c);
  return RectAvx2<kBlend, kDst565, kSrcGather32>(j, c);
}

VELK_AVX2 void DrawRectAvx2(const RectJob& j) {
  const SpanConsts c = MakeSpanConsts(j);
  switch (j.blend) {
    case kOpaque: j.dst565 ? RectAvx2For<kOpaque, true>(j, c) : RectAvx2For<kOpaque, false>(j, c); break;
    case kAlphaBlend: j.dst565 ? RectAvx2For<kAlphaBlend, true>(j, c) : RectAvx2For<kAlphaBlend, false>(j, c); break;
    case kAdditive: j.dst565 ? RectAvx2For<kAdditive, true>(j, c) : RectAvx2For<kAdditive, false>(j, c); break;
  }
}

}  // namespace

void DrawRectAvx2Spans(const RectJob& j) { DrawRectAvx2(j); }

}  // namespace host::d3d_detail::spans

#endif
