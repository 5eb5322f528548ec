/*
 * Draws a tiny picture with known raw pixel values onto a back buffer filled with a marker value,
 * and checks which pixel lands where. RowOf turns a row of the buffer into text, so the expected
 * results read like small drawings. The Blits tests run at both depths and mostly expect the same
 * picture, because raw values are copied without conversion. PixelCopies starts its own screen in
 * each test, as its operations belong to one depth and one alpha format. The clip set with SetClip
 * stays in force for later calls, so its place in a test matters.
 */
#include <gtest/gtest.h>

#include "runtime/platform/system.h"
#include "screen_fixture.h"

using velk_test::ScreenFixture;

namespace {

class Blits : public ScreenFixture, public ::testing::WithParamInterface<int> {
 protected:
  // A 16 × 8 screen and a 4 × 2 picture of values 1..8 in slot 4.
  void SetUp() override {
    ScreenFixture::SetUp();
    ASSERT_EQ(Start(16, 8, GetParam()), 1);
    pic_ = kaDraw::CreateObject(4, 2, 1);
    // The rows read 1234 and 5678, so a digit tells both the column and the row it came from.
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) Obj(pic_).PutRaw(x, y, uint32_t(1 + y * 4 + x));
    // 0xEE is neither a picture value nor the 0 of a fill, so untouched pixels stay recognisable.
    Back().Blt(nullptr, nullptr, nullptr, host::kBltColorFill, 0xEE);
  }
  static host::Surface& Back() { return *kaDraw::BackBuffer(); }
  // Which columns of row y of the back buffer hold picture values.
  std::string RowOf(int y) const {
    std::string s;
    for (int x = 0; x < Back().Width(); ++x) {
      const uint32_t v = Back().GetRaw(x, y);
      // Readable for values 0 to 9 only; tests that draw real colours compare raw pixels instead.
      s += v == 0xEE ? '.' : char('0' + v);
    }
    return s;
  }
  int32_t pic_ = 0;
};

}  // namespace

TEST_P(Blits, PositionedBlitClipsToTheClipRectangle) {
  // The edges are left, top, right, bottom, the last two exclusive: columns 2 to 11 are open.
  kaDraw::SetClip(2, 0, 12, 8);
  kaDraw::BltObject(-3, 0, pic_, 0, 0, 4, 2);  // wholly left of the clip
  EXPECT_EQ(RowOf(0), "................");
  kaDraw::BltObject(0, 0, pic_, 0, 0, 4, 2);  // straddles: loses 2 columns
  // Cutting two columns on the left also moves the source on by two, so column 2 shows 3, not 1.
  EXPECT_EQ(RowOf(0), "..34............");
  EXPECT_EQ(RowOf(1), "..78............");
  kaDraw::BltObject(10, 3, pic_, 0, 0, 4, 2);  // right edge
  EXPECT_EQ(RowOf(3), "..........12....");
  kaDraw::BltObject(5, 5, pic_, 3, 0, 2, 2);  // right < left
  kaDraw::BltObject(5, 5, pic_, 2, 0, 2, 2);  // empty
  EXPECT_EQ(RowOf(5), "................");
}

TEST_P(Blits, KeyedBlitSkipsTheObjectsKey) {
  kaDraw::SetObjectKey(pic_, 0);
  // The key is set on the surface as a raw value, 2, to match the picture's second pixel.
  Obj(pic_).SetColorKey(2);
  kaDraw::BltObjectKeyed(0, 0, pic_, 0, 0, 4, 1);
  EXPECT_EQ(RowOf(0), "1.34............");
  // The plain blit ignores the key that is still set.
  kaDraw::BltObject(0, 1, pic_, 0, 0, 4, 1);
  EXPECT_EQ(RowOf(1), "1234............");
}

TEST_P(Blits, RectanglesPastEitherSurfaceStayInside) {
  // Source rectangle past the picture, target smaller than the clip.
  kaDraw::BltObject(14, 0, pic_, -2, 0, 40, 2);
  EXPECT_EQ(RowOf(0), "................") << "negative left shifts the picture right, past the screen";
  // The top of -1 is cut to 0, which moves the target down from row 0 to row 1; right and bottom
  // are cut to the picture's 4 × 2.
  kaDraw::BltObject(12, 0, pic_, 0, -1, 40, 9);
  EXPECT_EQ(RowOf(1), "............1234");
  const int32_t small = kaDraw::CreateObject(2, 2, 1);
  kaDraw::FillObject(small);
  // From (1, 1) only one pixel fits into the 2 × 2 object, although the clip would let the whole
  // picture through.
  kaDraw::BltObjectToObject(small, 1, 1, pic_, 0, 0, 4, 2);  // clip is 16 × 8
  EXPECT_EQ(Obj(small).GetRaw(1, 1), 1u);
  EXPECT_EQ(Obj(small).GetRaw(0, 1), 0u);
  kaDraw::BltObject(0, 0, 9999, 0, 0, 4, 2);  // no such object
  kaDraw::BltObject(0, 0, 700, 0, 0, 4, 2);   // free slot
  // The width, and the target's far edge, overflow 32 bits when worked out plainly. The call only
  // has to return.
  kaDraw::BltObject(INT32_MAX - 1, INT32_MIN, pic_, INT32_MIN, 0, INT32_MAX, 2);
}

TEST_P(Blits, ObjectToObjectUsesTheScreenClipNotTheDestinationSize) {
  const int32_t dest = kaDraw::CreateObject(8, 2, 1);
  kaDraw::FillObject(dest);
  kaDraw::SetClip(0, 0, 5, 8);
  // The picture would fill columns 2 to 5. The clip ends before 5, so the 4 is dropped even though
  // the object is 8 wide.
  kaDraw::BltObjectToObject(dest, 2, 0, pic_, 0, 0, 4, 2);
  EXPECT_EQ(Obj(dest).GetRaw(4, 0), 3u);
  EXPECT_EQ(Obj(dest).GetRaw(5, 0), 0u);
}

TEST_P(Blits, StretchWithAndWithoutHardware) {
  kaDraw::SetClip(0, 0, 3, 8);
  kaDraw::DrawStretch(pic_, 0, 0, 2, 1, 4, 2);  // 2 × 1 doubled, clip ignored
  EXPECT_EQ(RowOf(0), "1122............");
  EXPECT_EQ(RowOf(1), "1122............");
  Back().Blt(nullptr, nullptr, nullptr, host::kBltColorFill, 0xEE);
  // Without hardware the picture is first stretched into the draw buffer, slot 0, and then copied
  // through the clip, so the fourth column is lost on the screen only.
  kaDraw::State.hardwareStretch = 0;
  kaDraw::DrawStretch(pic_, 0, 0, 2, 1, 4, 2);
  EXPECT_EQ(RowOf(0), "112.............");
  EXPECT_EQ(Obj(0).GetRaw(3, 1), 2u);  // the draw buffer holds the whole copy
}

TEST_P(Blits, FillsIgnoreTheClip) {
  kaDraw::SetClip(2, 2, 4, 4);
  kaDraw::FillScreen();
  for (int y = 0; y < 8; ++y) EXPECT_EQ(RowOf(y), "0000000000000000");
  // Both fills write raw 0, here through the picture's last pixel, which held 8.
  kaDraw::FillObject(pic_);
  EXPECT_EQ(Obj(pic_).GetRaw(3, 1), 0u);
}

TEST_P(Blits, CopyScreenToObjectKeepsTheCorner) {
  kaDraw::DrawWorkObjectSlot = kaDraw::CreateObject(16, 16, 1);
  host::Surface& work = Obj(kaDraw::DrawWorkObjectSlot);
  work.Blt(nullptr, nullptr, nullptr, host::kBltColorFill, 0x55);
  // Column x holds x + 1, so a pixel copied to the wrong column would show.
  for (int x = 0; x < 16; ++x) Back().PutRaw(x, 0, uint32_t(x + 1));
  kaDraw::SetClip(10, 0, 16, 8);
  kaDraw::CopyScreenToObject(0, 0, 14, 1);  // starts 10 left of the clip
  for (int x = 0; x < 10; ++x) EXPECT_EQ(work.GetRaw(x, 0), 0x55u) << x;
  // The clipped part keeps its own column: screen column 10, value 11, goes to column 10 of the
  // work object, not to column 0.
  EXPECT_EQ(work.GetRaw(10, 0), 11u);
  EXPECT_EQ(work.GetRaw(13, 0), 14u);
  EXPECT_EQ(work.GetRaw(14, 0), 0x55u);
  work.Blt(nullptr, nullptr, nullptr, host::kBltColorFill, 0x55);
  kaDraw::CopyScreenToObject(17, 0, 20, 1);  // wholly right of the clip
  EXPECT_EQ(work.GetRaw(0, 0), 0x55u);
  kaDraw::SetClip(0, 0, 16, 8);
  kaDraw::CopyScreenToObject(-40, -40, 400, 400);  // far past everything
  // The screen has 8 rows, so row 15 of the 16-row work object has no source and keeps its fill.
  EXPECT_EQ(work.GetRaw(15, 15), 0x55u);
}

TEST_P(Blits, MirroredModes) {
  // No pixel of the picture is 0, so with this key all eight are drawn.
  kaDraw::SetObjectKey(pic_, 0);
  // Mode 1 swaps left and right, 2 swaps top and bottom, 3 does both: the last pixel, 8, comes
  // first.
  kaDraw::BltObjectMirrored(0, 0, 1, pic_, 0, 0, 4, 2);
  EXPECT_EQ(RowOf(0), "4321............");
  kaDraw::BltObjectMirrored(0, 2, 2, pic_, 0, 0, 4, 2);
  EXPECT_EQ(RowOf(2), "5678............");
  EXPECT_EQ(RowOf(3), "1234............");
  kaDraw::BltObjectMirrored(0, 4, 3, pic_, 0, 0, 4, 2);
  EXPECT_EQ(RowOf(4), "8765............");
  EXPECT_EQ(RowOf(5), "4321............");
}

TEST_P(Blits, FillRectColorSortsCornersAndIncludesThem) {
  // Drawing reads the colour through a pointer, so the variable must outlive the call.
  static int32_t color;
  color = 0xFF0000;  // blue
  kaDraw::PrimitiveColorRef = &color;
  kaDraw::SetClip(0, 0, 16, 2);
  // The corners (5, 3) and (3, 0) become columns 3 to 5 and rows 0 to 3, both ends included; the
  // clip then leaves rows 0 and 1.
  EXPECT_EQ(kaDraw::FillRectColor(5, 3, 3, 0), 1);
  const uint32_t blue = GetParam() == 16 ? 0x001Fu : 0x0000FFu;
  for (int x = 0; x < 16; ++x) {
    const bool in = x >= 3 && x <= 5;
    EXPECT_EQ(Back().GetRaw(x, 0) == blue, in) << x;
    EXPECT_EQ(Back().GetRaw(x, 1) == blue, in) << x;
  }
  EXPECT_EQ(RowOf(2), "................");
  // The pointer is global and would otherwise stay set for later tests.
  kaDraw::PrimitiveColorRef = nullptr;
}

TEST_P(Blits, RowBlocksRepeatTheFirstRowOfEachBlock) {
  const int32_t tall = kaDraw::CreateObject(1, 4, 1);
  for (int y = 0; y < 4; ++y) Obj(tall).PutRaw(0, y, uint32_t(y + 1));
  kaDraw::SetObjectKey(tall, 0);
  kaDraw::DrawRowBlocks(0, 0, 2, tall, 0, 0, 1, 4);
  kaDraw::DrawRowBlocks(1, 0, 0, tall, 0, 0, 1, 4);  // no rows per block: every row
  // The first character is the column with blocks of two rows (1, 1, 3, 3), the second the plain
  // one (1, 2, 3, 4).
  const char* want[4] = {"11", "12", "33", "34"};
  for (int y = 0; y < 4; ++y) EXPECT_EQ(RowOf(y).substr(0, 2), want[y]) << y;
}

TEST_P(Blits, WaveLinesShiftRowsAndAlternateTheSign) {
  // With no time passing, the wave's angle depends on the row alone.
  kaSystem::frameDelta = 0;
  kaDraw::SetObjectKey(pic_, 0);
  // Period 0: row r itself is the angle; amplitude 2: rows 0, 1 shift 2, 1.
  kaDraw::DrawWaveLines(4, 0, 2, 0, 0, pic_, 0, 0, 4, 2, 0);
  EXPECT_EQ(RowOf(0), "......1234......");
  EXPECT_EQ(RowOf(1), ".....5678.......");
  // The last argument turns on the alternating sign, starting with minus: the first row moves from
  // 4 to 2, the second still to 5.
  kaDraw::DrawWaveLines(4, 3, 2, 0, 0, pic_, 0, 0, 4, 2, 1);
  EXPECT_EQ(RowOf(3), "..1234..........");
  EXPECT_EQ(RowOf(4), ".....5678.......");
}

INSTANTIATE_TEST_SUITE_P(Depths, Blits, ::testing::Values(16, 32));

namespace {
class PixelCopies : public ScreenFixture {};
}  // namespace

TEST_F(PixelCopies, ThirtyTwoBitMergeAndOpaqueCopy) {
  ASSERT_EQ(Start(8, 8, 32), 1);
  kaDraw::Textures.alphaFormat = host::PixelFormat::A8R8G8B8;
  const int32_t src = kaDraw::CreateObject(4, 1, 1), dst = kaDraw::CreateObject(4, 1, 1);
  // Covers full alpha, a colour with alpha 0, an all-zero pixel and about half alpha.
  const uint32_t s[4] = {0xFF102030, 0x00405060, 0, 0x80FF0000};
  for (int x = 0; x < 4; ++x) {
    Obj(src).PutRaw(x, 0, s[x]);
    // The destination's alpha, 0x77, differs from those of the source, so a result shows whose
    // alpha was kept.
    Obj(dst).PutRaw(x, 0, 0x77010203);
  }
  kaDraw::MergeObjectAlpha32(dst, 0, 0, src, 0, 0, 4, 1);
  EXPECT_EQ(Obj(dst).GetRaw(0, 0), 0x77102030u);  // alpha 255: source colour, own alpha
  EXPECT_EQ(Obj(dst).GetRaw(1, 0), 0x77010203u);  // alpha 0: destination colour
  EXPECT_EQ(Obj(dst).GetRaw(2, 0), 0x77010203u);  // source 0: untouched
  // red 0.50196 × 255 + 0.49804 × 1 = 128.5 → 128; green 0.49804 × 2 → 0; blue 0.49804 × 3 → 1
  EXPECT_EQ(Obj(dst).GetRaw(3, 0), 0x77800001u);
  for (int x = 0; x < 4; ++x) Obj(src).PutRaw(x, 0, x == 1 ? 1 : 0);
  kaDraw::CopyObjectOpaque32(dst, 0, 0, src, 0, 0, 4, 1);
  EXPECT_EQ(Obj(dst).GetRaw(1, 0), 0xFF000001u);
  // A source pixel of 0 is skipped, so the result of the merge above is still there.
  EXPECT_EQ(Obj(dst).GetRaw(0, 0), 0x77102030u);
  // A rectangle past both objects and a free slot touch nothing.
  kaDraw::CopyObjectOpaque32(dst, 0, 0, src, 0, 0, 400, 400);
  kaDraw::CopyObjectOpaque32(dst, 0, 0, 900, 0, 0, 4, 1);
}

TEST_F(PixelCopies, SixteenBitMarksAndOpaqueCopy) {
  ASSERT_EQ(Start(8, 8, 16), 1);
  kaDraw::Textures.alphaFormat = host::PixelFormat::A1R5G5B5;
  const int32_t src = kaDraw::CreateObject(3, 1, 1), dst = kaDraw::CreateObject(3, 1, 1);
  Obj(src).PutRaw(0, 0, 0x8000);
  Obj(src).PutRaw(1, 0, 0x7FFF);
  for (int x = 0; x < 3; ++x) Obj(dst).PutRaw(x, 0, 0x1234);
  kaDraw::MergeObjectAlpha16(dst, 0, 0, src, 0, 0, 3, 1);
  // A source pixel with the top bit set marks the destination 0xFFFF; one without it, even with
  // all colour bits set, changes nothing.
  EXPECT_EQ(Obj(dst).GetRaw(0, 0), 0xFFFFu);
  EXPECT_EQ(Obj(dst).GetRaw(1, 0), 0x1234u);
  // 5-6-5 pure red, green, blue become 1-5-5-5 with the alpha bit.
  Obj(src).PutRaw(0, 0, 0xF800);
  Obj(src).PutRaw(1, 0, 0x07E0);
  Obj(src).PutRaw(2, 0, 0x001F);
  kaDraw::CopyObjectOpaque16(dst, 0, 0, src, 0, 0, 3, 1);
  EXPECT_EQ(Obj(dst).GetRaw(0, 0), 0xFC00u);
  // Green loses its lowest bit: 63 becomes 31, 31 << 5 is 0x03E0, and the alpha bit 0x8000 makes
  // it 0x83E0.
  EXPECT_EQ(Obj(dst).GetRaw(1, 0), 0x83E0u);
  EXPECT_EQ(Obj(dst).GetRaw(2, 0), 0x801Fu);
}
