// Drawing, display and debug commands run through the interpreter on a headless 32-bit screen:
// fills, primitives relative to the own position and the own clip, colour keys, 3D flat colours
// through recording hooks, and the debug prints through the debug-text hook.
#include <string>
#include <vector>

#include "commands_scene.h"
#include "runtime/platform/platform_ops.h"
#include "runtime/platform/primitives.h"
#include "runtime/script/commands_draw.h"
#include "runtime/state/scene_tables.h"
#include "tests/runtime/platform/screen_fixture.h"

namespace {

using namespace cmdtest;

// Each value is the first field of a script line, so these numbers select the command that RunLine
// and Script execute.
constexpr int32_t kCls = 12, kPrintVar = 27, kFillScreen = 145, kPrintVarId = 198, kColorKey = 214,
                  kSetColor = 218, kDrawLine = 219, kDrawRect = 220, kFillRect = 221, kPrintVarEvt = 230,
                  kPrintBits = 235, kFlatColor = 245, kFlatColorV = 246, kVtxColor2 = 250;
constexpr int32_t kW = 64, kH = 48;

// The screen fixture's set-up, usable from inside another fixture.
struct Screen : velk_test::ScreenFixture {
  // TestBody is pure virtual in testing::Test, so without this empty body Screen would be abstract
  // and could not be a plain member. The using lines make the set-up calls public for the owning
  // fixture.
  void TestBody() override {}
  using velk_test::ScreenFixture::SetUp;
  using velk_test::ScreenFixture::Start;
  using velk_test::ScreenFixture::TearDown;
};

struct Printed {
  int32_t x, y;
  std::string text;
};
// The hooks in SetUp are lambdas without captures, so what they record lives at namespace scope
// and has to be emptied before each test.
std::vector<Printed> printed;
int presents = 0;

// Both colour hooks append to one list. A corner of -1 marks a call that coloured the whole flat.
struct FlatCall {
  int32_t flat, corner;
  float r, g, b;
};
std::vector<FlatCall> flatCalls;

class DrawCmd : public CommandScene {
 protected:
  // The scene comes up before the screen and TearDown undoes them in reverse. The clip is opened
  // to the full screen before the fill, because tests compare untouched pixels with 0.
  void SetUp() override {
    CommandScene::SetUp();
    screen_.SetUp();
    ASSERT_EQ(screen_.Start(kW, kH, 32), 1);
    GameWidth = kW;
    GameHeight = kH;
    SceneViewport = {0, 0, kW, kH};
    Platform.drawDebugText = [](int32_t x, int32_t y, const std::string& t) { printed.push_back({x, y, t}); };
    Platform.present = [] { ++presents; };
    script::Flat3D.setFlatColor = [](int32_t f, float r, float g, float b) { flatCalls.push_back({f, -1, r, g, b}); };
    script::Flat3D.setCornerColor = [](int32_t f, int32_t c, float r, float g, float b) {
      flatCalls.push_back({f, c, r, g, b});
    };
    printed.clear();
    flatCalls.clear();
    presents = 0;
    kaDraw::SetClip(0, 0, kW, kH);
    kaDraw::FillScreen();
    // The own event stands at the origin unless a test moves it.
    ev::SetF32(kOwn, CR::cXnpos, 0.0f);
    ev::SetF32(kOwn, CR::cYnpos, 0.0f);
  }
  // Assigning default-constructed tables drops the recording hooks, so none stays installed after
  // the test that set it.
  void TearDown() override {
    Platform = PlatformOps{};
    script::Flat3D = script::Flat3DOps{};
    EventFlatTable.clear();
    PictureObjectTable.clear();
    screen_.TearDown();
    CommandScene::TearDown();
  }

  static uint32_t Px(int32_t x, int32_t y) { return kaDraw::BackBuffer()->GetRaw(x, y); }
  // The 32-bit pixel of a 0x00BBGGRR colour.
  static uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) {
    // The shifts come from the live screen format, so expected pixels follow whatever channel
    // order the screen was started with. Channels must already be in 0..255, as nothing is masked
    // here.
    const auto& f = kaDraw::ScreenPixelFormat;
    return r << f.redShift | g << f.greenShift | b << f.blueShift;
  }
  // set_color takes variable slots, not literal channel values, so this helper overwrites i0 to i2
  // on each call.
  void Colour(float r, float g, float b) {
    SetVar(I(0), r);
    SetVar(I(1), g);
    SetVar(I(2), b);
    RunLine({kSetColor, I(0), I(1), I(2)});
  }
  // Only fills f0 to f3; the caller still has to run the drawing command that reads them.
  void Corners(float x1, float y1, float x2, float y2) {
    SetVar(F(0), x1);
    SetVar(F(1), y1);
    SetVar(F(2), x2);
    SetVar(F(3), y2);
  }

  Screen screen_;
};

TEST_F(DrawCmd, SetColorKeepsTheLowByteOfEachChannel) {
  // 300 keeps 300 - 256 = 44 and 513 keeps 513 - 512 = 1. Red lands in the low byte and blue in
  // the third.
  Colour(300, 2, 513);
  EXPECT_EQ(script::DrawColour, (1 << 16) | (2 << 8) | 44);
  // Slot 0 means no variable, and that channel becomes 0.
  RunLine({kSetColor, 0, 0, 0});
  EXPECT_EQ(script::DrawColour, 0);
}

TEST_F(DrawCmd, FillRectOrdersTheCornersAndIncludesBothEnds) {
  Colour(200, 100, 50);
  // Both axes are given high end first, so the command must sort them to 10..50 and 20..40. The
  // probes at 9, 51, 19 and 41 sit one pixel outside each edge.
  Corners(50, 40, 10, 20);
  RunLine({kFillRect, F(0), F(1), F(2), F(3)});
  const uint32_t c = Rgb(200, 100, 50);
  EXPECT_EQ(Px(10, 20), c);
  EXPECT_EQ(Px(50, 40), c);
  EXPECT_EQ(Px(30, 30), c);
  EXPECT_EQ(Px(9, 20), 0u);
  EXPECT_EQ(Px(51, 40), 0u);
  EXPECT_EQ(Px(10, 19), 0u);
  EXPECT_EQ(Px(10, 41), 0u);
}

TEST_F(DrawCmd, EndPointsAreTakenRelativeToTheOwnPosition) {
  // 100 at position 40.5 draws at 60; -0.5 at position 0 rounds down to -1 (off screen).
  Colour(255, 255, 255);
  ev::SetF32(kOwn, CR::cXnpos, 40.5f);
  ev::SetF32(kOwn, CR::cYnpos, 0.0f);
  // Equal corners make a one-pixel rectangle, which shows exactly where a coordinate lands. The
  // position is rounded down before the subtraction: 100 - 40 = 60.
  Corners(100, 5, 100, 5);
  RunLine({kFillRect, F(0), F(1), F(2), F(3)});
  EXPECT_EQ(Px(60, 5), Rgb(255, 255, 255));
  EXPECT_EQ(Px(59, 5), 0u);
  EXPECT_EQ(Px(61, 5), 0u);

  kaDraw::FillScreen();
  ev::SetF32(kOwn, CR::cXnpos, -3.2f);  // rounds down to -4
  Corners(0, 10, 0, 10);
  RunLine({kFillRect, F(0), F(1), F(2), F(3)});
  // 0 - (-4) = 4. Rounding the difference 3.2 down instead would give 3, so this case pins the
  // order of the two steps.
  EXPECT_EQ(Px(4, 10), Rgb(255, 255, 255));
}

TEST_F(DrawCmd, TheOwnSourceRectangleClipsThePrimitiveAndTheViewportComesBack) {
  Colour(255, 0, 0);
  // With type 1 the draw rectangle limits the primitive. The line spans x 0 to 40 but only 10 to
  // 19 are painted, so the right edge 20 is exclusive, unlike the inclusive end of a filled
  // rectangle.
  ev::SetI32(kOwn, CR::dDwType, 1);
  ev::SetI32(kOwn, CR::dDrawX1, 10);
  ev::SetI32(kOwn, CR::dDrawY1, 0);
  ev::SetI32(kOwn, CR::dDrawX2, 20);
  ev::SetI32(kOwn, CR::dDrawY2, kH);
  Corners(0, 5, 40, 5);
  RunLine({kDrawLine, F(0), F(1), F(2), F(3)});
  const uint32_t red = Rgb(255, 0, 0);
  EXPECT_EQ(Px(9, 5), 0u);
  EXPECT_EQ(Px(10, 5), red);
  EXPECT_EQ(Px(19, 5), red);
  EXPECT_EQ(Px(20, 5), 0u);
  // The narrowed clip must not leak into later drawing, so after the command it has to equal the
  // scene viewport again.
  const auto& clip = kaDraw::State.clipRect;
  EXPECT_EQ((std::vector<int32_t>{clip[0], clip[1], clip[2], clip[3]}), (std::vector<int32_t>{0, 0, kW, kH}));

  // The rectangle outline draws its four sides and leaves the inside.
  kaDraw::FillScreen();
  // The 10..20 rectangle is still stored, but with type 0 it no longer clips: the outline's left
  // side at x 5 must appear.
  ev::SetI32(kOwn, CR::dDwType, 0);
  Corners(5, 5, 15, 12);
  RunLine({kDrawRect, F(0), F(1), F(2), F(3)});
  for (auto [x, y] : std::vector<std::pair<int, int>>{{5, 5}, {15, 5}, {5, 12}, {15, 12}, {10, 5}, {5, 8}, {15, 8}, {10, 12}})
    EXPECT_EQ(Px(x, y), red) << x << "," << y;
  EXPECT_EQ(Px(10, 8), 0u);
}

TEST_F(DrawCmd, FillScreenUsesFiveBitChannelsOrWhite) {
  const auto& f = kaDraw::ScreenPixelFormat;
  struct Case {
    int32_t r, g, b;
    uint32_t want;
  } cases[] = {
      {0, 0, 0, f.colorMask},                 // all zero or less: white
      {-5, 0, -1, f.colorMask},
      {0, 0, 1, 0u},                          // 1/255*31 truncates to 0: black
      {255, 0, 0, 31u << f.red5Shift},        // at most 31 of 255
      {0, 128, 255, (15u << f.green5Shift) | (31u << f.blue5Shift)},
  };
  for (const Case& c : cases) {
    // The channels are literals here, unlike set_color. White is chosen from the raw arguments,
    // before scaling, which is why 0,0,1 gives black and not white. For 128 the scaling gives 128
    // / 255 * 31 = 15.56, cut to 15.
    RunLine({kFillScreen, c.r, c.g, c.b});
    EXPECT_EQ(Px(0, 0), c.want) << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ(Px(kW - 1, kH - 1), c.want);
  }
  RunLine({kCls});
  EXPECT_EQ(Px(kW - 1, kH - 1), 0u);
}

TEST_F(DrawCmd, ColorKeySetsEveryPictureAndTheWorkObject) {
  const int32_t a = kaDraw::CreateObject(8, 8, 1), b = kaDraw::CreateObject(8, 8, 1);
  const int32_t work = kaDraw::CreateObject(8, 8, 1);
  // The zeros are entries without a picture. b stands behind them, so a loop that stopped at the
  // first zero would miss it.
  PictureObjectTable = {a, 0, 0, b};
  DrawWorkObject = work;
  // Reads the object table afresh on each call, so one lambda serves to check the state after
  // every command.
  auto keys = [&] {
    return std::vector<int32_t>{kaDraw::DrawObjectTable[a].colorKey, kaDraw::DrawObjectTable[b].colorKey,
                                kaDraw::DrawObjectTable[work].colorKey};
  };
  // Mode 2 gives the colour to the pictures and the work object alike. Each channel keeps its low
  // byte, so 0x110 becomes 0x10, and red is lowest: 0x302010.
  RunLine({kColorKey, 2, 0x110, 0x20, 0x30});
  EXPECT_EQ(keys(), (std::vector<int32_t>{0x302010, 0x302010, 0x302010}));
  // Mode 1 splits them: the pictures get -1 while the work object gets the colour itself.
  RunLine({kColorKey, 1, 1, 2, 3});
  EXPECT_EQ(keys(), (std::vector<int32_t>{-1, -1, 0x030201}));
  RunLine({kColorKey, 3, 9, 9, 9});  // unknown mode: nothing changes
  EXPECT_EQ(keys(), (std::vector<int32_t>{-1, -1, 0x030201}));
  RunLine({kColorKey, 0, 9, 9, 9});
  EXPECT_EQ(keys(), (std::vector<int32_t>{0, 0, 0}));
  // TearDown clears the picture table but does not set this handle, so the test puts it back to 0.
  DrawWorkObject = 0;
}

TEST_F(DrawCmd, FlatColoursGoToTheEventsFlatOnly) {
  // The table is indexed by event ID and holds flat handles, with 0 for an event that has none.
  EventFlatTable.assign(kEvents + 1, 0);
  EventFlatTable[kOwn] = 7;
  EventFlatTable[3] = 9;
  // Literal channels are in ten-thousandths, so 5000 arrives as 0.5. With no a4 the own event's
  // flat, 7, is used.
  RunLine({kFlatColor, 10000, 5000, 0});
  ASSERT_EQ(flatCalls.size(), 1u);
  EXPECT_EQ(flatCalls[0].flat, 7);
  EXPECT_EQ(flatCalls[0].corner, -1);
  EXPECT_FLOAT_EQ(flatCalls[0].r, 1.0f);
  EXPECT_FLOAT_EQ(flatCalls[0].g, 0.5f);
  EXPECT_FLOAT_EQ(flatCalls[0].b, 0.0f);

  // Variables read on the own event, x 0.01; a4 names the event through a variable.
  flatCalls.clear();
  SetVar(I(0), 50);
  SetVar(I(1), 100);
  SetVar(I(2), 25);
  SetVar(I(3), 3);
  RunLine({kVtxColor2, I(0), I(1), I(2), I(3)});
  ASSERT_EQ(flatCalls.size(), 1u);
  EXPECT_EQ(flatCalls[0].flat, 9);
  EXPECT_EQ(flatCalls[0].corner, 2);
  EXPECT_FLOAT_EQ(flatCalls[0].r, 0.5f);
  EXPECT_FLOAT_EQ(flatCalls[0].b, 0.25f);

  // No flat, or an event outside the table: nothing.
  flatCalls.clear();
  // Event 4 is inside the table but has no flat, while 99999 and -2 fall outside it on either
  // side. The last line shows that the literal form checks its event too.
  SetVar(I(3), 4);
  RunLine({kFlatColorV, I(0), I(1), I(2), I(3)});
  SetVar(I(3), 99999);
  RunLine({kFlatColorV, I(0), I(1), I(2), I(3)});
  SetVar(I(3), -2);
  RunLine({kFlatColor, 1, 1, 1, I(3)});
  EXPECT_TRUE(flatCalls.empty());
}

std::string NameOf(int32_t slot) {
  const auto& e = VariableNameTable[static_cast<size_t>(slot)];
  // strnlen stops at the array's size, so a name that fills the whole field without a terminator
  // is still read within bounds.
  return std::string(e.name, strnlen(e.name, sizeof e.name));
}

TEST_F(DrawCmd, DebugPrintsFormatByTheVariablesType) {
  // The expected texts depend on these types: 'f' prints two decimals and 'i' prints a whole
  // number, so a changed variable table fails here first.
  ASSERT_EQ(VariableNameTable[F(0)].type, 'f');
  ASSERT_EQ(VariableNameTable[I(0)].type, 'i');
  SetVar(F(0), 2.5f);
  SetVar(I(0), 7.0f);
  SetVar(I(1), 5.0f, 3);
  // The last field differs by command: for print_var it asks for a present, while for the event
  // and bit prints it names the event, 0 being the own one.
  Script({{kPrintVar, F(0), 10, 20, 0}, {kPrintVar, I(0), 1, 2, 1}, {kPrintVarId, F(0), 0, 0, 0},
          {kPrintVarEvt, I(0), 0, 0, 0}, {kPrintVarEvt, I(1), 0, 0, 3}, {kPrintBits, I(1), 4, 4, 3}});
  Run();
  const std::string own = std::to_string(kOwn);
  ASSERT_EQ(printed.size(), 6u);
  EXPECT_EQ(printed[0].text, "2.50");
  EXPECT_EQ(printed[0].x, 10);
  EXPECT_EQ(printed[0].y, 20);
  EXPECT_EQ(printed[1].text, "7");
  EXPECT_EQ(printed[2].text, own + ")" + NameOf(F(0)) + "=2.50");
  EXPECT_EQ(printed[3].text, own + ")" + NameOf(I(0)) + "=7");
  EXPECT_EQ(printed[4].text, "3)" + NameOf(I(1)) + "=5");
  // The bit print shows the low 24 bits in groups of eight, highest first; 5 is 101 in binary.
  EXPECT_EQ(printed[5].text, "3)" + NameOf(I(1)) + "=00000000 00000000 00000101");
  EXPECT_EQ(presents, 1);  // only the second line asked to present
  // Printing event 3's variables must leave the own event current, or the rest of the run would
  // act on the wrong event.
  EXPECT_EQ(CurrentEventIndex, kOwn);
}

TEST_F(DrawCmd, DebugPrintOfAnEventOutsideTheSceneDrawsNothing) {
  // 5000 and -1 lie past either end of the scene. Such a print is skipped quietly, without raising
  // QuitFlag.
  Script({{kPrintVarEvt, I(0), 0, 0, 5000}, {kPrintBits, I(0), 0, 0, -1}});
  Run();
  EXPECT_TRUE(printed.empty());
  EXPECT_EQ(QuitFlag, 0);
}

}  // namespace

namespace {

using namespace cmdtest;

// The same commands on a 16-bit screen: five-bit channels, green one bit higher, and the
// 16-bit line routine.
class DrawCmd16 : public CommandScene {
 protected:
  void SetUp() override {
    CommandScene::SetUp();
    screen_.SetUp();
    ASSERT_EQ(screen_.Start(kW, kH, 16), 1);
    GameWidth = kW;
    GameHeight = kH;
    SceneViewport = {0, 0, kW, kH};
    kaDraw::SetClip(0, 0, kW, kH);
    kaDraw::FillScreen();
    ev::SetF32(kOwn, CR::cXnpos, 0.0f);
    ev::SetF32(kOwn, CR::cYnpos, 0.0f);
  }
  void TearDown() override {
    Platform = PlatformOps{};
    screen_.TearDown();
    CommandScene::TearDown();
  }
  Screen screen_;
};

TEST_F(DrawCmd16, FillScreenAndLines) {
  const auto& f = kaDraw::ScreenPixelFormat;
  ASSERT_EQ(kaDraw::BackBuffer()->BitCount(), 16u);
  RunLine({kFillScreen, 255, 255, 255});
  // The fill scales each channel to five bits, so 255 gives 31 in each and any extra green bit
  // stays clear. The white line further down must match the full colorMask instead.
  EXPECT_EQ(kaDraw::BackBuffer()->GetRaw(3, 3), (31u << f.red5Shift) | (31u << f.green5Shift) | (31u << f.blue5Shift));
  RunLine({kCls});
  SetVar(I(0), 255);
  RunLine({kSetColor, I(0), I(0), I(0)});
  SetVar(F(0), 2);
  SetVar(F(1), 7);
  SetVar(F(2), 20);
  SetVar(F(3), 7);
  RunLine({kDrawLine, F(0), F(1), F(2), F(3)});
  EXPECT_EQ(kaDraw::BackBuffer()->GetRaw(10, 7), f.colorMask);
  EXPECT_EQ(kaDraw::BackBuffer()->GetRaw(10, 8), 0u);
}

}  // namespace
