/*
 * Checks kaDraw's effect blitters, such as colour changes, blur, smears, tiled rotations, warps
 * and sparse rows, against exact pixels. Exact channel arithmetic is tested on a 32-bit screen,
 * while geometry runs in both depths with a picture numbered 1..16, so that a target value names
 * the source pixel it came from. Tests write raw pixels, call an effect and read the back buffer,
 * clearing it where earlier output would disturb the next check. The warp depends on call order:
 * BuildWarpTable must succeed before a draw looks anything up. The last test locks the target to
 * check that a failed effect gives the picture's lock back.
 */
#include <gtest/gtest.h>

#include <functional>

#include "host/core/random.h"
#include "host/core/gcc12_string_warning.h"
#include "runtime/platform/soft_blit_effects.h"
#include "screen_fixture.h"

using velk_test::ScreenFixture;

namespace {

// A 16 x 12 screen and a 4 x 4 picture.
VELK_GCC12_STRING_WARNING_OFF  // std::string below: GCC 12 false -Wrestrict
class Effects : public ScreenFixture, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    ScreenFixture::SetUp();
    ASSERT_EQ(Start(16, 12, GetParam()), 1);
    pic_ = kaDraw::CreateObject(4, 4, 1);
    ASSERT_GT(pic_, 0);
    NumberPic();
    FillBack(0);
  }
  bool Is32() const { return GetParam() == 32; }
  static host::Surface& Back() { return *kaDraw::BackBuffer(); }
  void FillBack(uint32_t v) { Back().Blt(nullptr, nullptr, nullptr, host::kBltColorFill, v); }
  void FillPic(uint32_t v) {
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) Obj(pic_).PutRaw(x, y, v);
  }
  // Values 1..16 by position (blue only in either format).
  void NumberPic() {
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) Obj(pic_).PutRaw(x, y, uint32_t(1 + y * 4 + x));
  }
  // Lists the raw pixels from `from` up to but not including `to`, so one string comparison shows
  // a whole row when it fails.
  std::string Row(int y, int from, int to) const {
    std::string s;
    for (int x = from; x < to; ++x) s += (x > from ? "," : "") + std::to_string(Back().GetRaw(x, y));
    return s;
  }
  int32_t pic_ = 0;
};
VELK_GCC12_STRING_WARNING_ON

// Exact channel results on a 32-bit screen.
class Effects32 : public ScreenFixture {
 protected:
  void SetUp() override {
    ScreenFixture::SetUp();
    ASSERT_EQ(Start(16, 12, 32), 1);
    pic_ = kaDraw::CreateObject(4, 4, 1);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) Obj(pic_).PutRaw(x, y, 0);
    Back().Blt(nullptr, nullptr, nullptr, host::kBltColorFill, 0);
  }
  static host::Surface& Back() { return *kaDraw::BackBuffer(); }
  int32_t pic_ = 0;
};

}  // namespace

TEST_F(Effects32, PerPixelColourEffects) {
  struct Case {
    const char* name;
    uint32_t src, dst;
    std::function<int32_t(int32_t)> draw;
    uint32_t want;
  };
  // Tint: 100 x 0.5 = 50, 200 x 2 is limited to 255, and the negative blue becomes 0. Grey is 7 <<
  // 3 = 0x38 in each channel. The mask writes 0 for green even over a white target, so it replaces
  // the pixel instead of mixing. Channel blend weighs each channel by itself: red is all source,
  // green all target, and blue is (50 + 30) / 2 = 40, 0x28.
  const Case cases[] = {
      // Five-bit channels 3, 7, 11 average to 7.
      {"grey", 0x1E3C5A, 0, [](int32_t o) { return kaDraw::DrawGrey32(0, 0, o, 0, 0, 1, 1); }, 0x383838},
      {"tint limits each channel", 0x64C832, 0,
       [](int32_t o) { return kaDraw::DrawTint32(0, 0, 0.5f, 2.0f, -1.0f, o, 0, 0, 1, 1); }, 0x32FF00},
      {"bright", 0x64C832, 0, [](int32_t o) { return kaDraw::DrawBright32(0, 0, 1.5f, o, 0, 0, 1, 1); }, 0x96FF4B},
      {"mask keeps red and blue", 0x123456, 0xFFFFFF,
       [](int32_t o) { return kaDraw::DrawChannelMask32(0, 0, 1, 0, 1, o, 0, 0, 1, 1); }, 0x120056},
      {"channel blend", 0x64C832, 0x0A141E,
       [](int32_t o) { return kaDraw::DrawChannelBlend32(0, 0, 1.0f, 0.0f, 0.5f, o, 0, 0, 1, 1); }, 0x641428},
  };
  for (const Case& c : cases) {
    Obj(pic_).PutRaw(0, 0, c.src);
    Back().PutRaw(0, 0, c.dst);
    EXPECT_EQ(c.draw(pic_), 1) << c.name;
    EXPECT_EQ(Back().GetRaw(0, 0), c.want) << c.name << std::hex << " got " << Back().GetRaw(0, 0);
  }
}

TEST_F(Effects32, FadeBlendLowersThePicturesWeightBandByBand) {
  for (int y = 0; y < 4; ++y) Obj(pic_).PutRaw(0, y, 0xC8C8C8);
  // From row 1, 1/32 less for every 2 rows: 1, 31/32, 31/32, 30/32 of 200.
  kaDraw::DrawFadeBlend32(3, 2, 1.0f, 1.0f, 1.0f, 1, 1, 2, pic_, 0, 0, 1, 4);
  EXPECT_EQ(Back().GetRaw(3, 2), 0xC8C8C8u);
  EXPECT_EQ(Back().GetRaw(3, 3), 0xC1C1C1u);
  EXPECT_EQ(Back().GetRaw(3, 4), 0xC1C1C1u);
  EXPECT_EQ(Back().GetRaw(3, 5), 0xBBBBBBu);
  // Without the flag, every row has the full weight.
  kaDraw::DrawFadeBlend32(5, 2, 1.0f, 1.0f, 1.0f, 0, 1, 2, pic_, 0, 0, 1, 4);
  EXPECT_EQ(Back().GetRaw(5, 5), 0xC8C8C8u);
}

TEST_F(Effects32, BlurSoftEdgeHazeAndRays) {
  // Blur 2: the 2 x 2 block from each non-zero pixel, zeros counted.
  Obj(pic_).PutRaw(0, 0, 0x280800);
  Obj(pic_).PutRaw(1, 0, 0x500000);
  Obj(pic_).PutRaw(1, 1, 0x000078);
  kaDraw::DrawBlur32(0, 0, 2, pic_, 0, 0, 2, 2);
  // The four pixels are summed per channel and divided by 4: red (40 + 80) / 4 = 30, green 8 / 4 =
  // 2, blue 120 / 4 = 30.
  EXPECT_EQ(Back().GetRaw(0, 0), 0x1E021Eu);
  EXPECT_EQ(Back().GetRaw(0, 1), 0u);  // transparent: untouched

  // Soft edge: each side where the picture is clear mixes in the target there.
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) Back().PutRaw(x, y, 0x1E1E1E);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) Obj(pic_).PutRaw(x, y, 0);
  Obj(pic_).PutRaw(1, 1, 0x5A5A5A);
  kaDraw::DrawSoftEdge32(4, 4, pic_, 0, 0, 4, 4);
  EXPECT_EQ(Back().GetRaw(5, 5), 0x2A2A2Au);  // (90 + 4 x 30) / 5
  Obj(pic_).PutRaw(2, 1, 0x5A5A5A);
  kaDraw::DrawSoftEdge32(8, 4, pic_, 0, 0, 4, 4);
  // The neighbour that is drawn itself is left out of both the sum and the divisor, so each of the
  // two pixels averages with its three clear sides only.
  EXPECT_EQ(Back().GetRaw(9, 5), 0x2D2D2Du);  // (90 + 3 x 30) / 4
  EXPECT_EQ(Back().GetRaw(10, 5), 0x2D2D2Du);

  // Haze at full strength: red 16 (five bits: 2) shows the target 2 rows down.
  for (int y = 0; y < 4; ++y) {
    Obj(pic_).PutRaw(0, y, 0x100000);
    Back().PutRaw(12, y, uint32_t(0x10 * (y + 1)));
  }
  kaDraw::DrawHaze32(12, 0, 1.0f, pic_, 0, 0, 1, 4);
  // The column held 0x10, 0x20, 0x30, 0x40 from top to bottom. Rows 0 and 1 fetch rows 2 and 3;
  // the two below would reach past the rectangle's end and keep their own values.
  EXPECT_EQ(Back().GetRaw(12, 0), 0x30u);
  EXPECT_EQ(Back().GetRaw(12, 1), 0x40u);
  EXPECT_EQ(Back().GetRaw(12, 2), 0x30u);  // would leave the rectangle
  EXPECT_EQ(Back().GetRaw(12, 3), 0x40u);

  // Rays to the right from a red pixel, falling by one (five-bit) per pixel.
  Back().Blt(nullptr, nullptr, nullptr, host::kBltColorFill, 0);
  for (int y = 0; y < 4; ++y) Obj(pic_).PutRaw(0, y, 0);
  Obj(pic_).PutRaw(0, 0, 0xFF0000);
  kaDraw::DrawRays32(2, 5, 0, 0, 0, 1 << 2, pic_, 0, 0, 1, 1);
  // The ray begins beside its source, whose own place stays black. Red 255 is 31 in five bits: x =
  // 3 gets 31, shown as 0xF8, x = 4 gets 30, and x = 15 gets 31 - 12 = 19, shown as 0x98.
  EXPECT_EQ(Back().GetRaw(2, 5), 0u);
  EXPECT_EQ(Back().GetRaw(3, 5), 0xF80000u);
  EXPECT_EQ(Back().GetRaw(4, 5), 0xF00000u);
  EXPECT_EQ(Back().GetRaw(15, 5), 0x980000u);  // 19 at the screen's edge
  EXPECT_EQ(Back().GetRaw(3, 4), 0u);
}

TEST_P(Effects, SmearsAndMirrors) {
  auto smear = [&](int32_t x, int32_t y, int32_t dir, int32_t pos) {
    return Is32() ? kaDraw::DrawSmear32(x, y, dir, pos, pic_, 0, 0, 4, 4) : kaDraw::DrawSmear16(x, y, dir, pos, pic_, 0, 0, 4, 4);
  };
  EXPECT_EQ(smear(2, 2, 0, 1), 1);
  // Picture columns 0 and 1 are drawn as usual, then column 1 is repeated up to the screen's right
  // edge instead of columns 2 and 3.
  EXPECT_EQ(Row(2, 1, 16), "0,1,2,2,2,2,2,2,2,2,2,2,2,2,2");
  EXPECT_EQ(Row(5, 1, 6), "0,13,14,14,14");
  FillBack(0);
  smear(6, 6, 3, 0);  // upwards from the first row
  // Column 1 of the first picture row, value 2, fills the screen from y = 6 up to the top. Below
  // it the picture goes on normally, so y = 7 shows 6.
  EXPECT_EQ(Back().GetRaw(7, 0), 2u);
  EXPECT_EQ(Back().GetRaw(7, 6), 2u);
  EXPECT_EQ(Back().GetRaw(7, 7), 6u);

  auto mirror = [&](int32_t x, int32_t mode, int32_t left) {
    return Is32() ? kaDraw::DrawMirrored32(x, 0, mode, pic_, left, 0, 4, 4)
                  : kaDraw::DrawMirrored16(x, 0, mode, pic_, left, 0, 4, 4);
  };
  FillBack(0);
  mirror(0, 1, 0);
  mirror(4, 2, 0);
  mirror(8, 3, 0);
  mirror(12, 4, 0);  // no such mode
  // Mode 1 swaps left and right, mode 2 top and bottom, and mode 3 does both. The unknown mode
  // draws nothing, hence the four zeros.
  EXPECT_EQ(Row(0, 0, 16), "4,3,2,1,13,14,15,16,16,15,14,13,0,0,0,0");
  EXPECT_EQ(Row(3, 0, 4), "16,15,14,13");
  // A rectangle starting left of the picture mirrors as given.
  FillBack(0);
  mirror(0, 1, -2);
  // The source rectangle is six wide, from -2 to 4. Mirrored, its two columns outside the picture
  // land at x = 4 and 5 and stay black.
  EXPECT_EQ(Row(0, 0, 7), "4,3,2,1,0,0,0");
}

TEST_P(Effects, TiledRotationsAndThePlaneRepeatThePicture) {
  auto rotTiled = [&](bool zoom) {
    FillBack(0);
    if (Is32())
      return zoom ? kaDraw::DrawZoomRotTiled32(0, 0, 8, 4, 0, 1.0f, pic_, 0, 0, 4, 4)
                  : kaDraw::DrawRotateTiled32(0, 0, 8, 4, 0, pic_, 0, 0, 4, 4);
    return zoom ? kaDraw::DrawZoomRotTiled16(0, 0, 8, 4, 0, 1.0f, pic_, 0, 0, 4, 4)
                : kaDraw::DrawRotateTiled16(0, 0, 8, 4, 0, pic_, 0, 0, 4, 4);
  };
  // The picture is centred in the 8-wide rectangle (offset 2): wrapped, or
  // folded by absolute value.
  EXPECT_EQ(rotTiled(false), 1);
  // x = 0 falls on picture column -2. The plain tiled rotation wraps it to column 2, value 3, and
  // x = 6 falls on column 4, which wraps to column 0.
  EXPECT_EQ(Row(0, 0, 8), "3,4,1,2,3,4,1,2");
  EXPECT_EQ(rotTiled(true), 1);
  // The zooming one takes the absolute value on the left, so columns -2 and -1 become 2 and 1.
  // Past the right edge it still wraps, as x = 6 shows 1.
  EXPECT_EQ(Row(0, 0, 8), "3,2,1,2,3,4,1,2");
  EXPECT_EQ(Row(8, 0, 8), "0,0,0,0,0,0,0,0");

  FillBack(0);
  if (Is32())
    kaDraw::DrawPlane32(0, 0, 4, 4, 0, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, pic_, 0, 0, 4, 4);
  else
    kaDraw::DrawPlane16(0, 0, 4, 4, 0, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, pic_, 0, 0, 4, 4);
  // The centre is at 2, so row 2 shows columns |x - 2|: 2, 1, 0, 1 of picture row 0. Screen row 0
  // takes picture row |0 - 2| = 2 in the same way.
  EXPECT_EQ(Row(2, 0, 4), "3,2,1,2");  // about the centre, folded
  EXPECT_EQ(Row(0, 0, 4), "11,10,9,10");

  // A ripple of amplitude 0 is a plain copy.
  FillBack(0);
  if (Is32())
    kaDraw::DrawRipple32(5, 5, 9, 9, 2, 2, 0.0f, 8.0f, 0.0f, pic_, 0, 0, 4, 4);
  else
    kaDraw::DrawRipple16(5, 5, 9, 9, 2, 2, 0.0f, 8.0f, 0.0f, pic_, 0, 0, 4, 4);
  EXPECT_EQ(Back().GetRaw(5, 5), 1u);
  EXPECT_EQ(Back().GetRaw(8, 8), 16u);
  EXPECT_EQ(Back().GetRaw(9, 8), 0u);
}

TEST_P(Effects, WarpTableLooksUpTheTexture) {
  // Refused are an empty table, one whose 2^40 entries overflow 32-bit arithmetic, and a last
  // argument of 5.
  EXPECT_EQ(kaDraw::BuildWarpTable(0, 2, 0, 0, 4, 4, 2), 0);
  EXPECT_EQ(kaDraw::BuildWarpTable(1 << 20, 1 << 20, 0, 0, 4, 4, 2), 0);
  EXPECT_EQ(kaDraw::BuildWarpTable(4, 2, 0, 0, 4, 4, 5), 0);
  // Largest-axis distance from (0, 0); the angle puts these in column 2.
  ASSERT_EQ(kaDraw::BuildWarpTable(4, 2, 0, 0, 4, 4, 2), 1);
  auto warp = [&](int32_t x, int32_t y, int32_t su) {
    return Is32() ? kaDraw::DrawWarp32(x, y, su, 0, pic_) : kaDraw::DrawWarp16(x, y, su, 0, pic_);
  };
  EXPECT_EQ(warp(1, 1, 0), 1);
  EXPECT_EQ(Back().GetRaw(1, 1), 3u);   // (2, 0)
  EXPECT_EQ(Back().GetRaw(2, 1), 7u);   // (2, 1)
  // This is table entry (3, 1): its largest axis distance is 3, which selects texture row 3, value
  // 1 + 12 + 2 = 15.
  EXPECT_EQ(Back().GetRaw(4, 2), 15u);  // (2, 3)
  EXPECT_EQ(warp(1, 1, 1), 1);
  EXPECT_EQ(Back().GetRaw(1, 1), 4u);
  // Zero pixels are copied; a block past the screen is cut.
  Obj(pic_).PutRaw(2, 0, 0);
  warp(1, 1, 0);
  EXPECT_EQ(Back().GetRaw(1, 1), 0u);
  // Only two columns and one row of the 4 x 2 block fit on the screen here; the cut block still
  // counts as drawn.
  EXPECT_EQ(warp(14, 11, 0), 1);
}

TEST_P(Effects, RowWaveAndSparseRows) {
  kaDraw::DrawRowWave(0, 6, 0.0f, 0.0f, 0, pic_, 0, 0, 4, 4);
  EXPECT_EQ(Row(6, 0, 4), "1,2,3,4");
  EXPECT_EQ(Row(9, 0, 4), "13,14,15,16");

  FillBack(0);
  Obj(pic_).SetColorKey(6);
  kaDraw::DrawSparse(0, 0, 2, pic_, 0, 0, 4, 4);
  // The step is added before the first row is drawn, so picture row 0 is left out even with a step
  // of 1.
  EXPECT_EQ(Row(0, 0, 4), "0,0,0,0");
  EXPECT_EQ(Row(2, 0, 4), "9,10,11,12");
  EXPECT_EQ(Row(3, 0, 4), "0,0,0,0");
  kaDraw::DrawSparse(8, 0, 1, pic_, 0, 0, 4, 4);
  EXPECT_EQ(Row(0, 8, 12), "0,0,0,0");
  EXPECT_EQ(Row(1, 8, 12), "5,0,7,8");  // keyed
  // Random gaps of 1 or 2 rows, each row at its own place.
  FillBack(0);
  host::srand(9);
  kaDraw::DrawSparse(4, 0, -2, pic_, 0, 0, 4, 4);
  host::srand(9);
  for (int r = 0;;) {
    // Replays the blitter's gaps from the same seed, with one number drawn before each row. Column
    // 0 holds 1, 5, 9 and 13, so the colour key 6 set above does not disturb this check.
    r += 1 + host::rand() % 2;
    if (r >= 4) break;
    EXPECT_EQ(Back().GetRaw(4, r), uint32_t(1 + 4 * r)) << r;
  }
  EXPECT_EQ(Back().GetRaw(4, 0), 0u);
  // Rectangles from data far past the picture end at once.
  kaDraw::DrawSparse(0, 0, 1, pic_, 0, -2000000000, 4, 2000000000);
  kaDraw::DrawSparse(0, 0, -3, pic_, 0, -2000000000, 4, 2000000000);
  kaDraw::DrawRowWave(0, 0, 1e30f, 1.0f, 1, pic_, 0, -2000000000, 4, 2000000000);
}

TEST_P(Effects, EveryPixelMemberFailsOnALockedTargetAndRunsOnceItIsFree) {
  using namespace kaDraw;
  const bool w = Is32();
  const int32_t o = pic_;
  // Each entry picks the member of the screen's depth and draws pic_ with plain arguments. The
  // index printed on failure is the position in this list.
  const std::vector<std::function<int32_t()>> all = {
      [=] { return w ? DrawGrey32(0, 0, o, 0, 0, 4, 4) : DrawGrey16(0, 0, o, 0, 0, 4, 4); },
      [=] { return w ? DrawTint32(0, 0, 1, 1, 1, o, 0, 0, 4, 4) : DrawTint16(0, 0, 1, 1, 1, o, 0, 0, 4, 4); },
      [=] { return w ? DrawBright32(0, 0, 1, o, 0, 0, 4, 4) : DrawBright16(0, 0, 1, o, 0, 0, 4, 4); },
      [=] { return w ? DrawChannelMask32(0, 0, 1, 1, 1, o, 0, 0, 4, 4) : DrawChannelMask16(0, 0, 1, 1, 1, o, 0, 0, 4, 4); },
      [=] { return w ? DrawChannelBlend32(0, 0, 1, 1, 1, o, 0, 0, 4, 4) : DrawChannelBlend16(0, 0, 1, 1, 1, o, 0, 0, 4, 4); },
      [=] { return w ? DrawFadeBlend32(0, 0, 1, 1, 1, 1, 0, 1, o, 0, 0, 4, 4) : DrawFadeBlend16(0, 0, 1, 1, 1, 1, 0, 1, o, 0, 0, 4, 4); },
      [=] { return w ? DrawBlur32(0, 0, 3, o, 0, 0, 4, 4) : DrawBlur16(0, 0, 3, o, 0, 0, 4, 4); },
      [=] { return w ? DrawSoftEdge32(0, 0, o, 0, 0, 4, 4) : DrawSoftEdge16(0, 0, o, 0, 0, 4, 4); },
      [=] { return w ? DrawHaze32(0, 0, 0.5f, o, 0, 0, 4, 4) : DrawHaze16(0, 0, 0.5f, o, 0, 0, 4, 4); },
      [=] { return w ? DrawRays32(0, 0, 0, 0, 0, 255, o, 0, 0, 4, 4) : DrawRays16(0, 0, 0, 0, 0, 255, o, 0, 0, 4, 4); },
      [=] { return w ? DrawSmear32(0, 0, 0, 1, o, 0, 0, 4, 4) : DrawSmear16(0, 0, 0, 1, o, 0, 0, 4, 4); },
      [=] { return w ? DrawMirrored32(0, 0, 3, o, 0, 0, 4, 4) : DrawMirrored16(0, 0, 3, o, 0, 0, 4, 4); },
      [=] { return w ? DrawRotateTiled32(0, 0, 4, 4, 45, o, 0, 0, 4, 4) : DrawRotateTiled16(0, 0, 4, 4, 45, o, 0, 0, 4, 4); },
      [=] { return w ? DrawZoomRotTiled32(0, 0, 4, 4, 45, 2, o, 0, 0, 4, 4) : DrawZoomRotTiled16(0, 0, 4, 4, 45, 2, o, 0, 0, 4, 4); },
      [=] { return w ? DrawPlane32(0, 0, 4, 4, 30, 1, 1, .1f, .1f, 1, 1, 1, o, 0, 0, 4, 4) : DrawPlane16(0, 0, 4, 4, 30, 1, 1, .1f, .1f, 1, 1, 1, o, 0, 0, 4, 4); },
      [=] { return w ? DrawRipple32(0, 0, 4, 4, 2, 2, 3, 5, 0, o, 0, 0, 4, 4) : DrawRipple16(0, 0, 4, 4, 2, 2, 3, 5, 0, o, 0, 0, 4, 4); },
  };
  void* bits = nullptr;
  int32_t pitch = 0;
  ASSERT_EQ(Back().Lock(&bits, &pitch), host::DD_OK);
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i](), 0) << "member " << i;
    // If a failing effect kept the picture locked, later ones could fail for that reason and hide
    // whether they noticed the busy target.
    EXPECT_FALSE(Obj(pic_).IsLocked()) << "member " << i;
  }
  Back().Unlock();
  // The same calls must give 1 once the target is free, which shows that the zeros above came from
  // the lock and not from the arguments.
  for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i](), 1) << "member " << i;
}

INSTANTIATE_TEST_SUITE_P(Depths, Effects, ::testing::Values(16, 32));
