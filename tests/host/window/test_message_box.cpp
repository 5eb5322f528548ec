// The message box window's layout, picture, placement and keys, without a
// display (its life on an X server: tests/e2e/x11/test_x11_message_box.cpp).
#include "host/window/message_box.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "host/core/msgbox.h"
#include "host/core/sjis.h"
#include "host/gdi/pixels.h"

namespace {

using host::msgbox::BoxInput;
using host::msgbox::Layout;

// The test strings are written in UTF-8, while the layout and the font take Shift-JIS bytes, so
// each Japanese literal has to pass through here first.
std::string Sjis(const char* utf8) { return host::Utf8ToSjis(utf8); }

// The font is made on the first call and kept in a static pointer, so the returned reference stays
// valid for every later test. Layouts and reference drawings must use this same font, or their
// metrics and glyphs could not be compared.
const host::Font& TheFont() {
  static host::FontPtr font = host::msgbox::BoxFont();
  return *font;
}

int32_t LineHeight() { return host::GetTextMetrics(TheFont()).height; }

// Right and bottom are exclusive, so a part may end exactly at width or height. An empty or
// inverted rectangle fails, so a part laid out without any area is caught too.
bool Inside(const host::Rect& r, int32_t width, int32_t height) {
  return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height && r.left < r.right && r.top < r.bottom;
}

// The texts are short and the screen is 1024 wide, so no line should wrap and the text height
// counts the breaks alone.
TEST(MessageBoxLayout, LinesBreakAtCrLfLoneCrAndLf) {
  ASSERT_TRUE(host::msgbox::BoxFont());
  struct Case {
    const char* text;
    int lines;
  };
  // CR LF counts as one break, and three lone CRs give four lines. The newline that ends "a\nb\n"
  // adds no third line, and an empty text still takes the height of one.
  const Case cases[] = {
      {"one line", 1},
      {"オブジェクト数が多過ぎます。\r\n処理を続けます。", 2},
      {"イベント定義エラー\r　シーン:#1 イベント:2\r【x】\rtext", 4},
      {"a\nb\n", 2},
      {"", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Layout l = host::msgbox::LayOut(TheFont(), Sjis(c.text), "c", host::MB_OK, 1024, 768);
    // The layout's own copy of the text must hold no CR, whichever kind of break came in.
    EXPECT_EQ(l.textSjis.find('\r'), std::string::npos);
    EXPECT_EQ(l.text.Height(), c.lines * LineHeight());
  }
}

// Long text wraps to the screen, a long caption widens the box, and every
// part lies inside the box without overlapping.
TEST(MessageBoxLayout, FitsTheScreenAndHoldsItsParts) {
  // Forty repeats with no line break in them, so only wrapping can make this text fit. The tall
  // text is the opposite: 200 short lines, which would need 800 pixels even at 4 pixels a line,
  // more than the 768 of its screen.
  std::string longText;
  for (int i = 0; i < 40; ++i) longText += "オブジェクト数が多過ぎます。";
  std::string tallText;
  for (int i = 0; i < 200; ++i) tallText += "line\n";
  const std::string longCaption(60, 'W');
  struct Case {
    std::string text, caption;
    uint32_t type;
    int32_t screenW, screenH;
  };
  const Case cases[] = {
      {Sjis("短い"), "c", host::MB_OK, 1024, 768},
      {Sjis("短い"), "c", host::MB_YESNOCANCEL | host::MB_ICONQUESTION, 1024, 768},
      {Sjis("短い"), "c", host::MB_ABORTRETRYIGNORE | host::MB_ICONERROR, 640, 480},
      {Sjis(longText.c_str()), "c", host::MB_OK | host::MB_ICONWARNING, 1366, 768},
      {Sjis(longText.c_str()), "c", host::MB_OK, 320, 240},
      {tallText, "c", host::MB_OKCANCEL, 1024, 768},
      {Sjis("短い"), longCaption, host::MB_OK, 1024, 768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.type << " " << c.screenW << "x" << c.screenH << " " << c.text.size());
    const Layout l = host::msgbox::LayOut(TheFont(), c.text, c.caption, c.type, c.screenW, c.screenH);
    EXPECT_LE(l.width, c.screenW);
    EXPECT_LE(l.height, c.screenH);
    // The limit is stripTop and not the box's height: text and icon have to end where the button
    // strip begins, and the buttons below are checked to start no higher than that.
    EXPECT_TRUE(Inside(l.text, l.width, l.stripTop));
    if (c.type & host::MB_ICONMASK) {
      EXPECT_TRUE(Inside(l.icon, l.width, l.stripTop));
      EXPECT_LE(l.icon.right, l.text.left);
    }
    // This has to stop the test on a mismatch, because the loop indexes both lists with the same
    // i.
    ASSERT_EQ(l.buttons.size(), host::MessageBoxButtons(c.type).size());
    for (size_t i = 0; i < l.buttons.size(); ++i) {
      EXPECT_EQ(l.buttons[i].id, host::MessageBoxButtons(c.type)[i]);
      EXPECT_TRUE(Inside(l.buttons[i].rect, l.width, l.height));
      EXPECT_GE(l.buttons[i].rect.top, l.stripTop);
      if (i > 0) {
        // Right is exclusive, so a strict comparison demands at least one free column between
        // neighbouring buttons.
        EXPECT_LT(l.buttons[i - 1].rect.right, l.buttons[i].rect.left);
      }
    }
    // defaultIndex is a position in the button row while the expected answer is a button id, so
    // the two are compared through the button.
    EXPECT_EQ(l.buttons[size_t(l.defaultIndex)].id, host::DefaultMessageBoxAnswer(c.type));
  }
  // With a text of two characters, it is the caption that has to push the box wider than its own
  // 60 letters.
  const Layout wide = host::msgbox::LayOut(TheFont(), Sjis("短い"), longCaption, host::MB_OK, 1024, 768);
  EXPECT_GT(wide.width, host::GetTextExtent(TheFont(), longCaption).cx);
  const Layout wrapped = host::msgbox::LayOut(TheFont(), Sjis(longText.c_str()), "c", host::MB_OK, 1366, 768);
  // The source has no line breaks, so more than one line of height proves that it was wrapped.
  EXPECT_GT(wrapped.text.Height(), LineHeight());
  EXPECT_LE(wrapped.text.Width(), wrapped.wrapWidth);
}


// The box's picture holds each line of its text as the font draws it, and
// each button's label; the focused button is framed apart from the others.
TEST(MessageBoxPicture, DrawsTheTextAndTheButtonsWithTheRuntimeFont) {
  const std::string lines[] = {Sjis("オブジェクト数が多過ぎます。"), Sjis("スクリプトエラー　【テスト】")};
  const std::string text = lines[0] + "\r\n" + lines[1];
  const uint32_t type = host::MB_YESNO | host::MB_ICONQUESTION;
  const Layout l = host::msgbox::LayOut(TheFont(), text, "c", type, 1024, 768);
  host::Surface box(l.width, l.height, host::PixelFormat::X8R8G8B8, host::MemoryKind::System);
  host::msgbox::Render(box, TheFont(), l, type, 0, -1);

  // Each line is drawn a second time, alone, at the place the layout gives it, on a surface of the
  // box's size so that the same coordinates address both pictures. Black on white must match the
  // box's own text colours for the difference to come out as zero.
  for (int n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    const int32_t top = l.text.top + n * LineHeight();
    host::Surface expected(l.width, l.height, host::PixelFormat::X8R8G8B8, host::MemoryKind::System);
    expected.Blt(nullptr, nullptr, nullptr, host::kBltColorFill, 0xFFFFFF);
    host::TextContext dc(&expected);
    dc.SelectFont(&TheFont());
    dc.SetBkMode(host::TRANSPARENT);
    dc.SetTextColor(0);
    dc.TextOut(l.text.left, top, lines[n]);
    int inked = 0, differ = 0;
    for (int32_t y = top; y < top + LineHeight(); ++y)
      for (int32_t x = l.text.left; x < l.text.right; ++x) {
        inked += expected.GetRaw(x, y) != 0xFFFFFF;
        // The top byte of an X8R8G8B8 pixel carries no colour, so it is masked off on both sides.
        differ += (box.GetRaw(x, y) & 0xFFFFFF) != (expected.GetRaw(x, y) & 0xFFFFFF);
      }
    EXPECT_GT(inked, 200);  // the glyphs are there to compare
    EXPECT_EQ(differ, 0);
  }
  // Labels: dark pixels inside each button; the focus frame's colour only on the first.
  for (size_t i = 0; i < l.buttons.size(); ++i) {
    const host::Rect& r = l.buttons[i].rect;
    int dark = 0;
    // The inset of 3 pixels keeps the button's edge and focus frame out of the count, leaving the
    // label as the source of dark pixels.
    for (int32_t y = r.top + 3; y < r.bottom - 3; ++y)
      for (int32_t x = r.left + 3; x < r.right - 3; ++x) dark += (box.GetRaw(x, y) & 0xFF) < 0x60;
    EXPECT_GT(dark, 20) << i;
    // Samples the left edge halfway down and compares it with the same spot on the first button,
    // which was rendered with the focus. The colours must be equal for button 0 and different for
    // the other.
    EXPECT_EQ(box.GetRaw(r.left, r.top + r.Height() / 2) == box.GetRaw(l.buttons[0].rect.left, l.buttons[0].rect.top + r.Height() / 2), i == 0) << i;
  }
  // The icon is drawn.
  int icon = 0;
  for (int32_t y = l.icon.top; y < l.icon.bottom; ++y)
    for (int32_t x = l.icon.left; x < l.icon.right; ++x) icon += (box.GetRaw(x, y) & 0xFFFFFF) != 0xFFFFFF;
  EXPECT_GT(icon, 300);
}

// The box goes to the centre of its owner (or of the screen) and is pushed
// back onto the screen with its frame.
TEST(MessageBoxPlacement, CentredOnTheOwnerAndKeptOnTheScreen) {
  const host::WindowRect screen{0, 0, 1366, 768};
  const host::WindowRect frame{1, 22, 1, 1};
  const host::WindowRect none{};
  struct Case {
    const char* what;
    bool owner;
    host::WindowRect ownerRect, frame;
    host::WindowRect want;
  };
  // The box is 200 by 100. Without an owner its left is (1366 - 200) / 2 = 583 and its top (768 -
  // 100) / 2 = 334. The wanted rectangle excludes the frame, so against the top left corner it
  // starts at 1, 22, and against the bottom it ends at 768 - 1 = 767.
  const Case cases[] = {
      {"no owner: the screen's centre", false, {}, none, {583, 334, 783, 434}},
      {"owner in the middle", true, {100, 100, 740, 580}, none, {320, 290, 520, 390}},
      {"owner off the bottom right", true, {1200, 700, 1840, 1180}, none, {1166, 668, 1366, 768}},
      {"owner off the top left", true, {-600, -400, 40, 80}, none, {0, 0, 200, 100}},
      {"owner off the top left, with a frame", true, {-600, -400, 40, 80}, frame, {1, 22, 201, 122}},
      {"owner off the bottom, with a frame", true, {600, 700, 900, 900}, frame, {650, 667, 850, 767}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const host::WindowRect got = host::msgbox::PlaceBox(200, 100, c.owner ? &c.ownerRect : nullptr, screen, c.frame);
    EXPECT_EQ(got.left, c.want.left);
    EXPECT_EQ(got.top, c.want.top);
    EXPECT_EQ(got.right, c.want.right);
    EXPECT_EQ(got.bottom, c.want.bottom);
  }
  // Larger than the screen: the top-left corner stays on it.
  const host::WindowRect big = host::msgbox::PlaceBox(2000, 1000, nullptr, screen, frame);
  // Keeping the right edge on the screen would need a left of 1366 - 1 - 2000 = -635, so the
  // limits conflict and the left and top ones have to win.
  EXPECT_EQ(big.left, 1);
  EXPECT_EQ(big.top, 22);
}

// In a window larger than the box (a window manager that maximises it) the
// picture stands centred at its own size; in a smaller one it is scaled
// down whole, keeping its shape; a click maps back to the picture's own
// coordinates, and one beside the picture hits nothing.
TEST(MessageBoxPlacement, ThePictureStaysWholeAndCentredInAnyWindowSize) {
  struct Case {
    const char* what;
    int32_t clientW, clientH;
    host::Rect want;
  };
  // Halves round down: (744 - 117) / 2 gives 313. When scaling, the tighter side decides: a width
  // of 182 halves the picture, its height 58.5 becomes 58, and (117 - 58) / 2 puts its top at 29.
  // A client area of zero must yield an empty rectangle.
  const Case cases[] = {
      {"its own size", 364, 117, {0, 0, 364, 117}},
      {"maximised under a title bar", 1358, 744, {497, 313, 861, 430}},
      {"the whole screen", 1024, 768, {330, 325, 694, 442}},
      {"one pixel larger", 365, 118, {0, 0, 364, 117}},
      {"half as wide", 182, 117, {0, 29, 182, 87}},
      {"half as high", 364, 58, {92, 0, 272, 58}},
      {"narrower and much taller", 100, 700, {0, 334, 100, 366}},
      {"nothing", 0, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const host::Rect got = host::msgbox::PictureRect(c.clientW, c.clientH, 364, 117);
    EXPECT_EQ(got.left, c.want.left);
    EXPECT_EQ(got.top, c.want.top);
    EXPECT_EQ(got.right, c.want.right);
    EXPECT_EQ(got.bottom, c.want.bottom);
  }

  struct Click {
    const char* what;
    host::Rect shown;
    int32_t x, y;
    int32_t wantX, wantY;
  };
  // Unscaled, the offset is subtracted: 797 - 497 = 300. Scaled, the rest is stretched back: (150
  // - 0) * 364 / 182 = 300 and (79 - 29) * 117 / 58 = 100, rounded down. Row 430 is already
  // outside because bottom is exclusive, and a miss sets both coordinates to -1.
  const Click clicks[] = {
      {"at its own size", {0, 0, 364, 117}, 300, 100, 300, 100},
      {"centred in a larger window", {497, 313, 861, 430}, 797, 413, 300, 100},
      {"scaled to half", {0, 29, 182, 87}, 150, 79, 300, 100},
      {"the last pixel", {497, 313, 861, 430}, 860, 429, 363, 116},
      {"left of the picture", {497, 313, 861, 430}, 496, 400, -1, -1},
      {"below the picture", {497, 313, 861, 430}, 600, 430, -1, -1},
      {"no picture", {0, 0, 0, 0}, 0, 0, -1, -1},
  };
  for (const Click& c : clicks) {
    SCOPED_TRACE(c.what);
    // The coordinates are converted in place, so the constant table entry is copied first.
    int32_t x = c.x, y = c.y;
    host::msgbox::ClientToPicture(c.shown, 364, 117, &x, &y);
    EXPECT_EQ(x, c.wantX);
    EXPECT_EQ(y, c.wantY);
  }
}

// Keys and clicks per button set: what answers, what moves the focus, what
// does nothing.
TEST(MessageBoxInput, KeysAndClicksAnswerAsTheButtonSetSays) {
  using namespace host;
  struct Press {
    int scancode;
    bool shift = false;
  };
  struct Case {
    uint32_t type;
    std::vector<Press> keys;
    int answer;  // of the last key; 0: the box stays open
  };
  const int enter = SDL_SCANCODE_RETURN, esc = SDL_SCANCODE_ESCAPE, tab = SDL_SCANCODE_TAB;
  // Tab and the arrows wrap around: two tabs on Yes/No return to Yes, and Left from the first of
  // three buttons reaches Cancel. Escape does nothing in a set without a cancelling answer, and
  // the box still takes the next key. A letter answers only if a button of the set has it.
  const Case cases[] = {
      {MB_OK, {{enter}}, IDOK},
      {MB_OK | MB_ICONWARNING, {{esc}}, IDOK},
      {MB_OK, {{SDL_SCANCODE_KP_ENTER}}, IDOK},
      {MB_OKCANCEL, {{enter}}, IDOK},
      {MB_OKCANCEL, {{esc}}, IDCANCEL},
      {MB_OKCANCEL, {{tab}, {SDL_SCANCODE_SPACE}}, IDCANCEL},
      {MB_OKCANCEL | MB_DEFBUTTON2, {{enter}}, IDCANCEL},
      {MB_YESNO, {{enter}}, IDYES},
      {MB_YESNO, {{esc}}, 0},
      {MB_YESNO, {{esc}, {SDL_SCANCODE_N}}, IDNO},
      {MB_YESNO, {{SDL_SCANCODE_Y}}, IDYES},
      {MB_YESNO, {{SDL_SCANCODE_RIGHT}, {enter}}, IDNO},
      {MB_YESNO, {{tab}, {tab}, {enter}}, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, {{enter}}, IDNO},
      {MB_YESNO | MB_DEFBUTTON2, {{tab, true}, {enter}}, IDYES},
      {MB_YESNOCANCEL, {{esc}}, IDCANCEL},
      {MB_YESNOCANCEL, {{SDL_SCANCODE_LEFT}, {enter}}, IDCANCEL},
      {MB_ABORTRETRYIGNORE, {{esc}}, 0},
      {MB_ABORTRETRYIGNORE, {{SDL_SCANCODE_I}}, IDIGNORE},
      {MB_ABORTRETRYIGNORE, {{SDL_SCANCODE_X}}, 0},
      {MB_RETRYCANCEL, {{SDL_SCANCODE_R}}, IDRETRY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << ", " << c.keys.size() << " keys");
    const Layout l = msgbox::LayOut(TheFont(), "x", "c", c.type, 1024, 768);
    BoxInput in(l, c.type);
    int answer = 0;
    for (size_t i = 0; i < c.keys.size(); ++i) {
      answer = in.Key(c.keys[i].scancode, c.keys[i].shift);
      // The answer is overwritten by each key, so an earlier key that closed the box too soon
      // would go unnoticed without this check.
      if (i + 1 < c.keys.size()) {
        EXPECT_EQ(answer, 0);
      }
    }
    EXPECT_EQ(answer, c.answer);
    // Closing gives the type's escape answer wherever the keys have left the focus.
    EXPECT_EQ(in.Close(), MessageBoxEscapeAnswer(c.type));
  }

  const uint32_t type = MB_YESNOCANCEL;
  const Layout l = msgbox::LayOut(TheFont(), "x", "c", type, 1024, 768);
  auto centre = [&](size_t i, int32_t* x, int32_t* y) {
    *x = (l.buttons[i].rect.left + l.buttons[i].rect.right) / 2;
    *y = (l.buttons[i].rect.top + l.buttons[i].rect.bottom) / 2;
  };
  int32_t x0, y0, x1, y1;
  centre(0, &x0, &y0);
  centre(1, &x1, &y1);
  {
    BoxInput in(l, type);
    // Pressing the button only marks it and takes the focus; the answer comes with the release,
    // which may have drifted a little as long as it is still over the same button.
    in.MouseDown(x1, y1);
    EXPECT_EQ(in.Pressed(), 1);
    EXPECT_EQ(in.Focused(), 1);
    EXPECT_EQ(in.MouseUp(x1 + 2, y1), IDNO);
  }
  {
    BoxInput in(l, type);
    in.MouseDown(x1, y1);
    EXPECT_EQ(in.MouseUp(x0, y0), 0);  // released over another button
    EXPECT_EQ(in.Pressed(), -1);
    // Neither the release over button 0 nor this miss may move the focus, so Enter afterwards
    // still answers for button 1.
    in.MouseDown(2, 2);  // on the text, not a button
    EXPECT_EQ(in.MouseUp(2, 2), 0);
    EXPECT_EQ(in.Key(SDL_SCANCODE_RETURN, false), IDNO);  // the click moved the focus
  }
}

}  // namespace
