#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "host/video/surface.h"

using host::MemoryKind;
using host::PixelFormat;
using host::Rect;
using host::Surface;

namespace {

std::unique_ptr<Surface> Make(int w, int h, PixelFormat f = PixelFormat::X8R8G8B8) {
  return std::make_unique<Surface>(w, h, f, MemoryKind::System);
}

void FillPattern(Surface& s) {
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) s.PutRaw(x, y, uint32_t(0x100 * y + x + 1));
}

std::vector<uint32_t> Pixels(const Surface& s) {
  std::vector<uint32_t> out;
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) out.push_back(s.GetRaw(x, y));
  return out;
}

}  // namespace

TEST(Surface, PitchIsPaddedAndLockHandsItOut) {
  for (PixelFormat f : {PixelFormat::R5G6B5, PixelFormat::X8R8G8B8, PixelFormat::A4R4G4B4}) {
    auto s = Make(7, 3, f);
    void* bits = nullptr;
    int32_t pitch = 0;
    ASSERT_EQ(s->Lock(&bits, &pitch), host::DD_OK);
    EXPECT_GT(pitch, 7 * host::BytesPerPixel(f));
    EXPECT_EQ(s->Lock(&bits, &pitch), host::DDERR_SURFACEBUSY);
    EXPECT_EQ(s->BltFast(0, 0, *s, nullptr, 0), host::DDERR_SURFACEBUSY);
    EXPECT_EQ(s->Unlock(), host::DD_OK);
    EXPECT_EQ(s->Unlock(), host::DDERR_NOTLOCKED);
  }
}

TEST(Surface, BltFastCopiesAndHonoursTheSourceKey) {
  auto src = Make(3, 2, PixelFormat::R5G6B5);
  auto dst = Make(5, 4, PixelFormat::R5G6B5);
  src->PutRaw(0, 0, 7); src->PutRaw(1, 0, 0); src->PutRaw(2, 0, 9);
  src->PutRaw(0, 1, 0); src->PutRaw(1, 1, 5); src->PutRaw(2, 1, 7);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) dst->PutRaw(x, y, 0xAAAA);
  src->SetColorKey(7);
  Rect r{0, 0, 3, 2};
  ASSERT_EQ(dst->BltFast(1, 1, *src, &r, host::kBltFastSrcColorKey), host::DD_OK);
  EXPECT_EQ(dst->GetRaw(1, 1), 0xAAAAu);  // keyed away
  EXPECT_EQ(dst->GetRaw(2, 1), 0u);
  EXPECT_EQ(dst->GetRaw(3, 1), 9u);
  EXPECT_EQ(dst->GetRaw(3, 2), 0xAAAAu);
  ASSERT_EQ(dst->BltFast(1, 1, *src, &r, 0), host::DD_OK);
  EXPECT_EQ(dst->GetRaw(1, 1), 7u);
  EXPECT_EQ(dst->GetRaw(0, 1), 0xAAAAu);
  EXPECT_EQ(dst->GetRaw(4, 1), 0xAAAAu);
}

TEST(Surface, RectanglesOutsideEitherSurfaceFailWholeAndDrawNothing) {
  auto src = Make(4, 4);
  auto dst = Make(4, 4);
  FillPattern(*src);
  struct Case { int x, y; Rect r; int32_t want; } cases[] = {
      {3, 0, {0, 0, 2, 2}, host::DDERR_INVALIDRECT},   // past the right edge
      {0, 3, {0, 0, 2, 2}, host::DDERR_INVALIDRECT},   // past the bottom
      {-1, 0, {0, 0, 2, 2}, host::DDERR_INVALIDRECT},  // left of the target
      {0, 0, {2, 2, 5, 3}, host::DDERR_INVALIDRECT},   // beyond the picture
      {0, 0, {3, 0, 2, 2}, host::DDERR_INVALIDRECT},   // right < left
      {0, 0, {2, 0, 2, 2}, host::DD_OK},               // empty: accepted, draws nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dst->BltFast(c.x, c.y, *src, &c.r, 0), c.want);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) ASSERT_EQ(dst->GetRaw(x, y), 0u);
  }
}

TEST(Surface, BltFillsAndStretchesWithNearestSampling) {
  auto s = Make(2, 2);
  s->PutRaw(0, 0, 1); s->PutRaw(1, 0, 2); s->PutRaw(0, 1, 3); s->PutRaw(1, 1, 4);
  auto d = Make(6, 4);
  Rect fill{1, 1, 3, 2};
  ASSERT_EQ(d->Blt(&fill, nullptr, nullptr, host::kBltColorFill, 0x55), host::DD_OK);
  EXPECT_EQ(d->GetRaw(1, 1), 0x55u);
  EXPECT_EQ(d->GetRaw(2, 1), 0x55u);
  EXPECT_EQ(d->GetRaw(3, 1), 0u);
  Rect big{0, 0, 4, 4};
  ASSERT_EQ(d->Blt(&big, s.get(), nullptr, 0), host::DD_OK);
  const uint32_t want[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(d->GetRaw(x, y), want[y][x]) << x << "," << y;
  Rect outside{5, 0, 7, 1};
  EXPECT_EQ(d->Blt(&outside, s.get(), nullptr, 0), host::DDERR_INVALIDRECT);
  s->SetColorKey(4);
  Rect shrink{4, 0, 5, 1};
  Rect corner{1, 1, 2, 2};
  ASSERT_EQ(d->Blt(&shrink, s.get(), &corner, host::kBltKeySrc), host::DD_OK);
  EXPECT_EQ(d->GetRaw(4, 0), 0u);
}

// Colour fills of whole rows, of a band of them, of part of a row, black and
// not, in both depths, on the surface's own memory and on pixels lent with a
// wider pitch: the rectangle takes the value, every other pixel stays, and
// nothing past the last pixel of the last row is written.
TEST(Surface, ColourFillsChangeTheRectangleOnly) {
  const Rect rects[] = {{0, 0, 9, 5}, {0, 1, 9, 4}, {0, 4, 9, 5}, {2, 1, 7, 4}, {0, 0, 8, 5}, {1, 0, 9, 5}};
  for (PixelFormat f : {PixelFormat::R5G6B5, PixelFormat::X8R8G8B8})
    for (uint32_t value : {0u, 0x123456u})
      for (bool lent : {false, true})
        for (const Rect& r : rects) {
          auto s = Make(9, 5, f);
          const int bpp = host::BytesPerPixel(f);
          const int32_t pitch = 9 * bpp + 24;
          std::vector<uint8_t> window(size_t(pitch) * 5 + 32, 0xA5);
          FillPattern(*s);
          if (lent) s->BorrowPixels(window.data(), pitch);
          const std::vector<uint32_t> before = Pixels(*s);
          ASSERT_EQ(s->Blt(&r, nullptr, nullptr, host::kBltColorFill, value), host::DD_OK);
          const uint32_t v = f == PixelFormat::R5G6B5 ? value & 0xFFFF : value;
          for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 9; ++x) {
              const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
              EXPECT_EQ(s->GetRaw(x, y), inside ? v : before[size_t(y) * 9 + size_t(x)])
                  << "format " << int(f) << " value " << value << " lent " << lent << " rect " << r.left << ","
                  << r.top << "," << r.right << "," << r.bottom << " at " << x << "," << y;
            }
          if (lent) {
            for (size_t i = size_t(pitch) * 4 + size_t(9 * bpp); i < window.size(); ++i)
              ASSERT_EQ(window[i], 0xA5) << "byte " << i << " past the last pixel";
            s->ReturnPixels();
          }
        }
}

TEST(Surface, InjectedLossFailsUntilRestored) {
  auto a = Make(2, 2);
  auto b = Make(2, 2);
  host::test::LoseAllSurfaces();
  EXPECT_TRUE(a->IsLost());
  void* bits;
  int32_t pitch;
  EXPECT_EQ(a->Lock(&bits, &pitch), host::DDERR_SURFACELOST);
  EXPECT_EQ(b->BltFast(0, 0, *a, nullptr, 0), host::DDERR_SURFACELOST);
  EXPECT_EQ(a->Restore(), host::DD_OK);
  EXPECT_FALSE(a->IsLost());
  EXPECT_EQ(b->BltFast(0, 0, *a, nullptr, 0), host::DDERR_SURFACELOST);  // b still lost
  b->Restore();
  EXPECT_EQ(b->BltFast(0, 0, *a, nullptr, 0), host::DD_OK);
}

TEST(Surface, MemoryFiguresFollowVideoSurfacesAndTheTestHook) {
  host::test::SetMemoryFigures(0, 0);
  const uint64_t before = host::VideoMemoryFree();
  std::unique_ptr<Surface> s(host::CreateSurface(64, 64, PixelFormat::X8R8G8B8, MemoryKind::Video));
  ASSERT_TRUE(s);
  EXPECT_EQ(before - host::VideoMemoryFree(), s->ByteSize());
  host::test::SetMemoryFigures(123, 456);
  EXPECT_EQ(host::VideoMemoryFree(), 123u);
  EXPECT_EQ(host::SystemMemoryAvailable(), 456u);
  host::test::SetMemoryFigures(0, 0);
  EXPECT_EQ(host::CreateSurface(0, 5, PixelFormat::R5G6B5, MemoryKind::System), nullptr);
  EXPECT_EQ(host::CreateSurface(1 << 20, 5, PixelFormat::R5G6B5, MemoryKind::System), nullptr);
  EXPECT_EQ(host::CreateSurface(16384, 16384, PixelFormat::X8R8G8B8, MemoryKind::System), nullptr);
}

namespace {

// Pages of [data, data + size) that the system has mapped.
size_t ResidentPages(const void* data, size_t size) {
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  const uintptr_t from = uintptr_t(data) & ~(page - 1);
  const uintptr_t to = (uintptr_t(data) + size + page - 1) & ~(page - 1);
  std::vector<unsigned char> in((to - from) / page);
  if (mincore(reinterpret_cast<void*>(from), to - from, in.data()) != 0) return 0;
  size_t n = 0;
  for (unsigned char c : in) n += c & 1;
  return n;
}

}  // namespace

TEST(Surface, PrefaultMapsEveryPageAndKeepsWhatTheRangesHold) {
  // A screen-sized surface with a pattern scattered over some rows, and a
  // range that starts and ends inside pages shared with other data.
  auto s = Make(640, 480);
  for (int y = 0; y < 480; y += 37) s->PutRaw(y % 640, y, 0xA0000000u | uint32_t(y));
  std::vector<uint8_t> bytes(3 * 4096 + 100, 0x5A);
  host::Prefault({host::PixelsOf(*s), {}, {nullptr, 10}, {bytes.data() + 7, bytes.size() - 50}});
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      ASSERT_EQ(s->GetRaw(x, y), y % 37 == 0 && x == y % 640 ? (0xA0000000u | uint32_t(y)) : 0u) << x << "," << y;
  for (uint8_t b : bytes) ASSERT_EQ(b, 0x5A);
  // Mapping ahead of the writes needs a kernel that can; without it the
  // writes map the pages as before.
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  void* probe = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(probe, MAP_FAILED);
  const bool canPopulate = madvise(probe, page, 23 /* MADV_POPULATE_WRITE */) == 0;
  munmap(probe, page);
  if (!canPopulate) GTEST_SKIP() << "no MADV_POPULATE_WRITE here";
  const size_t pages = (s->ByteSize() + page - 1) / page;
  EXPECT_GE(ResidentPages(s->Row(0), s->ByteSize()), pages);
}

namespace {

// A picture of the kind games key: opaque runs of every length (1 pixel
// upwards, also touching both edges), key pixels between them, and rows all
// key or all opaque.
std::unique_ptr<Surface> KeyedPicture(PixelFormat f, uint32_t key, int w = 37, int h = 11) {
  auto s = Make(w, h, f);
  uint32_t seed = 7;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const bool opaque = y == 2 || (y == 7 ? x == 0 || x == w - 1 : y != 3 && (x + 3 * y) % 26 < 18);
      const uint32_t v = (seed >> 8) & (f == PixelFormat::R5G6B5 ? 0xFFFFu : 0xFFFFFFu);
      s->PutRaw(x, y, opaque ? (v == key ? v ^ 1 : v) : key);
    }
  s->SetColorKey(key);
  return s;
}

// What a keyed copy of r to (x, y) must leave in dst, pixel by pixel.
std::vector<uint32_t> KeyedReference(const Surface& dst, const Surface& src, const Rect& r, int x, int y,
                                     uint32_t key) {
  std::vector<uint32_t> want;
  for (int yy = 0; yy < dst.Height(); ++yy)
    for (int xx = 0; xx < dst.Width(); ++xx) {
      const int sx = xx - x + r.left, sy = yy - y + r.top;
      const bool inside = sx >= r.left && sx < r.right && sy >= r.top && sy < r.bottom;
      const uint32_t s = inside ? src.GetRaw(sx, sy) : key;
      want.push_back(s != key ? s : dst.GetRaw(xx, yy));
    }
  return want;
}

}  // namespace

TEST(SurfaceKeySpans, KeyedBlitsThroughSpansMatchThePixelByPixelCopy) {
  struct Case {
    int pictureWidth;
    Rect r;
    int x, y;
  };
  // Whole picture, cells cutting runs at either side, single rows and
  // columns, a rectangle of no width; a wide picture whose rows are runs
  // several times the widest move long, whole and cut.
  const Case cases[] = {{37, {0, 0, 37, 11}, 2, 1},  {37, {5, 1, 19, 9}, 0, 0},   {37, {1, 0, 2, 11}, 40, 3},
                        {37, {0, 4, 37, 5}, 3, 20},  {37, {36, 0, 37, 11}, 0, 0}, {37, {20, 2, 33, 3}, 7, 7},
                        {37, {12, 0, 12, 11}, 1, 1}, {37, {3, 6, 30, 11}, 47, 21}, {150, {0, 0, 150, 11}, 1, 2},
                        {150, {3, 1, 141, 9}, 0, 5}};
  // The run copies in the widest moves the processor has, and in 16-byte ones.
  for (bool wide : {true, false}) {
    host::test::SetWideRunCopies(wide);
    for (PixelFormat f : {PixelFormat::R5G6B5, PixelFormat::X8R8G8B8}) {
      const uint32_t key = f == PixelFormat::R5G6B5 ? 0xF81Fu : 0xFF00FFu;
      for (const Case& c : cases) {
        auto src = KeyedPicture(f, key, c.pictureWidth);
        src->PrepareKeySpans();
        ASSERT_TRUE(src->HasKeySpans());
        auto dst = Make(160, 32, f);
        FillPattern(*dst);
        const std::vector<uint32_t> want = KeyedReference(*dst, *src, c.r, c.x, c.y, key);
        ASSERT_EQ(dst->BltFast(c.x, c.y, *src, &c.r, host::kBltFastSrcColorKey), host::DD_OK);
        EXPECT_EQ(Pixels(*dst), want) << "wide " << wide << " format " << int(f) << " rect " << c.r.left << ","
                                      << c.r.top << "," << c.r.right << "," << c.r.bottom;
        EXPECT_TRUE(src->HasKeySpans());
      }
    }
  }
  host::test::SetWideRunCopies(true);
}

TEST(SurfaceKeySpans, BuiltAtTheSecondKeyedBlitAndNotForNoisyPictures) {
  auto src = KeyedPicture(PixelFormat::X8R8G8B8, 0xFF00FF);
  auto dst = Make(40, 12);
  const Rect whole{0, 0, 37, 11};
  ASSERT_EQ(dst->BltFast(0, 0, *src, &whole, host::kBltFastSrcColorKey), host::DD_OK);
  EXPECT_FALSE(src->HasKeySpans());  // a picture drawn into and shown once pays nothing
  ASSERT_EQ(dst->BltFast(0, 0, *src, &whole, host::kBltFastSrcColorKey), host::DD_OK);
  EXPECT_TRUE(src->HasKeySpans());
  ASSERT_EQ(dst->BltFast(0, 0, *src, &whole, 0), host::DD_OK);  // unkeyed blits leave them
  EXPECT_TRUE(src->HasKeySpans());

  // Key and colour in turn: runs of one pixel are cheaper to test than to walk.
  auto noisy = Make(32, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 32; ++x) noisy->PutRaw(x, y, (x + y) % 2 ? 0xFF00FFu : 0x123456u);
  noisy->SetColorKey(0xFF00FF);
  noisy->PrepareKeySpans();
  EXPECT_FALSE(noisy->HasKeySpans());
  auto to = Make(32, 8);
  FillPattern(*to);
  const Rect all{0, 0, 32, 8};
  const std::vector<uint32_t> want = KeyedReference(*to, *noisy, all, 0, 0, 0xFF00FF);
  ASSERT_EQ(to->BltFast(0, 0, *noisy, &all, host::kBltFastSrcColorKey), host::DD_OK);
  ASSERT_EQ(to->BltFast(0, 0, *noisy, &all, host::kBltFastSrcColorKey), host::DD_OK);
  EXPECT_EQ(Pixels(*to), want);

  // No key, or a locked picture: nothing to build.
  auto plain = Make(8, 8);
  plain->PrepareKeySpans();
  EXPECT_FALSE(plain->HasKeySpans());
  src->SetColorKey(0x123);
  void* bits = nullptr;
  int32_t pitch = 0;
  ASSERT_EQ(src->Lock(&bits, &pitch), host::DD_OK);
  src->PrepareKeySpans();
  EXPECT_FALSE(src->HasKeySpans());
  src->Unlock();
}

// Every way a picture's pixels or key can change drops its spans, and the
// next keyed blits show the picture as it now is.
TEST(SurfaceKeySpans, EveryChangeOfPixelsOrKeyDropsThem) {
  const uint32_t key = 0xFF00FF;
  struct Change {
    const char* what;
    void (*apply)(Surface& picture);
  };
  const Change changes[] = {
      {"lock and write", [](Surface& p) {
         void* bits = nullptr;
         int32_t pitch = 0;
         ASSERT_EQ(p.Lock(&bits, &pitch), host::DD_OK);
         static_cast<uint32_t*>(bits)[0] = 0x010203;  // was key
         reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(bits) + 2 * pitch)[5] = 0xFF00FF;
         p.Unlock();
       }},
      {"put a pixel", [](Surface& p) { p.PutRaw(0, 0, 0x010203); }},
      {"write a row", [](Surface& p) { reinterpret_cast<uint32_t*>(p.Row(3))[1] = 0x040506; }},
      {"another key", [](Surface& p) { p.SetColorKey(0x010101); }},
      {"no key", [](Surface& p) { p.ClearColorKey(); }},
      {"lost and restored", [](Surface& p) {
         p.MarkLost();
         p.Restore();
       }},
      {"blit into it", [](Surface& p) {
         auto from = Make(4, 4);
         FillPattern(*from);
         ASSERT_EQ(p.BltFast(0, 0, *from, nullptr, 0), host::DD_OK);
       }},
      {"keyed blit into it", [](Surface& p) {
         auto from = Make(4, 4);
         FillPattern(*from);
         from->SetColorKey(1);
         ASSERT_EQ(p.BltFast(2, 1, *from, nullptr, host::kBltFastSrcColorKey), host::DD_OK);
       }},
      {"colour fill", [](Surface& p) {
         const Rect r{0, 0, 6, 2};
         ASSERT_EQ(p.Blt(&r, nullptr, nullptr, host::kBltColorFill, 0x0A0B0C), host::DD_OK);
       }},
      {"stretch into it", [](Surface& p) {
         auto from = Make(2, 2);
         FillPattern(*from);
         const Rect r{0, 0, 8, 8};
         ASSERT_EQ(p.Blt(&r, from.get(), nullptr, 0), host::DD_OK);
       }},
      {"copy within it", [](Surface& p) {
         const Rect r{10, 0, 20, 5};
         ASSERT_EQ(p.BltFast(0, 4, p, &r, host::kBltFastSrcColorKey), host::DD_OK);
       }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    auto src = KeyedPicture(PixelFormat::X8R8G8B8, key);
    src->PrepareKeySpans();
    ASSERT_TRUE(src->HasKeySpans());
    c.apply(*src);
    EXPECT_FALSE(src->HasKeySpans());
    uint32_t now = 0;
    const bool keyed = src->GetColorKey(&now) == host::DD_OK;
    const Rect whole{0, 0, 37, 11};
    auto dst = Make(40, 12);
    FillPattern(*dst);
    const std::vector<uint32_t> want = KeyedReference(*dst, *src, whole, 1, 1, keyed ? now : 0xFFFFFFFFu);
    // Twice: the second blit rebuilds the spans from what the picture holds now.
    for (int pass = 0; pass < 3; ++pass) {
      ASSERT_EQ(dst->BltFast(1, 1, *src, &whole, host::kBltFastSrcColorKey), host::DD_OK);
      EXPECT_EQ(Pixels(*dst), want) << "pass " << pass;
    }
    EXPECT_EQ(src->HasKeySpans(), keyed);
  }
}

TEST(SurfaceKeySpans, SettingTheSameKeyAgainKeepsThem) {
  auto src = KeyedPicture(PixelFormat::R5G6B5, 0xF81F);
  src->PrepareKeySpans();
  src->SetColorKey(0xF81F);
  EXPECT_TRUE(src->HasKeySpans());
}
