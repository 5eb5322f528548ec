#pragma once

// Pixel formats, texel sampling, blend factors and tests shared by the
// device's triangle and rectangle loops. Everything here is inline: the hot
// loops call it per pixel.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/d3d/device.h"

namespace host::d3d_detail {

// One channel of a pixel format: mask, shift and largest value.
struct Channel {
  uint32_t mask = 0, shift = 0, max = 0;
  float inv = 0, scale = 0;  // 1 / max and max
};
inline Channel MakeChannel(uint32_t mask) {
  Channel c;
  c.mask = mask;
  if (mask == 0) return c;
  while (!((mask >> c.shift) & 1u)) ++c.shift;
  c.max = mask >> c.shift;
  c.inv = 1.0f / float(c.max);
  c.scale = float(c.max);
  return c;
}

struct Layout {
  Channel r, g, b, a;
  bool is16 = false;
  bool is8888 = false;  // 8-bit channels at 16, 8, 0 (and alpha at 24 when present)
};
inline Layout ComputeLayout(PixelFormat f) {
  const PixelFormatDesc d = Describe(f);
  Layout l{MakeChannel(d.redMask), MakeChannel(d.greenMask), MakeChannel(d.blueMask), MakeChannel(d.alphaMask),
           d.bitCount == 16, false};
  l.is8888 = d.bitCount == 32 && d.redMask == 0xFF0000u && d.greenMask == 0xFF00u && d.blueMask == 0xFFu &&
             (d.alphaMask == 0 || d.alphaMask == 0xFF000000u);
  return l;
}
// Every triangle asks for two layouts; the formats are few.
inline Layout LayoutOf(PixelFormat f) {
  static const std::array<Layout, 5> known = [] {
    std::array<Layout, 5> t;
    for (size_t i = 0; i < t.size(); ++i) t[i] = ComputeLayout(PixelFormat(i));
    return t;
  }();
  const auto i = size_t(f);
  return i < known.size() ? known[i] : ComputeLayout(f);
}

struct Rgba {
  float r, g, b, a;
};

inline float Unit(uint32_t pixel, const Channel& c) { return float((pixel & c.mask) >> c.shift) * c.inv; }
inline Rgba Decode(uint32_t p, const Layout& l) {
  if (l.is8888) {
    constexpr float k = 1.0f / 255.0f;
    return {float((p >> 16) & 255) * k, float((p >> 8) & 255) * k, float(p & 255) * k,
            l.a.mask ? float(p >> 24) * k : 1.0f};
  }
  return {Unit(p, l.r), Unit(p, l.g), Unit(p, l.b), l.a.mask ? Unit(p, l.a) : 1.0f};
}
inline uint32_t Quantise(float v, const Channel& c) {
  if (c.mask == 0) return 0;
  v = std::clamp(v, 0.0f, 1.0f);
  return (uint32_t(v * c.scale + 0.5f) << c.shift) & c.mask;
}
inline uint32_t Byte255(float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
inline uint32_t Encode(const Rgba& c, const Layout& l) {
  if (l.is8888)
    return Byte255(c.r) << 16 | Byte255(c.g) << 8 | Byte255(c.b) | (l.a.mask ? Byte255(c.a) << 24 : 0u);
  return Quantise(c.r, l.r) | Quantise(c.g, l.g) | Quantise(c.b, l.b) | Quantise(c.a, l.a);
}
// Ordered dithering on 16-bit targets: a 4 x 4 Bayer threshold takes the
// place of rounding's half, so a colour between two levels spreads over
// neighbouring pixels. A colour exactly on a level stays as it is.
constexpr uint8_t kBayer4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
inline uint32_t QuantiseDithered(float v, const Channel& c, float threshold) {
  if (c.mask == 0) return 0;
  v = std::clamp(v, 0.0f, 1.0f);
  const uint32_t level = std::min(uint32_t(v * c.scale + threshold), c.max);
  return (level << c.shift) & c.mask;
}
// True when every texel of `tex` times white lands on a level of `dst`, so
// dithering leaves it as it is: each colour channel's levels divide evenly.
inline bool TexelsStayLevels(const Layout& tex, const Layout& dst) {
  for (const auto& [t, d] : {std::pair{tex.r, dst.r}, {tex.g, dst.g}, {tex.b, dst.b}})
    if (t.max == 0 || d.max % t.max != 0) return false;
  return true;
}
inline uint32_t EncodeDithered(const Rgba& c, const Layout& l, int32_t x, int32_t y) {
  const float t = (float(kBayer4[y & 3][x & 3]) + 0.5f) / 16.0f;
  return QuantiseDithered(c.r, l.r, t) | QuantiseDithered(c.g, l.g, t) | QuantiseDithered(c.b, l.b, t) |
         Quantise(c.a, l.a);
}

inline Rgba FromArgb(uint32_t v) {
  return {float((v >> 16) & 255) / 255.0f, float((v >> 8) & 255) / 255.0f, float(v & 255) / 255.0f,
          float(v >> 24) / 255.0f};
}

inline uint32_t ReadPixel(const uint8_t* row, int32_t x, bool is16) {
  if (is16) {
    uint16_t v;
    std::memcpy(&v, row + size_t(x) * 2, 2);
    return v;
  }
  uint32_t v;
  std::memcpy(&v, row + size_t(x) * 4, 4);
  return v;
}
inline void WritePixel(uint8_t* row, int32_t x, bool is16, uint32_t v) {
  if (is16) {
    const uint16_t w = uint16_t(v);
    std::memcpy(row + size_t(x) * 2, &w, 2);
  } else {
    std::memcpy(row + size_t(x) * 4, &v, 4);
  }
}

inline int32_t Wrap(int32_t i, int32_t n) {
  if (uint32_t(i) < uint32_t(n)) return i;  // the common case needs no division
  const int32_t m = i % n;
  return m < 0 ? m + n : m;
}

// Wrap() for the neighbours of a coordinate already wrapped into 0..1,
// which lie one texel either side at most; no division.
inline int32_t WrapNear(int32_t i, int32_t n) {
  if (i >= 0 && i < n) return i;
  if (i == -1) return n - 1;
  if (i == n) return 0;
  return Wrap(i, n);
}

// Bilinear mix of the texels at columns x0, x1 of rows y0, y1; ax, ay: the
// weights of x1 and y1.
__attribute__((always_inline)) inline Rgba Bilerp(const Surface& tex, const Layout& l, int32_t x0, int32_t x1,
                                                  int32_t y0, int32_t y1, float ax, float ay) {
  const Rgba c00 = Decode(ReadPixel(tex.Row(y0), x0, l.is16), l), c10 = Decode(ReadPixel(tex.Row(y0), x1, l.is16), l);
  const Rgba c01 = Decode(ReadPixel(tex.Row(y1), x0, l.is16), l), c11 = Decode(ReadPixel(tex.Row(y1), x1, l.is16), l);
  auto mix = [&](float a, float b, float c, float d) {
    return (a * (1 - ax) + b * ax) * (1 - ay) + (c * (1 - ax) + d * ax) * ay;
  };
  return {mix(c00.r, c10.r, c01.r, c11.r), mix(c00.g, c10.g, c01.g, c11.g), mix(c00.b, c10.b, c01.b, c11.b),
          mix(c00.a, c10.a, c01.a, c11.a)};
}

// Texture lookup with wrapping addresses, as the device's default address mode.
inline Rgba Sample(const Surface& tex, const Layout& l, float u, float v, bool linear) {
  const int32_t w = tex.Width(), h = tex.Height();
  if (!std::isfinite(u) || !std::isfinite(v)) return {0, 0, 0, 0};
  // Keep huge coordinates inside int range before wrapping.
  if (u < 0.0f || u >= 1.0f) u = u - std::floor(u);
  if (v < 0.0f || v >= 1.0f) v = v - std::floor(v);
  if (!linear) {
    int32_t x = int32_t(u * float(w)), y = int32_t(v * float(h));
    if (x >= w) x = w - 1;
    if (y >= h) y = h - 1;
    return Decode(ReadPixel(tex.Row(y), x, l.is16), l);
  }
  const float fx = u * float(w) - 0.5f, fy = v * float(h) - 0.5f;
  const float x0f = std::floor(fx), y0f = std::floor(fy);
  const float ax = fx - x0f, ay = fy - y0f;
  const int32_t x0 = Wrap(int32_t(x0f), w), x1 = Wrap(int32_t(x0f) + 1, w);
  const int32_t y0 = Wrap(int32_t(y0f), h), y1 = Wrap(int32_t(y0f) + 1, h);
  return Bilerp(tex, l, x0, x1, y0, y1, ax, ay);
}

inline float Factor(uint32_t f, const Rgba& s, const Rgba& d, int channel) {
  const float sc = channel == 0 ? s.r : channel == 1 ? s.g : channel == 2 ? s.b : s.a;
  const float dc = channel == 0 ? d.r : channel == 1 ? d.g : channel == 2 ? d.b : d.a;
  switch (f) {
    case d3d::BLEND_ZERO: return 0.0f;
    case d3d::BLEND_ONE: return 1.0f;
    case d3d::BLEND_SRCCOLOR: return sc;
    case d3d::BLEND_INVSRCCOLOR: return 1.0f - sc;
    case d3d::BLEND_SRCALPHA: return s.a;
    case d3d::BLEND_INVSRCALPHA: return 1.0f - s.a;
    case d3d::BLEND_DESTALPHA: return d.a;
    case d3d::BLEND_INVDESTALPHA: return 1.0f - d.a;
    case d3d::BLEND_DESTCOLOR: return dc;
    case d3d::BLEND_INVDESTCOLOR: return 1.0f - dc;
    default: return 1.0f;
  }
}

// The blend stage: the source times its factor plus the target's pixel
// times its own.
__attribute__((always_inline)) inline Rgba BlendByFactors(const Rgba& src, const Rgba& dst, uint32_t srcBlend,
                                                          uint32_t destBlend) {
  Rgba out;
  out.r = src.r * Factor(srcBlend, src, dst, 0) + dst.r * Factor(destBlend, src, dst, 0);
  out.g = src.g * Factor(srcBlend, src, dst, 1) + dst.g * Factor(destBlend, src, dst, 1);
  out.b = src.b * Factor(srcBlend, src, dst, 2) + dst.b * Factor(destBlend, src, dst, 2);
  out.a = src.a * Factor(srcBlend, src, dst, 3) + dst.a * Factor(destBlend, src, dst, 3);
  return out;
}

inline bool Compare(uint32_t func, float a, float b) {
  switch (func) {
    case d3d::CMP_NEVER: return false;
    case d3d::CMP_LESS: return a < b;
    case d3d::CMP_EQUAL: return a == b;
    case d3d::CMP_LESSEQUAL: return a <= b;
    case d3d::CMP_GREATER: return a > b;
    case d3d::CMP_NOTEQUAL: return a != b;
    case d3d::CMP_GREATEREQUAL: return a >= b;
    default: return true;
  }
}

// A stage's operation is texture times the other argument.
inline bool IsModulate(uint32_t op, uint32_t a1, uint32_t a2) {
  return op == d3d::TOP_MODULATE && (((a1 & 0xF) == d3d::TA_TEXTURE && (a2 & 0xF) != d3d::TA_TEXTURE) ||
                                     ((a2 & 0xF) == d3d::TA_TEXTURE && (a1 & 0xF) != d3d::TA_TEXTURE));
}

inline float Arg(uint32_t arg, const Rgba& tex, const Rgba& diffuse, int channel) {
  const Rgba& c = (arg & 0xF) == d3d::TA_TEXTURE ? tex : diffuse;
  return channel == 0 ? c.r : channel == 1 ? c.g : channel == 2 ? c.b : c.a;
}

inline float Combine(uint32_t op, uint32_t arg1, uint32_t arg2, const Rgba& tex, const Rgba& diffuse, int channel) {
  switch (op) {
    case d3d::TOP_SELECTARG1: return Arg(arg1, tex, diffuse, channel);
    case d3d::TOP_SELECTARG2: return Arg(arg2, tex, diffuse, channel);
    case d3d::TOP_MODULATE: return Arg(arg1, tex, diffuse, channel) * Arg(arg2, tex, diffuse, channel);
    default: return Arg(d3d::TA_DIFFUSE, tex, diffuse, channel);
  }
}

// Texture addresses of a triangle whose texture coordinates are affine on
// the screen (perspective off, or one w at all three vertices): texel units
// times 2^32 at an anchor pixel and their steps per pixel. Every loop takes a
// pixel's address from here with integer arithmetic, so they agree exactly,
// and a span can step it without a division.
struct TexPlane {
  bool on = false;
  int32_t xa = 0, ya = 0;
  int64_t u = 0, v = 0, dudx = 0, dudy = 0, dvdx = 0, dvdy = 0;
  int64_t U(int32_t x, int32_t y) const { return u + int64_t(x - xa) * dudx + int64_t(y - ya) * dudy; }
  int64_t V(int32_t x, int32_t y) const { return v + int64_t(x - xa) * dvdx + int64_t(y - ya) * dvdy; }
};

inline int32_t TexelOf(int64_t a, int32_t n) { return Wrap(int32_t(a >> 32), n); }
// The weight of the next texel, from an address's fraction, to 24 bits.
inline float WeightOf(int64_t a) { return float(uint32_t(a) >> 8) * (1.0f / 16777216.0f); }

// Sample() at a plane's address.
inline Rgba SampleAt(const Surface& tex, const Layout& l, int64_t U, int64_t V, bool linear) {
  const int32_t w = tex.Width(), h = tex.Height();
  if (!linear) return Decode(ReadPixel(tex.Row(TexelOf(V, h)), TexelOf(U, w), l.is16), l);
  const int64_t fx = U - (int64_t(1) << 31), fy = V - (int64_t(1) << 31);
  const float ax = WeightOf(fx), ay = WeightOf(fy);
  const int32_t ix = int32_t(fx >> 32), iy = int32_t(fy >> 32);
  const int32_t x0 = Wrap(ix, w), x1 = Wrap(ix + 1, w), y0 = Wrap(iy, h), y1 = Wrap(iy + 1, h);
  return Bilerp(tex, l, x0, x1, y0, y1, ax, ay);
}

enum FastBlend { kOpaque, kAlphaBlend, kAdditive };

template <bool k8888>
inline Rgba DecodeAs(uint32_t p, const Layout& l) {
  if constexpr (k8888) {
    constexpr float k = 1.0f / 255.0f;
    return {float((p >> 16) & 255) * k, float((p >> 8) & 255) * k, float(p & 255) * k,
            l.a.mask ? float(p >> 24) * k : 1.0f};
  } else {
    return {Unit(p, l.r), Unit(p, l.g), Unit(p, l.b), l.a.mask ? Unit(p, l.a) : 1.0f};
  }
}

template <bool k8888>
inline uint32_t EncodeAs(const Rgba& c, const Layout& l) {
  if constexpr (k8888)
    return Byte255(c.r) << 16 | Byte255(c.g) << 8 | Byte255(c.b) | (l.a.mask ? Byte255(c.a) << 24 : 0u);
  else
    return Quantise(c.r, l.r) | Quantise(c.g, l.g) | Quantise(c.b, l.b) | Quantise(c.a, l.a);
}

#if defined(__SSE2__)
// A pixel format for four-lane work: lanes b, g, r, a, as 8888 bytes lie in
// memory. Decoding and encoding do Unit/Decode and Quantise/Encode's very
// operations in each lane.
struct Lanes {
  __m128 inv, scale;
  uint32_t mask[4], shift[4];
  bool alpha;
};
inline Lanes LanesOf(const Layout& l) {
  const Channel* c[4] = {&l.b, &l.g, &l.r, &l.a};
  Lanes s{};
  for (int k = 0; k < 4; ++k) {
    s.mask[k] = c[k]->mask;
    s.shift[k] = c[k]->shift;
  }
  s.inv = _mm_set_ps(l.a.inv, l.r.inv, l.g.inv, l.b.inv);
  s.scale = _mm_set_ps(l.a.scale, l.r.scale, l.g.scale, l.b.scale);
  s.alpha = l.a.mask != 0;
  return s;
}

template <bool k8888>
inline __m128 DecodeLanes(uint32_t p, const Lanes& f) {
  __m128 v;
  if constexpr (k8888) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i b = _mm_cvtsi32_si128(int(p));
    v = _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(b, zero), zero)),
                   _mm_set1_ps(1.0f / 255.0f));
  } else {
    v = _mm_mul_ps(_mm_cvtepi32_ps(_mm_set_epi32(int((p & f.mask[3]) >> f.shift[3]), int((p & f.mask[2]) >> f.shift[2]),
                                                 int((p & f.mask[1]) >> f.shift[1]), int((p & f.mask[0]) >> f.shift[0]))),
                   f.inv);
  }
  if (!f.alpha) {
    // No alpha channel reads as 1.
    v = _mm_or_ps(_mm_and_ps(v, _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1))), _mm_set_ps(1.0f, 0, 0, 0));
  }
  return v;
}

template <bool k8888>
inline uint32_t EncodeLanes(__m128 v, const Lanes& f) {
  v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f));
  if constexpr (k8888) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i i = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
    const uint32_t p = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(i, zero), zero)));
    return f.alpha ? p : p & 0x00FFFFFFu;
  } else {
    alignas(16) int32_t i[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i),
                    _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(v, f.scale), _mm_set1_ps(0.5f))));
    return ((uint32_t(i[0]) << f.shift[0]) & f.mask[0]) | ((uint32_t(i[1]) << f.shift[1]) & f.mask[1]) |
           ((uint32_t(i[2]) << f.shift[2]) & f.mask[2]) | ((uint32_t(i[3]) << f.shift[3]) & f.mask[3]);
  }
}
#endif

}  // namespace host::d3d_detail
