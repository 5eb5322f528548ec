#pragma once
// What the files of the rectangle spans share: the channel tables, the
// texel columns of a chunk, the staging plan and the entries of the row
// loops for each instruction set. The plain parts and the dispatch are in
// rect_spans.cpp, the SSE2 loops in rect_spans_sse2.cpp, the AVX2 loops in
// rect_spans_avx2.cpp and the staging planner in rect_spans_staging.cpp.
//
// A screen-aligned rectangle drawn as two triangles, in the chips' common
// state, is drawn here row by row: its pixels are known without edge tests,
// texture addresses step along the plane, and colours are blended in 8-bit
// integer arithmetic, four pixels at a time. Channels are rounded to nearest
// at each stage, so a pixel lies within the bound the header states of the
// general loop's single-precision result.

#include <array>
#include <cstdint>

#include "host/d3d/rect_spans.h"

namespace host::d3d_detail::spans {

// A format's channels widened to 8 bits (rounded), looked up by value.
struct Widen {
  uint8_t r[256], g[256], b[256], a[256];
  Channel cr, cg, cb, ca;
};
inline Widen MakeWiden(PixelFormat f) {
  const Layout l = ComputeLayout(f);
  Widen w{};
  w.cr = l.r, w.cg = l.g, w.cb = l.b, w.ca = l.a;
  auto fill = [](uint8_t* t, const Channel& c) {
    if (c.mask == 0) {
      t[0] = 255;  // no channel reads as full
      return;
    }
    for (uint32_t v = 0; v <= c.max && v < 256; ++v) t[v] = uint8_t((v * 510 + c.max) / (2 * c.max));
  };
  fill(w.r, l.r), fill(w.g, l.g), fill(w.b, l.b), fill(w.a, l.a);
  return w;
}
inline const Widen& WidenOf(PixelFormat f) {
  static const std::array<Widen, 5> known = [] {
    std::array<Widen, 5> t;
    for (size_t i = 0; i < t.size(); ++i) t[i] = MakeWiden(PixelFormat(i));
    return t;
  }();
  return known[size_t(f) < known.size() ? size_t(f) : 0];
}
inline uint32_t ToArgb(uint32_t p, const Widen& w) {
  return uint32_t(w.a[(p & w.ca.mask) >> w.ca.shift]) << 24 | uint32_t(w.r[(p & w.cr.mask) >> w.cr.shift]) << 16 |
         uint32_t(w.g[(p & w.cg.mask) >> w.cg.shift]) << 8 | w.b[(p & w.cb.mask) >> w.cb.shift];
}

// R5G6B5 targets: channels widened and narrowed with rounding to nearest.
struct Rgb565Tables {
  uint8_t wide5[32], wide6[64], narrow5[256], narrow6[256];
  Rgb565Tables() {
    for (uint32_t c = 0; c < 32; ++c) wide5[c] = uint8_t((c * 510 + 31) / 62);
    for (uint32_t c = 0; c < 64; ++c) wide6[c] = uint8_t((c * 510 + 63) / 126);
    for (uint32_t o = 0; o < 256; ++o) {
      narrow5[o] = uint8_t((o * 62 + 255) / 510);
      narrow6[o] = uint8_t((o * 126 + 255) / 510);
    }
  }
};
inline const Rgb565Tables& Rgb565() {
  static const Rgb565Tables t;
  return t;
}

// An 8-bit channel o narrowed to `max` levels with the ordered-dithering
// threshold (b + 0.5) / 16 of EncodeDithered(): floor(o max / 255 + t),
// exactly, in integers.
inline uint32_t DitherLevel(uint32_t o, uint32_t max, uint32_t b) {
  return std::min((o * max * 32 + 255 * (2 * b + 1)) / 8160, max);
}
inline uint16_t Dither565(uint32_t argb, uint32_t b) {
  return uint16_t(DitherLevel((argb >> 16) & 255, 31, b) << 11 | DitherLevel((argb >> 8) & 255, 63, b) << 5 |
                  DitherLevel(argb & 255, 31, b));
}

// When blending, a texel whose alpha times the colour's alpha rounds to 0
// leaves the target as it is; on 16-bit targets the spans then keep the
// target's bits rather than take them through 8 bits and back (which
// dithering would not give back). The largest such texel alpha, or -1.
inline int32_t InertAlpha(uint32_t diffuse) {
  const uint32_t da = diffuse >> 24;
  return da == 0 ? 255 : int32_t(127 / da);  // div255(ta da) is 0 for ta da <= 127
}


constexpr int kSpanChunk = 256;

inline uint32_t Weight8(int64_t a) { return uint32_t((uint64_t(uint32_t(a)) + (1u << 23)) >> 24); }

// Tests: the SSE2 spans even where AVX2 is there, and rectangles left to the
// gathering spans instead of staged rows.
extern bool g_narrowSimd;
extern bool g_stagedRows;
#if defined(__SSE2__)
// The processor has AVX2 and the tests have not turned it off.
bool HasAvx2();
#endif

// Texel columns of a chunk of pixel columns when the map is axis-aligned
// (a pixel's column alone gives its texel column).
struct Columns {
  alignas(16) int32_t left[kSpanChunk + 8], right[kSpanChunk + 8];
  alignas(16) uint32_t weight[kSpanChunk + 8];  // linear: (256 - w, w) pairs
};

#if defined(__SSE2__)
// Texel columns of the chunk of n pixel columns from xs.
void MakeColumns(const RectJob& j, int32_t xs, int32_t n, Columns* c);
// The span's texels as ARGB, from its columns when the map is axis-aligned
// (FetchColumns) or address by address (FetchSpan); a pointer into the
// texture itself where a row of 8888 texels maps one to one.
const uint32_t* FetchColumns(const RectJob& j, const Widen& wide, const Columns& c, int32_t xs, int32_t y, int32_t n,
                             uint32_t* buf);
const uint32_t* FetchSpan(const RectJob& j, const Widen& wide, int32_t xs, int32_t y, int32_t n, uint32_t* buf);
// Z test (and write) of a span at one depth; the mask says which pixels
// pass. Returns how many passed.
int ZSpan(uint32_t func, float z, float* zrow, int32_t xs, int32_t n, int32_t zWidth, bool zWrite, uint32_t* mask);

// The rectangle's rows four pixels at a time (SSE2) or eight (AVX2).
void DrawRectSse2Spans(const RectJob& j);
void DrawRectAvx2Spans(const RectJob& j);
#endif

// ---- Staged texel rows ----
//
// When the texture map is axis-aligned and steps at most one texel a pixel
// across, eight neighbouring pixels read at most eight neighbouring texels.
// A texture row's texels under a chunk of columns are then copied once,
// widened to ARGB and with wrapping resolved, into a small row ("staged"),
// and eight pixels take theirs with one load and one permute instead of a
// gather. With the linear filter the rows are also mixed across once each
// (both pixel rows that read a texture row share its horizontal pass), and a
// pixel row only mixes two of them down. The arithmetic is Bilerp()'s, step
// for step.
constexpr int kStageTexels = kSpanChunk + 2 + 16;

// Bilerp()'s mix of two channel values a, b with weight w (0..256) of b,
// (a (256 - w) + b w + 128) >> 8, is a + (((b - a) w + 128) >> 8): one
// rounding multiply (mulhrs: (x y + 2^14) >> 15) of b - a by w x 128. At
// w = 256, where w x 128 leaves 16 bits, 32767 gives b - a exactly as long
// as |b - a| < 2^14.
constexpr int16_t AcrossWeight(uint32_t w) { return int16_t(w >= 256 ? 32767 : w << 7); }

struct StagePlan {
  int32_t ixMin = 0;  // unwrapped texel column of stage[0]
  int32_t count = 0;  // texels staged: every column read (and its right neighbour: linear)
  int32_t reach = 0;  // one past the last texel the groups' loads read
  alignas(32) int32_t idx[kSpanChunk + 8];  // per pixel: its texel's place after its group's base
  int32_t base[kSpanChunk / 8 + 1];         // per group of eight: the first staged texel it loads
  // Linear: each pixel's weight of its right texel as AcrossWeight() has
  // it, per 16-bit channel lane in the order unpacking gives (pixels 0, 1,
  // 4, 5 then 2, 3, 6, 7 of each group).
  alignas(32) int16_t wx[kSpanChunk / 8 + 1][2][16];
  // Linear, 32-bit texels: how group g reads a texture row. Its nine texels
  // from column col[g] on lie inside the row (kInPlace), or all but the last
  // (kLastWraps) or the first (kFirstWraps), which comes from column edge[g];
  // other groups gather their left and right texels from the wrapped
  // columns gl and gr.
  enum Reach : uint8_t { kInPlace, kLastWraps, kFirstWraps, kGather };
  int32_t col[kSpanChunk / 8 + 1], edge[kSpanChunk / 8 + 1];
  Reach reads[kSpanChunk / 8 + 1];
  bool anyGather = false;
  // Groups runFrom .. runTo - 1 all read in place (the others may too).
  int32_t runFrom = 0, runTo = 0;
  // Linear, 16-bit texels read in place (no group gathers): group g's left
  // and right texels are picked from the eight from its column on and the
  // eight after, each pixel's texel repeated in its four channel lanes (in
  // MixGroup's order) by a byte shuffle.
  alignas(32) uint8_t pick4[kSpanChunk / 8 + 1][2][32];
  alignas(32) int32_t gl[kSpanChunk + 8], gr[kSpanChunk + 8];
  // Point, 16-bit texels read in place: per group, the bytes of each pixel's
  // texel among the eight loaded from its base.
  alignas(16) uint8_t pick16[kSpanChunk / 8 + 1][16];
  // What the plan was made from: the first column's address, the step, the
  // width, the filter and the texture's width.
  int64_t fromU = 0, fromStep = 0;
  int32_t fromN = -1, fromTw = 0;
  bool fromLinear = false;
};

// Whether the staged path takes an axis-aligned rectangle.
inline bool StagedFits(const RectJob& j) {
  const int64_t one = int64_t(1) << 32;
  return j.plane.dudy == 0 && j.plane.dvdx == 0 && j.plane.dudx >= -one && j.plane.dudx <= one;
}

// The plan for a chunk; sprites of one size drawn one after another share it.
const StagePlan& PlanFor(const RectJob& j, int32_t xs, int32_t n);

}  // namespace host::d3d_detail::spans
