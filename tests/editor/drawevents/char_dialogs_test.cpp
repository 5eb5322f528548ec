/*
 * Checks the models behind two dialogs of the character editor without opening a window: the list
 * of 64 initial values and the relative position picker. The fixtures first fill the shared editor
 * state, because the models take their script memos, parent, siblings and pictures from it. Edits
 * stay in the value model until WriteTo, and the picker hands its result back as texts through Ok.
 */
#include <algorithm>

#include "formats/blocks.h"
#include "drawevents_fixture.h"
#include "editor/drawevents/char_pos_set.h"
#include "editor/drawevents/char_val_init.h"

namespace {

using namespace drawtest;

class ValInitTest : public DrawEventsTest {
 protected:
  void SetUp() override {
    DrawEventsTest::SetUp();
    auto& s = editor::State();
    // The memo of script 5 holds one case per rule: a name with a comment, a name found inside a
    // longer word, a name that is refused, and one after the marker line.
    s.gMemos = {{5, 0, "i3=speed\r\ni3:the walking speed\r\nxi7=seven\r\ni4=DZOOM\r\n-- system added --\r\ni5=hidden\r\n"}};
    // Spelled dZoom here and DZOOM in the memo, so the refusal in the test below depends on a
    // comparison that ignores case.
    s.gValTable = {{"dZoom", "", "", ""}};
  }
};

TEST_F(ValInitTest, NamesAndCommentsFromTheScriptMemo) {
  editor::CharMemRecord work{};
  work.SetField(CR::i(3), 42);
  // The text "5" is the script number as the editor's box holds it, and it picks the memo the
  // labels come from.
  editor::drawevents::CharValInitModel m(editor::State(), work, std::string("5"));
  EXPECT_TRUE(m.okEnabled);
  EXPECT_EQ(U(m.RowLabel(3)), "speed：the walking speed");
  EXPECT_EQ(m.RowText(3), "42");
  EXPECT_EQ(U(m.RowLabel(4)), "i4：");   // alias of a table variable refused
  EXPECT_EQ(U(m.RowLabel(5)), "i5：");   // after the marker: not seen
  EXPECT_EQ(U(m.RowLabel(7)), "seven："); // found inside a line
  m.SetTop(30);
  EXPECT_EQ(U(m.RowLabel(0)), "i30：");   // i3= does not name i30

  // Without a memo of that script every row is the bare name.
  editor::drawevents::CharValInitModel none(editor::State(), work, std::string("6"));
  EXPECT_EQ(U(none.RowLabel(3)), "i3：");
}

TEST_F(ValInitTest, ScriptFromStoredRecordWhenEditorIsClosed) {
  formats::EventDataBlock b{};
  b.Set(CR::ScriptEvent, 5);
  Store(25, 1, 400, b);
  // Without a script text from an open editor, the number comes from the stored record of event
  // 25.
  editor::drawevents::CharValInitModel m(editor::State(), editor::CharMemRecord{}, std::nullopt);
  EXPECT_EQ(U(m.RowLabel(3)), "speed：the walking speed");
  editor::State().gEventInclude[25] = -2;
  editor::drawevents::CharValInitModel ro(editor::State(), editor::CharMemRecord{}, std::nullopt);
  EXPECT_FALSE(ro.okEnabled);
}

TEST_F(ValInitTest, EditingPastingCopyingAndOk) {
  editor::CharMemRecord work{};
  // The nines tell an untouched row from one set to 0, and cInitX shows later that WriteTo leaves
  // other fields alone.
  for (int k = 0; k < 64; ++k) work.SetField(CR::i(k), 9);
  work.SetField(CR::cInitX, 123);
  editor::drawevents::CharValInitModel m(editor::State(), work, std::string("0"));
  // The text splits into three lines, and the empty third one writes 0 to row 2; row 3 has no line
  // and keeps its 9.
  m.Paste("5\r\n6\r\n");
  EXPECT_EQ(m.value(0), 5);
  EXPECT_EQ(m.value(1), 6);
  EXPECT_EQ(m.value(2), 0);  // the empty last line
  EXPECT_EQ(m.value(3), 9);
  // Pasted text is read leniently: 7.5 rounds to 8, text without a number gives 0, and 12abc gives
  // its leading 12.
  m.Paste("7.5\r\nabc\r\n12abc");
  EXPECT_EQ(m.value(0), 8);
  EXPECT_EQ(m.value(1), 0);
  EXPECT_EQ(m.value(2), 12);
  std::string seventy;
  for (int k = 0; k < 70; ++k) seventy += std::to_string(k + 100) + "\r\n";
  // Line k holds k + 100, so row 63 gets 163 and the six lines beyond the last row are dropped.
  m.Paste(seventy);
  EXPECT_EQ(m.value(63), 163);
  // Copy and paste back give the same values.
  const std::string copied = m.CopyText();
  m.ClearAll();
  EXPECT_EQ(m.value(10), 0);
  m.Paste(copied);
  EXPECT_EQ(m.value(10), 110);
  EXPECT_EQ(m.CopyText(), copied);

  // Row 2 holds 102 from the long paste. Unlike a pasted line, a typed text that is no number
  // leaves the old value standing.
  m.BoxChanged(2, "abc");  // not numeric: not stored
  EXPECT_EQ(m.RowText(2), "102");
  m.BoxChanged(2, "2.5");
  // Halves round to the even neighbour: 2.5 gives 2 here, while 7.5 gave 8 above.
  EXPECT_EQ(m.value(2), 2);
  m.WriteTo(work);
  EXPECT_EQ(work.Field(CR::i(2)), 2);
  EXPECT_EQ(work.Field(CR::cInitX), 123);
}

TEST_F(ValInitTest, UpAndDownMoveTheFocusThenScroll) {
  editor::drawevents::CharValInitModel m(editor::State(), editor::CharMemRecord{}, std::string("0"));
  m.Key(true);
  EXPECT_EQ(m.focusRow, 0);
  EXPECT_EQ(m.top, 0);
  // Ten rows are in view, so nine steps reach the last of them, and the tenth scrolls by one
  // instead.
  for (int k = 0; k < 9; ++k) m.Key(false);
  EXPECT_EQ(m.focusRow, 9);
  m.Key(false);
  EXPECT_EQ(m.top, 1);
  for (int k = 0; k < 100; ++k) m.Key(false);
  // Scrolling ends at 54, where the ten rows show 54 to 63.
  EXPECT_EQ(m.top, 54);
}

class PosSetTest : public DrawEventsTest {
 protected:
  // Parent 20 (33 x 48, picture 1), child 25 edited, sibling 22 of frame 2.
  void SetUp() override {
    DrawEventsTest::SetUp();
    // The cursor is shared by all models, so it is reset to keep one test's mouse position out of
    // the next.
    editor::drawevents::PosSetCursor() = {};
    formats::EventDataBlock parent{};
    parent.Set(CR::CellWidth, 33), parent.Set(CR::CellHeight, 48), parent.Set(CR::dBMPID, 1);
    parent.Set(CR::PicLeft, 8), parent.Set(CR::cAnimY, 16);
    Store(20, 1, 400, parent);
    formats::EventDataBlock sib{};
    sib.Set(CR::cParent, -2), sib.Set(CR::RefFrame, 2), sib.Set(CR::dBMPID, 1), sib.Set(CR::cInitX, 4);
    sib.Set(CR::CellWidth, 10), sib.Set(CR::CellHeight, 10);
    Store(22, 1, 400, sib);
    auto& s = editor::State();
    s.gSceneRows = {{0, 100, ".\\a.png", 0}, {0, 110, ".\\b.png", 0}};
    s.gWorkFolder = "/tmp/game";
    ed.Open();
    // The parent is given relative to the edited event: 25 - 5 = 20. The sibling's -2 leads to the
    // same parent, 22 - 2 = 20.
    ed.SetText1(19, "-5");
    ed.SetText1(0, "7");
    ed.SetText1(1, "-3");
    ed.SetText1(21, "2");
  }
  editor::drawevents::CharacterModel ed{editor::State()};
};

TEST_F(PosSetTest, OpeningPlacesParentAndChild) {
  editor::drawevents::CharPosSetModel m(editor::State(), ed);
  ASSERT_TRUE(m.Open());
  EXPECT_EQ(U(m.parentCaption), "親イベント：■20)");
  EXPECT_FALSE(m.scrollEnabled);
  EXPECT_EQ(m.scrollMax, 32767);
  EXPECT_EQ(m.scrollValue, 2);
  EXPECT_EQ(m.nBaseX, 304);  // 320 - 16.5, halves to even
  // Worked out like the x value: 240 - 48 / 2 = 216.
  EXPECT_EQ(m.nBaseY, 216);
  EXPECT_EQ(m.nRelX, 7);
  EXPECT_EQ(m.parentPicturePath, "/tmp/game/b.png");
  EXPECT_EQ(m.childPicturePath, "/tmp/game/a.png");  // "-" reads 0
  auto ops = m.Redraw();
  ASSERT_FALSE(ops.empty());
  EXPECT_EQ(ops[0].kind, editor::drawevents::PosDrawOp::kCopy);
  // The first copy is the parent's cell, taken from its picture at PicLeft 8 and cAnimY 16.
  EXPECT_EQ(ops[0].sx, 8);
  EXPECT_EQ(ops[0].sy, 16);
  // The sibling of frame 2 is drawn from the parent's picture.
  auto sib = std::find_if(ops.begin(), ops.end(), [&](const editor::drawevents::PosDrawOp& op) {
    return op.kind == editor::drawevents::PosDrawOp::kOr && op.holder == editor::drawevents::PosDrawOp::kParent;
  });
  ASSERT_NE(sib, ops.end());
  // The parent's base 304 plus the sibling's own cInitX of 4.
  EXPECT_EQ(sib->x, 308);
  // The sibling refers to frame 2, so it is no longer drawn at frame 3, and Ok returns the frame
  // from the scroll bar.
  m.scrollValue = 3;
  ops = m.Redraw();
  EXPECT_EQ(std::count_if(ops.begin(), ops.end(), [](auto& op) { return op.kind == editor::drawevents::PosDrawOp::kOr; }), 0);
  EXPECT_EQ(m.Ok().x, "7");
  EXPECT_EQ(m.Ok().y, "-3");
  EXPECT_EQ(m.Ok().frame, "3");
}

TEST_F(PosSetTest, AnimatedParentClampsTheFrame) {
  auto& s = editor::State();
  formats::EventDataBlock a{};
  namespace A = formats::AnimDataBlock;
  A::SetWord(a, A::kPatternCountWord, 1);
  A::SetLastFrame(a, 0, 3), A::SetLastFrame(a, 1, 1);  // last frame of the last pattern: 1
  s.CommitEvent(8, 9, 400, a);
  formats::EventDataBlock parent = s.FileBlockOf(20);
  parent.Set(CR::AnimEvent, 8);
  parent.Set(CR::CellsPerRow, 0);  // no cell per row: must not fail
  Store(20, 1, 400, parent);
  editor::drawevents::CharPosSetModel m(s, ed);
  m.Open();
  EXPECT_TRUE(m.scrollEnabled);
  EXPECT_EQ(m.scrollMax, 1);
  // The frame box says 2, which is beyond the last frame, so the value is pulled back to 1.
  EXPECT_EQ(m.scrollValue, 1);
  EXPECT_FALSE(m.Redraw().empty());
}

TEST_F(PosSetTest, SnappingNudgesAndCoordinateLine) {
  struct Case {
    int shift, step;
  };
  // The steps do not simply combine: 3 gives the same 8 as 1 alone, and 7 the same 2 as 6.
  for (Case c : {Case{0, 16}, {2, 32}, {1, 8}, {3, 8}, {4, 4}, {6, 2}, {7, 2}, {5, 1}})
    EXPECT_EQ(editor::drawevents::PosGridStep(c.shift), c.step) << c.shift;
  editor::drawevents::CharPosSetModel m(editor::State(), ed);
  m.Open();
  m.MouseMove(330, 230, 1, 0);  // 16 * 20 + 304 % 16 (0) = 320
  EXPECT_EQ(editor::drawevents::PosSetCursor().lMouseX, 320);
  // The snapped point may lie past the mouse: 230 becomes 232.
  EXPECT_EQ(editor::drawevents::PosSetCursor().lMouseY, 232);  // 16 * 14 + 216 % 16 (8)
  m.MouseMove(331, 229, 3, 0);                     // both buttons: no snap
  EXPECT_EQ(editor::drawevents::PosSetCursor().lMouseX, 331);
  m.MouseUp(1);
  // The position is the mouse less the parent's base: 331 - 304 = 27 and 229 - 216 = 13.
  EXPECT_EQ(m.nRelX, 27);
  EXPECT_EQ(m.nRelY, 13);
  EXPECT_TRUE(m.Nudge(0x25, 2));
  EXPECT_EQ(m.nRelX, 26);
  // Without a modifier the arrow key is not taken, and the position stays.
  EXPECT_FALSE(m.Nudge(0x25, 0));
  m.Pan(0x26);
  // Panning up moves the parent down the view by 32, from 216 to 248.
  EXPECT_EQ(m.nBaseY, 248);
  // X is the position after the nudge, while NowX still tells where the mouse was.
  EXPECT_EQ(m.CoordinateLine(), "X:   26   Y:   13      NowX:   27  NowY:   13");
  m.nRelX = 32767;
  m.Nudge(0x27, 1);
  // At the upper end of the range a further nudge changes nothing, so the value does not wrap.
  EXPECT_EQ(m.nRelX, 32767);
}

}  // namespace
