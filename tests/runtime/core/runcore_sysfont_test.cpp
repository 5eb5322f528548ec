// The built-in font sheet: layout, colours and the box of code 127.
#include <gtest/gtest.h>

#include "runtime/platform/sysfont.h"

namespace {

// Colour of sheet pixel (x, y), y from the top.
uint32_t At(const host::Dib& d, int x, int y) {
  const uint8_t i = d.bits[static_cast<size_t>(d.height - 1 - y) * static_cast<size_t>(d.stride) + static_cast<size_t>(x)];
  return d.palette.at(i);
}

int GlyphPixels(const host::Dib& d, int code) {
  const int ox = (code - 32) % 16 * 8, oy = (code - 32) / 16 * 8;
  int n = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) n += At(d, ox + x, oy + y) == kSysFontGlyph;
  return n;
}

TEST(SysFont, SheetLayoutAndColours) {
  const host::Dib d = SysFontSheet();
  EXPECT_EQ(d.width, 128);
  EXPECT_EQ(d.height, 48);
  EXPECT_EQ(d.bitCount, 8);
  EXPECT_EQ(GlyphPixels(d, ' '), 0);
  // Space: background with a lighter top row and a darker bottom row.
  EXPECT_EQ(At(d, 3, 0), kSysFontTopRow);
  EXPECT_EQ(At(d, 3, 3), kSysFontBackground);
  EXPECT_EQ(At(d, 3, 7), kSysFontBottomRow);
  for (int code = 33; code < 127; ++code) EXPECT_GT(GlyphPixels(d, code), 0) << "code " << code;
  // Distinct letters look distinct.
  EXPECT_NE(GlyphPixels(d, 'I'), GlyphPixels(d, 'W'));
  // Code 127 is the last cell: a light left column and an inset square.
  const int ox = 15 * 8, oy = 5 * 8;
  for (int y = 0; y < 8; ++y) EXPECT_EQ(At(d, ox, oy + y), kSysFontBoxLight) << y;
  EXPECT_EQ(At(d, ox + 2, oy + 1), kSysFontBottomRow);
  EXPECT_EQ(At(d, ox + 6, oy + 5), kSysFontBoxLight);
  EXPECT_EQ(At(d, ox + 4, oy + 3), kSysFontBackground);
}

TEST(SysFont, OnlyTheSheetIsAResource) {
  EXPECT_TRUE(RuntimeBitmapResource("SYSFONT").has_value());
  EXPECT_TRUE(RuntimeBitmapResource("sysfont").has_value());
  EXPECT_FALSE(RuntimeBitmapResource("MAIN").has_value());
  EXPECT_FALSE(RuntimeBitmapResource("").has_value());
}

}  // namespace
