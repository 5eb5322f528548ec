/*
 * Checks the path editor's rules without a window. Opening an event copies its block into a
 * working record, edits change that record, and the result goes to the stored block at once unless
 * the event is read-only. Point 0 sits on the base and the other points are offsets from it, so
 * removing or moving point 0 changes the base. Actions 6 and 7 carry a point number as their
 * value, which insertion and deletion have to keep pointing at the same point.
 */
#include "editor/pathanim/path_editor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "editor/shell/editor_ui.h"
#include "tests/editor/shell/recording_ui.h"
#include "host/core/sjis.h"

namespace {

namespace PDB = formats::PathDataBlock;
using editor::pathanim::PathEditor;
using formats::PathPoint;

class PathEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    editor::InitModuleGlobals();
    auto& s = editor::State();
    s.ResizeEvents(20);
    // -1 leaves the events editable; a later test sets -2 to make one read-only.
    s.gEventInclude.assign(20, -1);
    s.gEventHeader.total = 20;
    editor::ResetKindCounters();
    // The two bytes are the square sign in Shift-JIS, the encoding of the list lines; the picker
    // test converts them to UTF-8 before comparing.
    for (int i = 0; i < 20; ++i) s.gListLines[size_t(i)] = "\x81\xA0" + std::to_string(i) + ")";
  }
  // Event 4 holds a path with base (bx, by) and the points given.
  void GivePath(int32_t bx, int32_t by, const std::vector<PathPoint>& points) {
    formats::EventDataBlock b{};
    b.Set(PDB::InitialSpeed, 1.0f);
    b.Set(PDB::BaseX, bx);
    b.Set(PDB::BaseY, by);
    for (size_t i = 0; i < points.size(); ++i) PDB::SetPoint(b, int(i), points[i]);
    editor::State().CommitEvent(4, 3, 200, b);
    ed.setEditEventID(4);
  }
  const formats::EventDataBlock& Block() {
    auto& s = editor::State();
    return s.gPathBlocks[size_t(s.gEventIndex[4])];
  }
  PathEditor ed{editor::State()};
};

// A damaged path: an action outside the list and speeds that are no number.
// Opening names them; showing and stepping through the points changes no
// byte; what the author edits is stored, the rest stays.
TEST_F(PathEditorTest, ValuesTheWindowCannotShowAreNamedAndKeptUntilEdited) {
  // Has to exist before the event is opened, since the message about the damaged values appears
  // during opening.
  edtest::RecordingUi ui;
  formats::EventDataBlock b{};
  b.Set(PDB::InitialSpeed, 1.5f);
  b.Set(PDB::AddSpeed, std::numeric_limits<float>::infinity());
  b.Set(PDB::DecSpeed, std::numeric_limits<float>::quiet_NaN());
  PDB::SetPoint(b, 0, PathPoint{99, 4, 0, 0});  // shown first
  PDB::SetPoint(b, 1, PathPoint{99, 7, 10, 5});
  PDB::SetPoint(b, 2, PathPoint{-3, 250, 0, 0});
  PDB::SetPoint(b, 3, PathPoint{5, 12, 0, 0});
  editor::State().CommitEvent(4, 3, 200, b);
  ed.setEditEventID(4);
  ASSERT_EQ(ui.boxes.size(), 1u);
  for (const char* named : {"点0の動作(99)", "点1の動作(99)", "点2の動作(-3)", "加速度(inf)", "減速度(nan)"})
    EXPECT_NE(ui.boxes[0].find(named), std::string::npos) << named << " in " << ui.boxes[0];
  // 1.5 is an ordinary number, so the initial speed must not be listed among the damaged values.
  EXPECT_EQ(ui.boxes[0].find("初速度"), std::string::npos);
  EXPECT_EQ(ed.speedText[PathEditor::kAdd], "inf");

  // Selecting a point fills the boxes from it, and that filling must not count as an edit, even
  // for an action the list lacks.
  for (int v : {1, 2, 3, 2, 1, 0}) ed.SelectPoint(v);
  ed.Apply();
  // Compares raw bytes, because a NaN is unequal to itself and would fail a comparison of floats.
  const auto bytesOf = [](const formats::EventDataBlock& d) {
    return std::vector<uint8_t>(std::begin(d.bytes), std::end(d.bytes));
  };
  EXPECT_EQ(bytesOf(Block()), bytesOf(b)) << "nothing was edited";

  ed.SelectPoint(1);
  ed.SetValueText("9");  // the author's own value for the damaged point
  ed.SetSpeedText(PathEditor::kDec, "0.25");
  EXPECT_EQ(PDB::GetPoint(Block(), 1), (PathPoint{99, 9, 10, 5})) << "the action stays";
  // Only the edited speed is written; the infinite one beside it stays as it was.
  EXPECT_EQ(Block().Get(PDB::DecSpeed), 0.25f);
  EXPECT_TRUE(std::isinf(Block().Get(PDB::AddSpeed)));
  EXPECT_EQ(PDB::GetPoint(Block(), 2), (PathPoint{-3, 250, 0, 0}));
  EXPECT_EQ(ui.boxes.size(), 1u);
}

TEST_F(PathEditorTest, DeletingPointZeroMovesTheBase) {
  GivePath(100, 100, {{1, 0, 0, 0}, {1, 0, 10, 5}, {1, 0, 20, 0}});
  ASSERT_EQ(ed.sNowPathId, 0);
  ed.DeletePoint();
  const auto& b = Block();
  // The base takes over the offset of point 1: 100 + 10 and 100 + 5. The old point 2 at (20, 0) is
  // then (20 - 10, 0 - 5) = (10, -5) from the new base, so it keeps its place on the map.
  EXPECT_EQ(b.Get(PDB::BaseX), 110);
  EXPECT_EQ(b.Get(PDB::BaseY), 105);
  EXPECT_EQ(PDB::GetPoint(b, 0), (PathPoint{1, 0, 0, 0}));
  EXPECT_EQ(PDB::GetPoint(b, 1), (PathPoint{1, 0, 10, -5}));
  // The slot freed at the end is zeroed, otherwise the old last point would appear twice.
  EXPECT_EQ(PDB::GetPoint(b, 2), PathPoint{});
  EXPECT_EQ(ed.sNowPathId, 0);
  EXPECT_EQ(editor::State().gPathBlocks.size(), 1u);  // rewritten in place
}

// A base point at the ends of the int32 range (a damaged or hand-made file)
// stops there when point 0 moves it.
TEST_F(PathEditorTest, MovingTheBaseStopsAtTheEndsOfItsRange) {
  // Adding 10 to a base 3 below the maximum, or -5 to one 2 above the minimum, would overflow
  // int32.
  GivePath(INT32_MAX - 3, INT32_MIN + 2, {{1, 0, 0, 0}, {1, 0, 10, -5}});
  ed.DeletePoint();
  EXPECT_EQ(Block().Get(PDB::BaseX), INT32_MAX);
  EXPECT_EQ(Block().Get(PDB::BaseY), INT32_MIN);
  GivePath(INT32_MAX, INT32_MIN, {{1, 0, 0, 0}});
  // The two coordinate pairs lie at opposite ends of the range, so even their difference,
  // 4294967295, does not fit int32.
  ed.MovePointTo(INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX);
  EXPECT_EQ(Block().Get(PDB::BaseX), INT32_MAX);
  EXPECT_EQ(Block().Get(PDB::BaseY), INT32_MIN);
}

TEST_F(PathEditorTest, DeletingTheOnlyPointLeavesMove) {
  GivePath(5, 6, {{5, 30, 0, 0}});
  ed.DeletePoint();
  // A path keeps at least one point, so the slot is reset to action 1 with value 1 instead of
  // being emptied, and the base stays.
  EXPECT_EQ(PDB::GetPoint(Block(), 0), (PathPoint{1, 1, 0, 0}));
  EXPECT_EQ(Block().Get(PDB::BaseX), 5);
}

TEST_F(PathEditorTest, DeletingRenumbersWarpAndRepeat) {
  GivePath(0, 0, {{1, 0, 0, 0}, {1, 0, 1, 1}, {1, 0, 2, 2}, {1, 0, 3, 3}, {7, 3, 4, 4}, {6, 1, 5, 5}, {6, 2, 6, 6}});
  ed.SelectPoint(2);
  ed.DeletePoint();
  // Old point 4 moves down to slot 3, and its target 3 becomes 2 because point 3 moved down as
  // well. Target 1 lies before the deleted point and keeps its number.
  EXPECT_EQ(PDB::GetPoint(Block(), 3), (PathPoint{7, 2, 4, 4}));
  EXPECT_EQ(PDB::GetPoint(Block(), 4), (PathPoint{6, 1, 5, 5}));
  EXPECT_EQ(PDB::GetPoint(Block(), 5), (PathPoint{6, 1, 6, 6}));  // named the deleted point
  EXPECT_EQ(ed.sNowPathId, 1);
}

TEST_F(PathEditorTest, FlipsAndQuarterTurnLeavePointZero) {
  // All 120 slots are filled so that the checks on point 119 catch a loop that stops short.
  std::vector<PathPoint> pts(120, PathPoint{1, 0, 10, -5});
  pts[0] = {1, 0, 0, 0};
  GivePath(7, 7, pts);
  // The operations run one after another on the same path, so each row expects the result of all
  // rows so far. The second flip of a kind undoes the first, and the turn maps (x, y) to (-y, x):
  // (10, -5) becomes (5, 10).
  struct Case {
    void (PathEditor::*op)();
    int16_t dx, dy;
  } cases[] = {{&PathEditor::FlipHorizontal, -10, -5},
               {&PathEditor::FlipHorizontal, 10, -5},
               {&PathEditor::FlipVertical, 10, 5},
               {&PathEditor::FlipVertical, 10, -5},
               {&PathEditor::QuarterTurn, 5, 10}};
  for (const auto& c : cases) {
    (ed.*c.op)();
    EXPECT_EQ(PDB::GetPoint(Block(), 119), (PathPoint{1, 0, c.dx, c.dy}));
  }
  // Together with the turn above this makes four, a full circle, so the offsets must come back
  // exactly.
  for (int i = 0; i < 3; ++i) ed.QuarterTurn();
  EXPECT_EQ(PDB::GetPoint(Block(), 1), (PathPoint{1, 0, 10, -5}));
  EXPECT_EQ(PDB::GetPoint(Block(), 0), (PathPoint{1, 0, 0, 0}));
  EXPECT_EQ(Block().Get(PDB::BaseX), 7);
}

TEST_F(PathEditorTest, ValueTextNormalisedAndEncoded) {
  // Action 2 stores hundredths and rounds halves to the even number: 0.125 gives 12.5 and is
  // stored as 12, 0.375 gives 37.5 and is stored as 38. Action 5 reads leading digits and falls
  // back to 0, while action 13 turns a negative number or a dash into -1. Values past the 16-bit
  // limit are stored as 32767 although the box keeps the typed text; under action 4 even 400 gets
  // there.
  struct Case {
    int action;
    const char* typed;
    const char* shown;
    int16_t stored;
  } cases[] = {{2, "1.", "1", 100},      {2, "1.5", "1.5", 150}, {2, "0.125", "0.125", 12},
               {2, "0.375", "0.375", 38}, {5, "-3", "0", 0},     {5, "abc", "0", 0},
               {5, "12ab", "12", 12},     {13, "-3", "-", -1},   {13, "-", "-", -1},
               {13, "7", "7", 7},         {1, "9", "9", 0},      {5, "40000", "40000", 32767},
               {4, "400", "400", 32767}};
  GivePath(0, 0, {{1, 0, 0, 0}});
  for (const auto& c : cases) {
    ed.ChooseAction(c.action);
    ed.SetValueText(c.typed);
    EXPECT_EQ(ed.valueText, c.shown) << c.action << " " << c.typed;
    EXPECT_EQ(ed.getPathActionRealVal(), c.stored) << c.action << " " << c.typed;
    // Action 1 hides the value, and the block then keeps what it held before, so only the editor's
    // own result can be compared.
    if (c.action != 1) {
      EXPECT_EQ(PDB::GetPoint(Block(), 0).value, c.stored);
    }
  }
}

TEST_F(PathEditorTest, ActionChangeCarriesValueInNewUnit) {
  GivePath(0, 0, {{5, 30, 0, 0}});
  EXPECT_EQ(ed.valueText, "30");
  ed.ChooseAction(2);
  // The stored number stays 30 and only its unit changes: under action 2 it is read as hundredths.
  EXPECT_EQ(ed.valueText, "0.3");
  EXPECT_EQ(PDB::GetPoint(Block(), 0), (PathPoint{2, 30, 0, 0}));
  ed.ChooseAction(1);
  EXPECT_EQ(ed.valueStyle, editor::pathanim::PathValueStyle::Hidden);
  EXPECT_EQ(PDB::GetPoint(Block(), 0), (PathPoint{1, 30, 0, 0}));
  ed.ChooseAction(0);  // "----" is MOVE
  EXPECT_EQ(ed.actionIndex, 1);
  ed.ChooseAction(13);
  EXPECT_EQ(ed.valueText, "30");
  PathPoint p = PDB::GetPoint(Block(), 0);
  p.value = 0;
  // Written to the working record, since that is where ChooseAction takes the old value from. With
  // a value of 0, action 13 starts at 60, whereas the 30 above was carried over.
  PDB::SetPoint(editor::pathanim::PathWorkRecord(), 0, p);
  ed.ChooseAction(13);
  EXPECT_EQ(ed.valueText, "60");
  EXPECT_EQ(PDB::GetPoint(Block(), 0).value, 60);
}

TEST_F(PathEditorTest, FirstPointTurnsEventIntoPath) {
  ed.setEditEventID(6);
  EXPECT_EQ(ed.pathidText, "-");
  ed.SetSpeedText(PathEditor::kInitial, "3");  // lost: no point yet
  EXPECT_EQ(editor::State().gEventKind[6], 0);
  ed.ChooseAction(5);
  ed.SetValueText("12");
  // The first click becomes the base, with offset (0, 0), and takes the action and value chosen
  // beforehand. The speed typed earlier is gone, so the block starts with 1.
  ed.AddPointAt(200, 150, 0, 0);
  auto& s = editor::State();
  ASSERT_EQ(s.gEventKind[6], 3);
  EXPECT_EQ(s.gEventStatus[6], 200);
  const auto& b = s.gPathBlocks[size_t(s.gEventIndex[6])];
  EXPECT_EQ(b.Get(PDB::BaseX), 200);
  EXPECT_EQ(b.Get(PDB::BaseY), 150);
  EXPECT_EQ(PDB::GetPoint(b, 0), (PathPoint{5, 12, 0, 0}));
  EXPECT_FLOAT_EQ(b.Get(PDB::InitialSpeed), 1.0f);
  EXPECT_EQ(ed.speedText[0], "1");
  // The event has its block now, so the second point must rewrite it and not append another. Its
  // offset is 210 - 200 = 10.
  const size_t blocks = s.gPathBlocks.size();
  ed.AddPointAt(210, 160, 200, 150);
  EXPECT_EQ(s.gPathBlocks.size(), blocks);
  EXPECT_EQ(PDB::GetPoint(s.gPathBlocks[size_t(s.gEventIndex[6])], 1).dx, 10);
}

TEST_F(PathEditorTest, AddingBetweenPointsRenumbersJumps) {
  GivePath(0, 0, {{1, 0, 0, 0}, {1, 0, 1, 0}, {6, 1, 2, 0}, {7, 2, 3, 0}});
  ed.SelectPoint(1);
  ed.ChooseAction(1);
  ed.AddPointAt(50, 60, 0, 0);
  EXPECT_EQ(ed.sNowPathId, 2);
  EXPECT_EQ(PDB::GetPoint(Block(), 2), (PathPoint{1, 0, 50, 60}));
  // The new point takes slot 2 and pushes the later ones up. Target 1 lies before it and stays;
  // target 2 follows its point to slot 3.
  EXPECT_EQ(PDB::GetPoint(Block(), 3), (PathPoint{6, 1, 2, 0}));
  EXPECT_EQ(PDB::GetPoint(Block(), 4), (PathPoint{7, 3, 3, 0}));
}

// With the last point selected a click adds nothing: point 119 moves there
// with the chosen action and value, and the points before it stay.
TEST_F(PathEditorTest, AddingWithTheLastPointSelectedMovesIt) {
  std::vector<PathPoint> pts(120, PathPoint{1, 0, 3, 3});
  GivePath(0, 0, pts);
  ed.SelectPoint(119);
  ed.ChooseAction(5);
  ed.SetValueText("12");
  // The offset is the clicked place minus the origin in the last two arguments: 40 - 10 and 30 -
  // 10.
  ed.AddPointAt(40, 30, 10, 10);
  EXPECT_EQ(ed.sNowPathId, 119);
  EXPECT_EQ(PDB::GetPoint(Block(), 119), (PathPoint{5, 12, 30, 20}));
  EXPECT_EQ(PDB::GetPoint(Block(), 118), (PathPoint{1, 0, 3, 3}));
}

TEST_F(PathEditorTest, ScrollBarNeverPassesTheEndAndReadOnlyStoresNothing) {
  GivePath(0, 0, {{1, 0, 0, 0}, {1, 0, 4, 4}});
  ed.SelectPoint(1);
  // The path ends at point 1, so the request is refused and the selection and the bar both stay at
  // 1.
  ed.SelectPoint(5);
  EXPECT_EQ(ed.sNowPathId, 1);
  EXPECT_EQ(ed.scrollValue, 1);
  EXPECT_EQ(ed.scrollMax, 1);
  editor::State().gEventInclude[4] = -2;
  // Opened again because the read-only mark is taken over when an event is opened.
  ed.setEditEventID(4);
  EXPECT_TRUE(ed.readOnly);
  ed.FlipHorizontal();
  // On a read-only event the flip reaches the working record but not the stored block.
  EXPECT_EQ(PDB::GetPoint(Block(), 1).dx, 4);
  EXPECT_EQ(PDB::GetPoint(editor::pathanim::PathWorkRecord(), 1).dx, -4);
}

TEST_F(PathEditorTest, PickersListQualifyingEvents) {
  auto& s = editor::State();
  // Set before the path is opened, which is when the pickers are filled. Statuses 300 and 400
  // qualify as state targets, kind 15 as a particle and kind 10 as a script.
  s.gEventStatus[3] = 300;
  s.gEventStatus[8] = 400;
  s.gEventKind[9] = 15;
  s.gEventKind[10] = 10;
  GivePath(0, 0, {{9, 8, 0, 0}});
  // Row 0 is the entry for no event, followed by events 3 and 8. The positions map an event number
  // to its row, so event 9 is found in row 1.
  EXPECT_EQ(ed.stateTargets.items.size(), 3u);
  EXPECT_EQ(host::SjisToUtf8(ed.stateTargets.items[0]), "□0)指定無し※自身");
  EXPECT_EQ(ed.particles.positions[9], 1);
  EXPECT_EQ(ed.scripts.positions[10], 1);
  ed.ShowPickerForAction();
  EXPECT_TRUE(ed.stateTargets.shown);
  // The value of action 9 is an event number: 8 is the second qualifying event and so row 2.
  EXPECT_EQ(ed.stateTargets.selected, 2);
  // Row 1 stands for event 3, and the event number is stored, not the row.
  ed.ChoosePickerItem(ed.stateTargets, 1);
  EXPECT_EQ(ed.valueText, "3");
  EXPECT_EQ(PDB::GetPoint(Block(), 0).value, 3);
}

}  // namespace
