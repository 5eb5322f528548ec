// The number, text and debug draw methods and the system-font debug text, on
// a headless kaDraw screen; the Direct3D forms against recording flat ops.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "runcore_helpers.h"
#include "runtime/core/char_draw.h"
#include "runtime/core/char_draw_text.h"
#include "runtime/platform/platform_ops.h"
#include "runtime/script/angles.h"
#include "tests/runtime/platform/screen_fixture.h"

using namespace runcore;
using velk_test::ScreenFixture;

namespace {


TEST(TextFormatter, IntegerConversionsOnlyAndEverythingElseLiterally) {
  struct Case {
    const char* format;
    int32_t value;
    const char* want;
  };
  const Case cases[] = {
      {"%d", 42, "42"},
      {"SCORE %05d", 42, "SCORE 00042"},
      {"%i|%u", -1, "-1|4294967295"},
      {"%x %X %o", 255, "ff FF 377"},
      {"%+d %-4d|% d", 7, "+7 7   | 7"},
      {"%5.3d", 7, "  007"},
      {"%ld %hd %lld", 9, "9 9 9"},
      {"100%%", 1, "100%"},
      {"%s%n%f%p", 1, "%s%n%f%p"},  // no string, pointer, float or write conversions
      {"%c%c", 65, "AA"},
      {"a%cb", 0, "a"},  // a NUL ends the text
      {"end%", 3, "end%"},
      {"%99999d", 3, "%99999d"},  // widths past the line are not honoured
      {"%.d", 0, ""},
      {"%d%d%d%d%d%d", 1, "111110"},  // there are five values
      {"", 5, ""},
  };
  for (const Case& c : cases) {
    const int32_t v = c.value;
    EXPECT_EQ(FormatWithIntegers(c.format, {v, v, v, v, v}), c.want) << c.format;
  }
  // '*' takes a value as the width; a negative one left-aligns.
  EXPECT_EQ(FormatWithIntegers("%*d|", {4, 9, 0, 0, 0}), "   9|");
  EXPECT_EQ(FormatWithIntegers("%*d|", {-4, 9, 0, 0, 0}), "9   |");
  EXPECT_EQ(FormatWithIntegers("%*d", {1000000, 9, 0, 0, 0}), "%*d");
  // At most 255 characters.
  EXPECT_EQ(FormatWithIntegers("%200d%200d", {1, 1, 0, 0, 0}).size(), 255u);
  EXPECT_EQ(FormatWithIntegers(std::string(400, 'x'), {0, 0, 0, 0, 0}).size(), 255u);
}

class TextDraw : public ScreenFixture {
 protected:
  void SetUp() override {
    ScreenFixture::SetUp();
    ResetRuntime();
    for (int32_t s : kSlots) saved_.push_back(GetCharDrawRoutines(s));
    FlatDraw = FlatDrawOps{};
    NumberFlatDraw = NumberFlatOps{};
    SetAngleSteps(256);
    ASSERT_EQ(Start(128, 48, 32), 1);
    GameWidth = 128;
    GameHeight = 48;
    // A 16 x 12 picture of 4 x 4 cells, 4 per row; cell n is all value n + 1.
    pic_ = kaDraw::CreateObject(64, 24, 1);
    for (int32_t y = 0; y < 24; ++y)
      for (int32_t x = 0; x < 64; ++x) Obj(pic_).PutRaw(x, y, CellValue((y / 4) * 16 + x / 4));
    // The system font sheet: cell n all 0x1000 + n.
    SysFontObject = kaDraw::CreateObject(128, 48, 2);
    for (int32_t y = 0; y < 48; ++y)
      for (int32_t x = 0; x < 128; ++x) Obj(SysFontObject).PutRaw(x, y, 0x1000u + uint32_t((y / 8) * 16 + x / 8));
    pictureCount = 1;
    PictureObjectTable = {pic_, 0};
    ev::Allocate(3);
    SceneEventHeader = SceneHeader{3, 0, 0, 3, 0, 3};
    Character(1, 4);
    kaDraw::FillScreen();
  }
  void TearDown() override {
    for (size_t i = 0; i < kSlots.size(); ++i) SetCharDrawRoutines(kSlots[i], saved_[i]);
    FlatDraw = FlatDrawOps{};
    NumberFlatDraw = NumberFlatOps{};
    ResetRuntime();
    SysFontObject = 0;
    ScreenFixture::TearDown();
  }

  // Cell values: the grid of the digit methods is read 4 per row for the
  // same picture, so the value names the picture's (column, row) cell.
  static uint32_t CellValue(int32_t n) { return 0x100u + uint32_t(n); }
  static uint32_t DigitCell(int32_t n, int32_t columns) { return CellValue((n / columns) * 16 + n % columns); }

  void Character(int32_t id, int32_t columns) {
    ev::SetKind(id, ev::kCharacter);
    ev::SetStatus(id, ev::kActive);
    ev::SetI32(id, CR::dBMPID, 0);
    ev::SetI32(id, CR::CellsPerRow, columns);
    ev::SetI32(id, CR::CellWidth, 4);
    ev::SetI32(id, CR::CellHeight, 4);
    ev::SetF32(id, CR::dXdwpos, 100.0f);
    ev::SetF32(id, CR::dYdwpos, 8.0f);
  }
  void SetText(int32_t id, const std::string& text) {
    uint8_t* b = ev::Block(id);
    ASSERT_NE(b, nullptr);  // no such event: fail here, not write through null
    std::memset(b + CR::kTextOffset, 0, 12);
    std::memcpy(b + CR::kTextOffset, text.data(), std::min<size_t>(text.size(), 12));
  }
  static host::Surface& Back() { return *kaDraw::BackBuffer(); }
  // The value of a solid 4 x 4 (or 8 x 8) block at (x, y), or 0xDEAD when mixed.
  static uint32_t Block(int32_t x, int32_t y, int32_t size = 4) {
    const uint32_t v = Back().GetRaw(x, y);
    for (int32_t dy = 0; dy < size; ++dy)
      for (int32_t dx = 0; dx < size; ++dx)
        if (Back().GetRaw(x + dx, y + dy) != v) return 0xDEAD;
    return v;
  }
  // The drawn 4 x 4 slots from the right, right edge at x + 4.
  std::vector<uint32_t> SlotsLeftOf(int32_t x, int32_t y, int32_t pitch, int32_t count) {
    std::vector<uint32_t> out;
    for (int32_t k = 0; k < count; ++k) out.push_back(Block(x - k * pitch, y));
    return out;
  }

  static inline const std::vector<int32_t> kSlots = {22, 31, 32, 37, 38, 42, 43, 46, 47};
  std::vector<CharDrawRoutines> saved_;
  int32_t pic_ = 0;
};

TEST_F(TextDraw, NumberDigitsRightAlignedOnTheDrawPosition) {
  struct Case {
    int32_t value, columns, gap;
    std::vector<int32_t> cells;  // from the ones leftward; 10 is the minus
  };
  const Case cases[] = {
      {0, 4, 0, {0}},
      {-5, 4, 0, {5, 10}},
      {1000, 4, 0, {0, 0, 0, 1}},
      {1234567890, 4, 0, {0, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
      {-47, 4, 2, {7, 4, 10}},
      {765, 16, 0, {5, 6, 7}},
      {INT_MIN, 4, 1, {8, 4, 6, 3, 8, 4, 7, 4, 1, 2, 10}},
  };
  for (const Case& c : cases) {
    kaDraw::FillScreen();
    ev::SetI32(1, CR::l(0), c.value);
    ev::SetI32(1, CR::CellsPerRow, c.columns);
    ev::SetI32(1, CR::dGapSz, c.gap);
    chardraw::Number(1);
    std::vector<uint32_t> want;
    for (int32_t n : c.cells) want.push_back(DigitCell(n, c.columns));
    EXPECT_EQ(SlotsLeftOf(100, 8, 4 + c.gap, int32_t(c.cells.size())), want) << c.value;
    // Nothing left of the last slot.
    const int32_t left = 100 - int32_t(c.cells.size()) * (4 + c.gap);
    EXPECT_EQ(Back().GetRaw(left + 3, 9), 0u) << c.value;
  }
}

TEST_F(TextDraw, NumberGridRowsAndOverlappingGap) {
  // Four cells per row: digits 4..7 on the second row, the minus at column 2 of the third.
  ev::SetI32(1, CR::l(0), -4);
  ev::SetI32(1, CR::cAnimY, 4);  // the grid starts one row down
  chardraw::Number(1);
  EXPECT_EQ(Block(100, 8), CellValue(2 * 16 + 0));
  EXPECT_EQ(Block(96, 8), CellValue(3 * 16 + 2));
  // A gap of -2 makes the slot pitch 2: the tens overlap the ones by two pixels.
  kaDraw::FillScreen();
  ev::SetI32(1, CR::cAnimY, 0);
  ev::SetI32(1, CR::dGapSz, -2);
  ev::SetI32(1, CR::l(0), 12);
  chardraw::Number(1);
  EXPECT_EQ(Back().GetRaw(103, 8), DigitCell(2, 4));
  EXPECT_EQ(Back().GetRaw(101, 8), DigitCell(1, 4));  // the tens, drawn last, on top
  EXPECT_EQ(Back().GetRaw(98, 8), DigitCell(1, 4));
  EXPECT_EQ(Back().GetRaw(97, 8), 0u);
}

TEST_F(TextDraw, BlendedNumbersMixEachDigitWithTheBackground) {
  // Background 0x000100 per pixel; the digit cells are 0x100 + n.
  auto fillBack = [] {
    host::Surface& s = Back();
    for (int32_t y = 0; y < s.Height(); ++y)
      for (int32_t x = 0; x < s.Width(); ++x) s.PutRaw(x, y, 0x000100);
  };
  ev::SetI32(1, CR::l(0), -3);
  struct Case {
    void (*method)(int32_t);
    int32_t blend;
    uint32_t wantOnes;
  };
  const uint32_t three = DigitCell(3, 4);
  for (const Case c : {Case{&chardraw::NumberSpBlend32, 100, three}, Case{&chardraw::NumberSpBlend32, 0, 0x100},
                       Case{&chardraw::NumberSpAddBlend32, 0, 0x100}}) {
    fillBack();
    ev::SetI32(1, CR::dBlend, c.blend);
    c.method(1);
    EXPECT_EQ(Back().GetRaw(101, 9), c.wantOnes) << c.blend;
    EXPECT_EQ(Back().GetRaw(97, 9) != 0x100, c.blend == 100) << "the minus slot";
  }
}

TEST_F(TextDraw, NumberWithoutGridOrPictureDrawsNothing) {
  ev::SetI32(1, CR::l(0), 123);
  for (auto set : {+[] { ev::SetI32(1, CR::CellsPerRow, 0); }, +[] { ev::SetI32(1, CR::CellsPerRow, -3); },
                   +[] { ev::SetI32(1, CR::CellWidth, 0); }, +[] { ev::SetI32(1, CR::dBMPID, 5); }}) {
    Character(1, 4);
    set();
    chardraw::Number(1);
    chardraw::StringNumber(1);
    chardraw::NumberSpBlend32(1);
    for (int32_t y = 0; y < 48; ++y)
      for (int32_t x = 0; x < 128; ++x) ASSERT_EQ(Back().GetRaw(x, y), 0u);
  }
  chardraw::Number(99);  // no such event
}

TEST_F(TextDraw, StringNumberFormatsTheEventTextFromCharacterCells) {
  ev::SetI32(1, CR::CellsPerRow, 16);
  ev::SetF32(1, CR::dXdwpos, 2.0f);
  ev::SetI32(1, CR::l(0), 42);
  SetText(1, "SCORE %05d");
  chardraw::StringNumber(1);
  const std::string shown = "SCORE 00042";
  for (size_t i = 0; i < shown.size(); ++i) {
    const int32_t n = shown[i] - 32;
    EXPECT_EQ(Block(2 + int32_t(i) * 4, 8), CellValue(n)) << i;
  }
  EXPECT_EQ(Back().GetRaw(2 + 11 * 4, 8), 0u);
  // Twelve characters: the twelfth byte becomes the terminator in the record.
  kaDraw::FillScreen();
  SetText(1, "ABCDEFGHIJKL");
  ev::SetI32(1, CR::dGapSz, 1);
  chardraw::StringNumber(1);
  EXPECT_EQ(ev::Block(1)[CR::kTextOffset + 11], 0);
  EXPECT_EQ(Block(2 + 10 * 5, 8), CellValue('K' - 32));
  EXPECT_EQ(Back().GetRaw(2 + 11 * 5, 8), 0u);
  // A control character takes its place but draws nothing.
  kaDraw::FillScreen();
  SetText(1, "A\x01" "B");
  ev::SetI32(1, CR::dGapSz, 0);
  chardraw::StringNumber(1);
  EXPECT_EQ(Block(2, 8), CellValue('A' - 32));
  EXPECT_EQ(Block(6, 8), 0u);
  EXPECT_EQ(Block(10, 8), CellValue('B' - 32));
}

TEST_F(TextDraw, DebugTextLeadsWithGlyph127AndSkipsCodesOutsideTheSheet) {
  auto cell = [](int32_t code) { return 0x1000u + uint32_t(code - 32); };
  DrawDebugText(4, 2, "A%dz", {5, 0, 0, 0, 0});
  EXPECT_EQ(Block(4, 2, 8), cell(127));
  EXPECT_EQ(Block(12, 2, 8), cell('A'));
  EXPECT_EQ(Block(20, 2, 8), cell('5'));
  EXPECT_EQ(Block(28, 2, 8), cell('z'));
  EXPECT_EQ(Back().GetRaw(36, 2), 0u);
  kaDraw::FillScreen();
  DrawDebugTextLine(4, 2, "\x05\xC8" "B");
  EXPECT_EQ(Block(4, 2, 8), cell(127));
  EXPECT_EQ(Block(12, 2, 8), 0u);
  EXPECT_EQ(Block(20, 2, 8), 0u);
  EXPECT_EQ(Block(28, 2, 8), cell('B'));
  // An empty result draws nothing, not even the lead glyph.
  kaDraw::FillScreen();
  DrawDebugText(4, 2, "", {0, 0, 0, 0, 0});
  DrawDebugText(4, 2, "%c", {0, 0, 0, 0, 0});
  EXPECT_EQ(Back().GetRaw(4, 2), 0u);
  // The frame step and the loader reach it through the platform hook.
  ASSERT_TRUE(Platform.drawDebugText);
  Platform.drawDebugText(40, 30, "FPS:060");
  EXPECT_EQ(Block(40, 30, 8), cell(127));
  EXPECT_EQ(Block(48, 30, 8), cell('F'));
}

TEST_F(TextDraw, DebugMethodOutlinesAndLabels) {
  Character(2, 4);
  ev::SetF32(2, CR::dXdwpos, 10.0f);
  ev::SetF32(2, CR::dYdwpos, 4.0f);
  ev::SetF32(2, CR::dSXsize, 40.0f);
  ev::SetF32(2, CR::dSYsize, 30.0f);
  ev::SetI32(2, CR::cHitX1, 20);  // hit rectangle
  ev::SetI32(2, CR::cHitY1, 14);
  ev::SetI32(2, CR::cHitX2, 35);
  ev::SetI32(2, CR::cHitY2, 25);
  ev::SetI32(2, CR::cCentX, 30);
  ev::SetI32(2, CR::cCentY, 18);
  ev::SetI32(2, CR::cHitRan, 3);
  chardraw::Debug32(2);
  const uint32_t white = 0xFFFFFF, red = 0xFF0000, cyan = 0x00FFFF;  // X8R8G8B8
  EXPECT_EQ(Back().GetRaw(49, 33), white);           // bottom-right corner of the frame
  EXPECT_EQ(Back().GetRaw(49, 20), white);           // right side
  EXPECT_EQ(Back().GetRaw(45, 24), red);             // hit rectangle's right side
  EXPECT_EQ(Back().GetRaw(32, 18), red);             // its top
  EXPECT_EQ(Back().GetRaw(40, 30), cyan);            // vertical centre line
  EXPECT_EQ(Back().GetRaw(12, 22), cyan);            // horizontal centre line
  // The hit circle about the centre (40, 22), radius 3.
  auto circleRed = [&] {
    int n = 0;
    for (int32_t y = 19; y <= 25; ++y)
      for (int32_t x = 37; x <= 43; ++x) n += Back().GetRaw(x, y) == red;
    return n;
  };
  EXPECT_GT(circleRed(), 4);
  // No text: the event index after glyph 127.
  EXPECT_EQ(Block(10, 4, 8), 0x1000u + 95);
  EXPECT_EQ(Block(18, 4, 8), 0x1000u + ('2' - 32));
  // With text: the text formatted with l0. Without a radius, no circle.
  kaDraw::FillScreen();
  ev::SetI32(2, CR::cHitRan, 0);
  SetText(2, "HP%d");
  ev::SetI32(2, CR::l(0), 7);
  chardraw::Debug32(2);
  EXPECT_EQ(Block(18, 4, 8), 0x1000u + ('H' - 32));
  EXPECT_EQ(Block(34, 4, 8), 0x1000u + ('7' - 32));
  EXPECT_EQ(circleRed(), 0);
}

// Hit rectangles are offsets from data added to the position: their sides may
// lie past the 32-bit range and still cross the screen.
TEST_F(TextDraw, DebugOutlineReachingPastThe32BitRangeKeepsItsVisibleSides) {
  const uint32_t red = 0xFF0000;
  struct Case {
    bool level;  // the hit rectangle spans the screen's width, else its height
  } cases[] = {{true}, {false}};
  for (const Case& c : cases) {
    Character(2, 4);
    kaDraw::FillScreen();
    // The frame and labels far away; the hit rectangle from -2^31 to 2^31 - 1 past it.
    ev::SetF32(2, CR::dXdwpos, c.level ? 1.0e9f : 4.0f);
    ev::SetF32(2, CR::dYdwpos, c.level ? 4.0f : 1.0e9f);
    ev::SetF32(2, CR::dSXsize, 8.0f);
    ev::SetF32(2, CR::dSYsize, 8.0f);
    ev::SetI32(2, c.level ? CR::cHitX1 : CR::cHitY1, INT32_MIN);
    ev::SetI32(2, c.level ? CR::cHitX2 : CR::cHitY2, INT32_MAX);
    ev::SetI32(2, c.level ? CR::cHitY1 : CR::cHitX1, 10);
    ev::SetI32(2, c.level ? CR::cHitY2 : CR::cHitX2, 20);
    ev::SetI32(2, CR::cHitRan, 0);
    chardraw::Debug32(2);
    if (c.level) {
      for (int32_t x = 0; x < Back().Width(); ++x) {
        ASSERT_EQ(Back().GetRaw(x, 14), red) << x;
        ASSERT_EQ(Back().GetRaw(x, 24), red) << x;
      }
    } else {
      for (int32_t y = 0; y < Back().Height(); ++y) {
        ASSERT_EQ(Back().GetRaw(14, y), red) << y;
        ASSERT_EQ(Back().GetRaw(24, y), red) << y;
      }
    }
  }
}

// A hit circle of any size is outlined; only its arcs across the screen cost time.
TEST_F(TextDraw, DebugLargeHitCircleDrawsItsVisibleArc) {
  Character(2, 4);
  kaDraw::FillScreen();
  ev::SetF32(2, CR::dXdwpos, 10.0f);
  ev::SetF32(2, CR::dYdwpos, 4.0f);
  ev::SetF32(2, CR::dSXsize, 4.0f);
  ev::SetF32(2, CR::dSYsize, 4.0f);
  ev::SetI32(2, CR::cCentX, 0);
  ev::SetI32(2, CR::cCentY, 20 - 1000000);  // the circle's lowest row is y = 24
  ev::SetI32(2, CR::cHitRan, 1000000);
  chardraw::Debug32(2);
  for (int32_t x = 0; x < Back().Width(); ++x) ASSERT_EQ(Back().GetRaw(x, 24), 0xFF0000u) << x;
  for (int32_t x = 0; x < Back().Width(); ++x) ASSERT_EQ(Back().GetRaw(x, 25), 0u) << x;
}

TEST_F(TextDraw, TableHoldsTheMethodsByDepthAndDirect3D) {
  Use3D = 0;
  Direct3DSetting = 0;
  InitCharDrawFunc32();
  EXPECT_EQ(CharDrawFunc[22], &chardraw::Number);
  EXPECT_EQ(CharDrawFunc[31], &chardraw::NumberSpBlend32);
  EXPECT_EQ(CharDrawFunc[37], &chardraw::Debug32);
  EXPECT_EQ(CharDrawFunc[38], &chardraw::StringNumber);
  EXPECT_NE(CharDrawFunc[42], &chardraw::NumberNorBlend3D);
  InitCharDrawFunc16();
  EXPECT_EQ(CharDrawFunc[32], &chardraw::NumberSpAddBlend16);
  EXPECT_EQ(CharDrawFunc[37], &chardraw::Debug16);
  Use3D = 1;
  Direct3DSetting = 1;
  InitCharDrawFunc32();
  EXPECT_EQ(CharDrawFunc[22], &chardraw::Number3D);
  EXPECT_EQ(CharDrawFunc[31], &chardraw::NumberNorBlend3D);
  EXPECT_EQ(CharDrawFunc[32], &chardraw::NumberAddBlend3D);
  EXPECT_EQ(CharDrawFunc[37], &chardraw::Debug32);
  EXPECT_EQ(CharDrawFunc[38], &chardraw::StringNumber3D);
  EXPECT_EQ(CharDrawFunc[46], &chardraw::StrNumNorBlend3D);
  EXPECT_EQ(CharDrawFunc[47], &chardraw::StrNumAddBlend3D);
  Use3D = 0;
  Direct3DSetting = 0;
}

// ---- Direct3D forms against recording flat operations ----

struct FlatCall {
  int32_t mode;
  float alpha;
  int32_t mirror;
  float x, y, angle, l, t, r, b, w, h;
};
std::vector<FlatCall> calls;
int32_t mode = -1;
float alpha = -1;

void InstallFakes() {
  calls.clear();
  mode = -1;
  alpha = -1;
  FlatDraw.setBlendMode = [](int32_t m) { mode = m; };
  FlatDraw.setFlatAlpha = [](int32_t, float a) { alpha = a; };
  FlatDraw.drawFlat = [](int32_t, float x, float y, float l, float t, float r, float b) {
    calls.push_back({mode, alpha, 0, x, y, 0, l, t, r, b, r - l, b - t});
  };
  NumberFlatDraw.drawFlatRotated = [](int32_t, int32_t mirror, float x, float y, float angle, float l, float t,
                                      float r, float b, float w, float h) {
    calls.push_back({mode, alpha, mirror, x, y, angle, l, t, r, b, w, h});
  };
}

TEST_F(TextDraw, Direct3DNumberAndTextQuads) {
  InstallFakes();
  ev::SetI32(1, CR::l(0), -5);
  chardraw::Number3D(1);
  EXPECT_TRUE(calls.empty()) << "no flat, no quads";
  EventFlatTable = {0, 77, 0};
  chardraw::Number3D(1);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].mode, 1);
  EXPECT_EQ(calls[0].alpha, 1.0f);
  EXPECT_EQ(calls[0].x, 100.0f);
  EXPECT_EQ(calls[0].l, 4.0f);  // digit 5: column 1, row 1 of a 4-column grid
  EXPECT_EQ(calls[0].t, 4.0f);
  EXPECT_EQ(calls[1].x, 96.0f);
  EXPECT_EQ(calls[1].l, 8.0f);  // minus: cell 10 = column 2, row 2
  EXPECT_EQ(calls[1].t, 8.0f);

  struct Case {
    void (*method)(int32_t);
    int32_t blend, wantMode;
  };
  for (const Case c : {Case{&chardraw::StrNumNorBlend3D, 40, 1}, Case{&chardraw::StrNumNorBlend3D, -30, 6},
                       Case{&chardraw::StrNumAddBlend3D, 40, 2}, Case{&chardraw::StrNumAddBlend3D, -30, 3},
                       Case{&chardraw::StringNumber3D, -30, 1}}) {
    calls.clear();
    ev::SetI32(1, CR::CellsPerRow, 16);
    ev::SetI32(1, CR::dBlend, c.blend);
    ev::SetI32(1, CR::l(0), 3);
    SetText(1, "X%d");
    c.method(1);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].mode, c.wantMode) << c.blend;
    const float wantAlpha = c.method == &chardraw::StringNumber3D ? 1.0f : float(std::abs(c.blend) * 0.01);
    EXPECT_FLOAT_EQ(calls[0].alpha, wantAlpha);
    EXPECT_EQ(calls[0].l, float((('X' - 32) % 16) * 4));
    EXPECT_EQ(calls[1].x, 104.0f);
    EXPECT_EQ(calls[1].w, 4.0f);
  }
  // The quad draw itself takes any mode and opacity; no flat, no draw.
  calls.clear();
  chardraw::DrawCellTextFlat(1, 5, 0.25f);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].mode, 5);
  EXPECT_EQ(calls[0].alpha, 0.25f);
  EventFlatTable = {0, 0, 0};
  calls.clear();
  chardraw::DrawCellTextFlat(1, 1, 1.0f);
  EXPECT_TRUE(calls.empty());
}

TEST_F(TextDraw, Direct3DRotatedDigitsTurnAboutTheirOwnCentres) {
  InstallFakes();
  EventFlatTable = {0, 77, 0};
  ev::SetF32(1, CR::dXdwpos, 50.5f);
  ev::SetF32(1, CR::dYdwpos, 20.25f);
  ev::SetI32(1, CR::l(0), 12);
  ev::SetI32(1, CR::dGapSz, 2);
  ev::SetI32(1, CR::dAngle, 256 + 64);
  ev::SetI32(1, CR::cTexRev, 2);
  ev::SetI32(1, CR::dBlend, -50);
  ev::SetF32(1, CR::dZoom, 200.0f);
  MagFilterState = 0;
  chardraw::NumberNorBlend3D(1);
  EXPECT_EQ(ev::I32(1, CR::dAngle), 64) << "the angle is masked and written back";
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].mode, 6);
  EXPECT_FLOAT_EQ(calls[0].alpha, 0.5f);
  EXPECT_FLOAT_EQ(calls[0].angle, float(M_PI / 2));
  EXPECT_EQ(calls[0].mirror, 2);
  EXPECT_FLOAT_EQ(calls[0].w, 8.0f);
  EXPECT_FLOAT_EQ(calls[0].x, 50.5f - 4 + 2);
  EXPECT_FLOAT_EQ(calls[0].y, 20.25f - 4 + 2);
  EXPECT_FLOAT_EQ(calls[1].x, 50.5f - 6 - 4 + 2);
  // The magnifying filter in point mode snaps zoomed-in quads to whole pixels.
  calls.clear();
  MagFilterState = 1;
  ev::SetI32(1, CR::dBlend, 80);
  chardraw::NumberAddBlend3D(1);
  EXPECT_EQ(calls[0].mode, 2);
  EXPECT_FLOAT_EQ(calls[0].x, 48.0f);
  EXPECT_FLOAT_EQ(calls[0].y, 18.0f);
  // A zoom of 9999 or more takes the explicit size.
  calls.clear();
  MagFilterState = 0;
  ev::SetF32(1, CR::dZoom, 9999.0f);
  ev::SetF32(1, CR::dSXsize, 10.0f);
  ev::SetF32(1, CR::dSYsize, 6.0f);
  chardraw::NumberAddBlend3D(1);
  EXPECT_FLOAT_EQ(calls[0].w, 10.0f);
  EXPECT_FLOAT_EQ(calls[0].h, 6.0f);
  EXPECT_FLOAT_EQ(calls[0].x, 50.5f - 5 + 2);
}

}  // namespace

namespace {

class TextDraw16 : public ScreenFixture {
 protected:
  void SetUp() override {
    ScreenFixture::SetUp();
    ResetRuntime();
    ASSERT_EQ(Start(64, 48, 16), 1);
    GameWidth = 64;
    GameHeight = 48;
    ev::Allocate(1);
    SceneEventHeader = SceneHeader{1, 0, 0, 1, 0, 1};
  }
  void TearDown() override {
    ResetRuntime();
    ScreenFixture::TearDown();
  }
};

TEST_F(TextDraw16, DebugMethodOnA16BitScreen) {
  ev::SetF32(0, CR::dXdwpos, 4.0f);
  ev::SetF32(0, CR::dYdwpos, 2.0f);
  ev::SetF32(0, CR::dSXsize, 20.0f);
  ev::SetF32(0, CR::dSYsize, 10.0f);
  ev::SetI32(0, CR::cHitX2, 10);
  ev::SetI32(0, CR::cHitY2, 6);
  kaDraw::FillScreen();
  chardraw::Debug16(0);  // no system font loaded: the outline only
  host::Surface& back = *kaDraw::BackBuffer();
  EXPECT_EQ(back.GetRaw(23, 11), 0xFFFFu);  // frame corner, white in 5-6-5
  EXPECT_EQ(back.GetRaw(14, 5), 0xF800u);   // hit rectangle's right side, red
  EXPECT_EQ(back.GetRaw(30, 20), 0u);
  // A frame billions of pixels wide and a huge hit circle finish at once.
  ev::SetF32(0, CR::dXdwpos, -1e9f);
  ev::SetF32(0, CR::dSXsize, 3e9f);
  ev::SetI32(0, CR::cHitRan, 2000000000);
  chardraw::Debug16(0);
}

}  // namespace
