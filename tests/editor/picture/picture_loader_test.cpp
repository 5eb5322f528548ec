/*
 * Feeds small picture files, built in memory or written to a temporary folder, to the loaders and
 * checks the size, format, flags and stored pixels that come back. LoadPngPicture and
 * LoadPictureBytes return nothing on failure. LoadBitmapFile answers with a BitmapLoad instead,
 * where kFlagBitmap with a null image means the file was taken as a bitmap but gave no picture,
 * and flags of 0 mean it was refused outright. Bmp lays out a bitmap from a BmpSpec, so a case can
 * change one field and keep the rest.
 */
#include "editor/picture/picture_loader.h"

#include <gtest/gtest.h>

#include <QColor>
#include <algorithm>

#include "tests/support/fixtures.h"

namespace {

using namespace editor::picture;
using velktest::Bytes;

// Stores the low 16 bits of v, low byte first. The buffer must already reach at + 1, since nothing
// is grown or checked here.
void Put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = uint8_t(v >> (8 * k));
}

// A bitmap file: file header, info header of `headerSize` bytes (12: core),
// then `table` and `pixels` as given.
struct BmpSpec {
  // Cases set these with designated initializers, which must follow the declaration order. The
  // defaults describe one 24-bit pixel, whose row is 3 bytes padded to 4.
  int headerSize = 40;
  int32_t width = 1, height = 1;
  int bits = 24;
  uint32_t compression = 0;
  uint32_t imageSize = 0;
  int32_t pixelsPerMetre = 0;
  uint32_t coloursUsed = 0;
  Bytes table = {}, pixels = {};
};
Bytes Bmp(const BmpSpec& s) {
  // At least 40 header bytes are reserved so that the writes below, which reach byte 49, stay
  // inside the buffer even for a header size of 8 or 12. The resize further down cuts the surplus.
  Bytes b(14 + size_t(std::max(s.headerSize, 40)), 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 10, uint32_t(b.size() + s.table.size()));
  Put32(b, 14, uint32_t(s.headerSize));
  if (s.headerSize == 12) {
    // A core header has 16-bit sides, so the plane and bit counts come 4 bytes earlier than in the
    // longer form.
    Put16(b, 18, uint32_t(s.width));
    Put16(b, 20, uint32_t(s.height));
    Put16(b, 22, 1);
    Put16(b, 24, uint32_t(s.bits));
  } else {
    Put32(b, 18, uint32_t(s.width));
    Put32(b, 22, uint32_t(s.height));
    Put16(b, 26, 1);
    Put16(b, 28, uint32_t(s.bits));
    Put32(b, 30, s.compression);
    Put32(b, 34, s.imageSize);
    Put32(b, 38, uint32_t(s.pixelsPerMetre));
    Put32(b, 46, s.coloursUsed);
  }
  b.resize(14 + size_t(s.headerSize));  // a header shorter than the fields written
  b.insert(b.end(), s.table.begin(), s.table.end());
  b.insert(b.end(), s.pixels.begin(), s.pixels.end());
  return b;
}

// 32-bit pixels, bottom-up, as stored (BGRA).
Bytes Pixels32(std::initializer_list<uint32_t> argb) {
  Bytes b;
  for (uint32_t v : argb)
    for (int k = 0; k < 4; ++k) b.push_back(uint8_t(v >> (8 * k)));
  return b;
}

// Returns the stored word without conversion, so premultiplied colours and the alpha byte show as
// they lie in memory. The image must have 32 bits per pixel, and x and y are not checked.
uint32_t Pixel(const QImage& img, int x, int y) { return reinterpret_cast<const uint32_t*>(img.constScanLine(y))[x]; }

// A channel above its alpha cannot be premultiplied: 0x800000FF has blue 255 over alpha 128, while
// 0x80404040 has 64 under 128. If every alpha is 255, or every alpha is 0, the answer is 0. Two
// lists mix 0x00102030 with 0xFF102030 yet expect different answers, so the values that occur do
// not settle it alone.
TEST(AnalyzeAlphaTest, ClassifiesPixels) {
  struct Case {
    std::vector<uint32_t> px;
    uint32_t want;
  } cases[] = {
      {{0xFF0000FF, 0x00000000}, kAlphaStraight},
      {{0x800000FF}, kAlphaStraight},  // alpha below a colour: not premultiplied
      {{0x80404040}, kAlphaPremultiplied},
      {{0x00FFFFFF, 0x00FFFFFF}, 0},
      {{0xFF102030, 0xFF102030, 0x00102030}, 0},
      {{0x00102030, 0xFF102030}, kAlphaStraight},
      {{0xFF102030, 0xFFFFFFFF}, 0},  // all opaque
      {{0x00000000, 0xFF00FF00}, kAlphaStraight},  // transparent black and opaque only
      {{}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(AnalyzeAlpha(c.px), c.want) << ::testing::PrintToString(c.px);
}

TEST(LoadPngPictureTest, KeepsAlphaAndSkipsTheReleaseMarker) {
  velktest::TempDir dir;
  const Bytes png = velktest::MakePng(3, 2, [](int x, int y) -> uint32_t {
    return x == 0 && y == 0 ? 0x00000000 : (x == 1 ? 0x80102030 : 0xFF00FF00);
  });
  Bytes released{'Q'};
  released.insert(released.end(), png.begin(), png.end());
  velktest::WriteFile(dir / "a.png", png);
  velktest::WriteFile(dir / "b.png", released);
  for (const char* name : {"a.png", "b.png"}) {
    SCOPED_TRACE(name);
    const auto img = LoadPngPicture(QString::fromStdString(dir / name));
    ASSERT_TRUE(img && !img->isNull());
    EXPECT_EQ(img->size(), QSize(3, 2));
    // No channel here is above its alpha, so the pixels could pass for premultiplied, but PNG
    // colours are straight by definition and must come through unchanged.
    EXPECT_EQ(img->format(), QImage::Format_ARGB32);
    EXPECT_EQ(Pixel(*img, 0, 0) >> 24, 0u);
    EXPECT_EQ(Pixel(*img, 1, 0), 0x80102030u);  // straight, alpha as in the file
    EXPECT_EQ(Pixel(*img, 2, 1), 0xFF00FF00u);
  }
}

TEST(LoadPngPictureTest, PicturesWithoutUsableAlphaComeOpaque) {
  struct Case {
    const char* what;
    uint32_t pixel, want;
  } cases[] = {
      {"opaque RGBA", 0xFF123456, 0xFF123456},
      {"alpha left at 0: drawn over white", 0x00123456, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All four pixels are alike, so in the second case no alpha is above 0 and the colour 0x123456
    // is lost to the white.
    const Bytes png = velktest::MakePng(2, 2, [&](int, int) { return c.pixel; });
    const auto img = LoadPictureBytes(png);
    ASSERT_TRUE(img && !img->isNull());
    EXPECT_EQ(img->format(), QImage::Format_RGB32);
    EXPECT_EQ(Pixel(*img, 1, 1), c.want);
  }
}

TEST(LoadPngPictureTest, BlankMissingAndBadFiles) {
  velktest::TempDir dir;
  velktest::WriteFile(dir / "empty.png", Bytes{});
  velktest::WriteFile(dir / "junk.png", Bytes{'j', 'u', 'n', 'k', 0, 1, 2, 3});
  Bytes cut = velktest::MakePng(4, 4);
  // The signature takes 8 bytes and the IHDR chunk 25, so 30 bytes end inside that chunk's
  // checksum.
  cut.resize(30);
  velktest::WriteFile(dir / "cut.png", cut);
  velktest::WriteFile(dir / "q.png", Bytes{'Q'});

  const auto blank = LoadPngPicture(QStringLiteral("   "));
  ASSERT_TRUE(blank.has_value());  // an empty picture, not nothing
  EXPECT_TRUE(blank->isNull());
  for (const char* name : {"missing.png", "empty.png", "junk.png", "cut.png", "q.png"})
    EXPECT_FALSE(LoadPngPicture(QString::fromStdString(dir / name)).has_value()) << name;
}

TEST(LoadPngPictureTest, BitmapFilesLoadPlainOrReleased) {
  const Bytes bmp = velktest::MakeBmp(5, 3, [](int x, int y) -> uint32_t { return x == 4 && y == 0 ? 0x112233 : 0; });
  Bytes released{'Q'};
  released.insert(released.end(), bmp.begin(), bmp.end());
  for (const Bytes& b : {bmp, released}) {
    const auto img = LoadPictureBytes(b);
    ASSERT_TRUE(img && !img->isNull());
    EXPECT_EQ(img->size(), QSize(5, 3));
    EXPECT_EQ(Pixel(*img, 4, 0), 0xFF112233u);
    EXPECT_EQ(Pixel(*img, 0, 2), 0xFF000000u);
  }
}

TEST(BitmapReaderTest, SizeChecks) {
  const Bytes exact = velktest::MakeBmp(3, 2);  // 54 + 12 x 2
  Bytes short1 = exact;
  short1.pop_back();
  // Two 24-bit pixels take 6 bytes, padded to 8, so two rows need exactly these 16.
  Bytes core = Bmp({.headerSize = 12, .width = 2, .height = 2, .bits = 24, .pixels = Bytes(16, 0)});
  Bytes coreShort = core;
  coreShort.pop_back();
  Bytes notBm = exact;
  notBm[1] = 'N';
  // The 16385-wide row is 49155 bytes padded to 49156, so that file is complete and only its width
  // can fail it. Run-length data may be far shorter than the picture it describes, so the 8192 x
  // 8193 case depends on the size limit and not on the file length.
  struct Case {
    const char* what;
    Bytes bytes;
    uint32_t flags;
    bool picture;
  } cases[] = {
      {"exact length", exact, kFlagBitmap, true},
      {"one byte short: handled, no picture", short1, kFlagBitmap, false},
      {"15 bytes", Bytes(exact.begin(), exact.begin() + 15), 0, false},
      {"BN", notBm, 0, false},
      {"core header", core, kFlagBitmap, true},
      {"core header one byte short: refused", coreShort, 0, false},
      {"header size 200", Bmp({.headerSize = 200, .pixels = Bytes(4, 0)}), 0, false},
      {"header size 8", Bmp({.headerSize = 8, .pixels = Bytes(64, 0)}), 0, false},
      {"huge width", Bmp({.width = 0x7FFFFFFF, .height = 0x7FFFFFFF, .pixels = Bytes(16, 0)}), kFlagBitmap, false},
      {"zero width", Bmp({.width = 0, .height = 4, .pixels = Bytes(16, 0)}), kFlagBitmap, false},
      {"run-length picture past the largest surface: nothing allocated",
       Bmp({.width = 8192, .height = 8193, .bits = 8, .compression = 1, .pixels = Bytes{0, 1}}), kFlagBitmap, false},
      {"side past the largest surface", Bmp({.width = 16385, .height = 1, .pixels = Bytes(49156, 0)}), kFlagBitmap,
       false},
      {"huge colour count",
       Bmp({.width = 1, .height = 1, .bits = 8, .coloursUsed = 0xFFFFFFFF, .pixels = Bytes(4, 0)}), kFlagBitmap, false},
      {"bit count 33", Bmp({.bits = 33, .pixels = Bytes(8, 0)}), 0, false},
      {"24-bit with embedded PNG compression", Bmp({.bits = 24, .compression = 5, .pixels = Bytes(4, 0)}),
       kFlagBitmap, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const BitmapLoad r = LoadBitmapFile(c.bytes);
    EXPECT_EQ(r.flags, c.flags);
    EXPECT_EQ(!r.image.isNull(), c.picture);
  }
}

TEST(BitmapReaderTest, ThirtyTwoBitAlphaWithLargeHeaders) {
  // Bmp leaves the added fields of the 108 and 124 byte headers at 0, colour masks included, and
  // the outcome must match that for 40 bytes.
  for (int header : {40, 108, 124}) {
    SCOPED_TRACE(header);
    struct Case {
      std::initializer_list<uint32_t> px;  // bottom row first
      uint32_t alpha;
      QImage::Format format;
    } cases[] = {
        {{0xFF112233, 0xFF445566}, 0, QImage::Format_RGB32},
        {{0x00112233, 0xFF445566}, kAlphaStraight, QImage::Format_ARGB32},
        {{0x80404040, 0xFF445566}, kAlphaPremultiplied, QImage::Format_ARGB32_Premultiplied},
    };
    for (const Case& c : cases) {
      const BitmapLoad r = LoadBitmapFile(Bmp({.headerSize = header, .width = 1, .height = 2, .bits = 32,
                                               .pixels = Pixels32(c.px)}));
      EXPECT_EQ(r.flags, kFlagBitmap | c.alpha);
      ASSERT_FALSE(r.image.isNull());
      EXPECT_EQ(r.image.format(), c.format);
      const uint32_t bottom = *c.px.begin(), top = *(c.px.begin() + 1);
      // Rows are stored bottom-up, so the first value is read back at y = 1. Without an alpha flag
      // the picture is opaque and the top byte must be FF.
      EXPECT_EQ(Pixel(r.image, 0, 1), c.alpha ? bottom : bottom | 0xFF000000u);
      EXPECT_EQ(Pixel(r.image, 0, 0), top);
    }
  }
}

TEST(BitmapReaderTest, PalettesRunLengthsAndRowOrder) {
  // Core header, 4 bits: 3-byte palette entries.
  Bytes table3(16 * 3, 0);
  // Entries are stored blue, green, red, so byte 5 is the red of entry 1. A core header has no
  // colour count, hence the full 16 entries.
  table3[1 * 3 + 2] = 0xAA;  // entry 1 red
  const BitmapLoad core = LoadBitmapFile(Bmp({.headerSize = 12, .width = 2, .height = 1, .bits = 4,
                                              .table = table3, .pixels = {0x01, 0, 0, 0}}));
  ASSERT_FALSE(core.image.isNull());
  // The high half of 0x01 is the left pixel, index 0, and the low half the right one, index 1.
  EXPECT_EQ(Pixel(core.image, 0, 0), 0xFF000000u);
  EXPECT_EQ(Pixel(core.image, 1, 0), 0xFFAA0000u);

  // 8-bit run-length data with a 56-byte header, two colours used.
  const Bytes table{0x00, 0x00, 0xFF, 0, 0xFF, 0x00, 0x00, 0};  // red, blue
  // A pair is a count and an index. After a 0, the next byte is a command: 0 ends the row, 1 ends
  // the picture, and 3 or more announces that many literal indices. The 0 after the literal 0 1 0
  // pads it to an even length.
  const Bytes rle{3, 1, 0, 0, 0, 3, 0, 1, 0, 0, 0, 1};  // row 0: 3 x blue; row 1: literal 0 1 0; end
  const BitmapLoad r = LoadBitmapFile(Bmp({.headerSize = 56, .width = 3, .height = 2, .bits = 8, .compression = 1,
                                           .imageSize = uint32_t(rle.size()), .coloursUsed = 2, .table = table,
                                           .pixels = rle}));
  ASSERT_FALSE(r.image.isNull());
  EXPECT_EQ(Pixel(r.image, 2, 1), 0xFF0000FFu);  // bottom row
  EXPECT_EQ(Pixel(r.image, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(Pixel(r.image, 1, 0), 0xFF0000FFu);

  // 4-bit run-length data: a run alternates the two indices of its byte.
  const BitmapLoad r4 = LoadBitmapFile(Bmp({.width = 4, .height = 1, .bits = 4, .compression = 2, .imageSize = 4,
                                            .coloursUsed = 2, .table = table, .pixels = {4, 0x01, 0, 1}}));
  ASSERT_FALSE(r4.image.isNull());
  // The pair 4, 0x01 expands to indices 0 1 0 1, hence red first and blue last.
  EXPECT_EQ(Pixel(r4.image, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(Pixel(r4.image, 3, 0), 0xFF0000FFu);

  // Run-length data that ends early or jumps off the picture does no harm.
  for (Bytes bad : {Bytes{0, 5, 1}, Bytes{0, 2, 200, 200, 9, 1}, Bytes{255, 1}}) {
    // In turn: five literals announced but one present, a jump of 200 by 200 on a 3 x 2 picture,
    // and a run of 255 with no end mark.
    const BitmapLoad b = LoadBitmapFile(Bmp({.width = 3, .height = 2, .bits = 8, .compression = 1,
                                             .imageSize = uint32_t(bad.size()), .coloursUsed = 2, .table = table,
                                             .pixels = bad}));
    EXPECT_EQ(b.flags, kFlagBitmap);
  }

  // A negative height is top-down and counts as that many rows.
  const BitmapLoad td = LoadBitmapFile(Bmp({.width = 1, .height = -2, .bits = 32,
                                            .pixels = Pixels32({0xFF000001, 0xFF000002})}));
  ASSERT_FALSE(td.image.isNull());
  EXPECT_EQ(Pixel(td.image, 0, 0), 0xFF000001u);
  EXPECT_EQ(Pixel(td.image, 0, 1), 0xFF000002u);
}

TEST(BitmapReaderTest, SixteenBitMasks) {
  // 5-6-5 masks after a 40-byte header; 5-5-5 without masks.
  const Bytes masks{0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0x00, 0, 0};
  // The masks 0xF800, 0x07E0 and 0x001F follow the header where a palette would be, so they go in
  // as the table. A pixel equal to its mask has that channel full, which widens to 255.
  const BitmapLoad m = LoadBitmapFile(Bmp({.width = 2, .height = 1, .bits = 16, .compression = 3, .table = masks,
                                           .pixels = {0x00, 0xF8, 0xE0, 0x07}}));
  ASSERT_FALSE(m.image.isNull());
  EXPECT_EQ(Pixel(m.image, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(Pixel(m.image, 1, 0), 0xFF00FF00u);
  const BitmapLoad p = LoadBitmapFile(Bmp({.width = 1, .height = 1, .bits = 16, .pixels = {0x1F, 0x00, 0, 0}}));
  ASSERT_FALSE(p.image.isNull());
  EXPECT_EQ(Pixel(p.image, 0, 0), 0xFF0000FFu);
}

TEST(BitmapReaderTest, ResolutionAndEmbeddedPng) {
  // 3780 pixels per metre x 0.0254 is 96.01, reported as 96; a field of 0 stays 0.
  EXPECT_EQ(LoadBitmapFile(Bmp({.pixelsPerMetre = 3780, .pixels = Bytes(4, 0)})).dpi, 96);
  EXPECT_EQ(LoadBitmapFile(Bmp({.pixels = Bytes(4, 0)})).dpi, 0);

  const Bytes png = velktest::MakePng(2, 1, [](int x, int) -> uint32_t { return x ? 0xFF00FF00 : 0; });
  // Compression 5 means the pixel bytes are a whole PNG of imageSize bytes; the bit count is 0
  // because the PNG carries its own.
  const BitmapLoad r = LoadBitmapFile(Bmp({.width = 2, .height = 1, .bits = 0, .compression = 5,
                                           .imageSize = uint32_t(png.size()), .pixels = png}));
  EXPECT_EQ(r.flags, kFlagBitmap | kAlphaStraight);
  ASSERT_FALSE(r.image.isNull());
  EXPECT_EQ(Pixel(r.image, 1, 0), 0xFF00FF00u);
  Bytes cut = Bmp({.width = 2, .height = 1, .bits = 0, .compression = 5, .imageSize = uint32_t(png.size()),
                   .pixels = png});
  // Now imageSize promises one byte more than the file holds, so the picture and its alpha flag
  // must both be absent.
  cut.pop_back();
  const BitmapLoad c = LoadBitmapFile(cut);
  EXPECT_EQ(c.flags, kFlagBitmap);
  EXPECT_TRUE(c.image.isNull());
}

}  // namespace
