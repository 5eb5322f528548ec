/*
 * Checks the window logic of the drawing events without any widgets, on plain values held in a
 * window struct. Each window test opens event 25 from the global editor state, changes the control
 * values in w.c, commits, and reads the stored block back. Opening only copies state into the
 * struct, so an edit reaches the event arrays and the block pool through CommitPaintWindow alone.
 * The fixture's script events 5 and 7 and path event 6 are what the pickers offer, and boxes
 * collects the message texts shown. The last tests call the text, action, centre and picker rules
 * directly.
 */
#include "editor/drawevents/paint_logic.h"

#include <cstring>

#include "editor/drawevents/char_codes.h"

#include "drawevents_fixture.h"

namespace {

using namespace drawtest;
using editor::drawevents::PaintBox;

class PaintTest : public DrawEventsTest {};

// Covers a new event of kind 11 from its defaults to the stored bytes. Option 3, chosen by
// default, is what later becomes status 400.
TEST_F(PaintTest, NewCharacterDrawingEventShowsDefaultsAndStoresOnlyItsFields) {
  auto w = editor::drawevents::OpenPaintWindow(editor::State(), 11);
  EXPECT_EQ(U(w.caption), "キャラクター描画イベント");
  EXPECT_TRUE(w.okEnabled);
  EXPECT_EQ(w.c.option1, 3);
  EXPECT_EQ(w.c.text1[editor::drawevents::kPaintLayerOrMap], "25");
  EXPECT_EQ(w.c.text1[editor::drawevents::kPaintScript], "0");
  EXPECT_EQ(w.c.text1[editor::drawevents::kPaintPath], "0");
  EXPECT_EQ(w.c.text10, "320");
  EXPECT_EQ(w.c.text11, "240");
  EXPECT_EQ(w.c.text7, "640");
  EXPECT_EQ(w.c.text3, "100");
  // The default action offers the path controls and hides the script controls; the rule returns
  // flags for the caller to apply.
  auto a = editor::drawevents::ActionRule(w.c.combo2);
  EXPECT_TRUE(a.pathBox && a.pathPicker);
  EXPECT_FALSE(a.scriptBox || a.scriptPicker);
  // Pickers: the script events in ID order after the none item.
  ASSERT_EQ(w.script.items.size(), 3u);
  // Position 0 is the none item, so event 5 stands at 1 and event 7 at 2. Event 6 is a path event,
  // missing from the script list, and therefore falls back to 0.
  EXPECT_EQ(w.script.PositionOf(7), 2);
  EXPECT_EQ(w.script.PositionOf(6), 0);

  // Two halves with different neighbours show the rounding to even: 12.5 is stored as 12, but 13.5
  // as 14. Plain rounding up would give 13 for the first.
  w.c.text1[editor::drawevents::kPaintX] = "12.5";
  w.c.text1[editor::drawevents::kPaintY] = "13.5";
  ASSERT_TRUE(editor::drawevents::CommitPaintWindow(editor::State(), w));
  auto& s = editor::State();
  EXPECT_EQ(s.gEventKind[25], 11);
  EXPECT_EQ(s.gEventStatus[25], 400);
  const auto b = Block(25);
  EXPECT_EQ(b.Get(CR::cInitX), 12);
  EXPECT_EQ(b.Get(CR::cInitY), 14);
  // The start position goes into the float position fields as well as cInitX and cInitY, and it is
  // the rounded value, not the typed 12.5.
  EXPECT_EQ(b.Get(CR::cXpos), 12.0f);
  EXPECT_EQ(b.Get(CR::cXnpos), 12.0f);
  EXPECT_EQ(b.Get(CR::cYpos), 14.0f);
  EXPECT_EQ(b.Get(CR::dLayer), 25);
  EXPECT_EQ(b.Get(CR::PicRight), 640);
  EXPECT_EQ(b.Get(CR::PicBottom), 480);
  EXPECT_EQ(b.Get(CR::cCentX), 320);
  EXPECT_EQ(b.Get(CR::dZoom), 100.0f);
  // Everything else is zero, the text bytes included.
  formats::EventDataBlock want{};
  // The expected block starts zeroed and takes over just the fields a new event may fill.
  // Comparing all bytes then catches a stray write to any other field, such as dBlend, which stays
  // 0 for this kind.
  for (auto f : {CR::cInitX, CR::dLayer, CR::PicRight, CR::PicBottom, CR::cCentX, CR::cCentY, CR::cInitY})
    want.Set(f, b.Get(f));
  for (auto f : {CR::cXpos, CR::cXnpos, CR::cYpos, CR::cYnpos, CR::dZoom}) want.Set(f, b.Get(f));
  EXPECT_EQ(0, std::memcmp(want.bytes, b.bytes, sizeof want.bytes));
}

// The box at kPaintLayerOrMap serves two fields: for kind 12 it is stored as MapNumber and dLayer
// stays 0, while kind 11 stores it as dLayer. Blend starts at 100 here.
TEST_F(PaintTest, NewMapDrawingEventStoresMapDefaults) {
  auto w = editor::drawevents::OpenPaintWindow(editor::State(), 12);
  EXPECT_EQ(U(w.caption), "マップチップ描画イベント");
  EXPECT_EQ(w.c.text1[editor::drawevents::kPaintLayerOrMap], "0");
  EXPECT_EQ(w.c.combo1, -1);
  EXPECT_FALSE(editor::drawevents::Shows3DControls(w.c.option2));
  ASSERT_TRUE(editor::drawevents::CommitPaintWindow(editor::State(), w));
  const auto b = Block(25);
  EXPECT_EQ(editor::State().gEventKind[25], 12);
  EXPECT_EQ(b.Get(CR::MapNumber), 0);
  EXPECT_EQ(b.Get(CR::dDrawFn), 0);
  EXPECT_EQ(b.Get(CR::dBlend), 100);
  EXPECT_EQ(b.Get(CR::dZoom), 100.0f);
  EXPECT_EQ(b.Get(CR::dLayer), 0);
}

// Sets values away from their defaults, so a field lost on either the way out or the way back
// shows up as a default after reopening.
TEST_F(PaintTest, StoredBlockRoundTripsThroughTheWindow) {
  auto w = editor::drawevents::OpenPaintWindow(editor::State(), 13);
  w.c.text1[editor::drawevents::kPaintX] = "-7";
  w.c.text1[editor::drawevents::kPaintOffsetX] = "3";
  w.c.text1[editor::drawevents::kPaintOffsetY] = "-4";
  w.c.combo2 = 1;
  // Choosing by list position also fills the matching ID box: position 2 is script event 7, and
  // position 1 in the path list is event 6.
  w.ChooseScript(2);
  w.ChoosePath(1);
  w.c.check1 = w.c.check2 = w.c.check4 = true;
  w.c.text3 = "150";
  w.c.option1 = 2;
  ASSERT_TRUE(editor::drawevents::CommitPaintWindow(editor::State(), w));
  EXPECT_EQ(Block(25).Get(CR::ScriptEvent), 7);
  EXPECT_EQ(Block(25).Get(CR::cPthEvt), 6);

  auto again = editor::drawevents::OpenPaintWindow(editor::State(), 13);
  EXPECT_EQ(again.c.text1[editor::drawevents::kPaintX], "-7");
  EXPECT_EQ(again.c.text1[editor::drawevents::kPaintOffsetY], "-4");
  EXPECT_EQ(again.c.combo2, 1);
  EXPECT_EQ(again.c.combo3, 2);
  EXPECT_EQ(again.c.text1[editor::drawevents::kPaintScript], "7");
  EXPECT_EQ(again.c.text1[editor::drawevents::kPaintPath], "6");
  EXPECT_TRUE(again.c.check1 && again.c.check2 && again.c.check4);
  EXPECT_FALSE(again.c.check3);
  EXPECT_EQ(again.c.text3, "150");
  EXPECT_EQ(again.c.option1, 2);
  // Two commits leave two new blocks; the event names the second.
  const size_t before = editor::State().gCharRecords.size();
  // A commit appends a block and leaves the earlier one in the pool. The event's index must then
  // equal the old pool size, which is the position of the appended block.
  ASSERT_TRUE(editor::drawevents::CommitPaintWindow(editor::State(), again));
  EXPECT_EQ(editor::State().gCharRecords.size(), before + 1);
  EXPECT_EQ(editor::State().gEventIndex[25], int32_t(before));
}

// A stored block is read only when its kind matches the kind being opened. Event 25 holds kind 11
// with X 99, so opening it as 13 shows 0, and the commit replaces the kind.
TEST_F(PaintTest, ChangedKindOpensWithDefaults) {
  auto w = editor::drawevents::OpenPaintWindow(editor::State(), 11);
  w.c.text1[editor::drawevents::kPaintX] = "99";
  ASSERT_TRUE(editor::drawevents::CommitPaintWindow(editor::State(), w));
  auto other = editor::drawevents::OpenPaintWindow(editor::State(), 13);
  EXPECT_EQ(other.c.text1[editor::drawevents::kPaintX], "0");
  ASSERT_TRUE(editor::drawevents::CommitPaintWindow(editor::State(), other));
  EXPECT_EQ(editor::State().gEventKind[25], 13);
}

// Feeds stored values the window itself would not normally produce and checks what each falls back
// to.
TEST_F(PaintTest, StatusAndPickerValuesFromOddBlocks) {
  struct Case {
    int status, wantOption;
    int32_t script, wantScriptPos;
  };
  // Hidden options for 100 and 200, ACTIVE for unknown codes; a script ID
  // of another kind or past the last event shows none.
  const Case cases[] = {{100, 0, 5, 1}, {200, 1, 6, 0}, {201, 3, 99, 0}, {300, 2, -3, 0}};
  for (const Case& c : cases) {
    formats::EventDataBlock b{};
    b.Set(CR::ScriptEvent, c.script);
    b.Set(CR::dLayer, -2);
    Store(25, 11, c.status, b);
    auto w = editor::drawevents::OpenPaintWindow(editor::State(), 11);
    EXPECT_EQ(w.c.option1, c.wantOption) << c.status;
    EXPECT_EQ(w.c.combo3, c.wantScriptPos) << c.script;
    // The ID box follows the picker: where no list item matches, the stored ID is dropped and 0 is
    // shown, as with 99 and -3.
    EXPECT_EQ(w.c.text1[editor::drawevents::kPaintScript], c.wantScriptPos ? std::to_string(c.script) : "0");
    EXPECT_EQ(w.c.text1[editor::drawevents::kPaintLayerOrMap], "0");  // a negative layer shows 0
    // The option maps back to its own status, so 100 and 200 survive although no visible option
    // stands for them. The unknown 201 comes back as 400, the status of option 3.
    EXPECT_EQ(editor::drawevents::StatusOfOption(w.c.option1), c.status == 201 ? 400 : c.status);
  }
}

// An event with include mark -2 still opens, but the commit returns false before it touches the
// kind or appends a block.
TEST_F(PaintTest, IncludedEventCannotBeCommitted) {
  editor::State().gEventInclude[25] = -2;
  auto w = editor::drawevents::OpenPaintWindow(editor::State(), 12);
  EXPECT_FALSE(w.okEnabled);
  EXPECT_FALSE(editor::drawevents::CommitPaintWindow(editor::State(), w));
  EXPECT_EQ(editor::State().gEventKind[25], 0);
  EXPECT_TRUE(editor::State().gCharRecords.empty());
}

// The map list takes the rows of the current scene whose second field is 500, trims their paths
// and numbers them from 0. Skipped rows use up no number, so b.map is 1 although it is the fourth
// row.
TEST_F(PaintTest, MapListAndMapIdWarning) {
  auto& s = editor::State();
  s.gNowScene = 2;
  s.gSceneRows = {{2, 500, "  .\\map\\a.map  ", 0}, {1, 500, ".\\map\\x.map", 0}, {2, 100, ".\\p.png", 0},
                  {2, 500, ".\\map\\b.map", 0}};
  // The three IDs are the last listed map, one past the end, and a negative one.
  for (int mapId : {1, 2, -1}) {
    formats::EventDataBlock b{};
    b.Set(CR::MapNumber, mapId);
    Store(25, 12, 400, b);
    boxes.clear();
    auto w = editor::drawevents::OpenPaintWindow(s, 12);
    ASSERT_EQ(w.maps.size(), 2u);
    EXPECT_EQ(w.maps[0], "MAP( 0 ): .\\map\\a.map");
    EXPECT_EQ(w.maps[1], "MAP( 1 ): .\\map\\b.map");
    if (mapId == 1) {
      EXPECT_EQ(w.c.combo1, 1);
      EXPECT_TRUE(boxes.empty());
    } else if (mapId == 2) {
      // An ID past the list warns and leaves the picker empty, but the number stays in the box and
      // a commit stores it again unchanged.
      EXPECT_EQ(w.c.combo1, -1);
      EXPECT_EQ(w.c.text1[editor::drawevents::kPaintLayerOrMap], "2");
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0], "指定されているマップIDは、このシーンに定義されていません。\rシーン定義を確認してください。");
      ASSERT_TRUE(editor::drawevents::CommitPaintWindow(s, w));
      EXPECT_EQ(Block(25).Get(CR::MapNumber), 2);
    } else {
      // A negative ID counts as not set: it shows as 0 without a warning, and the picker does not
      // move to map 0.
      EXPECT_EQ(w.c.combo1, -1);
      EXPECT_EQ(w.c.text1[editor::drawevents::kPaintLayerOrMap], "0");
      EXPECT_TRUE(boxes.empty());
    }
  }
  // A scene without maps never warns.
  s.gNowScene = 3;
  boxes.clear();
  auto w = editor::drawevents::OpenPaintWindow(s, 12);
  EXPECT_TRUE(w.maps.empty());
  EXPECT_TRUE(boxes.empty());
}

// Each text goes separately through the rule for typing and the rule for leaving the box. That is
// why "-5" in an ID box becomes 0 while typing, yet the leaving rule alone keeps it.
TEST_F(PaintTest, BoxRules) {
  struct Case {
    PaintBox box;
    int index;
    const char* text;
    const char* change;
    const char* lost;
  };
  const Case cases[] = {
      {PaintBox::kText1, editor::drawevents::kPaintScript, "-", "0", "0"},
      {PaintBox::kText1, editor::drawevents::kPaintScript, "-5", "0", "-5"},
      {PaintBox::kText1, editor::drawevents::kPaintLayerOrMap, "007", "7", "7"},
      {PaintBox::kText1, editor::drawevents::kPaintX, "-12abc", "-12abc", "-12"},
      {PaintBox::kZoom, 0, "1.50", "1.5", "1.50"},
      {PaintBox::kRangeLeftTop, 0, "-3", "-3", "0"},
      {PaintBox::kRangeRightBottom, 0, "-3", "-3", "-3"},
      {PaintBox::kCentre, 0, "", "", "0"},
  };
  for (const Case& c : cases) {
    // Coordinate boxes keep unfinished text while typing and are cut to their leading number on
    // leaving, so "-12abc" ends as "-12". Zoom is the reverse: "1.50" is shortened while typing.
    EXPECT_EQ(editor::drawevents::PaintChangeRule(c.box, c.index, c.text), c.change) << c.text;
    EXPECT_EQ(editor::drawevents::PaintLostFocusRule(c.box, c.index, c.text), c.lost) << c.text;
  }
  EXPECT_TRUE(editor::drawevents::PaintBoxIsRed("0"));
  EXPECT_FALSE(editor::drawevents::PaintBoxIsRed("1"));
}

TEST_F(PaintTest, ActionRuleAndCentreButton) {
  EXPECT_TRUE(editor::drawevents::ActionRule(3).scriptBox);
  auto off = editor::drawevents::ActionRule(2);
  EXPECT_FALSE(off.scriptBox || off.scriptPicker || off.pathBox || off.pathPicker);
  auto w = editor::drawevents::OpenPaintWindow(editor::State(), 11);
  w.c.check1 = true;
  // With check1 set the centre comes from the range boxes: (100 + 301) / 2 is 200.5 and gives 200,
  // and (50 + 250) / 2 gives 150.
  w.c.text5 = "100", w.c.text6 = "50", w.c.text7 = "301", w.c.text8 = "250";
  w.CentreButton(editor::State().gEventTrailer);
  EXPECT_EQ(w.c.text10, "200");
  EXPECT_EQ(w.c.text11, "150");
  w.c.check1 = false;
  // Without check1 the rectangle passed in is used. Here 3 / 2 gives 1, so the halves are cut off,
  // unlike the rounding to even when coordinates are stored.
  w.CentreButton(formats::EventFileTrailer{0, 0, 641, 3});
  EXPECT_EQ(w.c.text10, "320");
  EXPECT_EQ(w.c.text11, "1");
}

// The ID is the text between the first character, whatever it is, and the first closing bracket.
// Later brackets belong to the name, and an item without a closing bracket yields no value.
TEST_F(PaintTest, PickerItemIds) {
  EXPECT_EQ(editor::drawevents::PickerItemId(S("□0)指定無し")), "0");
  EXPECT_EQ(editor::drawevents::PickerItemId(S("■12)敵(赤)")), "12");
  EXPECT_EQ(editor::drawevents::PickerItemId("a3)x"), "3");
  EXPECT_FALSE(editor::drawevents::PickerItemId(S("■12")).has_value());
}

}  // namespace
