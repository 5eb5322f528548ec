#include "tools/fontsheet/fullwidth.h"

#include <gtest/gtest.h>

#include <string>

#include "host/core/sjis.h"

namespace fontsheet {
namespace {

// The Unicode character a CP932 code stands for (one code point expected).
char32_t Unicode(uint16_t cp932) {
  std::string bytes;
  if (cp932 > 0xFF) bytes += static_cast<char>(cp932 >> 8);
  bytes += static_cast<char>(cp932 & 0xFF);
  std::u32string u;
  std::string utf8 = host::SjisToUtf8(bytes);
  // Decode UTF-8 by hand; only well-formed output is expected here.
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? c : c & (0xFF >> (n + 1));
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    u += cp;
    i += n;
  }
  return u.size() == 1 ? u[0] : 0;
}

TEST(FullWidthKana, NamedCases) {
  struct Case {
    int code, flag;
    uint16_t want;
  } cases[] = {
      {208, 0, 0x837E},  // ミ: the sum stays below the hole
      {209, 0, 0x8380},  // ム: steps over 0x837F
      {210, 0, 0x8381},  {221, 0, 0x8393},  // ン, the last one shifted
      {166, 0, 0x8392},  {166, 1, 0x82F0},  // ヲ / を
      {176, 0, 0x815B},  {176, 1, 0x815B},  // ー in both forms
      {161, 0, 0x8142},  {165, 0, 0x8145},  {222, 0, 0x814A},  {223, 1, 0x814B},
      {167, 0, 0x8340},  {177, 0, 0x8341},  {177, 1, 0x82A0},
      {177, 2, 0x82A0},  {177, -1, 0x82A0},  // any flag but 0 is hiragana
      {65, 0, 65},       {160, 1, 160},     {224, 0, 224},  // outside: passed through
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToFullWidthKana(c.code, c.flag), c.want) << c.code << " flag " << c.flag;
  }
}

// Every code gives a real CP932 character: kana in the hiragana and katakana
// blocks, in the same order as their half-width forms.
TEST(FullWidthKana, WholeMapGivesRealCharacters) {
  for (int code = 161; code <= 223; ++code) {
    char32_t hira = Unicode(ToFullWidthKana(code, 1));
    char32_t kata = Unicode(ToFullWidthKana(code, 0));
    ASSERT_NE(hira, 0u) << code;
    ASSERT_NE(kata, 0u) << code;
    bool kana = code >= 166 && code <= 221 && code != 176;
    if (kana) {
      EXPECT_GE(hira, U'\u3041') << code;
      EXPECT_LE(hira, U'\u3093') << code;
      // Hiragana and katakana blocks lie 0x60 apart in Unicode.
      EXPECT_EQ(kata, hira + 0x60) << code;
    } else {
      EXPECT_EQ(kata, hira) << code;
    }
  }
}

TEST(FullWidthAscii, NamedCases) {
  struct Case {
    int code;
    uint16_t want;
  } cases[] = {
      {48, 0x824F}, {57, 0x8258}, {65, 0x8260}, {90, 0x8279},  {97, 0x8281},
      {122, 0x829A}, {32, 0x8140}, {34, 0x8168}, {39, 0x8166}, {92, 0x818F},
      {96, 0x8165}, {126, 0x8160}, {127, 127},  {31, 31},      {161, 161},
  };
  for (const Case& c : cases) EXPECT_EQ(ToFullWidthAscii(c.code), c.want) << c.code;
}

// Apart from the marked exceptions, ASCII 33..126 have their full-width
// forms at U+FF01 onwards in the same order.
TEST(FullWidthAscii, MatchesTheFullWidthBlock) {
  const std::u32string kSpecial = U"\"'\\`~";
  for (int code = 33; code <= 126; ++code) {
    if (kSpecial.find(static_cast<char32_t>(code)) != std::u32string::npos) continue;
    EXPECT_EQ(Unicode(ToFullWidthAscii(code)), static_cast<char32_t>(0xFF01 + code - 33)) << code;
  }
  EXPECT_EQ(Unicode(ToFullWidthAscii(32)), U'\u3000');
  EXPECT_EQ(Unicode(ToFullWidthAscii(34)), U'\u201D');
  EXPECT_EQ(Unicode(ToFullWidthAscii(39)), U'\u2019');
  EXPECT_EQ(Unicode(ToFullWidthAscii(92)), U'\uFFE5');
  EXPECT_EQ(Unicode(ToFullWidthAscii(96)), U'\u2018');
  EXPECT_EQ(Unicode(ToFullWidthAscii(126)), U'\uFF5E');
}

}  // namespace
}  // namespace fontsheet
