// GDI-like pixel access and bitmap stretching on software surfaces. GDI
// converts a COLORREF (0x00BBGGRR) to the surface's format by keeping each
// channel's top bits; reading a pixel back widens them again, so a pixel read
// and written back is unchanged.
#pragma once

#include <cstdint>

#include "host/video/dib.h"
#include "host/video/surface.h"

namespace host {

constexpr uint32_t CLR_INVALID = 0xFFFFFFFFu;

uint32_t ColorRefToPixel(PixelFormat format, uint32_t colorRef);
uint32_t PixelToColorRef(PixelFormat format, uint32_t pixel);

// SetPixel: DD_OK, DDERR_SURFACELOST on a lost surface, DDERR_INVALIDRECT
// outside it (nothing drawn).
int32_t GdiSetPixel(Surface& surface, int32_t x, int32_t y, uint32_t colorRef);
// GetPixel: the COLORREF, or CLR_INVALID outside the surface or when lost.
uint32_t GdiGetPixel(const Surface& surface, int32_t x, int32_t y);

// StretchBlt of srcRect of a bitmap onto dstRect of a surface, nearest
// sampling, clipped to the surface. 32-bit bitmaps keep their alpha on
// surfaces that have an alpha channel.
int32_t StretchDibToSurface(const Dib& dib, const Rect& srcRect, Surface& dst, const Rect& dstRect);
// StretchBlt between two surfaces (SRCCOPY), nearest sampling, clipped to the
// destination and to the source.
int32_t StretchSurface(Surface& dst, const Rect& dstRect, Surface& src, const Rect& srcRect);

}  // namespace host
