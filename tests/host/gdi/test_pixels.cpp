/*
 * Checks colour conversion and the stretch calls on surfaces, first against values worked out by
 * hand and then against slow references that find each pixel on its own. The comparing tests fill
 * two surfaces from the same seed, draw on one with the real call and on the other with the
 * reference, and compare all their bytes, so a pixel that should have been left alone counts as
 * much as a drawn one. The last test checks that drawing into a picture drops the key spans
 * prepared for it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "host/gdi/pixels.h"
#include "host/core/gcc12_string_warning.h"
#include "tests/host/gdi/pixels_reference.h"

using host::PixelFormat;
using velk_test::RefArgbToPixel;
using velk_test::RefStretchDib;

TEST(GdiPixels, ColorRefConversionKeepsTopBitsAndRoundTrips) {
  // A colour reference keeps red in its lowest byte, so 0x00FF8040 is red 0x40, green 0x80, blue
  // 0xFF. In 5-6-5 that is 64 >> 3 = 8, 128 >> 2 = 32 and 255 >> 3 = 31. The last row also shows
  // that the alpha bit stays clear.
  struct Case { PixelFormat f; uint32_t colorRef; uint32_t pixel; } cases[] = {
      {PixelFormat::R5G6B5, 0x00FF8040, 0x8 << 11 | 0x20 << 5 | 0x1F},  // r 64, g 128, b 255
      {PixelFormat::R5G6B5, 0x00000007, 0},                               // below one step
      {PixelFormat::X8R8G8B8, 0x00FF8040, 0x4080FF},
      {PixelFormat::A1R5G5B5, 0x000000FF, 0x7C00},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::ColorRefToPixel(c.f, c.colorRef), c.pixel) << std::hex << c.colorRef;
    // The round trip starts from the pixel because narrowing drops low bits: colour 0x07 becomes
    // pixel 0 and cannot come back, while a pixel must survive being widened and narrowed again.
    EXPECT_EQ(host::ColorRefToPixel(c.f, host::PixelToColorRef(c.f, c.pixel)), c.pixel);
  }
  // Every 5-6-5 pixel survives GetPixel then SetPixel unchanged.
  host::Surface s(1, 1, PixelFormat::R5G6B5, host::MemoryKind::System);
  // The step of 97 tries 676 values, and being odd it keeps the low bits changing from one to the
  // next.
  for (uint32_t p = 0; p < 65536; p += 97) {
    s.PutRaw(0, 0, p);
    const uint32_t c = host::GdiGetPixel(s, 0, 0);
    ASSERT_EQ(host::GdiSetPixel(s, 0, 0, c), host::DD_OK);
    ASSERT_EQ(s.GetRaw(0, 0), p);
  }
  // One past the right edge and one above the top: reading answers with a marker value, writing
  // with an error.
  EXPECT_EQ(host::GdiGetPixel(s, 1, 0), host::CLR_INVALID);
  EXPECT_EQ(host::GdiSetPixel(s, 0, -1, 0), host::DDERR_INVALIDRECT);
}

TEST(GdiPixels, StretchDibCoversTheTargetAndStaysInside) {
  host::Dib d;
  d.width = 2; d.height = 1; d.bitCount = 32; d.stride = 8; d.bottomUp = true;
  // Bytes run blue, green, red, alpha, so 00 00 FF 80 is the pixel 0x80FF0000.
  d.bits = {0x00, 0x00, 0xFF, 0x80, 0xFF, 0x00, 0x00, 0x40};  // red a=0x80, blue a=0x40
  host::Surface s(5, 3, PixelFormat::A8R8G8B8, host::MemoryKind::System);
  // Target rectangle hangs past the surface: clipped, no write outside.
  ASSERT_EQ(host::StretchDibToSurface(d, {0, 0, 2, 1}, s, {0, 0, 8, 3}), host::DD_OK);
  EXPECT_EQ(s.GetRaw(0, 0), 0x80FF0000u);
  // Scaling goes by the whole target width of 8, not the 5 columns that are visible: column 3
  // takes source 3 * 2 / 8 = 0, red, and column 4 takes 4 * 2 / 8 = 1, blue. Scaling by the
  // clipped width would already give blue at column 3.
  EXPECT_EQ(s.GetRaw(3, 2), 0x80FF0000u);
  EXPECT_EQ(s.GetRaw(4, 1), 0x400000FFu);
  host::Surface t(3, 1, PixelFormat::R5G6B5, host::MemoryKind::System);
  ASSERT_EQ(host::StretchDibToSurface(d, {0, 0, 2, 1}, t, {0, 0, 3, 1}), host::DD_OK);
  EXPECT_EQ(t.GetRaw(0, 0), 0xF800u);
  // Column 2 of 3 takes source 2 * 2 / 3 = 1, the blue pixel. Its alpha has no place in 5-6-5 and
  // is dropped.
  EXPECT_EQ(t.GetRaw(2, 0), 0x001Fu);
  // A source rectangle wider than the picture is refused, while a target rectangle past the
  // surface is only clipped.
  EXPECT_EQ(host::StretchDibToSurface(d, {0, 0, 3, 1}, t, {0, 0, 3, 1}), host::DDERR_INVALIDRECT);
}

namespace {

const PixelFormat kFormats[] = {PixelFormat::R5G6B5, PixelFormat::X8R8G8B8, PixelFormat::A1R5G5B5,
                                PixelFormat::A4R4G4B4, PixelFormat::A8R8G8B8};

// A repeatable generator that relies on unsigned wrap-around. The low bits of such a sequence
// repeat after few steps, so eight are shifted off, which leaves 24-bit values.
uint32_t Next(uint32_t& seed) { return (seed = seed * 1103515245u + 12345u) >> 8; }

// Walks the target row by row from the top left, reading each source pixel just before writing.
// When both surfaces are the same one, later pixels therefore read what earlier ones wrote.
void RefStretchSurface(host::Surface& dst, const host::Rect& d, host::Surface& src, const host::Rect& s) {
  if (s.Width() <= 0 || s.Height() <= 0 || d.Width() <= 0 || d.Height() <= 0) return;
  for (int32_t r = std::max(0, d.top); r < std::min(d.bottom, dst.Height()); ++r) {
    // Multiplies before dividing, in 64 bits so the product cannot overflow, and rounds down
    // because the offset is never negative.
    const int32_t sy = s.top + int32_t(int64_t(r - d.top) * s.Height() / d.Height());
    if (sy < 0 || sy >= src.Height()) continue;
    for (int32_t c = std::max(0, d.left); c < std::min(d.right, dst.Width()); ++c) {
      const int32_t sx = s.left + int32_t(int64_t(c - d.left) * s.Width() / d.Width());
      // Target pixels whose source lies outside are left as they were. With source {-3,-1,4,3} and
      // target {2,2,9,6}, columns 2 to 4 map to -3 to -1 and are skipped; column 5 is the first
      // one drawn.
      if (sx < 0 || sx >= src.Width()) continue;
      const uint32_t v = src.GetRaw(sx, sy);
      // Equal formats copy the raw value with all its bits. Otherwise the pixel goes through a
      // colour reference, which holds only red, green and blue.
      dst.PutRaw(c, r, dst.Format() == src.Format()
                           ? v
                           : host::ColorRefToPixel(dst.Format(), host::PixelToColorRef(src.Format(), v)));
    }
  }
}

// The seed is passed by value, so the same arguments give the same picture and the caller's seed
// does not move.
host::Dib MakeDib(int bitCount, int32_t w, int32_t h, bool bottomUp, size_t paletteSize, uint32_t seed) {
  host::Dib d;
  d.width = w;
  d.height = h;
  d.bottomUp = bottomUp;
  d.bitCount = uint16_t(bitCount);
  d.stride = host::Dib::StrideFor(w, bitCount);
  d.bits.resize(size_t(d.stride) * size_t(h));
  for (auto& b : d.bits) b = uint8_t(Next(seed));  // row padding too
  // Next gives 24 bits, so the top byte is exactly 0xAB. The reference clears that byte for depths
  // other than 32, so a palette's reserved byte leaking into alpha would show.
  for (size_t i = 0; i < paletteSize; ++i) d.palette.push_back(Next(seed) | 0xAB000000u);  // reserved byte set
  return d;
}

// A surface with every pixel set, so that pixels a call must leave alone show.
std::unique_ptr<host::Surface> Filled(int32_t w, int32_t h, PixelFormat f, uint32_t seed) {
  auto s = std::make_unique<host::Surface>(w, h, f, host::MemoryKind::System);
  // The multiplication adds a copy shifted up by 16, so the top byte of 32-bit pixels varies too:
  // 0x00123456 becomes 0x34683456.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) s->PutRaw(x, y, Next(seed) * 0x10001u);
  return s;
}

// Takes Row(0) as the start of one block of ByteSize bytes. Sizes are compared first so that
// memcmp stays within both.
bool SameBytes(const host::Surface& a, const host::Surface& b) {
  return a.ByteSize() == b.ByteSize() && std::memcmp(a.Row(0), b.Row(0), a.ByteSize()) == 0;
}

VELK_GCC12_STRING_WARNING_OFF  // std::string below: GCC 12 false -Wrestrict
std::string Describe(const host::Rect& r) {
  return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + "}";
}
VELK_GCC12_STRING_WARNING_ON

}  // namespace

TEST(GdiPixels, StretchDibMatchesThePixelByPixelWayForEveryDepthAndFormat) {
  struct Picture { int bitCount; int32_t w, h; size_t palette; };
  // Odd widths leave the last byte of a row partly used: 13 one-bit pixels end five bits into the
  // second byte, 7 four-bit pixels halfway through the fourth.
  const Picture pictures[] = {
      {1, 13, 5, 2},  {1, 1, 1, 2},   {1, 9, 3, 1},     // one entry: index 1 lies past the palette
      {4, 7, 4, 16},  {4, 1, 1, 16},  {4, 5, 3, 5},     // short palette
      {8, 5, 4, 256}, {8, 1, 1, 256}, {8, 6, 3, 0},     // no palette: all black
      {8, 3, 3, 300},                                    // entries past 256 are never reached
      {24, 5, 4, 0},  {24, 1, 1, 0},  {24, 7, 2, 0},    // rows padded to four bytes
      {32, 3, 4, 0},  {32, 1, 1, 0},
      {16, 3, 2, 0},                                     // a depth the loader never makes: black
  };
  constexpr int32_t kSurfaceW = 11, kSurfaceH = 9;
  uint32_t seed = 7;
  for (const Picture& p : pictures) {
    for (bool bottomUp : {true, false}) {
      const host::Dib dib = MakeDib(p.bitCount, p.w, p.h, bottomUp, p.palette, seed++);
      const int32_t w = p.w, h = p.h;
      // Built from the picture's size: for 13x5 the part {6,2,13,5} goes to {1,2,8,5}, both 7x3,
      // so it is not stretched. The max(1, ...) and (h + 1) / 2 keep one-pixel pictures from
      // turning these rows into empty rectangles.
      const struct { host::Rect s, d; } geometries[] = {
          {{0, 0, w, h}, {0, 0, w, h}},                            // as it is
          {{0, 0, w, h}, {-2, -1, w - 2, h - 1}},                  // partly off the top left
          {{0, 0, w, h}, {kSurfaceW - 2, kSurfaceH - 1, kSurfaceW - 2 + w, kSurfaceH - 1 + h}},
          {{w / 2, h / 2, w, h}, {1, 2, 1 + w - w / 2, 2 + h - h / 2}},  // part of the picture
          {{0, 0, w, h}, {-3, -2, kSurfaceW + 3, kSurfaceH + 2}},  // stretched past every side
          {{0, 0, w, h}, {1, 1, 1 + std::max(1, w / 2), 1 + std::max(1, h / 2)}},  // shrunk
          {{0, 0, w, h}, {0, 0, 2 * w + 1, h}},                    // wider only
          {{0, 0, w, h}, {2, 0, 2 + w, 3 * h}},                    // taller only
          {{w / 3, 0, w, (h + 1) / 2}, {-1, 3, 8, 7}},             // part of it, stretched
          {{0, 0, w, h}, {kSurfaceW, 0, kSurfaceW + 4, 3}},        // wholly off the target
          {{0, 0, w, h}, {3, 3, 3, 5}},                            // empty target
      };
      for (PixelFormat f : kFormats) {
        for (const auto& g : geometries) {
          // Both surfaces must get the same seed, so it moves on only after the second is filled.
          auto got = Filled(kSurfaceW, kSurfaceH, f, seed);
          auto want = Filled(kSurfaceW, kSurfaceH, f, seed);
          ++seed;
          // Targets that are empty or wholly off the surface also count as success; they just draw
          // nothing.
          ASSERT_EQ(host::StretchDibToSurface(dib, g.s, *got, g.d), host::DD_OK);
          RefStretchDib(dib, g.s, *want, g.d);
          ASSERT_TRUE(SameBytes(*got, *want))
              << "depth " << p.bitCount << " " << w << "x" << h << (bottomUp ? " bottom-up" : " top-down")
              << " palette " << p.palette << " format " << int(f) << " src " << Describe(g.s) << " dst "
              << Describe(g.d);
        }
      }
    }
  }
}

TEST(GdiPixels, StretchDibRefusesAndLeavesTheTargetAlone) {
  const host::Dib dib = MakeDib(24, 4, 4, true, 0, 3);
  auto s = Filled(6, 6, PixelFormat::R5G6B5, 9);
  // The same size, format and seed as the surface above, so it serves as a copy of its content
  // before the calls.
  auto before = Filled(6, 6, PixelFormat::R5G6B5, 9);
  EXPECT_EQ(host::StretchDibToSurface(dib, {-1, 0, 4, 4}, *s, {0, 0, 6, 6}), host::DDERR_INVALIDRECT);
  EXPECT_EQ(host::StretchDibToSurface(dib, {0, 0, 4, 5}, *s, {0, 0, 6, 6}), host::DDERR_INVALIDRECT);
  EXPECT_EQ(host::StretchDibToSurface(dib, {2, 0, 2, 4}, *s, {0, 0, 6, 6}), host::DD_OK);  // empty source
  EXPECT_TRUE(SameBytes(*s, *before));
  // Comes last because a lost surface would answer the earlier calls differently. The same full
  // rectangles would otherwise be drawn.
  s->MarkLost();
  EXPECT_EQ(host::StretchDibToSurface(dib, {0, 0, 4, 4}, *s, {0, 0, 6, 6}), host::DDERR_SURFACELOST);
}

TEST(GdiPixels, StretchSurfaceMatchesThePixelByPixelWayForEveryPairOfFormats) {
  constexpr int32_t kSrcW = 7, kSrcH = 5, kDstW = 10, kDstH = 8;
  // Unlike a bitmap's, a source rectangle may reach outside its surface. In the shrunk row, 11
  // source columns from -2 go onto 8 from 1: column 3 maps to -2 + 2 * 11 / 8 = 0 and column 7 to
  // 6, so only columns 3 to 7 are drawn.
  const struct { host::Rect s, d; } geometries[] = {
      {{0, 0, kSrcW, kSrcH}, {0, 0, kSrcW, kSrcH}},
      {{1, 1, 6, 4}, {-2, 5, 3, 8}},                      // partly off the target
      {{-3, -1, 4, 3}, {2, 2, 9, 6}},                     // reaching out of the source's top left
      {{4, 3, 11, 8}, {0, 0, 7, 5}},                      // and out of its bottom right
      {{0, 0, kSrcW, kSrcH}, {-3, -2, kDstW + 3, kDstH + 2}},  // stretched past every side
      {{-2, -2, kSrcW + 2, kSrcH + 3}, {1, 0, 9, 5}},     // shrunk, source rectangle too big
      {{2, 1, 5, 4}, {0, 0, 10, 3}},                      // wider, same height
      {{9, 0, 12, 3}, {0, 0, 3, 3}},                      // wholly outside the source
      {{0, 0, kSrcW, kSrcH}, {kDstW, 0, kDstW + 3, 3}},   // wholly off the target
  };
  uint32_t seed = 11;
  for (PixelFormat from : kFormats)
    for (PixelFormat to : kFormats)
      for (const auto& g : geometries) {
        auto src = Filled(kSrcW, kSrcH, from, seed++);
        auto got = Filled(kDstW, kDstH, to, seed);
        auto want = Filled(kDstW, kDstH, to, seed);
        ++seed;
        ASSERT_EQ(host::StretchSurface(*got, g.d, *src, g.s), host::DD_OK);
        RefStretchSurface(*want, g.d, *src, g.s);
        ASSERT_TRUE(SameBytes(*got, *want))
            << "from " << int(from) << " to " << int(to) << " src " << Describe(g.s) << " dst " << Describe(g.d);
      }
}

TEST(GdiPixels, StretchSurfaceOntoItselfReadsWhatItHasWritten) {
  // In the overlapping shift, (1,1) takes the value of (0,0), and (2,2) then reads (1,1) after it
  // was overwritten, so one value runs down the diagonal. A call that copied the source aside
  // first would differ.
  const struct { host::Rect s, d; } geometries[] = {
      {{0, 0, 6, 6}, {1, 1, 7, 7}},    // overlapping shift
      {{0, 0, 4, 4}, {0, 0, 8, 8}},    // growing in place
      {{2, 2, 8, 8}, {0, 0, 3, 3}},
  };
  for (PixelFormat f : {PixelFormat::R5G6B5, PixelFormat::A8R8G8B8})
    for (const auto& g : geometries) {
      auto got = Filled(8, 8, f, 5);
      auto want = Filled(8, 8, f, 5);
      ASSERT_EQ(host::StretchSurface(*got, g.d, *got, g.s), host::DD_OK);
      RefStretchSurface(*want, g.d, *want, g.s);
      EXPECT_TRUE(SameBytes(*got, *want)) << "format " << int(f) << " src " << Describe(g.s);
    }
}

// A picture's key spans (the runs keyed blits copy) go when GDI draws into
// it, so the next keyed blits show what was drawn.
TEST(GdiPixels, DrawingIntoAKeyedPictureDropsItsKeySpans) {
  struct Case {
    const char* what;
    void (*draw)(host::Surface& picture);
  };
  // Every case draws over pixel (1,1) with something other than the key, which the last check of
  // the test relies on.
  const Case cases[] = {
      {"set a pixel", [](host::Surface& p) { ASSERT_EQ(host::GdiSetPixel(p, 1, 1, 0x00123456), host::DD_OK); }},
      {"stretch a bitmap", [](host::Surface& p) {
         host::Dib d;
         d.width = 1;
         d.height = 1;
         d.bitCount = 32;
         d.stride = 4;
         d.bits = {0x56, 0x34, 0x12, 0};
         ASSERT_EQ(host::StretchDibToSurface(d, {0, 0, 1, 1}, p, {0, 0, 2, 2}), host::DD_OK);
       }},
      {"stretch a surface", [](host::Surface& p) {
         host::Surface from(1, 1, PixelFormat::X8R8G8B8, host::MemoryKind::System);
         from.PutRaw(0, 0, 0x123456);
         ASSERT_EQ(host::StretchSurface(p, {1, 0, 3, 2}, from, {0, 0, 1, 1}), host::DD_OK);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host::Surface picture(4, 4, PixelFormat::X8R8G8B8, host::MemoryKind::System);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) picture.PutRaw(x, y, 0xFF00FF);  // all key
    picture.SetColorKey(0xFF00FF);
    // Needs the pixels and the key to be set already. With the whole picture in the key colour
    // there is nothing to copy, so spans left over from here would make the later blits miss what
    // was drawn.
    picture.PrepareKeySpans();
    ASSERT_TRUE(picture.HasKeySpans());
    c.draw(picture);
    EXPECT_FALSE(picture.HasKeySpans());
    host::Surface target(4, 4, PixelFormat::X8R8G8B8, host::MemoryKind::System);
    // The second pass repeats the blit on the same picture, so the result must also hold once the
    // first has been through it.
    for (int pass = 0; pass < 2; ++pass)
      ASSERT_EQ(target.BltFast(0, 0, picture, nullptr, host::kBltFastSrcColorKey), host::DD_OK);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        // Key pixels are skipped, so the target keeps the 0 it was created with; all others must
        // arrive unchanged.
        const uint32_t p = picture.GetRaw(x, y);
        EXPECT_EQ(target.GetRaw(x, y), p == 0xFF00FFu ? 0u : p) << x << "," << y;
      }
    EXPECT_NE(picture.GetRaw(1, 1), 0xFF00FFu);  // something was drawn
  }
}
