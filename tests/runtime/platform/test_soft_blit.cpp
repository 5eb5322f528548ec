/*
 * Checks kaDraw's software blitters pixel by pixel on small screens in 16-bit and 32-bit depth.
 * Each test starts a screen, writes raw values into a picture object, calls a blitter and reads
 * the target back with GetRaw; in these checks a result of 1 means the call went through, even if
 * nothing was visible, and 0 that a surface could not be used. Expected pixels are worked by hand,
 * recomputed channel by channel, or taken from a second run in a slower mode. The target pointer,
 * the clip and the random generator are global, so tests that repoint the target restore it and
 * random blits are replayed from the same seed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "host/core/random.h"
#include "runtime/platform/soft_blit.h"
#include "screen_fixture.h"

using velk_test::ScreenFixture;

namespace {

// A screen of 16 x 12 in the parameter's depth and a 4 x 4 picture.
class SoftBlit : public ScreenFixture, public ::testing::WithParamInterface<int> {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use pic_ and the
  // back buffer without checking them again.
  void SetUp() override {
    ScreenFixture::SetUp();
    ASSERT_EQ(Start(16, 12, GetParam()), 1);
    pic_ = kaDraw::CreateObject(4, 4, 1);
    ASSERT_GT(pic_, 0);
  }
  bool Is32() const { return GetParam() == 32; }
  // A pixel from 8-bit channels in the screen's format (16-bit: the top bits).
  uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) const {
    // Rgb(200, 200, 200) is 0xC8C8C8 here. In 16 bits it becomes the field values 25, 50, 25,
    // because green keeps six bits and the other two keep five.
    if (Is32()) return (r << 16) | (g << 8) | b;
    return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
  }
  static host::Surface& Back() { return *kaDraw::BackBuffer(); }
  void FillBack(uint32_t v) { Back().Blt(nullptr, nullptr, nullptr, host::kBltColorFill, v); }
  void FillPic(uint32_t v) {
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) Obj(pic_).PutRaw(x, y, v);
  }
  // Distinct non-zero values 1..16 by position.
  void NumberPic() {
    // Zero is left out because the blitters skip zero source pixels. The largest number, 16, fits
    // into the five blue bits of a 16-bit pixel, so adding the picture to a black target gives
    // back the same numbers in both depths.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) Obj(pic_).PutRaw(x, y, uint32_t(1 + y * 4 + x));
  }
  int32_t pic_ = 0;
};

using Blitter = std::function<int32_t(int32_t obj)>;

// Every positioned and rotating blitter of the parameter's depth, drawing the
// whole 4 x 4 picture at (2, 2).
std::vector<std::pair<const char*, Blitter>> AllBlitters(bool is32) {
  using namespace kaDraw;
  // The positioned entries take a corner and the rotating ones the rectangle (2, 2)-(6, 6), so all
  // of them draw inside the 16 x 12 screen. Only the object number is left open, which lets a test
  // pass an empty slot through the same table.
  if (is32)
    return {
        {"add", [](int32_t o) { return DrawAddBlend32(2, 2, o, 0, 0, 4, 4); }},
        {"spadd", [](int32_t o) { return DrawSpAddBlend32(2, 2, 0.7f, o, 0, 0, 4, 4); }},
        {"spblend", [](int32_t o) { return DrawSpBlend32(2, 2, 0.3f, o, 0, 0, 4, 4); }},
        {"half", [](int32_t o) { return DrawHalf32(2, 2, o, 0, 0, 4, 4); }},
        {"rotate", [](int32_t o) { return DrawRotate32(2, 2, 6, 6, 30, o, 0, 0, 4, 4); }},
        {"zoomrot", [](int32_t o) { return DrawZoomRot32(2, 2, 6, 6, 30, 0.8f, o, 0, 0, 4, 4); }},
        {"zr-spadd", [](int32_t o) { return DrawZoomRotSpAddBlend32(2, 2, 6, 6, 0, 1.0f, 2.0f, o, 0, 0, 4, 4); }},
        {"zr-spblend", [](int32_t o) { return DrawZoomRotSpBlend32(2, 2, 6, 6, 0, 1.0f, 0.5f, o, 0, 0, 4, 4); }},
    };
  return {
      {"add", [](int32_t o) { return DrawAddBlend16(2, 2, o, 0, 0, 4, 4); }},
      {"spadd", [](int32_t o) { return DrawSpAddBlend16(2, 2, 0.7f, o, 0, 0, 4, 4); }},
      {"spblend", [](int32_t o) { return DrawSpBlend16(2, 2, 0.3f, o, 0, 0, 4, 4); }},
      {"half", [](int32_t o) { return DrawHalf16(2, 2, o, 0, 0, 4, 4); }},
      {"rotate", [](int32_t o) { return DrawRotate16(2, 2, 6, 6, 30, o, 0, 0, 4, 4); }},
      {"zoomrot", [](int32_t o) { return DrawZoomRot16(2, 2, 6, 6, 30, 0.8f, o, 0, 0, 4, 4); }},
      {"zr-spadd", [](int32_t o) { return DrawZoomRotSpAddBlend16(2, 2, 6, 6, 0, 1.0f, 2.0f, o, 0, 0, 4, 4); }},
      {"zr-spblend", [](int32_t o) { return DrawZoomRotSpBlend16(2, 2, 6, 6, 0, 1.0f, 0.5f, o, 0, 0, 4, 4); }},
  };
}

}  // namespace

TEST_P(SoftBlit, ZeroSourcePixelsLeaveTheTargetInEveryBlitter) {
  for (const auto& [name, draw] : AllBlitters(Is32())) {
    // The target must not be black here: a blitter that mixed the zero pixels in would darken it,
    // half of 40 being 20 for instance, and on a black screen that would go unnoticed. It is
    // filled again for each blitter so that one failure does not carry over to the next.
    FillBack(Rgb(40, 80, 120));
    FillPic(0);
    EXPECT_EQ(draw(pic_), 1) << name;
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 16; ++x) ASSERT_EQ(Back().GetRaw(x, y), Rgb(40, 80, 120)) << name << " at " << x << "," << y;
  }
}

TEST_P(SoftBlit, MissingOrLockedSurfacesFailWithoutDrawing) {
  for (const auto& [name, draw] : AllBlitters(Is32())) {
    FillBack(0x11);
    FillPic(Rgb(255, 255, 255));
    EXPECT_EQ(draw(1000), 0) << name << ": empty slot";
    void* bits = nullptr;
    int32_t pitch = 0;
    // Holding the back buffer's lock makes the blitter's own attempt to lock the target fail.
    ASSERT_EQ(Back().Lock(&bits, &pitch), host::DD_OK);
    EXPECT_EQ(draw(pic_), 0) << name << ": busy target";
    // A blitter that gives up on the busy target must not keep the picture locked, or the next one
    // in the loop could fail because of the picture instead of the target.
    EXPECT_FALSE(Obj(pic_).IsLocked()) << name << ": the object is unlocked again";
    Back().Unlock();
    // (3, 3) lies inside the area each blitter would have drawn with white, so an unchanged 0x11
    // shows that neither failed call wrote there.
    EXPECT_EQ(Back().GetRaw(3, 3), 0x11u) << name;
  }
}

TEST_P(SoftBlit, AMemberOfTheOtherDepthRefusesTheSurfaces) {
  FillPic(Rgb(255, 0, 0));
  FillBack(0);
  // The picture and the target share the screen's depth, so calling the member of the other depth
  // must give 0 and leave the black target alone.
  if (Is32())
    EXPECT_EQ(kaDraw::DrawAddBlend16(0, 0, pic_, 0, 0, 4, 4), 0);
  else
    EXPECT_EQ(kaDraw::DrawAddBlend32(0, 0, pic_, 0, 0, 4, 4), 0);
  EXPECT_EQ(Back().GetRaw(0, 0), 0u);
}

namespace {
// One blend worked on a single pixel. src, dst and want are raw pixel values, not 8-bit channels,
// so a 32-bit case can also state what happens to the fourth byte.
struct ChannelCase {
  const char* name;
  uint32_t src, dst;
  std::function<int32_t(int32_t)> draw;
  uint32_t want;
};
class SoftBlitChannels : public ScreenFixture {
 protected:
  // One source pixel onto one target pixel per case.
  void Run(int depth, const std::vector<ChannelCase>& cases) {
    // Each case overwrites both pixels first, so the cases don't depend on their order and can
    // share one screen and one 1 x 1 picture.
    ASSERT_EQ(Start(8, 8, depth), 1);
    const int32_t pic = kaDraw::CreateObject(1, 1, 1);
    for (const ChannelCase& c : cases) {
      Obj(pic).PutRaw(0, 0, c.src);
      kaDraw::BackBuffer()->PutRaw(0, 0, c.dst);
      EXPECT_EQ(c.draw(pic), 1) << c.name;
      EXPECT_EQ(kaDraw::BackBuffer()->GetRaw(0, 0), c.want)
          << c.name << std::hex << " got " << kaDraw::BackBuffer()->GetRaw(0, 0);
    }
  }
};
}  // namespace

TEST_F(SoftBlitChannels, AddAndWeightedBlendIn32Bit) {
  {
      // Channels are computed apart and fractions are cut off. Add: 200 + 100 = 300 becomes 255,
      // while 50 + 10 = 60 is 0x3C. Spadd 0.5: 255 x 0.5 + 16 = 143.5 becomes 143, 0x8F. Spadd
      // -0.5: -127.5 + 16 is below zero and becomes 255, not 0, while -32 + 48 = 16 stays. Half
      // shifts both pixels before adding them: 127 + 127 = 254, 0xFE.
      Run(32, {
          {"add saturates, fourth byte cleared", 0x00C86432, 0xAA64C80A,
           [](int32_t o) { return kaDraw::DrawAddBlend32(0, 0, o, 0, 0, 1, 1); }, 0x00FFFF3C},
          {"spadd 0.5", 0x00FF8040, 0x00102030,
           [](int32_t o) { return kaDraw::DrawSpAddBlend32(0, 0, 0.5f, o, 0, 0, 1, 1); }, 0x008F6050},
          {"spadd negative goes to the maximum", 0x00FF8040, 0x00102030,
           [](int32_t o) { return kaDraw::DrawSpAddBlend32(0, 0, -0.5f, o, 0, 0, 1, 1); }, 0x00FFFF10},
          {"spblend 0 keeps the target, clears the fourth byte", 0x00C86432, 0xAA64C80A,
           [](int32_t o) { return kaDraw::DrawSpBlend32(0, 0, 0.0f, o, 0, 0, 1, 1); }, 0x0064C80A},
          {"spblend 1 copies the source", 0x00C86432, 0xAA64C80A,
           [](int32_t o) { return kaDraw::DrawSpBlend32(0, 0, 1.0f, o, 0, 0, 1, 1); }, 0x00C86432},
          {"spblend 0.5", 0x00C86432, 0x0064C80A,
           [](int32_t o) { return kaDraw::DrawSpBlend32(0, 0, 0.5f, o, 0, 0, 1, 1); }, 0x0096961E},
          // 200*2 - 100 = 300 -> 255; 100*2 - 200 = 0; 50*2 - 10 = 90.
          {"spblend 2 limits above", 0x00C86432, 0x0064C80A,
           [](int32_t o) { return kaDraw::DrawSpBlend32(0, 0, 2.0f, o, 0, 0, 1, 1); }, 0x00FF005A},
          // -200 + 2*100 = 0; -100 + 400 = 300 -> 255; -50 + 20 < 0 -> 255.
          {"spblend -1 limits below as unsigned", 0x00C86432, 0x0064C80A,
           [](int32_t o) { return kaDraw::DrawSpBlend32(0, 0, -1.0f, o, 0, 0, 1, 1); }, 0x0000FFFF},
          {"half drops each lowest bit", 0x00FFFFFF, 0x00FFFFFF,
           [](int32_t o) { return kaDraw::DrawHalf32(0, 0, o, 0, 0, 1, 1); }, 0x00FEFEFE},
          {"half halves the fourth byte too", 0x80000002, 0x80000004,
           [](int32_t o) { return kaDraw::DrawHalf32(0, 0, o, 0, 0, 1, 1); }, 0x80000003},
      });
  }
}

TEST_F(SoftBlitChannels, AddAndWeightedBlendIn16Bit) {
  {
    {
      // Takes field values, 0..31 for red and blue and 0..63 for green, unlike Rgb, which takes
      // 8-bit channels.
      auto px = [](uint32_t r, uint32_t g, uint32_t b) { return (r << 11) | (g << 5) | b; };
      // The sums are made in field units. Spadd 0.5 of red 31 is 15.5: onto 20 it gives 35.5,
      // limited to 31, and onto 10 it gives 25.5, cut to 25. Spblend 0.25 gives 7.75 + 2.25 = 10
      // for red, 15.75 + 0.75 = 16.5, cut to 16, for green and 23.25, cut to 23, for blue. Half of
      // white on white is 30, 62, 30, which packs to 0xF7DE.
      Run(16, {
          {"spadd 0.5 onto red 20", px(31, 0, 0), px(20, 0, 0),
           [](int32_t o) { return kaDraw::DrawSpAddBlend16(0, 0, 0.5f, o, 0, 0, 1, 1); }, px(31, 0, 0)},
          {"spadd 0.5 onto red 10", px(31, 0, 0), px(10, 0, 0),
           [](int32_t o) { return kaDraw::DrawSpAddBlend16(0, 0, 0.5f, o, 0, 0, 1, 1); }, px(25, 0, 0)},
          {"add limits green at 63", px(1, 40, 30), px(2, 40, 5),
           [](int32_t o) { return kaDraw::DrawAddBlend16(0, 0, o, 0, 0, 1, 1); }, px(3, 63, 31)},
          {"spblend 0.25", px(31, 63, 0), px(3, 1, 31),
           [](int32_t o) { return kaDraw::DrawSpBlend16(0, 0, 0.25f, o, 0, 0, 1, 1); }, px(10, 16, 23)},
          {"half of white onto white", 0xFFFF, 0xFFFF,
           [](int32_t o) { return kaDraw::DrawHalf16(0, 0, o, 0, 0, 1, 1); }, 0xF7DE},
      });
    }
  }
}

TEST_P(SoftBlit, PositionedBlittersClipAndLockAsTheClipSays) {
  NumberPic();
  FillBack(0);
  kaDraw::SetClip(4, 0, 16, 12);
  // Straddling the left edge: loses cl - x = 2 columns.
  auto add = [&](int32_t x, int32_t y, int32_t l, int32_t t, int32_t r, int32_t b) {
    return Is32() ? kaDraw::DrawAddBlend32(x, y, pic_, l, t, r, b) : kaDraw::DrawAddBlend16(x, y, pic_, l, t, r, b);
  };
  // The picture would cover x 2..5, but the clip begins at 4. The source must advance with the cut
  // edge, so x = 4 shows picture column 2, value 3 in the top row, and (5, 3) shows the last
  // pixel, 16.
  EXPECT_EQ(add(2, 0, 0, 0, 4, 4), 1);
  EXPECT_EQ(Back().GetRaw(3, 0), 0u);
  EXPECT_EQ(Back().GetRaw(4, 0), 3u);
  EXPECT_EQ(Back().GetRaw(5, 3), 16u);
  EXPECT_EQ(Back().GetRaw(6, 0), 0u);

  // Width exactly 0 after clipping locks both surfaces (a lost picture makes
  // the lock fail); a negative width locks nothing.
  Obj(pic_).MarkLost();
  // With the picture lost, the result tells whether a lock was tried: 0 means it was tried and
  // failed, 1 means the blitter left before it.
  EXPECT_EQ(add(0, 0, 0, 0, 4, 4), 0);   // x + w = 4 = cl: w becomes 0
  EXPECT_EQ(add(-1, 0, 0, 0, 4, 4), 1);  // w becomes -1
  EXPECT_EQ(add(5, 5, 3, 0, 2, 4), 1);   // right < left
}

TEST_P(SoftBlit, RectanglesPastThePictureOrTheTargetStayInside) {
  FillPic(Rgb(200, 200, 200));
  // Target pointed at a 5 x 5 object while the clip covers the whole screen.
  const int32_t small = kaDraw::CreateObject(5, 5, 1);
  ASSERT_GT(small, 0);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) Obj(small).PutRaw(x, y, 0);
  // The target is now smaller than the clip, so only a limit taken from the target surface itself
  // keeps the blitter inside it.
  kaDraw::Target = &Obj(small);
  if (Is32()) {
    EXPECT_EQ(kaDraw::DrawHalf32(1, 1, pic_, -2, -2, 40, 40), 1);
  } else {
    EXPECT_EQ(kaDraw::DrawHalf16(1, 1, pic_, -2, -2, 40, 40), 1);
  }
  // Source (-2, -2) sits at (1, 1): the picture starts at (3, 3) and is cut
  // at the object's edge.
  const uint32_t half = (Rgb(200, 200, 200) >> 1) & kaDraw::ScreenPixelFormat.halfMask;
  EXPECT_EQ(Obj(small).GetRaw(2, 2), 0u);
  EXPECT_EQ(Obj(small).GetRaw(3, 3), half);
  EXPECT_EQ(Obj(small).GetRaw(4, 4), half);
  // A rotation whose rectangle and source reach far past both surfaces.
  if (Is32())
    EXPECT_EQ(kaDraw::DrawZoomRot32(-1, -1, 40, 40, 45, 1.0f, pic_, -5, -5, 30, 30), 1);
  else
    EXPECT_EQ(kaDraw::DrawZoomRot16(-1, -1, 40, 40, 45, 1.0f, pic_, -5, -5, 30, 30), 1);
  // Target is global and would otherwise go on pointing at the small object after the test.
  kaDraw::Target = kaDraw::BackBuffer();
}

TEST_P(SoftBlit, RotationMapsPixelsAsTheSineTableSays) {
  NumberPic();
  // Clears the screen before each draw, so a pixel that the rotation does not reach reads as 0.
  // The plain rotation takes no zoom and ignores z.
  auto rot = [&](int32_t angle, float z, bool zoom) {
    FillBack(0);
    if (Is32())
      return zoom ? kaDraw::DrawZoomRot32(2, 3, 6, 7, angle, z, pic_, 0, 0, 4, 4)
                  : kaDraw::DrawRotate32(2, 3, 6, 7, angle, pic_, 0, 0, 4, 4);
    return zoom ? kaDraw::DrawZoomRot16(2, 3, 6, 7, angle, z, pic_, 0, 0, 4, 4)
                : kaDraw::DrawRotate16(2, 3, 6, 7, angle, pic_, 0, 0, 4, 4);
  };
  auto at = [&](int x, int y) { return Back().GetRaw(2 + x, 3 + y); };

  for (bool zoom : {false, true}) {
    ASSERT_EQ(rot(0, 1.0f, zoom), 1);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(at(x, y), uint32_t(1 + y * 4 + x)) << "angle 0 at " << x << "," << y;
    // 90 degrees: (x, y) shows object (n - y, x) where n - y < n; the top row
    // stays untouched and the object's left column is not shown.
    for (int32_t angle : {90, 450, -270}) {
      // 450 and -270 are 90 degrees plus and minus a full turn and must draw the same. For example
      // (0, 1) shows object (3, 0), value 4, and (3, 3) shows object (1, 3), value 14. Row 0 would
      // need object column 4, which does not exist.
      ASSERT_EQ(rot(angle, 1.0f, zoom), 1);
      for (int x = 0; x < 4; ++x) EXPECT_EQ(at(x, 0), 0u) << "angle " << angle;
      for (int y = 1; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
          EXPECT_EQ(at(x, y), uint32_t(1 + x * 4 + (4 - y))) << "angle " << angle << " at " << x << "," << y;
    }
  }
  // Zoom 0.5: half size in the top-left quarter, (x, y) takes (2x, 2y).
  ASSERT_EQ(rot(0, 0.5f, true), 1);
  // For example (1, 1) takes object (2, 2), value 1 + 8 + 2 = 11. From x = 2 or y = 2 on, the
  // doubled position is 4 or more and lies outside the picture.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(at(x, y), (x < 2 && y < 2) ? uint32_t(1 + 2 * y * 4 + 2 * x) : 0u) << x << "," << y;
}

TEST_P(SoftBlit, ZoomOfZeroOrLessDrawsAndLocksNothing) {
  NumberPic();
  Obj(pic_).MarkLost();  // any lock would fail and give 0
  // NaN is in the list because it compares false with everything: a test for zoom <= 0 alone would
  // let it through.
  for (float z : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    if (Is32()) {
      EXPECT_EQ(kaDraw::DrawZoomRot32(0, 0, 4, 4, 0, z, pic_, 0, 0, 4, 4), 1);
      EXPECT_EQ(kaDraw::DrawZoomRotSpBlend32(0, 0, 4, 4, 0, z, 0.5f, pic_, 0, 0, 4, 4), 1);
    } else {
      EXPECT_EQ(kaDraw::DrawZoomRot16(0, 0, 4, 4, 0, z, pic_, 0, 0, 4, 4), 1);
      EXPECT_EQ(kaDraw::DrawZoomRotSpAddBlend16(0, 0, 4, 4, 0, z, 0.5f, pic_, 0, 0, 4, 4), 1);
    }
  }
  // The counter-check: with a valid zoom the same lost picture gives 0, so the results of 1 above
  // do mean that no lock was tried.
  EXPECT_EQ(Is32() ? kaDraw::DrawZoomRot32(0, 0, 4, 4, 0, 1.0f, pic_, 0, 0, 4, 4)
                   : kaDraw::DrawZoomRot16(0, 0, 4, 4, 0, 1.0f, pic_, 0, 0, 4, 4),
            0);
}

TEST_P(SoftBlit, RotatingBlendsMixWithTheTarget) {
  FillPic(Rgb(128, 128, 128));
  FillBack(Rgb(64, 0, 255));
  if (Is32()) {
    kaDraw::DrawZoomRotSpAddBlend32(0, 0, 4, 4, 0, 1.0f, 0.5f, pic_, 0, 0, 4, 4);
    kaDraw::DrawZoomRotSpBlend32(4, 0, 8, 4, 0, 1.0f, 0.5f, pic_, 0, 0, 4, 4);
    // Additive: 128 x 0.5 = 64 is added to 64, 0 and 255, giving 128, 64 and a limited 255.
    EXPECT_EQ(Back().GetRaw(1, 1), Rgb(128, 64, 255));
    // Weighted: both sides count half, so red is 64 + 32 = 96, green 64 and blue 64 + 127.5 =
    // 191.5, cut to 191.
    EXPECT_EQ(Back().GetRaw(5, 1), Rgb(96, 64, 191));
  } else {
    kaDraw::DrawZoomRotSpAddBlend16(0, 0, 4, 4, 0, 1.0f, 0.5f, pic_, 0, 0, 4, 4);
    kaDraw::DrawZoomRotSpBlend16(4, 0, 8, 4, 0, 1.0f, 0.5f, pic_, 0, 0, 4, 4);
    // 5-6-5: red 16 over 8, green 32 over 0, blue 16 over 31.
    EXPECT_EQ(Back().GetRaw(1, 1), (16u << 11) | (16u << 5) | 31u);
    EXPECT_EQ(Back().GetRaw(5, 1), (12u << 11) | (16u << 5) | 23u);
  }
  // x = 9 lies right of both rectangles, so it must still hold the fill colour.
  EXPECT_EQ(Back().GetRaw(9, 1), Rgb(64, 0, 255));
}

TEST_P(SoftBlit, RandomRowsAndColumnsFollowTheGenerator) {
  NumberPic();
  // Amount 1: every row moves by -1 or 0, one number per row.
  FillBack(0);
  host::srand(77);
  kaDraw::DrawRandom(5, 2, 1, pic_, 0, 0, 4, 4);
  // Seeding again with the same number replays the sequence the blitter used. This works only
  // while it draws exactly one number per row, in row order, so an extra call to the generator
  // would break the comparison.
  host::srand(77);
  for (int r = 0; r < 4; ++r) {
    const int dx = host::rand() % 2 - 1;
    ASSERT_TRUE(dx == -1 || dx == 0);
    EXPECT_EQ(Back().GetRaw(5 + dx, 2 + r), uint32_t(1 + r * 4)) << "row " << r;
    EXPECT_EQ(Back().GetRaw(5 + dx + 3, 2 + r), uint32_t(4 + r * 4)) << "row " << r;
  }
  // Negative amount: each column goes |a| to 3|a| - 1 below y.
  FillBack(0);
  host::srand(5);
  kaDraw::DrawRandom(1, 0, -2, pic_, 0, 0, 4, 4);
  host::srand(5);
  for (int c = 0; c < 4; ++c) {
    // In C++ the remainder takes the sign of the dividend, so % -4 gives 0..3 for a non-negative
    // number. Adding 2 makes the offset 2..5, which is |a| to 3|a| - 1 for a = -2.
    const int dy = host::rand() % -4 + 2;
    ASSERT_GE(dy, 2);
    ASSERT_LE(dy, 5);
    EXPECT_EQ(Back().GetRaw(1 + c, dy), uint32_t(1 + c)) << "column " << c;
    EXPECT_EQ(Back().GetRaw(1 + c, dy + 3), uint32_t(13 + c)) << "column " << c;
  }
  // Amount 0: one keyed blit.
  FillBack(0);
  kaDraw::SetObjectKey(pic_, 0);
  // Value 6 sits at picture position (1, 1). As the colour key it leaves that target pixel black,
  // while its neighbour 5 is drawn.
  Obj(pic_).SetColorKey(6);
  kaDraw::DrawRandom(0, 0, 0, pic_, 0, 0, 4, 4);
  EXPECT_EQ(Back().GetRaw(0, 1), 5u);
  EXPECT_EQ(Back().GetRaw(1, 1), 0u);
  // A rectangle from data far past the picture ends quickly and safely.
  kaDraw::DrawRandom(0, 0, 3, pic_, 0, -2000000000, 4, 2000000000);
}

INSTANTIATE_TEST_SUITE_P(Depths, SoftBlit, ::testing::Values(16, 32));

TEST_F(SoftBlitChannels, AddBlendRowsOfEveryLengthMatchThePerChannelSum) {
  // Every width up to a few steps of eight pixels, at every offset from the
  // target's 32-byte boundaries, two rows a blit.
  ASSERT_EQ(Start(96, 4, 32), 1);
  const int32_t pic = kaDraw::CreateObject(80, 2, 1);
  host::Surface& back = *kaDraw::BackBuffer();
  for (int n = 1; n <= 80; ++n)
    for (int x = 0; x < 8; ++x) {
      // The seed depends only on the width and the offset, so a failing pair gives the same pixels
      // on each run.
      uint32_t seed = uint32_t(n * 8 + x) * 2654435761u;
      auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
      std::vector<uint32_t> src(size_t(2 * n)), dst(size_t(2 * n));
      // 0x01000000 is the delicate source value: its colour channels add nothing, but it is not
      // zero, so the pixel counts as drawn and the target's fourth byte must be cleared.
      for (int i = 0; i < 2 * n; ++i) {
        // Some transparent pixels, some that are only a fourth byte.
        src[size_t(i)] = i % 3 == 1 ? 0 : i % 7 == 5 ? 0x01000000u : next() & (i % 2 ? 0xFFFFFFFFu : 0xFFFFFFu);
        dst[size_t(i)] = next();  // fourth byte set too
        Obj(pic).PutRaw(i % n, i / n, src[size_t(i)]);
      }
      // The marker value surrounds the drawn pixels in both rows, so a blitter that handles
      // several pixels at once and writes past either end of its row is caught by the full
      // 96-pixel comparison below.
      for (int y = 1; y <= 2; ++y)
        for (int i = 0; i < 96; ++i) back.PutRaw(i, y, 0xA5A5A5A5u);
      for (int i = 0; i < 2 * n; ++i) back.PutRaw(x + i % n, 1 + i / n, dst[size_t(i)]);
      ASSERT_EQ(kaDraw::DrawAddBlend32(x, 1, pic, 0, 0, n, 2), 1);
      for (int y = 1; y <= 2; ++y)
        for (int i = 0; i < 96; ++i) {
          uint32_t want = 0xA5A5A5A5u;
          if (i >= x && i < x + n) {
            const size_t k = size_t((y - 1) * n + (i - x));
            const uint32_t s = src[k], d = dst[k];
            // A zero source pixel must leave all four target bytes alone. Any other source
            // replaces the pixel by the limited sums with a fourth byte of 0.
            want = d;
            if (s) {
              want = 0;
              for (int sh : {0, 8, 16}) want |= std::min<uint32_t>(((s >> sh) & 255) + ((d >> sh) & 255), 255) << sh;
            }
          }
          ASSERT_EQ(back.GetRaw(i, y), want) << "width " << n << " at " << x << " pixel " << i << " row " << y;
        }
    }
}

TEST_F(SoftBlitChannels, WeightedBlendRowsOfEveryLengthMatchThePerChannelFormula) {
  ASSERT_EQ(Start(32, 4, 32), 1);
  const int32_t pic = kaDraw::CreateObject(19, 1, 1);
  host::Surface& back = *kaDraw::BackBuffer();
  // Factors inside 0..1, at its ends, outside it, tiny, and not a number.
  const float factors[] = {0.6f,  0.0f,         1.0f,  0.999999f, 1e-30f,      0.25f,       1.5f,
                           -0.3f, std::nanf(""), 0.1f, 0.00390625f, 0.00390624f, 0.99999994f, 0.7071f};
  // The awkward factors sit where a fast path could go astray: 0.99999994 is the largest float
  // below 1, and 0.00390625 is exactly 1/256 with a slightly smaller neighbour beside it.
  for (float a : factors)
    for (int n = 1; n <= 19; ++n) {
      uint32_t seed = uint32_t(n) * 2654435761u;
      auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
      std::vector<uint32_t> src(static_cast<size_t>(n)), dst(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) {
        src[size_t(i)] = (i % 3 == 1) ? 0 : next() & 0xFFFFFF;
        dst[size_t(i)] = next();
        Obj(pic).PutRaw(i, 0, src[size_t(i)]);
        back.PutRaw(2 + i, 1, dst[size_t(i)]);
      }
      ASSERT_EQ(kaDraw::DrawSpBlend32(2, 1, a, pic, 0, 0, n, 1), 1);
      for (int i = 0; i < n; ++i) {
        const uint32_t s = src[size_t(i)], d = dst[size_t(i)];
        uint32_t want = d;
        if (s) {
          // sC a + dC (1 - a) from double products, truncated; outside 0..255 it is 255.
          want = 0;
          for (int sh : {0, 8, 16}) {
            // 1.0f - a is taken in single precision before it is widened, so for a = 1e-30 the
            // target's weight is exactly 1.
            const double v = double((s >> sh) & 255) * double(a) + double((d >> sh) & 255) * double(1.0f - a);
            // The conversion cuts towards zero, so values between -1 and 0 become 0 and not 255.
            // NaN fails both comparisons and ends as 255 too. For a = 1.5, source 200 over 10
            // gives 300 - 5 = 295, which becomes 255.
            want |= (v > -1.0 && v < 256.0 ? uint32_t(int32_t(v)) : 255u) << sh;
          }
        }
        EXPECT_EQ(back.GetRaw(2 + i, 1), want) << "factor " << a << " width " << n << " pixel " << i;
      }
    }
}

TEST_P(SoftBlit, RotationSpansDrawWhatTestingEveryPixelDraws) {
  // Random rotations, zooms, rectangles, source rectangles and clips: the
  // blitters that walk each row's span must leave the pixels that testing
  // every pixel of the rectangle leaves.
  const int32_t big = kaDraw::CreateObject(64, 48, 1), src = kaDraw::CreateObject(9, 7, 1);
  ASSERT_GT(big, 0);
  ASSERT_GT(src, 0);
  // Keeps the values within the bits the test uses for a pixel, since they are written raw: three
  // bytes in 32-bit depth, the whole word in 16-bit.
  const uint32_t mask = Is32() ? 0xFFFFFFu : 0xFFFFu;
  uint32_t seed = 99;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  // Both ends are included. The low byte is dropped first because the lowest bits of such a
  // generator repeat after short periods.
  auto pick = [&](int lo, int hi) { return lo + int((next() >> 8) % uint32_t(hi - lo + 1)); };
  // About one source pixel in five is transparent, so the blitters must also skip pixels in the
  // middle of a span.
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) Obj(src).PutRaw(x, y, pick(0, 4) == 0 ? 0u : (next() >> 4) & mask);
  auto draw = [&](int kind, int32_t L, int32_t T, int32_t R, int32_t B, int32_t angle, float z, int32_t l, int32_t t,
                  int32_t r, int32_t b) {
    if (Is32()) {
      switch (kind) {
        case 0: return kaDraw::DrawRotate32(L, T, R, B, angle, src, l, t, r, b);
        case 1: return kaDraw::DrawZoomRot32(L, T, R, B, angle, z, src, l, t, r, b);
        case 2: return kaDraw::DrawZoomRotSpBlend32(L, T, R, B, angle, z, 0.6f, src, l, t, r, b);
        default: return kaDraw::DrawZoomRotSpAddBlend32(L, T, R, B, angle, z, 0.7f, src, l, t, r, b);
      }
    }
    switch (kind) {
      case 0: return kaDraw::DrawRotate16(L, T, R, B, angle, src, l, t, r, b);
      case 1: return kaDraw::DrawZoomRot16(L, T, R, B, angle, z, src, l, t, r, b);
      case 2: return kaDraw::DrawZoomRotSpBlend16(L, T, R, B, angle, z, 0.6f, src, l, t, r, b);
      default: return kaDraw::DrawZoomRotSpAddBlend16(L, T, R, B, angle, z, 0.7f, src, l, t, r, b);
    }
  };
  const float zooms[] = {0.5f, 1.0f, 2.0f, 0.3f, 1.7f, 3.25f, 0.13f};
  kaDraw::Target = &Obj(big);
  for (int c = 0; c < 400; ++c) {
    const int kind = pick(0, 3);
    // Rectangles may start left of or above the target, reach past it, or be empty when the added
    // size is 0. In all of these cases the call must still give 1.
    const int32_t L = pick(-30, 60), T = pick(-30, 40), R = L + pick(0, 70), B = T + pick(0, 60);
    const int32_t angle = pick(-800, 800);
    const float z = pick(0, 2) == 0 ? zooms[pick(0, 6)] : float(pick(5, 400)) / 100.0f;
    const int32_t l = pick(-3, 5), t = pick(-3, 4), r = l + pick(0, 12), b = t + pick(0, 10);
    // The clip is written directly so that it can have negative edges or reach past the 64 x 48
    // target. The blitter therefore has to combine it with the real surface size.
    kaDraw::State.clipRect[0] = pick(-5, 20);
    kaDraw::State.clipRect[1] = pick(-5, 15);
    kaDraw::State.clipRect[2] = pick(30, 70);
    kaDraw::State.clipRect[3] = pick(25, 55);
    std::vector<uint32_t> got[2];
    // Run 0 uses the row spans and run 1 tests every pixel. Both start from the same
    // position-dependent background, so blends have something to mix with and a pixel drawn by
    // just one of them stands out.
    for (int every = 0; every < 2; ++every) {
      for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) Obj(big).PutRaw(x, y, uint32_t(x * 131 + y * 977) & mask);
      kaDraw::test::SetRotationTestsEveryPixel(every == 1);
      EXPECT_EQ(draw(kind, L, T, R, B, angle, z, l, t, r, b), 1);
      // The switch is global, so it goes back to normal straight after the draw.
      kaDraw::test::SetRotationTestsEveryPixel(false);
      for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) got[every].push_back(Obj(big).GetRaw(x, y));
    }
    ASSERT_EQ(got[0], got[1]) << "case " << c << " kind " << kind << " rect " << L << "," << T << "," << R << ","
                              << B << " angle " << angle << " zoom " << z << " source " << l << "," << t << "," << r
                              << "," << b;
  }
  kaDraw::Target = kaDraw::BackBuffer();
}

TEST_P(SoftBlit, ZoomedRotationOfWideRectanglesMapsTheSameWay) {
  // Angle 0, zoom 0.5, a 4 x 4 picture centred in a W x 2 rectangle: the
  // centring offset is (W - 4) >> 1; the narrow and the very wide rectangle
  // must agree.
  NumberPic();
  for (int32_t W : {100, 5000}) {
    const int32_t wide = kaDraw::CreateObject(W, 2, 1);
    ASSERT_GT(wide, 0);
    for (int x = 0; x < W; ++x)
      for (int y = 0; y < 2; ++y) Obj(wide).PutRaw(x, y, 0);
    // The screen is only 16 wide, so the clip's right edge has to grow to W or it would cut off
    // the centred picture.
    kaDraw::State.clipRect[2] = W;
    kaDraw::Target = &Obj(wide);
    if (Is32())
      kaDraw::DrawZoomRot32(0, 0, W, 2, 0, 0.5f, pic_, 0, 0, 4, 4);
    else
      kaDraw::DrawZoomRot16(0, 0, W, 2, 0, 0.5f, pic_, 0, 0, 4, 4);
    // The target must leave the object before FreeObject below, or it would point at a freed
    // surface.
    kaDraw::Target = kaDraw::BackBuffer();
    const int ox = (W - 4) >> 1;
    for (int x = 0; x < W; ++x) {
      // Vertically the centring offset is (2 - 4) >> 1 = -1, so row 0 is one step into the picture
      // and, at zoom 0.5, shows picture row 2: columns 0 and 2, values 9 and 11. Row 1 would need
      // picture row 4 and stays black. For W = 100 the two pixels are at x = 48 and 49.
      const uint32_t want = x == ox ? 9u : x == ox + 1 ? 11u : 0u;
      ASSERT_EQ(Obj(wide).GetRaw(x, 0), want) << "W " << W << " x " << x;
      ASSERT_EQ(Obj(wide).GetRaw(x, 1), 0u) << "W " << W << " x " << x;
    }
    kaDraw::FreeObject(wide);
  }
}
