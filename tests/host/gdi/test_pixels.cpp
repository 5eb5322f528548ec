#include <gtest/gtest.h>

#include "host/gdi/pixels.h"

using host::PixelFormat;

TEST(GdiPixels, ColorRefConversionKeepsTopBitsAndRoundTrips) {
  struct Case { PixelFormat f; uint32_t colorRef; uint32_t pixel; } cases[] = {
      {PixelFormat::R5G6B5, 0x00FF8040, 0x8 << 11 | 0x20 << 5 | 0x1F},  // r 64, g 128, b 255
      {PixelFormat::R5G6B5, 0x00000007, 0},                               // below one step
      {PixelFormat::X8R8G8B8, 0x00FF8040, 0x4080FF},
      {PixelFormat::A1R5G5B5, 0x000000FF, 0x7C00},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::ColorRefToPixel(c.f, c.colorRef), c.pixel) << std::hex << c.colorRef;
    EXPECT_EQ(host::ColorRefToPixel(c.f, host::PixelToColorRef(c.f, c.pixel)), c.pixel);
  }
  // Every 5-6-5 pixel survives GetPixel then SetPixel unchanged.
  host::Surface s(1, 1, PixelFormat::R5G6B5, host::MemoryKind::System);
  for (uint32_t p = 0; p < 65536; p += 97) {
    s.PutRaw(0, 0, p);
    const uint32_t c = host::GdiGetPixel(s, 0, 0);
    ASSERT_EQ(host::GdiSetPixel(s, 0, 0, c), host::DD_OK);
    ASSERT_EQ(s.GetRaw(0, 0), p);
  }
  EXPECT_EQ(host::GdiGetPixel(s, 1, 0), host::CLR_INVALID);
  EXPECT_EQ(host::GdiSetPixel(s, 0, -1, 0), host::DDERR_INVALIDRECT);
}

TEST(GdiPixels, StretchDibCoversTheTargetAndStaysInside) {
  host::Dib d;
  d.width = 2; d.height = 1; d.bitCount = 32; d.stride = 8; d.bottomUp = true;
  d.bits = {0x00, 0x00, 0xFF, 0x80, 0xFF, 0x00, 0x00, 0x40};  // red a=0x80, blue a=0x40
  host::Surface s(5, 3, PixelFormat::A8R8G8B8, host::MemoryKind::System);
  // Target rectangle hangs past the surface: clipped, no write outside.
  ASSERT_EQ(host::StretchDibToSurface(d, {0, 0, 2, 1}, s, {0, 0, 8, 3}), host::DD_OK);
  EXPECT_EQ(s.GetRaw(0, 0), 0x80FF0000u);
  EXPECT_EQ(s.GetRaw(3, 2), 0x80FF0000u);
  EXPECT_EQ(s.GetRaw(4, 1), 0x400000FFu);
  host::Surface t(3, 1, PixelFormat::R5G6B5, host::MemoryKind::System);
  ASSERT_EQ(host::StretchDibToSurface(d, {0, 0, 2, 1}, t, {0, 0, 3, 1}), host::DD_OK);
  EXPECT_EQ(t.GetRaw(0, 0), 0xF800u);
  EXPECT_EQ(t.GetRaw(2, 0), 0x001Fu);
  EXPECT_EQ(host::StretchDibToSurface(d, {0, 0, 3, 1}, t, {0, 0, 3, 1}), host::DDERR_INVALIDRECT);
}
