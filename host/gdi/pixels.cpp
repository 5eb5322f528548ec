#include "host/gdi/pixels.h"

#include <algorithm>

namespace host {
namespace {

struct Chan {
  uint32_t mask;
  int shift;
  int bits;
};

Chan MakeChan(uint32_t mask) {
  Chan c{mask, 0, 0};
  if (!mask) return c;
  while (!((mask >> c.shift) & 1)) ++c.shift;
  for (uint32_t m = mask >> c.shift; m & 1; m >>= 1) ++c.bits;
  return c;
}

uint32_t Narrow(const Chan& c, uint32_t v8) {
  if (!c.mask) return 0;
  return (c.bits >= 8 ? v8 << (c.bits - 8) : v8 >> (8 - c.bits)) << c.shift;
}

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

}  // namespace

uint32_t ColorRefToPixel(PixelFormat format, uint32_t colorRef) {
  const uint32_t r = colorRef & 0xFF, g = (colorRef >> 8) & 0xFF, b = (colorRef >> 16) & 0xFF;
  return ArgbToPixel(format, (r << 16) | (g << 8) | b) & ~Describe(format).alphaMask;
}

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
  if (s.Width() <= 0 || s.Height() <= 0 || d.Width() <= 0 || d.Height() <= 0) return DD_OK;
  if (s.left < 0 || s.top < 0 || s.right > dib.width || s.bottom > dib.height) return DDERR_INVALIDRECT;
  const bool keepAlpha = dib.bitCount == 32;
  const int32_t dw = d.Width(), dh = d.Height(), sw = s.Width(), sh = s.Height();
  for (int32_t r = std::max(0, d.top); r < std::min(d.bottom, dst.Height()); ++r) {
    const int32_t sy = s.top + int32_t(int64_t(r - d.top) * sh / dh);
    for (int32_t c = std::max(0, d.left); c < std::min(d.right, dst.Width()); ++c) {
      const int32_t sx = s.left + int32_t(int64_t(c - d.left) * sw / dw);
      uint32_t argb = dib.PixelArgb(sx, sy);
      if (!keepAlpha) argb &= 0xFFFFFF;
      dst.PutRaw(c, r, ArgbToPixel(dst.Format(), argb));
    }
  }
  return DD_OK;
}

int32_t StretchSurface(Surface& dst, const Rect& d, Surface& src, const Rect& s) {
  if (dst.IsLost() || src.IsLost()) return DDERR_SURFACELOST;
  if (s.Width() <= 0 || s.Height() <= 0 || d.Width() <= 0 || d.Height() <= 0) return DD_OK;
  const int32_t dw = d.Width(), dh = d.Height(), sw = s.Width(), sh = s.Height();
  const bool sameFormat = dst.Format() == src.Format();
  for (int32_t r = std::max(0, d.top); r < std::min(d.bottom, dst.Height()); ++r) {
    const int32_t sy = s.top + int32_t(int64_t(r - d.top) * sh / dh);
    if (sy < 0 || sy >= src.Height()) continue;
    for (int32_t c = std::max(0, d.left); c < std::min(d.right, dst.Width()); ++c) {
      const int32_t sx = s.left + int32_t(int64_t(c - d.left) * sw / dw);
      if (sx < 0 || sx >= src.Width()) continue;
      const uint32_t v = src.GetRaw(sx, sy);
      dst.PutRaw(c, r, sameFormat ? v : ColorRefToPixel(dst.Format(), PixelToColorRef(src.Format(), v)));
    }
  }
  return DD_OK;
}

}  // namespace host
