// The choice message command run through the interpreter on a headless 32-bit screen with the
// real text renderer: typing and wrapping, the codes of the text, waits, jumps, overflow, and
// the choice wait by keys and mouse. Shown text is compared with the picture another message
// leaves, so what a code types is checked against plain text.
#include <algorithm>
#include <string>
#include <vector>

#include "runtime/core/frame_step.h"
#include "runtime/core/window_proc.h"
#include "runtime/platform/text.h"
#include "runtime/script/commands_choice.h"
#include "runtime/state/scene_tables.h"
#include "tests/support/pictures.h"
#include "text_commands_scene.h"

namespace {

using namespace cmdtest;

constexpr int32_t kMsgChoice = 167;
constexpr int32_t kW = 200, kH = 160;
constexpr int32_t kCellW = 160, kCellH = 100;
constexpr int32_t V = I(0);       // the choice block: i0..i60
constexpr int32_t kNext = L(0);   // the message number variable

enum : int { kState = 0, kPos = 1, kNumber = 2, kPageStart = 3, kSpeed = 4, kFont = 6, kBaseH = 7, kBold = 8,
             kItalic = 9, kUnderline = 10, kRed = 11, kGreen = 12, kBlue = 13, kWait = 16, kScrollStep = 18,
             kSizeMode = 19, kCurX = 20, kCurY = 21, kCursor = 26, kOverflow = 29, kItemXY = 30, kItemJump = 50,
             kDelay = 60 };

class ChoiceMsg : public TextCommandScene {
 protected:
  ChoiceMsg() : TextCommandScene(kW, kH, kCellW, kCellH) {}
  void SetUp() override {
    StartTextScene();
    // Picture 1 is empty; the work object is picture 0's system-memory copy.
    work_ = kaDraw::CreateObject(kCellW, kCellH, 1);
    kaDraw::SetObjectKey(work_, 0);
    pictureCount = 2;
    PictureObjectTable = {pic_, 0, work_, 0};
    PictureTextureTable.assign(4, PictureTexture{});
    ev::SetI32(kOwn, CR::dDrawY2, kCellH);  // the source rectangle's bottom
    ev::SetF32(kOwn, CR::cXnpos, 0.0f);
    ev::SetF32(kOwn, CR::cYnpos, 0.0f);
    Hit(0, 0, 150, 75);
    Blk(kSpeed, 100);
    Blk(kRed, 255);
    Blk(kGreen, 255);
    Blk(kBlue, 255);
    for (auto& k : keys_) k = 0;
    mouseX_ = mouseY_ = 0;
    for (auto& r : ReplayedInput) r = 0;
    InputChangeLast = 0;
    for (auto& g : GlobalVariableBlock) g = 0;
  }
  void TearDown() override {
    for (auto& k : keys_) k = 0;
    mouseX_ = mouseY_ = 0;
    for (auto& g : GlobalVariableBlock) g = 0;
    InputChangeLast = 0;
    EndTextScene();
  }

  void Blk(int k, float v) { SetVar(V + k, v); }
  int32_t Blk(int k) { return static_cast<int32_t>(Var(V + k)); }
  // The number as a literal (a2 = 0), or through the number variable.
  void Call(int32_t number = 0, int32_t flags = 0) { RunLine({kMsgChoice, number, 0, V, flags}); }
  void CallNext(int32_t flags = 0) { RunLine({kMsgChoice, 0, kNext, V, flags}); }

  std::vector<uint32_t> Picture() { return Pixels(pic_); }
  bool Blank() {
    for (uint32_t p : Picture())
      if (p != 0) return false;
    return true;
  }
  // The picture message m leaves after one call on a fresh block (same settings otherwise).
  std::vector<uint32_t> Typed(const std::string& m) {
    MessageTable.push_back(m);
    Blk(kState, -1);
    Call(static_cast<int32_t>(MessageTable.size()) - 1);
    std::vector<uint32_t> out = Picture();
    MessageTable.pop_back();
    return out;
  }

  int32_t work_ = 0;
  // The frame step's game keys and the window procedure's mouse position.
  int32_t (&keys_)[9] = GameKeys;
  int32_t& mouseX_ = GameMouseX;
  int32_t& mouseY_ = GameMouseY;
};

TEST_F(ChoiceMsg, TypesUpToTheSpeedAndWrapsAtTheRightEdge) {
  // Single-byte characters are tested with half the height but advance by the whole height.
  Hit(0, 0, 80, 75);
  Blk(kSpeed, 5);
  MessageTable = {"abcdef"};
  Call();
  EXPECT_EQ(Blk(kPos), 3);
  EXPECT_EQ(Blk(kCurX), 0);
  EXPECT_EQ(Blk(kCurY), 26);
  EXPECT_EQ(Blk(kState), 0);
  EXPECT_FALSE(Blank());
  Call();
  EXPECT_EQ(Blk(kPos), 6);
  EXPECT_EQ(Blk(kCurX), 72);
  Call();
  EXPECT_EQ(Blk(kState), 3);
}

TEST_F(ChoiceMsg, ColourAndFontCodes) {
  struct Case {
    const char* text;
    int32_t r, g, b;          // starting colour
    int32_t wr, wg, wb;       // colour afterwards
  } cases[] = {
      {"%cl", 250, 16, 16, 255, 48, 48},
      {"%cd", 40, 16, 16, 16, 16, 16},
      {"%ck", 1, 2, 3, 16, 16, 16},
      {"%cy", 1, 2, 3, 255, 255, 16},
      {"%cs", 1, 2, 3, 16, 255, 255},
      {"%cq", 1, 2, 3, 1, 2, 3},
  };
  for (const Case& c : cases) {
    MessageTable = {c.text};
    Blk(kState, -1);
    Blk(kRed, c.r);
    Blk(kGreen, c.g);
    Blk(kBlue, c.b);
    Call();
    EXPECT_EQ((std::vector<int32_t>{Blk(kRed), Blk(kGreen), Blk(kBlue)}), (std::vector<int32_t>{c.wr, c.wg, c.wb}))
        << c.text;
  }
  MessageTable = {"%fl%fB%fI%fL%fG"};
  Blk(kState, -1);
  Call();
  EXPECT_EQ((std::vector<int32_t>{Blk(kSizeMode), Blk(kBold), Blk(kItalic), Blk(kUnderline), Blk(kFont)}),
            (std::vector<int32_t>{1, 1, 1, 1, 1}));
  MessageTable = {"%fs%fN%fM"};
  Blk(kState, -1);
  Call();
  EXPECT_EQ((std::vector<int32_t>{Blk(kSizeMode), Blk(kBold), Blk(kItalic), Blk(kUnderline), Blk(kFont)}),
            (std::vector<int32_t>{2, 0, 0, 0, 0}));
}

TEST_F(ChoiceMsg, FlagAndVariableCodesWithTheirLimits) {
  SetVar(B(6), 1);
  MessageTable = {"%b5%b6%b7=3%b64%b8=100000%g1%g2=99999%g3=100000%g100=1%g"};
  Call();
  EXPECT_EQ(Var(B(5)), 1.0f);
  EXPECT_EQ(Var(B(6)), 0.0f);
  EXPECT_EQ(Var(B(7)), 3.0f);
  EXPECT_EQ(Var(B(8)), 0.0f);
  EXPECT_EQ(GlobalVariableBlock[1], 1);
  EXPECT_EQ(GlobalVariableBlock[2], 99999);
  EXPECT_EQ(GlobalVariableBlock[3], 0);
  EXPECT_EQ(Blk(kState), 3);
  EXPECT_TRUE(Blank());  // every code consumed, nothing typed
}

TEST_F(ChoiceMsg, VariableDisplayTypesTheValueInTheHashes) {
  GlobalVariableBlock[3] = 7;
  EXPECT_EQ(Typed("%g3###"), Typed("  7"));
  GlobalVariableBlock[3] = 12345;
  EXPECT_EQ(Typed("%g3###"), Typed("123"));
  EXPECT_EQ(Typed("%g100###x"), Typed("x"));  // no such variable
  // The raised limit covers the whole number even at speed 1.
  Blk(kSpeed, 1);
  GlobalVariableBlock[3] = 42;
  const auto shown = Typed("%g3##");
  EXPECT_EQ(Blk(kPos), 5);
  Blk(kSpeed, 100);
  EXPECT_EQ(shown, Typed("42"));
}

TEST_F(ChoiceMsg, UnknownCodesTypeTheirLetter) {
  EXPECT_EQ(Typed("%z"), Typed("z"));
  EXPECT_EQ(Typed("%c!"), Typed("c!"));
  EXPECT_NE(Typed("z"), Typed(""));
}

TEST_F(ChoiceMsg, JumpsWriteTheNextNumberAndRewind) {
  MessageTable = {"ab%j2cd", "x", "yz"};
  CallNext();
  EXPECT_EQ(Var(kNext), 2.0f);
  EXPECT_EQ(Blk(kPos), 0);
  EXPECT_EQ(Blk(kPageStart), 0);
  CallNext();  // the new number restarts the block
  EXPECT_EQ(Blk(kNumber), 2);
  EXPECT_EQ(Blk(kState), 3);

  // A flag jump without its second target, on a clear flag: nothing jumps, typing goes on.
  MessageTable = {"a%ib5:10b"};
  SetVar(kNext, 0);
  Blk(kState, -1);
  CallNext();
  EXPECT_EQ(Var(kNext), 0.0f);
  EXPECT_EQ(Blk(kState), 3);
  EXPECT_EQ(Blk(kPos), 9);
  SetVar(B(5), 1);
  Blk(kState, -1);
  CallNext();
  EXPECT_EQ(Var(kNext), 10.0f);
  EXPECT_EQ(Blk(kPos), 0);
}

TEST_F(ChoiceMsg, WaitCodeAndPerCallDelay) {
  MessageTable = {"ab%t3cd"};
  Blk(kSpeed, 2);
  Call();
  EXPECT_EQ(Blk(kPos), 2);
  Call();  // "%t3" takes the budget
  EXPECT_EQ(Blk(kPos), 5);
  EXPECT_EQ(Blk(kWait), 3);
  for (int k = 0; k < 3; ++k) {
    Call();
    EXPECT_EQ(Blk(kPos), 5);
  }
  Call();
  EXPECT_EQ(Blk(kPos), 7);

  // "%T2": two calls pass between typing calls from then on.
  MessageTable = {"a%T2bcd"};
  Blk(kSpeed, 1);
  Blk(kState, -1);
  Blk(kDelay, 0);
  std::vector<int32_t> pos;
  for (int k = 0; k < 8; ++k) {
    Call();
    pos.push_back(Blk(kPos));
  }
  EXPECT_EQ(pos, (std::vector<int32_t>{1, 4, 4, 4, 5, 5, 5, 6}));
}

TEST_F(ChoiceMsg, ItemsChoiceAndTheCursorByKeys) {
  // Jump values are message numbers, read back as the next call's number.
  MessageTable.assign(10, "x");
  MessageTable[0] = "%2A%5:3B%7:9C%?";
  CallNext(1);
  EXPECT_EQ(Blk(kState), 4);
  EXPECT_EQ(Blk(kCursor), 2);
  EXPECT_EQ(Blk(kItemJump + 5), 3);
  EXPECT_EQ(Blk(kItemJump + 2), -1);
  EXPECT_EQ(Blk(kItemXY + 1), -1);  // item 0 does not exist
  // Waiting: no jump value on item 2, so the message's own number.
  SetVar(kNext, 1);
  CallNext(1);
  EXPECT_EQ(Var(kNext), 0.0f);
  // Up on the lowest item wraps to the highest; holding it moves once.
  keys_[0] = 1;
  CallNext(1);
  EXPECT_EQ(Blk(kCursor), 7);
  EXPECT_EQ(Var(kNext), 9.0f);
  CallNext(1);
  EXPECT_EQ(Blk(kCursor), 7);
  keys_[0] = 0;
  CallNext(1);
  keys_[2] = 1;  // down on the highest wraps to the lowest
  CallNext(1);
  EXPECT_EQ(Blk(kCursor), 2);
  keys_[2] = 0;
  CallNext(1);
  // Left and right move only with flag 2; flag 0 never moves but still writes the variable.
  keys_[1] = 1;
  CallNext(1);
  EXPECT_EQ(Blk(kCursor), 2);
  keys_[1] = 0;
  CallNext(2);
  keys_[1] = 1;
  CallNext(2);
  EXPECT_EQ(Blk(kCursor), 5);
  EXPECT_EQ(Var(kNext), 3.0f);
  keys_[1] = 0;
  CallNext(0);
  keys_[2] = 1;
  SetVar(kNext, 1);
  CallNext(0);
  EXPECT_EQ(Blk(kCursor), 5);
  EXPECT_EQ(Var(kNext), 3.0f);
  // The script ends the wait; the same number continues behind the choice code.
  keys_[2] = 0;
  Blk(kState, 0);
  SetVar(kNext, 0);
  CallNext(0);
  EXPECT_EQ(Blk(kState), 3);
}

TEST_F(ChoiceMsg, MousePicksTheNearestItemAndTheLowerOnTies) {
  // Items at the same place on two lines: 1 on the first line, 3 at its start, 4 on the next.
  MessageTable = {"%3%1A\r\n%4B%?"};
  for (int k = 0; k < 3 && Blk(kState) != 4; ++k) Call();
  ASSERT_EQ(Blk(kState), 4);
  ev::SetF32(kOwn, CR::cXnpos, 10.0f);
  ev::SetF32(kOwn, CR::cYnpos, 20.0f);
  mouseX_ = 12;
  mouseY_ = 25;
  CallNext(4);
  EXPECT_EQ(Blk(kCursor), 1);  // items 1 and 3 at (10, 20): the lower number
  mouseY_ = 20 + 26 + 3;
  CallNext(4);
  EXPECT_EQ(Blk(kCursor), 4);
  mouseX_ = 5;  // left of every item: the cursor stays
  CallNext(4);
  EXPECT_EQ(Blk(kCursor), 4);
}

TEST_F(ChoiceMsg, OverflowEndsThePageOrScrolls) {
  // Lines of 26 pixels in a text area 60 high: the third line does not fit.
  Hit(0, 0, 150, 60);
  MessageTable = {"a\r\nb\r\nc\r\nd"};
  Blk(kOverflow, 1);
  for (int k = 0; k < 3; ++k) Call();
  EXPECT_EQ(Blk(kState), 1);
  EXPECT_EQ(Blk(kPageStart), 6);
  EXPECT_EQ(Blk(kPos), 6);
  Blk(kState, 0);
  Call();
  EXPECT_EQ(Blk(kCurY), 26);  // typed at the top again
  EXPECT_EQ(Blk(kPos), 9);
  EXPECT_EQ(Picture(), Typed("c\r"));

  // Mode 0: each overflowing call scrolls by the step and types nothing.
  MessageTable = {"a\r\nb\r\nc\r\nd"};
  Blk(kOverflow, 0);
  Blk(kScrollStep, 4);
  Blk(kState, -1);
  Call();
  Call();
  EXPECT_EQ(Blk(kCurY), 52);
  std::vector<int32_t> ys, pos;
  for (int k = 0; k < 4; ++k) {
    Call();
    ys.push_back(Blk(kCurY));
    pos.push_back(Blk(kPos));
  }
  // The next line fits once the cursor is at 34 or above (y + 26 <= 60).
  EXPECT_EQ(ys, (std::vector<int32_t>{48, 44, 40, 36}));
  EXPECT_EQ(pos, (std::vector<int32_t>{6, 6, 6, 6}));
  Call();
  EXPECT_EQ(Blk(kCurY), 32);
  Call();
  EXPECT_EQ(Blk(kState), 0);
  EXPECT_EQ(Blk(kPos), 9);
  EXPECT_EQ(Blk(kCurY), 58);
}

TEST_F(ChoiceMsg, ACarriageReturnTakesTheNextByteAsItsLineFeed) {
  // "A\rBC" types as "A\r\nC": the B after a lone CR is stepped over.
  Hit(0, 0, 150, 60);
  auto run = [&](const char* text, std::vector<int32_t>* positions) {
    MessageTable = {text};
    Blk(kState, -1);
    for (int k = 0; k < 3; ++k) {
      Call();
      positions->push_back(Blk(kPos));
    }
    return Picture();
  };
  std::vector<int32_t> lone, pair, atEnd;
  const auto lonePicture = run("A\rBC", &lone);
  EXPECT_EQ(lone, (std::vector<int32_t>{3, 4, 4}));
  EXPECT_EQ(Blk(kState), 3);
  EXPECT_EQ(lonePicture, run("A\r\nC", &pair));
  // A CR just before the end never steps over the terminator.
  run("A\r", &atEnd);
  EXPECT_EQ(atEnd, (std::vector<int32_t>{2, 2, 2}));
  EXPECT_EQ(Blk(kState), 3);
}

TEST_F(ChoiceMsg, EventPictureCodeSkipsDeadEvents) {
  ev::SetStatus(3, 100);
  EXPECT_EQ(Typed("%e3x"), Typed("x"));
  EXPECT_EQ(Typed("%e99999x"), Typed("x"));
}

TEST_F(ChoiceMsg, OutOfRangeNumbersAndBlocksDoNothing) {
  MessageTable = {"abc"};
  Blk(kNumber, 5);
  for (int32_t n : {1, -1}) {
    Call(n);
    EXPECT_EQ(Blk(kNumber), 5);
  }
  RunLine({kMsgChoice, 0, 0, 660, 0});
  RunLine({kMsgChoice, 0, 0, 0, 0});
  EXPECT_EQ(QuitFlag, 0);
  // Page start and position beyond the message are kept inside it.
  Call(0);
  Blk(kPos, 1000);
  Blk(kPageStart, 900);
  Blk(kState, 0);
  Call(0);
  EXPECT_EQ(Blk(kState), 3);
  EXPECT_EQ(Blk(kPos), 3);
}

}  // namespace

namespace {

using namespace cmdtest;

TEST_F(ChoiceMsg, TextEffectsDrawTheEdgeAndAdvance) {
  const auto& f = kaDraw::ScreenPixelFormat;
  const uint32_t white = f.colorMask;
  // Glyph edges are smoothed: an edge pixel is one that is mostly red.
  auto reddish = [&](uint32_t p) {
    return ((p >> f.redShift) & f.redMax) > f.redMax / 2 && ((p >> f.greenShift) & f.greenMax) < f.greenMax / 4;
  };
  Blk(17, 1);  // edge one pixel right and down, then the main colour
  Blk(23, 255);
  MessageTable = {"W"};
  Call();
  bool sawRed = false, sawWhite = false;
  for (uint32_t p : Picture()) {
    sawRed |= reddish(p);
    sawWhite |= p == white;
  }
  EXPECT_TRUE(sawRed);
  EXPECT_TRUE(sawWhite);
  EXPECT_EQ(Blk(kCurX), 24 + 1);
  Blk(17, 0);
  Blk(kState, -1);
  Call();
  for (uint32_t p : Picture()) ASSERT_FALSE(reddish(p));
  // An unknown effect draws nothing and steps by the character's cell width.
  Blk(17, 12);
  Blk(kState, -1);
  Call();
  EXPECT_TRUE(Blank());
  EXPECT_EQ(Blk(kCurX), 12);
}

TEST_F(ChoiceMsg, BackgroundPictureLiesUnderTheText) {
  const int32_t bg = kaDraw::CreateObject(kCellW, kCellH, 1);
  host::Surface& s = *kaDraw::DrawObjectTable[bg].surface;
  for (int32_t y = 0; y < kCellH; ++y)
    for (int32_t x = 0; x < kCellW; ++x) s.PutRaw(x, y, 0x123456);
  PictureObjectTable[1] = bg;
  MessageTable = {"W"};
  Call();
  EXPECT_EQ(Picture().back(), 0u);
  Blk(22, 1);
  Blk(kState, -1);
  Call();
  const auto shown = Picture();
  EXPECT_EQ(shown.back(), 0x123456u);
  EXPECT_NE(std::count(shown.begin(), shown.end(), kaDraw::ScreenPixelFormat.colorMask), 0);
}

TEST_F(ChoiceMsg, UnderDirect3DGlyphsAreBlendedIntoTheTextures) {
  const int32_t visible = kaDraw::CreateObject(kCellW, kCellH, 1);
  const int32_t working = kaDraw::CreateObject(kCellW, kCellH, 1);
  PictureTextureTable[0].slot = visible;
  PictureTextureTable[2].slot = working;
  Use3D = 1;
  Direct3DSetting = 1;
  MessageTable = {"ab"};
  Call();
  Use3D = 0;
  Direct3DSetting = 0;
  EXPECT_TRUE(Blank());  // the 2D picture is left alone
  host::Surface& v = *kaDraw::DrawObjectTable[visible].surface;
  int lit = 0;
  for (int32_t y = 0; y < kCellH; ++y)
    for (int32_t x = 0; x < kCellW; ++x) lit += v.GetRaw(x, y) != 0;
  EXPECT_GT(lit, 0);
  // The cursor moved by the glyphs' own advances, not by the font height.
  EXPECT_GT(Blk(kCurX), 0);
  EXPECT_LT(Blk(kCurX), 48);
  EXPECT_EQ(Blk(kState), 3);
}

// A device that works while the scene draws without Direct3D: the characters
// show their pictures, so the text must go there, not into the textures.
TEST_F(ChoiceMsg, WithADeviceButTwoDimensionalDrawingThePictureShowsTheText) {
  const int32_t visible = kaDraw::CreateObject(kCellW, kCellH, 1);
  PictureTextureTable[0].slot = visible;
  Use3D = 1;
  Direct3DSetting = 0;
  MessageTable = {"ab"};
  Call();
  Use3D = 0;
  EXPECT_FALSE(Blank());
  host::Surface& v = *kaDraw::DrawObjectTable[visible].surface;
  for (int32_t y = 0; y < kCellH; ++y)
    for (int32_t x = 0; x < kCellW; ++x) ASSERT_EQ(v.GetRaw(x, y), 0u) << x << "," << y;
}

}  // namespace

namespace {

using namespace cmdtest;

TEST_F(ChoiceMsg, TheWorkingCopyIsLoadedFromThePicturesFileOnFirstUse) {
  const std::vector<uint32_t> green(kCellW * kCellH, 0xFF00FF00);
  velk_test::WriteBytes(screen_.dir_ + "/pic.bmp", velk_test::MakeBmp24(kCellW, kCellH, green));
  SceneRows.assign(1, SceneRow{});
  const std::string path = ".\\pic.bmp";
  std::copy(path.begin(), path.end(), SceneRows[0].text.begin());
  PictureTextureTable[0].row = 0;
  PictureObjectTable[2] = 0;
  MessageTable = {"W"};
  Call();
  const int32_t loaded = PictureObjectTable[2];
  ASSERT_NE(loaded, 0);
  EXPECT_EQ(kaDraw::DrawObjectTable[loaded].colorKey, 0);
  EXPECT_FALSE(Blank());
  Call();
  EXPECT_EQ(PictureObjectTable[2], loaded);  // loaded once
  SceneRows.clear();
}

}  // namespace
