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
