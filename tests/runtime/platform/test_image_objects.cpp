/*
 * Runs the drawing object table through loading, creating, swapping and freeing pictures, and
 * checks what lands in a slot as well as the log lines and message boxes that come with it. Tests
 * start a small screen through the fixture, write picture files into its folder and then read
 * pixels back from the slot's surface. Slots below 4 are reserved, so the first picture of a fresh
 * screen gets number 4, and 0 is the failure result. Slot numbers in the expectations depend on
 * the order of the loads before them.
 */
#include <gtest/gtest.h>

#include "runtime/platform/sysfont.h"
#include "screen_fixture.h"
#include "tests/support/pictures.h"

using velk_test::ScreenFixture;

namespace {

class ImageObjects : public ScreenFixture {};

// Puts one extra byte before a picture file, so its signature starts at offset 1. The loader has
// to recognise such a file and read the same picture from it.
std::vector<uint8_t> Marked(std::vector<uint8_t> bytes) {
  bytes.insert(bytes.begin(), 'Q');
  return bytes;
}

// Builds a PNG of one flat colour. Colour type 2 is RGB without alpha, so each pixel is three
// bytes, red first: 0x102030 becomes 10 20 30.
std::vector<uint8_t> RgbPng(int w, int h, uint32_t rgb) {
  velk_test::PngSpec s;
  s.width = w;
  s.height = h;
  s.colorType = 2;
  for (int y = 0; y < h; ++y) {
    std::vector<uint8_t> row;
    for (int x = 0; x < w; ++x) {
      row.push_back(uint8_t(rgb >> 16));
      row.push_back(uint8_t(rgb >> 8));
      row.push_back(uint8_t(rgb));
    }
    s.rows.push_back(row);
  }
  return velk_test::MakePng(s);
}

}  // namespace

// The extension counts toward the limit: 26 letters plus ".bmp" make 30 and load, one letter more
// is refused with a message box. The refused load must leave the next slot, 5, unnamed.
TEST_F(ImageObjects, NameLengthLimitIsThirty) {
  ASSERT_EQ(Start(32, 32, 32), 1);
  const std::string thirty(26, 'a');  // + ".bmp" = 30
  Write(thirty + ".bmp", velk_test::MakeBmp24(1, 1, {0x123456}));
  EXPECT_EQ(kaDraw::LoadObject(thirty + ".bmp", 2), 4);
  EXPECT_EQ(kaDraw::LoadObject(thirty + "x.bmp", 2), 0);
  const auto boxes = BoxTexts();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "ファイル名またはリソース名が長すぎます。:" + thirty + "x.bmp");
  EXPECT_FALSE(kaDraw::DrawObjectTable[5].name[0]);
}

TEST_F(ImageObjects, FullTableRefusesThenReusesAFreedSlot) {
  ASSERT_EQ(Start(16, 16, 16), 1);
  // Fills the table from slot 4 to its end; the index check also proves that free slots are handed
  // out in rising order.
  for (int i = 4; i < kaDraw::kObjectCount; ++i) ASSERT_EQ(kaDraw::CreateObject(1, 1, 1), i);
  EXPECT_EQ(kaDraw::CreateObject(1, 1, 1), 0);
  Write("p.bmp", velk_test::MakeBmp24(1, 1, {0}));
  EXPECT_EQ(kaDraw::LoadObject("p.bmp", 2), 0);
  const auto boxes = BoxTexts();
  // CreateObject and LoadObject each raised a box for the full table.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], "オブジェクト数が多過ぎます");
  ClearReport();
  kaDraw::FreeObject(500);
  EXPECT_EQ(Report(), "FreeObject = No.500 / VRAM 64.000 MB / RAM 512.000 MB\n");
  ClearReport();
  kaDraw::FreeObject(500);  // already free: nothing logged
  kaDraw::FreeObject(5000);  // out of range: ignored
  kaDraw::FreeObject(-1);
  EXPECT_EQ(Report(), "");
  // The single hole in the full table is found again, wherever it lies.
  EXPECT_EQ(kaDraw::LoadObject("p.bmp", 2), 500);
}

TEST_F(ImageObjects, LoadPathsAndTheirLogLines) {
  ASSERT_EQ(Start(32, 32, 32), 1);
  const std::vector<uint32_t> px{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  Write("plain.bmp", velk_test::MakeBmp24(2, 2, px));
  Write("marked.bmp", Marked(velk_test::MakeBmp24(2, 2, px)));
  Write("pic.png", RgbPng(3, 2, 0x102030));
  Write("markedpng.png", Marked(RgbPng(3, 2, 0x102030)));
  // Has the BMP signature but ends inside the header, so it must fail as unreadable rather than as
  // an unknown format.
  Write("junk.bmp", {'B', 'M', 1, 2, 3});

  ClearReport();
  EXPECT_EQ(kaDraw::LoadObject("plain.bmp", 1), 4);
  EXPECT_EQ(Report(), "LoadObject = plain.bmp / No.4 / BMPファイル / RAMを要求 / 2×2 / VRAM 64.000 MB / RAM 512.000 MB\n");
  EXPECT_EQ(kaDraw::LoadObject("marked.bmp", 2), 5);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(Obj(5).GetRaw(x, y), Obj(4).GetRaw(x, y));
  EXPECT_EQ(Obj(4).GetRaw(0, 0), 0xFF0000u);
  EXPECT_EQ(Obj(4).GetRaw(1, 1), 0xFFFFFFu);

  ClearReport();
  // Starts at a value the loader does not give, so the 0 checked below proves that it was written
  // for a picture without alpha.
  int32_t alpha = 7;
  EXPECT_EQ(kaDraw::LoadObject("markedpng.png", 2, &alpha), 6);
  EXPECT_EQ(alpha, 0);
  EXPECT_EQ(Report(), "LoadObject = markedpng.png / No.6 / PNGファイル / デフォルト / 3×2 / VRAM 64.000 MB / RAM 512.000 MB\n");
  // The last pixel of the 3×2 picture, read from behind the extra byte.
  EXPECT_EQ(Obj(6).GetRaw(2, 1), 0x102030u);

  ClearReport();
  // The built-in font sheet, named in any case.
  EXPECT_EQ(kaDraw::LoadObject("SysFont", 1), 7);
  EXPECT_NE(Report().find("No.7 / リソース / RAMを要求 / 128×48 / "), std::string::npos);
  EXPECT_EQ(Obj(7).GetRaw(0, 0), kSysFontTopRow);

  // Missing and unreadable files: the code-0 message, no detail line.
  ClearReport();
  EXPECT_EQ(kaDraw::LoadObject("nothere.bmp", 2), 0);
  EXPECT_EQ(kaDraw::LoadObject("junk.bmp", 2), 0);
  const auto boxes = BoxTexts();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], "BMPファイルを読み込めません。:nothere.bmp:code:0");
  const std::string log = Report();
  // The failed load had already picked slot 8 for its log line, so the slot has to be emptied
  // again, as the last two checks confirm.
  EXPECT_NE(log.find("LoadObject = nothere.bmp / No.8 / エラー / "), std::string::npos);
  EXPECT_EQ(log.find("詳"), std::string::npos);
  EXPECT_FALSE(kaDraw::DrawObjectTable[8].name[0]);
  EXPECT_FALSE(kaDraw::DrawObjectTable[8].surface);
}

// Colour type 6 carries a fourth byte for alpha. The output is set to 1 for such a picture and
// back to 0 for a plain RGB one, so a caller may reuse the same variable.
TEST_F(ImageObjects, AnRgbaPngReportsAlpha) {
  ASSERT_EQ(Start(32, 32, 32), 1);
  velk_test::PngSpec s;
  s.width = 1;
  s.height = 1;
  s.colorType = 6;
  s.rows = {{0x10, 0x20, 0x30, 0x80}};
  Write("a.png", velk_test::MakePng(s));
  Write("b.png", RgbPng(1, 1, 0x102030));
  int32_t alpha = 0;
  EXPECT_EQ(kaDraw::LoadObject("a.png", 3, &alpha), 4);
  EXPECT_EQ(alpha, 1);
  EXPECT_EQ(kaDraw::LoadObject("b.png", 3, &alpha), 5);
  EXPECT_EQ(alpha, 0);
  // Textures in the alpha format keep the picture's alpha.
  kaDraw::Textures.useAlphaFormat = true;
  kaDraw::Textures.alphaFormat = host::PixelFormat::A8R8G8B8;
  EXPECT_EQ(kaDraw::LoadObject("a.png", 3, &alpha), 6);
  EXPECT_EQ(Obj(6).Format(), host::PixelFormat::A8R8G8B8);
  // The alpha byte 0x80 ends up in the top eight bits, above red, green and blue.
  EXPECT_EQ(Obj(6).GetRaw(0, 0), 0x80102030u);
}

TEST_F(ImageObjects, PicturesAreFoundWhateverTheCaseAndSeparators) {
  ASSERT_EQ(Start(32, 32, 32), 1);
  std::filesystem::create_directories(dir_ + "/Pic");
  Write("Pic/Hero.BMP", velk_test::MakeBmp24(1, 1, {0x010203}));
  EXPECT_EQ(kaDraw::LoadObject(".\\pic\\hero.bmp", 2), 4);
}

// The width 100 rounds up to 128 and the height 60 to 64, then the square rule raises the height
// to 128 too. The slot holds the texture's size, while PictureWidth and PictureHeight keep the
// 100×60 of the file.
TEST_F(ImageObjects, TextureRoundsUpAndStretchesThePicture) {
  ASSERT_EQ(Start(32, 32, 32), 1);
  kaDraw::Textures.powerOfTwo = true;
  kaDraw::Textures.square = true;
  std::vector<uint32_t> px(100 * 60, 0x00FF00);
  for (int y = 0; y < 60; ++y) px[size_t(y) * 100 + 99] = 0xFF0000;  // right column red
  Write("t.bmp", velk_test::MakeBmp24(100, 60, px));
  ClearReport();
  const int32_t slot = kaDraw::LoadObject("t.bmp", 3);
  ASSERT_EQ(slot, 4);
  const auto& o = kaDraw::DrawObjectTable[slot];
  EXPECT_EQ(o.width, 128);
  EXPECT_EQ(o.height, 128);
  EXPECT_EQ(kaDraw::PictureWidth[slot], 100);
  EXPECT_EQ(kaDraw::PictureHeight[slot], 60);
  EXPECT_EQ(Obj(slot).Width(), 128);
  EXPECT_EQ(Obj(slot).GetRaw(127, 127), 0xFF0000u);  // stretched over the whole texture
  // Scaled by 100/128, column 127 falls on source column 99, the red one, and column 126 on 98.
  // The exact green shows that the stretch does not blend neighbours.
  EXPECT_EQ(Obj(slot).GetRaw(126, 0), 0x00FF00u);
  EXPECT_NE(Report().find("BMPファイル / テクスチャー / 128×128 / "), std::string::npos);

  ClearReport();
  // An empty texture follows the same size rules, and its log line gives both the size asked for
  // and the size made.
  EXPECT_EQ(kaDraw::CreateObject(100, 60, 3), 5);
  EXPECT_EQ(Report(), "CreateObject = 100×60 / No.5 / テクスチャー / リサイズ 128×128 / VRAM 64.000 MB / RAM 512.000 MB\n");
}

// Colour keys are given as COLORREF values, with red in the low byte, but stored as raw pixels of
// the surface's format. Both depths run in one test, so screen and display are reset before each.
TEST_F(ImageObjects, ColorKeys) {
  for (int depth : {16, 32}) {
    SCOPED_TRACE(depth);
    kaDraw::test::ResetScreen();
    host::test::ResetDisplay();
    kaDraw::AssetFolder = [] { return velk_test::AssetRoot(); };
    ASSERT_EQ(Start(32, 32, depth), 1);
    const int32_t s = kaDraw::CreateObject(2, 1, 1);
    host::Surface& surf = Obj(s);
    // Both raw values fit in 16 bits, so the same checks hold at either depth.
    surf.PutRaw(0, 0, 0x1234);
    surf.PutRaw(1, 0, 0x5678);
    ASSERT_EQ(kaDraw::SetColorKey(&surf, 0), host::DD_OK);
    uint32_t key = 1;
    ASSERT_EQ(surf.GetColorKey(&key), host::DD_OK);
    EXPECT_EQ(key, 0u);
    EXPECT_EQ(surf.GetRaw(0, 0), 0x1234u);  // the corner is put back
    // A key of -1 takes the raw value of the top left pixel instead of converting a colour.
    ASSERT_EQ(kaDraw::SetColorKey(&surf, -1), host::DD_OK);
    surf.GetColorKey(&key);
    EXPECT_EQ(key, 0x1234u);
    EXPECT_EQ(surf.GetRaw(0, 0), 0x1234u);
    EXPECT_EQ(surf.GetRaw(1, 0), 0x5678u);
    // A COLORREF keys the value GDI converts it to.
    kaDraw::SetColorKey(&surf, 0x0000FF);  // red
    surf.GetColorKey(&key);
    EXPECT_EQ(key, depth == 16 ? 0xF800u : 0xFF0000u);
    // 0xFF0000 is blue as a COLORREF: the low five bits at 16-bit depth, the low byte at 32.
    EXPECT_EQ(kaDraw::GetColorKeyValue(&surf, 0xFF0000), depth == 16 ? 0x001Fu : 0x0000FFu);
    // Loads take the corner key when asked.
    kaDraw::UseCornerColorKey();
    const int32_t c = kaDraw::CreateObject(1, 1, 1);
    EXPECT_EQ(kaDraw::DrawObjectTable[c].colorKey, -1);
    kaDraw::UseColorKey(0x00FF00);
    const int32_t g = kaDraw::CreateObject(1, 1, 1);
    EXPECT_EQ(kaDraw::DrawObjectTable[g].colorKey, 0x00FF00);
    Obj(g).GetColorKey(&key);
    EXPECT_EQ(key, depth == 16 ? 0x07E0u : 0x00FF00u);
  }
}

// A swap keeps the slot number, so holders of the number see the new picture. When the new file
// cannot be loaded, the old picture is gone as well and the slot is empty.
TEST_F(ImageObjects, SwapObjectReplacesInPlaceAndFreesOnFailure) {
  ASSERT_EQ(Start(32, 32, 32), 1);
  Write("a.bmp", velk_test::MakeBmp24(1, 1, {0x111111}));
  Write("b.bmp", velk_test::MakeBmp24(2, 2, {0x222222, 0x222222, 0x222222, 0x222222}));
  ASSERT_EQ(kaDraw::LoadObject("a.bmp", 2), 4);
  ClearReport();
  EXPECT_EQ(kaDraw::SwapObject("b.bmp", 4, 2), 1);
  EXPECT_EQ(Report(), "SwapObject = b.bmp / No.4 / BMPファイル / デフォルト / VRAM 64.000 MB\n");
  EXPECT_EQ(kaDraw::DrawObjectTable[4].width, 2);
  EXPECT_STREQ(kaDraw::DrawObjectTable[4].name, "b.bmp");
  EXPECT_EQ(kaDraw::SwapObject("gone.bmp", 4, 2), 0);
  EXPECT_FALSE(kaDraw::DrawObjectTable[4].surface);
  EXPECT_FALSE(kaDraw::DrawObjectTable[4].name[0]);
  EXPECT_EQ(kaDraw::SwapObject(std::string(31, 'x'), 4, 2), 0);
  EXPECT_EQ(kaDraw::SwapObject("a.bmp", 2, 2), 0);  // reserved slot: refused
  const auto boxes = BoxTexts();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[1], "ファイル名またはリソース名が長すぎます");
  // The refusal comes before anything is freed: the reserved slot still has its surface.
  EXPECT_TRUE(kaDraw::DrawObjectTable[2].surface);
}

// A loaded picture comes with the runs its keyed blits copy; a new key drops
// them, and the blits follow the new key.
TEST_F(ImageObjects, LoadedPicturesHaveKeySpansThatANewKeyDrops) {
  ASSERT_EQ(Start(16, 8, 32), 1);
  // Row 0: magenta then green; row 1: blue then magenta.
  std::vector<uint32_t> px;
  // Magenta and green read the same in 0xRRGGBB and COLORREF order, so one constant serves for
  // both pixels and keys.
  for (int x = 0; x < 16; ++x) px.push_back(x < 4 ? 0xFF00FF : 0x00FF00);
  for (int x = 0; x < 16; ++x) px.push_back(x < 8 ? 0x0000FF : 0xFF00FF);
  Write("keyed.bmp", velk_test::MakeBmp24(16, 2, px));
  kaDraw::UseColorKey(0xFF00FF);
  const int32_t pic = kaDraw::LoadObject("keyed.bmp", 1);
  ASSERT_GT(pic, 0);
  EXPECT_TRUE(Obj(pic).HasKeySpans());
  host::Surface& back = *kaDraw::BackBuffer();
  // Fills the back buffer with a colour that the picture does not contain, then draws over it, so
  // skipped pixels can be told from copied ones.
  auto draw = [&] {
    back.Blt(nullptr, nullptr, nullptr, host::kBltColorFill, 0x111111);
    kaDraw::BltObjectKeyed(0, 0, pic, 0, 0, 16, 2);
    std::vector<uint32_t> out;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 16; ++x) out.push_back(back.GetRaw(x, y));
    return out;
  };
  auto expected = [&](uint32_t key) {
    std::vector<uint32_t> want;
    for (uint32_t p : px) want.push_back(p == key ? 0x111111 : p);
    return want;
  };
  EXPECT_EQ(draw(), expected(0xFF00FF));
  kaDraw::SetObjectKey(pic, 0x00FF00);  // green now
  EXPECT_FALSE(Obj(pic).HasKeySpans());
  // The first pass starts without runs, and after the second they exist again. Drawing has to be
  // right both while they are missing and once they are back.
  for (int pass = 0; pass < 2; ++pass) EXPECT_EQ(draw(), expected(0x00FF00)) << pass;
  EXPECT_TRUE(Obj(pic).HasKeySpans());
}
