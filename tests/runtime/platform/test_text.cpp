/*
 * Checks the kaDraw text functions by drawing on surfaces in memory and reading the pixels back.
 * Drawing happens inside a bracket: a Begin call fills the global font description and selects the
 * font into a context on the target surface, and the matching End call drops that context. Glyph
 * tests ask the host for the same character's coverage bitmap and compute the expected pixels from
 * it, while cell tests look at the list a layout leaves behind. The last tests cover the frame
 * rate and polygon count lines. The renderer's state is global, so the fixture resets it before
 * start-up and again after each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "host/core/clock.h"
#include "host/core/sjis.h"
#include "host/gdi/pixels.h"
#include "runtime/platform/d3d.h"
#include "runtime/platform/polygon_counter.h"
#include "runtime/platform/primitives.h"
#include "runtime/platform/text.h"
#include "screen_fixture.h"

using velk_test::ScreenFixture;

namespace {

std::string Sjis(const char* utf8) { return host::Utf8ToSjis(utf8); }
std::string Face() { return kaDraw::FontDescription ? std::string(kaDraw::FontDescription->faceName) : ""; }

// The reset comes before Start because start-up fills the face table and the font description,
// which the tests then rely on.
class TextRenderer : public ScreenFixture {
 protected:
  void SetUp() override {
    ScreenFixture::SetUp();
    kaDraw::test::ResetTextRenderer();
    ASSERT_EQ(Start(64, 48, 32), 1);
  }
  void TearDown() override {
    kaDraw::test::ResetTextRenderer();
    ScreenFixture::TearDown();
  }

  // An empty 32-bit object, every pixel set to `fill`.
  int32_t Object(int32_t w, int32_t h, uint32_t fill) {
    // Created objects get slots from kFirstFreeSlot upwards. The lower slots are in use by the
    // engine itself: the tests below read the cell surface in slot 2 and the work text surface in
    // slot 3.
    const int32_t slot = kaDraw::CreateObject(w, h, 1);
    EXPECT_GE(slot, kaDraw::kFirstFreeSlot);
    host::Surface& s = Obj(slot);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) s.PutRaw(x, y, fill);
    return slot;
  }

  // The grey bitmap the bracket's font gives for a character.
  struct Glyph {
    host::GlyphMetrics gm;
    std::vector<uint8_t> bits;
    // Rows are padded to a multiple of 4 bytes. A box 13 pixels wide has rows of 16 bytes, so
    // column 2 of row 1 is byte 18. Levels run from 0 to 64.
    uint8_t Level(uint32_t c, uint32_t r) const { return bits[r * ((gm.blackBoxX + 3) & ~3u) + c]; }
  };
  // Rebuilds the font from the current description with the given height, so the bracket under
  // test must have set the face first. It also stores the font's ascent, which callers need to
  // turn glyph rows into surface rows.
  Glyph GlyphOf(const std::string& ch, int32_t height) {
    host::LogFont d = *kaDraw::FontDescription;
    d.height = height;
    auto font = host::CreateFontIndirect(d);
    Glyph g;
    const uint32_t code = host::SjisCharAt(ch, 0, nullptr);
    // The first call passes no buffer and returns the number of bytes needed. A glyph without ink
    // needs none, and the second call is then left out.
    const uint32_t size = host::GetGlyphOutlineGray8(*font, code, &g.gm, 0, nullptr);
    g.bits.resize(size);
    if (size) host::GetGlyphOutlineGray8(*font, code, &g.gm, size, g.bits.data());
    ascent = host::GetTextMetrics(*font).ascent;
    return g;
  }
  // Belongs to the font of the latest GlyphOf call, so that call has to come before any use of
  // this value.
  int32_t ascent = 0;
};

TEST_F(TextRenderer, FaceTableIsFilledAtStartUpAndTheFaceChoosesTheCharacterSet) {
  ASSERT_NE(kaDraw::FontDescription, nullptr);
  ASSERT_GT(kaDraw::FaceCount, 0);
  // An installed Japanese face keeps its own name and set.
  kaDraw::BeginTextDraw("IPAGothic", 16, 0, 0, 0, 0);
  EXPECT_EQ(Face(), "IPAGothic");
  EXPECT_EQ(kaDraw::FontDescription->charSet, host::SHIFTJIS_CHARSET);
  kaDraw::EndTextDraw();
  // A face the machine lacks falls back.
  kaDraw::BeginTextDraw(Sjis("ＭＳ ゴシック"), 16, 0, 0, 0, 0);
  EXPECT_EQ(Face(), Sjis("標準ゴシック"));
  EXPECT_EQ(kaDraw::FontDescription->charSet, host::SHIFTJIS_CHARSET);
  ASSERT_NE(kaDraw::TextContext(), nullptr);
  EXPECT_NE(kaDraw::TextContext()->SelectedFont(), nullptr);
  kaDraw::EndTextDraw();
  EXPECT_EQ(kaDraw::TextContext(), nullptr);
  // A symbol face reported by the enumeration takes the symbol set.
  host::LogFont sym;
  std::strcpy(sym.faceName, "Velk Symbols");
  sym.charSet = host::SYMBOL_CHARSET;
  // Calls the enumeration callback by hand to put a face into the table with the symbol set. The
  // bracket below then finds the name there and takes over its character set instead of the
  // Shift-JIS one.
  ASSERT_EQ(kaDraw::EnumFontsProc(sym, nullptr, 0, 0), 1);
  kaDraw::BeginTextDraw("Velk Symbols", 16, 0, 0, 0, 0);
  EXPECT_EQ(Face(), "Velk Symbols");
  EXPECT_EQ(kaDraw::FontDescription->charSet, host::SYMBOL_CHARSET);
  kaDraw::EndTextDraw();
}

TEST_F(TextRenderer, DescriptionFieldsFromTheArguments) {
  struct Case {
    int32_t bold;
    int32_t weight;
  };
  // Only 1 and 0 are known values, for weights 700 and 400. Other values, here 2 and -1, leave the
  // weight at 0.
  for (const Case c : {Case{1, 700}, Case{0, 400}, Case{2, 0}, Case{-1, 0}}) {
    kaDraw::BeginTextDraw("IPAGothic", 20, 45, c.bold, 1, 1);
    const host::LogFont& d = *kaDraw::FontDescription;
    EXPECT_EQ(d.weight, c.weight) << c.bold;
    EXPECT_EQ(d.height, 20);
    EXPECT_EQ(kaDraw::FontHeight, 20);
    EXPECT_EQ(d.width, 0);
    // The angle is given in degrees and stored in tenths of a degree, so 45 becomes 450.
    EXPECT_EQ(d.escapement, 450);
    EXPECT_EQ(d.italic, 1);
    EXPECT_EQ(d.underline, 1);
    kaDraw::EndTextDraw();
  }
  // At most 31 bytes of the face are copied (then the fallback, as no face matches).
  const std::string longFace(40, 'x');
  kaDraw::BeginTextDraw(longFace, 12, 0, 0, 0, 0);
  EXPECT_EQ(Face(), Sjis("標準ゴシック"));
  kaDraw::EndTextDraw();
}

TEST_F(TextRenderer, FaceByIndexAndAnUnknownIndexKeepsThePreviousFace) {
  const char* faces[6] = {"標準明朝", "標準ゴシック", "ＭＳ Ｐ明朝", "ＭＳ Ｐゴシック", "MS UI Gothic", "メイリオ"};
  for (int32_t i = 0; i < 6; ++i) {
    kaDraw::BeginTextDrawByIndex(i, 14, 0, 0, 0, 0);
    // The name from the index is stored as it is, without the fallback that a bracket opened by
    // name applies to a face it cannot find.
    EXPECT_EQ(Face(), Sjis(faces[i])) << i;
    EXPECT_EQ(kaDraw::FontDescription->charSet, host::SHIFTJIS_CHARSET);
    EXPECT_NE(kaDraw::TextContext()->SelectedFont(), nullptr) << i;
    kaDraw::EndTextDraw();
  }
  kaDraw::BeginTextDrawByIndex(2, 14, 0, 0, 0, 0);
  kaDraw::EndTextDraw();
  // Index 7 names no face, so the one from index 2 stays, while the other arguments still take
  // effect: bold 1 gives weight 700.
  kaDraw::BeginTextDrawByIndex(7, 18, 0, 1, 0, 0);
  EXPECT_EQ(Face(), Sjis("ＭＳ Ｐ明朝"));
  EXPECT_EQ(kaDraw::FontDescription->weight, 700);
  kaDraw::EndTextDraw();
}

TEST_F(TextRenderer, EnumerationStopsAt200FacesAndCutsNamesAt32Bytes) {
  // Start-up has already put the installed faces into the table. Emptying it makes the number of
  // accepted calls equal to the limit.
  kaDraw::test::ResetTextRenderer();
  host::LogFont lf;
  std::memset(lf.faceName, 'f', sizeof lf.faceName);  // no terminator within the name
  int32_t calls = 0;
  while (kaDraw::EnumFontsProc(lf, nullptr, 0, 0) == 1) ++calls;
  // The callback returns 1 to go on with the enumeration. It does so 200 times, and the next call
  // stops it without adding a face.
  EXPECT_EQ(calls, 200);
  EXPECT_EQ(kaDraw::FaceCount, 200);
  // The source name fills all 32 bytes without a terminator, so the copy must stop by length, and
  // the table entry needs room for a terminator after them.
  EXPECT_EQ(std::string(kaDraw::FaceTable[199].face), std::string(32, 'f'));
}

TEST_F(TextRenderer, GlyphBlendFollowsCoverage) {
  kaDraw::BeginTextDraw("IPAGothic", 40, 0, 0, 0, 0);
  kaDraw::SetTextColors(0x3060C0, 0, 1);  // red 0xC0, green 0x60, blue 0x30
  const int32_t obj = Object(48, 48, 0x00000000);
  const int32_t adv = kaDraw::DrawGlyphText(obj, 4, 2, Sjis("あ"));
  const Glyph g = GlyphOf(Sjis("あ"), 40);
  EXPECT_EQ(adv, g.gm.cellIncX);
  const host::Surface& s = Obj(obj);
  int full = 0, partial = 0;
  for (uint32_t r = 0; r < g.gm.blackBoxY; ++r) {
    for (uint32_t c = 0; c < g.gm.blackBoxX; ++c) {
      // The glyph box is placed from the baseline, which lies one ascent below the y passed in.
      // originY is the distance from the baseline up to the top of the box, so the first row is at
      // y + ascent - originY.
      const int32_t x = 4 + g.gm.originX + int32_t(c), y = 2 + ascent - g.gm.originY + int32_t(r);
      if (x < 0 || y < 0 || x >= 48 || y >= 48) continue;
      // Turns coverage 0 to 64 into alpha 0 to 255: 64 gives 255 and 32 gives 127.
      const uint32_t v = g.Level(c, r), a = v * 255 / 64, p = s.GetRaw(x, y);
      if (a == 0) {
        EXPECT_EQ(p, 0u);
      } else if (a == 255) {
        EXPECT_EQ(p, 0xFFC06030u);
        ++full;
      } else {
        // Over transparent black: trunc(channel x a / 255), alpha a.
        const auto ch = [a](uint32_t c8) { return uint32_t(c8 * (a / 255.0)); };
        // With coverage 32 the alpha is 127, and red 192 x 127 / 255 = 95.6 is cut to 95. Rounding
        // to the nearest value would fail here.
        EXPECT_EQ(p, (a << 24) | (ch(0xC0) << 16) | (ch(0x60) << 8) | ch(0x30)) << v;
        ++partial;
      }
    }
  }
  // Both kinds of pixel must have occurred, or the loop could pass without having checked the
  // blend at all.
  EXPECT_GT(full, 0);
  EXPECT_GT(partial, 0);
  kaDraw::EndTextDraw();
}

TEST_F(TextRenderer, GlyphOverOpaquePixelsAddsAlphaAndClamps) {
  kaDraw::BeginTextDraw("IPAGothic", 32, 0, 0, 0, 0);
  kaDraw::SetTextColors(0xFFFFFF, 0, 1);
  const int32_t obj = Object(40, 40, 0xC0204080);
  kaDraw::DrawGlyphText(obj, 0, 0, "W");
  const Glyph g = GlyphOf("W", 32);
  const host::Surface& s = Obj(obj);
  bool checked = false;
  for (uint32_t r = 0; r < g.gm.blackBoxY && !checked; ++r)
    for (uint32_t c = 0; c < g.gm.blackBoxX && !checked; ++c) {
      const uint32_t a = uint32_t(g.Level(c, r)) * 255 / 64;
      if (a == 0 || a == 255) continue;
      const uint32_t p = s.GetRaw(g.gm.originX + int32_t(c), ascent - g.gm.originY + int32_t(r));
      // Alpha is added and limited, not blended like the colours. From 0xC0 = 192, a coverage
      // alpha of 15 gives 207, while 127 would give 319 and stays at 255.
      EXPECT_EQ(p >> 24, std::min<uint32_t>(0xC0 + a, 255));
      const double t = a / 255.0;
      // The old and the new colour are mixed by coverage before the cut to an integer. For alpha
      // 127, red is 32 x 128 / 255 + 127 = 143.06, stored as 143.
      EXPECT_EQ((p >> 16) & 0xFF, uint32_t(0x20 * (1 - t) + 255 * t));
      EXPECT_EQ(p & 0xFF, uint32_t(0x80 * (1 - t) + 255 * t));
      checked = true;
    }
  EXPECT_TRUE(checked);
  kaDraw::EndTextDraw();
}

TEST_F(TextRenderer, GlyphIntoA16BitTextureFormatUsesItsChannels) {
  kaDraw::BeginTextDraw("IPAGothic", 32, 0, 0, 0, 0);
  kaDraw::SetTextColors(0x00FF80, 0, 1);  // red 0x80, green 0xFF, blue 0
  const int32_t obj = Object(40, 40, 0);
  // Replaces the object's 32-bit surface with one of 4 bits per channel in the same slot, so the
  // drawing code has to take the channel layout from the surface.
  kaDraw::DrawObjectTable[obj].surface =
      std::make_unique<host::Surface>(40, 40, host::PixelFormat::A4R4G4B4, host::MemoryKind::System);
  const int32_t adv = kaDraw::DrawGlyphText(obj, 0, 0, "W");
  const Glyph g = GlyphOf("W", 32);
  EXPECT_EQ(adv, g.gm.cellIncX);
  const host::Surface& s = Obj(obj);
  int full = 0, partial = 0;
  for (uint32_t r = 0; r < g.gm.blackBoxY; ++r)
    for (uint32_t c = 0; c < g.gm.blackBoxX; ++c) {
      const uint32_t a = uint32_t(g.Level(c, r)) * 255 / 64;
      const uint32_t p = s.GetRaw(g.gm.originX + int32_t(c), ascent - g.gm.originY + int32_t(r));
      if (a == 255) {
        // Four bits each for alpha, red, green and blue: F for full coverage, 8 from red 0x80, F
        // from green 0xFF and 0 for blue.
        EXPECT_EQ(p, 0xF8F0u);
        ++full;
      } else if (a > 0) {
        // Alpha keeps its upper four bits, so 127 gives 7. Green is scaled from its 4-bit maximum
        // instead: 15 x 127 / 255 = 7.47, stored as 7.
        EXPECT_EQ(p >> 12, a * 16 / 256);
        EXPECT_EQ((p >> 4) & 0xF, uint32_t(15 * (a / 255.0)));
        ++partial;
      } else {
        EXPECT_EQ(p, 0u);
      }
    }
  EXPECT_GT(full, 0);
  EXPECT_GT(partial, 0);
  kaDraw::EndTextDraw();
}

// The 16-bit screen's textures keep one bit of alpha (1-5-5-5). The same
// line drawn there and at 32 bits, binarised: the 16-bit ink keeps every
// stroke the 32-bit ink shows, down to strokes of a quarter coverage (within
// a pixel: a stroke thinner than a pixel lands on one of the rows it
// straddles), and adds none where the 32-bit glyph has nothing; the advances
// are the same, and the ink has the text colour.
TEST_F(TextRenderer, OneBitAlphaKeepsTheThinStrokesOfTheLine) {
  const std::string line = Sjis("何音印シツミ聞");
  constexpr int32_t kW = 240, kH = 40;
  for (const char* face : {"IPAGothic", "IPAMincho"}) {
    for (const int32_t height : {12, 14, 16, 20}) {
      SCOPED_TRACE(std::string(face) + " " + std::to_string(height));
      kaDraw::BeginTextDraw(face, height, 0, 0, 0, 0);
      kaDraw::SetTextColors(0xFFFFFF, 0, 1);
      int32_t objects[2];
      std::vector<int32_t> starts[2];
      const host::PixelFormat formats[2] = {host::PixelFormat::A8R8G8B8, host::PixelFormat::A1R5G5B5};
      for (int k = 0; k < 2; ++k) {
        objects[k] = Object(kW, kH, 0);
        kaDraw::DrawObjectTable[objects[k]].surface =
            std::make_unique<host::Surface>(kW, kH, formats[k], host::MemoryKind::System);
        int32_t x = 2;
        // Each character of the line takes two bytes. Start positions are recorded before drawing,
        // so comparing the two lists compares the advances of both formats.
        for (size_t at = 0; at < line.size(); at += 2) {
          starts[k].push_back(x);
          x += kaDraw::DrawGlyphText(objects[k], x, 4, line.substr(at, 2));
        }
      }
      kaDraw::EndTextDraw();
      ASSERT_EQ(starts[0], starts[1]);
      const host::Surface &s32 = Obj(objects[0]), &s16 = Obj(objects[1]);
      auto alpha32 = [&](int32_t x, int32_t y) { return s32.GetRaw(x, y) >> 24; };
      auto ink16 = [&](int32_t x, int32_t y) { return (s16.GetRaw(x, y) & 0x8000) != 0; };
      // Looks at the pixel and its eight neighbours, leaving out those beyond the surface, and is
      // true if one of them passes the test.
      auto near = [&](int32_t x, int32_t y, auto test) {
        for (int32_t dy = -1; dy <= 1; ++dy)
          for (int32_t dx = -1; dx <= 1; ++dx) {
            const int32_t nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < kW && ny < kH && test(nx, ny)) return true;
          }
        return false;
      };
      // Misses per character, for the message.
      std::vector<int> lost(starts[0].size(), 0), madeUp(starts[0].size(), 0);
      // Finds the last character that starts at or before x. Pixels left of the first start, such
      // as those of a glyph reaching back over its origin, count for character 0.
      auto charAt = [&](int32_t x) {
        size_t i = 0;
        while (i + 1 < starts[0].size() && x >= starts[0][i + 1]) ++i;
        return i;
      };
      int ink = 0, dimmed = 0;
      for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
          // 64 of 255 is the quarter coverage from which a stroke must survive. Fainter pixels may
          // vanish at one bit of alpha without counting as lost.
          if (alpha32(x, y) >= 64 && !near(x, y, ink16)) ++lost[charAt(x)];
          if (ink16(x, y)) {
            ++ink;
            // White with its alpha bit set is 0xFFFF in this format. With a single alpha bit the
            // ink must have the full text colour, not one darkened by its coverage.
            dimmed += s16.GetRaw(x, y) != 0xFFFFu;
            if (!near(x, y, [&](int32_t nx, int32_t ny) { return alpha32(nx, ny) > 0; })) ++madeUp[charAt(x)];
          }
        }
      EXPECT_GT(ink, 0);
      EXPECT_EQ(dimmed, 0) << "ink pixels not in the text colour";
      for (size_t i = 0; i < lost.size(); ++i) {
        EXPECT_EQ(lost[i], 0) << "strokes lost in " << host::SjisToUtf8(line.substr(2 * i, 2));
        EXPECT_EQ(madeUp[i], 0) << "ink made up in " << host::SjisToUtf8(line.substr(2 * i, 2));
      }
    }
  }
}

TEST_F(TextRenderer, AdvanceOfSingleAndDoubleByteCharacters) {
  kaDraw::BeginTextDraw(Sjis("ＭＳ ゴシック"), 16, 0, 0, 0, 0);
  const int32_t obj = Object(32, 32, 0);
  const int32_t a = kaDraw::DrawGlyphText(obj, 0, 0, "A");
  EXPECT_EQ(a, GlyphOf("A", 16).gm.cellIncX);
  EXPECT_GT(a, 0);
  // A double-byte character advances by its whole width; only the first
  // character of the text is drawn.
  EXPECT_EQ(kaDraw::DrawGlyphText(obj, 0, 0, Sjis("漢A")), 2 * a);
  // A half-width katakana byte is one single-byte character.
  host::Surface& s = Obj(obj);
  // Wipes the earlier glyphs, so that ink found to the right of the katakana can only come from
  // the call below.
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x) s.PutRaw(x, y, 0);
  // 0xB1 is a complete half-width katakana, while 0x82 0xA0 form one double-byte character. Taking
  // 0xB1 as a lead byte would give a double advance and a wrong glyph.
  EXPECT_EQ(kaDraw::DrawGlyphText(obj, 0, 0, "\xB1\x82\xA0"), a);
  int ink = 0;
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = a; x < 32; ++x) ink += s.GetRaw(x, y) != 0;
  EXPECT_EQ(ink, 0) << "the bytes after the katakana are not drawn";
  kaDraw::EndTextDraw();
}

TEST_F(TextRenderer, GlyphIsCutAtTheObjectEdges) {
  kaDraw::BeginTextDraw("IPAGothic", 40, 0, 0, 0, 0);
  kaDraw::SetTextColors(0xFFFFFF, 0, 1);
  const int32_t whole = Object(48, 48, 0), cut = Object(12, 12, 0);
  kaDraw::DrawGlyphText(whole, 0, 0, Sjis("漢"));
  // The small object is a window on the large one, moved by 10 and 12, so its pixel (0, 0) must
  // match (10, 12) of the uncut glyph.
  kaDraw::DrawGlyphText(cut, -10, -12, Sjis("漢"));
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 12; ++x) EXPECT_EQ(Obj(cut).GetRaw(x, y), Obj(whole).GetRaw(x + 10, y + 12));
  kaDraw::DrawGlyphText(cut, 6, 6, Sjis("漢"));  // runs off right and bottom
  kaDraw::EndTextDraw();
}

TEST_F(TextRenderer, GlyphGivesZeroWhenTheObjectCannotBeLocked) {
  kaDraw::BeginTextDraw("IPAGothic", 16, 0, 0, 0, 0);
  const int32_t obj = Object(16, 16, 0);
  void* bits;
  int32_t pitch;
  // The test holds the lock itself, so the lock that drawing needs cannot be had. The result is
  // then 0 instead of an advance.
  ASSERT_EQ(Obj(obj).Lock(&bits, &pitch), host::DD_OK);
  EXPECT_EQ(kaDraw::DrawGlyphText(obj, 0, 0, "A"), 0);
  Obj(obj).Unlock();
  Obj(obj).MarkLost();
  EXPECT_EQ(kaDraw::DrawGlyphText(obj, 0, 0, "A"), 0);
  EXPECT_EQ(kaDraw::DrawGlyphText(900, 0, 0, "A"), 0);   // empty slot
  EXPECT_EQ(kaDraw::DrawGlyphText(-1, 0, 0, "A"), 0);
  EXPECT_EQ(kaDraw::DrawGlyphText(5000, 0, 0, "A"), 0);
  kaDraw::EndTextDraw();
  // Outside a bracket there is no font to draw with.
  EXPECT_EQ(kaDraw::DrawGlyphText(Object(16, 16, 0), 0, 0, "A"), 0);
}

TEST_F(TextRenderer, LinesThroughTheContextOnTheBackBuffer) {
  kaDraw::FillScreen();
  kaDraw::BeginTextDrawByIndex(1, 16, 0, 0, 0, 0);
  kaDraw::SetTextColors(0x0000FF, 0, 1);
  // The result is the height of the line, 16 as set in the bracket, which a caller can add to y
  // for the next line.
  EXPECT_EQ(kaDraw::DrawTextLine(2, 2, "Hi", 0), 16);
  kaDraw::EndTextDraw();
  host::Surface& back = *kaDraw::BackBuffer();
  int red = 0;
  for (int32_t y = 0; y < back.Height(); ++y)
    for (int32_t x = 0; x < back.Width(); ++x) {
      const uint32_t c = host::GdiGetPixel(back, x, y);
      if (c) {
        // Colours here are in COLORREF order with red in the low byte, so text in 0x0000FF may
        // show no green or blue bits, even at softened edges.
        EXPECT_EQ(c & 0xFFFF00, 0u);
        EXPECT_LT(y, 2 + 16);
        ++red;
      }
    }
  EXPECT_GT(red, 0);
  // Word-wrapped measuring and alignment; an unknown alignment draws nothing.
  kaDraw::BeginTextDrawByIndex(1, 16, 0, 0, 0, 0);
  host::Rect r{0, 0, 30, 0};
  kaDraw::MeasureTextRect(&r, "ab ab ab");
  // Only one "ab" fits into a width of 30, so the text takes three lines of 16. Measuring writes
  // the bottom edge into the rectangle that was passed in.
  EXPECT_EQ(r.bottom, 48);
  kaDraw::FillScreen();
  kaDraw::SetTextColors(0xFFFFFF, 0, 1);
  kaDraw::DrawTextRect({0, 0, 64, 48}, "ab", 3);
  kaDraw::EndTextDraw();
  for (int32_t y = 0; y < back.Height(); ++y)
    for (int32_t x = 0; x < back.Width(); ++x) ASSERT_EQ(host::GdiGetPixel(back, x, y), 0u);
}

TEST_F(TextRenderer, BracketDrawsOnTheSurfaceTheBlitsAddress) {
  const int32_t obj = Object(32, 32, 0);
  kaDraw::FillScreen();
  host::Surface* saved = kaDraw::Target;
  // The target is read when the bracket opens. It is put back before the line is drawn, so ink on
  // the object shows that the context stays with the surface it started on.
  kaDraw::Target = &Obj(obj);
  kaDraw::BeginTextDraw("IPAGothic", 16, 0, 0, 0, 0);
  kaDraw::Target = saved;
  kaDraw::SetTextColors(0xFFFFFF, 0, 1);
  kaDraw::DrawTextLine(0, 0, "M", 0);
  kaDraw::EndTextDraw();
  int onObject = 0;
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x) onObject += Obj(obj).GetRaw(x, y) != 0;
  EXPECT_GT(onObject, 0);
  host::Surface& back = *kaDraw::BackBuffer();
  for (int32_t y = 0; y < back.Height(); ++y)
    for (int32_t x = 0; x < back.Width(); ++x) ASSERT_EQ(back.GetRaw(x, y), 0u);
}

TEST_F(TextRenderer, ProgressLineIsDarkGreyAtTheBottom) {
  kaDraw::FillScreen();
  kaDraw::DrawProgressText("Initializing... Sound", 4, 48 - 13);
  host::Surface& back = *kaDraw::BackBuffer();
  int ink = 0;
  for (int32_t y = 0; y < back.Height(); ++y)
    for (int32_t x = 0; x < back.Width(); ++x) {
      const uint32_t c = host::GdiGetPixel(back, x, y);
      if (!c) continue;
      ++ink;
      EXPECT_GE(y, 48 - 13);
      EXPECT_GE(x, 4);
      // The text colour is 0x404040, and softened edges over black can only be darker than that.
      EXPECT_LE(c & 0xFF, 0x40u);
    }
  EXPECT_GT(ink, 0);
  // The function opens its own bracket with its own colour, and both settings remain afterwards. A
  // caller that needs another height or colour has to set it again.
  EXPECT_EQ(kaDraw::FontHeight, 12);
  EXPECT_EQ(kaDraw::TextColor, 0x404040u);
}

TEST_F(TextRenderer, WorkBracketDrawsOnTheFontBufferAtTwiceTheHeight) {
  kaDraw::BeginWorkTextDrawByIndex(0, 10);
  EXPECT_EQ(Face(), Sjis("標準明朝"));
  EXPECT_EQ(kaDraw::FontDescription->height, 20);
  EXPECT_EQ(kaDraw::FontDescription->weight, 400);
  ASSERT_NE(kaDraw::TextContext(), nullptr);
  EXPECT_EQ(kaDraw::TextContext()->Target(), kaDraw::DrawObjectTable[3].surface.get());
  kaDraw::EndWorkTextDraw();
}

// Keeps one bracket open for the whole test, because the layout functions and the measuring of
// half both need the selected font. TearDown closes it before the base class resets the renderer.
class TextCells : public TextRenderer {
 protected:
  void SetUp() override {
    TextRenderer::SetUp();
    kaDraw::BeginTextDraw(Sjis("ＭＳ ゴシック"), 16, 0, 0, 0, 0);
    half = kaDraw::TextContext() ? host::GetTextExtent(*Font(), "A").cx : 0;
    ASSERT_GT(half, 0);
  }
  void TearDown() override {
    kaDraw::EndTextDraw();
    TextRenderer::TearDown();
  }
  // Valid only while the bracket is open, as the context is null outside it.
  static const host::Font* Font() { return kaDraw::TextContext()->SelectedFont(); }
  static std::vector<std::pair<int32_t, int32_t>> Positions() {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const auto& c : kaDraw::TextCells) out.emplace_back(c.x, c.y);
    return out;
  }
  static int Count(const host::Surface& s, uint32_t raw) {
    int n = 0;
    for (int32_t y = 0; y < s.Height(); ++y)
      for (int32_t x = 0; x < s.Width(); ++x) n += s.GetRaw(x, y) == raw;
    return n;
  }
  // Width of a half-width character in the bracket's font. Expected positions are multiples of it,
  // so they do not depend on the installed face.
  int32_t half = 0;
};

TEST_F(TextCells, WrapLineFeedsAndBottom) {
  using P = std::vector<std::pair<int32_t, int32_t>>;
  // Three half-width characters per line; the fourth wraps.
  kaDraw::LayoutTextCells(2, 1, 2 + 3 * half, 48, "ABCDE", 0);
  // The right edge is 2 + 3 x half, so the third character ends exactly on it and still fits. D
  // starts again at the left edge, one font height lower: 1 + 16 = 17.
  EXPECT_EQ(Positions(), (P{{2, 1}, {2 + half, 1}, {2 + 2 * half, 1}, {2, 17}, {2 + half, 17}}));
  // Line feeds start lines; the low byte of the flags spaces them; a line
  // that would pass the bottom ends the layout.
  kaDraw::LayoutTextCells(0, 0, 64, 40, "A\nB\nC", 4);
  // The spacing of 4 puts the second line at 16 + 4 = 20, and it ends at 36, within 40. The third
  // would run from 40 to 56, so C gets no cell at all.
  EXPECT_EQ(Positions(), (P{{0, 0}, {0, 20}}));
  // A rectangle lower than a line holds nothing.
  kaDraw::LayoutTextCells(0, 0, 64, 15, "A", 0);
  EXPECT_TRUE(kaDraw::TextCells.empty());
}

TEST_F(TextCells, ClosingPunctuationStaysOnItsLine) {
  for (const char* mark : {"。", "、", "」", "…"}) {
    // The width holds exactly two double-byte characters. The mark comes third and is placed
    // beyond the right edge instead of opening a line, and the character after it wraps as usual.
    kaDraw::LayoutTextCells(0, 0, 4 * half, 48, Sjis("漢字") + Sjis(mark) + Sjis("字"), 0);
    ASSERT_EQ(kaDraw::TextCells.size(), 4u) << mark;
    EXPECT_EQ(kaDraw::TextCells[2].y, 0) << mark;
    EXPECT_EQ(kaDraw::TextCells[2].x, 4 * half) << mark;
    EXPECT_EQ(kaDraw::TextCells[3].y, 16) << mark;
  }
  // The counterpart to the loop above: an ordinary character in third place does wrap, so it is
  // the mark that makes the difference.
  kaDraw::LayoutTextCells(0, 0, 4 * half, 48, Sjis("漢字字字"), 0);
  EXPECT_EQ(kaDraw::TextCells[2].y, 16);
}

TEST_F(TextCells, ShadowAndThickeningGrowTheCellsAndNearBlackStaysVisible) {
  kaDraw::SetTextColors(0x000000, 0x0000FF, 1);  // black text, red shadow
  kaDraw::LayoutTextCells(0, 0, 64, 48, "M", 0x100 | 0x200 | 0x400);
  ASSERT_EQ(kaDraw::TextCells.size(), 1u);
  EXPECT_EQ(kaDraw::TextCells[0].w, half + 2);
  EXPECT_EQ(kaDraw::TextCells[0].h, 16 + 2);
  const host::Surface& font = Obj(2);
  EXPECT_GT(Count(font, 0x101010), 0) << "black text is drawn as 0x101010, not the key colour";
  int reddish = 0;
  for (int32_t y = 0; y < font.Height(); ++y)
    for (int32_t x = 0; x < font.Width(); ++x) {
      const uint32_t p = font.GetRaw(x, y);
      // The text is a neutral grey with equal channels, so pixels whose red exceeds green by more
      // than 0x20 can only come from the shadow.
      reddish += ((p >> 16) & 0xFF) > ((p >> 8) & 0xFF) + 0x20;
    }
  EXPECT_GT(reddish, 0) << "the shadow";
  EXPECT_TRUE(font.HasColorKey());
}

TEST_F(TextCells, RevealShowsOneMoreCellPerInterval) {
  kaDraw::SetTextColors(0xFFFFFF, 0, 1);
  kaDraw::LayoutTextCells(0, 0, 64, 48, "MM", 0);
  ASSERT_EQ(kaDraw::TextCells.size(), 2u);
  kaDraw::FillScreen();
  host::Surface& back = *kaDraw::BackBuffer();
  auto inkIn = [&](const kaDraw::TextCell& c) {
    int n = 0;
    for (int32_t y = c.y; y < c.y + c.h; ++y)
      for (int32_t x = c.x; x < c.x + c.w; ++x) n += back.GetRaw(x, y) != 0;
    return n;
  };
  std::vector<int32_t> results;
  std::vector<std::pair<bool, bool>> seen;
  for (int i = 0; i < 6; ++i) {
    // The screen is cleared before each call, so a cell counted as visible was drawn by that very
    // call. Cells already revealed must therefore be drawn again each time.
    kaDraw::FillScreen();
    results.push_back(kaDraw::RevealTextCells(0.5f, 0.3f));
    seen.emplace_back(inkIn(kaDraw::TextCells[0]) > 0, inkIn(kaDraw::TextCells[1]) > 0);
  }
  // The result turns to 1 only when the whole text is out, here from the fifth call on, and it
  // stays 1 for further calls.
  EXPECT_EQ(results, (std::vector<int32_t>{0, 0, 0, 0, 1, 1}));
  EXPECT_EQ(seen[0], std::make_pair(false, false));
  EXPECT_EQ(seen[2], std::make_pair(true, false));
  EXPECT_EQ(seen[4], std::make_pair(true, true));
  // An interval of 0 shows everything at once.
  kaDraw::LayoutTextCells(0, 0, 64, 48, "MM", 0);
  kaDraw::FillScreen();
  EXPECT_EQ(kaDraw::RevealTextCells(0.0f, 0.0f), 1);
  EXPECT_GT(inkIn(kaDraw::TextCells[1]), 0);
}

TEST_F(TextCells, SmoothLayoutKeepsNormalCellsAndDrawsInsideThem) {
  kaDraw::SetTextColors(0xFFFFFF, 0, 1);
  kaDraw::LayoutTextCells(0, 0, 64, 48, Sjis("漢A\n字"), 0);
  const auto plain = Positions();
  kaDraw::LayoutTextCellsSmooth(0, 0, 64, 48, Sjis("漢A\n字"), 0);
  EXPECT_EQ(Positions(), plain);
  const host::Surface& font = Obj(2);
  int inside = 0;
  for (int32_t y = 0; y < font.Height(); ++y)
    for (int32_t x = 0; x < font.Width(); ++x) {
      if (!font.GetRaw(x, y)) continue;
      bool in = false;
      // Cells are the areas shown on the screen later, so ink outside all of them would be lost.
      // Every inked pixel must lie in at least one cell.
      for (const auto& c : kaDraw::TextCells) in |= x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
      EXPECT_TRUE(in) << x << "," << y;
      ++inside;
    }
  EXPECT_GT(inside, 0);
}

TEST_F(TextRenderer, EngineEndFreesTheDescription) {
  ASSERT_NE(kaDraw::FontDescription, nullptr);
  kaDraw::End();
  EXPECT_EQ(kaDraw::FontDescription, nullptr);
}

}  // namespace

namespace {

TEST_F(TextRenderer, ShowFpsMeasuresTwoSecondWindowsAndDrawsOnDarkBlue) {
  host::test::UseVirtualClock(0xFFFFF000u);  // the deadline wraps past 2^32
  kaDraw::FrameRate = {};
  kaDraw::ShowFps();  // the first call closes an empty window
  EXPECT_EQ(kaDraw::FrameRate.rate, 0.0f);
  EXPECT_EQ(kaDraw::FrameRate.lowest, 999.9f);  // only rates above 0 count
  // 119 steps of 16 ms make 1904 ms, short of the 2000 ms window. The first call already counted
  // as a frame of the new window, which gives 120.
  for (int i = 0; i < 119; ++i) {
    host::test::AdvanceClock(16);
    kaDraw::ShowFps();
  }
  EXPECT_EQ(kaDraw::FrameRate.frames, 120);
  host::test::AdvanceClock(200);
  kaDraw::ShowFps();
  // The rate is frames divided by the nominal two seconds, 120 / 2 = 60, although 2104 ms have
  // really passed. The closing call itself is the first frame of the next window.
  EXPECT_EQ(kaDraw::FrameRate.rate, 60.0f);
  EXPECT_EQ(kaDraw::FrameRate.frames, 1);
  for (int i = 0; i < 40; ++i) kaDraw::ShowFps();
  // The second window was opened 2104 ms after the start, so its deadline lies at 4104 ms, past
  // the wrap that comes after 4096 ms. It holds 1 + 40 frames, and 41 / 2 = 20.5.
  host::test::AdvanceClock(2000);
  kaDraw::ShowFps();
  EXPECT_EQ(kaDraw::FrameRate.rate, 20.5f);
  EXPECT_EQ(kaDraw::FrameRate.highest, 60.0f);
  EXPECT_EQ(kaDraw::FrameRate.lowest, 20.5f);
  // White text on an opaque dark blue (COLORREF 0x800000) from the corner.
  const host::Surface& back = *kaDraw::BackBuffer();
  std::set<uint32_t> colours;
  for (int32_t x = 0; x < back.Width(); ++x) colours.insert(back.GetRaw(x, 0) & 0xFFFFFF);
  // COLORREF keeps blue in the high byte, so 0x800000 appears as 0x000080 in the surface's red,
  // green, blue order.
  EXPECT_TRUE(colours.count(0x000080)) << "background";
  EXPECT_EQ(back.GetRaw(0, back.Height() - 1) & 0xFFFFFF, 0u) << "below the line nothing changes";
  bool white = false;
  for (int32_t y = 0; y < 12 && !white; ++y)
    for (int32_t x = 0; x < back.Width() && !white; ++x) white = (back.GetRaw(x, y) & 0xFFFFFF) == 0xFFFFFF;
  EXPECT_TRUE(white);
  host::test::UseRealClock();
  kaDraw::FrameRate = {};
}

TEST_F(TextRenderer, PolygonCounterLineCountsTrianglesPerFrameAndSecond) {
  host::Surface& back = *kaDraw::BackBuffer();
  auto snapshot = [&] {
    std::vector<uint32_t> px;
    for (int32_t y = 0; y < back.Height(); ++y)
      for (int32_t x = 0; x < back.Width(); ++x) px.push_back(back.GetRaw(x, y));
    return px;
  };
  auto clear = [&] {
    for (int32_t y = 0; y < back.Height(); ++y)
      for (int32_t x = 0; x < back.Width(); ++x) back.PutRaw(x, y, 0);
  };
  struct Case {
    uint32_t indices;
    float rate;
    const char* line;
  };
  // The counter holds indices, three to a triangle: 300 gives 100 per frame and 100 x 60 = 6000
  // per second. With 7 the remainder is dropped, leaving 2, and 2 x 59.5 = 119.
  for (const Case c : {Case{300, 60.0f, "100 ppf ( 6000 pps )"}, Case{7, 59.5f, "2 ppf ( 119 pps )"},
                       Case{0, 60.0f, "0 ppf ( 0 pps )"}}) {
    ka4D::D3D.PolygonCounter = c.indices;
    kaDraw::FrameRate.rate = c.rate;
    clear();
    ka4D::DrawPolygonCounter();
    // Drawing the line also sets the counter to 0, so the next frame starts counting afresh.
    // Drawing it twice in a frame would show 0 the second time.
    EXPECT_EQ(ka4D::D3D.PolygonCounter, 0u) << c.line;
    const std::vector<uint32_t> drawn = snapshot();
    clear();
    // The expected picture is made by drawing the finished text with DrawStatusLine at the same
    // place. Comparing all pixels checks text, position and colours without reading characters
    // back.
    kaDraw::DrawStatusLine(0, 15, c.line);
    EXPECT_EQ(drawn, snapshot()) << c.line;
    EXPECT_EQ(back.GetRaw(0, 14) & 0xFFFFFF, 0u) << "the line starts at y 15";
    EXPECT_EQ(back.GetRaw(0, 15) & 0xFFFFFF, 0x000080u);
  }
  kaDraw::FrameRate = {};
}

}  // namespace
