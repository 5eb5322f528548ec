/*
 * Runs the path window against the shared editor state, with a placement view that records what it
 * is told. OpenPathEditor keeps one window and switches it between events, and edits reach the
 * stored block at once and make the view redraw. A selection made elsewhere arrives through
 * PathSelectionProtocol, which may switch the shown path, lock or unlock editing, and enable the
 * assign and release buttons. A character record names its path by event number, with 0 for none.
 */
#include "editor/pathanim/forms/event_path_data.h"

#include <QApplication>
#include <QTest>
#include <utility>

#include "editor/kit/window_registry.h"
#include "formats/blocks.h"
#include "formats/char_record.h"
#include "tests/editor/kit/window_test_support.h"

namespace {

using formats::PathPoint;
using apptest::FakeServices;
using namespace editor::pathanim;
namespace PDB = formats::PathDataBlock;
namespace CR = formats::CharRecord;

// kChar and kDrawing get character records 0 and 1, in that order. kEmpty is left without kind or
// block, and most tests open kPathEvent.
constexpr int kPathEvent = 2, kChar = 4, kDrawing = 6, kParticle = 5, kEmpty = 7;

// The placement view beside the path editor: counts its redraws and keeps
// the path base it is told.
class RecordingView : public editor::kit::PlacementViewForm {
 public:
  // No test hands the view to the path window; the editor reaches it through the PlacementViewForm
  // base.
  RecordingView() : PlacementViewForm(QStringLiteral("EventPut")) {}
  void RefreshAllMap() override { ++refreshes; }
  void SrcCharChange(int32_t) override {}
  void setNowDrawEvent(int32_t) override {}
  void setPathDrawBaseEvent(int32_t id) override { baseEvt = id; }
  void CentreOn(double x, double y) override { centredOn = {x, y}; }
  void ScrollTo(int32_t, int32_t) override {}

  int refreshes = 0;
  // Starts at a number that no test expects, so a call that never came is noticed.
  int32_t baseEvt = -99;
  std::pair<double, double> centredOn{-1, -1};
};

// Sets up one path of three points, one particle event and two events with character records. Each
// test then opens the window itself, after making its own changes to the state.
class PathWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    editor::InitModuleGlobals(1024 * 15, 768 * 15);
    editor::kit::SetServices(&services);
    auto& s = editor::State();
    s.ResizeEvents(10);
    s.gEventHeader.total = 10;
    s.gEventInclude.assign(10, -1);
    editor::ResetKindCounters();
    for (int i = 0; i < 10; ++i)
      s.gListLines[size_t(i)] = editor::Sjis("□") + std::to_string(i) + ")ev" + std::to_string(i);
    // A path with base (100, 100): 0 MOVE, 1 WAIT 30 at (10, 5), 2 MOVE at (20, 0).
    formats::EventDataBlock b{};
    b.Set(PDB::BaseX, 100);
    b.Set(PDB::BaseY, 100);
    b.Set(PDB::InitialSpeed, 2.0f);
    PDB::SetPoint(b, 0, PathPoint{1, 0, 0, 0});
    PDB::SetPoint(b, 1, PathPoint{5, 30, 10, 5});
    PDB::SetPoint(b, 2, PathPoint{1, 0, 20, 0});
    Put(kPathEvent, 3, b);
    s.gEventKind[kParticle] = 15;
    // Status 300 is what lets this event appear among the targets of action 9.
    s.gEventStatus[kParticle] = 300;
    for (int id : {kChar, kDrawing}) {
      s.gEventKind[size_t(id)] = id == kChar ? 1 : 11;
      // The index is taken before the record is appended, so it names the new record.
      s.gEventIndex[size_t(id)] = int32_t(s.gCharRecords.size());
      s.gCharRecords.emplace_back();
    }
  }
  void TearDown() override {
    // The window is not owned by the fixture, and a test may have closed it already, hence the
    // check. It has to go before the services and the view do.
    if (auto* w = editor::pathanim::PathEditorWindow()) delete w;
    editor::kit::SetServices(nullptr);
  }

  // Writes into the path blocks, so it fits only kind 3. A further call for the same event appends
  // a new block and moves the index to it.
  void Put(int id, int kind, const formats::EventDataBlock& b) {
    auto& s = editor::State();
    s.gEventKind[size_t(id)] = kind;
    s.gEventStatus[size_t(id)] = 200;
    const int32_t index = s.AppendBlock(kind);
    s.gEventIndex[size_t(id)] = index;
    s.gPathBlocks[size_t(index)] = b;
  }
  // Gives a reference to the stored block, so a test that compares before and after has to take a
  // copy.
  const formats::EventDataBlock& Block(int id) {
    auto& s = editor::State();
    return s.gPathBlocks[size_t(s.gEventIndex[size_t(id)])];
  }
  EventPathData* Open(int id) {
    auto* w = OpenPathEditor(id);
    QApplication::processEvents();
    return w;
  }

  FakeServices services;
  RecordingView view;
  int& refreshes = view.refreshes;
  int32_t& baseEvt = view.baseEvt;
};

TEST_F(PathWindow, BesideAPlacementViewNearTheEdgeItStaysOnTheScreen) {
  // The view's right edge is at 900 on a screen 1024 pixels wide, so there is little room beside
  // it.
  view.setGeometry(600, 500, 300, 200);
  editor::pathanim::EventPathData* w = Open(kPathEvent);
  ASSERT_NE(w, nullptr);
  QApplication::processEvents();
  const QRect f = w->frameGeometry();
  // QRect::bottom() is the last row inside the rectangle, hence the + 1; the same goes for
  // right().
  EXPECT_LE(f.bottom() + 1, 768);
  EXPECT_LE(f.right() + 1, 1024);
  EXPECT_EQ(f.top(), std::min(500, 768 - f.height()));
}

TEST_F(PathWindow, SpeedBoxesShowTheStoredSinglesShortestDecimal) {
  auto& s = editor::State();
  formats::EventDataBlock b = Block(kPathEvent);
  // As a float 0.3 is about 0.30000001, and the box must show the shortest text that reads back as
  // the same float.
  b.Set(PDB::InitialSpeed, 0.3f);
  b.Set(PDB::AddSpeed, 0.1f);
  b.Set(PDB::DecSpeed, -1234.56f);
  s.gPathBlocks[size_t(s.gEventIndex[kPathEvent])] = b;
  editor::pathanim::EventPathData* w = Open(kPathEvent);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->inispeed->text(), "0.3");
  EXPECT_EQ(w->addspeed->text(), "0.1");
  EXPECT_EQ(w->decspeed->text(), "-1234.56");
  // Shown and committed again, the stored singles are unchanged.
  w->Command1->click();
  EXPECT_EQ(Block(kPathEvent).Get(PDB::InitialSpeed), 0.3f);
  EXPECT_EQ(Block(kPathEvent).Get(PDB::DecSpeed), -1234.56f);
}

TEST_F(PathWindow, OpensOnAPathAndShowsItsFirstPoint) {
  editor::pathanim::EventPathData* w = Open(kPathEvent);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("[イベントID:2] - パスデータ"));
  EXPECT_EQ(w->pathid->text(), "0");
  EXPECT_EQ(w->Label10->text(), "X: 100   Y: 100");
  EXPECT_EQ(w->inispeed->text(), "2");
  // The bar runs over point indices, so three points give a maximum of 2.
  EXPECT_EQ(w->HScroll1->maximum(), 2);
  EXPECT_TRUE(w->Command1->isEnabled());
  EXPECT_TRUE(w->Label9->isHidden());
  // The path is shown on its own, with no character as its starting place.
  EXPECT_EQ(baseEvt, 0);
  // A second opening switches the same window.
  EXPECT_EQ(Open(kEmpty), w);
  EXPECT_EQ(w->pathid->text(), "-");
  EXPECT_EQ(w->xpos->text(), "-");
}

TEST_F(PathWindow, ActionChangeCarriesTheValueAndTypingStoresAtOnce) {
  editor::pathanim::EventPathData* w = Open(kPathEvent);
  w->HScroll1->setValue(1);
  EXPECT_EQ(w->pathid->text(), "1");
  EXPECT_EQ(w->xpos->text(), "10");
  EXPECT_EQ(w->pathactionval->text(), "30");
  EXPECT_TRUE(w->pathactionval->isVisibleTo(w));
  // WAIT 30 as ADD shows 0.3 and keeps 30.
  emit w->pathaction->activated(2);
  EXPECT_EQ(w->pathactionval->text(), "0.3");
  // The raw value stays 30; action 2 merely reads it as hundredths.
  EXPECT_EQ(PDB::GetPoint(Block(kPathEvent), 1), (PathPoint{2, 30, 10, 5}));
  w->pathactionval->setFocus();
  w->pathactionval->selectAll();
  // A point typed after 1 disappears at once; one put between 1 and 5 stays.
  QTest::keyClicks(w->pathactionval, "1.");
  EXPECT_EQ(w->pathactionval->text(), "1");
  QTest::keyClicks(w->pathactionval, "5");
  w->pathactionval->setCursorPosition(1);
  QTest::keyClicks(w->pathactionval, ".");
  EXPECT_EQ(w->pathactionval->text(), "1.5");
  // Typing stores without any button: 1.5 in hundredths is 150.
  EXPECT_EQ(PDB::GetPoint(Block(kPathEvent), 1).value, 150);
  // MOVE hides the box and leaves the value in the block.
  emit w->pathaction->activated(1);
  EXPECT_FALSE(w->pathactionval->isVisibleTo(w));
  EXPECT_EQ(PDB::GetPoint(Block(kPathEvent), 1), (PathPoint{1, 150, 10, 5}));
  // The bar never stops past the end of the path.
  w->HScroll1->setMaximum(10);
  w->HScroll1->setValue(5);
  EXPECT_EQ(w->pathid->text(), "1");
  EXPECT_EQ(w->HScroll1->value(), 1);
}

// Sends the event straight to the widget, so it is handled before the call returns and x is exact.
// Only x and the held buttons vary.
void Mouse(QWidget* w, QEvent::Type type, int x, Qt::MouseButtons held) {
  QMouseEvent e(type, QPointF(x, 5), w->mapToGlobal(QPointF(x, 5)), Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

TEST_F(PathWindow, DraggingASpeedBoxStepsByTenthsPastTheDeadZone) {
  editor::pathanim::EventPathData* w = Open(kPathEvent);
  // The press at 10 is where the dead zone is measured from. 50 is 40 pixels away, and at 15 twips
  // each that is exactly 600.
  Mouse(w->inispeed, QEvent::MouseButtonPress, 10, Qt::LeftButton);
  Mouse(w->inispeed, QEvent::MouseMove, 50, Qt::LeftButton);  // 600 twips: still inside
  EXPECT_EQ(w->inispeed->text(), "2");
  Mouse(w->inispeed, QEvent::MouseMove, 51, Qt::LeftButton);  // leaves the zone here
  // Counting starts at 51, where the zone was left, not at the press. 30 pixels are 450 twips and
  // add 1.0, so a tenth takes 45 twips, or 3 pixels.
  Mouse(w->inispeed, QEvent::MouseMove, 81, Qt::LeftButton);  // + 450 twips
  EXPECT_EQ(w->inispeed->text(), "3.0");
  EXPECT_EQ(Block(kPathEvent).Get(PDB::InitialSpeed), 3.0f);
  Mouse(w->inispeed, QEvent::MouseButtonRelease, 81, Qt::NoButton);
}

TEST_F(PathWindow, ButtonsDeleteFlipAndTurnTheStoredPath) {
  editor::pathanim::EventPathData* w = Open(kPathEvent);
  w->Command2->click();  // point 0: the base moves onto point 1
  EXPECT_EQ(Block(kPathEvent).Get(PDB::BaseX), 110);
  EXPECT_EQ(Block(kPathEvent).Get(PDB::BaseY), 105);
  // Old point 2 at (20, 0) is measured from the new base: (20 - 10, 0 - 5).
  EXPECT_EQ(PDB::GetPoint(Block(kPathEvent), 1), (PathPoint{1, 0, 10, -5}));
  EXPECT_EQ(w->Label10->text(), "X: 110   Y: 105");
  w->Command7->click();
  // The turn maps (x, y) to (-y, x), so (10, -5) becomes (5, 10).
  EXPECT_EQ(PDB::GetPoint(Block(kPathEvent), 1), (PathPoint{1, 0, 5, 10}));
  w->Command5->click();
  w->Command6->click();
  // The two flips together change both signs, whichever comes first.
  EXPECT_EQ(PDB::GetPoint(Block(kPathEvent), 1), (PathPoint{1, 0, -5, -10}));
  // Each of the four clicks has to make the view redraw at least once.
  EXPECT_GE(refreshes, 4);
}

TEST_F(PathWindow, ReadOnlyEventShowsTheMarkAndKeepsItsBlock) {
  editor::State().gEventInclude[kPathEvent] = -2;
  editor::pathanim::EventPathData* w = Open(kPathEvent);
  EXPECT_FALSE(w->Label9->isHidden());
  EXPECT_FALSE(w->Command1->isEnabled());
  // A copy, because a reference would follow the block and always compare equal.
  const auto before = Block(kPathEvent);
  w->Command5->click();
  w->AddPointFromView(150, 150, 100, 100);
  // The added point is selected in the working copy, while the stored block must not change.
  EXPECT_EQ(w->pathid->text(), "1");
  EXPECT_TRUE(Block(kPathEvent) == before);
}

TEST_F(PathWindow, FirstPointOnAnEmptyEventMakesItAPath) {
  auto& s = editor::State();
  editor::pathanim::EventPathData* w = Open(kEmpty);
  // The first click becomes the base itself. No action was chosen, so the point gets action 1.
  w->AddPointFromView(64, 48, 0, 0);
  ASSERT_EQ(s.gEventKind[kEmpty], 3);
  EXPECT_EQ(s.gEventStatus[kEmpty], 200);
  EXPECT_EQ(Block(kEmpty).Get(PDB::BaseX), 64);
  EXPECT_EQ(Block(kEmpty).Get(PDB::BaseY), 48);
  EXPECT_EQ(PDB::GetPoint(Block(kEmpty), 0).action, 1);
  EXPECT_EQ(w->pathid->text(), "0");
}

TEST_F(PathWindow, NoPointIsAddedPastTheLastAndAFullPathLosesNothing) {
  formats::EventDataBlock b{};
  for (int i = 0; i < 120; ++i) PDB::SetPoint(b, i, PathPoint{1, 0, int16_t(i), 0});
  Put(kEmpty, 3, b);
  editor::pathanim::EventPathData* w = Open(kEmpty);
  // Point 119 selected: the click moves it instead of adding.
  w->sNowPathId() = 119;
  // Only announces what a click would do, and at the last slot that is the notice that nothing
  // more fits.
  w->ShowPendingPoint(3, 4);
  EXPECT_EQ(w->pathid->text(), QStringLiteral("これ以上追加できません。"));
  w->AddPointFromView(7, 9, 0, 0);
  EXPECT_EQ(PDB::GetPoint(Block(kEmpty), 119), (PathPoint{1, 0, 7, 9}));
  // Another point selected: a full path refuses the insertion.
  w->HScroll1->setValue(3);
  ASSERT_EQ(w->sNowPathId(), 3);
  // All 120 slots are taken, so an insertion after point 3 would push point 119 out.
  const auto before = Block(kEmpty);
  w->AddPointFromView(50, 50, 0, 0);
  EXPECT_TRUE(Block(kEmpty) == before);
  EXPECT_EQ(w->sNowPathId(), 3);
  EXPECT_EQ(w->pathid->text(), QStringLiteral("これ以上追加できません。"));
}

TEST_F(PathWindow, PickerOverTheValueBoxWritesTheChosenId) {
  editor::pathanim::EventPathData* w = Open(kPathEvent);
  w->HScroll1->setValue(1);
  emit w->pathaction->activated(9);  // KILL
  // With action 9 a click into the value box opens the list of events.
  QTest::mouseClick(w->pathactionval, Qt::LeftButton);
  ASSERT_TRUE(w->Combo3->isVisibleTo(w));
  ASSERT_EQ(w->Combo3->count(), 2);  // none, and the sleeping particle event
  emit w->Combo3->activated(1);
  EXPECT_FALSE(w->Combo3->isVisibleTo(w));
  // The box shows the number of the chosen event, 5, and not its row, 1.
  EXPECT_EQ(w->pathactionval->text(), "5");
  EXPECT_EQ(PDB::GetPoint(Block(kPathEvent), 1), (PathPoint{9, 5, 10, 5}));
  // The pickers are refilled at a switch, not before.
  editor::State().gListLines[kParticle] = editor::Sjis("□5)renamed");
  EXPECT_EQ(w->Combo3->itemText(1), QStringLiteral("□5)ev5"));
  Open(kPathEvent);
  EXPECT_EQ(w->Combo3->itemText(1), QStringLiteral("□5)renamed"));
}

TEST_F(PathWindow, AssignAndReleaseFollowTheSelectedCharacter) {
  auto& s = editor::State();
  editor::pathanim::EventPathData* w = Open(kPathEvent);
  // The assign button works on the current event, while the protocol call gets its event as an
  // argument, so both are set as a selection would.
  s.gNowEventID = kChar;
  editor::pathanim::PathSelectionProtocol(kChar, true);
  // The character has no path yet: it may be given this one, there is nothing to release, and
  // editing is locked until then.
  EXPECT_TRUE(w->Command3->isEnabled());
  EXPECT_FALSE(w->Command4->isEnabled());
  EXPECT_FALSE(w->pathaction->isEnabled());
  w->Command3->click();
  // The record now names the path's event. The view draws the path from the character, and editing
  // is unlocked.
  EXPECT_EQ(s.gCharRecords[0].Field(CR::cPthEvt), kPathEvent);
  EXPECT_EQ(baseEvt, kChar);
  EXPECT_TRUE(w->pathaction->isEnabled());
  EXPECT_FALSE(w->Command3->isEnabled());
  EXPECT_TRUE(w->Command4->isEnabled());
  w->Command4->click();
  // Releasing writes 0, which takes the base character away and locks editing again.
  EXPECT_EQ(s.gCharRecords[0].Field(CR::cPthEvt), 0);
  EXPECT_EQ(baseEvt, 0);
  EXPECT_FALSE(w->pathaction->isEnabled());
  EXPECT_TRUE(w->Command3->isEnabled());

  // A character with a path shows it, drawn from the character, unlocked.
  s.gCharRecords[0].SetField(CR::cPthEvt, int32_t(kPathEvent));
  // Switches to another event first, so that the check below proves the selection brought the path
  // back.
  Open(kEmpty);
  editor::pathanim::PathSelectionProtocol(kChar, true);
  EXPECT_EQ(w->sEditEvtID(), kPathEvent);
  EXPECT_EQ(baseEvt, kChar);
  EXPECT_TRUE(w->pathaction->isEnabled());
  EXPECT_FALSE(w->Command3->isEnabled());
  EXPECT_TRUE(w->Command4->isEnabled());
  // A copy shows its source's path, locked, without assign or release.
  s.gCharRecords[1].SetField(CR::CopyLink, int32_t(kChar));
  // SetUp made this event kind 11; a copy has to be a character, kind 1. The copy names no path
  // itself, so the one shown comes from the record its link points to.
  s.gEventKind[kDrawing] = 1;
  editor::pathanim::PathSelectionProtocol(kDrawing, true);
  EXPECT_EQ(w->sEditEvtID(), kPathEvent);
  // The path is drawn from the copy itself, not from its source.
  EXPECT_EQ(baseEvt, kDrawing);
  EXPECT_FALSE(w->pathaction->isEnabled());
  EXPECT_FALSE(w->Command3->isEnabled());
  EXPECT_FALSE(w->Command4->isEnabled());
}

TEST_F(PathWindow, PointHitOnTheViewUnlocksAndSelectsIt) {
  auto& s = editor::State();
  editor::pathanim::EventPathData* w = Open(kPathEvent);
  s.gNowEventID = kChar;
  editor::pathanim::PathSelectionProtocol(kChar, true);  // locked, assign on
  w->SelectPointFromView(2);
  EXPECT_EQ(w->pathid->text(), "2");
  EXPECT_EQ(w->xpos->text(), "20");
  // Picking a point means editing the path itself, so the lock goes and the character selected
  // before can no longer be assigned.
  EXPECT_TRUE(w->pathaction->isEnabled());
  EXPECT_FALSE(w->Command3->isEnabled());
  EXPECT_FALSE(w->Command4->isEnabled());
  w->SelectPointFromView(7);  // past the end of the path: nothing
  EXPECT_EQ(w->pathid->text(), "2");
}

TEST_F(PathWindow, AssignChangesNothingOnIncludedOrNonCharacterEvents) {
  auto& s = editor::State();
  editor::pathanim::EventPathData* w = Open(kPathEvent);
  s.gEventInclude[kChar] = -2;
  s.gNowEventID = kChar;
  // Enabled by hand, so that the click reaches the handler and its own check of the event is what
  // refuses.
  w->Command3->setEnabled(true);
  w->Command3->click();
  EXPECT_EQ(s.gCharRecords[0].Field(CR::cPthEvt), 0);
  // Not a character event, so there is no record to write and the base must stay as it was.
  s.gNowEventID = kParticle;
  w->Command3->click();
  EXPECT_EQ(baseEvt, 0);
  // Selecting the path event in the list: unlocked, both buttons off.
  editor::pathanim::PathSelectionProtocol(kPathEvent, true);
  EXPECT_TRUE(w->pathaction->isEnabled());
  EXPECT_FALSE(w->Command3->isEnabled());
  EXPECT_FALSE(w->Command4->isEnabled());
}

// A list line of another kind leaves the lock and the base character as they
// were; a pick on the view (link mode keeps such an event current) locks
// editing and forgets the base character whatever the kind.
TEST_F(PathWindow, OtherKindsLockOnlyWhenPickedOnTheView) {
  editor::pathanim::EventPathData* w = Open(kPathEvent);
  // Set directly on the view, so that any later change must come from the protocol. The flag in
  // the calls below is true for a list line and false for a pick on the view.
  view.setPathDrawBaseEvent(kChar);
  editor::pathanim::PathSelectionProtocol(kParticle, true);
  EXPECT_TRUE(w->pathaction->isEnabled());
  EXPECT_EQ(baseEvt, kChar);
  editor::pathanim::PathSelectionProtocol(kParticle, false);
  EXPECT_FALSE(w->pathaction->isEnabled());
  EXPECT_EQ(baseEvt, 0);
  // Locking does not change which path is shown.
  EXPECT_EQ(w->sEditEvtID(), kPathEvent);
}

TEST_F(PathWindow, HelpKeyAndClosingResetTheWorkingCopy) {
  auto& s = editor::State();
  s.gAppFolder = "/opt/velk";
  editor::pathanim::EventPathData* w = Open(kPathEvent);
  // Sent to a child control, because the help key must work wherever the focus is.
  QTest::keyClick(w->Check1, Qt::Key_F1);
  ASSERT_EQ(services.helpPages.size(), 1);
  EXPECT_TRUE(services.helpPages[0].endsWith("manual_4_18.html#i4-18-a"));
  ASSERT_EQ(services.boxes.size(), 1u);  // the fake viewer fails
  // Taken just before closing, so that earlier redraws do not count.
  const int before = refreshes;
  w->closeByCode();
  EXPECT_GT(refreshes, before);
  // Closing leaves an empty path with an initial speed of 1, so nothing of the last path lingers
  // in the shared record.
  EXPECT_EQ(PDB::GetPoint(editor::pathanim::PathWorkRecord(), 0).action, 0);
  EXPECT_EQ(editor::pathanim::PathWorkRecord().Get(PDB::InitialSpeed), 1.0f);
  EXPECT_EQ(editor::pathanim::PathEditorWindow(), nullptr);
}

TEST_F(PathWindow, CentreAsksTheViewToCentreOnTheBasePoint) {
  editor::pathanim::EventPathData* w = Open(kPathEvent);  // base (100, 100)
  // Changed only in the working record, which shows that centring reads it and not the stored
  // block. The value is also too large for 16 bits, so it must not be narrowed on the way.
  editor::pathanim::PathWorkRecord().Set(PDB::BaseX, -70000);
  w->EventPutCenter();
  EXPECT_EQ(view.centredOn, (std::pair<double, double>{-70000, 100}));
}

// Windows are looked up here by a string, so a changed name would show only at run time.
TEST(PathAnimOpeners, BothWindowsAreRegistered) {
  EXPECT_TRUE(editor::kit::WindowOpeners().count("EventPathData"));
  EXPECT_TRUE(editor::kit::WindowOpeners().count("EventAnimData"));
}

}  // namespace
