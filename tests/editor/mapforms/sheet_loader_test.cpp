// Chip sheets read through the editor's picture loader: release copies (a
// leading "Q") read like the plain files, in both picture formats.
#include "editor/map/forms/sheet_loader.h"

#include <gtest/gtest.h>

#include "tests/support/fixtures.h"

namespace {

using velktest::Bytes;

// Puts x in red and y in green, so a flipped or transposed picture cannot pass: pixel (4, 2) has
// red 160 and green 100.
uint32_t Colour(int x, int y) { return 0xFF000000u | uint32_t(x * 40) << 16 | uint32_t(y * 50) << 8 | 0x21u; }

TEST(SheetLoader, ReadsPlainAndReleaseCopiesOfBothFormats) {
  velktest::TempDir dir;
  // The expected pixels carry no alpha, so the top byte is masked off.
  const auto rgb = [](int x, int y) { return Colour(x, y) & 0xFFFFFFu; };
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"plain.png", velktest::MakePng(5, 3, Colour)},
      {"plain.bmp", velktest::MakeBmp(5, 3, rgb)},
      {"release.png", velktest::MakePng(5, 3, Colour)},
      {"release.bmp", velktest::MakeBmp(5, 3, rgb)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = c.bytes;
    // The names starting with "release" get the extra first byte; the picture data after it is the
    // same.
    if (c.name[0] == 'r') bytes.insert(bytes.begin(), uint8_t('Q'));
    const std::string path = dir / c.name;
    velktest::WriteFile(path, bytes);
    const editor::map::PixelImage img = editor::map::LoadPicture(path);
    // The size has to match before the loop may index pixels up to (4, 2).
    ASSERT_EQ(img.width, 5);
    ASSERT_EQ(img.height, 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(img.At(x, y), rgb(x, y)) << x << "," << y;
  }
}

TEST(SheetLoader, MissingBlankOrUndecodableFilesGiveNoSheet) {
  velktest::TempDir dir;
  const std::string junk = dir / "junk.png";
  // Starts with Q like a release copy, but no picture follows it.
  velktest::WriteFile(junk, std::string_view("Qnot a picture"));
  for (const std::string& path : {std::string(), dir / "missing.png", junk}) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(editor::map::LoadPicture(path).Empty());
  }
}

}  // namespace
