// The rectangle spans four pixels at a time with SSE2: Z tests, texel
// fetches (point and bilinear), 8-bit blending and R5G6B5 dithering, and the
// row loop of processors without AVX2.

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

#include "host/d3d/rect_spans_parts.h"

#if defined(__SSE2__)

namespace host::d3d_detail::spans {

namespace {

// Z test (and write) of a span at one depth; the mask says which pixels
// pass. Returns how many passed.
template <class Cmp>
int ZSpanWith(Cmp cmp, float z, float* zrow, int32_t xs, int32_t n, int32_t zWidth, bool zWrite, uint32_t* mask) {
  int passed = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t x = xs + i;
    bool pass = true;
    // Columns at or past the depth buffer's width have no stored depth: they pass untested and
    // write nothing, whatever the comparison.
    if (x < zWidth) {
      pass = cmp(z, zrow[x]);
      if (pass && zWrite) zrow[x] = z;
    }
    // All ones or all zeros per pixel, so that BlendFour() can use the mask directly in its
    // and/andnot selection.
    mask[i] = pass ? ~0u : 0u;
    passed += pass;
  }
  return passed;
}
#if defined(__SSE2__)
// Four depths at a time; the same comparisons (NaN fails all but "not equal").
template <class Cmp4, class Cmp>
int ZSpanWith4(Cmp4 cmp4, Cmp cmp, float z, float* zrow, int32_t xs, int32_t n, int32_t zWidth, bool zWrite,
               uint32_t* mask) {
  // Only columns that have a stored depth may go through the vector loop. With xs = 100, n = 16
  // and zWidth = 110, inside is 10: the loop takes pixels 0 to 7, and the call at the end tests 8
  // and 9 singly and lets 10 to 15 pass. A span wholly right of the buffer gives 0.
  const int32_t inside = std::clamp(zWidth - xs, 0, n);
  const __m128 zv = _mm_set1_ps(z);
  int passed = 0, i = 0;
  for (; i + 4 <= inside; i += 4) {
    float* at = zrow + xs + i;
    const __m128 old = _mm_loadu_ps(at);
    const __m128 m = cmp4(zv, old);
    // SSE2 has no per-lane select, so lanes that fail are written back with the depth they had.
    if (zWrite) _mm_storeu_ps(at, _mm_or_ps(_mm_and_ps(m, zv), _mm_andnot_ps(m, old)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(mask + i), _mm_castps_si128(m));
    // The number of set bits in the four-bit lane mask: lanes 0, 1 and 3 passing give 11, and
    // entry 11 is 3.
    static constexpr uint8_t kBits[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
    passed += kBits[_mm_movemask_ps(m)];
  }
  return passed + ZSpanWith(cmp, z, zrow, xs + i, n - i, zWidth, zWrite, mask + i);
}
#endif

}  // namespace

int ZSpan(uint32_t func, float z, float* zrow, int32_t xs, int32_t n, int32_t zWidth, bool zWrite, uint32_t* mask) {
#if defined(__SSE2__)
  // The four ordering comparisons have a vector form and return from here; the others fall through
  // to the one-by-one switch below. The new depth is the left operand and the stored one the
  // right, in both forms alike.
  switch (func) {
    case d3d::CMP_LESS:
      return ZSpanWith4([](__m128 a, __m128 b) { return _mm_cmplt_ps(a, b); }, [](float a, float b) { return a < b; },
                        z, zrow, xs, n, zWidth, zWrite, mask);
    case d3d::CMP_LESSEQUAL:
      return ZSpanWith4([](__m128 a, __m128 b) { return _mm_cmple_ps(a, b); },
                        [](float a, float b) { return a <= b; }, z, zrow, xs, n, zWidth, zWrite, mask);
    case d3d::CMP_GREATER:
      return ZSpanWith4([](__m128 a, __m128 b) { return _mm_cmpgt_ps(a, b); }, [](float a, float b) { return a > b; },
                        z, zrow, xs, n, zWidth, zWrite, mask);
    case d3d::CMP_GREATEREQUAL:
      return ZSpanWith4([](__m128 a, __m128 b) { return _mm_cmpge_ps(a, b); },
                        [](float a, float b) { return a >= b; }, z, zrow, xs, n, zWidth, zWrite, mask);
    default: break;
  }
#endif
  switch (func) {
    case d3d::CMP_NEVER: return ZSpanWith([](float, float) { return false; }, z, zrow, xs, n, zWidth, zWrite, mask);
    case d3d::CMP_LESS: return ZSpanWith([](float a, float b) { return a < b; }, z, zrow, xs, n, zWidth, zWrite, mask);
    case d3d::CMP_EQUAL: return ZSpanWith([](float a, float b) { return a == b; }, z, zrow, xs, n, zWidth, zWrite, mask);
    case d3d::CMP_LESSEQUAL:
      return ZSpanWith([](float a, float b) { return a <= b; }, z, zrow, xs, n, zWidth, zWrite, mask);
    case d3d::CMP_GREATER: return ZSpanWith([](float a, float b) { return a > b; }, z, zrow, xs, n, zWidth, zWrite, mask);
    case d3d::CMP_NOTEQUAL:
      return ZSpanWith([](float a, float b) { return a != b; }, z, zrow, xs, n, zWidth, zWrite, mask);
    case d3d::CMP_GREATEREQUAL:
      return ZSpanWith([](float a, float b) { return a >= b; }, z, zrow, xs, n, zWidth, zWrite, mask);
    // Any other function value lets every pixel pass, and the depth is still written when zWrite
    // is set.
    default: return ZSpanWith([](float, float) { return true; }, z, zrow, xs, n, zWidth, zWrite, mask);
  }
}

namespace {

// Bilinear mix of four ARGB texels with 8-bit weights (0..256) of the right
// and the lower texels; each pass rounds to nearest.
inline uint32_t Bilerp(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, uint32_t wx, uint32_t wy) {
  uint32_t out = 0;
  for (int s = 0; s < 32; s += 8) {
    // The weights add up to 256, so equal neighbours come back unchanged, and adding 128 makes the
    // shift round to nearest. Channels 0 and 255 with wx = 64 give (255 * 64 + 128) >> 8 = 64.
    const uint32_t top = (((c00 >> s) & 255) * (256 - wx) + ((c10 >> s) & 255) * wx + 128) >> 8;
    const uint32_t bottom = (((c01 >> s) & 255) * (256 - wx) + ((c11 >> s) & 255) * wx + 128) >> 8;
    out |= ((top * (256 - wy) + bottom * wy + 128) >> 8) << s;
  }
  return out;
}
#if defined(__SSE2__)
// Bilerp() on lanes: pairs of neighbours interleaved, multiplied and summed.
inline __m128i RoundShift8(__m128i x) { return _mm_srli_epi32(_mm_add_epi32(x, _mm_set1_epi32(128)), 8); }
// One pixel's mix from its four texels, each pair interleaved as 16-bit
// lanes (left, right) by channel, and the weights as (256 - w, w) pairs.
inline __m128i BilerpLanes(__m128i top, __m128i bottom, __m128i wx, __m128i wy) {
  // madd multiplies the 16-bit lanes and adds each neighbouring pair, which makes left * (256 - w)
  // + right * w per channel in 32 bits.
  const __m128i t = RoundShift8(_mm_madd_epi16(top, wx)), b = RoundShift8(_mm_madd_epi16(bottom, wx));
  // After the first pass each value is at most 255, so the lower row's result fits in the upper
  // half of the lane that holds the upper row's. One more madd then does the vertical mix, with
  // the pair order matching that of wy.
  return RoundShift8(_mm_madd_epi16(_mm_or_si128(t, _mm_slli_epi32(b, 16)), wy));
}
// The low half goes with the left or upper texel and the high half with the right or lower one. w
// = 64 gives 0x004000C0, that is 192 and 64; w = 256 gives 0 and 256, which still fit in signed
// 16-bit lanes.
inline __m128i WeightPairs(uint32_t w) { return _mm_set1_epi32(int(w << 16 | (256 - w))); }
inline uint32_t BilerpOne(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, __m128i wx, __m128i wy) {
  const __m128i zero = _mm_setzero_si128();
  auto pair = [&](uint32_t l, uint32_t r) {
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(l)), zero),
                              _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(r)), zero));
  };
  const __m128i m = BilerpLanes(pair(c00, c10), pair(c01, c11), wx, wy);
  // The mixed channels lie in 0..255, so the two saturating packs only narrow them and clip
  // nothing.
  return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(m, zero), zero)));
}
// Four pixels from their four texels each (a0 left, b0 right in the upper
// row, a1 and b1 in the lower) and the weight pairs of each pixel.
inline void BilerpFour(__m128i a0, __m128i b0, __m128i a1, __m128i b1, __m128i wx4, __m128i wy, uint32_t* out) {
  const __m128i zero = _mm_setzero_si128();
  // wx4 holds one weight pair per pixel. Each is spread over a whole register because a pixel's
  // four channels share it; wy is the same for all four pixels.
  const __m128i w[4] = {_mm_shuffle_epi32(wx4, 0x00), _mm_shuffle_epi32(wx4, 0x55), _mm_shuffle_epi32(wx4, 0xAA),
                        _mm_shuffle_epi32(wx4, 0xFF)};
  __m128i m[4];
  // The first turn takes pixels 0 and 1 from the low halves, the second pixels 2 and 3 from the
  // high halves. m[] thus stays in pixel order, which the packs below rely on.
  for (int h = 0; h < 2; ++h) {
    const __m128i l0 = h ? _mm_unpackhi_epi8(a0, zero) : _mm_unpacklo_epi8(a0, zero);
    const __m128i r0 = h ? _mm_unpackhi_epi8(b0, zero) : _mm_unpacklo_epi8(b0, zero);
    const __m128i l1 = h ? _mm_unpackhi_epi8(a1, zero) : _mm_unpacklo_epi8(a1, zero);
    const __m128i r1 = h ? _mm_unpackhi_epi8(b1, zero) : _mm_unpacklo_epi8(b1, zero);
    m[2 * h] = BilerpLanes(_mm_unpacklo_epi16(l0, r0), _mm_unpacklo_epi16(l1, r1), w[2 * h], wy);
    m[2 * h + 1] = BilerpLanes(_mm_unpackhi_epi16(l0, r0), _mm_unpackhi_epi16(l1, r1), w[2 * h + 1], wy);
  }
  const __m128i lo = _mm_packs_epi32(m[0], m[1]), hi = _mm_packs_epi32(m[2], m[3]);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(lo, hi));
}

// Four pixels whose texels lie side by side in two rows: t0[i], t0[i + 1]
// over t1[i], t1[i + 1], with the same weights.
inline void BilerpRow4(const uint32_t* t0, const uint32_t* t1, __m128i wx, __m128i wy, uint32_t* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t0));
  // The right neighbours are the same row read one texel further on, so each call reads five
  // texels from t0 and five from t1. The caller must have that many there even when fewer than
  // four pixels remain.
  const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t0 + 1));
  const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t1));
  const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t1 + 1));
  __m128i m[4];
  for (int h = 0; h < 2; ++h) {
    const __m128i l0 = h ? _mm_unpackhi_epi8(a0, zero) : _mm_unpacklo_epi8(a0, zero);
    const __m128i r0 = h ? _mm_unpackhi_epi8(b0, zero) : _mm_unpacklo_epi8(b0, zero);
    const __m128i l1 = h ? _mm_unpackhi_epi8(a1, zero) : _mm_unpacklo_epi8(a1, zero);
    const __m128i r1 = h ? _mm_unpackhi_epi8(b1, zero) : _mm_unpacklo_epi8(b1, zero);
    m[2 * h] = BilerpLanes(_mm_unpacklo_epi16(l0, r0), _mm_unpacklo_epi16(l1, r1), wx, wy);
    m[2 * h + 1] = BilerpLanes(_mm_unpackhi_epi16(l0, r0), _mm_unpackhi_epi16(l1, r1), wx, wy);
  }
  const __m128i lo = _mm_packs_epi32(m[0], m[1]), hi = _mm_packs_epi32(m[2], m[3]);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(lo, hi));
}
#endif

// The four texels a bilinear sample mixes, as ARGB; fx, fy: its address
// less half a texel.
__attribute__((always_inline)) inline void FourTexels(const Surface& tex, int32_t tw, int32_t th, bool is16, bool is8888,
                                                      const Widen& wide, int64_t fx, int64_t fy, uint32_t c[4]) {
  // Addresses have 32 fraction bits, and the shift rounds down for negative ones too: -0.25 gives
  // column -1, and Weight8() of the same address gives 192, three quarters of the way to column 0.
  const int32_t ix = int32_t(fx >> 32), iy = int32_t(fy >> 32);
  // Each neighbour is wrapped on its own, since at the texture's edge the texel after ix need not
  // be the next one in memory.
  const int32_t sx0 = Wrap(ix, tw), sx1 = Wrap(ix + 1, tw);
  const uint8_t* r0 = tex.Row(Wrap(iy, th));
  const uint8_t* r1 = tex.Row(Wrap(iy + 1, th));
  c[0] = ReadPixel(r0, sx0, is16), c[1] = ReadPixel(r0, sx1, is16);
  c[2] = ReadPixel(r1, sx0, is16), c[3] = ReadPixel(r1, sx1, is16);
  if (!is8888)
    for (int k = 0; k < 4; ++k) c[k] = ToArgb(c[k], wide);
}

}  // namespace

const uint32_t* FetchSpan(const RectJob& j, const Widen& wide, int32_t xs, int32_t y, int32_t n, uint32_t* buf) {
  const Surface& tex = *j.texture;
  const int32_t tw = tex.Width(), th = tex.Height();
  const bool is16 = j.tl.is16;
  const TexPlane& p = j.plane;
  // U and V are worked out afresh from the plane for this span's first pixel, then stepped along
  // the row by dudx and dvdx.
  int64_t U = p.U(xs, y), V = p.V(xs, y);
  if (!j.linear) {
    if (p.dvdx == 0) {
      const uint8_t* trow = tex.Row(TexelOf(V, th));
      const int32_t tx = int32_t(U >> 32);
      // The texture's own memory can serve as the span only if no column wraps: with tw = 64, tx =
      // 60 and n = 8 the run would end at 68, so it is copied instead. The caller must treat the
      // returned span as read-only, and buf is left unfilled here.
      if (j.tl.is8888 && p.dudx == (int64_t(1) << 32) && tx >= 0 && tx + n <= tw)
        return reinterpret_cast<const uint32_t*>(trow + size_t(tx) * 4);
      // 8888 texels are passed on as stored, even in a format without alpha; BlendSpan() sets
      // their alpha to full afterwards. Other formats get theirs from ToArgb().
      if (j.tl.is8888) {
        for (int32_t i = 0; i < n; ++i, U += p.dudx) buf[i] = ReadPixel(trow, TexelOf(U, tw), false);
      } else {
        for (int32_t i = 0; i < n; ++i, U += p.dudx) buf[i] = ToArgb(ReadPixel(trow, TexelOf(U, tw), is16), wide);
      }
      return buf;
    }
    for (int32_t i = 0; i < n; ++i, U += p.dudx, V += p.dvdx) {
      const uint32_t t = ReadPixel(tex.Row(TexelOf(V, th)), TexelOf(U, tw), is16);
      buf[i] = j.tl.is8888 ? t : ToArgb(t, wide);
    }
    return buf;
  }
  // Texel centres lie at half addresses. Less half a texel, the whole part names the left texel
  // and the fraction is the weight of the right one: U = 10.75 becomes 10.25, which is texel 10
  // with weight 64 for texel 11.
  const int64_t half = int64_t(1) << 31;
#if defined(__SSE2__)
  // A step of exactly one texel leaves the fraction of U the same for each pixel, and dvdx = 0
  // does so for V, so one pair of weights serves the whole span. The limit on n keeps t0 and t1
  // within their size.
  if (p.dvdx == 0 && p.dudx == (int64_t(1) << 32) && n <= kSpanChunk) {
    // One to one along the row: the weights hold, the texels run side by
    // side in two rows.
    const int64_t fx = U - half, fy = V - half;
    const int32_t ix = int32_t(fx >> 32), iy = int32_t(fy >> 32);
    const uint8_t* r0 = tex.Row(Wrap(iy, th));
    const uint8_t* r1 = tex.Row(Wrap(iy + 1, th));
    alignas(16) uint32_t t0[kSpanChunk + 4], t1[kSpanChunk + 4];
    // One texel more than there are pixels, as the last pixel also mixes in its right neighbour.
    for (int32_t i = 0; i <= n; ++i) {
      const int32_t sx = Wrap(ix + i, tw);
      t0[i] = ReadPixel(r0, sx, is16);
      t1[i] = ReadPixel(r1, sx, is16);
      if (!j.tl.is8888) t0[i] = ToArgb(t0[i], wide), t1[i] = ToArgb(t1[i], wide);
    }
    // The last group of four may start at the span's last pixel and read five texels from there,
    // up to index n + 3. These fill that reach; the pixels made from them land in buf past n and
    // are not part of the span.
    t0[n + 1] = t0[n + 2] = t0[n + 3] = t1[n + 1] = t1[n + 2] = t1[n + 3] = 0;
    const __m128i wx = WeightPairs(Weight8(fx)), wy = WeightPairs(Weight8(fy));
    // Writes whole groups, so buf needs room for n rounded up to a multiple of four.
    for (int32_t i = 0; i < n; i += 4) BilerpRow4(t0 + i, t1 + i, wx, wy, buf + i);
    return buf;
  }
  for (int32_t i = 0; i < n; ++i, U += p.dudx, V += p.dvdx) {
    const int64_t fx = U - half, fy = V - half;
    uint32_t c[4];
    FourTexels(tex, tw, th, is16, j.tl.is8888, wide, fx, fy, c);
    buf[i] = BilerpOne(c[0], c[1], c[2], c[3], WeightPairs(Weight8(fx)), WeightPairs(Weight8(fy)));
  }
  return buf;
#endif
  for (int32_t i = 0; i < n; ++i, U += p.dudx, V += p.dvdx) {
    const int64_t fx = U - half, fy = V - half;
    uint32_t c[4];
    FourTexels(tex, tw, th, is16, j.tl.is8888, wide, fx, fy, c);
    buf[i] = Bilerp(c[0], c[1], c[2], c[3], Weight8(fx), Weight8(fy));
  }
  return buf;
}

namespace {

#if defined(__SSE2__)
inline __m128i Div255(__m128i x) {
  // x / 255 rounded to nearest without a division, for x up to 255 * 255. 200 * 100 = 20000
  // becomes 20128, then 20128 + 78 = 20206, and 20206 >> 8 = 78. The largest sum is 65407, so the
  // unsigned 16-bit lanes do not overflow.
  const __m128i t = _mm_add_epi16(x, _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// Four pixels: texels s (ARGB), target d (ARGB); d where the mask is 0.
template <FastBlend kBlend>
inline __m128i BlendFour(__m128i s, __m128i d, __m128i m, __m128i diffuse, bool modulate, __m128i keep) {
  const __m128i zero = _mm_setzero_si128();
  __m128i sl = _mm_unpacklo_epi8(s, zero), sh = _mm_unpackhi_epi8(s, zero);
  // The diffuse colour goes in first, so the alpha taken from sl and sh below is already the
  // product of texel and diffuse alpha.
  if (modulate) {
    sl = Div255(_mm_mullo_epi16(sl, diffuse));
    sh = Div255(_mm_mullo_epi16(sh, diffuse));
  }
  __m128i out;
  if constexpr (kBlend == kOpaque) {
    out = _mm_packus_epi16(sl, sh);
  } else {
    // Copies lane 3 of each pixel, its alpha, over all four of its channel lanes.
    const __m128i al = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sl, 0xFF), 0xFF);
    const __m128i ah = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sh, 0xFF), 0xFF);
    const __m128i dl = _mm_unpacklo_epi8(d, zero), dh = _mm_unpackhi_epi8(d, zero);
    if constexpr (kBlend == kAlphaBlend) {
      const __m128i c255 = _mm_set1_epi16(255);
      // Both products are added before the one division, so rounding happens once. The sum is at
      // most 255 * 255 and fits the lane: s = 200, d = 100 and alpha 128 give 25600 + 12700 =
      // 38300, which becomes 150.
      sl = Div255(_mm_add_epi16(_mm_mullo_epi16(sl, al), _mm_mullo_epi16(dl, _mm_sub_epi16(c255, al))));
      sh = Div255(_mm_add_epi16(_mm_mullo_epi16(sh, ah), _mm_mullo_epi16(dh, _mm_sub_epi16(c255, ah))));
    } else {
      // The sum can reach 510 in its 16-bit lane; the unsigned pack below clips it to 255.
      sl = _mm_add_epi16(Div255(_mm_mullo_epi16(sl, al)), dl);
      sh = _mm_add_epi16(Div255(_mm_mullo_epi16(sh, ah)), dh);
    }
    out = _mm_packus_epi16(sl, sh);
  }
  // keep clears the alpha byte for targets without alpha. It comes before the selection, so pixels
  // the mask leaves out get back exactly the bits of d.
  out = _mm_and_si128(out, keep);
  return _mm_or_si128(_mm_and_si128(out, m), _mm_andnot_si128(m, d));
}

template <FastBlend kBlend>
void BlendSpan(const RectJob& j, uint8_t* row, int32_t y, int32_t xs, int32_t n, const uint32_t* src,
               const uint32_t* mask) {
  const uint32_t dv = j.diffuse;
  // Lanes run blue, green, red, alpha from the lowest up, twice over, which is the order unpacking
  // gives the bytes of two ARGB pixels.
  const __m128i diffuse = _mm_set_epi16(int16_t(dv >> 24), int16_t((dv >> 16) & 255), int16_t((dv >> 8) & 255),
                                        int16_t(dv & 255), int16_t(dv >> 24), int16_t((dv >> 16) & 255),
                                        int16_t((dv >> 8) & 255), int16_t(dv & 255));
  const bool modulate = dv != 0xFFFFFFFFu;  // times 255/255 changes nothing
  // Texels of a format without alpha read as opaque; a target without alpha keeps 0 there.
  const uint32_t srcOrValue = j.tl.is8888 && j.tl.a.mask == 0 ? 0xFF000000u : 0u;
  const __m128i srcOr = _mm_set1_epi32(int(srcOrValue));
  const __m128i keep = _mm_set1_epi32(j.dstAlpha ? -1 : 0x00FFFFFF);
  const __m128i all = _mm_set1_epi32(-1);
  const Rgb565Tables& t5 = Rgb565();
  alignas(16) uint32_t s4[4], d4[4], m4[4];
  for (int32_t i = 0; i < n; i += 4) {
    const int32_t k = std::min(4, n - i);
    __m128i s, d, m = all;
    if (k == 4) {
      s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
      if (mask) m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + i));
    } else {
      // A short last group goes through small arrays, because a full load could run past the end
      // of the mask or of the texture that src points into. The spare lanes are blended too, but
      // only k pixels are stored.
      std::memset(s4, 0, sizeof s4);
      std::memcpy(s4, src + i, size_t(k) * 4);  // src may point into a texture's bytes
      for (int32_t q = 0; q < 4; ++q) m4[q] = q < k && mask ? mask[i + q] : ~0u;
      s = _mm_load_si128(reinterpret_cast<const __m128i*>(s4));
      m = _mm_load_si128(reinterpret_cast<const __m128i*>(m4));
    }
    s = _mm_or_si128(s, srcOr);
    uint8_t* at = row + size_t(xs + i) * (j.dst565 ? 2 : 4);
    if (!j.dst565) {
      if (k == 4) {
        d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      } else {
        // Only k pixels are read from the target and only k written back, so nothing right of the
        // rectangle is touched.
        std::memcpy(d4, at, size_t(k) * 4);
        d = _mm_load_si128(reinterpret_cast<const __m128i*>(d4));
      }
      const __m128i out = BlendFour<kBlend>(s, d, m, diffuse, modulate, keep);
      if (k == 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), out);
      } else {
        _mm_store_si128(reinterpret_cast<__m128i*>(d4), out);
        std::memcpy(at, d4, size_t(k) * 4);
      }
    } else {
      uint16_t p16[4] = {0, 0, 0, 0};
      std::memcpy(p16, at, size_t(k) * 2);
      for (int32_t q = 0; q < 4; ++q)
        d4[q] = 0xFF000000u | uint32_t(t5.wide5[p16[q] >> 11]) << 16 | uint32_t(t5.wide6[(p16[q] >> 5) & 63]) << 8 |
                t5.wide5[p16[q] & 31];
      d = _mm_load_si128(reinterpret_cast<const __m128i*>(d4));
      alignas(16) uint32_t s4src[4];
      // The source alphas are kept apart because s4 is overwritten with the blended result before
      // the inert test needs them.
      _mm_store_si128(reinterpret_cast<__m128i*>(s4src), s);
      // Unchanged pixels keep their exact bits, not a round trip through 8 bits.
      const __m128i out = BlendFour<kBlend>(s, d, _mm_set1_epi32(-1), diffuse, modulate, keep);
      _mm_store_si128(reinterpret_cast<__m128i*>(s4), out);
      _mm_store_si128(reinterpret_cast<__m128i*>(m4), m);
      if constexpr (kBlend != kOpaque) {
        // With a diffuse alpha of 64 the limit is 127 / 64 = 1, so texels of alpha 0 and 1 leave
        // the pixel alone; with 255 only alpha 0 does. Opaque drawing ignores alpha and must not
        // skip these.
        const int32_t inert = InertAlpha(j.diffuse);
        for (int32_t q = 0; q < k; ++q)
          if (int32_t((s4src[q] | srcOrValue) >> 24) <= inert) m4[q] = 0;
      }
      for (int32_t q = 0; q < k; ++q)
        if (m4[q] && j.dither)
          p16[q] = Dither565(s4[q], kBayer4[y & 3][(xs + i + q) & 3]);
        else if (m4[q])
          p16[q] = uint16_t(t5.narrow5[(s4[q] >> 16) & 255] << 11 | t5.narrow6[(s4[q] >> 8) & 255] << 5 |
                            t5.narrow5[s4[q] & 255]);
      std::memcpy(at, p16, size_t(k) * 2);
    }
  }
}
#endif

}  // namespace

void MakeColumns(const RectJob& j, int32_t xs, int32_t n, Columns* c) {
  const TexPlane& p = j.plane;
  const int32_t tw = j.texture->Width();
  // Any row would do here: with dudy = 0 the columns are the same all the way down.
  int64_t U = p.U(xs, p.ya);
  if (!j.linear) {
    // The point filter needs no neighbour, so right and weight stay unset and must not be read
    // from here.
    for (int32_t i = 0; i < n; ++i, U += p.dudx) c->left[i] = TexelOf(U, tw);
    return;
  }
  for (int32_t i = 0; i < n; ++i, U += p.dudx) {
    const int64_t fx = U - (int64_t(1) << 31);
    const int32_t ix = int32_t(fx >> 32);
    c->left[i] = Wrap(ix, tw);
    c->right[i] = Wrap(ix + 1, tw);
    const uint32_t w = Weight8(fx);
    // The same pair WeightPairs() makes, but one per pixel, so that BilerpFour() can load four of
    // them at once.
    c->weight[i] = w << 16 | (256 - w);
  }
}

// FetchSpan() for an axis-aligned map from its columns.
const uint32_t* FetchColumns(const RectJob& j, const Widen& wide, const Columns& c, int32_t xs, int32_t y, int32_t n,
                             uint32_t* buf) {
  const Surface& tex = *j.texture;
  const int32_t th = tex.Height();
  const bool is16 = j.tl.is16, wideNeeded = !j.tl.is8888;
  const TexPlane& p = j.plane;
  const int64_t V = p.V(xs, y);
  if (!j.linear) {
    const uint8_t* trow = tex.Row(TexelOf(V, th));
    // The unwrapped column is needed for this test; c.left is already wrapped and would not show
    // whether the run crosses the texture's edge.
    const int32_t tx = int32_t(p.U(xs, y) >> 32);
    if (j.tl.is8888 && p.dudx == (int64_t(1) << 32) && tx >= 0 && tx + n <= tex.Width())
      return reinterpret_cast<const uint32_t*>(trow + size_t(tx) * 4);
    if (wideNeeded)
      for (int32_t i = 0; i < n; ++i) buf[i] = ToArgb(ReadPixel(trow, c.left[i], is16), wide);
    else
      for (int32_t i = 0; i < n; ++i) buf[i] = ReadPixel(trow, c.left[i], false);
    return buf;
  }
  // V does not change along the row, so both texture rows and the vertical weight are found once
  // for the span.
  const int64_t fy = V - (int64_t(1) << 31);
  const int32_t iy = int32_t(fy >> 32);
  const uint8_t* r0 = tex.Row(Wrap(iy, th));
  const uint8_t* r1 = tex.Row(Wrap(iy + 1, th));
  const __m128i wy = WeightPairs(Weight8(fy));
  alignas(16) uint32_t q[4][4];
  // Reads up to three columns past n, which the caller must have filled, and writes as many spare
  // pixels to buf.
  for (int32_t i = 0; i < n; i += 4) {
    for (int k = 0; k < 4; ++k) {
      const int32_t a = c.left[i + k], b = c.right[i + k];
      uint32_t t[4] = {ReadPixel(r0, a, is16), ReadPixel(r0, b, is16), ReadPixel(r1, a, is16), ReadPixel(r1, b, is16)};
      if (wideNeeded)
        for (uint32_t& v : t) v = ToArgb(v, wide);
      // Sorted by corner rather than by pixel: upper left, upper right, lower left, lower right,
      // each for four pixels, as BilerpFour() takes them.
      q[0][k] = t[0], q[1][k] = t[1], q[2][k] = t[2], q[3][k] = t[3];
    }
    BilerpFour(_mm_load_si128(reinterpret_cast<const __m128i*>(q[0])), _mm_load_si128(reinterpret_cast<const __m128i*>(q[1])),
               _mm_load_si128(reinterpret_cast<const __m128i*>(q[2])), _mm_load_si128(reinterpret_cast<const __m128i*>(q[3])),
               _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.weight + i)), wy, buf + i);
  }
  return buf;
}

// Goes down the rectangle in strips of up to 256 columns, so that an axis-aligned map works out
// its texel columns once a strip and not once a row. Each row of a strip goes through ZSpan(),
// then a fetch, then BlendSpan(), all sharing buf and mask, which hold one row at a time.
void DrawRectSse2Spans(const RectJob& j) {
  alignas(32) uint32_t buf[kSpanChunk + 8], mask[kSpanChunk + 8];
  Columns cols;
  const Widen& wide = WidenOf(j.texture->Format());
  const int32_t zWidth = j.zbuffer ? j.zbuffer->Width() : 0;
  const bool axisAligned = j.plane.dudy == 0 && j.plane.dvdx == 0;
  for (int32_t xs = j.x0; xs < j.x1; xs += kSpanChunk) {
    const int32_t n = std::min(kSpanChunk, j.x1 - xs);
    if (axisAligned) {
      MakeColumns(j, xs, n, &cols);
      // Columns past the span repeat the last, so four at a time never reads outside.
      for (int32_t i = n; i < n + 8; ++i) {
        cols.left[i] = cols.left[n - 1];
        cols.right[i] = j.linear ? cols.right[n - 1] : 0;
        cols.weight[i] = j.linear ? cols.weight[n - 1] : 0;
      }
    }
    // Rows a few ahead are asked for early: a sprite's rows lie a pitch
    // apart, which costs a trip to memory each when they come one by one.
    const int32_t bpp = j.dst565 ? 2 : 4;
    // (Inlined by force: see RectAvx2.)
    auto prefetchRow = [&](int32_t y) __attribute__((always_inline)) {
      if (y >= j.y1) return;
      const uint8_t* t = j.target->Row(y) + size_t(xs) * size_t(bpp);
      for (int32_t b = 0; b < n * bpp; b += 64) _mm_prefetch(reinterpret_cast<const char*>(t + b), _MM_HINT_T0);
      // A row need not start on a cache line. 128 bytes starting 32 into a line touch three lines,
      // while steps of 64 ask for only two; the last byte brings in the third.
      _mm_prefetch(reinterpret_cast<const char*>(t + n * bpp - 1), _MM_HINT_T0);
      if (j.zbuffer && y < j.zbuffer->Height() && xs < zWidth) {
        const float* z = j.zbuffer->Row(y) + xs;
        const int32_t zn = std::min(n, zWidth - xs);
        for (int32_t b = 0; b < zn; b += 16) _mm_prefetch(reinterpret_cast<const char*>(z + b), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(z + zn - 1), _MM_HINT_T0);
      }
    };
    constexpr int32_t kAhead = 6;
    // The first six rows are asked for up front and the loop then asks for the one six ahead, so
    // each row is requested once; prefetchRow() ignores rows past the rectangle's end.
    for (int32_t y = j.y0; y < j.y0 + kAhead; ++y) prefetchRow(y);
    for (int32_t y = j.y0; y < j.y1; ++y) {
      prefetchRow(y + kAhead);
      uint8_t* row = j.target->Row(y);
      // Rows below the depth buffer's last are drawn untested, as columns past its width are.
      float* zrow = j.zbuffer && y < j.zbuffer->Height() ? j.zbuffer->Row(y) : nullptr;
      const uint32_t* m = nullptr;
      if (zrow) {
        // Depth is written here, before any texel is read, so a pixel that passes updates it even
        // if its texel turns out fully transparent.
        const int passed = ZSpan(j.zFunc, j.z, zrow, xs, n, zWidth, j.zWrite, mask);
        if (passed == 0) continue;
        // When all pixels pass, m stays null and BlendSpan() uses a mask of all ones instead of
        // loading one.
        if (passed < n) m = mask;
      }
      const uint32_t* src = axisAligned ? FetchColumns(j, wide, cols, xs, y, n, buf) : FetchSpan(j, wide, xs, y, n, buf);
      // The blend mode is chosen once per row, which gives each mode its own pixel loop without a
      // test inside.
      switch (j.blend) {
        case kOpaque: BlendSpan<kOpaque>(j, row, y, xs, n, src, m); break;
        case kAlphaBlend: BlendSpan<kAlphaBlend>(j, row, y, xs, n, src, m); break;
        case kAdditive: BlendSpan<kAdditive>(j, row, y, xs, n, src, m); break;
      }
    }
  }
}

}  // namespace host::d3d_detail::spans

#endif
