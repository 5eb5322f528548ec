/*
 * Feeds the bitmap decoder small files built in memory by MakeBmp and checks the pixels or the
 * refusal that comes back. One picture is written in each supported depth, row order and
 * compression and must decode to the same colours. A valid file is then damaged one field at a
 * time, alongside specs that are wrong from the start, and all must be refused. Run-length data
 * that overshoots the picture is the exception: it decodes, with the excess dropped.
 */
#include <gtest/gtest.h>

#include "host/video/dib.h"
#include "tests/support/pictures.h"

using velk_test::BmpSpec;
using velk_test::MakeBmp;

namespace {

host::Dib Decode(const std::vector<uint8_t>& f) {
  host::Dib d;
  std::string why;
  // EXPECT rather than ASSERT, as a fatal assertion cannot be used in a function that returns a
  // value; after a failure the caller still gets d.
  EXPECT_TRUE(host::DecodeBmp(f.data(), f.size(), &d, &why)) << why;
  return d;
}

}  // namespace

// Every supported layout of a 2 x 2 picture red green / blue white, read back
// top row first.
TEST(Bmp, DecodesEveryLayout) {
  const uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF;
  std::vector<uint32_t> pal{R, G, B, W};
  struct Case {
    const char* name;
    BmpSpec desc;
  };
  std::vector<Case> cases;
  {  // 24 bit bottom-up
    BmpSpec s; s.width = 2; s.height = 2; s.bitCount = 24;
    // Bottom row first, each pixel as blue, green, red. Two pixels take 6 bytes and rows are
    // padded to a multiple of 4, hence two zeros after each row.
    s.pixels = {0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0};
    cases.push_back({"24 bottom-up", s});
  }
  {  // 32 bit top-down
    // The negative height marks the first stored row as the top one, so red and green come first
    // here.
    BmpSpec s; s.width = 2; s.height = -2; s.bitCount = 32;
    s.pixels = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
    cases.push_back({"32 top-down", s});
  }
  {  // 8 bit palette
    BmpSpec s; s.width = 2; s.height = 2; s.bitCount = 8; s.palette = pal;
    s.pixels = {2, 3, 0, 0, 0, 1, 0, 0};
    cases.push_back({"8", s});
  }
  {  // 4 bit palette
    BmpSpec s; s.width = 2; s.height = 2; s.bitCount = 4; s.palette = pal;
    // The high nibble is the left pixel: 0x23 is blue then white.
    s.pixels = {0x23, 0, 0, 0, 0x01, 0, 0, 0};
    cases.push_back({"4", s});
  }
  {  // 1 bit, two colours: red / white rows
    BmpSpec s; s.width = 2; s.height = 2; s.bitCount = 1; s.palette = {R, W};
    // The highest bit is the left pixel: 0x40 starts with bits 01, red then white, for the bottom
    // row; 0x80 gives white then red for the top. This differs from the other cases, so it has its
    // own expectations below.
    s.pixels = {0x40, 0, 0, 0, 0x80, 0, 0, 0};  // bottom: W? see expectations
    cases.push_back({"1", s});
  }
  {  // 16 bit 5-5-5
    BmpSpec s; s.width = 2; s.height = 2; s.bitCount = 16;
    // Words are 0x001F, 0x7FFF, 0x7C00 and 0x03E0. A full 5-bit channel of 31 must widen to 255,
    // not 248, to match.
    s.pixels = {0x1F, 0x00, 0xFF, 0x7F, 0x00, 0x7C, 0xE0, 0x03};
    cases.push_back({"16 555", s});
  }
  {  // 16 bit 5-6-5 bit fields
    BmpSpec s; s.width = 2; s.height = 2; s.bitCount = 16; s.compression = 3;
    // Without these masks 0xF800 would be read as 5-5-5 and come out as a red of 30 out of 31.
    s.masks = {0xF800, 0x07E0, 0x001F};
    s.pixels = {0x1F, 0x00, 0xFF, 0xFF, 0x00, 0xF8, 0xE0, 0x07};
    cases.push_back({"16 565", s});
  }
  {  // RLE8: bottom row run of blue, white; top row red green (absolute)
    BmpSpec s; s.width = 2; s.height = 2; s.bitCount = 8; s.compression = 1; s.palette = pal;
    // Pairs of count and index: one pixel of 2, one of 3, then 0,0 ends the row; one of 0, one of
    // 1, and 0,1 ends the picture.
    s.pixels = {1, 2, 1, 3, 0, 0, 1, 0, 1, 1, 0, 1};
    cases.push_back({"RLE8", s});
  }
  {  // RLE4
    BmpSpec s; s.width = 2; s.height = 2; s.bitCount = 4; s.compression = 2; s.palette = pal;
    // A run of 2 alternates the two nibbles, so 0x23 gives index 2 and then 3.
    s.pixels = {2, 0x23, 0, 0, 2, 0x01, 0, 1};
    cases.push_back({"RLE4", s});
  }
  {  // core header, 8 bit with RGB triples
    BmpSpec s; s.width = 2; s.height = 2; s.bitCount = 8; s.headerSize = 12; s.palette = pal;
    s.pixels = {2, 3, 0, 0, 0, 1, 0, 0};
    cases.push_back({"core 8", s});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::Dib d = Decode(MakeBmp(c.desc));
    ASSERT_EQ(d.width, 2);
    ASSERT_EQ(d.height, 2);
    if (std::string(c.name) == "1") {
      EXPECT_EQ(d.PixelArgb(0, 0) & 0xFFFFFF, W);
      EXPECT_EQ(d.PixelArgb(1, 0) & 0xFFFFFF, R);
      EXPECT_EQ(d.PixelArgb(0, 1) & 0xFFFFFF, R);
      EXPECT_EQ(d.PixelArgb(1, 1) & 0xFFFFFF, W);
      continue;
    }
    // The mask drops the top byte, so alpha is not compared.
    EXPECT_EQ(d.PixelArgb(0, 0) & 0xFFFFFF, R);
    EXPECT_EQ(d.PixelArgb(1, 0) & 0xFFFFFF, G);
    EXPECT_EQ(d.PixelArgb(0, 1) & 0xFFFFFF, B);
    EXPECT_EQ(d.PixelArgb(1, 1) & 0xFFFFFF, W);
  }
}

TEST(Bmp, RefusesFilesWhoseSizesDoNotAddUp) {
  BmpSpec ok;
  ok.width = 4; ok.height = 4; ok.bitCount = 24;
  // Four pixels of 3 bytes make 12 per row, already a multiple of 4, so 48 bytes are exactly
  // enough and removing one must fail.
  ok.pixels.assign(48, 0x11);
  auto good = MakeBmp(ok);
  host::Dib d;
  ASSERT_TRUE(host::DecodeBmp(good.data(), good.size(), &d));

  struct Case { const char* name; std::vector<uint8_t> bytes; };
  std::vector<Case> cases;
  cases.push_back({"truncated pixels", std::vector<uint8_t>(good.begin(), good.end() - 1)});
  cases.push_back({"headers only", std::vector<uint8_t>(good.begin(), good.begin() + 20)});
  // Bytes 18 to 21 hold the width, low byte first: this makes it 0x7FFFFFFF, where computing a
  // row's size in 32 bits would overflow.
  auto huge = good; huge[18] = 0xFF; huge[19] = 0xFF; huge[20] = 0xFF; huge[21] = 0x7F;
  cases.push_back({"huge width", huge});
  auto zero = good; zero[22] = zero[23] = zero[24] = zero[25] = 0;
  cases.push_back({"zero height", zero});
  auto off = good; off[10] = 0xFF; off[11] = 0xFF;
  cases.push_back({"bits beyond file", off});
  auto hdr = good; hdr[14] = 0xFF; hdr[15] = 0xFF;
  cases.push_back({"header beyond file", hdr});
  auto bad = good; bad[0] = 'X';
  cases.push_back({"no signature", bad});
  BmpSpec pal; pal.width = 2; pal.height = 2; pal.bitCount = 8; pal.palette = {1, 2};
  pal.pixels = {0, 1, 0, 0, 1, 0, 0, 0};
  auto palFile = MakeBmp(pal);
  palFile[46] = 0; palFile[47] = 1;  // biClrUsed 256, more than the file holds
  // Keeps both headers and two palette entries of 4 bytes, 62 bytes in all, and no pixels.
  palFile.resize(14 + 40 + 8);
  cases.push_back({"palette and pixels cut off", palFile});
  BmpSpec rle; rle.width = 2; rle.height = 2; rle.bitCount = 8; rle.compression = 1;
  rle.palette = {1, 2}; rle.pixels = {0, 40, 1};  // absolute run of 40 with 1 byte
  cases.push_back({"short RLE run", MakeBmp(rle)});
  BmpSpec bits; bits.width = 2; bits.height = 2; bits.bitCount = 24; bits.compression = 7;
  bits.pixels.assign(16, 0);
  cases.push_back({"unknown compression", MakeBmp(bits)});
  for (const Case& c : cases) {
    host::Dib out;
    EXPECT_FALSE(host::DecodeBmp(c.bytes.data(), c.bytes.size(), &out)) << c.name;
  }
}

TEST(Bmp, RleRunsPastTheRowAreCutNotWritten) {
  BmpSpec s; s.width = 2; s.height = 2; s.bitCount = 8; s.compression = 1;
  s.palette = {0x000000, 0x123456};
  // A run of 200 pixels on a 2-pixel row, then a delta far outside.
  s.pixels = {200, 1, 0, 2, 100, 100, 0, 1};
  host::Dib d = Decode(MakeBmp(s));
  EXPECT_EQ(d.PixelArgb(0, 1) & 0xFFFFFF, 0x123456u);
  EXPECT_EQ(d.PixelArgb(1, 1) & 0xFFFFFF, 0x123456u);
  // The 198 surplus pixels must not spill into the next row, which is the top one since rows are
  // stored bottom up.
  EXPECT_EQ(d.PixelArgb(0, 0) & 0xFFFFFF, 0u);
}
