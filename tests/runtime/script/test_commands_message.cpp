// Message text commands run through the interpreter on a headless 32-bit screen with the real
// text renderer: the typewriter's progress and states, the text each call shows (compared with
// the same text drawn directly), fitting by scrolling, the line count, and bad block values.
#include <string>
#include <vector>

#include "host/core/sjis.h"
#include "runtime/platform/text.h"
#include "runtime/script/commands_message.h"
#include "runtime/state/scene_tables.h"
#include "text_commands_scene.h"

namespace {

using namespace cmdtest;

constexpr int32_t kMsgText = 130, kMsgTextSd = 140;
constexpr int32_t kW = 160, kH = 120;
constexpr int32_t kCellW = 120, kCellH = 60;
constexpr int32_t V = I(0);  // the message block: i0..i16

class MsgText : public TextCommandScene {
 protected:
  MsgText() : TextCommandScene(kW, kH, kCellW, kCellH) {}
  void SetUp() override {
    StartTextScene();
    // Text area 100 x 48 (two lines of 24).
    Hit(0, 0, 99, 47);
    SetBlock(11, 255);
    SetBlock(12, 255);
    SetBlock(13, 255);
  }
  void TearDown() override { EndTextScene(); }

  void SetBlock(int k, float v) { SetVar(V + k, v); }
  int32_t Blk(int k) { return static_cast<int32_t>(Var(V + k)); }
  void Messages(std::vector<std::string> m) { MessageTable = std::move(m); }
  void Call(int32_t number = 0, int32_t cmd = kMsgText) { RunLine({cmd, number, 0, V}); }

  // What the picture must hold when `textSjis` is shown in the block's style (white, face 0).
  std::vector<uint32_t> Expected(const std::string& textSjis, bool shadow = false) {
    const int32_t ref = kaDraw::CreateObject(kCellW, kCellH, 1);
    host::Surface* saved = kaDraw::Target;
    kaDraw::Target = kaDraw::DrawObjectTable[ref].surface.get();
    const int32_t x1 = ev::I32(kOwn, CR::cHitX1), y1 = ev::I32(kOwn, CR::cHitY1);
    const int32_t x2 = ev::I32(kOwn, CR::cHitX2), y2 = ev::I32(kOwn, CR::cHitY2);
    if (shadow) {
      kaDraw::BeginTextDrawByIndex(0, 24, 0, 0, 0, 0);
      kaDraw::SetTextColors(0x101010, 0, 1);
      kaDraw::DrawTextRect({x1 + 1, y1 + 1, x2 + 1, y2 + 1}, textSjis, 0);
      kaDraw::EndTextDraw();
    }
    kaDraw::BeginTextDrawByIndex(0, 24, 0, 0, 0, 0);
    kaDraw::SetTextColors(0xFFFFFF, 0, 1);
    kaDraw::DrawTextRect({x1, y1, x2 + 1, y2 + 1}, textSjis, 0);
    kaDraw::EndTextDraw();
    kaDraw::Target = saved;
    std::vector<uint32_t> out = Pixels(ref);
    kaDraw::FreeObject(ref);
    return out;
  }
  bool Shows(const std::string& textSjis, bool shadow = false) { return Pixels(pic_) == Expected(textSjis, shadow); }
};

TEST_F(MsgText, SpeedOneRevealsOneByteACallThenEnds) {
  Messages({"ab"});
  SetBlock(4, 1);
  Call();
  EXPECT_EQ(Blk(1), 1);
  EXPECT_EQ(Blk(0), 0);
  EXPECT_TRUE(Shows("a"));
  Call();
  EXPECT_EQ(Blk(1), 2);
  EXPECT_TRUE(Shows("ab"));
  Call();
  EXPECT_EQ(Blk(0), 3);
  EXPECT_EQ(Blk(1), 2);
  EXPECT_TRUE(Shows("ab"));
  Call();
  EXPECT_EQ(Blk(0), 3);
  EXPECT_TRUE(Shows("ab"));
  EXPECT_EQ(Blk(2), 0);
}

TEST_F(MsgText, ADoubleByteCharacterIsNeverSplit) {
  const std::string a = host::Utf8ToSjis("あい");
  Messages({a});
  SetBlock(4, 0);  // counts as 1
  Call();
  EXPECT_EQ(Blk(1), 2);
  EXPECT_TRUE(Shows(a.substr(0, 2)));
}

TEST_F(MsgText, PageCodeEndsThePageWithTheWaitMark) {
  Messages({"a%pb"});
  SetBlock(4, 10);
  SetBlock(16, 1);
  Call();
  EXPECT_EQ(Blk(0), 1);
  EXPECT_EQ(Blk(3), 3);
  EXPECT_EQ(Blk(1), 3);
  EXPECT_TRUE(Shows("a\x81\xA5"));
  Call();
  EXPECT_EQ(Blk(0), 3);
  EXPECT_TRUE(Shows("b"));
}

TEST_F(MsgText, StopCodeContinuesOnTheSamePageWithTheCodeHidden) {
  Messages({"a%sb"});
  SetBlock(4, 10);
  Call();
  EXPECT_EQ(Blk(0), 2);
  EXPECT_EQ(Blk(1), 3);
  EXPECT_TRUE(Shows("a"));
  Call();
  EXPECT_EQ(Blk(0), 3);
  EXPECT_TRUE(Shows("a  b"));
}

TEST_F(MsgText, TabsAndCodesShowAsSpacesButAPercentBeforeALineFeedStays) {
  Messages({"a\tb%xc%\nd"});
  SetBlock(4, 100);
  Call();
  EXPECT_TRUE(Shows("a b  c%\nd"));
}

TEST_F(MsgText, RestartNewNumberAndOutOfRangeNumbers) {
  Messages({"abc", "xyz"});
  SetBlock(4, 2);
  Call(0);
  Call(0);
  EXPECT_EQ(Blk(1), 3);
  SetBlock(0, -1);
  Call(0);
  EXPECT_EQ(Blk(0), 0);
  EXPECT_EQ(Blk(1), 2);
  Call(1);  // another number restarts by itself
  EXPECT_EQ(Blk(2), 1);
  EXPECT_EQ(Blk(1), 2);
  EXPECT_TRUE(Shows("xy"));
  // Numbers outside the table change nothing.
  for (int32_t n : {2, -1, 100000}) {
    Call(n);
    EXPECT_EQ(Blk(2), 1);
    EXPECT_EQ(Blk(1), 2);
  }
  // The number through a2's variable.
  SetVar(I(30), 0.9f);
  RunLine({kMsgText, 1, I(30), V});
  EXPECT_EQ(Blk(2), 0);
}

TEST_F(MsgText, LinesAreComputedOnceFromTheRectangle) {
  Messages({"abc"});
  SetBlock(4, 1);
  Hit(0, 0, 99, 49);  // 50 high, font 24
  Call();
  EXPECT_EQ(Blk(5), 2);
  SetBlock(5, 0);
  Hit(0, 0, 99, 19);  // 20 high: nothing happens
  const auto before = Pixels(pic_);
  Call();
  EXPECT_EQ(Blk(5), 0);
  EXPECT_EQ(Blk(1), 1);
  EXPECT_EQ(Pixels(pic_), before);
}

TEST_F(MsgText, OverflowingTextScrollsOutItsOldestCharacters) {
  // One line of 100 pixels: a long text keeps only what fits on the line.
  Messages({"aaaa bbbb cccc dddd eeee ffff gggg"});
  SetBlock(4, 100);
  SetBlock(5, 1);
  Call();
  const int32_t start = Blk(3);
  EXPECT_GT(start, 0);
  EXPECT_EQ(Blk(0), 3);
  const std::string rest = MessageTable[0].substr(static_cast<size_t>(start));
  EXPECT_TRUE(Shows(rest));
  // What is left fits in one line, and one more character would not.
  kaDraw::BeginTextDrawByIndex(0, 24, 0, 0, 0, 0);
  host::Rect r{0, 0, 100, 48};
  kaDraw::MeasureTextRect(&r, MessageTable[0].substr(static_cast<size_t>(start - 1)));
  EXPECT_GT(r.bottom - r.top, 24);
  kaDraw::EndTextDraw();
}

TEST_F(MsgText, APageCodeInAScrolledPageStartsTheNextPageWhereTheCodeEnds) {
  // "AB" and "CD" need two lines on a one-line page: the first page scrolls to "CD", and the
  // next page must still start behind the "%p", not as far behind it as was scrolled.
  Messages({"AB\r\nCD%pEF"});
  SetBlock(4, 10);
  SetBlock(5, 1);
  Call();
  EXPECT_EQ(Blk(0), 1);
  EXPECT_EQ(Blk(1), 8);
  EXPECT_EQ(Blk(3), 8);
  EXPECT_TRUE(Shows("CD"));
  Call();
  EXPECT_EQ(Blk(0), 3);
  EXPECT_EQ(Blk(1), 10);
  EXPECT_EQ(Blk(3), 8);
  EXPECT_TRUE(Shows("EF"));
  // A stop code keeps the page, so there the scrolled characters do move its start.
  Messages({"AB\r\nCD%sEF"});
  SetBlock(0, -1);
  Call();
  EXPECT_EQ(Blk(0), 2);
  EXPECT_EQ(Blk(1), 8);
  EXPECT_EQ(Blk(3), 4);
  EXPECT_TRUE(Shows("CD"));
  Call();
  EXPECT_EQ(Blk(0), 3);
  EXPECT_TRUE(Shows("CD  EF"));
}

TEST_F(MsgText, ShadowCommandDrawsTheShadowFirst) {
  Messages({"Hi"});
  SetBlock(4, 10);
  Call(0, kMsgTextSd);
  EXPECT_TRUE(Shows("Hi", true));
  EXPECT_FALSE(Shows("Hi", false));
}

TEST_F(MsgText, BadBlockValuesAreKeptInsideTheMessage) {
  Messages({"abc%"});
  SetBlock(4, 1);
  Call();
  // Position and page start beyond the message, or a position before the page start.
  SetBlock(1, 999);
  SetBlock(3, 500);
  Call();
  EXPECT_EQ(Blk(0), 3);
  EXPECT_EQ(Blk(1), 4);
  SetBlock(0, 0);
  SetBlock(3, 2);
  SetBlock(1, -7);
  Call();
  EXPECT_EQ(Blk(1), 3);
  // A lone "%" at the end stops at the terminating zero.
  Call();
  EXPECT_EQ(Blk(1), 4);
  Call();
  EXPECT_EQ(Blk(0), 3);
  EXPECT_EQ(Blk(1), 4);
  // A block that would run past the variable tables is refused.
  RunLine({kMsgText, 0, 0, 670});
  EXPECT_EQ(QuitFlag, 0);
}

TEST_F(MsgText, WithoutAPictureTheTextGoesToTheBackBuffer) {
  Messages({"Hi"});
  SetBlock(4, 10);
  ev::SetI32(kOwn, CR::dBMPID, -1);
  ev::SetF32(kOwn, CR::dXdwpos, 30.7f);
  ev::SetF32(kOwn, CR::dYdwpos, 20.0f);
  ev::SetI32(kOwn, CR::LayerOffsetX, 5);
  const auto before = Pixels(pic_);
  kaDraw::FillScreen();
  Call();
  EXPECT_EQ(Pixels(pic_), before);
  host::Surface& back = *kaDraw::BackBuffer();
  bool inside = false, left = false;
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      if (back.GetRaw(x, y) == 0) continue;
      if (x >= 35 && y >= 20) inside = true;
      else left = true;
    }
  EXPECT_TRUE(inside);
  EXPECT_FALSE(left);
}

}  // namespace

namespace {

using namespace cmdtest;

TEST_F(MsgText, UnderDirect3DThePictureIsCopiedIntoItsTexture) {
  const int32_t tex = kaDraw::CreateObject(kCellW, kCellH, 1);
  host::Surface& t = *kaDraw::DrawObjectTable[tex].surface;
  for (int32_t y = 0; y < kCellH; ++y)
    for (int32_t x = 0; x < kCellW; ++x) t.PutRaw(x, y, 0x00123456);
  PictureTextureTable[0].slot = tex;
  Messages({"Hi"});
  SetBlock(4, 10);
  Use3D = 1;
  Call();
  Use3D = 0;
  // Text pixels arrive opaque; the rest of the texture is cleared.
  const auto pic = Pixels(pic_);
  const auto texture = Pixels(tex);
  int lit = 0;
  for (size_t k = 0; k < pic.size(); ++k) {
    if (pic[k] == 0) {
      EXPECT_EQ(texture[k], 0u);
    } else {
      EXPECT_EQ(texture[k] & 0x00FFFFFFu, pic[k] & 0x00FFFFFFu);
      ++lit;
    }
  }
  EXPECT_GT(lit, 0);
}

}  // namespace
