/*
 * Feeds small PNGs to LoadPngBitmap and compares the bitmap's depth, stride, palette and pixel
 * bytes with values worked out by hand. A PngSpec describes each good picture, MakePng encodes it,
 * Put writes the bytes to a temporary file, and the loader reads that file back by its path.
 * Damaged byte strings take the same route through Put and must give an empty result.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "runtime/platform/png_loader.h"
#include "host/core/gcc12_string_warning.h"
#include "tests/support/fixtures.h"
#include "tests/support/pictures.h"

using velk_test::MakePng;
using velk_test::PngSpec;

namespace {

VELK_GCC12_STRING_WARNING_OFF  // std::string below: GCC 12 false -Wrestrict
class PngLoader : public ::testing::Test {
 protected:
  // The counter gives each call its own file name, so a test can write several pictures without
  // overwriting one. With marked set, a single 'Q' goes in front of the PNG signature.
  std::string Put(const std::vector<uint8_t>& bytes, bool marked = false) {
    const std::string name = dir_ / ("p" + std::to_string(++count_) + ".png");
    std::vector<uint8_t> b = bytes;
    if (marked) b.insert(b.begin(), 'Q');
    velk_test::WriteBytes(name, b);
    return name;
  }
  velktest::TempDir dir_;
  int count_ = 0;
};
VELK_GCC12_STRING_WARNING_ON

PngSpec Rgb3x2() {
  // The samples 1 to 18 are all different, so a swapped channel, pixel or row shows up in the byte
  // comparison.
  PngSpec s;
  s.width = 3;
  s.height = 2;
  s.colorType = 2;
  s.rows = {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16, 17, 18}};
  return s;
}

}  // namespace

TEST_F(PngLoader, RgbGivesBottomUp24BitRowsAndTheMarkChangesNothing) {
  for (bool marked : {false, true}) {
    SCOPED_TRACE(marked);
    auto dib = LoadPngBitmap(Put(MakePng(Rgb3x2()), marked));
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->bitCount, 24);
    // Three pixels of 3 bytes make 9, padded to a multiple of 4: 12 bytes a row, 24 for both rows.
    EXPECT_EQ(dib->stride, 12);
    EXPECT_TRUE(dib->bottomUp);
    ASSERT_EQ(dib->bits.size(), 24u);
    // First memory row is the PNG's bottom row, bytes blue, green, red.
    const std::vector<uint8_t> want{12, 11, 10, 15, 14, 13, 18, 17, 16, 0, 0, 0,
                                    3,  2,  1,  6,  5,  4,  9,  8,  7,  0, 0, 0};
    EXPECT_EQ(dib->bits, want);
    EXPECT_TRUE(dib->palette.empty());
  }
}

TEST_F(PngLoader, BitDepthsAndPalettes) {
  {  // 2-bit palette, odd width: 4-bit bitmap, 16 entries, 4 to 15 black
    PngSpec s;
    s.width = 5; s.height = 1; s.colorType = 3; s.bitDepth = 2;
    s.palette = {0x112233, 0x445566, 0x778899, 0xAABBCC};
    s.rows = {{0b00011011, 0b10000000}};  // 0 1 2 3 | 2
    auto d = LoadPngBitmap(Put(MakePng(s)));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->bitCount, 4);
    ASSERT_EQ(d->palette.size(), 16u);
    EXPECT_EQ(d->palette[3], 0xAABBCCu);
    for (int i = 4; i < 16; ++i) EXPECT_EQ(d->palette[i], 0u);
    EXPECT_EQ(d->stride, 4);
    // Two pixels share a byte, the left one in the high four bits: indices 0 1, 2 3 and 2 give
    // 0x01, 0x23 and 0x20, the odd last pixel leaving its low half zero.
    EXPECT_EQ(d->bits[0], 0x01);
    EXPECT_EQ(d->bits[1], 0x23);
    EXPECT_EQ(d->bits[2], 0x20);
    EXPECT_EQ(d->PixelArgb(4, 0), 0x778899u);
  }
  {  // 2-bit grey: ramp in steps of 85
    PngSpec s;
    s.width = 4; s.height = 1; s.colorType = 0; s.bitDepth = 2;
    s.rows = {{0b00011011}};
    auto d = LoadPngBitmap(Put(MakePng(s)));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->bitCount, 4);
    // The largest 2-bit value is 3 and 255 / 3 is 85, or 0x55, so grey 2 becomes 0xAA and grey 3
    // becomes 0xFF.
    EXPECT_EQ(d->palette[1], 0x555555u);
    EXPECT_EQ(d->palette[3], 0xFFFFFFu);
    EXPECT_EQ(d->palette[4], 0u);
    EXPECT_EQ(d->PixelArgb(2, 0), 0xAAAAAAu);
  }
  {  // 16-bit grey: 8-bit with a 256-step ramp
    PngSpec s;
    s.width = 2; s.height = 1; s.colorType = 0; s.bitDepth = 16;
    // PNG stores 16-bit samples high byte first; 0x1234 is reduced to its high byte, 0x12.
    s.rows = {{0x12, 0x34, 0xFF, 0xFF}};
    auto d = LoadPngBitmap(Put(MakePng(s)));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->bitCount, 8);
    ASSERT_EQ(d->palette.size(), 256u);
    EXPECT_EQ(d->palette[0x80], 0x808080u);
    EXPECT_EQ(d->bits[0], 0x12);
    EXPECT_EQ(d->bits[1], 0xFF);
  }
  {  // 16-bit RGB: 24-bit
    PngSpec s;
    s.width = 1; s.height = 1; s.colorType = 2; s.bitDepth = 16;
    s.rows = {{0xAA, 0, 0xBB, 0, 0xCC, 0}};
    auto d = LoadPngBitmap(Put(MakePng(s)));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->bitCount, 24);
    EXPECT_EQ(d->PixelArgb(0, 0), 0xAABBCCu);
  }
  {  // RGBA: 32-bit with alpha
    PngSpec s;
    s.width = 1; s.height = 1; s.colorType = 6;
    s.rows = {{0x10, 0x20, 0x30, 0x80}};
    auto d = LoadPngBitmap(Put(MakePng(s)));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->bitCount, 32);
    EXPECT_EQ(d->PixelArgb(0, 0), 0x80102030u);
  }
  {  // grey with alpha: widened to a 32-bit colour picture, alpha kept
    PngSpec s;
    s.width = 3; s.height = 1; s.colorType = 4;
    // Samples come as grey then alpha; 0x40, 0xFF repeats the grey in all three colours and reads
    // back as 0xFF404040.
    s.rows = {{0x40, 0xFF, 0x80, 0x00, 0xC0, 0x7F}};
    auto d = LoadPngBitmap(Put(MakePng(s)));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->bitCount, 32);
    EXPECT_EQ(d->stride, 12);
    EXPECT_EQ(d->PixelArgb(0, 0), 0xFF404040u);
    EXPECT_EQ(d->PixelArgb(1, 0), 0x00808080u);
    EXPECT_EQ(d->PixelArgb(2, 0), 0x7FC0C0C0u);
  }
  {  // 1-bit grey
    PngSpec s;
    s.width = 3; s.height = 1; s.colorType = 0; s.bitDepth = 1;
    s.rows = {{0b10100000}};
    auto d = LoadPngBitmap(Put(MakePng(s)));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->bitCount, 1);
    ASSERT_EQ(d->palette.size(), 2u);
    EXPECT_EQ(d->PixelArgb(0, 0), 0xFFFFFFu);
    EXPECT_EQ(d->PixelArgb(1, 0), 0u);
  }
}

TEST_F(PngLoader, DamagedFilesGiveNothing) {
  const auto good = MakePng(Rgb3x2());
  std::vector<std::vector<uint8_t>> bad = {
      {},
      {'Q'},
      std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2),  // truncated
      std::vector<uint8_t>(good.begin(), good.begin() + 8),                // signature only
  };
  auto crc = good;
  // The signature takes 8 bytes, then length 4, type 4 and data 13, so the CRC fills bytes 29 to
  // 32.
  crc[30] ^= 0xFF;  // IHDR CRC broken
  bad.push_back(crc);
  auto huge = good;
  // Byte 16 is the high byte of the big-endian width, turning 3 into 0x7F000003.
  huge[16] = 0x7F;  // width 2^30-ish
  bad.push_back(huge);
  for (size_t i = 0; i < bad.size(); ++i) EXPECT_FALSE(LoadPngBitmap(Put(bad[i]))) << i;
  EXPECT_FALSE(LoadPngBitmap(dir_ / "no-such-file.png"));
}
