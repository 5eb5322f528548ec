/*
 * Checks where the alpha of a loaded texture comes from: the blue channel of a companion mask, the
 * picture's own alpha channel, or a key colour. The tests start a screen with one alpha format,
 * write tiny generated pictures, load them by name and read raw texels back from the returned
 * slot. The key pixel is shared state packed in the screen's format, so it has to be set after the
 * screen starts and before the call that uses it.
 */
#include <gtest/gtest.h>

#include "tests/support/pictures.h"
#include "test_d3d_fixture.h"

namespace {

using host::PixelFormat;
using velk_test::D3dFixture;

// A 2 × 2 RGB picture: red, green / blue, black.
std::vector<uint8_t> RgbPng() {
  velk_test::PngSpec s;
  s.width = s.height = 2;
  s.colorType = 2;
  s.rows = {{255, 0, 0, 0, 255, 0}, {0, 0, 255, 0, 0, 0}};
  return velk_test::MakePng(s);
}

// A 2 × 2 mask whose blue channel is 0x00, 0x40 / 0x80, 0xFF.
std::vector<uint8_t> MaskPng(int32_t w = 2, int32_t h = 2) {
  velk_test::PngSpec s;
  s.width = w;
  s.height = h;
  s.colorType = 2;
  const uint8_t blues[4] = {0x00, 0x40, 0x80, 0xFF};
  for (int32_t y = 0; y < h; ++y) {
    std::vector<uint8_t> row(size_t(w) * 3, 0);
    // Offset 2 of each RGB triple is blue; red and green stay 0. The index wraps, so a 3 × 2 mask
    // has the rows 0x00, 0x40, 0x80 and 0x80, 0xFF, 0x00.
    for (int32_t x = 0; x < w; ++x) row[size_t(x) * 3 + 2] = blues[(y * 2 + x) % 4];
    s.rows.push_back(row);
  }
  return velk_test::MakePng(s);
}

// A 2 × 1 RGBA picture: red with alpha 0x30, then blue with alpha 0xFF.
std::vector<uint8_t> RgbaPng() {
  velk_test::PngSpec s;
  s.width = 2;
  s.height = 1;
  s.colorType = 6;
  s.rows = {{255, 0, 0, 0x30, 0, 0, 255, 0xFF}};
  return velk_test::MakePng(s);
}

class TextureLoad : public D3dFixture {
 protected:
  // A screen whose alpha texture format has `bits` bits.
  void StartWith(int32_t bits) {
    // The device offers a single format, which fixes the layout of the raw values read later. Any
    // bit count other than 16 selects A8R8G8B8.
    UseDevices({Device(false, {bits == 16 ? PixelFormat::A1R5G5B5 : PixelFormat::A8R8G8B8})});
    ASSERT_EQ(Start(32, 32, bits), 1);
  }
};

TEST_F(TextureLoad, CompanionBlueBecomesAlphaAndTheMaskIsFreed) {
  StartWith(32);
  Write("bg.png", RgbPng());
  // The companion's name is the picture's full name plus "a.png", so bg.png pairs with
  // bg.pnga.png.
  Write("bg.pnga.png", MaskPng());
  int32_t hasAlpha = -1;
  const int32_t slot = ka4D::LoadTextureWithMask("bg.png", &hasAlpha);
  ASSERT_GT(slot, 0);
  EXPECT_EQ(hasAlpha, 1);
  EXPECT_TRUE(kaDraw::Textures.useAlphaFormat);
  const host::Surface& t = Obj(slot);
  EXPECT_EQ(t.Format(), PixelFormat::A8R8G8B8);
  EXPECT_EQ(t.GetRaw(0, 0), 0x00FF0000u);
  // The mask's blue goes unscaled into the top byte: green 0x00FF00 under blue 0x40 gives
  // 0x4000FF00.
  EXPECT_EQ(t.GetRaw(1, 0), 0x4000FF00u);
  EXPECT_EQ(t.GetRaw(0, 1), 0x800000FFu);
  EXPECT_EQ(t.GetRaw(1, 1), 0xFF000000u);
  // The mask took the lower slot and is gone again.
  EXPECT_LT(kaDraw::kFirstFreeSlot, slot);
  EXPECT_EQ(kaDraw::DrawObjectTable[size_t(slot - 1)].name[0], 0);
}

TEST_F(TextureLoad, SixteenBitCompanionGivesFullOpacityForAnyBlue) {
  StartWith(16);
  Write("bg.png", RgbPng());
  Write("bg.pnga.png", MaskPng());
  int32_t hasAlpha = -1;
  const int32_t slot = ka4D::LoadTextureWithMask("bg.png", &hasAlpha);
  ASSERT_GT(slot, 0);
  EXPECT_EQ(hasAlpha, 1);
  const host::Surface& t = Obj(slot);
  EXPECT_EQ(t.Format(), PixelFormat::A1R5G5B5);
  EXPECT_EQ(t.GetRaw(0, 0) & 0x8000u, 0u);
  // With a single alpha bit, blue 0x40 already counts as opaque; a cut at half intensity would
  // have cleared it.
  EXPECT_EQ(t.GetRaw(1, 0) & 0x8000u, 0x8000u);
  EXPECT_EQ(t.GetRaw(1, 1), 0x8000u);
}

TEST_F(TextureLoad, PictureAlphaStaysOnlyInThirtyTwoBitTextures) {
  StartWith(32);
  Write("a.png", RgbaPng());
  int32_t hasAlpha = -1;
  int32_t slot = ka4D::LoadTextureWithMask("a.png", &hasAlpha);
  ASSERT_GT(slot, 0);
  EXPECT_EQ(hasAlpha, 1);
  // The top byte is the picture's own alpha, with no companion involved.
  EXPECT_EQ(Obj(slot).GetRaw(0, 0) >> 24, 0x30u);

  Restart();
  StartWith(16);
  Write("a.png", RgbaPng());
  slot = ka4D::LoadTextureWithMask("a.png", &hasAlpha);
  ASSERT_GT(slot, 0);
  EXPECT_EQ(hasAlpha, 0);
  // Colour-key alpha: neither texel is black, so both are opaque.
  EXPECT_EQ(Obj(slot).GetRaw(0, 0) & 0x8000u, 0x8000u);
  EXPECT_EQ(Obj(slot).GetRaw(1, 0) & 0x8000u, 0x8000u);
}

TEST_F(TextureLoad, WithoutCompanionTheKeyColourBecomesTransparent) {
  StartWith(32);
  Write("p.bmp", velk_test::MakeBmp24(2, 1, {0xFF00FF, 0x102030}));
  ka4D::ColorKeyToPixel(1, 0, 1);
  EXPECT_EQ(ka4D::TextureKeyPixel, 0xFF00FFu);
  int32_t hasAlpha = -1;
  const int32_t slot = ka4D::LoadTextureWithMask("p.bmp", &hasAlpha);
  ASSERT_GT(slot, 0);
  EXPECT_EQ(hasAlpha, 0);
  // Only the alpha byte is cleared; the key texel keeps its colour bits.
  EXPECT_EQ(Obj(slot).GetRaw(0, 0), 0x00FF00FFu);
  EXPECT_EQ(Obj(slot).GetRaw(1, 0), 0xFF102030u);
  // A later key rewrites every texel's alpha, whatever it had.
  ka4D::ColorKeyToPixel(16.0f / 255, 32.0f / 255, 48.0f / 255);
  // The three fractions scale back to 0x10, 0x20 and 0x30, so the key is now the second texel's
  // colour and the two texels swap opacity.
  EXPECT_EQ(ka4D::ApplyColorKeyAlpha(slot), 1);
  EXPECT_EQ(Obj(slot).GetRaw(0, 0), 0xFFFF00FFu);
  EXPECT_EQ(Obj(slot).GetRaw(1, 0), 0x00102030u);
  // The texture's own top-left colour as the key.
  ASSERT_TRUE(ka4D::KeyFromTopLeftTexel(slot));
  // The texel reads 0xFFFF00FF at this point, so the key is taken without the alpha byte.
  EXPECT_EQ(ka4D::TextureKeyPixel, 0xFF00FFu);
}

TEST_F(TextureLoad, SixteenBitKeyPixelAndTopLeftKeyMatchExactly) {
  StartWith(16);
  ka4D::ColorKeyToPixel(1, 0, 0);
  EXPECT_EQ(ka4D::TextureKeyPixel, 0x7C00u);
  ka4D::ColorKeyToPixel(0, 0.5f, 1);
  // Half of 31 is 15.5, which is cut to 15 rather than rounded to 16.
  EXPECT_EQ(ka4D::TextureKeyPixel, (15u << 5) | 31u);
  Write("p.bmp", velk_test::MakeBmp24(2, 1, {0x7B4A29, 0x102030}));
  int32_t hasAlpha = -1;
  const int32_t slot = ka4D::LoadTextureWithMask("p.bmp", &hasAlpha);
  ASSERT_GT(slot, 0);
  // Taking the key from the stored texel makes it match however the loader reduced 0x7B4A29 to
  // five bits per channel.
  ASSERT_TRUE(ka4D::KeyFromTopLeftTexel(slot));
  ASSERT_EQ(ka4D::ApplyColorKeyAlpha(slot), 1);
  EXPECT_EQ(Obj(slot).GetRaw(0, 0) & 0x8000u, 0u);
  EXPECT_EQ(Obj(slot).GetRaw(1, 0) & 0x8000u, 0x8000u);
}

TEST_F(TextureLoad, MismatchedCompanionLeavesTheTextureAsLoaded) {
  StartWith(32);
  Write("bg.png", RgbPng());
  Write("bg.pnga.png", MaskPng(3, 2));
  int32_t hasAlpha = -1;
  const int32_t slot = ka4D::LoadTextureWithMask("bg.png", &hasAlpha);
  ASSERT_GT(slot, 0);
  EXPECT_EQ(hasAlpha, 1);
  // The flag is still 1 although the 3 × 2 mask does not fit the 2 × 2 picture. Only the colour
  // bits are compared, so the test leaves the alpha value open.
  EXPECT_EQ(Obj(slot).GetRaw(0, 0) & 0xFFFFFFu, 0xFF0000u);
  // Nothing is left locked.
  EXPECT_FALSE(Obj(slot).IsLocked());
}

TEST_F(TextureLoad, SlotsThatHoldNoTextureChangeNothing) {
  StartWith(32);
  int32_t hasAlpha = -1;
  EXPECT_EQ(ka4D::LoadTextureWithMask("missing.png", &hasAlpha), 0);
  EXPECT_EQ(hasAlpha, 0);
  BoxTexts();
  // Slot 0 is also what a failed load returns, so passing that result straight on must change
  // nothing.
  for (int32_t slot : {0, -1, 5, kaDraw::kObjectCount, 100000}) {
    EXPECT_EQ(ka4D::ApplyColorKeyAlpha(slot), 0) << slot;
    EXPECT_EQ(ka4D::MergeAlphaMask(slot, 4), 0) << slot;
    EXPECT_FALSE(ka4D::KeyFromTopLeftTexel(slot));
  }
  // A texture that cannot be locked keeps its alpha.
  Write("p.bmp", velk_test::MakeBmp24(1, 1, {0x102030}));
  const int32_t slot = ka4D::LoadTextureWithMask("p.bmp", &hasAlpha);
  ASSERT_GT(slot, 0);
  const uint32_t before = Obj(slot).GetRaw(0, 0);
  Obj(slot).MarkLost();
  // The key equals the texel's colour, so a rewrite that did go through would set its alpha to 0.
  ka4D::ColorKeyToPixel(16.0f / 255, 32.0f / 255, 48.0f / 255);
  EXPECT_EQ(ka4D::ApplyColorKeyAlpha(slot), 0);
  EXPECT_EQ(Obj(slot).GetRaw(0, 0), before);
}

}  // namespace
