/*
 * Tests the GDI-style text layer: how fonts are chosen and measured, what glyph bitmaps hold, and
 * what reaches the pixels when text is drawn. A test describes a face with Desc, creates a font
 * from it, then queries the font directly or selects it into a TextContext bound to a Surface.
 * Drawn results are read back with GdiGetPixel and compared with black, which the tests take as
 * the untouched surface. Contexts are handed raw pointers, so each test keeps the font and surface
 * alive while it draws. Text goes in as Shift-JIS bytes; plain ASCII literals need no conversion.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/core/sjis.h"
#include "host/gdi/pixels.h"
#include "host/gdi/text.h"

namespace {

// Converts the face name to Shift-JIS and copies at most LF_FACESIZE - 1 bytes, so a long name is
// cut rather than run over the array. Fields not set here, including the rest of faceName, keep
// what LogFont's own initialisation gives them.
host::LogFont Desc(const char* faceUtf8, int32_t height, int32_t weight = host::FW_NORMAL) {
  host::LogFont lf;
  lf.height = height;
  lf.weight = weight;
  lf.charSet = host::SHIFTJIS_CHARSET;
  const std::string sjis = host::Utf8ToSjis(faceUtf8);
  std::memcpy(lf.faceName, sjis.data(), std::min(sjis.size(), host::LF_FACESIZE - 1));
  return lf;
}

std::string Sjis(const char* utf8) { return host::Utf8ToSjis(utf8); }

// Pixels of a surface that are not the background.
int CountInk(const host::Surface& s, uint32_t background) {
  int n = 0;
  for (int32_t y = 0; y < s.Height(); ++y)
    for (int32_t x = 0; x < s.Width(); ++x) n += host::GdiGetPixel(s, x, y) != background;
  return n;
}

// Compares by substring because the directory of the font file varies. The fixed and proportional
// faces still stay apart: "ipagp.ttf" does not contain "ipag.ttf", since the p comes before the
// dot.
TEST(TextFonts, WindowsJapaneseFacesResolveToTheInstalledStyle) {
  struct Case {
    const char* face;
    const char* file;
  };
  const Case cases[] = {
      {"ＭＳ ゴシック", "ipag.ttf"},   {"標準ゴシック", "ipag.ttf"}, {"ＭＳ Ｐゴシック", "ipagp.ttf"},
      {"標準明朝", "ipam.ttf"},       {"ＭＳ Ｐ明朝", "ipamp.ttf"}, {"MS UI Gothic", "ipagp.ttf"},
      {"メイリオ", "ipagp.ttf"},
  };
  for (const Case& c : cases) {
    auto font = host::CreateFontIndirect(Desc(c.face, 16));
    ASSERT_TRUE(font) << c.face;
    const std::string file = host::FontFileOf(*font);
    // Debian installs the IPA faces under two names; either file is the face.
    const bool ok = file.find(c.file) != std::string::npos ||
                    (std::string(c.file) == "ipag.ttf" && file.find("japanese-gothic") != std::string::npos) ||
                    (std::string(c.file) == "ipam.ttf" && file.find("japanese-mincho") != std::string::npos);
    EXPECT_TRUE(ok) << c.face << " -> " << file;
  }
}

// The sign of the height selects its meaning. With 16, ascent plus descent must be exactly 16;
// with -16 the em is 16, so the cell around it must be 16 or more.
TEST(TextFonts, PositiveHeightIsTheCellNegativeTheEm) {
  for (int32_t h : {8, 12, 16, 24, 40}) {
    auto cell = host::CreateFontIndirect(Desc("標準ゴシック", h));
    ASSERT_TRUE(cell);
    const host::TextMetric tm = host::GetTextMetrics(*cell);
    EXPECT_EQ(tm.height, h);
    EXPECT_EQ(tm.ascent + tm.descent, h);
    EXPECT_GT(tm.ascent, tm.descent);
    auto em = host::CreateFontIndirect(Desc("標準ゴシック", -h));
    ASSERT_TRUE(em);
    EXPECT_GE(host::GetTextMetrics(*em).height, h);
  }
}

// The grey bitmap and the one without grey levels share the layout; the
// second holds only 0 and 64 and keeps the grey glyph's advance.
TEST(TextFonts, GlyphBitmapHasLevelsUpTo64AndPaddedRows) {
  using Outline = uint32_t (*)(const host::Font&, uint32_t, host::GlyphMetrics*, uint32_t, uint8_t*);
  struct Kind {
    const char* name;
    Outline outline;
    bool bilevel;
  };
  auto font = host::CreateFontIndirect(Desc("標準ゴシック", 32));
  ASSERT_TRUE(font);
  for (const Kind kind : {Kind{"grey", host::GetGlyphOutlineGray8, false},
                          Kind{"bilevel", host::GetGlyphOutlineBilevel, true}}) {
    for (const char* ch : {"A", "W", "あ", "漢", "ｱ"}) {
      SCOPED_TRACE(std::string(kind.name) + " " + ch);
      const std::string s = Sjis(ch);
      size_t len = 0;
      const uint32_t code = host::SjisCharAt(s, 0, &len);
      // The decoded length must cover the whole string, which proves each sample is one character:
      // one byte for "A" or the half-width kana, two for the kanji.
      ASSERT_EQ(len, s.size());
      host::GlyphMetrics gm, grey;
      // A null buffer asks for the size only; the metrics are filled in all the same, and the
      // pitch below depends on them.
      const uint32_t size = kind.outline(*font, code, &gm, 0, nullptr);
      ASSERT_GT(size, 0u);
      // Rows are padded to a multiple of four bytes: a box 13 wide has a pitch of 16, and one 16
      // wide stays at 16.
      const uint32_t pitch = (gm.blackBoxX + 3) & ~3u;
      EXPECT_EQ(size, pitch * gm.blackBoxY);
      // The fill value 0xEE is above 64, so a byte the call leaves unwritten, padding included,
      // fails the level check below.
      std::vector<uint8_t> buf(size, 0xEE);
      EXPECT_EQ(kind.outline(*font, code, &gm, size, buf.data()), size);
      uint8_t maxLevel = 0;
      int partial = 0;
      for (uint32_t r = 0; r < gm.blackBoxY; ++r) {
        for (uint32_t c = 0; c < pitch; ++c) {
          const uint8_t v = buf[r * pitch + c];
          ASSERT_LE(v, 64);
          if (c >= gm.blackBoxX) {
            EXPECT_EQ(v, 0) << "padding";
          }
          // Counts levels strictly between 0 and 64. The grey glyph must have some at its edges,
          // the bilevel one none.
          partial += v != 0 && v != 64;
          maxLevel = std::max(maxLevel, v);
        }
      }
      EXPECT_EQ(maxLevel, 64);
      if (kind.bilevel) EXPECT_EQ(partial, 0);
      else EXPECT_GT(partial, 0);
      // Called for its metrics alone. The bilevel glyph must advance as far as the grey one, or
      // text would be laid out differently in the two modes.
      host::GetGlyphOutlineGray8(*font, code, &grey, 0, nullptr);
      EXPECT_EQ(gm.cellIncX, grey.cellIncX);
      EXPECT_GT(gm.cellIncX, 0);
      EXPECT_LE(gm.originY, host::GetTextMetrics(*font).ascent + 1);
      // Too small a buffer is refused, nothing written past it.
      EXPECT_EQ(kind.outline(*font, code, &gm, size - 1, buf.data()), host::GDI_ERROR);
    }
  }
}

// Column layouts rely on this ratio: if 'A' advances 8 pixels, the kanji must advance 16 and the
// one-byte katakana 8.
TEST(TextFonts, FullWidthAdvanceIsTwiceTheHalfWidthInTheFixedFace) {
  auto font = host::CreateFontIndirect(Desc("ＭＳ ゴシック", 16));
  ASSERT_TRUE(font);
  host::GlyphMetrics a, kanji, kana;
  host::GetGlyphOutlineGray8(*font, 'A', &a, 0, nullptr);
  const std::string k = Sjis("漢");
  host::GetGlyphOutlineGray8(*font, host::SjisCharAt(k, 0, nullptr), &kanji, 0, nullptr);
  host::GetGlyphOutlineGray8(*font, 0xB1, &kana, 0, nullptr);  // half-width katakana, one byte
  EXPECT_EQ(kanji.cellIncX, 2 * a.cellIncX);
  EXPECT_EQ(kana.cellIncX, a.cellIncX);
}

// A size of 0 means there is nothing to copy, which differs from GDI_ERROR. The space still has a
// box one pixel wide and a positive advance, so the pen moves on. The code 0x8120 is no character
// because Shift-JIS trail bytes start at 0x40.
TEST(TextFonts, SpaceAndMissingCharactersGiveAnEmptyBitmap) {
  auto font = host::CreateFontIndirect(Desc("標準ゴシック", 16));
  ASSERT_TRUE(font);
  host::GlyphMetrics gm;
  EXPECT_EQ(host::GetGlyphOutlineGray8(*font, ' ', &gm, 0, nullptr), 0u);
  EXPECT_EQ(gm.blackBoxX, 1u);
  EXPECT_GT(gm.cellIncX, 0);
  // A lead byte with a trail that forms no character.
  EXPECT_EQ(host::GetGlyphOutlineGray8(*font, 0x8100 + 0x20, &gm, 0, nullptr), 0u);
  EXPECT_EQ(host::GetGlyphOutlineBilevel(*font, ' ', &gm, 0, nullptr), 0u);
  EXPECT_EQ(gm.blackBoxX, 1u);
  EXPECT_GT(gm.cellIncX, 0);
  EXPECT_EQ(host::GetGlyphOutlineBilevel(*font, 0x8100 + 0x20, &gm, 0, nullptr), 0u);
}

// The bytes are 61, 82 A0, B1, 82, so characters start at offsets 0, 1, 3 and 4. The lone lead
// byte counts as a character of length 1, which lets a loop step past it. At offset 5, the end,
// both code and length are 0, so a loop that adds the length has to stop there.
TEST(TextFonts, SjisCharacterSplitting) {
  const std::string s = Sjis("aあｱ") + std::string("\x82", 1);  // ends in a lone lead byte
  size_t len = 0;
  EXPECT_EQ(host::SjisCharAt(s, 0, &len), uint32_t('a'));
  EXPECT_EQ(len, 1u);
  EXPECT_EQ(host::SjisCharAt(s, 1, &len), 0x82A0u);
  EXPECT_EQ(len, 2u);
  EXPECT_EQ(host::SjisCharAt(s, 3, &len), 0xB1u);
  EXPECT_EQ(len, 1u);
  EXPECT_EQ(host::SjisCharAt(s, 4, &len), 0x82u);
  EXPECT_EQ(len, 1u);
  EXPECT_EQ(host::SjisCharAt(s, 5, &len), 0u);
  EXPECT_EQ(len, 0u);
}

// GoogleTest builds a new fixture for each test, so every test starts with its own surface. The
// font may come back null, hence the ASSERT_TRUE(font) that opens each test.
class TextContextTest : public ::testing::Test {
 protected:
  host::Surface surface{64, 32, host::PixelFormat::X8R8G8B8, host::MemoryKind::System};
  host::FontPtr font = host::CreateFontIndirect(Desc("標準ゴシック", 16));
};

TEST_F(TextContextTest, TransparentTextDrawsOnlyInkInTheTextColour) {
  ASSERT_TRUE(font);
  host::TextContext dc(&surface);
  dc.SelectFont(font.get());
  // GDI colours keep red in the low byte, so this is pure red although the surface stores its
  // pixels as X8R8G8B8. GdiGetPixel answers in the same GDI order.
  dc.SetTextColor(0x0000FF);
  dc.SetBkMode(host::TRANSPARENT);
  ASSERT_TRUE(dc.TextOut(2, 2, "H"));
  bool sawRed = false;
  for (int32_t y = 0; y < surface.Height(); ++y)
    for (int32_t x = 0; x < surface.Width(); ++x) {
      const uint32_t c = host::GdiGetPixel(surface, x, y);
      EXPECT_EQ(c & 0xFFFF00, 0u) << "only shades of red over black";
      if (c == 0x0000FF) sawRed = true;
      // Ink must stay inside the cell that starts at (2, 2): no column left of 2, and rows 2 to 17
      // for a 16-pixel font.
      if (c) {
        EXPECT_GE(x, 2);
        EXPECT_GE(y, 2);
        EXPECT_LT(y, 2 + 16);
      }
    }
  EXPECT_TRUE(sawRed);
}

TEST_F(TextContextTest, OpaqueModeFillsTheCellWithTheBackground) {
  ASSERT_TRUE(font);
  host::TextContext dc(&surface);
  dc.SelectFont(font.get());
  dc.SetTextColor(0xFFFFFF);
  dc.SetBkColor(0x00FF00);
  dc.SetBkMode(host::OPAQUE);
  ASSERT_TRUE(dc.TextOut(0, 0, "ii"));
  // The extent gives the exclusive right edge of the filled cell. Column cx - 1 and row 15 are the
  // last ones painted; column cx and row 16 must still be black.
  const host::TextSize ext = host::GetTextExtent(*font, "ii");
  EXPECT_EQ(host::GdiGetPixel(surface, 0, 0), 0x00FF00u);
  EXPECT_EQ(host::GdiGetPixel(surface, ext.cx - 1, 15), 0x00FF00u);
  EXPECT_EQ(host::GdiGetPixel(surface, ext.cx, 0), 0u);
  EXPECT_EQ(host::GdiGetPixel(surface, 0, 16), 0u);
}

TEST_F(TextContextTest, TextIsClippedAtTheSurfaceEdgesAndFailsWhenLost) {
  ASSERT_TRUE(font);
  host::TextContext dc(&surface);
  dc.SelectFont(font.get());
  dc.SetTextColor(0xFFFFFF);
  dc.SetBkMode(host::TRANSPARENT);
  // Starting left of and above the surface still counts as success; only the visible part is
  // drawn.
  EXPECT_TRUE(dc.TextOut(-5, -7, Sjis("漢字漢字漢字漢字")));
  EXPECT_TRUE(dc.TextOut(60, 28, Sjis("漢字")));
  EXPECT_GT(CountInk(surface, 0), 0);
  // Marking the surface lost comes last, because drawing on it fails from here on.
  surface.MarkLost();
  EXPECT_FALSE(dc.TextOut(0, 0, "A"));
  host::TextContext none(&surface);
  EXPECT_FALSE(none.TextOut(0, 0, "A"));
}

TEST_F(TextContextTest, DrawTextWrapsWordsAndAligns) {
  ASSERT_TRUE(font);
  host::TextContext dc(&surface);
  dc.SelectFont(font.get());
  const int32_t wWord = host::GetTextExtent(*font, "abc").cx;
  // The width holds one "abc" but not "abc abc", so the text takes three lines of 16, 48 in all.
  // With DT_CALCRECT the rectangle is rewritten and nothing is drawn.
  host::Rect r{0, 0, wWord + 2, 0};
  const int32_t h = dc.DrawText("abc abc abc", &r, host::DT_WORDBREAK | host::DT_CALCRECT | host::DT_NOPREFIX);
  EXPECT_EQ(h, 3 * 16);
  EXPECT_EQ(r.bottom, 3 * 16);
  // The right edge shrinks from wWord + 2 to the widest line, so the space at a break is not
  // counted.
  EXPECT_EQ(r.right, wWord);
  // A word without a break stays whole; double-byte text breaks anywhere.
  host::Rect narrow{0, 0, wWord / 2, 0};
  EXPECT_EQ(dc.DrawText("abcabcabc", &narrow, host::DT_WORDBREAK | host::DT_CALCRECT), 16);
  const int32_t wKanji = host::GetTextExtent(*font, Sjis("漢")).cx;
  // Five kanji at two per line make lines of 2, 2 and 1, hence a height of 48.
  host::Rect two{0, 0, 2 * wKanji, 0};
  EXPECT_EQ(dc.DrawText(Sjis("漢字漢字漢"), &two, host::DT_WORDBREAK | host::DT_CALCRECT), 3 * 16);
  EXPECT_EQ(two.right, 2 * wKanji);
  // Line feeds break lines; without DT_WORDBREAK nothing else does.
  host::Rect one{0, 0, 4, 0};
  EXPECT_EQ(dc.DrawText("abc abc\nx", &one, host::DT_CALCRECT), 2 * 16);
  // Right alignment puts the ink at the right edge.
  dc.SetTextColor(0xFFFFFF);
  dc.SetBkMode(host::TRANSPARENT);
  host::Rect box{0, 0, 64, 32};
  // The first call here without DT_CALCRECT, so the surface holds only this "l" when the leftmost
  // ink is searched.
  dc.DrawText("l", &box, host::DT_RIGHT);
  int32_t minX = 64;
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 64; ++x)
      if (host::GdiGetPixel(surface, x, y)) minX = std::min(minX, x);
  EXPECT_GE(minX, 64 - host::GetTextExtent(*font, "l").cx);
}

TEST(TextFonts, EnumerationListsTheJapaneseFacesAsShiftJis) {
  const auto faces = host::EnumInstalledFaces();
  int gothicNames = 0;
  for (const auto& f : faces) {
    if (f.faceSjis == Sjis("IPAゴシック") || f.faceSjis == "IPAGothic") {
      ++gothicNames;
      EXPECT_EQ(f.charSet, host::SHIFTJIS_CHARSET);
    }
    // Converting to UTF-8 and back must return the same bytes, so a name holding characters that
    // Shift-JIS cannot express would fail.
    EXPECT_EQ(host::Utf8ToSjis(host::SjisToUtf8(f.faceSjis)), f.faceSjis);
  }
  EXPECT_EQ(gothicNames, 2) << "the Latin and the Japanese name, each once";
}

}  // namespace

namespace {

// Counts pixels that are not black in rows fromY up to but not including toY.
int InkRows(const host::Surface& s, int32_t fromY, int32_t toY) {
  int n = 0;
  for (int32_t y = fromY; y < toY; ++y)
    for (int32_t x = 0; x < s.Width(); ++x) n += host::GdiGetPixel(s, x, y) != 0;
  return n;
}

TEST(TextStyles, UnderlineEscapementAndAbsurdSizes) {
  host::Surface plain(80, 80, host::PixelFormat::X8R8G8B8, host::MemoryKind::System);
  host::Surface under(80, 80, host::PixelFormat::X8R8G8B8, host::MemoryKind::System);
  host::LogFont d = Desc("標準ゴシック", 16);
  auto font = host::CreateFontIndirect(d);
  // The same description is reused with one field changed, so any difference in the pixels comes
  // from the underline.
  d.underline = 1;
  auto underlined = host::CreateFontIndirect(d);
  ASSERT_TRUE(font && underlined);
  const host::TextMetric tm = host::GetTextMetrics(*font);
  for (auto [surface, f] : {std::pair{&plain, font.get()}, std::pair{&under, underlined.get()}}) {
    host::TextContext dc(surface);
    dc.SelectFont(f);
    dc.SetTextColor(0xFFFFFF);
    dc.SetBkMode(host::TRANSPARENT);
    ASSERT_TRUE(dc.TextOut(0, 0, "ace"));
  }
  // "ace" has no descenders: only the underline reaches below the baseline.
  EXPECT_EQ(InkRows(plain, tm.ascent + 1, 16), 0);
  EXPECT_GT(InkRows(under, tm.ascent + 1, 16), 0);

  // Text turned 90 degrees runs upward from its origin.
  host::Surface turned(80, 80, host::PixelFormat::X8R8G8B8, host::MemoryKind::System);
  d.underline = 0;
  // Escapement is in tenths of a degree, counter-clockwise, so 900 is a quarter turn. From (10,
  // 70) the text climbs: nothing below row 70, ink in rows 30 to 59.
  d.escapement = 900;
  auto up = host::CreateFontIndirect(d);
  ASSERT_TRUE(up);
  host::TextContext dc(&turned);
  dc.SelectFont(up.get());
  dc.SetTextColor(0xFFFFFF);
  dc.SetBkMode(host::TRANSPARENT);
  ASSERT_TRUE(dc.TextOut(10, 70, "HHHH"));
  EXPECT_EQ(InkRows(turned, 71, 80), 0);
  EXPECT_GT(InkRows(turned, 30, 60), 0);

  // Heights far beyond any screen are held to a size glyphs can be made at,
  // and measuring or drawing with them stays within int32.
  for (int32_t h : {INT32_MAX, INT32_MIN + 1, 1000000}) {
    auto huge = host::CreateFontIndirect(Desc("標準ゴシック", h));
    ASSERT_TRUE(huge) << h;
    const host::TextMetric m = host::GetTextMetrics(*huge);
    EXPECT_GT(m.height, 0);
    EXPECT_LT(m.height, 10000);
    host::TextContext big(&turned);
    big.SelectFont(huge.get());
    // The rectangle ends at INT32_MAX, so adding even one glyph's width to its left edge would
    // overflow. The results are not compared; the calls only have to complete.
    host::Rect r{INT32_MAX - 10, INT32_MAX - 10, INT32_MAX, INT32_MAX};
    big.DrawText("a b c d", &r, host::DT_WORDBREAK | host::DT_CALCRECT);
    big.TextOut(INT32_MAX - 5, INT32_MIN, "W");
  }
}

}  // namespace
