// Triangles on the target: edge functions, the general per-pixel loop, the
// leaner loop for the chips' common state, outlines and points, and
// screen-aligned rectangles drawn as two triangles or handed to the spans.

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/d3d/device.h"
#include "host/d3d/rect_spans.h"
#include "host/d3d/sampling.h"

namespace host {

using namespace d3d_detail;

namespace {

// A triangle edge as an edge function: w = dx (y - ay) - dy (x - ax).
struct Edge {
  double ax, ay, dx, dy;
  bool topLeft;
};

// Twice the signed area of a triangle, positive when it turns clockwise on
// the screen; 0 when it is not drawn: a vertex not finite, no area, or
// culled by its turn.
inline double DrawnArea(const TLVertex& v0, const TLVertex& v1, const TLVertex& v2, uint32_t cull) {
  for (const TLVertex* v : {&v0, &v1, &v2})
    if (!std::isfinite(v->sx) || !std::isfinite(v->sy) || !std::isfinite(v->rhw)) return 0.0;
  const double area = double(v1.sx - v0.sx) * double(v2.sy - v0.sy) - double(v1.sy - v0.sy) * double(v2.sx - v0.sx);
  if ((cull == d3d::CULL_CCW && area < 0) || (cull == d3d::CULL_CW && area > 0)) return 0.0;
  return area;
}

// Row y's span between the edges, within x0..x1 and widened by a pixel (the
// exact per-pixel test decides), with the edge functions w at its first
// pixel; false when the row holds none. Every triangle loop calls it per row.
__attribute__((always_inline)) inline bool RowSpan(const Edge e[3], int32_t y, int32_t x0, int32_t x1, double w[3],
                                                   int32_t* xs, int32_t* xe) {
  for (int k = 0; k < 3; ++k) w[k] = e[k].dx * (double(y) - e[k].ay) - e[k].dy * (double(x0) - e[k].ax);
  double lo = x0, hi = x1;
  for (int k = 0; k < 3; ++k) {
    const double q = w[k] / e[k].dy;
    if (e[k].dy > 0) hi = std::min(hi, double(x0) + std::floor(q) + 1.0);
    else if (e[k].dy < 0) lo = std::max(lo, double(x0) + std::ceil(q) - 1.0);
    else if (w[k] < 0) hi = lo - 1;
  }
  if (!(lo <= hi)) return false;
  *xs = int32_t(lo), *xe = int32_t(hi);
  for (int k = 0; k < 3; ++k) w[k] -= e[k].dy * double(*xs - x0);
  return true;
}

constexpr double kFixOne = 4294967296.0;
// Added to every address: a sample exactly on a texel edge, which the
// plane's rounding could put a hair below it, takes the texel it starts, as
// exact arithmetic would.
constexpr int64_t kTexelBias = int64_t(1) << 12;  // 2^-20 texel

// floor(d) as an integer, for |d| < 2^62, without a call.
inline int64_t FloorToInt(double d) {
  const int64_t i = int64_t(d);
  return i - int64_t(double(i) > d);
}

// The fixed-point plane from a start already wrapped into the texture and
// its steps per pixel; off when an address `reach` pixels away could leave
// the int64 range.
TexPlane FixedPlane(double ua, double va, double dudx, double dudy, double dvdx, double dvdy, int32_t tw,
                    int32_t th, int32_t xa, int32_t ya, double reach) {
  TexPlane t;
  constexpr double kLimit = 1073741824.0;  // 2^30 texels keeps every address in int64
  if (double(tw) + reach * (std::fabs(dudx) + std::fabs(dudy)) >= kLimit ||
      double(th) + reach * (std::fabs(dvdx) + std::fabs(dvdy)) >= kLimit)
    return t;
  t.on = true;
  t.xa = xa, t.ya = ya;
  auto fix = [](double d) { return FloorToInt(d * kFixOne + 0.5); };
  t.u = fix(ua) + kTexelBias;
  t.v = fix(va) + kTexelBias;
  t.dudx = fix(dudx), t.dudy = fix(dudy);
  t.dvdx = fix(dvdx), t.dvdy = fix(dvdy);
  return t;
}

// The plane of p[0..2] for a texture of tw x th texels, anchored at (xa, ya);
// `reach` bounds how far (in pixels) a drawn pixel lies from the anchor. Off
// when the numbers do not fit the fixed-point range.
TexPlane MakePlane(const TLVertex* const p[3], int32_t tw, int32_t th, int32_t xa, int32_t ya, double reach) {
  TexPlane t;
  const double area = (double(p[1]->sx) - p[0]->sx) * (double(p[2]->sy) - p[0]->sy) -
                      (double(p[1]->sy) - p[0]->sy) * (double(p[2]->sx) - p[0]->sx);
  if (!(area != 0.0) || !std::isfinite(area)) return t;
  double ua = 0, va = 0, dudx = 0, dudy = 0, dvdx = 0, dvdy = 0;
  for (int k = 0; k < 3; ++k) {
    const TLVertex* a = p[(k + 1) % 3];
    const TLVertex* b = p[(k + 2) % 3];
    const double dx = double(b->sx) - a->sx, dy = double(b->sy) - a->sy;
    const double w = dx * (double(ya) - a->sy) - dy * (double(xa) - a->sx);
    ua += w * p[k]->tu;
    va += w * p[k]->tv;
    dudx -= dy * p[k]->tu;
    dudy += dx * p[k]->tu;
    dvdx -= dy * p[k]->tv;
    dvdy += dx * p[k]->tv;
  }
  ua = ua / area * tw, va = va / area * th;
  dudx = dudx / area * tw, dudy = dudy / area * tw, dvdx = dvdx / area * th, dvdy = dvdy / area * th;
  for (double d : {ua, va, dudx, dudy, dvdx, dvdy})
    if (!std::isfinite(d)) return t;
  // Wrapping repeats the texture: start inside it.
  ua -= std::floor(ua / tw) * tw;
  va -= std::floor(va / th) * th;
  return FixedPlane(ua, va, dudx, dudy, dvdx, dvdy, tw, th, xa, ya, reach);
}

// MakePlane() for a screen-aligned rectangle with one affine texture map,
// from its corners c[x][y] (x and y: 0 left or top, 1 right or bottom): the
// same plane, from the corners' differences along each axis.
TexPlane MakeRectPlane(const TLVertex* const c[2][2], int32_t tw, int32_t th, int32_t xa, int32_t ya, double reach) {
  TexPlane t;
  const double x0 = c[0][0]->sx, y0 = c[0][0]->sy;
  const double sx = 1.0 / (double(c[1][0]->sx) - x0), sy = 1.0 / (double(c[0][1]->sy) - y0);
  const double u0 = c[0][0]->tu, v0 = c[0][0]->tv;
  const double dudx = (double(c[1][0]->tu) - u0) * sx * tw, dudy = (double(c[0][1]->tu) - u0) * sy * tw;
  const double dvdx = (double(c[1][0]->tv) - v0) * sx * th, dvdy = (double(c[0][1]->tv) - v0) * sy * th;
  const double ox = double(xa) - x0, oy = double(ya) - y0;
  double ua = u0 * tw + ox * dudx + oy * dudy, va = v0 * th + ox * dvdx + oy * dvdy;
  // Any infinity or NaN among them makes the sum's zero multiple a NaN.
  if (!(0.0 * (ua + va + dudx + dudy + dvdx + dvdy) == 0.0)) return t;
  // Wrapping repeats the texture: start inside it.
  if (!(ua >= 0 && ua < tw)) ua -= std::floor(ua / tw) * tw;
  if (!(va >= 0 && va < th)) va -= std::floor(va / th) * th;
  return FixedPlane(ua, va, dudx, dudy, dvdx, dvdy, tw, th, xa, ya, reach);
}

// Texture coordinates are affine on the screen: no perspective, or one w.
bool AffineW(const TLVertex* const p[3], bool perspective) {
  return !perspective || (p[0]->rhw == p[1]->rhw && p[1]->rhw == p[2]->rhw && std::isnormal(p[0]->rhw));
}

// The common case of the runtime's chips: point-sampled texture times one
// diffuse colour, no alpha test, no specular, and no blend, alpha blend or
// additive blend, with or without Z. It does the very arithmetic of the general loop in
// DrawTriangle, in the same order, so every pixel comes out the same; what it
// saves is the per-pixel choosing among states that cannot apply.
struct FastTriangle {
  Surface* target;
  const Surface* texture;
  Layout tl, dl;
  int32_t x0, x1, y0, y1;
  const Edge* e;
  double invA;
  const double *uq, *vq, *rq;
  Rgba diffuse;
  ZBuffer* zbuffer;  // null without a Z test
  const float* sz;   // the vertices' depths
  uint32_t zFunc;
  bool zWrite;
  const TexPlane* plane;  // on: affine addresses
};

#if defined(__SSE2__)
// Sample()'s bilinear mix of the texels at columns sx0, sx1 of rows r0, r1,
// in four lanes; ax, ay: the weights of sx1 and r1.
template <bool kTex8888>
__attribute__((always_inline)) inline __m128 BilerpLanes(const uint8_t* r0, const uint8_t* r1, int32_t sx0, int32_t sx1,
                                                         float ax, float ay, bool texIs16, const Lanes& texLanes) {
  const __m128 c00 = DecodeLanes<kTex8888>(ReadPixel(r0, sx0, texIs16), texLanes);
  const __m128 c10 = DecodeLanes<kTex8888>(ReadPixel(r0, sx1, texIs16), texLanes);
  const __m128 c01 = DecodeLanes<kTex8888>(ReadPixel(r1, sx0, texIs16), texLanes);
  const __m128 c11 = DecodeLanes<kTex8888>(ReadPixel(r1, sx1, texIs16), texLanes);
  const __m128 bx = _mm_set1_ps(1 - ax), fax = _mm_set1_ps(ax);
  const __m128 by = _mm_set1_ps(1 - ay), fay = _mm_set1_ps(ay);
  return _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(c00, bx), _mm_mul_ps(c10, fax)), by),
                    _mm_mul_ps(_mm_add_ps(_mm_mul_ps(c01, bx), _mm_mul_ps(c11, fax)), fay));
}
#endif

template <FastBlend kBlend, bool kDst8888, bool kTex8888, bool kZ, bool kLinear>
void DrawFastTriangle(const FastTriangle& t) {
  const Edge* e = t.e;
  // 8888 formats are 32-bit: known at compile time, the reads and writes need no test.
  const bool dstIs16 = !kDst8888 && t.dl.is16;
#if defined(__SSE2__)
  const int32_t tw = t.texture->Width(), th = t.texture->Height();
  const float ftw = float(tw), fth = float(th);
  const uint8_t* texBits = t.texture->Row(0);
  const size_t texPitch = size_t(t.texture->Pitch());
  const bool texIs16 = !kTex8888 && t.tl.is16;
#endif
  const double invA = t.invA;
  const double rq0 = t.rq[0], rq1 = t.rq[1], rq2 = t.rq[2];
  const double uq0 = t.uq[0], uq1 = t.uq[1], uq2 = t.uq[2];
  const double vq0 = t.vq[0], vq1 = t.vq[1], vq2 = t.vq[2];
  const int32_t x0 = t.x0, x1 = t.x1;
  const bool tl0 = e[0].topLeft, tl1 = e[1].topLeft, tl2 = e[2].topLeft;
  const double sz0 = t.sz[0], sz1 = t.sz[1], sz2 = t.sz[2];
  const int32_t zWidth = t.zbuffer ? t.zbuffer->Width() : 0;
  const TexPlane& plane = *t.plane;
  const bool affine = plane.on;
#if defined(__SSE2__)
  const Lanes texLanes = LanesOf(t.tl), dstLanes = LanesOf(t.dl);
  const __m128 diffuse = _mm_set_ps(t.diffuse.a, t.diffuse.r, t.diffuse.g, t.diffuse.b);
  const __m128 ones = _mm_set1_ps(1.0f);
#else
  const Rgba diffuse = t.diffuse;
#endif
  for (int32_t y = t.y0; y <= t.y1; ++y) {
    uint8_t* row = t.target->Row(y);
    float* zrow = kZ && y < t.zbuffer->Height() ? t.zbuffer->Row(y) : nullptr;
    double w[3];
    int32_t xs, xe;
    if (!RowSpan(e, y, x0, x1, w, &xs, &xe)) continue;
    double w0 = w[0], w1 = w[1], w2 = w[2];
    for (int32_t x = xs; x <= xe; ++x, w0 -= e[0].dy, w1 -= e[1].dy, w2 -= e[2].dy) {
      if (w0 < 0 || (w0 == 0 && !tl0) || w1 < 0 || (w1 == 0 && !tl1) || w2 < 0 || (w2 == 0 && !tl2)) continue;
      const double l0 = w0 * invA, l1 = w1 * invA, l2 = w2 * invA;
      const bool hasZ = kZ && zrow && x < zWidth;
      float z = 0;
      if (hasZ) {
        z = float(l0 * sz0 + l1 * sz1 + l2 * sz2);
        if (!Compare(t.zFunc, z, zrow[x])) continue;
      }
#if defined(__SSE2__)
      __m128 src = _mm_setzero_ps();
      float u = 0, v = 0;
      if (affine) {
        // SampleAt()'s lookups.
        const int64_t U = plane.U(x, y), V = plane.V(x, y);
        if constexpr (kLinear) {
          const int64_t fx = U - (int64_t(1) << 31), fy = V - (int64_t(1) << 31);
          const float ax = WeightOf(fx), ay = WeightOf(fy);
          const int32_t ix = int32_t(fx >> 32), iy = int32_t(fy >> 32);
          const uint8_t* r0 = texBits + size_t(Wrap(iy, th)) * texPitch;
          const uint8_t* r1 = texBits + size_t(Wrap(iy + 1, th)) * texPitch;
          const int32_t sx0 = Wrap(ix, tw), sx1 = Wrap(ix + 1, tw);
          src = BilerpLanes<kTex8888>(r0, r1, sx0, sx1, ax, ay, texIs16, texLanes);
        } else {
          src = DecodeLanes<kTex8888>(
              ReadPixel(texBits + size_t(TexelOf(V, th)) * texPitch, TexelOf(U, tw), texIs16), texLanes);
        }
      } else {
        const double q = l0 * rq0 + l1 * rq1 + l2 * rq2;
        if (q == 0) continue;
        const double iq = 1.0 / q;
        u = float((l0 * uq0 + l1 * uq1 + l2 * uq2) * iq);
        v = float((l0 * vq0 + l1 * vq1 + l2 * vq2) * iq);
      }
      // Sample()'s lookups.
      if (!affine && std::isfinite(u) && std::isfinite(v)) {
        if (u < 0.0f || u >= 1.0f) u = u - std::floor(u);
        if (v < 0.0f || v >= 1.0f) v = v - std::floor(v);
        if constexpr (kLinear) {
          const float fx = u * ftw - 0.5f, fy = v * fth - 0.5f;
          const float x0f = std::floor(fx), y0f = std::floor(fy);
          const float ax = fx - x0f, ay = fy - y0f;
          const int32_t sx0 = WrapNear(int32_t(x0f), tw), sx1 = WrapNear(int32_t(x0f) + 1, tw);
          const int32_t sy0 = WrapNear(int32_t(y0f), th), sy1 = WrapNear(int32_t(y0f) + 1, th);
          const uint8_t* r0 = texBits + size_t(sy0) * texPitch;
          const uint8_t* r1 = texBits + size_t(sy1) * texPitch;
          src = BilerpLanes<kTex8888>(r0, r1, sx0, sx1, ax, ay, texIs16, texLanes);
        } else {
          int32_t tx = int32_t(u * ftw), ty = int32_t(v * fth);
          if (tx >= tw) tx = tw - 1;
          if (ty >= th) ty = th - 1;
          src = DecodeLanes<kTex8888>(ReadPixel(texBits + size_t(ty) * texPitch, tx, texIs16), texLanes);
        }
      }
      src = _mm_mul_ps(src, diffuse);
      __m128 out = src;
      if constexpr (kBlend != kOpaque) {
        const __m128 d = DecodeLanes<kDst8888>(ReadPixel(row, x, dstIs16), dstLanes);
        const __m128 sa = _mm_shuffle_ps(src, src, _MM_SHUFFLE(3, 3, 3, 3));
        // Additive keeps d × 1, which is d.
        if constexpr (kBlend == kAlphaBlend)
          out = _mm_add_ps(_mm_mul_ps(src, sa), _mm_mul_ps(d, _mm_sub_ps(ones, sa)));
        else
          out = _mm_add_ps(_mm_mul_ps(src, sa), d);
      }
      WritePixel(row, x, dstIs16, EncodeLanes<kDst8888>(out, dstLanes));
      if (hasZ && t.zWrite) zrow[x] = z;
#else
      Rgba tex;
      if (affine) {
        tex = SampleAt(*t.texture, t.tl, plane.U(x, y), plane.V(x, y), kLinear);
      } else {
        const double q = l0 * rq0 + l1 * rq1 + l2 * rq2;
        if (q == 0) continue;
        const double iq = 1.0 / q;
        tex = Sample(*t.texture, t.tl, float((l0 * uq0 + l1 * uq1 + l2 * uq2) * iq),
                     float((l0 * vq0 + l1 * vq1 + l2 * vq2) * iq), kLinear);
      }
      Rgba out = {tex.r * diffuse.r, tex.g * diffuse.g, tex.b * diffuse.b, tex.a * diffuse.a};
      if constexpr (kBlend != kOpaque) {
        const Rgba s = out;
        const Rgba d = DecodeAs<kDst8888>(ReadPixel(row, x, dstIs16), t.dl);
        const float keep = kBlend == kAlphaBlend ? 1.0f - s.a : 1.0f;
        out.r = s.r * s.a + d.r * keep;
        out.g = s.g * s.a + d.g * keep;
        out.b = s.b * s.a + d.b * keep;
        out.a = s.a * s.a + d.a * keep;
      }
      WritePixel(row, x, dstIs16, EncodeAs<kDst8888>(out, t.dl));
      if (hasZ && t.zWrite) zrow[x] = z;
#endif
    }
  }
}

template <FastBlend kBlend, bool kZ, bool kLinear>
void DrawFastTriangleFor(const FastTriangle& t) {
  if (t.dl.is8888) {
    if (t.tl.is8888) DrawFastTriangle<kBlend, true, true, kZ, kLinear>(t);
    else DrawFastTriangle<kBlend, true, false, kZ, kLinear>(t);
  } else {
    if (t.tl.is8888) DrawFastTriangle<kBlend, false, true, kZ, kLinear>(t);
    else DrawFastTriangle<kBlend, false, false, kZ, kLinear>(t);
  }
}

template <FastBlend kBlend>
void DrawFastTriangleFor(const FastTriangle& t, bool linear) {
  if (t.zbuffer) {
    if (linear) DrawFastTriangleFor<kBlend, true, true>(t);
    else DrawFastTriangleFor<kBlend, true, false>(t);
  } else {
    if (linear) DrawFastTriangleFor<kBlend, false, true>(t);
    else DrawFastTriangleFor<kBlend, false, false>(t);
  }
}

}  // namespace


// What both halves of a rectangle draw with.
struct D3DDevice::QuadShare {
  TexPlane plane;
  bool linear = false;
};

namespace {
// A whole multiple of 1/256 well inside the int range: edge tests on such
// corners are exact, so a rectangle's pixels are known in advance.
bool OnGrid(float v) {
  // Past the first test the 256ths fit an int exactly.
  return std::fabs(v) <= 32768.0f && v * 256.0f == float(int32_t(v * 256.0f));
}
}  // namespace

bool D3DDevice::DrawQuad(const TLVertex* vertices, uint32_t vertexCount, const uint16_t* idx) {
  // The first triangle's indices were checked by the caller.
  const uint16_t a = idx[0], b = idx[1], c = idx[2], d = idx[3], e = idx[4], f = idx[5];
  if (d >= vertexCount || e >= vertexCount || f >= vertexCount || !texture_) return false;
  if (a == b || b == c || a == c || d == e || e == f || d == f) return false;
  // Two triangles sharing an edge: two of the second's corners are the
  // first's, and each has one corner of its own.
  auto inFirst = [&](uint16_t i) { return i == a || i == b || i == c; };
  const bool dIn = inFirst(d), eIn = inFirst(e), fIn = inFirst(f);
  if (int(dIn) + int(eIn) + int(fIn) != 2) return false;
  const uint16_t own2 = !dIn ? d : !eIn ? e : f;
  const uint16_t s0 = !dIn ? e : d, s1 = !fIn ? e : f;
  const uint16_t own1 = a != s0 && a != s1 ? a : b != s0 && b != s1 ? b : c;
  const TLVertex &S0 = vertices[s0], &S1 = vertices[s1], &P = vertices[own1], &Q = vertices[own2];
  // The shared edge is a diagonal of a screen-aligned rectangle and the own
  // corners are the other two, so the halves cover the rectangle once.
  if (!std::isfinite(S0.sx) || !std::isfinite(S0.sy) || !std::isfinite(S1.sx) || !std::isfinite(S1.sy) ||
      !(S0.sx != S1.sx) || !(S0.sy != S1.sy))
    return false;
  if (!((P.sx == S0.sx && P.sy == S1.sy && Q.sx == S1.sx && Q.sy == S0.sy) ||
        (P.sx == S1.sx && P.sy == S0.sy && Q.sx == S0.sx && Q.sy == S1.sy)))
    return false;
  if (!std::isfinite(S0.rhw) || !std::isfinite(S1.rhw) || !std::isfinite(P.rhw) || !std::isfinite(Q.rhw)) return false;
  // One affine map for the whole rectangle: opposite corners' coordinates
  // sum alike (exactly, in double), and one w.
  if (double(S0.tu) + S1.tu != double(P.tu) + Q.tu || double(S0.tv) + S1.tv != double(P.tv) + Q.tv) return false;
  if (ds_.stale) RefreshDrawState();
  const DrawState& ds = ds_;
  const float w = S0.rhw;
  if (ds.perspective && !(S1.rhw == w && P.rhw == w && Q.rhw == w && std::isnormal(w))) return false;
  // Corners by place: c[x][y], 0 left or top.
  const int sx = S0.sx < S1.sx ? 0 : 1, sy = S0.sy < S1.sy ? 0 : 1;
  const TLVertex* cr[2][2];
  cr[sx][sy] = &S0, cr[1 - sx][1 - sy] = &S1;
  const bool pInS0Column = P.sx == S0.sx;  // else in its row
  cr[pInS0Column ? sx : 1 - sx][pInS0Column ? 1 - sy : sy] = &P;
  cr[pInS0Column ? 1 - sx : sx][pInS0Column ? sy : 1 - sy] = &Q;
  const float xs[2] = {cr[0][0]->sx, cr[1][1]->sx}, ys[2] = {cr[0][0]->sy, cr[1][1]->sy};
  const TLVertex* t1[3] = {&vertices[a], &vertices[b], &vertices[c]};
  const TLVertex* t2[3] = {&vertices[d], &vertices[e], &vertices[f]};

  // From here the rectangle is drawn here. The filter comes from the first
  // half, for both.
  // ceil(v) clamped to lo..hi (lo when hi is below it); v is finite and the
  // bounds are a target's, exact as floats.
  auto ceilTo = [](float v, int32_t lo, int32_t hi) {
    hi = std::max(lo, hi);
    if (!(v > float(lo))) return lo;
    if (!(v < float(hi))) return hi;
    const int32_t i = int32_t(v);
    return i + int32_t(float(i) < v);
  };
  const int32_t ax = ceilTo(xs[0], ds.clipL, ds.clipR), ay = ceilTo(ys[0], ds.clipT, ds.clipB);
  const int32_t bx = ceilTo(xs[1], ds.clipL, ds.clipR), by = ceilTo(ys[1], ds.clipT, ds.clipB);
  // A sprite's rows lie a pitch apart: each a trip to memory. Asked for now,
  // they arrive while the rest of the set-up runs.
  if (fastSpans && rectSpans && ax < bx && ay < by && SmallRect(bx - ax, by - ay)) {
    // Each row's cache lines, first to last, stepping a pitch a row.
    // Inlined by force: a call of a function that only prefetches is taken
    // for one without effects and dropped.
    auto ask = [](const uint8_t* first, size_t bytes, size_t pitch, int32_t rows) __attribute__((always_inline)) {
      const uintptr_t lead = uintptr_t(first) & 63u;
      const size_t lines = (lead + bytes + 63) / 64;
      const char* p = reinterpret_cast<const char*>(first - lead);
      if (lines <= 3) {
        // A sprite's row (up to 32 pixels of 32 bits) spans three lines at
        // most: unrolled, a line asked for twice where it spans fewer.
        const size_t second = lines > 1 ? 64 : 0, third = lines > 2 ? 128 : second;
        for (int32_t y = 0; y < rows; ++y, p += pitch) {
          __builtin_prefetch(p, 1);
          __builtin_prefetch(p + second, 1);
          __builtin_prefetch(p + third, 1);
        }
        return;
      }
      for (int32_t y = 0; y < rows; ++y, p += pitch)
        for (size_t l = 0; l < lines; ++l) __builtin_prefetch(p + l * 64, 1);
    };
    const size_t bpp = ds.dstBytes;
    ask(target_->Row(ay) + size_t(ax) * bpp, size_t(bx - ax) * bpp, size_t(target_->Pitch()), by - ay);
    if (ds.zOn) {
      const int32_t zx1 = std::min(bx, zbuffer_->Width()), zy1 = std::min(by, zbuffer_->Height());
      if (ax < zx1 && ay < zy1)
        ask(reinterpret_cast<const uint8_t*>(zbuffer_->Row(ay) + ax), size_t(zx1 - ax) * 4,
            size_t(zbuffer_->Width()) * 4, zy1 - ay);
    }
  }
  QuadShare share;
  share.linear = ds.minLinear;
  // One filter either way, or minification when the first half covers more
  // texels than pixels.
  if (ds.minLinear != ds.magLinear) {
    const double area1 = double(t1[1]->sx - t1[0]->sx) * double(t1[2]->sy - t1[0]->sy) -
                         double(t1[1]->sy - t1[0]->sy) * double(t1[2]->sx - t1[0]->sx);
    const double du1 = double(t1[1]->tu) - t1[0]->tu, dv1 = double(t1[1]->tv) - t1[0]->tv;
    const double du2 = double(t1[2]->tu) - t1[0]->tu, dv2 = double(t1[2]->tv) - t1[0]->tv;
    const double texels = std::fabs(du1 * dv2 - dv1 * du2) * texture_->Width() * texture_->Height();
    share.linear = texels > std::fabs(area1) ? ds.minLinear : ds.magLinear;
  }
  share.plane = MakeRectPlane(cr, texture_->Width(), texture_->Height(), ax, ay, double(std::max(bx - ax, by - ay)) + 1.0);
  if (fastSpans && rectSpans && SpanPathTakes(t1, t2, cr, share.plane.on)) {
    rectTriangles += 2;
    if (ax < bx && ay < by) {
      const bool zTest = ds.zOn && !zbuffer_->IsLost();
      RectJob j{target_,
                texture_,
                LayoutOf(texture_->Format()),
                ds.dst565,
                ds.dstAlpha,
                ds.dither,
                ax,
                bx,
                ay,
                by,
                share.plane,
                share.linear,
                ds.flat ? t1[0]->diffuse : t1[1]->diffuse,
                FastBlend(ds.rectBlend),
                zTest ? zbuffer_ : nullptr,
                cr[0][0]->sz,
                ds.zFunc,
                ds.zWrite};
      DrawRectSpans(j);
    }
    return true;
  }
  DrawTriangle(*t1[0], *t1[1], *t1[2], &share);
  DrawTriangle(*t2[0], *t2[1], *t2[2], &share);
  return true;
}

bool D3DDevice::SpanPathTakes(const TLVertex* const t1[3], const TLVertex* const t2[3], const TLVertex* const c[2][2],
                              bool planeOn) const {
#if defined(__SSE2__)
  const DrawState& ds = ds_;
  if (!planeOn || !ds.rectState) return false;
  // One colour over both halves and no specular colour added. Flat shading
  // takes each half's first vertex; otherwise the halves' vertices are the
  // four corners.
  if (ds.flat) {
    if (t2[0]->diffuse != t1[0]->diffuse) return false;
    if (ds.specular && ((t1[0]->specular | t2[0]->specular) & 0xFFFFFFu)) return false;
  } else {
    const uint32_t colour = c[0][0]->diffuse;
    if (c[0][1]->diffuse != colour || c[1][0]->diffuse != colour || c[1][1]->diffuse != colour) return false;
    if (ds.specular && ((c[0][0]->specular | c[0][1]->specular | c[1][0]->specular | c[1][1]->specular) & 0xFFFFFFu))
      return false;
  }
  // Both halves drawn: neither culled (neither is flat, being half a rectangle).
  if (ds.cull == d3d::CULL_CCW || ds.cull == d3d::CULL_CW) {
    for (const TLVertex* const* t : {t1, t2}) {
      const double area = double(t[1]->sx - t[0]->sx) * double(t[2]->sy - t[0]->sy) -
                          double(t[1]->sy - t[0]->sy) * double(t[2]->sx - t[0]->sx);
      if ((ds.cull == d3d::CULL_CCW && area < 0) || (ds.cull == d3d::CULL_CW && area > 0)) return false;
    }
  }
  // On R5G6B5 targets the spans dither as the general loop does, from their
  // 8-bit channels (within the bound the header states).
  if (!OnGrid(c[0][0]->sx) || !OnGrid(c[1][1]->sx) || !OnGrid(c[0][0]->sy) || !OnGrid(c[1][1]->sy)) return false;
  // One depth: every pixel's interpolated Z is that depth exactly.
  if (ds.zOn && !zbuffer_->IsLost()) {
    const float z = c[0][0]->sz;
    if (!std::isfinite(z) || c[0][1]->sz != z || c[1][0]->sz != z || c[1][1]->sz != z) return false;
  }
  return true;
#else
  (void)t1, (void)t2, (void)c, (void)planeOn;
  return false;
#endif
}

void D3DDevice::DrawTriangle(const TLVertex& v0, const TLVertex& v1, const TLVertex& v2, const QuadShare* share) {
  const uint32_t fill = rs_[d3d::RS_FILLMODE];
  if (fill == d3d::FILL_WIREFRAME || fill == d3d::FILL_POINT) {
    DrawTriangleOutline(v0, v1, v2, fill == d3d::FILL_POINT);
    return;
  }
  if (fill != d3d::FILL_SOLID && fill != 0) return;
  // Twice the signed area; positive for a triangle that turns clockwise on the screen.
  const double area = DrawnArea(v0, v1, v2, rs_[d3d::RS_CULLMODE]);
  if (area == 0.0) return;
  const TLVertex* p[3] = {&v0, &v1, &v2};
  if (area < 0) std::swap(p[1], p[2]);
  const double A = std::fabs(area);

  // Scissor: viewport within the target.
  const int32_t clipL = std::max(viewport_.x, 0), clipT = std::max(viewport_.y, 0);
  const int32_t clipR = std::min<int64_t>(int64_t(viewport_.x) + viewport_.width, target_->Width());
  const int32_t clipB = std::min<int64_t>(int64_t(viewport_.y) + viewport_.height, target_->Height());
  const double minX = std::min({p[0]->sx, p[1]->sx, p[2]->sx}), maxX = std::max({p[0]->sx, p[1]->sx, p[2]->sx});
  const double minY = std::min({p[0]->sy, p[1]->sy, p[2]->sy}), maxY = std::max({p[0]->sy, p[1]->sy, p[2]->sy});
  // Clamped as doubles first, so far-off vertices never overflow an int.
  const double x0d = std::max<double>(clipL, std::ceil(minX)), x1d = std::min<double>(clipR - 1, std::floor(maxX));
  const double y0d = std::max<double>(clipT, std::ceil(minY)), y1d = std::min<double>(clipB - 1, std::floor(maxY));
  if (!(x0d <= x1d) || !(y0d <= y1d)) return;
  const int32_t x0 = int32_t(x0d), x1 = int32_t(x1d), y0 = int32_t(y0d), y1 = int32_t(y1d);

  // Edge k is opposite vertex k: from p[k+1] to p[k+2].
  Edge e[3];
  for (int k = 0; k < 3; ++k) {
    const TLVertex* a = p[(k + 1) % 3];
    const TLVertex* b = p[(k + 2) % 3];
    e[k] = {a->sx, a->sy, double(b->sx) - a->sx, double(b->sy) - a->sy, false};
    // Clockwise on the screen: a top edge runs right, a left edge runs up.
    e[k].topLeft = (e[k].dy == 0 && e[k].dx > 0) || e[k].dy < 0;
  }

  const bool perspective = rs_[d3d::RS_TEXTUREPERSPECTIVE] != 0;
  const bool flat = rs_[d3d::RS_SHADEMODE] == d3d::SHADE_FLAT;
  const bool blend = rs_[d3d::RS_ALPHABLENDENABLE] != 0;
  const uint32_t srcBlend = rs_[d3d::RS_SRCBLEND], destBlend = rs_[d3d::RS_DESTBLEND];
  const bool alphaTest = rs_[d3d::RS_ALPHATESTENABLE] != 0;
  const uint32_t alphaFunc = rs_[d3d::RS_ALPHAFUNC];
  const float alphaRef = float(rs_[d3d::RS_ALPHAREF] & 0xFF);
  const bool zTest = zbuffer_ && rs_[d3d::RS_ZENABLE] != d3d::ZB_FALSE && !zbuffer_->IsLost();
  const bool zWrite = zTest && rs_[d3d::RS_ZWRITEENABLE] != 0;
  const uint32_t zFunc = rs_[d3d::RS_ZFUNC];
  const bool specular = rs_[d3d::RS_SPECULARENABLE] != 0;
  const uint32_t colorOp = tss_[d3d::TSS_COLOROP], alphaOp = tss_[d3d::TSS_ALPHAOP];
  const Layout tl = texture_ ? LayoutOf(texture_->Format()) : Layout{};
  const Layout dl = LayoutOf(target_->Format());

  // One filter for the whole triangle: minification when it covers more
  // texels than pixels, else magnification.
  bool linear = tss_[d3d::TSS_MAGFILTER] == d3d::TFG_LINEAR;
  if (texture_) {
    const double du1 = double(p[1]->tu) - p[0]->tu, dv1 = double(p[1]->tv) - p[0]->tv;
    const double du2 = double(p[2]->tu) - p[0]->tu, dv2 = double(p[2]->tv) - p[0]->tv;
    const double texels = std::fabs(du1 * dv2 - dv1 * du2) * texture_->Width() * texture_->Height();
    if (texels > A) linear = tss_[d3d::TSS_MINFILTER] == d3d::TFN_LINEAR;
  }
  // Affine texture coordinates take their addresses from a plane; the two
  // halves of a rectangle share one, with one filter.
  TexPlane plane;
  if (share) {
    linear = share->linear;
    plane = share->plane;
  } else if (texture_ && AffineW(p, perspective)) {
    plane = MakePlane(p, texture_->Width(), texture_->Height(), x0, y0, double(std::max(x1 - x0, y1 - y0)) + 1.0);
  }

  Rgba col[3], specCol[3];
  for (int k = 0; k < 3; ++k) {
    col[k] = FromArgb(p[k]->diffuse);
    specCol[k] = FromArgb(p[k]->specular);
  }
  if (flat) {
    // Flat shading takes the colours of the first vertex given.
    const Rgba c0 = FromArgb(v0.diffuse), s0 = FromArgb(v0.specular);
    for (int k = 0; k < 3; ++k) {
      col[k] = c0;
      specCol[k] = s0;
    }
  }

  // Per-triangle shortcuts for the common cases: one colour for the whole
  // triangle, no specular colour, texture × diffuse in both stages.
  const bool oneColour = col[0].r == col[1].r && col[1].r == col[2].r && col[0].g == col[1].g &&
                         col[1].g == col[2].g && col[0].b == col[1].b && col[1].b == col[2].b &&
                         col[0].a == col[1].a && col[1].a == col[2].a;
  bool addSpecular = false;
  for (int k = 0; k < 3; ++k) addSpecular = addSpecular || specCol[k].r != 0 || specCol[k].g != 0 || specCol[k].b != 0;
  addSpecular = addSpecular && specular;
  const bool modulate = IsModulate(colorOp, tss_[d3d::TSS_COLORARG1], tss_[d3d::TSS_COLORARG2]) &&
                        IsModulate(alphaOp, tss_[d3d::TSS_ALPHAARG1], tss_[d3d::TSS_ALPHAARG2]);
  const double invA = 1.0 / A;
  double uq[3], vq[3], rq[3];
  for (int k = 0; k < 3; ++k) {
    rq[k] = perspective ? double(p[k]->rhw) : 1.0;
    uq[k] = double(p[k]->tu) * rq[k];
    vq[k] = double(p[k]->tv) * rq[k];
  }

  const bool fastBlend = !blend || (srcBlend == d3d::BLEND_SRCALPHA &&
                                     (destBlend == d3d::BLEND_INVSRCALPHA || destBlend == d3d::BLEND_ONE));
  // Dithering changes only colours between two levels of a 16-bit target;
  // the leaner loop does not dither, so it takes only triangles whose every
  // colour is a level already: unblended, point-sampled texels times white.
  const bool dither = dl.is16 && rs_[d3d::RS_DITHERENABLE] != 0;
  const bool ditherIsExact = !blend && !linear && col[0].r == 1.0f && col[0].g == 1.0f && col[0].b == 1.0f &&
                             (!texture_ || TexelsStayLevels(tl, dl));
  if (fastSpans && texture_ && modulate && oneColour && !addSpecular && !alphaTest && fastBlend &&
      (!dither || ditherIsExact)) {
    ++fastTriangles;
    const float sz[3] = {p[0]->sz, p[1]->sz, p[2]->sz};
    const FastTriangle t{target_, texture_, tl,     dl,     x0,    x1,   y0,      y1,
                         e,       invA,     uq,     vq,     rq,    col[0], zTest ? zbuffer_ : nullptr,
                         sz,      zFunc,    zWrite, &plane};
    if (!blend) DrawFastTriangleFor<kOpaque>(t, linear);
    else if (destBlend == d3d::BLEND_ONE) DrawFastTriangleFor<kAdditive>(t, linear);
    else DrawFastTriangleFor<kAlphaBlend>(t, linear);
    return;
  }

  for (int32_t y = y0; y <= y1; ++y) {
    uint8_t* row = target_->Row(y);
    float* zrow = zTest && y < zbuffer_->Height() ? zbuffer_->Row(y) : nullptr;
    double w[3];
    int32_t xs, xe;
    if (!RowSpan(e, y, x0, x1, w, &xs, &xe)) continue;
    for (int32_t x = xs; x <= xe; ++x, w[0] -= e[0].dy, w[1] -= e[1].dy, w[2] -= e[2].dy) {
      bool inside = true;
      for (int k = 0; k < 3; ++k)
        if (w[k] < 0 || (w[k] == 0 && !e[k].topLeft)) inside = false;
      if (!inside) continue;
      const double l0 = w[0] * invA, l1 = w[1] * invA, l2 = w[2] * invA;
      const float z = float(l0 * p[0]->sz + l1 * p[1]->sz + l2 * p[2]->sz);
      if (zrow && x < zbuffer_->Width() && !Compare(zFunc, z, zrow[x])) continue;
      Rgba diffuse = col[0];
      if (!oneColour)
        diffuse = {float(l0 * col[0].r + l1 * col[1].r + l2 * col[2].r),
                   float(l0 * col[0].g + l1 * col[1].g + l2 * col[2].g),
                   float(l0 * col[0].b + l1 * col[1].b + l2 * col[2].b),
                   float(l0 * col[0].a + l1 * col[1].a + l2 * col[2].a)};
      Rgba tex{1, 1, 1, 1};
      if (texture_ && plane.on) {
        tex = SampleAt(*texture_, tl, plane.U(x, y), plane.V(x, y), linear);
      } else if (texture_) {
        const double q = l0 * rq[0] + l1 * rq[1] + l2 * rq[2];
        if (q == 0) continue;
        const double iq = 1.0 / q;
        const double u = (l0 * uq[0] + l1 * uq[1] + l2 * uq[2]) * iq;
        const double v = (l0 * vq[0] + l1 * vq[1] + l2 * vq[2]) * iq;
        tex = Sample(*texture_, tl, float(u), float(v), linear);
      }
      Rgba src;
      if (modulate) {
        src = {tex.r * diffuse.r, tex.g * diffuse.g, tex.b * diffuse.b, tex.a * diffuse.a};
      } else {
        src.r = Combine(colorOp, tss_[d3d::TSS_COLORARG1], tss_[d3d::TSS_COLORARG2], tex, diffuse, 0);
        src.g = Combine(colorOp, tss_[d3d::TSS_COLORARG1], tss_[d3d::TSS_COLORARG2], tex, diffuse, 1);
        src.b = Combine(colorOp, tss_[d3d::TSS_COLORARG1], tss_[d3d::TSS_COLORARG2], tex, diffuse, 2);
        src.a = Combine(alphaOp, tss_[d3d::TSS_ALPHAARG1], tss_[d3d::TSS_ALPHAARG2], tex, diffuse, 3);
      }
      if (addSpecular) {
        src.r = std::min(1.0f, src.r + float(l0 * specCol[0].r + l1 * specCol[1].r + l2 * specCol[2].r));
        src.g = std::min(1.0f, src.g + float(l0 * specCol[0].g + l1 * specCol[1].g + l2 * specCol[2].g));
        src.b = std::min(1.0f, src.b + float(l0 * specCol[0].b + l1 * specCol[1].b + l2 * specCol[2].b));
      }
      if (alphaTest && !Compare(alphaFunc, std::floor(src.a * 255.0f + 0.5f), alphaRef)) continue;
      Rgba out = src;
      if (blend) out = BlendByFactors(src, Decode(ReadPixel(row, x, dl.is16), dl), srcBlend, destBlend);
      WritePixel(row, x, dl.is16, dither ? EncodeDithered(out, dl, x, y) : Encode(out, dl));
      if (zWrite && zrow && x < zbuffer_->Width()) zrow[x] = z;
    }
  }
}

void D3DDevice::DrawTriangleOutline(const TLVertex& v0, const TLVertex& v1, const TLVertex& v2, bool points) {
  // Culled as the solid fill is, by the turn of the whole triangle.
  const double area = DrawnArea(v0, v1, v2, rs_[d3d::RS_CULLMODE]);
  if (area == 0.0) return;

  const int32_t clipL = std::max(viewport_.x, 0), clipT = std::max(viewport_.y, 0);
  const int32_t clipR = int32_t(std::min<int64_t>(int64_t(viewport_.x) + viewport_.width, target_->Width()));
  const int32_t clipB = int32_t(std::min<int64_t>(int64_t(viewport_.y) + viewport_.height, target_->Height()));
  const bool perspective = rs_[d3d::RS_TEXTUREPERSPECTIVE] != 0;
  const bool flat = rs_[d3d::RS_SHADEMODE] == d3d::SHADE_FLAT;
  const bool blend = rs_[d3d::RS_ALPHABLENDENABLE] != 0;
  const uint32_t srcBlend = rs_[d3d::RS_SRCBLEND], destBlend = rs_[d3d::RS_DESTBLEND];
  const bool alphaTest = rs_[d3d::RS_ALPHATESTENABLE] != 0;
  const float alphaRef = float(rs_[d3d::RS_ALPHAREF] & 0xFF);
  const bool zTest = zbuffer_ && rs_[d3d::RS_ZENABLE] != d3d::ZB_FALSE && !zbuffer_->IsLost();
  const bool zWrite = zTest && rs_[d3d::RS_ZWRITEENABLE] != 0;
  const bool specular = rs_[d3d::RS_SPECULARENABLE] != 0;
  const uint32_t colorOp = tss_[d3d::TSS_COLOROP], alphaOp = tss_[d3d::TSS_ALPHAOP];
  const Layout tl = texture_ ? LayoutOf(texture_->Format()) : Layout{};
  const Layout dl = LayoutOf(target_->Format());
  const bool dither = dl.is16 && rs_[d3d::RS_DITHERENABLE] != 0;
  // Lines and points cover no area: the magnification filter samples them.
  const bool linear = tss_[d3d::TSS_MAGFILTER] == d3d::TFG_LINEAR;

  // One fragment at weights (1 - t) of a and t of b, through the same
  // stages as the solid fill: texture and diffuse, specular, alpha test,
  // Z, blend, dithering.
  auto plot = [&](double fx, double fy, const TLVertex& a, const TLVertex& b, double t) {
    const double rx = std::floor(fx + 0.5), ry = std::floor(fy + 0.5);
    if (!(rx >= clipL && rx < clipR && ry >= clipT && ry < clipB)) return;
    const int32_t x = int32_t(rx), y = int32_t(ry);
    const double wa = 1.0 - t, wb = t;
    const float z = float(wa * a.sz + wb * b.sz);
    float* zrow = zTest && y < zbuffer_->Height() && x < zbuffer_->Width() ? zbuffer_->Row(y) : nullptr;
    if (zrow && !Compare(rs_[d3d::RS_ZFUNC], z, zrow[x])) return;
    auto mix = [&](uint32_t ca, uint32_t cb) {
      const Rgba p = FromArgb(ca), q = FromArgb(cb);
      return Rgba{float(wa * p.r + wb * q.r), float(wa * p.g + wb * q.g), float(wa * p.b + wb * q.b),
                  float(wa * p.a + wb * q.a)};
    };
    const Rgba diffuse = flat ? FromArgb(v0.diffuse) : mix(a.diffuse, b.diffuse);
    const Rgba highlight = flat ? FromArgb(v0.specular) : mix(a.specular, b.specular);
    Rgba tex{1, 1, 1, 1};
    if (texture_) {
      const double ra = perspective ? double(a.rhw) : 1.0, rb = perspective ? double(b.rhw) : 1.0;
      const double q = wa * ra + wb * rb;
      if (q == 0) return;
      const double u = (wa * a.tu * ra + wb * b.tu * rb) / q, v = (wa * a.tv * ra + wb * b.tv * rb) / q;
      tex = Sample(*texture_, tl, float(u), float(v), linear);
    }
    Rgba src;
    src.r = Combine(colorOp, tss_[d3d::TSS_COLORARG1], tss_[d3d::TSS_COLORARG2], tex, diffuse, 0);
    src.g = Combine(colorOp, tss_[d3d::TSS_COLORARG1], tss_[d3d::TSS_COLORARG2], tex, diffuse, 1);
    src.b = Combine(colorOp, tss_[d3d::TSS_COLORARG1], tss_[d3d::TSS_COLORARG2], tex, diffuse, 2);
    src.a = Combine(alphaOp, tss_[d3d::TSS_ALPHAARG1], tss_[d3d::TSS_ALPHAARG2], tex, diffuse, 3);
    if (specular) {
      src.r = std::min(1.0f, src.r + highlight.r);
      src.g = std::min(1.0f, src.g + highlight.g);
      src.b = std::min(1.0f, src.b + highlight.b);
    }
    if (alphaTest && !Compare(rs_[d3d::RS_ALPHAFUNC], std::floor(src.a * 255.0f + 0.5f), alphaRef)) return;
    uint8_t* row = target_->Row(y);
    Rgba out = src;
    if (blend) out = BlendByFactors(src, Decode(ReadPixel(row, x, dl.is16), dl), srcBlend, destBlend);
    WritePixel(row, x, dl.is16, dither ? EncodeDithered(out, dl, x, y) : Encode(out, dl));
    if (zWrite && zrow) zrow[x] = z;
  };

  const TLVertex* v[3] = {&v0, &v1, &v2};
  if (points) {
    for (const TLVertex* p : v) plot(p->sx, p->sy, *p, *p, 0.0);
    return;
  }
  // Each edge from its first vertex up to, not including, the next one, so
  // every corner is drawn once.
  for (int k = 0; k < 3; ++k) {
    const TLVertex& a = *v[k];
    const TLVertex& b = *v[(k + 1) % 3];
    const double dx = double(b.sx) - a.sx, dy = double(b.sy) - a.sy;
    const double steps = std::ceil(std::max(std::fabs(dx), std::fabs(dy)));
    if (steps < 1.0) {
      plot(a.sx, a.sy, a, b, 0.0);
      continue;
    }
    // Only the part of the edge near the clip is walked, however far off
    // screen a vertex lies (Liang-Barsky on the clip widened by a pixel).
    double t0 = 0.0, t1 = 1.0;
    auto keep = [&](double p, double q) {
      if (p == 0) return q >= 0;
      const double r = q / p;
      if (p < 0) t0 = std::max(t0, r);
      else t1 = std::min(t1, r);
      return t0 <= t1;
    };
    if (!keep(-dx, a.sx - (clipL - 1.0)) || !keep(dx, (clipR + 1.0) - a.sx) || !keep(-dy, a.sy - (clipT - 1.0)) ||
        !keep(dy, (clipB + 1.0) - a.sy))
      continue;
    // Steps stay countable in a double; an edge longer than that is drawn with gaps.
    const double n = std::min(steps, 1099511627776.0);
    const double first = std::ceil(t0 * n), last = std::min(std::floor(t1 * n), n - 1.0);
    for (double i = first; i <= last; i += 1.0) plot(a.sx + i / n * dx, a.sy + i / n * dy, a, b, i / n);
  }
}

}  // namespace host
