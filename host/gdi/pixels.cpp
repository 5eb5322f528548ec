/*
 * Converts colours between pixel formats and stretches bitmaps and surfaces onto surfaces by
 * nearest sampling. Both stretch calls work out the column mapping once, clip it, and then go row
 * by row through a template picked by pixel format or size, so the inner loops need not look the
 * format up again. Source rows come from SourceRow, and a row that repeats is copied from the
 * target row above. Single pixels go through the same narrowing and widening of channels, so
 * colours agree whichever way they are drawn.
 */
#include "host/gdi/pixels.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

namespace host {
namespace {

// One colour channel of a format: mask 0x07E0 has shift 5 and 6 bits. All three are zero for a
// channel the format lacks.
struct Chan {
  uint32_t mask;
  int shift;
  int bits;
};

constexpr Chan MakeChan(uint32_t mask) {
  Chan c{mask, 0, 0};
  // Without this the search below would never meet a set bit. The bits of a mask must be adjacent,
  // as counting stops at the first gap.
  if (!mask) return c;
  while (!((mask >> c.shift) & 1)) ++c.shift;
  for (uint32_t m = mask >> c.shift; m & 1; m >>= 1) ++c.bits;
  return c;
}

// Keeps the top bits of an 8-bit value: 0xCC in a 5-bit channel at shift 11 becomes 25, placed as
// 0xC800. v8 must not exceed 255, or it would spill into the next channel.
uint32_t Narrow(const Chan& c, uint32_t v8) {
  if (!c.mask) return 0;
  return (c.bits >= 8 ? v8 << (c.bits - 8) : v8 >> (8 - c.bits)) << c.shift;
}

// Repeats the channel's bits until there are at least 8, then keeps the top 8: 25 (11001) becomes
// 1100111001 and then 0xCE. Zero stays 0 and a full channel gives 255. The original bits stay on
// top, so Narrow gets the same value back.
uint32_t Widen(const Chan& c, uint32_t pixel) {
  if (!c.mask) return 0;
  const uint32_t v = (pixel & c.mask) >> c.shift;
  if (c.bits >= 8) return v >> (c.bits - 8);
  uint32_t r = 0;
  int have = 0;
  while (have < 8) {
    r = (r << c.bits) | v;
    have += c.bits;
  }
  return r >> (have - 8);
}

uint32_t ArgbToPixel(PixelFormat f, uint32_t argb) {
  const PixelFormatDesc d = Describe(f);
  uint32_t p = Narrow(MakeChan(d.redMask), (argb >> 16) & 0xFF) |
               Narrow(MakeChan(d.greenMask), (argb >> 8) & 0xFF) |
               Narrow(MakeChan(d.blueMask), argb & 0xFF);
  if (d.alphaMask) p |= Narrow(MakeChan(d.alphaMask), argb >> 24);
  return p;
}

// Narrow with the mask fixed at compile time. The two must give equal results, or bitmaps would
// differ in colour from pixels set one by one.
template <uint32_t Mask>
inline uint32_t NarrowTo(uint32_t v8) {
  constexpr Chan c = MakeChan(Mask);
  if constexpr (!Mask) return 0;
  else if constexpr (c.bits >= 8) return (v8 << (c.bits - 8)) << c.shift;
  else return (v8 >> (8 - c.bits)) << c.shift;
}

// ArgbToPixel for one format.
template <PixelFormat F>
struct Layout {
  static constexpr PixelFormatDesc d = Describe(F);
  using Pixel = std::conditional_t<d.bitCount == 16, uint16_t, uint32_t>;
  static uint32_t FromArgb(uint32_t argb) {
    return NarrowTo<d.redMask>((argb >> 16) & 0xFF) | NarrowTo<d.greenMask>((argb >> 8) & 0xFF) |
           NarrowTo<d.blueMask>(argb & 0xFF) | NarrowTo<d.alphaMask>(argb >> 24);
  }
};

// A call's visible target columns [c0, c1): column c0 + i reads source column
// sx0 + i when the width is not stretched, else xs[i].
struct Columns {
  int32_t c0 = 0, c1 = 0;
  int32_t sx0 = 0;
  std::vector<int32_t> xs;
};

// Clips the target columns to the surface but leaves source columns unchecked: StretchDibToSurface
// tests its source rectangle beforehand, and StretchSurface trims the result afterwards. Both
// return early on empty rectangles, so dw is not 0 here.
Columns MapColumns(const Rect& s, const Rect& d, int32_t dstWidth) {
  Columns m;
  m.c0 = std::max(0, d.left);
  // Holding c1 at c0 or above makes a rectangle off the surface an empty range, not a negative
  // size for the resize below.
  m.c1 = std::max(m.c0, std::min(d.right, dstWidth));
  const int32_t dw = d.Width(), sw = s.Width();
  if (sw == dw) {
    // Columns clipped on the left move the source start too: d.left -3 and s.left 10 give c0 0 and
    // sx0 13.
    m.sx0 = s.left + (m.c0 - d.left);
    return m;
  }
  m.xs.resize(size_t(m.c1 - m.c0));
  // Four source columns over eight target ones read 0 0 1 1 2 2 3 3. The product is taken in 64
  // bits because it can pass 32.
  for (int32_t c = m.c0; c < m.c1; ++c)
    m.xs[size_t(c - m.c0)] = s.left + int32_t(int64_t(c - d.left) * sw / dw);
  return m;
}

// Source row of target row r.
inline int32_t SourceRow(const Rect& s, const Rect& d, int32_t r) {
  const int32_t sh = s.Height(), dh = d.Height();
  return s.top + (sh == dh ? r - d.top : int32_t(int64_t(r - d.top) * sh / dh));
}

// Writes one target row from `src`, fetch(src, sx) giving each pixel.
template <typename Pixel, typename Fetch>
inline void PutRow(uint8_t* out, const uint8_t* src, const Columns& m, Fetch fetch) {
  const int32_t n = m.c1 - m.c0;
  // An empty xs means an unstretched width here, since the callers return before drawing when no
  // column is left.
  if (m.xs.empty()) {
    const int32_t sx0 = m.sx0;
    for (int32_t i = 0; i < n; ++i) {
      const Pixel v = Pixel(fetch(src, sx0 + i));
      std::memcpy(out + size_t(i) * sizeof(Pixel), &v, sizeof v);
    }
  } else {
    const int32_t* xs = m.xs.data();
    for (int32_t i = 0; i < n; ++i) {
      const Pixel v = Pixel(fetch(src, xs[i]));
      std::memcpy(out + size_t(i) * sizeof(Pixel), &v, sizeof v);
    }
  }
}

// Draws the clipped rows r0 to r1 in format F. Source positions are not tested here, so the caller
// must have checked that s lies inside the bitmap.
template <PixelFormat F>
void DibRows(const Dib& dib, const Rect& s, Surface& dst, const Rect& d, const Columns& m, int32_t r0,
             int32_t r1) {
  using L = Layout<F>;
  using Pixel = typename L::Pixel;
  const size_t rowBytes = size_t(m.c1 - m.c0) * sizeof(Pixel);
  auto rows = [&](auto fetch) {
    // No source row is -1, so the first row is always drawn in full and the copy below never reads
    // a row this call has not written.
    int32_t lastSy = -1;
    for (int32_t r = r0; r < r1; ++r) {
      const int32_t sy = SourceRow(s, d, r);
      if (sy == lastSy) {  // stretched taller: the same as the row above
        std::memcpy(dst.Row(r) + size_t(m.c0) * sizeof(Pixel), dst.Row(r - 1) + size_t(m.c0) * sizeof(Pixel),
                    rowBytes);
        continue;
      }
      lastSy = sy;
      // Bottom-up bitmaps store the last row first: with height 10, picture row 0 is stored row 9.
      const int32_t row = dib.bottomUp ? dib.height - 1 - sy : sy;
      PutRow<Pixel>(dst.Row(r) + size_t(m.c0) * sizeof(Pixel), dib.bits.data() + size_t(row) * size_t(dib.stride),
                    m, fetch);
    }
  };
  // Palette pictures: each index's target pixel, worked out once. Indices
  // past the palette are black.
  uint32_t lut[256];
  if (dib.bitCount == 1 || dib.bitCount == 4 || dib.bitCount == 8) {
    // Fills 2, 16 or 256 entries, one for every index the depth can hold, so the fetches need no
    // range test. The top byte of a palette entry is masked off, which leaves the alpha 0.
    for (uint32_t i = 0; i < (1u << dib.bitCount); ++i)
      lut[i] = L::FromArgb(i < dib.palette.size() ? dib.palette[i] & 0xFFFFFF : 0u);
  }
  switch (dib.bitCount) {
    // The leftmost pixel is the highest bit: x = 10 reads bit 5 of byte 1.
    case 1: rows([&](const uint8_t* p, int32_t x) { return lut[(p[x >> 3] >> (7 - (x & 7))) & 1]; }); break;
    // Even columns are in the high half of the byte.
    case 4: rows([&](const uint8_t* p, int32_t x) { return lut[(p[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF]; }); break;
    case 8: rows([&](const uint8_t* p, int32_t x) { return lut[p[x]]; }); break;
    case 24:
      rows([](const uint8_t* p, int32_t x) {
        const uint8_t* q = p + size_t(x) * 3;
        // Stored as blue, green, red; the alpha passed on is 0.
        return L::FromArgb(uint32_t(q[0]) | (uint32_t(q[1]) << 8) | (uint32_t(q[2]) << 16));
      });
      break;
    case 32:  // keeps its alpha where the target has an alpha channel
      rows([](const uint8_t* p, int32_t x) {
        uint32_t v;
        // Copied out because a row of bytes promises no alignment for a 32-bit read.
        std::memcpy(&v, p + size_t(x) * 4, 4);
        return L::FromArgb(v);
      });
      break;
    default: {  // no pixels this reader knows: black
      const uint32_t black = L::FromArgb(0);
      rows([black](const uint8_t*, int32_t) { return black; });
    }
  }
}

// ColorRefToPixel(to, PixelToColorRef(from, v)) with the channels worked out once.
struct Recolour {
  Chan sr, sg, sb, dr, dg, db;
  Recolour(PixelFormat from, PixelFormat to) {
    const PixelFormatDesc f = Describe(from), t = Describe(to);
    sr = MakeChan(f.redMask), sg = MakeChan(f.greenMask), sb = MakeChan(f.blueMask);
    dr = MakeChan(t.redMask), dg = MakeChan(t.greenMask), db = MakeChan(t.blueMask);
  }
  // Only the three colours are carried over, so the target's alpha bits come out 0. A 5-6-5 pixel
  // 0xC800 becomes 0xCE0000 with 8-bit channels.
  uint32_t operator()(uint32_t v) const {
    return Narrow(dr, Widen(sr, v)) | Narrow(dg, Widen(sg, v)) | Narrow(db, Widen(sb, v));
  }
};

template <typename SrcPixel, typename DstPixel>
void RecolourRows(Surface& dst, const Rect& d, Surface& src, const Rect& s, const Columns& m, int32_t r0,
                  int32_t r1) {
  const Recolour recolour(src.Format(), dst.Format());
  const size_t rowBytes = size_t(m.c1 - m.c0) * sizeof(DstPixel);
  int32_t lastSy = -1;
  for (int32_t r = r0; r < r1; ++r) {
    const int32_t sy = SourceRow(s, d, r);
    // StretchSurface does not check source rows, so they are tested here; target rows that would
    // read outside keep what they had.
    if (sy < 0 || sy >= src.Height()) continue;
    if (sy == lastSy) {  // stretched taller: the same as the row above
      std::memcpy(dst.Row(r) + size_t(m.c0) * sizeof(DstPixel), dst.Row(r - 1) + size_t(m.c0) * sizeof(DstPixel),
                  rowBytes);
      continue;
    }
    lastSy = sy;
    PutRow<DstPixel>(dst.Row(r) + size_t(m.c0) * sizeof(DstPixel), src.Row(sy), m,
                     [&recolour](const uint8_t* p, int32_t x) {
                       SrcPixel v;
                       std::memcpy(&v, p + size_t(x) * sizeof v, sizeof v);
                       return recolour(v);
                     });
  }
}

// For two surfaces of one format: pixels move as raw values, alpha included. The surfaces must be
// different ones, as memcpy does not allow overlap.
template <typename Pixel>
void CopyRows(Surface& dst, const Rect& d, Surface& src, const Rect& s, const Columns& m, int32_t r0, int32_t r1) {
  const size_t n = size_t(m.c1 - m.c0);
  int32_t lastSy = -1;
  for (int32_t r = r0; r < r1; ++r) {
    const int32_t sy = SourceRow(s, d, r);
    if (sy < 0 || sy >= src.Height()) continue;
    uint8_t* out = dst.Row(r) + size_t(m.c0) * sizeof(Pixel);
    // SourceRow never goes down as r grows, so equal source rows are neighbours and row r - 1
    // holds this one even after skipped rows.
    if (sy == lastSy) {  // stretched taller: the same as the row above
      std::memcpy(out, dst.Row(r - 1) + size_t(m.c0) * sizeof(Pixel), n * sizeof(Pixel));
      continue;
    }
    lastSy = sy;
    if (m.xs.empty()) {
      std::memcpy(out, src.Row(sy) + size_t(m.sx0) * sizeof(Pixel), n * sizeof(Pixel));
    } else {
      PutRow<Pixel>(out, src.Row(sy), m, [](const uint8_t* p, int32_t x) {
        Pixel v;
        std::memcpy(&v, p + size_t(x) * sizeof v, sizeof v);
        return v;
      });
    }
  }
}

}  // namespace

// Swaps red and blue into ARGB order: 0x000000FF, pure red, gives 0xF800 in 5-6-5. Alpha bits come
// out 0, so a caller that wants to keep them must merge them in, as BlendPixel does.
uint32_t ColorRefToPixel(PixelFormat format, uint32_t colorRef) {
  const uint32_t r = colorRef & 0xFF, g = (colorRef >> 8) & 0xFF, b = (colorRef >> 16) & 0xFF;
  return ArgbToPixel(format, (r << 16) | (g << 8) | b) & ~Describe(format).alphaMask;
}

// The top byte of the result is 0, so no real pixel can be mistaken for CLR_INVALID.
uint32_t PixelToColorRef(PixelFormat format, uint32_t pixel) {
  const PixelFormatDesc d = Describe(format);
  return Widen(MakeChan(d.redMask), pixel) | (Widen(MakeChan(d.greenMask), pixel) << 8) |
         (Widen(MakeChan(d.blueMask), pixel) << 16);
}

int32_t GdiSetPixel(Surface& surface, int32_t x, int32_t y, uint32_t colorRef) {
  if (surface.IsLost()) return DDERR_SURFACELOST;
  if (x < 0 || y < 0 || x >= surface.Width() || y >= surface.Height()) return DDERR_INVALIDRECT;
  surface.PutRaw(x, y, ColorRefToPixel(surface.Format(), colorRef));
  return DD_OK;
}

uint32_t GdiGetPixel(const Surface& surface, int32_t x, int32_t y) {
  if (surface.IsLost() || x < 0 || y < 0 || x >= surface.Width() || y >= surface.Height())
    return CLR_INVALID;
  return PixelToColorRef(surface.Format(), surface.GetRaw(x, y));
}

int32_t StretchDibToSurface(const Dib& dib, const Rect& s, Surface& dst, const Rect& d) {
  if (dst.IsLost()) return DDERR_SURFACELOST;
  // Nothing to draw counts as success, and it is settled before the source is checked or any
  // division by the target size.
  if (s.Width() <= 0 || s.Height() <= 0 || d.Width() <= 0 || d.Height() <= 0) return DD_OK;
  // DibRows relies on this test for every pixel it reads.
  if (s.left < 0 || s.top < 0 || s.right > dib.width || s.bottom > dib.height) return DDERR_INVALIDRECT;
  const Columns m = MapColumns(s, d, dst.Width());
  const int32_t r0 = std::max(0, d.top), r1 = std::min(d.bottom, dst.Height());
  if (m.c1 <= m.c0 || r1 <= r0) return DD_OK;
  switch (dst.Format()) {
    case PixelFormat::R5G6B5: DibRows<PixelFormat::R5G6B5>(dib, s, dst, d, m, r0, r1); break;
    case PixelFormat::X8R8G8B8: DibRows<PixelFormat::X8R8G8B8>(dib, s, dst, d, m, r0, r1); break;
    case PixelFormat::A1R5G5B5: DibRows<PixelFormat::A1R5G5B5>(dib, s, dst, d, m, r0, r1); break;
    case PixelFormat::A4R4G4B4: DibRows<PixelFormat::A4R4G4B4>(dib, s, dst, d, m, r0, r1); break;
    case PixelFormat::A8R8G8B8: DibRows<PixelFormat::A8R8G8B8>(dib, s, dst, d, m, r0, r1); break;
  }
  return DD_OK;
}

int32_t StretchSurface(Surface& dst, const Rect& d, Surface& src, const Rect& s) {
  if (dst.IsLost() || src.IsLost()) return DDERR_SURFACELOST;
  if (s.Width() <= 0 || s.Height() <= 0 || d.Width() <= 0 || d.Height() <= 0) return DD_OK;
  const int32_t r0 = std::max(0, d.top), r1 = std::min(d.bottom, dst.Height());
  if (&dst == &src) {
    // Within one surface a pixel may be read after this call wrote it: keep
    // the order of reads and writes pixel by pixel.
    const int32_t dw = d.Width(), sw = s.Width();
    // Reads see earlier writes: columns 0 to 2 drawn onto 1 to 3 all become pixel 0, because
    // column 2 reads the column 1 just written.
    for (int32_t r = r0; r < r1; ++r) {
      const int32_t sy = SourceRow(s, d, r);
      if (sy < 0 || sy >= src.Height()) continue;
      for (int32_t c = std::max(0, d.left); c < std::min(d.right, dst.Width()); ++c) {
        const int32_t sx = s.left + int32_t(int64_t(c - d.left) * sw / dw);
        if (sx < 0 || sx >= src.Width()) continue;
        dst.PutRaw(c, r, src.GetRaw(sx, sy));
      }
    }
    return DD_OK;
  }
  Columns m = MapColumns(s, d, dst.Width());
  // Only the columns that read inside the source are written. Source columns
  // grow with target columns, so those form one run.
  if (m.xs.empty()) {
    // Column c reads sx0 + (c - c0), which must lie in the source. With c0 0, c1 20, sx0 -5 and a
    // source 10 wide, columns 5 to 14 remain and sx0 becomes 0. The sums are 64-bit as they may
    // pass 32.
    const int64_t first = std::max<int64_t>(m.c0, int64_t(m.c0) - m.sx0);
    const int64_t last = std::min<int64_t>(m.c1, int64_t(m.c0) - m.sx0 + src.Width());
    if (last <= first) return DD_OK;
    // Uses the old c0, so it must come before c0 is moved.
    m.sx0 += int32_t(first - m.c0);
    m.c0 = int32_t(first);
    m.c1 = int32_t(last);
  } else {
    // For xs of -2 -1 0 1 2 3 and a source 3 wide, lo is at index 2 and hi at 5, which keeps 0 1
    // 2.
    const auto lo = std::lower_bound(m.xs.begin(), m.xs.end(), 0);
    const auto hi = std::lower_bound(lo, m.xs.end(), src.Width());
    if (hi == lo) return DD_OK;
    const int32_t skipped = int32_t(lo - m.xs.begin());
    // Also counted from the old c0, so c1 is set before c0 moves on.
    m.c1 = m.c0 + int32_t(hi - m.xs.begin());
    m.c0 += skipped;
    // The tail goes first, because erasing the front would invalidate hi.
    m.xs.erase(hi, m.xs.end());
    m.xs.erase(m.xs.begin(), m.xs.begin() + skipped);
  }
  if (r1 <= r0) return DD_OK;
  const int dstBytes = BytesPerPixel(dst.Format()), srcBytes = BytesPerPixel(src.Format());
  // Equal formats are copied raw and keep alpha; others are recoloured by a template whose pixel
  // types must match each surface's bytes per pixel.
  if (dst.Format() == src.Format()) {
    if (dstBytes == 2) CopyRows<uint16_t>(dst, d, src, s, m, r0, r1);
    else CopyRows<uint32_t>(dst, d, src, s, m, r0, r1);
  } else if (srcBytes == 2) {
    if (dstBytes == 2) RecolourRows<uint16_t, uint16_t>(dst, d, src, s, m, r0, r1);
    else RecolourRows<uint16_t, uint32_t>(dst, d, src, s, m, r0, r1);
  } else {
    if (dstBytes == 2) RecolourRows<uint32_t, uint16_t>(dst, d, src, s, m, r0, r1);
    else RecolourRows<uint32_t, uint32_t>(dst, d, src, s, m, r0, r1);
  }
  return DD_OK;
}

}  // namespace host
