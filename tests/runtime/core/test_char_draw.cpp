// The character draw table and the blit, stretch and blend methods, drawn on
// a real (headless) kaDraw screen in 16 and 32 bit.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "runcore_helpers.h"
#include "runtime/core/char_draw.h"
#include "runtime/core/char_draw_rotate.h"
#include "runtime/core/engine_life.h"
#include "runtime/core/event_runtime.h"
#include "runtime/core/frame_step.h"
#include "runtime/platform/soft_blit.h"
#include "tests/runtime/platform/screen_fixture.h"

using namespace runcore;
using velk_test::ScreenFixture;

namespace {


// The parameter is the colour depth. SetUp builds one picture in two differently coloured forms
// and one 4 x 4 character cell at (4, 5); each test sets the event's words, calls a method by
// number through the table and reads pixels from the back buffer.
class CharDraw : public ScreenFixture, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    ScreenFixture::SetUp();
    ResetRuntime();
    // The flat drawing hooks are global, so both SetUp and TearDown clear them to keep one test's
    // lambdas out of the next.
    FlatDraw = FlatDrawOps{};
    ASSERT_EQ(Start(32, 24, GetParam()), 1);
    GameWidth = 32;
    GameHeight = 24;
    // Wide and high enough for a stretch to the full 32 x 24 game size.
    DrawWorkObject = kaDraw::CreateObject(32, 32, 1);
    blit_ = kaDraw::CreateObject(8, 8, 1);
    sys_ = kaDraw::CreateObject(8, 8, 1);
    ASSERT_GT(sys_, 0);
    // The blit object and the system copy differ, so each test sees which
    // form a method used.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        Obj(blit_).PutRaw(x, y, B(x, y));
        Obj(sys_).PutRaw(x, y, S(x, y));
      }
    pictureCount = 1;
    // One picture takes two entries: the object for plain blits first, then the system copy.
    PictureObjectTable = {blit_, sys_};
    ev::Allocate(2);
    // Two events, both in the character area.
    SceneEventHeader = SceneHeader{2, 0, 0, 2, 0, 2};
    // The cell covers x 4 to 7 and y 5 to 8, which is why the tests probe (4, 5) and (7, 8) inside
    // it and (3, 5) and (8, 5) just outside.
    Character(0, 4.0f, 5.0f);
    // The table depends on the depth and the Direct3D flags, so a test that changes those flags
    // has to call Fill again.
    Fill();
  }
  void TearDown() override {
    ResetRuntime();
    FlatDraw = FlatDrawOps{};
    kaDraw::DrawWorkObjectSlot = 0;
    ScreenFixture::TearDown();
  }
  bool Is32() const { return GetParam() == 32; }
  void Fill() { Is32() ? InitCharDrawFunc32() : InitCharDrawFunc16(); }
  // Each pixel value names its source: 0x100 to 0x13F for the blit object, 0x200 to 0x23F for the
  // system copy, with the position in the low part. None is 0, the colour the background usually
  // has.
  static uint32_t B(int x, int y) { return 0x100u + uint32_t(y * 8 + x); }
  static uint32_t S(int x, int y) { return 0x200u + uint32_t(y * 8 + x); }
  // In 16 bit the channels are cut to 5, 6 and 5 bits: (200, 100, 48) becomes 25, 25, 6. The
  // expected 16-bit blends are worked out from these cut values, not from the 8-bit ones.
  uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) const {
    if (Is32()) return (r << 16) | (g << 8) | b;
    return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
  }
  // A 4 x 4 cell of picture 0 at (x, y).
  void Character(int32_t id, float x, float y) {
    // Sets the position, the source rectangle and the cell size, but not the stretch size; tests
    // of stretching methods call Size as well.
    ev::SetKind(id, ev::kCharacter);
    ev::SetStatus(id, ev::kActive);
    ev::SetF32(id, CR::dXdwpos, x);
    ev::SetF32(id, CR::dYdwpos, y);
    ev::SetI32(id, CR::dDrawX1, 0);
    ev::SetI32(id, CR::dDrawY1, 0);
    ev::SetI32(id, CR::dDrawX2, 4);
    ev::SetI32(id, CR::dDrawY2, 4);
    ev::SetI32(id, CR::CellWidth, 4);
    ev::SetI32(id, CR::CellHeight, 4);
    ev::SetI32(id, CR::dBMPID, 0);
  }
  void Size(int32_t id, float w, float h) {
    ev::SetF32(id, CR::dSXsize, w);
    ev::SetF32(id, CR::dSYsize, h);
  }
  static host::Surface& Back() { return *kaDraw::BackBuffer(); }
  void FillBack(uint32_t v) { Back().Blt(nullptr, nullptr, nullptr, host::kBltColorFill, v); }
  void FillSys(uint32_t v) {
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) Obj(sys_).PutRaw(x, y, v);
  }
  bool BackIs(uint32_t v) const {
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 32; ++x)
        if (Back().GetRaw(x, y) != v) return false;
    return true;
  }
  void Draw(int32_t method, int32_t id = 0) { CallCharDraw(method, id); }

  int32_t blit_ = 0, sys_ = 0;
};

// Distinct bodies, so no two share an address.
int32_t lastFake = 0;
void Fake25(int32_t id) { lastFake = 25 + id; }
void Fake29(int32_t id) { lastFake = 29 + id; }
void Fake35(int32_t id) { lastFake = 35 + id; }
void Fake37For32(int32_t id) { lastFake = 3732 + id; }
void Fake37For16(int32_t id) { lastFake = 3716 + id; }

}  // namespace

TEST_P(CharDraw, TableFollowsDepthAndDirect3D) {
  // The registered routines are shared by the whole process, so they are saved here and put back
  // at the end.
  const CharDrawRoutines saved[] = {GetCharDrawRoutines(25), GetCharDrawRoutines(29), GetCharDrawRoutines(35),
                                    GetCharDrawRoutines(37)};
  // The three members are the 32-bit, the 16-bit and the Direct3D routine; slot 37 below has
  // different ones for the two depths.
  SetCharDrawRoutines(25, {&Fake25, &Fake25, nullptr});
  SetCharDrawRoutines(29, {&Fake29, &Fake29, nullptr});
  SetCharDrawRoutines(35, {nullptr, nullptr, &Fake35});
  SetCharDrawRoutines(37, {&Fake37For32, &Fake37For16, nullptr});
  struct Case {
    int32_t use3d, setting;
    int32_t slot;
    EventRoutine want;
  };
  const EventRoutine spBlend = Is32() ? &chardraw::SpBlend32 : &chardraw::SpBlend16;
  const EventRoutine debug = Is32() ? &Fake37For32 : &Fake37For16;
  const EventRoutine rotate = Is32() ? &chardraw::Rotate32 : &chardraw::Rotate16;
  const Case cases[] = {
      // No Direct3D: DirectDraw forms, the 3D-only methods draw nothing.
      {0, 0, 0, &chardraw::Layer},       {0, 0, 39, &chardraw::Layer},   {0, 0, 16, &chardraw::Stretch},
      {0, 0, 4, spBlend},                {0, 0, 29, &Fake29},            {0, 0, 35, &chardraw::Empty},
      {0, 0, 41, &chardraw::Empty},      {0, 0, 48, &chardraw::Empty},   {0, 0, 40, &chardraw::Empty},
      {0, 0, 37, debug},                 {0, 0, 6, rotate},
      // A device but the drawing setting off: blits, yet 35 is the 3D routine.
      {1, 0, 0, &chardraw::Layer},       {1, 0, 29, &Fake29},            {1, 0, 35, &Fake35},
      // Direct3D drawing: the 3D forms, 29 takes 35's, 25 and 37 stay.
      {1, 1, 0, &chardraw::Layer3D},     {1, 1, 39, &chardraw::Layer3D}, {1, 1, 16, &chardraw::Stretch3D},
      {1, 1, 4, &chardraw::SpBlend3D},   {1, 1, 29, &Fake35},            {1, 1, 25, &Fake25},
      {1, 1, 37, debug},                 {1, 1, 40, &chardraw::Empty},   {1, 1, 44, &chardraw::VertexNorBlend3D},
      // The setting without a device changes nothing.
      {0, 1, 0, &chardraw::Layer},
  };
  for (const Case& c : cases) {
    Use3D = c.use3d;
    Direct3DSetting = c.setting;
    // Cleared first, so that a slot Fill leaves out is caught as null and does not pass with the
    // routine of the previous case.
    CharDrawFunc.fill(nullptr);
    Fill();
    for (EventRoutine f : CharDrawFunc) ASSERT_NE(f, nullptr);
    EXPECT_EQ(CharDrawFunc[size_t(c.slot)], c.want) << "Use3D " << c.use3d << " setting " << c.setting << " slot "
                                                   << c.slot;
  }
  for (int i = 0; i < 4; ++i) SetCharDrawRoutines(std::array{25, 29, 35, 37}[size_t(i)], saved[i]);
}

TEST_P(CharDraw, MethodNumbersAndIdsFromDataAreChecked) {
  FillBack(0);
  // The table has slots 0 to 48, so -1 and 49 are the nearest numbers outside it.
  for (int32_t m : {-1, 49, INT_MAX, INT_MIN}) Draw(m);
  Draw(0, -5);
  // The scene holds two events; these ids lie before and after them.
  Draw(0, 1000);
  // Picture IDs outside the scene, and a form that was not loaded.
  for (int32_t pic : {-1, 1, INT_MAX}) {
    ev::SetI32(0, CR::dBMPID, pic);
    for (int32_t m : {0, 1, 2, 4, 5, 17, 20, 21}) Draw(m);
  }
  ev::SetI32(0, CR::dBMPID, 0);
  // Object 0 stands for a form that does not exist, first for both forms at once.
  PictureObjectTable = {0, 0};
  for (int32_t m : {0, 1, 2, 4, 5, 17, 20, 21, 33, 34}) Draw(m);
  // No work object: the software methods draw nothing.
  PictureObjectTable = {blit_, sys_};
  DrawWorkObject = 0;
  for (int32_t m : {2, 4, 5, 17, 20, 21, 23}) Draw(m);
  // Nothing refills the background in between, so one check at the end covers all the calls above.
  EXPECT_TRUE(BackIs(0));
}

TEST_P(CharDraw, PlainBlitsUseTheBlitObjectAndItsKey) {
  // The key is the colour of cell pixel (1, 1), which lands on screen at (5, 6). Methods 0 and 39
  // leave it out, method 1 copies it.
  Obj(blit_).SetColorKey(B(1, 1));
  for (int32_t m : {0, 39, 1, 40}) {
    FillBack(0);
    Draw(m);
    // Slot 40 is the empty method, so the whole screen must stay as it was.
    if (m == 40) {
      EXPECT_TRUE(BackIs(0));
      continue;
    }
    EXPECT_EQ(Back().GetRaw(4, 5), B(0, 0)) << m;
    EXPECT_EQ(Back().GetRaw(7, 8), B(3, 3)) << m;
    // The right edge is exclusive: a cell 4 wide at x 4 ends at 7.
    EXPECT_EQ(Back().GetRaw(8, 8), 0u) << m;
    EXPECT_EQ(Back().GetRaw(5, 6), m == 1 ? B(1, 1) : 0u) << m;
  }
}

TEST_P(CharDraw, HalfMethodsDrawOnAlternateFrames) {
  const struct {
    int32_t method, drawnOn;
  } cases[] = {{14, 1}, {15, 0}, {18, 1}, {19, 0}};
  // Methods 18 and 19 are stretches and need a size; the cell's own size keeps them in place.
  Size(0, 4.0f, 4.0f);
  for (const auto& c : cases)
    for (int32_t flag : {0, 1}) {
      FillBack(0);
      HalfFrameFlag = flag;
      Draw(c.method);
      // Draws exactly when the flag equals drawnOn, so 14 and 15, like 18 and 19, together cover
      // both frames.
      EXPECT_EQ(!BackIs(0), flag == c.drawnOn) << "method " << c.method << " flag " << flag;
    }
}

TEST_P(CharDraw, StretchesKeepTheCellsCentre) {
  // The cell's own size lands where "Layer" draws, from the system copy.
  Size(0, 4.0f, 4.0f);
  FillBack(0);
  Draw(2);
  EXPECT_EQ(Back().GetRaw(4, 5), S(0, 0));
  EXPECT_EQ(Back().GetRaw(7, 8), S(3, 3));
  EXPECT_EQ(Back().GetRaw(3, 5), 0u);
  EXPECT_EQ(Back().GetRaw(8, 5), 0u);
  // Twice as wide starts W / 2 to the left.
  Size(0, 8.0f, 4.0f);
  FillBack(0);
  Draw(3);
  EXPECT_EQ(Back().GetRaw(1, 5), 0u);
  // The extra width is shared by both sides: 4 - (8 - 4) / 2 = 2, so the stretch covers x 2 to 9.
  // Each source pixel becomes two, which puts S(0, 0) at 2 and 3 and S(3, 0) at 9.
  EXPECT_EQ(Back().GetRaw(2, 5), S(0, 0));
  EXPECT_EQ(Back().GetRaw(3, 5), S(0, 0));
  EXPECT_EQ(Back().GetRaw(9, 5), S(3, 0));
  EXPECT_EQ(Back().GetRaw(10, 5), 0u);
  // The keyed stretch honours the work object's key.
  Obj(DrawWorkObject).SetColorKey(S(1, 0));
  Size(0, 4.0f, 4.0f);
  FillBack(0);
  Draw(2);
  EXPECT_EQ(Back().GetRaw(5, 5), 0u);
  FillBack(0);
  Draw(3);
  EXPECT_EQ(Back().GetRaw(5, 5), S(1, 0));
}

TEST_P(CharDraw, StretchWiderThanTheGameIsNotDrawn) {
  for (int32_t m : {2, 3, 16, 17, 23, 33, 34}) {
    // Methods 33 and 34 take their strength from dBlend, so it must not be 0 or the accepted size
    // would look undrawn.
    ev::SetI32(0, CR::dBlend, 100);
    Character(0, 0.0f, 0.0f);
    // The limit itself is allowed. Centred on a cell at x 0, the stretch starts at -14 and still
    // shows on the left part of the screen.
    Size(0, 32.0f, 4.0f);  // exactly GameWidth
    FillBack(0);
    Draw(m);
    EXPECT_FALSE(BackIs(0)) << m;
    Size(0, 33.0f, 4.0f);
    FillBack(0);
    Draw(m);
    EXPECT_TRUE(BackIs(0)) << m;
    // One row more than GameHeight. The background is not refilled here, because the refused draw
    // before it left it at 0.
    Size(0, 4.0f, 25.0f);
    Draw(m);
    EXPECT_TRUE(BackIs(0)) << m;
    // NaN compares false with everything, so a test of the form "too wide, then return" would let
    // it through; the size has to be accepted by a comparison that NaN fails.
    Size(0, std::nanf(""), 4.0f);
    Draw(m);
    EXPECT_TRUE(BackIs(0)) << m;
  }
}

TEST_P(CharDraw, BlendsMixThePictureWithTheBackground) {
  FillSys(Rgb(200, 100, 48));
  // Zero pixels at (1, 1) and (1, 0) of the picture land at (5, 6) and (5, 5); the blends must
  // skip them.
  Obj(sys_).PutRaw(1, 1, 0);
  Obj(sys_).PutRaw(1, 0, 0);
  const uint32_t bg = Rgb(8, 20, 32);
  struct Case {
    int32_t method, blend;
    uint32_t want32, want16;  // the cell's pixels
  };
  // The 16-bit results come from the cut channels, source 25, 25, 6 and background 1, 5, 4. At 50
  // % that is 12 + 0, 12 + 2 and 3 + 2, since each half drops its lowest bit before the sum.
  // Method 21 adds fully, 25 + 1 = 26, and method 20 adds the source scaled by dBlend.
  const Case cases[] = {
      // 50 %: each channel halved (lowest bit dropped) and summed.
      {5, 0, Rgb(104, 60, 40), (12u << 11) | (14u << 5) | 5u},
      // dBlend 0 puts the background back unchanged.
      {4, 0, bg, bg},
      {4, 100, Rgb(200, 100, 48), Rgb(200, 100, 48)},
      // -50 goes to the blitter: s * -0.5 + d * 1.5, negative results at the maximum.
      {4, -50, Rgb(255, 255, 24), (31u << 11) | (63u << 5) | 3u},
      {21, 0, Rgb(208, 120, 80), (26u << 11) | (30u << 5) | 10u},
      {20, 50, Rgb(108, 70, 56), (13u << 11) | (17u << 5) | 7u},
  };
  for (const Case& c : cases) {
    FillBack(bg);
    ev::SetI32(0, CR::dBlend, c.blend);
    Draw(c.method);
    const uint32_t want = Is32() ? c.want32 : c.want16;
    EXPECT_EQ(Back().GetRaw(4, 5), want) << "method " << c.method << " blend " << c.blend << std::hex << " got "
                                        << Back().GetRaw(4, 5);
    EXPECT_EQ(Back().GetRaw(7, 8), want) << c.method;
    EXPECT_EQ(Back().GetRaw(5, 6), bg) << "a zero pixel keeps the background, method " << c.method;
    EXPECT_EQ(Back().GetRaw(5, 5), bg) << c.method;
    EXPECT_EQ(Back().GetRaw(3, 5), bg) << c.method;
    EXPECT_EQ(Back().GetRaw(8, 5), bg) << c.method;
    // A blend may draw to another surface on its way, but the back buffer has to be the target
    // again afterwards.
    EXPECT_EQ(kaDraw::Target, kaDraw::BackBuffer());
  }
}

TEST_P(CharDraw, StretchedBlendsDrawFromTheWorkObject) {
  FillSys(Rgb(200, 100, 48));
  const uint32_t bg = Rgb(8, 20, 32);
  // Eight wide around the cell's centre, so x 2 to 9 is covered and 1 and 10 stay background.
  Size(0, 8.0f, 4.0f);
  struct Case {
    int32_t method, blend;
    uint32_t want32, want16;
  };
  // The same colours as in the unstretched test: 17 matches 5, 23 matches 21, 33 matches 4 and 34
  // matches 20.
  const Case cases[] = {
      {17, 0, Rgb(104, 60, 40), (12u << 11) | (14u << 5) | 5u},
      {23, 0, Rgb(208, 120, 80), (26u << 11) | (30u << 5) | 10u},
      {33, 100, Rgb(200, 100, 48), Rgb(200, 100, 48)},
      {34, 50, Rgb(108, 70, 56), (13u << 11) | (17u << 5) | 7u},
  };
  for (const Case& c : cases) {
    FillBack(bg);
    ev::SetI32(0, CR::dBlend, c.blend);
    Draw(c.method);
    const uint32_t want = Is32() ? c.want32 : c.want16;
    EXPECT_EQ(Back().GetRaw(2, 5), want) << c.method;
    EXPECT_EQ(Back().GetRaw(9, 8), want) << c.method;
    EXPECT_EQ(Back().GetRaw(1, 5), bg) << c.method;
    EXPECT_EQ(Back().GetRaw(10, 5), bg) << c.method;
  }
}

TEST_P(CharDraw, InPlaceBlendStaysInsideTheCallersClip) {
  FillSys(Rgb(200, 100, 48));
  const uint32_t bg = Rgb(8, 20, 32);
  FillBack(bg);
  // The clip starts in the middle of the cell, so columns 4 and 5 must stay and 6 and 7 are
  // blended.
  kaDraw::SetClip(6, 0, 32, 24);
  Draw(5);
  EXPECT_EQ(Back().GetRaw(4, 5), bg);
  EXPECT_EQ(Back().GetRaw(5, 8), bg);
  const uint32_t half = Is32() ? Rgb(104, 60, 40) : ((12u << 11) | (14u << 5) | 5u);
  EXPECT_EQ(Back().GetRaw(6, 5), half);
  EXPECT_EQ(Back().GetRaw(7, 8), half);
  // The method has to leave the caller's clip as it found it, or later draws in the frame would be
  // cut differently.
  EXPECT_EQ(kaDraw::State.clipRect[0], 6);
  EXPECT_EQ(kaDraw::State.clipRect[2], 32);
  // A cell hanging off the screen's top-left corner.
  kaDraw::SetClip(0, 0, 32, 24);
  FillBack(bg);
  // The cell covers x -2 to 1 and y -3 to 0, so just (0, 0) and (1, 0) are on screen. Reading or
  // writing the hidden part would go outside the surface.
  Character(0, -2.0f, -3.0f);
  Draw(21);
  const uint32_t sum = Is32() ? Rgb(208, 120, 80) : ((26u << 11) | (30u << 5) | 10u);
  EXPECT_EQ(Back().GetRaw(0, 0), sum);
  EXPECT_EQ(Back().GetRaw(1, 0), sum);
  EXPECT_EQ(Back().GetRaw(2, 0), bg);
  EXPECT_EQ(Back().GetRaw(0, 1), bg);
}

namespace {
// One recorded draw, with the blend mode and opacity that were in force when it was made.
struct FlatCall {
  int32_t mode;
  float alpha;
  bool sized;
  float x, y, w, h;
};
// The hooks are plain function pointers and their lambdas cannot capture, so the record is kept in
// globals.
std::vector<FlatCall> flatCalls;
int32_t pendingMode = -1;
float pendingAlpha = -1;
}  // namespace

// Replaces the flat drawing hooks with recorders and checks what each method sets before it draws.
// No Direct3D picture is produced; the order counts, because a draw call picks up the last mode
// and opacity set.
TEST_P(CharDraw, Direct3DFormsSetBlendModeAndOpacity) {
  flatCalls.clear();
  FlatDraw.setBlendMode = [](int32_t m) { pendingMode = m; };
  FlatDraw.setFlatAlpha = [](int32_t flat, float a) {
    EXPECT_EQ(flat, 7);
    pendingAlpha = a;
  };
  FlatDraw.drawFlat = [](int32_t, float x, float y, float l, float t, float r, float b) {
    // The edges of the cell rectangle 0, 0, 4, 4 add up to 8.
    EXPECT_EQ(l + t + r + b, 8.0f);
    flatCalls.push_back({pendingMode, pendingAlpha, false, x, y, 0, 0});
  };
  FlatDraw.drawFlatSized = [](int32_t, float x, float y, float, float, float, float, float w, float h) {
    flatCalls.push_back({pendingMode, pendingAlpha, true, x, y, w, h});
  };
  Use3D = 1;
  Direct3DSetting = 1;
  // Refilled after both flags are set, since the 3D forms enter the table only when both are on.
  Fill();
  // Event 0 has flat 7, which the opacity hook checks for; event 1 has 0, no flat.
  EventFlatTable = {7, 0};
  // A fraction that rounding would turn into 5, to show that the position is truncated to 4.
  ev::SetF32(0, CR::dXdwpos, 4.7f);
  Size(0, 8.5f, 6.0f);
  struct Want {
    int32_t mode;
    float alpha;
    bool sized;
  };
  struct Case {
    int32_t method, blend;
    Want want;
  };
  // Opacity is the size of dBlend divided by 100, and its sign selects the mode: 1 or 6 for
  // methods 4 and 33, 2 or 3 for 20 and 34. Methods 5, 17, 21 and 23 use a fixed 0.5. INT_MIN has
  // no positive int32 counterpart, so the expected 21474836.48 requires the sign to be dropped in
  // a wider type or as a float.
  const Case cases[] = {
      {0, 0, {1, 1.0f, false}},   {39, 0, {1, 1.0f, false}},   {1, 0, {0, 1.0f, false}},
      {2, 0, {1, 1.0f, true}},    {16, 0, {1, 1.0f, true}},    {3, 0, {0, 1.0f, true}},
      {4, 30, {1, 0.3f, false}},  {4, -50, {6, 0.5f, false}},  {4, 0, {1, 0.0f, false}},
      {5, 0, {1, 0.5f, false}},   {17, 0, {1, 0.5f, true}},    {20, 30, {2, 0.3f, false}},
      {20, -50, {3, 0.5f, false}}, {21, 0, {2, 0.5f, false}},  {23, 0, {2, 0.5f, true}},
      {33, 40, {1, 0.4f, true}},  {33, -40, {6, 0.4f, true}},  {34, 40, {2, 0.4f, true}},
      {34, -40, {3, 0.4f, true}}, {4, INT_MIN, {6, 21474836.48f, false}},
  };
  for (const Case& c : cases) {
    flatCalls.clear();
    ev::SetI32(0, CR::dBlend, c.blend);
    Draw(c.method);
    ASSERT_EQ(flatCalls.size(), 1u) << c.method;
    const FlatCall& f = flatCalls[0];
    EXPECT_EQ(f.mode, c.want.mode) << c.method << " " << c.blend;
    EXPECT_FLOAT_EQ(f.alpha, c.want.alpha) << c.method << " " << c.blend;
    EXPECT_EQ(f.sized, c.want.sized) << c.method;
    // Truncated position; the sized forms keep the top-left corner and the
    // size as floats.
    EXPECT_EQ(f.x, 4.0f) << c.method;
    EXPECT_EQ(f.y, 5.0f) << c.method;
    if (f.sized) {
      EXPECT_EQ(f.w, 8.5f);
      EXPECT_EQ(f.h, 6.0f);
    }
  }
  // Half frames, the size limit and an event without a flat.
  flatCalls.clear();
  // With the flag at 0 methods 14 and 18 rest, while 15 and 19 draw one flat each.
  HalfFrameFlag = 0;
  Draw(14);
  Draw(18);
  EXPECT_TRUE(flatCalls.empty());
  Draw(15);
  Draw(19);
  EXPECT_EQ(flatCalls.size(), 2u);
  flatCalls.clear();
  // One more than GameWidth: the size limit holds for the 3D forms too.
  Size(0, 33.0f, 6.0f);
  for (int32_t m : {2, 3, 17, 23, 33, 34}) Draw(m);
  EXPECT_TRUE(flatCalls.empty());
  Character(1, 0.0f, 0.0f);
  for (int32_t m : {0, 1, 4, 5, 20, 21}) Draw(m, 1);
  EXPECT_TRUE(flatCalls.empty());
  // With the hooks gone the 3D table is still in place, so the method has to cope with empty
  // hooks.
  FlatDraw = FlatDrawOps{};
  Draw(0);
  EXPECT_TRUE(flatCalls.empty());
}

namespace {
// FNV-1a over the visible pixels of the back buffer, row by row.
uint64_t FrameHash() {
  // The frame hashes recorded in the layer test depend on this exact seed, multiplier and byte
  // order; changing any of them means recording the values again.
  const host::Surface& s = *kaDraw::BackBuffer();
  uint64_t h = 1469598103934665603ull;
  const int bpp = host::BytesPerPixel(s.Format());
  for (int y = 0; y < s.Height(); ++y) {
    // Goes by visible width and not by the distance between rows, so padding bytes do not enter
    // the hash.
    const uint8_t* row = s.Row(y);
    for (int i = 0; i < s.Width() * bpp; ++i) h = (h ^ row[i]) * 1099511628211ull;
  }
  return h;
}
}  // namespace

namespace {
std::vector<uint64_t> presentedFrames;
// Takes the place of FramePresent and hashes the finished frame at the moment it would be shown.
uint32_t CapturePresent() {
  presentedFrames.push_back(FrameHash());
  return 1;
}
}  // namespace

// Runs the whole path: the frame step moves the characters, each layer sorts its own ones and
// calls their methods through the table. Each pair overlaps, so a pixel in the overlap shows which
// one was drawn last.
TEST_P(CharDraw, TwoLayersDrawInIdZAndYOrderThroughTheFrameStep) {
  // Drawing area: 0 by Z (layer 1), 1 by Y (layer 2), 2 by ID (layer 3);
  // characters 3 .. 8.
  ev::Allocate(9);
  // Nine events, three in the drawing area and six characters, with ids 0 to 2 and 3 to 8.
  SceneEventHeader = SceneHeader{9, 3, 0, 6, 3, 6};
  SceneViewport = SceneRect{0, 0, 32, 24};
  frame_test::Reset();
  presentedFrames.clear();
  // The present routine is global; it is put back right after the two frames, before any check can
  // leave the test.
  uint32_t (*const savedPresent)() = FramePresent;
  FramePresent = &CapturePresent;
  FastForward = 1;  // present at once, no waiting for the slot
  sRefrsh = 1;
  InitEventKindFunc();
  InitCharActionFunc();
  const int32_t kinds[] = {ev::kLayerByZ, ev::kLayerByY, ev::kLayer};
  for (int32_t id = 0; id < 3; ++id) {
    ev::SetKind(id, kinds[id]);
    ev::SetStatus(id, ev::kActive);
    ev::SetI32(id, CR::Action, 4);
    // Drawing event id serves layer id + 1, the number the characters below name as theirs.
    ev::SetI32(id, CR::dLayer, id + 1);
    ev::SetF32(id, CR::dZoom, 100.0f);
  }
  // Methods 2, 5 and 21 read the system copy and show this one colour; methods 0 and 1 read the
  // blit object, which keeps its numbered pixels.
  FillSys(Rgb(96, 64, 32));
  // Makes the top-left pixel of each keyed cell transparent, which is what lets (2, 2) show the
  // cleared screen.
  Obj(blit_).SetColorKey(B(0, 0));
  Obj(DrawWorkObject).SetColorKey(0);
  const struct {
    int32_t id, layer, method;
    float x, y, z;
  } chars[] = {
      {3, 1, 0, 2, 2, 5.0f},   // drawn over 4 (higher Z)
      {4, 1, 1, 4, 4, 1.0f},
      {5, 2, 0, 12, 10, 0},    // lower on screen: over 6
      {6, 2, 5, 14, 8, 0},
      {7, 3, 21, 20, 14, 0},   // by ID: 7, then 8 over it
      {8, 3, 2, 22, 16, 0},
  };
  for (const auto& c : chars) {
    // The draw position is left at 0 on purpose; the frame step has to work it out from the cXnpos
    // and cYnpos set below.
    Character(c.id, 0, 0);
    ev::SetI32(c.id, CR::Action, 4);
    ev::SetI32(c.id, CR::dLayer, c.layer);
    ev::SetI32(c.id, CR::dDrawFn, c.method);
    ev::SetF32(c.id, CR::cXnpos, c.x);
    ev::SetF32(c.id, CR::cYnpos, c.y);
    ev::SetF32(c.id, CR::cZnpos, c.z);
    ev::SetF32(c.id, CR::dZoom, 100.0f);
    Size(c.id, 6.0f, 6.0f);
  }
  FillBack(Rgb(255, 255, 255));  // the frame step clears it first
  // Two frames from the same state must look the same, so nothing may be left over from the first
  // or drift in the second.
  StepFrame();
  StepFrame();
  FramePresent = savedPresent;
  FastForward = 0;
  // Layer by Z: 4 first, then 3 over it (3's cell covers (4, 4)).
  EXPECT_EQ(Back().GetRaw(4, 4), B(2, 2));
  EXPECT_EQ(Back().GetRaw(2, 2), 0u);       // 3's key pixel: the cleared screen
  EXPECT_EQ(Back().GetRaw(6, 6), B(2, 2));  // 4's (2, 2), uncovered
  // Layer by Y: 6 (y 8) blended first, then 5 (y 10) over it.
  EXPECT_EQ(Back().GetRaw(14, 10), B(2, 0));
  // Just 6 reaches this pixel. Its half blend on black halves (96, 64, 32) to (48, 32, 16), in 16
  // bit 12, 16, 4 to 6, 8, 2.
  EXPECT_EQ(Back().GetRaw(17, 9), Is32() ? Rgb(48, 32, 16) : ((6u << 11) | (8u << 5) | 2u));
  // Layer by ID: 8's stretch (6 x 6, centred) lies over 7's additive cell.
  EXPECT_EQ(Back().GetRaw(22, 16), Rgb(96, 64, 32));
  EXPECT_EQ(Back().GetRaw(20, 14), Rgb(96, 64, 32));  // 7 added onto black
  EXPECT_EQ(Back().GetRaw(31, 23), 0u);
  // Both frames were presented, alike, and as recorded when the checks
  // above first passed: any change to a pixel of this scene shows here.
  ASSERT_EQ(presentedFrames.size(), 2u);
  EXPECT_EQ(presentedFrames[0], presentedFrames[1]);
  EXPECT_EQ(presentedFrames[0], Is32() ? 0x6c5e02540d6a0323ull : 0xed79bdd8a7896775ull) << std::hex << presentedFrames[0];
}

INSTANTIATE_TEST_SUITE_P(Depths, CharDraw, ::testing::Values(16, 32));

namespace {
// A portrait game (taller than wide) started through InitEngine.
class PortraitGame : public ScreenFixture, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    ScreenFixture::SetUp();
    ResetRuntime();
    ASSERT_EQ(Start(16, 32, GetParam()), 1);
    GameWidth = 16;
    GameHeight = 32;
    // Creates the work object and fills the method table, the two things the other fixture sets up
    // by hand.
    InitEngine();
    ASSERT_GT(DrawWorkObject, 0);
  }
  void TearDown() override {
    ResetRuntime();
    kaDraw::DrawWorkObjectSlot = 0;
    ScreenFixture::TearDown();
  }
};
}  // namespace

TEST_P(PortraitGame, FullHeightStretchesAndBlendsDrawWhole) {
  host::Surface& work = Obj(DrawWorkObject);
  // The work object has to hold a stretch as large as the game in both directions; one sized from
  // the width alone would cut off the lower half here.
  EXPECT_GE(work.Width(), 16);
  EXPECT_GE(work.Height(), 32);
  EXPECT_EQ(CharDrawFunc[4], GetParam() == 32 ? &chardraw::SpBlend32 : &chardraw::SpBlend16);
  const int32_t sys = kaDraw::CreateObject(8, 8, 1);
  // A value that is not 0, so drawn pixels differ from the cleared screen in both depths.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) Obj(sys).PutRaw(x, y, 0x1234);
  pictureCount = 1;
  PictureObjectTable = {sys, sys};
  ev::Allocate(1);
  SceneEventHeader = SceneHeader{1, 0, 0, 1, 0, 1};
  ev::SetKind(0, ev::kCharacter);
  ev::SetStatus(0, ev::kActive);
  ev::SetF32(0, CR::dXdwpos, 4.0f);
  ev::SetF32(0, CR::dYdwpos, 14.0f);
  ev::SetI32(0, CR::dDrawX2, 4);
  ev::SetI32(0, CR::dDrawY2, 4);
  ev::SetI32(0, CR::CellWidth, 4);
  ev::SetI32(0, CR::CellHeight, 4);
  ev::SetF32(0, CR::dSXsize, 8.0f);
  // The 4 x 4 cell at (4, 14) grows to 8 x 32 around its centre: x from 4 - 2 = 2 to 9, y from 14
  // - 14 = 0 to 31. That is why each row is checked at columns 1, 2 and 9.
  ev::SetF32(0, CR::dSYsize, 32.0f);  // the game's full height
  host::Surface& back = *kaDraw::BackBuffer();
  for (int32_t m : {3, 23}) {
    back.Blt(nullptr, nullptr, nullptr, host::kBltColorFill, 0);
    CallCharDraw(m, 0);
    for (int y = 0; y < 32; ++y) {
      EXPECT_EQ(back.GetRaw(1, y), 0u) << "method " << m << " row " << y;
      EXPECT_EQ(back.GetRaw(2, y), 0x1234u) << "method " << m << " row " << y;
      EXPECT_EQ(back.GetRaw(9, y), 0x1234u) << "method " << m << " row " << y;
    }
  }
  // A tall in-place blend cell reaching the bottom of the screen.
  ev::SetI32(0, CR::dDrawY2, 8);
  // The cell height of 20 would reach from y 24 to 44, past the screen, while the source rectangle
  // is 8 rows high and ends exactly at row 31.
  ev::SetI32(0, CR::CellHeight, 20);
  ev::SetF32(0, CR::dYdwpos, 24.0f);
  back.Blt(nullptr, nullptr, nullptr, host::kBltColorFill, 0);
  CallCharDraw(21, 0);
  // Adding to a black background leaves the picture's own value, and the row above the cell stays
  // black.
  EXPECT_EQ(back.GetRaw(4, 31), 0x1234u);
  EXPECT_EQ(back.GetRaw(4, 23), 0u);
}

INSTANTIATE_TEST_SUITE_P(Depths, PortraitGame, ::testing::Values(16, 32));
