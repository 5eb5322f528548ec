#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <set>
#include <utility>

#include "runtime/platform/primitives.h"
#include "screen_fixture.h"

using velk_test::ScreenFixture;

namespace {

// The same behaviour through the 32-bit and the 16-bit members.
struct Members {
  int depth;
  int32_t (*lock)();
  int32_t (*pixel)(int32_t, int32_t, int32_t);
  uint32_t (*addPixel)(int32_t, int32_t, int32_t);
  int32_t (*pixelAdd)(int32_t, int32_t, int32_t);
  int32_t (*line)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
  int32_t (*lineAdd)(int32_t, int32_t, int32_t, int32_t, int32_t);
  int32_t (*ellipse)(int32_t, int32_t, int32_t, int32_t, int32_t);
};

const Members k32{32, kaDraw::LockScreen32, kaDraw::Pixel32, kaDraw::AddPixel32, kaDraw::PixelAdd32,
                  kaDraw::Line32, kaDraw::LineAdd32, kaDraw::Ellipse32};
const Members k16{16, kaDraw::LockScreen16, kaDraw::Pixel16, kaDraw::AddPixel16, kaDraw::PixelAdd16,
                  kaDraw::Line16, kaDraw::LineAdd16, kaDraw::Ellipse16};

class Primitives : public ScreenFixture, public ::testing::WithParamInterface<Members> {
 protected:
  void SetUp() override {
    ScreenFixture::SetUp();
    ASSERT_EQ(Start(16, 12, GetParam().depth), 1);
    kaDraw::FillScreen();
    ASSERT_EQ(GetParam().lock(), 1);
  }
  void TearDown() override {
    kaDraw::UnlockScreen();
    ScreenFixture::TearDown();
  }
  static std::set<std::pair<int, int>> Drawn() {
    std::set<std::pair<int, int>> out;
    host::Surface& b = *kaDraw::BackBuffer();
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x)
        if (b.GetRaw(x, y)) out.insert({x, y});
    return out;
  }
  static void Clear() {
    host::Surface& b = *kaDraw::BackBuffer();
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) b.PutRaw(x, y, 0);
  }
  const Members& m = GetParam();
};

}  // namespace

TEST_P(Primitives, ColourScaling) {
  const uint32_t c = kaDraw::ScaleColor(64 | (128 << 8) | (255 << 16));
  if (m.depth == 16)
    EXPECT_EQ(c, (8u << 11) | (32u << 5) | 31u);
  else
    EXPECT_EQ(c, (64u << 16) | (128u << 8) | 255u);
  // The lock refuses a second lock and the other depth's members.
  EXPECT_EQ(m.lock(), 0);
}

TEST_P(Primitives, PixelAndAdditivePixelAtTheClipEdge) {
  kaDraw::SetClip(3, 0, 10, 12);
  EXPECT_EQ(m.pixel(3, 1, 0x000010), 1);
  EXPECT_EQ(m.pixel(2, 1, 0x000010), 0);
  EXPECT_EQ(m.pixel(10, 1, 0x000010), 0);
  EXPECT_EQ(m.pixelAdd(3, 1, 0x000008), 0);  // x = cl draws nothing
  EXPECT_EQ(Drawn(), (std::set<std::pair<int, int>>{{3, 1}}));
  EXPECT_EQ(m.pixelAdd(4, 1, 0x000008), 1);  // the pixel at cl plus the colour
  EXPECT_EQ(kaDraw::BackBuffer()->GetRaw(4, 1), kaDraw::ScaleColor(0x000018));
  // Saturation per channel.
  m.pixel(5, 5, 0xFFFFFF);
  EXPECT_EQ(m.addPixel(5, 5, 0x808080), kaDraw::ScaleColor(0xFFFFFF));
  // A point off the surface reads black, never outside memory.
  EXPECT_EQ(m.addPixel(-100, 5000, 0x080808), kaDraw::ScaleColor(0x080808));
}

TEST_P(Primitives, LinesFollowTheEndpointRule) {
  struct Case {
    int x1, y1, x2, y2;
    std::set<std::pair<int, int>> want;
  } cases[] = {
      {0, 0, 3, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {3, 0, 0, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {0, 0, 0, 3, {{0, 0}, {0, 1}, {0, 2}}},
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
      {3, 3, 0, 0, {{0, 0}, {1, 1}, {2, 2}}},
      {5, 5, 5, 5, {{5, 5}}},
      {0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}}},
  };
  for (const Case& c : cases) {
    Clear();
    EXPECT_EQ(m.line(c.x1, c.y1, c.x2, c.y2, 0xFFFFFF, 0), 1);
    EXPECT_EQ(Drawn(), c.want) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
  }
}

TEST_P(Primitives, UnclippedLinesAreRefusedAtTheEdgeClippedOnesCut) {
  Clear();
  EXPECT_EQ(m.line(0, 0, 16, 0, 0xFFFFFF, 0), 0);  // x = cr
  EXPECT_EQ(m.line(0, 0, 0, 12, 0xFFFFFF, 0), 0);  // y = cb
  EXPECT_TRUE(Drawn().empty());
  EXPECT_EQ(m.line(-5, 2, 20, 2, 0xFFFFFF, 1), 1);
  EXPECT_EQ(Drawn().size(), 16u);
  // A target smaller than the clip: the clip reaches past it, the line stays inside.
  kaDraw::State.clipRect[2] = 4000;
  Clear();
  EXPECT_EQ(m.line(0, 3, 3999, 3, 0xFFFFFF, 1), 1);
  EXPECT_EQ(m.line(0, 4, 3999, 4, 0xFFFFFF, 0), 0);
  EXPECT_EQ(Drawn().size(), 16u);
}

namespace {

// The line walk stepped through every point, each tested against the window
// cl <= x < cr, ct <= y < cb; what the clipped walk must reproduce.
std::set<std::pair<int, int>> ReferenceLine(int x1, int y1, int x2, int y2, const int (&w)[4]) {
  std::set<std::pair<int, int>> out;
  auto plot = [&](int x, int y) {
    if (x >= w[0] && x < w[2] && y >= w[1] && y < w[3]) out.insert({x, y});
  };
  const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  if (dx > dy) {
    if (x2 < x1) std::swap(x1, x2), std::swap(y1, y2);
    const int s = y2 > y1 ? 1 : -1;
    plot(x1, y1);
    for (int x = x1 + 1, y = y1, e = dx >> 1; x <= x2; ++x) {
      if ((e -= dy) < 0) e += dx, y += s;
      plot(x, y);
    }
  } else {
    if (y2 < y1) std::swap(x1, x2), std::swap(y1, y2);
    const int s = x2 > x1 ? 1 : -1;
    plot(x1, y1);
    for (int y = y1 + 1, x = x1, e = dy >> 1; y < y2; ++y) {
      if ((e -= dx) < 0) e += dy, x += s;
      plot(x, y);
    }
  }
  return out;
}

}  // namespace

// Lines are cut to the clip before the walk; the points drawn must be those
// of the full walk, for lines inside, crossing and missing the clip, with
// the clip inside the target or reaching past it.
TEST_P(Primitives, ClippedLinesDrawTheFullWalksPoints) {
  struct Window {
    int clip[4];
    int visible[4];
  } windows[] = {
      {{3, 2, 13, 9}, {3, 2, 13, 9}},
      {{0, 0, 16, 12}, {0, 0, 16, 12}},
      {{5, 4, 6, 5}, {5, 4, 6, 5}},        // a single pixel
      {{2, 3, 4000, 3000}, {2, 3, 16, 12}},  // the target cuts the clip
  };
  std::mt19937 rng(20261217);
  std::uniform_int_distribution<int> near(-30, 45);
  host::Surface& b = *kaDraw::BackBuffer();
  const uint32_t plain = kaDraw::ScaleColor(0xFFFFFF), added = kaDraw::ScaleColor(0x081008);
  for (const Window& w : windows) {
    std::copy(std::begin(w.clip), std::end(w.clip), kaDraw::State.clipRect);
    for (int i = 0; i < 3000; ++i) {
      int x1 = near(rng), y1 = near(rng), x2 = near(rng), y2 = near(rng);
      if (i % 4 == 0) y2 = y1 + (x2 - x1);  // diagonals
      if (i % 7 == 0) x2 = x1 + int(rng() % 5) - 2;  // nearly upright
      const auto want = ReferenceLine(x1, y1, x2, y2, w.visible);
      const bool add = i % 2;
      Clear();
      EXPECT_EQ(add ? m.lineAdd(x1, y1, x2, y2, 0x081008) : m.line(x1, y1, x2, y2, 0xFFFFFF, 1), 1);
      std::set<std::pair<int, int>> got;
      bool once = true;
      for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
          if (const uint32_t v = b.GetRaw(x, y)) {
            got.insert({x, y});
            once = once && v == (add ? added : plain);  // no point added twice
          }
      ASSERT_EQ(got, want) << (add ? "additive " : "") << x1 << "," << y1 << " - " << x2 << "," << y2
                           << " in clip " << w.clip[0] << "," << w.clip[1] << "," << w.clip[2] << "," << w.clip[3];
      ASSERT_TRUE(once);
    }
  }
}

// Endpoints from game data may lie anywhere; the walk is as long as the
// visible part. Slopes of 1/2 draw the same visible points at any length
// whose run is a multiple of 4, so a short line gives the expected points.
TEST_P(Primitives, LinesWithFarEndpointsFinishAndKeepTheirPoints) {
  constexpr int kFar = 1 << 30;
  struct Case {
    int x1, y1, x2, y2;  // far line
    int sx1, sy1, sx2, sy2;  // the same line, short
  } cases[] = {
      {-kFar, -kFar / 2, kFar, kFar / 2, -16, -8, 16, 8},
      {kFar, kFar / 2, -kFar, -kFar / 2, 16, 8, -16, -8},
      {-kFar / 2, -kFar, kFar / 2, kFar, -8, -16, 8, 16},
      {kFar / 2 + 8, -kFar, -kFar / 2 + 8, kFar, 16, -16, 0, 16},
      {-kFar, kFar / 2 + 8, kFar, -kFar / 2 + 8, -16, 16, 16, 0},
      {-kFar, -kFar, kFar, kFar, -16, -16, 16, 16},
      {-kFar, 5, kFar, 5, -16, 5, 16, 5},
      {7, kFar, 7, -kFar, 7, 16, 7, -16},
  };
  kaDraw::SetClip(1, 1, 15, 11);
  for (const Case& c : cases) {
    for (bool add : {false, true}) {
      Clear();
      if (add)
        m.lineAdd(c.sx1, c.sy1, c.sx2, c.sy2, 0xFFFFFF);
      else
        m.line(c.sx1, c.sy1, c.sx2, c.sy2, 0xFFFFFF, 1);
      const auto want = Drawn();
      ASSERT_FALSE(want.empty()) << c.sx1 << "," << c.sy1 << " - " << c.sx2 << "," << c.sy2;
      Clear();
      EXPECT_EQ(add ? m.lineAdd(c.x1, c.y1, c.x2, c.y2, 0xFFFFFF) : m.line(c.x1, c.y1, c.x2, c.y2, 0xFFFFFF, 1), 1);
      EXPECT_EQ(Drawn(), want) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
    }
  }
  // The far ends of the coordinate range, and lines passing the clip by.
  EXPECT_EQ(m.line(INT_MIN, INT_MIN + 5, INT_MAX, INT_MAX - 3, 0xFFFFFF, 1), 1);
  EXPECT_EQ(m.lineAdd(INT_MAX, INT_MIN, INT_MIN, INT_MAX, 0x010101), 1);
  Clear();
  EXPECT_EQ(m.line(-kFar, -kFar, kFar, -kFar + 3, 0xFFFFFF, 1), 1);
  EXPECT_EQ(m.line(INT_MIN, 0, INT_MAX, INT_MIN, 0xFFFFFF, 1), 1);
  EXPECT_TRUE(Drawn().empty());
}

TEST_P(Primitives, AdditiveLineWithColourZeroChangesNothingButTheSpareBits) {
  host::Surface& b = *kaDraw::BackBuffer();
  const uint32_t v = m.depth == 32 ? 0xAB123456u : 0x1234u;
  for (int x = 0; x < 4; ++x) b.PutRaw(x, 0, v);
  EXPECT_EQ(m.lineAdd(0, 0, 3, 0, 0), 1);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(b.GetRaw(x, 0), v & kaDraw::ScreenPixelFormat.colorMask);
  m.lineAdd(0, 1, 3, 1, 0x000010);
  EXPECT_EQ(b.GetRaw(2, 1), kaDraw::ScaleColor(0x000010));
}

TEST_P(Primitives, Ellipses) {
  EXPECT_EQ(m.ellipse(2, 2, 3, 8, 0xFFFFFF), 0);  // 1 pixel wide
  EXPECT_TRUE(Drawn().empty());
  // A circle of radius 2 around (6, 6), walked as the rule says: the
  // diagonal step reaches the box corners too.
  EXPECT_EQ(m.ellipse(4, 4, 8, 8, 0xFFFFFF), 1);
  std::set<std::pair<int, int>> want;
  for (int sx : {-1, 1})
    for (int sy : {-1, 1})
      for (auto [dx, dy] : {std::pair{2, 0}, {0, 2}, {2, 1}, {1, 2}, {2, 2}}) want.insert({6 + sx * dx, 6 + sy * dy});
  EXPECT_EQ(Drawn(), want);
  // Touching the clip's right edge shrinks the x radius by one.
  Clear();
  EXPECT_EQ(m.ellipse(8, 2, 16, 10, 0xFFFFFF), 1);  // centre 12, rx 4 → 3
  const auto e = Drawn();
  EXPECT_TRUE(e.count({15, 6}));
  EXPECT_FALSE(e.count({16 - 0, 6}));
  int maxX = 0;
  for (auto [x, y] : e) maxX = std::max(maxX, x);
  EXPECT_EQ(maxX, 15);
}

namespace {

// The ellipse walk over every step, each point tested against the window.
std::set<std::pair<int, int>> ReferenceEllipse(int x1, int y1, int x2, int y2, const int (&clip)[4],
                                               const int (&w)[4]) {
  std::set<std::pair<int, int>> out;
  auto plot = [&](long long x, long long y) {
    if (x >= w[0] && x < w[2] && y >= w[1] && y < w[3]) out.insert({int(x), int(y)});
  };
  const long long cx = (0LL + x1 + x2) / 2, cy = (0LL + y1 + y2) / 2;
  long long rx = std::llabs(0LL + x2 - x1) / 2, ry = std::llabs(0LL + y2 - y1) / 2;
  if (cx + rx >= clip[2]) --rx;
  if (cy + ry >= clip[3]) --ry;
  if (rx <= 0 || ry <= 0) return out;
  const bool alongX = rx > ry;
  const long long R = alongX ? rx : ry, r = alongX ? ry : rx;
  for (long long i = R, v = 0, e = R; i >= v;) {
    const long long a = i * r / R, b = v * r / R;
    for (long long sx : {-1, 1})
      for (long long sy : {-1, 1}) {
        if (alongX) {
          plot(cx + sx * i, cy + sy * b);
          plot(cx + sx * v, cy + sy * a);
        } else {
          plot(cx + sx * a, cy + sy * v);
          plot(cx + sx * b, cy + sy * i);
        }
      }
    e += 1 - 2 * v;
    ++v;
    if (e < 0) e += 2 * i - 2, --i;
  }
  return out;
}

}  // namespace

// Ellipses too walk only the steps that can reach the window; the points
// drawn must be those of the full walk.
TEST_P(Primitives, ClippedEllipsesDrawTheFullWalksPoints) {
  struct Window {
    int clip[4];
    int visible[4];
  } windows[] = {
      {{3, 2, 13, 9}, {3, 2, 13, 9}},
      {{0, 0, 16, 12}, {0, 0, 16, 12}},
      {{7, 5, 8, 6}, {7, 5, 8, 6}},
      {{2, 3, 4000, 3000}, {2, 3, 16, 12}},
  };
  std::mt19937 rng(1217);
  std::uniform_int_distribution<int> near(-60, 75), big(-400, 400);
  for (const Window& w : windows) {
    std::copy(std::begin(w.clip), std::end(w.clip), kaDraw::State.clipRect);
    for (int i = 0; i < 3000; ++i) {
      auto pick = [&] { return i % 3 == 0 ? big(rng) : near(rng); };
      int x1 = pick(), y1 = pick(), x2 = pick(), y2 = pick();
      if (i % 5 == 0) y2 = y1 + (x2 - x1);  // circles
      Clear();
      const int drawn = m.ellipse(x1, y1, x2, y2, 0xFFFFFF);
      ASSERT_EQ(Drawn(), ReferenceEllipse(x1, y1, x2, y2, w.clip, w.visible))
          << x1 << "," << y1 << " - " << x2 << "," << y2 << " in clip " << w.clip[0] << "," << w.clip[1] << ","
          << w.clip[2] << "," << w.clip[3] << " returned " << drawn;
    }
  }
}

// A circle of radius 2^30 is flat where it crosses the screen: its lowest
// step stays on one row for about 2^15 pixels either side of the centre.
TEST_P(Primitives, EllipsesWithFarCornersFinish) {
  constexpr int kFar = 1 << 30;
  kaDraw::SetClip(1, 1, 15, 11);
  EXPECT_EQ(m.ellipse(8 - kFar, 5 - kFar - kFar, 8 + kFar, 5, 0xFFFFFF), 1);  // lowest point (8, 5)
  std::set<std::pair<int, int>> row;
  for (int x = 1; x < 15; ++x) row.insert({x, 5});
  EXPECT_EQ(Drawn(), row);
  Clear();
  EXPECT_EQ(m.ellipse(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0xFFFFFF), 1);
  EXPECT_EQ(m.ellipse(-kFar, 3, kFar, 9, 0xFFFFFF), 1);  // a flat one through the window
  EXPECT_EQ(m.ellipse(INT_MIN, 0, INT_MAX, 1, 0xFFFFFF), 0);
}

INSTANTIATE_TEST_SUITE_P(Depths, Primitives, ::testing::Values(k32, k16),
                         [](const auto& info) { return info.param.depth == 32 ? "ThirtyTwo" : "Sixteen"; });
