#include <gtest/gtest.h>

#include "host/core/sjis.h"

namespace {

struct Pair {
  const char* sjis;
  const char* utf8;
};

TEST(Sjis, ConvertsBothWays) {
  const Pair cases[] = {
      {"abc", "abc"},
      {"\x83\x5C\x83\x74\x83\x67", "ソフト"},  // trail byte 0x5C
      {"\x95\x5C", "表"},
      {"\\~", "\\~"},                         // CP932 keeps backslash and tilde
      {"\x81\x60", "～"},                     // the CP932 form of the wave dash
      {"\xB1\xB2", "ｱｲ"},                    // half-width katakana
      {"\x87\x40", "①"},                      // NEC special row
      {"\x81\x40<\x83G\x83\x89\x81[>", "　<エラー>"},
      {"", ""},
  };
  for (const Pair& c : cases) {
    EXPECT_EQ(host::SjisToUtf8(c.sjis), c.utf8) << c.utf8;
    EXPECT_EQ(host::Utf8ToSjis(c.utf8), c.sjis) << c.utf8;
  }
}

TEST(Sjis, BytesThatDoNotConvertHaveADefinedResult) {
  const std::string fffd = "\xEF\xBF\xBD";
  EXPECT_EQ(host::SjisToUtf8("a\x80" "b"), "a" + fffd + "b");
  EXPECT_EQ(host::SjisToUtf8("a\xFF" "b"), "a" + fffd + "b");
  EXPECT_EQ(host::SjisToUtf8("ab\x95"), "ab" + fffd);  // lead byte at the end
  // A lead byte followed by a byte that is no trail byte: the second byte survives.
  EXPECT_EQ(host::SjisToUtf8("\x95\x0A" "x"), fffd + "\nx");

  EXPECT_EQ(host::Utf8ToSjis("a€b"), "a?b");        // no CP932 form
  EXPECT_EQ(host::Utf8ToSjis("a\xC3"), "a?");       // cut sequence
  EXPECT_EQ(host::Utf8ToSjis("\xE3\x81" "b"), "??b");  // each broken byte
  EXPECT_EQ(host::Utf8ToSjis("\xFF\xFE"), "??");
}

TEST(Sjis, LeadBytes) {
  for (int b = 0; b < 256; ++b) {
    bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    EXPECT_EQ(host::IsDBCSLeadByte(static_cast<uint8_t>(b)), lead) << b;
  }
}

}  // namespace
