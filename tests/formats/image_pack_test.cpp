/*
 * Packs two records of different sizes into one buffer, reads them back through a shared position
 * that moves past each record, and checks that a shortened buffer is refused.
 */
#include "formats/image_pack.h"

#include <gtest/gtest.h>

#include <vector>

namespace formats {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(ImagePack, RecordsFollowOneAnotherAndCutOnesEndThePack) {
  const std::vector<uint16_t> px = {0x7C00, 0x03E0, 0x001F, 0x0001, 0x7FFF, 0};
  Bytes pack = MakeImagePackRecord(3, 2, "HERO.BMP", px);
  // Four bytes ahead of the name, eight name characters with their terminator, then six two-byte
  // pixels.
  EXPECT_EQ(pack.size(), 4 + 9 + 12u);
  const Bytes second = MakeImagePackRecord(1, 1, "\x95\x5C.BMP", std::vector<uint16_t>{0x1234});
  pack.insert(pack.end(), second.begin(), second.end());

  size_t pos = 0;
  ImagePackRecord r;
  ASSERT_TRUE(ReadImagePackRecord(pack, &pos, &r));
  EXPECT_EQ(r.name, "HERO.BMP");
  EXPECT_EQ(r.width, 3u);
  EXPECT_EQ(r.Pixel(2, 0), 0x001F);
  EXPECT_EQ(r.Pixel(1, 1), 0x7FFF);
  ASSERT_TRUE(ReadImagePackRecord(pack, &pos, &r));
  EXPECT_EQ(r.name, "\x95\x5C.BMP");
  EXPECT_EQ(r.Pixel(0, 0), 0x1234);
  EXPECT_EQ(pos, pack.size());
  EXPECT_FALSE(ReadImagePackRecord(pack, &pos, &r));

  // Cuts inside the leading four bytes, inside the name, and one byte before the last pixel's end;
  // the position must not move.
  for (size_t cut : {size_t{3}, size_t{8}, size_t{4 + 9 + 11}}) {
    size_t at = 0;
    EXPECT_FALSE(ReadImagePackRecord(std::span(pack).first(cut), &at, &r)) << cut;
    EXPECT_EQ(at, 0u) << cut;
  }
}

}  // namespace
}  // namespace formats
