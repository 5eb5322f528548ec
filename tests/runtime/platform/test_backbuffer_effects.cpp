// Back-buffer effects on a headless 16-bit screen (and their refusal on 32
// bit), the GDI-style primitives in both depths, the alternating pictures
// and the clip-rectangle wipe.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>

#include "host/core/random.h"
#include "host/gdi/pixels.h"
#include "runtime/platform/backbuffer_effects.h"
#include "screen_fixture.h"
#include "tests/support/fixtures.h"

namespace {

using velk_test::ScreenFixture;

// Runs each back-buffer effect on a small headless screen cleared to zero: a test writes raw
// pixels with Put, calls the effect and reads the result back with At. BackbufferFx tests run at
// both colour depths, while Backbuffer16 reuses the same set-up for the effects that work on
// five-bit channels. Expected colours go through the screen's own format, by Px from a colour
// reference or by P5 from channels, so the tests don't depend on where the channels lie in a
// pixel. Noise, wipe and clip state lives in kaDraw between calls, so the order of calls inside a
// test matters.
class BackbufferFx : public ScreenFixture, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    ScreenFixture::SetUp();
    // Effect state outlives a test: a wipe left in progress, for example, would make the next
    // StartWipe return 0.
    kaDraw::test::ResetBackbufferEffects();
    // A fatal failure in SetUp keeps the test body from running, so no test reaches Back() without
    // a screen.
    ASSERT_EQ(Start(32, 24, GetParam()), 1);
    FillBack(0);
  }
  void TearDown() override {
    kaDraw::test::ResetBackbufferEffects();
    ScreenFixture::TearDown();
  }
  bool Is16() const { return GetParam() == 16; }
  static host::Surface& Back() { return *kaDraw::BackBuffer(); }
  static void FillBack(uint32_t v) { Back().Blt(nullptr, nullptr, nullptr, host::kBltColorFill, v); }
  static uint32_t At(int x, int y) { return Back().GetRaw(x, y); }
  static void Put(int x, int y, uint32_t v) { Back().PutRaw(x, y, v); }
  // Colour references hold red in the low byte, so 0x0000FF is red and 0xFF0000 is blue.
  static uint32_t Px(uint32_t colorRef) { return host::ColorRefToPixel(Back().Format(), colorRef); }
  // A 16-bit pixel from five-bit channels.
  static uint16_t P5(int r, int g, int b) {
    // Each channel must be 0 to 31. Nothing is masked here, so a larger value would spill into the
    // neighbouring channel.
    const kaDraw::PixelFormatInfo& f = kaDraw::ScreenPixelFormat;
    return uint16_t((r << f.red5Shift) | (g << f.green5Shift) | (b << f.blue5Shift));
  }
  // The mask keeps the table index within the 65536 values of a 16-bit pixel.
  static std::array<uint8_t, 3> Ch(uint32_t p) { return kaDraw::PixelDecode16[p & 0xFFFF]; }
};

// A type of its own, because a parameterised suite is instantiated by class: tests named after
// this one run at 16 bit only.
class Backbuffer16 : public BackbufferFx {};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Depths, BackbufferFx, ::testing::Values(16, 32));
INSTANTIATE_TEST_SUITE_P(Depth16, Backbuffer16, ::testing::Values(16));

TEST_P(BackbufferFx, SixteenBitEffectsRefuseOtherScreensAndLockedBuffers) {
  using Call = int32_t (*)();
  // Lambdas without captures convert to plain function pointers, so one array can hold calls with
  // different argument lists. The areas all lie within the 32 × 24 screen, which leaves depth or a
  // lock as the reason for a 0.
  const Call calls[] = {
      [] { return kaDraw::Noise16(0, 0, 0, 4, 4); },
      [] { return kaDraw::NoiseChannels16(1, 0, 0, 0, 0, 0, 4, 4); },
      [] { return kaDraw::CircleMosaic16(4, 4, 3, 2); },
      [] { return kaDraw::Zoom4x16(0, 0, 2, 2, 0); },
      [] { return kaDraw::Zoom2x16(0, 0, 2, 2, 1); },
      [] { return kaDraw::Blur16(0, 0, 4, 4); },
      [] { return kaDraw::BlurFade16(1, 1, 1, 0, 0, 4, 4); },
      [] { return kaDraw::Rise16(0, 0, 4, 4); },
      [] { return kaDraw::RiseFade16(1, 0, 0, 0, 0, 4, 4); },
  };
  for (Call c : calls) EXPECT_EQ(c(), Is16() ? 1 : 0);
  // A buffer that someone holds locked: nothing runs.
  void* bits = nullptr;
  int32_t pitch = 0;
  // The lock is held across the whole loop. On 32 bit the calls return 0 anyway, so this half
  // tells something new only on the 16-bit screen.
  ASSERT_EQ(Back().Lock(&bits, &pitch), host::DD_OK);
  for (Call c : calls) EXPECT_EQ(c(), 0);
  Back().Unlock();
}

TEST_P(Backbuffer16, NoiseAddsTheTablesValuesSaturating) {
  kaDraw::NoiseTable.assign(10000, 0);
  kaDraw::NoiseTable[0] = 2;
  kaDraw::NoiseTable[1] = 1;
  kaDraw::NoiseTable[2] = 2;
  // Red 30 + 2 and blue 31 + 2 pass the five-bit limit and must stop at 31 instead of carrying
  // into the next channel; green 0 + 2 shows the plain sum.
  Put(0, 0, P5(30, 0, 31));
  Put(1, 0, P5(30, 0, 31));
  Put(0, 1, P5(10, 10, 10));
  EXPECT_EQ(kaDraw::Noise16(0, 0, 0, 2, 1), 1);
  EXPECT_EQ(At(0, 0), P5(31, 2, 31));
  EXPECT_EQ(At(1, 0), P5(31, 1, 31));
  EXPECT_EQ(At(0, 1), P5(10, 10, 10)) << "outside the rectangle";
  // Green only, shifted by 2: 2 << 2 = 8.
  EXPECT_EQ(kaDraw::NoiseChannels16(0, 1, 0, 2, 0, 1, 1, 1), 1);
  // Entries 0 and 2 of the table are both 2, so the result is 10 + 8 = 18 whether this call
  // carries on after the first one's two entries or starts over.
  EXPECT_EQ(At(0, 1), P5(10, 18, 10));
}

TEST_P(Backbuffer16, NoiseWalkRestartsNearTheTablesStart) {
  kaDraw::NoiseTable = {1, 2, 0, 1};
  host::srand(3);
  // Predicts the restart entry with the same generator the effect draws from; the last remainder,
  // by 4, is the table's size.
  const int restart = host::rand() % 1000 % 4;
  // The prediction used up the first number after the seed. Seeding again makes the effect draw
  // that same number.
  host::srand(3);
  for (int x = 0; x < 4; ++x) Put(x, 0, P5(0, 0, 0));
  kaDraw::Noise16(0, 0, 0, 4, 1);
  // 1, 2, 0 (the last entry is never reached), then from the restart point.
  const int want[] = {1, 2, 0, kaDraw::NoiseTable[size_t(restart)]};
  // The pixels start at 0, so a channel now equals the noise added to it, and looking at the first
  // channel is enough.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(Ch(At(x, 0))[0], want[x]) << x;
}

TEST_P(Backbuffer16, CircleMosaicFillsBlocksInsideTheRadiusWithTheirCorner) {
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x) Put(x, y, uint32_t(y * 32 + x + 1));
  // Gives each pixel of the screen a different value, 1 to 768, so a result names the pixel it was
  // copied from: (4, 2) holds 2 × 32 + 4 + 1 = 69.
  auto orig = [](int x, int y) { return uint32_t(y * 32 + x + 1); };
  // Centre (4, 4), radius 2, blocks of 2 × 2. Only pixels inside the circle change, but a block's
  // corner may lie outside it: (2, 2) is 2.83 from the centre and still gives (3, 3) its value.
  ASSERT_EQ(kaDraw::CircleMosaic16(4, 4, 2, 2), 1);
  // Blocks start at (2, 2), the circle's clipped corner.
  const struct {
    int x, y;
    uint32_t want;
  } cases[] = {
      {3, 3, orig(2, 2)},  // distance 1.41, block (2, 2)
      {4, 3, orig(4, 2)},  // distance 1, block (4, 2)
      {5, 5, orig(4, 4)},  // block (4, 4)
      {4, 2, orig(4, 2)},  // distance 2 is not inside
      {6, 4, orig(6, 4)},  {2, 2, orig(2, 2)}, {1, 4, orig(1, 4)}, {9, 9, orig(9, 9)},
  };
  for (const auto& c : cases) EXPECT_EQ(At(c.x, c.y), c.want) << c.x << "," << c.y;
  // A circle reaching past the screen's corner is cut, not walked outside.
  EXPECT_EQ(kaDraw::CircleMosaic16(0, 0, 1000, 3), 1);
  // The blocks now start at (0, 0) and are 3 wide, so (1, 1) belongs to the first. The earlier
  // call left (0, 0) alone, so its first value is still the one expected.
  EXPECT_EQ(At(1, 1), orig(0, 0));
}

TEST_P(Backbuffer16, ZoomEnlargesInPlaceAsBlocksOrDots) {
  // Four different colours, so that a swapped row or column in the enlarged picture shows.
  const uint16_t a = P5(31, 0, 0), b = P5(0, 31, 0), c = P5(0, 0, 31), d = P5(31, 31, 31);
  struct Case {
    int factor, dots;
  };
  for (const Case k : {Case{4, 0}, Case{4, 1}, Case{2, 0}, Case{2, 1}}) {
    // Clears the larger picture of the previous case, which would otherwise show through where
    // this one expects 0.
    FillBack(0);
    Put(0, 0, a);
    Put(1, 0, b);
    Put(0, 1, c);
    Put(1, 1, d);
    // The enlarged picture covers its own source. At factor 2 the block of (0, 0) spans all four
    // source pixels, so they have to be read before they are overwritten.
    ASSERT_EQ(k.factor == 4 ? kaDraw::Zoom4x16(0, 0, 2, 2, k.dots) : kaDraw::Zoom2x16(0, 0, 2, 2, k.dots), 1);
    // In dot mode only the upper left quarter of each block is lit: 2 × 2 of 4 × 4, or 1 × 1 of 2
    // × 2.
    const int dot = k.dots ? k.factor / 2 : k.factor;
    for (int y = 0; y < 2 * k.factor; ++y)
      for (int x = 0; x < 2 * k.factor; ++x) {
        const int sx = x / k.factor, sy = y / k.factor;
        const uint16_t src = sy == 0 ? (sx == 0 ? a : b) : (sx == 0 ? c : d);
        // Gaps between dots must be written as 0, not skipped: at factor 2, pixel (1, 0) is a gap
        // but held colour b before the call.
        const bool lit = x % k.factor < dot && y % k.factor < dot;
        EXPECT_EQ(At(x, y), lit ? src : 0u) << k.factor << " dots " << k.dots << " at " << x << "," << y;
      }
  }
}

TEST_P(Backbuffer16, BlurAveragesInnerPixelsAndFadesChosenChannels) {
  // A 3 x 3 rectangle: only its centre is inner.
  Put(5, 4, P5(4, 8, 0));
  Put(4, 5, P5(8, 8, 0));
  Put(6, 5, P5(12, 8, 0));
  Put(5, 6, P5(16, 8, 3));
  Put(5, 5, P5(31, 31, 31));
  ASSERT_EQ(kaDraw::Blur16(4, 4, 3, 3), 1);
  // The four direct neighbours count and the centre does not: red (4 + 8 + 12 + 16) / 4 = 10,
  // green 8, blue 3 / 4 cut to 0.
  EXPECT_EQ(At(5, 5), P5(10, 8, 0));
  EXPECT_EQ(At(5, 4), P5(4, 8, 0)) << "the border stays";
  // A changed centre with the same neighbours gives the same average, so only the fade can make a
  // difference.
  Put(5, 5, 0);
  ASSERT_EQ(kaDraw::BlurFade16(1, 0, 1, 4, 4, 3, 3), 1);
  EXPECT_EQ(At(5, 5), P5(9, 8, 0)) << "red faded by 1, blue already 0";
}

TEST_P(Backbuffer16, RiseMovesRowsUpAveragedWhenTheRunPassesTheNoise) {
  // The target pixel starts with a colour found in neither expected result, so a call that moved
  // nothing would fail.
  Put(5, 4, P5(1, 1, 1));
  Put(4, 5, P5(8, 0, 0));
  Put(6, 5, P5(8, 0, 0));
  Put(5, 6, P5(8, 4, 0));
  Put(5, 5, P5(20, 20, 20));
  // Noise 2: the first pixel of the run moves up unchanged.
  kaDraw::NoiseTable.assign(10000, 2);
  ASSERT_EQ(kaDraw::Rise16(4, 4, 3, 3), 1);
  EXPECT_EQ(At(5, 4), P5(20, 20, 20));
  // Noise 0: it moves up as the average of its neighbours (the upper one now
  // the pixel itself), green faded.
  kaDraw::test::ResetBackbufferEffects();
  kaDraw::NoiseTable.assign(10000, 0);
  ASSERT_EQ(kaDraw::RiseFade16(0, 1, 0, 4, 4, 3, 3), 1);
  // Red is 44 / 4 = 11, green 24 / 4 - 1 = 5 and blue 20 / 4 = 5; the 20 in each sum is the pixel
  // that the first call moved up.
  EXPECT_EQ(At(5, 4), P5((20 + 8 + 8 + 8) / 4, (20 + 4) / 4 - 1, 20 / 4));
}

TEST_P(BackbufferFx, GdiLinesRectanglesAndPixels) {
  const uint32_t red = 0x0000FF, blue = 0xFF0000, green = 0x00FF00;
  kaDraw::GdiLine(1, 1, 5, 1, red, 1);
  // The end point is left out: a line from 1 to 5 covers columns 1 to 4.
  for (int x = 0; x < 7; ++x) EXPECT_EQ(At(x, 1), x >= 1 && x < 5 ? Px(red) : 0u) << x;
  // Filled with the brush, outlined with the pen; right and bottom exclusive.
  kaDraw::GdiRectangle(2, 3, 7, 7, blue, green, 1);
  // Five columns (7 - 2) by four rows (7 - 3), p for pen and b for brush.
  const char* mask[] = {"ppppp", "pbbbp", "pbbbp", "ppppp"};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(At(2 + x, 3 + y), Px(mask[y][x] == 'p' ? green : blue)) << x << "," << y;
  EXPECT_EQ(At(7, 3), 0u);
  EXPECT_EQ(At(2, 7), 0u);
  // A straight Bézier is its chord, both ends drawn.
  kaDraw::GdiBezier({{0, 10}, {3, 10}, {6, 10}, {9, 10}}, red, 1);
  for (int x = 0; x < 11; ++x) EXPECT_EQ(At(x, 10), x <= 9 ? Px(red) : 0u) << x;
  // Pixels read back as their colour at the screen's precision.
  kaDraw::GdiPixel(20, 20, 0x3366CC);
  uint8_t r = 0, g = 0, b = 0;
  EXPECT_EQ(kaDraw::GdiGetPixel(20, 20, &r, &g, &b), 1);
  // A 16-bit pixel can't hold all 24 bits of the colour, so the expected value makes the same trip
  // through the screen's format.
  const uint32_t back = host::PixelToColorRef(Back().Format(), Px(0x3366CC));
  EXPECT_EQ(r, uint8_t(back));
  EXPECT_EQ(g, uint8_t(back >> 8));
  EXPECT_EQ(b, uint8_t(back >> 16));
  if (!Is16()) {
    EXPECT_EQ(back, 0x3366CCu);
  }
  // Column 40 is past the 32-pixel screen. The channels were not zero before this call, so the
  // zero sum shows that a failed read clears them.
  EXPECT_EQ(kaDraw::GdiGetPixel(40, 0, &r, &g, &b), 0);
  EXPECT_EQ(r + g + b, 0);
}

TEST_P(BackbufferFx, WidePensAndTheClip) {
  kaDraw::GdiLine(10, 10, 20, 10, 0xFFFFFF, 3);
  for (int y = 8; y <= 12; ++y) EXPECT_EQ(At(15, y) != 0, y >= 9 && y <= 11) << y;
  // Nothing lands outside clipRect.
  FillBack(0);
  // Only the left and right edges move, which leaves columns 4 to 7 open to drawing.
  kaDraw::State.clipRect[0] = 4;
  kaDraw::State.clipRect[2] = 8;
  kaDraw::GdiLine(0, 2, 31, 2, 0xFFFFFF, 1);
  kaDraw::GdiRectangle(0, 5, 31, 9, 0xFFFFFF, 0xFFFFFF, 5);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x)
      if (x < 4 || x >= 8) {
        ASSERT_EQ(At(x, y), 0u) << x << "," << y;
      }
  // Without this check the loop above would also pass if nothing had been drawn at all.
  EXPECT_NE(At(5, 2), 0u);
  // Shapes far larger than the screen still draw their visible part, and a
  // huge pen ends.
  kaDraw::State.clipRect[0] = 0;
  kaDraw::State.clipRect[2] = 32;
  FillBack(0);
  // The left and right outline lie far off the screen, so columns 0 and 31 show the brush between
  // the two pen rows.
  kaDraw::GdiRectangle(-100000000, 2, 100000000, 6, 0x0000FF, 0x00FF00, 1);
  for (int x = 0; x < 32; ++x) {
    EXPECT_EQ(At(x, 2), Px(0x00FF00)) << x;
    EXPECT_EQ(At(x, 3), Px(0x0000FF)) << x;
    EXPECT_EQ(At(x, 5), Px(0x00FF00)) << x;
  }
  // The distance between these ends does not fit in 32 bits. The calls only have to return; no
  // pixel is checked.
  kaDraw::GdiLine(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0xFFFFFF, INT32_MAX);
  kaDraw::GdiBezier({{INT32_MIN, 0}, {0, INT32_MAX}, {INT32_MAX, 0}, {0, INT32_MIN}}, 0xFFFFFF, 3);
}

TEST_P(BackbufferFx, PolygonHatchOverBackgroundOrWhatIsThere) {
  // pen and bg are colour references, but old is already a pixel value, so it must not go through
  // Px again.
  const uint32_t pen = 0x0000FF, bg = 0x00FF00, old = Px(0x808080);
  const std::vector<kaDraw::GdiPoint> square = {{0, 0}, {16, 0}, {16, 16}, {0, 16}};
  struct Case {
    int32_t fill;
    uint32_t onHatch, offHatch;
  };
  // Fill 0 draws the outline alone, 1 the hatch over the background colour, 2 the hatch over what
  // was there. Hatch lines run where x - y or x + y is a multiple of 8.
  for (const Case c : {Case{0, old, old}, Case{1, Px(pen), Px(bg)}, Case{2, Px(pen), old}}) {
    FillBack(old);
    kaDraw::GdiPolygon(square, pen, 1, c.fill, bg);
    EXPECT_EQ(At(3, 3), c.onHatch) << "fill " << c.fill;  // x - y = 0
    EXPECT_EQ(At(5, 3), c.onHatch) << "fill " << c.fill;  // x + y = 8
    EXPECT_EQ(At(3, 4), c.offHatch) << "fill " << c.fill;
    // Here x - y is -5 and x + y is 5, off the hatch, so the pen colour can only come from the
    // outline.
    EXPECT_EQ(At(0, 5), Px(pen)) << "outline";
    EXPECT_EQ(At(20, 5), old) << "outside";
  }
}

TEST_P(BackbufferFx, InvertRectFlipsTheColourBitsOnce) {
  Put(3, 3, Px(0x102030));
  kaDraw::InvertRect(2, 2, 5, 5);
  // Inverting is an exclusive or with white's pixel value. A pixel touched twice in one call would
  // come out unchanged and fail here.
  EXPECT_EQ(At(3, 3), Px(0xFFFFFF) ^ Px(0x102030));
  EXPECT_EQ(At(2, 2), Px(0xFFFFFF));
  EXPECT_EQ(At(5, 5), 0u);
  kaDraw::InvertRect(2, 2, 5, 5);
  EXPECT_EQ(At(3, 3), Px(0x102030));
}

TEST_P(BackbufferFx, TextOutDrawsWhiteOnDarkBlue) {
  kaDraw::TextOutFormat(1, 2, "%d fps", 60);
  // Only the presence of both colours is checked, so the test does not hang on the shape of the
  // glyphs.
  bool blue = false, white = false;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) {
      blue |= At(x, y) == Px(0x800000);
      white |= At(x, y) == Px(0xFFFFFF);
    }
  EXPECT_TRUE(blue);
  EXPECT_TRUE(white);
  EXPECT_EQ(At(0, 0), 0u) << "nothing left of or above the text";
}

TEST_P(BackbufferFx, ScreenDcIsShared) {
  host::TextContext* dc = kaDraw::GetScreenDC();
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(dc->Target(), kaDraw::BackBuffer());
  EXPECT_EQ(kaDraw::GetScreenDC(), dc);
  kaDraw::ReleaseScreenDC();
  EXPECT_EQ(kaDraw::GetScanLine(), 0);
}

TEST_P(BackbufferFx, AlternatePairLoadsUnkeyedAndToggles) {
  auto write = [](const char* name, uint32_t colour) {
    // The stream is a temporary, closed at the end of its statement, so the file is complete
    // before it is loaded.
    const auto bytes = velktest::MakeBmp(4, 4, [colour](int, int) { return colour; });
    std::ofstream(velk_test::AssetRoot() + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  };
  write("a.bmp", 0x000000);
  write("b.bmp", 0xFFFFFF);
  // White is the whole of b.bmp. Were this key used for the pair, that picture would turn fully
  // transparent.
  kaDraw::LoadColorKey = 0xFFFFFF;
  EXPECT_EQ(kaDraw::ToggleAlternate(), 0) << "nothing loaded, not enabled";
  ASSERT_EQ(kaDraw::LoadAlternatePair("a.bmp", "b.bmp", 1), 1);
  const int32_t first = kaDraw::AlternateSlot(0), second = kaDraw::AlternateSlot(1);
  EXPECT_GT(first, 0);
  EXPECT_GT(second, 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(kaDraw::LoadColorKey, 0xFFFFFFu) << "the caller's load settings stay";
  EXPECT_EQ(kaDraw::DrawObjectTable[size_t(second)].colorKey, 0) << "loaded without the white key";
  // A braced list is evaluated from left to right, so the three calls run in this order. The
  // expected 1, 0, 1 adds up to 2; starting with 0 would give 1.
  const int32_t toggles[] = {kaDraw::ToggleAlternate(), kaDraw::ToggleAlternate(), kaDraw::ToggleAlternate()};
  EXPECT_EQ(toggles[0] + toggles[1] + toggles[2], 2);
  EXPECT_NE(toggles[0], toggles[1]);
  // Later calls reload into the same slots.
  ASSERT_EQ(kaDraw::LoadAlternatePair("b.bmp", "a.bmp", 0), 1);
  EXPECT_EQ(kaDraw::AlternateSlot(0), first);
  EXPECT_EQ(kaDraw::AlternateSlot(1), second);
  EXPECT_EQ(kaDraw::ToggleAlternate(), 0) << "disabled";
  EXPECT_EQ(kaDraw::LoadAlternatePair("missing.bmp", "a.bmp", 1), 1) << "slots kept from before";
}

namespace {
// Copies the edges (left, top, right, bottom) into an array, so a whole clip compares in one
// check.
std::array<int32_t, 4> ClipNow() {
  return {kaDraw::State.clipRect[0], kaDraw::State.clipRect[1], kaDraw::State.clipRect[2], kaDraw::State.clipRect[3]};
}
}  // namespace

TEST_P(BackbufferFx, WipesOpenFromTheirStartToTheSavedClip) {
  const std::array<int32_t, 4> full = {0, 0, 32, 24};
  ASSERT_EQ(ClipNow(), full);
  struct Case {
    int32_t type, band;
    std::array<int32_t, 4> start;
    std::array<int32_t, 4> afterOne;  // speed 1.5: 2 pixels a frame
  };
  // Types 8 and 9 start from a centred strip as long as the band: 16 ± 5 gives columns 11 to 21,
  // and 12 ± 3 gives rows 9 to 15. The first frame moves only the ends of that strip.
  const Case cases[] = {
      {1, 0, {0, 24, 32, 24}, {0, 22, 32, 24}},   {2, 0, {0, 0, 32, 0}, {0, 0, 32, 2}},
      {3, 0, {32, 0, 32, 24}, {30, 0, 32, 24}},   {4, 0, {0, 0, 0, 24}, {0, 0, 2, 24}},
      {5, 0, {0, 12, 32, 12}, {0, 10, 32, 14}},   {6, 0, {16, 0, 16, 24}, {14, 0, 18, 24}},
      {7, 0, {16, 12, 16, 12}, {14, 10, 18, 14}}, {8, 10, {11, 12, 21, 12}, {9, 12, 23, 12}},
      {9, 6, {16, 9, 16, 15}, {16, 7, 16, 17}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(kaDraw::StartWipe(c.type, 0, 1.5f, c.band), 1) << c.type;
    EXPECT_EQ(ClipNow(), c.start) << c.type;
    EXPECT_EQ(kaDraw::StartWipe(c.type, 0, 1.5f, c.band), 0) << "in progress";
    EXPECT_EQ(kaDraw::Wipe(1.0f), 1);
    EXPECT_EQ(ClipNow(), c.afterOne) << c.type;
    // One frame has already run. The limit turns a wipe that doesn't end into a failed check
    // instead of a hang.
    int frames = 1;
    while (kaDraw::Wipe(1.0f) > 0 && frames < 100) ++frames;
    // The next case depends on this end state: StartWipe refuses while a wipe runs, and the clip
    // it saves must be the full one.
    EXPECT_EQ(kaDraw::WipeNow.phase, 0) << c.type;
    EXPECT_EQ(ClipNow(), full) << c.type;
  }
}

TEST_P(BackbufferFx, WipesCloseAndTheNextStartRestoresTheClip) {
  const std::array<int32_t, 4> full = {0, 0, 32, 24};
  ASSERT_EQ(kaDraw::StartWipe(5, 1, 0.0f, 0), 1);
  EXPECT_EQ(kaDraw::WipeNow.phase, 2);
  EXPECT_EQ(ClipNow(), full) << "closing starts from the clip as it is";
  int frames = 0;
  while (kaDraw::Wipe(1.0f) > 0 && frames < 100) ++frames;
  // From 0 and 24 the edges reach row 12 on frame 12, where Wipe no longer returns a positive
  // value and the loop stops counting.
  EXPECT_EQ(frames, 11) << "a row from each side a frame: the edges meet on the twelfth";
  EXPECT_EQ(kaDraw::WipeNow.phase, -1);
  EXPECT_EQ(ClipNow(), (std::array<int32_t, 4>{0, 12, 32, 12}));
  // The next wipe first gives the clip back, then saves it.
  ASSERT_EQ(kaDraw::StartWipe(2, 0, 100.0f, 0), 1);
  EXPECT_EQ(ClipNow(), (std::array<int32_t, 4>{0, 0, 32, 0}));
  kaDraw::Wipe(1.0f);
  // A speed of 100 covers the 24 rows in one frame. Had the closed clip been saved, the wipe would
  // end on the empty row 12 instead.
  EXPECT_EQ(ClipNow(), full);
  // CloseWipe empties the clip at once.
  kaDraw::CloseWipe();
  EXPECT_EQ(kaDraw::WipeNow.phase, -1);
  EXPECT_EQ(ClipNow(), (std::array<int32_t, 4>{0, 0, 0, 0}));
  // Type 0 leaves the choice among types 1 to 9 to StartWipe, so the checks accept that whole
  // range.
  ASSERT_EQ(kaDraw::StartWipe(0, 1, 0.0f, 0), 1);
  EXPECT_EQ(ClipNow(), full);
  EXPECT_GE(kaDraw::WipeNow.type, 1);
  EXPECT_LE(kaDraw::WipeNow.type, 9);
  // A negative speed still moves a pixel a frame, so the wipe ends.
  kaDraw::test::ResetBackbufferEffects();
  // The closing wipe above is still running and would block this start, which is why the reset
  // comes first. At a pixel a frame the 24 rows end well before the limit of 100.
  ASSERT_EQ(kaDraw::StartWipe(1, 0, -50.0f, 0), 1);
  frames = 0;
  while (kaDraw::Wipe(1.0f) > 0 && frames < 100) ++frames;
  EXPECT_EQ(kaDraw::WipeNow.phase, 0);
  EXPECT_EQ(kaDraw::StartWipe(12, 0, 1.0f, 0), 0) << "no such type";
}
