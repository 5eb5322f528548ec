/*
 * Drives the particle emitter window through its widgets and checks what it shows, enables and
 * stores. SetUp builds a global state of 30 events with event 9 as the current one, and Open loads
 * and shows a window for it. The tests then click, type or send events, and read the outcome from
 * the widgets or from the block that event 9 points to. OK commits and closes the window, while
 * Ctrl+S and F9 commit and leave it open. The later tests cover layout, captions and tips on the
 * pages that the methods and switches bring up.
 */
#include "editor/particle/forms/event_particle.h"
#include "editor/script/forms/sound_music.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <vector>

#include "editor/kit/window_registry.h"
#include "editor/kit/form_layout.h"
#include "formats/blocks.h"
#include "tests/editor/kit/quoted_texts.h"
#include "tests/editor/kit/window_test_support.h"

namespace {

using editor::particle::EventParticle;
namespace P = formats::ParticleDataBlock;

// The services object belongs to the fixture but is registered globally by pointer. TearDown
// therefore destroys the window first and then clears the pointer, before the members themselves
// go away.
class ParticleWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // The screen size is given in twips, 15 to a pixel, which makes a screen of 1024 x 768 pixels.
    // The placement test depends on these numbers.
    editor::InitModuleGlobals(1024 * 15, 768 * 15);
    editor::kit::SetServices(&services);
    auto& s = editor::State();
    s.ResizeEvents(30);
    s.gEventHeader.total = 30;
    s.gEventInclude.assign(30, -1);
    s.gEventTrailer = formats::EventFileTrailer{10, 20, 630, 470};
    s.gAngleRes = 256;
    editor::ResetKindCounters();
    for (int i = 0; i < 30; ++i)
      s.gListLines[size_t(i)] = editor::Sjis("□") + std::to_string(i) + ")ev" + std::to_string(i);
    // Each kind set here is one that some picker lists. The remaining events, the current event 9
    // included, have kind 0 and must not turn up in the lists.
    s.gEventKind[3] = 1;   // character
    s.gEventKind[4] = 12;  // map chip drawing
    s.gEventKind[8] = 11;  // character drawing
    s.gEventKind[5] = 10;  // script
    s.gEventKind[6] = 3;   // path
    s.gEventKind[7] = 15;  // another emitter
    s.gNowEventID = 9;
  }
  void TearDown() override {
    w.reset();
    editor::kit::SetServices(nullptr);
    editor::ResetUi();
  }
  void Open() {
    // Replaces any window from an earlier Open. The controls are filled by load before show makes
    // them visible.
    w = std::make_unique<editor::particle::EventParticle>(editor::State());
    w->load();
    w->show();
  }
  // Stores `block` as the current event's emitter.
  void StoreEvent(const formats::EventDataBlock& block, int32_t status) {
    auto& s = editor::State();
    // Goes past the window, so a following Open finds an existing emitter instead of a new one.
    s.CommitEvent(9, formats::kKindParticleDraw, status, block);
  }
  // Follows gEventIndex at the time of the call, so after a commit it reads the block just stored.
  const formats::EventDataBlock& Stored() {
    auto& s = editor::State();
    return s.gParticleBlocks[size_t(s.gEventIndex[9])];
  }
  QString T(int n) { return w->Text1[size_t(n)]->text(); }
  // setText emits textChanged, so the rules for changed text run. It sends no key or focus events;
  // tests of those rules send them separately.
  void Type(int n, const QString& t) { w->Text1[size_t(n)]->setText(t); }

  apptest::FakeServices services;
  std::unique_ptr<editor::particle::EventParticle> w;
};

TEST_F(ParticleWindow, UnderALowEventWindowItStaysOnTheScreenWithItsOkInReach) {
  // The emitter window is placed by the form named Form8, whose lower left corner is at (300, 700)
  // here.
  editor::kit::VbForm events(QStringLiteral("Form8"));
  events.setGeometry(300, 400, 400, 300);
  Open();
  QApplication::processEvents();
  // The frame is measured, title bar included. If it were 600 pixels high, the expected top would
  // be min(700, 768 - 600) = 168.
  const QRect f = w->frameGeometry();
  // Pulled up and left as far as needed, never past the top left corner.
  EXPECT_EQ(f.top(), std::max(0, std::min(700, 768 - f.height())));
  EXPECT_EQ(f.left(), std::max(0, std::min(300, 1024 - f.width())));
  // The lower edge of OK has to lie on the screen too, or the window could not be confirmed with
  // the mouse.
  EXPECT_LE(w->Command1->mapToGlobal(QPoint(0, w->Command1->height())).y(), 768);
  // Destroyed here because events is a local and goes away before TearDown runs.
  w.reset();
}

TEST_F(ParticleWindow, NewEmitterShowsDefaultsAndFirstMethods) {
  Open();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("パーティクル描画イベント"));
  EXPECT_EQ(T(0), "100");
  EXPECT_EQ(T(1), "1");
  EXPECT_EQ(T(5), "1.0");
  EXPECT_EQ(T(70), "-");
  EXPECT_EQ(T(16), "255");
  // Box 16 and bar 1 show the same value, so loading the defaults has to set both.
  EXPECT_EQ(w->HScroll[1]->value(), 255);
  EXPECT_EQ(T(53), "100");
  EXPECT_EQ(w->Combo[1]->currentIndex(), 1);
  EXPECT_EQ(w->Combo[2]->currentIndex(), 1);
  EXPECT_EQ(w->Combo[12]->count(), 6);
  EXPECT_EQ(w->Combo[14]->count(), 7);
  EXPECT_EQ(w->Combo[15]->count(), 15);
  EXPECT_TRUE(w->Option1[2]->isChecked());
  EXPECT_EQ(w->Text2->text(), "10");
  EXPECT_EQ(w->TextR[5]->text(), "470");
  // Pickers list their kinds, first line "none".
  EXPECT_EQ(w->Combo[3]->count(), 4);  // none, 3, 4, 8
  EXPECT_EQ(w->Combo[3]->itemText(0), QStringLiteral("□0)指定無し"));
  // None plus the one event of the matching kind: script 5 here, then path 6 and emitter 7 in the
  // next two lists.
  EXPECT_EQ(w->Combo[5]->count(), 2);
  EXPECT_EQ(w->Combo[16]->count(), 2);
  EXPECT_EQ(w->Combo[9]->count(), 2);
  EXPECT_TRUE(w->Command1->isEnabled());
  // The gauge points up, in the lighter colour of a sixteenth.
  EXPECT_NEAR(w->Frame10->angle_line.end.x(), 315, 0.01);
  // Direction 0 ends 300 above the gauge's centre at (315, 315). 0 is a multiple of a sixteenth
  // turn, hence the white line.
  EXPECT_NEAR(w->Frame10->angle_line.end.y(), 15, 0.01);
  EXPECT_EQ(w->Frame10->angle_line.color, QColor(255, 255, 255));
}

TEST_F(ParticleWindow, UnchangedNewEmitterStoresTheNewEventColumn) {
  Open();
  w->Command1->click();
  auto& s = editor::State();
  EXPECT_EQ(s.gEventKind[9], 15);
  EXPECT_EQ(s.gEventStatus[9], 300);
  // The same column the editor stores without a window. Here the values have passed through real
  // widgets, so a box that reformats its default into another number would be noticed.
  std::array<int32_t, 256> want{};
  want[1] = 100, want[3] = 60, want[4] = 1;
  want[20] = want[21] = want[22] = 255;
  want[38] = want[93] = want[121] = want[122] = 100;
  want[43] = want[44] = want[48] = 1;
  want[80] = 10, want[81] = 20, want[82] = 630, want[83] = 470;
  for (int n = 0; n < 256; ++n) EXPECT_EQ(P::Slot(Stored(), n), want[size_t(n)]) << "slot " << n;
}

TEST_F(ParticleWindow, HiddenStatesOpenUnselectedAndSurviveACommit) {
  // Statuses 100 and 200 belong to options 0 and 1. Neither of the two options checked here may
  // light up for them.
  for (int32_t status : {100, 200}) {
    StoreEvent(formats::EventDataBlock{}, status);
    Open();
    EXPECT_FALSE(w->Option1[2]->isChecked());
    EXPECT_FALSE(w->Option1[3]->isChecked());
    // With neither option 2 nor 3 selected, the commit has to keep the status that was loaded and
    // not fall back to the 300 of a new emitter.
    w->Command1->click();
    EXPECT_EQ(editor::State().gEventStatus[9], status);
    w.reset();
  }
}

TEST_F(ParticleWindow, AStoredEmitterRoundTripsThroughTheWindow) {
  // A block made by the editor's own encoder from a busy set of controls.
  editor::particle::ParticleEditor ed(editor::State());
  ed.Load();
  auto& c = ed.controls;
  // SetText and SetScroll keep a box and its bar in step, as typing in the window would. Assigning
  // text1 directly would leave the bar behind.
  c.SetText(0, "250");
  c.SetText(6, "320");
  c.SetText(12, "2.5");
  c.SetText(9, "12");
  c.SetText(24, "1.5");
  c.SetText(25, "-0.25");
  // Event 4 is the map drawing event, entry 2 of the origin list after none and event 3.
  c.SetText(33, "4");
  c.SetText(52, "6");
  c.SetText(70, "3");
  c.SetScroll(2, 40);
  c.SetScroll(8, -30);
  // Method 13 is path movement, so the 6 in box 52 is read as a path. After opening, the path list
  // Combo 16 stands on entry 1 and is shown, while the script list Combo 5 is hidden and stands on
  // none.
  c.combo1 = 13;
  c.combo2 = 16;
  c.combo14 = 2;
  c.check[1] = true;
  c.check[26] = true;
  c.check[16] = true;
  c.gather = 3;
  c.spawnEnd = 7;
  c.option1 = 3;
  c.option3 = 2;
  c.check[5] = true;
  c.rect[2] = "5";  // an own drawing range, not the file's screen
  c.rect[4] = "700";
  // This copy is the reference for the slot by slot comparison after the window has read and
  // written the event.
  const formats::EventDataBlock block = editor::particle::EncodeParticleBlock(c, ed.pickers);
  StoreEvent(block, 400);

  Open();
  EXPECT_EQ(T(0), "250");
  EXPECT_EQ(T(12), "2.5");
  EXPECT_EQ(T(33), "4");
  EXPECT_EQ(T(52), "6");
  EXPECT_EQ(T(70), "3");
  EXPECT_EQ(w->Text2->text(), "5");
  EXPECT_EQ(w->Text4->text(), "700");
  // Frame 8 holds the drawing range and is open because check 5 was stored as set.
  EXPECT_FALSE(w->Frame8->isHidden());
  EXPECT_EQ(w->Combo[1]->currentIndex(), 13);
  EXPECT_EQ(w->Combo[16]->currentIndex(), 1);
  EXPECT_EQ(w->Combo[5]->currentIndex(), 0);
  EXPECT_EQ(w->Combo[3]->currentIndex(), 2);
  EXPECT_TRUE(w->Option1[3]->isChecked());
  EXPECT_FALSE(w->Text1[52]->isHidden());
  EXPECT_FALSE(w->Combo[16]->isHidden());
  EXPECT_TRUE(w->Combo[5]->isHidden());

  auto& s = editor::State();
  const int32_t before = s.KindLastIndex[editor::kSlotParticle];
  w->Command1->click();
  EXPECT_FALSE(w->isLoaded());
  // A commit adds a block and points the event at it, so the last index grows by one and the block
  // stored before stays as it was.
  EXPECT_EQ(s.KindLastIndex[editor::kSlotParticle], before + 1);
  EXPECT_EQ(s.gEventStatus[9], 400);
  // The full block is compared, so a control that is not filled on opening, or not read on OK,
  // shows up as a differing slot.
  for (int n = 0; n < 256; ++n) EXPECT_EQ(P::Slot(Stored(), n), P::Slot(block, n)) << "slot " << n;
}

TEST_F(ParticleWindow, IncludedEventIsViewOnlyButKeysStillCommit) {
  // A value other than -1 marks the event as included, which disables OK. Enter works by pressing
  // OK, so it does nothing either.
  editor::State().gEventInclude[9] = 2;
  Open();
  EXPECT_FALSE(w->Command1->isEnabled());
  QTest::keyClick(w.get(), Qt::Key_Return);
  EXPECT_TRUE(w->isLoaded());
  EXPECT_EQ(editor::State().gEventKind[9], 0);

  // Without the event file window and tool bar, Ctrl+S and F9 do nothing.
  QTest::keyClick(w->Text1[0], Qt::Key_S, Qt::ControlModifier);
  QTest::keyClick(w->Text1[0], Qt::Key_F9);
  EXPECT_EQ(editor::State().gEventKind[9], 0);

  // A form registered under the name Form8 counts as the event file window, which is what Ctrl+S
  // looks for. Its save is made to fail first.
  apptest::SavingForm form8(editor::kit::SavedFile::kEventFile, QStringLiteral("Form8"));
  form8.result = false;
  Type(0, "77");
  QTest::keyClick(w->Text1[0], Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(form8.saves, 1);
  // The event reaches the state before the file is written, so the failed save still leaves the
  // new value 77 in place.
  EXPECT_EQ(editor::State().gEventKind[9], 15);
  EXPECT_EQ(P::Slot(Stored(), 1), 77);
  EXPECT_EQ(services.takeBoxes(), QStringList{QStringLiteral("イベントファイルの上書き保存に失敗しました。")});
  EXPECT_TRUE(w->isLoaded());
  QTest::keyClick(w->Text1[0], Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(editor::State().KindLastIndex[editor::kSlotParticle], 1);  // two blocks, 0 and 1

  // With the tool bar loaded, Ctrl+F9 commits as F9 does; the window stays.
  editor::kit::VbForm form1(QStringLiteral("Form1"));
  Type(0, "12");
  QTest::keyClick(w->Text1[0], Qt::Key_F9, Qt::ControlModifier);
  EXPECT_EQ(editor::State().KindLastIndex[editor::kSlotParticle], 2);
  EXPECT_EQ(P::Slot(Stored(), 1), 12);
  EXPECT_TRUE(w->isLoaded());
}

// The window's only command button is OK: Enter presses it wherever the
// focus is, once.
TEST_F(ParticleWindow, EnterFromAnyControlCommitsOnce) {
  // The control is picked by a function of the window, not stored as a pointer, because each case
  // opens a new window.
  struct Case {
    const char* what;
    std::function<QWidget*(EventParticle&)> focus;
  } cases[] = {
      {"a number box", [](EventParticle& p) -> QWidget* { return p.Text1[0]; }},
      {"a list", [](EventParticle& p) -> QWidget* { return p.Combo1; }},
      {"a check box", [](EventParticle& p) -> QWidget* { return p.Check1; }},
      {"a scroll bar", [](EventParticle& p) -> QWidget* { return p.HScroll1; }},
      {"the page tabs", [](EventParticle& p) -> QWidget* { return p.SSTab1->tabBar(); }},
      {"OK itself", [](EventParticle& p) -> QWidget* { return p.Command1; }},
  };
  auto& s = editor::State();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Open();
    w->activateWindow();
    // Keyboard focus exists only in an active window, so the test waits for activation before
    // setting it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QWidget* target = c.focus(*w);
    target->setFocus(Qt::TabFocusReason);
    // If the focus had landed elsewhere, the key press would test a different control than the one
    // named by the case.
    ASSERT_EQ(QApplication::focusWidget(), target);
    const int32_t before = s.KindLastIndex[editor::kSlotParticle];
    QTest::keyClick(target, Qt::Key_Return);
    EXPECT_FALSE(w->isLoaded());
    // Exactly one more block: none would mean that the control swallowed Enter, two that both the
    // control and the window acted on it.
    EXPECT_EQ(s.KindLastIndex[editor::kSlotParticle], before + 1);
    EXPECT_EQ(s.gEventKind[9], formats::kKindParticleDraw);
    w.reset();
  }
}

TEST_F(ParticleWindow, F1OpensTheManualPage) {
  // The expected help address starts with this folder.
  editor::State().gAppFolder = "/opt/velk";
  Open();
  QTest::keyClick(w->Text1[3], Qt::Key_F1);
  ASSERT_EQ(services.helpPages.size(), 1);
  EXPECT_EQ(services.helpPages[0], QStringLiteral("/opt/velk/velkeman.chm::/_RESOURCE/manual_4_17.html#i4-17"));
  EXPECT_EQ(services.takeBoxes(), QStringList{QStringLiteral("ヘルプファイルが開けませんでした｡ ")});
}

TEST_F(ParticleWindow, MoveMethodPages) {
  Open();
  // Method 11 opens Combo 6 and disables or hides the total count, the list Combo 9, Frame 4 and
  // the gauge line. Method 7 follows directly to show that a change of method also undoes what the
  // previous one did.
  w->Combo[1]->setCurrentIndex(11);
  EXPECT_FALSE(w->Text1[0]->isEnabled());
  EXPECT_FALSE(w->Combo[9]->isEnabled());
  EXPECT_TRUE(w->Frame[4]->isHidden());
  EXPECT_FALSE(w->Frame10->angle_line.visible);
  EXPECT_FALSE(w->Combo[6]->isHidden());
  w->Combo[1]->setCurrentIndex(7);
  EXPECT_TRUE(w->Text1[0]->isEnabled());
  EXPECT_FALSE(w->Frame[4]->isHidden());
  // Method 7 shows the range lines of the gauge and the gathering controls: Combo 4 and, of the
  // two force boxes, only 15.
  EXPECT_TRUE(w->Frame10->angle_r1.visible);
  EXPECT_FALSE(w->Combo[4]->isHidden());
  EXPECT_FALSE(w->Text1[15]->isHidden());  // the vertical force for X gathering
  EXPECT_TRUE(w->Text1[14]->isHidden());
  EXPECT_TRUE(w->Combo[6]->isHidden());

  // Path movement wakes a zero initial speed, and only a zero one.
  Type(12, "0.0");
  w->Combo[1]->setCurrentIndex(13);
  EXPECT_EQ(T(12), "1.0");
  w->Combo[1]->setCurrentIndex(12);
  Type(12, "2");
  w->Combo[1]->setCurrentIndex(13);
  EXPECT_EQ(T(12), "2");

  // Picking the method already selected runs the page again.
  Type(12, "0");
  // setCurrentIndex with the current index emits nothing, so the signals of a user opening the
  // list and picking the same entry are emitted by hand.
  emit w->Combo1->dropDown();
  emit w->Combo1->activated(13);
  EXPECT_EQ(T(12), "1.0");
}

TEST_F(ParticleWindow, MapCollisionGroupNeedsMapMethodAndMapOrigin) {
  Open();
  // Method 3 needs a map drawing event as origin. None is chosen yet, so a note is shown and the
  // collision group stays closed.
  w->Combo[1]->setCurrentIndex(3);
  EXPECT_FALSE(w->lblInfo->text().isEmpty());
  EXPECT_TRUE(w->Frame[9]->isHidden());
  // The character drawing event is offered in the origin list too, but its kind does not open the
  // group.
  w->Combo[3]->setCurrentIndex(3);  // event 8, kind 11
  EXPECT_EQ(T(33), "8");
  EXPECT_TRUE(w->Frame[9]->isHidden());
  w->Combo[3]->setCurrentIndex(2);  // event 4, map chip drawing
  EXPECT_EQ(T(33), "4");
  EXPECT_FALSE(w->Frame[9]->isHidden());
  EXPECT_TRUE(w->Text1[45]->isEnabled());
  // The origin is still event 4. Method 2 does not use map collision, so the group closes all the
  // same.
  w->Combo[1]->setCurrentIndex(2);
  EXPECT_TRUE(w->Frame[9]->isHidden());
  EXPECT_FALSE(w->Text1[64]->isEnabled());
  // Typing an origin ID does not move the picker or the group.
  w->Combo[1]->setCurrentIndex(6);
  EXPECT_FALSE(w->Frame[9]->isHidden());
  Type(33, "3");
  EXPECT_EQ(w->Combo[3]->currentIndex(), 2);
  EXPECT_FALSE(w->Frame[9]->isHidden());
}

TEST_F(ParticleWindow, OnlyTheSpawnedTogetherPickerRefusesTheOwnEvent) {
  // Giving event 9 the particle kind makes the lists none, 7 and 9, so entry 2 is the event's own.
  editor::State().gEventKind[9] = 15;  // listed in the particle pickers too
  Open();
  ASSERT_EQ(w->Combo9->count(), 3);
  w->Combo9->setCurrentIndex(2);
  // The messages are taken out here, so the empty check after the loop covers only what the other
  // three lists did.
  EXPECT_EQ(services.takeBoxes(), QStringList{QStringLiteral("自イベントは選択できません。")});
  EXPECT_EQ(w->Combo9->currentIndex(), 0);
  for (int k : {10, 11, 13}) {
    w->Combo[size_t(k)]->setCurrentIndex(2);
    EXPECT_EQ(w->Combo[size_t(k)]->currentIndex(), 2) << k;
  }
  EXPECT_TRUE(services.takeBoxes().isEmpty());
  w->Combo9->setCurrentIndex(1);  // another emitter
  EXPECT_EQ(w->Combo9->currentIndex(), 1);
  // The tip repeats the chosen entry, so it has to follow each new choice.
  EXPECT_EQ(w->Combo9->toolTip(), w->Combo9->itemText(1));
}

TEST_F(ParticleWindow, DrawMethodPagesAndColourRows) {
  Open();
  // Methods 16 and 17 show box 53 in the place where colour box 16 otherwise stands. They differ
  // in Combo 14, which 16 shows and 17 hides.
  w->Combo[2]->setCurrentIndex(17);
  EXPECT_FALSE(w->Combo[7]->isHidden());
  EXPECT_TRUE(w->Combo[14]->isHidden());
  EXPECT_FALSE(w->Text1[53]->isHidden());
  EXPECT_TRUE(w->Text1[16]->isHidden());
  EXPECT_FALSE(w->Check[26]->isHidden());
  EXPECT_TRUE(w->Shape1->isHidden());
  w->Combo[2]->setCurrentIndex(16);
  EXPECT_FALSE(w->Combo[14]->isHidden());
  EXPECT_FALSE(w->Combo[15]->isHidden());

  // Right click toggles the rows; swatches follow Check26 either way.
  QTest::mouseClick(w->Check[26], Qt::RightButton);
  EXPECT_FALSE(w->Text1[16]->isHidden());
  EXPECT_TRUE(w->Text1[53]->isHidden());
  EXPECT_TRUE(w->Shape1->isHidden());
  EXPECT_FALSE(w->Check[26]->isChecked());
  w->Check[26]->setChecked(true);
  EXPECT_FALSE(w->Shape2->isHidden());
  // Back on the other row the swatch stays, because it depends on Check 26 and not on the row in
  // view.
  QTest::mouseClick(w->Check[26], Qt::RightButton);
  EXPECT_TRUE(w->Text1[16]->isHidden());
  EXPECT_FALSE(w->Shape1->isHidden());

  // Method 11 has no Check 26, so it shows the colour boxes and the swatch whatever the earlier
  // right clicks and ticks left behind.
  w->Combo[2]->setCurrentIndex(11);
  EXPECT_FALSE(w->Text1[31]->isHidden());
  EXPECT_TRUE(w->Check[26]->isHidden());
  EXPECT_FALSE(w->Text1[16]->isHidden());
  EXPECT_FALSE(w->Shape1->isHidden());
  EXPECT_TRUE(w->Text1[19]->isHidden());
}

TEST_F(ParticleWindow, CircularRangeAndScreenRectangle) {
  Open();
  EXPECT_FALSE(w->Text1[47]->isEnabled());
  // The circular range reuses the captions of the X and Y range for outer and inner diameter. It
  // swaps box 8 for box 41 and enables the position direction in box 47 along with its dot on the
  // gauge.
  w->Check[1]->setChecked(true);
  EXPECT_EQ(w->Label[12]->text(), QStringLiteral("外径："));
  EXPECT_FALSE(w->Text1[41]->isHidden());
  EXPECT_TRUE(w->Text1[8]->isHidden());
  EXPECT_TRUE(w->Text1[47]->isEnabled());
  EXPECT_TRUE(w->Frame10->angle_pos.visible);
  // Clearing the check has to restore the Y range caption and disable Check 2 again.
  w->Check[1]->setChecked(false);
  EXPECT_EQ(w->Label[13]->text(), QStringLiteral("Ｙ範囲(+-)："));
  EXPECT_FALSE(w->Check[2]->isEnabled());
  EXPECT_TRUE(w->Frame[8]->isHidden());
  // Frame 8, the screen rectangle, depends on Check 5 alone and not on the circular range.
  w->Check[5]->setChecked(true);
  EXPECT_FALSE(w->Frame[8]->isHidden());
}

TEST_F(ParticleWindow, DirectionBoxFollowsWhateverActedLast) {
  Open();
  // Check 7 makes particles head for the initial position, which leaves no direction to type, so
  // box 10 is disabled.
  w->Check[7]->setChecked(true);
  EXPECT_FALSE(w->Text1[10]->isEnabled());
  w->Combo[8]->setCurrentIndex(1);
  EXPECT_FALSE(w->Text1[10]->isEnabled());
  // Check 7 is still set, yet box 10 is enabled: each handler sets the box for its own control and
  // does not look at the other. Combining the two conditions would change this.
  w->Combo[8]->setCurrentIndex(0);
  EXPECT_TRUE(w->Text1[10]->isEnabled());
  EXPECT_TRUE(w->Frame10->angle_line.visible);
}

TEST_F(ParticleWindow, BoxesRewriteTheirInputAndKeepScrollBarsInStep) {
  Open();
  // The corrected text appears at once, without leaving the box. Boxes 16, 53 and 60 stop at their
  // limits, while box 45 drops to 0.
  const struct {
    int box;
    const char* typed;
    const char* shown;
  } cases[] = {
      {0, "-", "0"}, {45, "300", "0"}, {53, "-150", "-100"}, {60, "500", "400"}, {16, "300", "255"},
  };
  for (const auto& c : cases) {
    Type(c.box, QString::fromUtf8(c.typed));
    EXPECT_EQ(T(c.box), QString::fromUtf8(c.shown)) << c.box;
  }
  // Bars 1, 7 and 9 belong to boxes 16, 53 and 60 and must hold the corrected numbers, not the
  // typed ones.
  EXPECT_EQ(w->HScroll[1]->value(), 255);
  EXPECT_EQ(w->HScroll[7]->value(), -100);
  EXPECT_EQ(w->HScroll[9]->value(), 400);

  // Box 16 still holds 255 from the last case, so green 0 and blue 64 make the colour (255, 0,
  // 64).
  Type(17, "0");
  Type(18, "64");
  EXPECT_EQ(w->Shape1->property("colour").value<QColor>(), QColor(255, 0, 64));
  // The other direction: moving the bar writes box 17, and that repaints the swatch.
  w->HScroll[2]->setValue(12);
  EXPECT_EQ(T(17), "12");
  EXPECT_EQ(w->Shape1->property("colour").value<QColor>(), QColor(255, 12, 64));

  // Up lowers, Down raises, in locked boxes too; never in 33 and 52.
  QTest::keyClick(w->Text1[16], Qt::Key_Up);
  EXPECT_EQ(T(16), "254");
  EXPECT_EQ(w->HScroll[1]->value(), 254);
  QTest::keyClick(w->Text1[5], Qt::Key_Down);
  // One step up from the initial 1.0, written without a decimal part.
  EXPECT_EQ(T(5), "2");
  QTest::keyClick(w->Text1[33], Qt::Key_Down);
  EXPECT_EQ(T(33), "0");

  // Leaving the count boxes at 0 makes them 1; other boxes tidy their number.
  auto leave = [](QWidget* box) {
    // The event is sent straight to the box, so the lost focus rule runs without the real focus
    // having to move.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(box, &out);
  };
  Type(0, "0");
  leave(w->Text1[0]);
  EXPECT_EQ(T(0), "1");
  Type(3, "1.50");
  leave(w->Text1[3]);
  EXPECT_EQ(T(3), "1.5");
  // Of the range boxes, 2 refuses a negative value on leaving and 4 keeps it.
  w->TextR[2]->setText("-5");
  leave(w->TextR[2]);
  EXPECT_EQ(w->TextR[2]->text(), "0");
  w->TextR[4]->setText("-5");
  leave(w->TextR[4]);
  EXPECT_EQ(w->TextR[4]->text(), "-5");
}

TEST_F(ParticleWindow, DraggingPastTheDeadZoneAdjusts) {
  Open();
  auto* box = w->Text1[16];
  Type(16, "100");
  // The press sets the anchor at x = 5, from which the dead zone is measured.
  QTest::mousePress(box, Qt::LeftButton, {}, QPoint(5, 5));
  // The moves are built by hand and carry the left button in their buttons argument, as moves
  // during a drag do.
  QMouseEvent near(QEvent::MouseMove, QPointF(40, 5), box->mapToGlobal(QPointF(40, 5)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(box, &near);  // 525 twips: still inside
  EXPECT_EQ(T(16), "100");
  QMouseEvent out(QEvent::MouseMove, QPointF(46, 5), box->mapToGlobal(QPointF(46, 5)), Qt::NoButton,
                  Qt::LeftButton, Qt::NoModifier);
  // 41 pixels, 615 twips, are outside the zone. The value must not jump by that distance: this
  // move only sets a new anchor at x = 46.
  QApplication::sendEvent(box, &out);  // leaves the zone: the anchor moves here
  EXPECT_EQ(T(16), "100");
  QMouseEvent far(QEvent::MouseMove, QPointF(46 + 30, 5), box->mapToGlobal(QPointF(76, 5)), Qt::NoButton,
                  Qt::LeftButton, Qt::NoModifier);
  // 30 pixels are 450 twips at 15 each, and ten steps for 450 twips makes 45 twips a step.
  QApplication::sendEvent(box, &far);  // 450 twips: +10
  EXPECT_EQ(T(16), "110");
  EXPECT_EQ(w->HScroll[1]->value(), 110);
  QMouseEvent huge(QEvent::MouseMove, QPointF(2000, 5), box->mapToGlobal(QPointF(2000, 5)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  // A long drag stops at the box's upper limit.
  QApplication::sendEvent(box, &huge);
  EXPECT_EQ(T(16), "255");
}

TEST_F(ParticleWindow, SoundBoxPicksThroughTheSoundDialog) {
  auto& s = editor::State();
  s.gNowScene = 1;
  // The five sounds get the IDs 0 to 4 in this order. The dialog lists an empty entry before them,
  // so ID 3 is entry 4.
  for (int i = 0; i < 5; ++i) s.gSceneRows.push_back({1, 200, ".\\s" + std::to_string(i) + ".wav", 0});
  Open();
  // Clicking the box leaves the dialog open and returns, so the test can go on to operate it. The
  // cast gives null if no dialog of this type came up.
  auto dialog = [&] {
    QTest::mouseClick(w->Text1[70], Qt::LeftButton);
    return qobject_cast<editor::script::SoundMusic*>(w->soundDialog.data());
  };
  // "-" opens on the empty entry; the fourth sound (ID 3) is taken.
  auto* d = dialog();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->Combo1->currentIndex(), 0);
  d->Combo1->setCurrentIndex(4);
  d->Command2_Click();
  EXPECT_EQ(T(70), "3");
  // The stored sound is preselected; closing without OK keeps it.
  d = dialog();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->Combo1->currentIndex(), 4);
  d->close();
  // Lets the closing of the dialog be handled before the box is read.
  QApplication::processEvents();
  EXPECT_EQ(T(70), "3");
  // Clearing the box is the same as choosing no sound, so it shows "-" at once.
  Type(70, "");
  EXPECT_EQ(T(70), "-");
}

TEST_F(ParticleWindow, SoundBoxOpensTheSoundCheckDialogInSoundOnlyMode) {
  Open();
  // The state has no sounds in this test, so ID 3 is not in the list. Closing the dialog must
  // still leave it in the box.
  Type(70, "3");
  QTest::mouseClick(w->Text1[70], Qt::LeftButton);
  auto* d = qobject_cast<editor::script::SoundMusic*>(w->soundDialog.data());
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->SelectOnlySound);
  d->close();  // closed without OK: the box keeps its text
  QApplication::processEvents();
  EXPECT_EQ(T(70), "3");

  QTest::mouseClick(w->Text1[70], Qt::LeftButton);
  d = qobject_cast<editor::script::SoundMusic*>(w->soundDialog.data());
  ASSERT_TRUE(d);
  // Unlike closing, OK on the empty entry replaces the 3.
  d->Combo1->setCurrentIndex(0);  // the empty entry
  d->Command2_Click();
  EXPECT_EQ(T(70), "-");
}

TEST_F(ParticleWindow, GaugeAndIdTipFollowTheBoxes) {
  // Set before Open, so that the captions are made for 4096 steps.
  editor::State().gAngleRes = 4096;
  Open();
  EXPECT_EQ(w->Label[14]->text(), QStringLiteral("■移動方向(4096)："));
  Type(10, "1024");
  // 1024 of 4096 is a quarter turn, which points right: 315 + 300 = 615.
  EXPECT_NEAR(w->Frame10->angle_line.end.x(), 615, 0.01);
  EXPECT_NEAR(w->Frame10->angle_line.end.y(), 315, 0.01);
  EXPECT_EQ(w->Frame10->angle_line.color, QColor(255, 255, 255));
  Type(10, "1025");
  // A sixteenth of 4096 is 256 steps; 1025 is not a multiple of it, so the line turns grey.
  EXPECT_EQ(w->Frame10->angle_line.color, QColor(192, 192, 192));
  Type(11, "256");
  // The range line follows the same rule in its own colours: 256 is one sixteenth, so it gets the
  // light one.
  EXPECT_EQ(w->Frame10->angle_r1.color, QColor(192, 192, 255));
  Type(47, "2048");
  // A half turn puts the dot at the bottom. The top left corner of its box moves 240 around 285,
  // from 45 at the top to 525 here.
  EXPECT_NEAR(w->Frame10->angle_pos.topLeft.y(), 525, 0.01);

  // The events are numbered 0 to 29, so 30 is the first ID outside.
  Type(52, "30");
  EXPECT_EQ(w->Text1[52]->toolTip(), QStringLiteral("範囲外のイベントを参照しています！"));
  Type(52, "0");
  EXPECT_EQ(w->Text1[52]->toolTip(), QStringLiteral("□0) (イベント未指定)"));
  w->Combo[1]->setCurrentIndex(12);
  // Entry 1 of the script list is event 5. Picking it writes the ID into box 52, and the tip
  // follows from there.
  w->Combo[5]->setCurrentIndex(1);
  EXPECT_EQ(T(52), "5");
  EXPECT_EQ(w->Text1[52]->toolTip(), QStringLiteral("□5)ev5"));
}

TEST_F(ParticleWindow, OpenerIsRegisteredAndModal) {
  auto& openers = editor::kit::WindowOpeners();
  ASSERT_TRUE(openers.count("EventParticle"));
  // The opener's form is watched through a QPointer, which turns null when the form is deleted and
  // so proves the deletion at the end.
  QPointer<editor::kit::VbForm> f = openers["EventParticle"](nullptr);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->objectName(), "EventParticle");
  EXPECT_EQ(f->windowModality(), Qt::ApplicationModal);
  EXPECT_TRUE(editor::kit::IsFormLoaded("EventParticle"));
  f->close();  // the close box: nothing committed
  QApplication::processEvents();
  EXPECT_EQ(editor::State().gEventKind[9], 0);
  // Deletion through deleteLater is not carried out by processEvents here, because no event loop
  // is running; the pending deletions have to be sent explicitly.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(f);
}

// Each box stands right of the caption that names it, on the caption's row.
TEST_F(ParticleWindow, EveryBoxIsCaptionedAsItsSlotAndRowsKeepTheirOrder) {
  Open();
  w->Combo[1]->setCurrentIndex(2);  // gravity: the per-particle group shows its forces
  const struct {
    int label;
    const char* caption;
    // -1 marks a caption that belongs to a list, so only its text is checked.
    int box;
  } captions[] = {
      {33, "縦重力（- 上 +下）：", 29}, {34, "横重力（- 左 +右）：", 30}, {16, "■移動量：", 12},
      {58, "加算値：", 51},             {17, "移動量範囲(+-)：", 13},   {61, "生成数：            引継：", 35},
      {59, "対象指定：", -1},           {73, "♪効果音：", 70},         {60, "同時生成：", -1},
  };
  for (const auto& c : captions) {
    SCOPED_TRACE(c.caption);
    QLabel* l = w->Label[size_t(c.label)];
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->text(), QString::fromUtf8(c.caption));
    if (c.box < 0) continue;
    QWidget* b = w->Text1[size_t(c.box)];
    // With a common parent, the x and y of box and caption can be compared directly.
    EXPECT_EQ(b->parentWidget(), l->parentWidget());
    EXPECT_GT(b->x(), l->x());
    // Box and caption differ in height, so their centres are compared, with up to two pixels of
    // difference allowed.
    EXPECT_LT(std::abs(b->geometry().center().y() - l->geometry().center().y()), 3);
  }
  const struct {
    int check;
    const char* caption;
  } checks[] = {{3, "即更新"}, {9, "拡大時滑らかに"}, {12, "補"}, {14, "初回から"}, {27, "位置情報として利用"}};
  for (const auto& c : checks) EXPECT_EQ(w->Check[size_t(c.check)]->text(), QString::fromUtf8(c.caption));
  // The speed row: ■移動量 then 加算値 on one row, 移動量範囲(+-) below.
  QWidget* speed = w->Text1[12];
  QWidget* add = w->Text1[51];
  QWidget* range = w->Text1[13];
  EXPECT_EQ(speed->y(), add->y());
  EXPECT_LT(speed->x(), add->x());
  EXPECT_GT(range->y(), speed->y());
  EXPECT_LT(w->width(), 1024);
  EXPECT_EQ(w->height(), 575);
}

// Where a control draws, in window coordinates: a label only its caption's
// extent (its boxes may stand in the caption's blanks or after it).
QRect Drawn(const QWidget* c, const QWidget* window) {
  QRect r(c->mapTo(window, QPoint(0, 0)), c->size());
  // A label that wraps keeps its full rectangle, since the width of its text as one line says
  // nothing about the area it fills.
  if (auto* l = qobject_cast<const QLabel*>(c); l && !l->wordWrap()) {
    const QFontMetrics fm(l->font());
    r.setWidth(std::min(r.width(), fm.horizontalAdvance(l->text())));
  }
  return r;
}

// Tells whether box stands in one of the gaps that a caption leaves between its words for such
// boxes. The gaps are tried in order until CaptionBlank returns a null rectangle, which ends the
// loop. Something that is not a label has no gaps.
bool InABlankOf(const QWidget* box, const QWidget* caption, const QWidget* window) {
  auto* l = qobject_cast<const QLabel*>(caption);
  if (!l || !l->parentWidget()) return false;
  const QRect r(box->mapTo(window, QPoint(0, 0)), box->size());
  for (int n = 0;; ++n) {
    QRect blank = editor::kit::CaptionBlank(l, n);
    if (blank.isNull()) return false;
    // The gap is given in the coordinates of the label's parent, so it is mapped from there and
    // not from the label.
    blank.moveTopLeft(l->parentWidget()->mapTo(window, blank.topLeft()));
    // A little slack is allowed around the gap. The box may run past the right end of it, but must
    // not start more than 2 pixels left of it, where it would cover the words before.
    if (blank.adjusted(-2, -4, 2, 4).intersects(r) && r.left() >= blank.left() - 2) return true;
  }
}

// The window keeps its 745 x 575 pixels (11175 x 8625 twips) on every page
// the methods and switches open: whatever is shown lies inside the window,
// shows its caption whole and stands clear of everything else shown.
TEST_F(ParticleWindow, EveryPageFitsTheWindowWithNothingOverlapping) {
  // A selection of combinations, not the full product: move methods 0 and 2 to 13 come up once
  // each, mixed with several draw methods, both switches and both angle resolutions.
  const struct {
    int move, draw;
    bool circular, screenRange;
    int angleRes;
  } pages[] = {
      {0, 0, false, false, 256},  {2, 11, false, true, 256},  {3, 16, true, false, 256},
      {4, 18, true, true, 4096},  {5, 17, false, false, 256}, {6, 27, false, true, 4096},
      {7, 19, false, false, 256}, {8, 0, true, false, 256},   {9, 16, false, true, 256},
      {10, 18, false, false, 256}, {11, 0, false, false, 256}, {12, 16, true, true, 256},
      {13, 11, false, false, 4096},
  };
  for (const auto& p : pages) {
    SCOPED_TRACE(::testing::Message() << "move " << p.move << ", draw " << p.draw << ", circular " << p.circular
                                      << ", screen range " << p.screenRange << ", steps " << p.angleRes);
    editor::State().gAngleRes = p.angleRes;
    Open();
    EXPECT_EQ(w->size(), QSize(745, 575));
    w->Combo[1]->setCurrentIndex(p.move);
    if (p.move == 3 || p.move == 6) w->Combo[3]->setCurrentIndex(2);  // a map origin opens the collision group
    w->Combo[2]->setCurrentIndex(p.draw);
    w->Check[1]->setChecked(p.circular);
    w->Check[5]->setChecked(p.screenRange);
    if (p.move == 3 || p.move == 6) {
      // Without this check the overlap test could pass simply because the collision group never
      // opened.
      ASSERT_FALSE(w->Frame[9]->isHidden());
    }
    for (int tab = 0; tab < w->SSTab1->count(); ++tab) {
      // Only the controls of the current page count as visible, so each tab has to be brought to
      // the front.
      w->SSTab1->setCurrentIndex(tab);
      std::vector<QWidget*> shown;
      for (QWidget* c : w->findChildren<QWidget*>()) {
        // Selects controls by the start of their object name. Group frames other than Frame10 are
        // left out, because they overlap their own contents by design.
        static const char* const kinds[] = {"Text", "Combo", "Check", "Option", "HScroll", "Label",
                                            "Shape", "Frame10", "Command", "lblInfo"};
        const QString name = c->objectName();
        if (!c->isVisibleTo(w.get()) || !std::any_of(std::begin(kinds), std::end(kinds), [&](const char* k) {
              return name.startsWith(QLatin1String(k));
            }))
          continue;
        // An empty label draws nothing and may lie under other controls.
        if (auto* l = qobject_cast<QLabel*>(c); l && l->text().isEmpty()) continue;
        shown.push_back(c);
        const QRect r(c->mapTo(w.get(), QPoint(0, 0)), c->size());
        EXPECT_TRUE(w->rect().contains(r)) << name.toStdString() << " leaves the window";
        // A child is clipped to its parent, so a control can lie inside the window and still be
        // cut off by its group.
        EXPECT_TRUE(c->parentWidget()->rect().contains(c->geometry())) << name.toStdString() << " leaves its group";
        EXPECT_TRUE(editor::kit::CaptionFits(c)) << name.toStdString() << " is cut";
      }
      // Starting j after i compares each pair once and no control with itself.
      for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j) {
          QWidget* a = shown[i];
          QWidget* b = shown[j];
          // A box in the gap of a caption overlaps the label's rectangle on purpose. Either of the
          // two may be the label, so both orders are tried.
          if (Drawn(a, w.get()).intersects(Drawn(b, w.get())) && !InABlankOf(a, b, w.get()) &&
              !InABlankOf(b, a, w.get()))
            ADD_FAILURE() << a->objectName().toStdString() << " overlaps " << b->objectName().toStdString()
                          << " on tab " << tab;
        }
    }
    w.reset();
  }
}

}  // namespace

namespace {

// With the editor's own face, every box a move method shows stands inside
// its panel, the upper bounds after "～" included.
TEST_F(ParticleWindow, EveryMethodsBoxesStayInsideTheirPanels) {
  // The font belongs to the application and would carry over into later tests, so it is kept here
  // and put back at the end.
  const QFont before = QApplication::font();
  editor::kit::UseFormFontForApplication();
  Open();
  for (int method = 0; method < w->Combo[1]->count(); ++method) {
    w->Combo[1]->setCurrentIndex(method);
    QApplication::processEvents();
    for (QLineEdit* box : w->findChildren<QLineEdit*>()) {
      auto* panel = qobject_cast<QGroupBox*>(box->parentWidget());
      // Only boxes placed directly in a group box are measured, and only those the current method
      // shows.
      if (!panel || !box->isVisibleTo(w.get())) continue;
      SCOPED_TRACE(method);
      // One pixel on the left and right is kept free for the panel's border.
      const QRect inside = panel->rect().adjusted(1, 0, -1, 0);
      EXPECT_TRUE(inside.contains(box->geometry()))
          << box->objectName().toStdString() << " in " << panel->objectName().toStdString() << ": x "
          << box->x() << "-" << box->geometry().right() << " of " << panel->width();
    }
  }
  // The window goes first, so it is not laid out again when the font changes back.
  w.reset();
  QApplication::setFont(before);
}

}  // namespace

namespace {

using apptest::Said;

// Every caption and tip the window is designed with, as the author reads it.
TEST_F(ParticleWindow, EveryDesignedCaptionAndTipIsOnItsControl) {
  Open();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("パーティクル描画イベント"));
  // Controls are found by object name, with members of a control array written as name and index,
  // such as Text1_71. The runs of blanks in the captions are part of the design, because boxes
  // stand in them, and must be kept exactly.
  apptest::ExpectQuotedTexts(
      w.get(),
      {
          // Top row, state and repeat.
          {"Label37", Said::kCaption, "原点同期イベント：　　 　　　　 ＜選択："},
          {"Check4", Said::kCaption, "描画後に計算"},
          {"Label8", Said::kCaption, "移動計算方法："},
          {"Command1", Said::kCaption, "OK"},
          {"Frame2", Said::kCaption, "初期状態フラグ"},
          {"Option1_0", Said::kCaption, "velkIS_DEAD"},
          {"Option1_1", Said::kCaption, "velkIS_DATA"},
          {"Option1_2", Said::kCaption, "SLEEP"},
          {"Option1_3", Said::kCaption, "ACTIVE"},
          {"Frame4", Said::kCaption, "生成のリピート"},
          {"Option2_0", Said::kCaption, "生成し続ける"},
          {"Option2_1", Said::kCaption, "１フレームのみ"},
          // Left column.
          {"Label1", Said::kCaption, "パーティクル総数："},
          {"Label2", Said::kCaption, "履歴数："},
          {"Label4", Said::kCaption, "生存時間（フレーム）：　　　　　　　+"},
          {"Text1_71", Said::kTip, "生存時間に追加する延命時間の最大値"},
          {"Label5", Said::kCaption, "■フレーム毎生成数："},
          {"Label6", Said::kCaption, "フレームスキップ："},
          {"Label7", Said::kCaption, "⊿タイム：              　　　　　　　 Y"},
          {"Text1_5", Said::kTip, "移動量調整値(1=100%)"},
          {"Text1_72", Said::kTip, "Y軸方向の⊿タイム調整値"},
          {"Label51", Said::kCaption, "■・・・スクリプトからの生成時に制御可能"},
          {"Frame5", Said::kCaption, "描画フレーム"},
          {"Option3_0", Said::kCaption, "全フレーム"},
          {"Option3_1", Said::kCaption, "Aのみ"},
          {"Option3_2", Said::kCaption, "Bのみ"},
          {"Label9", Said::kCaption, "描画方法："},
          {"Label46", Said::kCaption, "サークル描画設定：　　　　　L　　　　  A"},
          {"Text1_31", Said::kTip, "描画する線の数"},
          {"Text1_32", Said::kTip, "線毎に加算する角度"},
          {"Label3", Said::kCaption, "描画キャラクター："},
          {"Label56", Said::kCaption, "3D描画時反映："},
          {"Check6", Said::kCaption, "dAngle"},
          {"Text1_59", Said::kTip, "dAngleへの加算値"},
          {"Check8", Said::kCaption, "dBlend"},
          {"Combo14", Said::kTip, "dBlendの動作オプション"},
          {"Text1_68", Said::kTip, "通常以外のときの動作オプション速度"},
          {"Check21", Said::kCaption, "dZoom"},
          {"Combo15", Said::kTip, "dZoomの動作オプション"},
          {"Label68", Said::kCaption, "dMBdiv"},
          {"Text1_63", Said::kTip, "dMBdiv値(2～:モーションブラー描画の分割数)"},
          {"Label29", Said::kCaption, "フィルタ設定："},
          {"Check10", Said::kCaption, "縮小時滑らかに"},
          {"Check9", Said::kCaption, "拡大時滑らかに"},
          {"Frame11", Said::kCaption, "移動量を補正する(スクロールと同期)"},
          {"Option4_0", Said::kCaption, "補正なし"},
          {"Option4_1", Said::kCaption, "XY方向"},
          {"Option4_2", Said::kCaption, "X方向"},
          {"Option4_3", Said::kCaption, "Y方向"},
          // The move method's row.
          {"Label39", Said::kCaption, "集合対象イベントID："},
          {"Label47", Said::kCaption, "参照パーティクル："},
          // The creation group.
          {"Frame1", Said::kCaption, "生成時の初期情報"},
          {"Label10", Said::kCaption, "■Ｘ座標："},
          {"Label11", Said::kCaption, "■Ｙ座標："},
          {"Check1", Said::kCaption, "円形範囲指定"},
          {"Check28", Said::kCaption, "描画しない"},
          {"Check28", Said::kTip, "チェックすると初回フレームの描画をスキップします。"},
          {"Label12", Said::kCaption, "Ｘ範囲(+-)："},
          {"Label13", Said::kCaption, "Ｙ範囲(+-)："},
          {"Text1_41", Said::kTip, "ランダムの範囲、外径から内径の間に生成"},
          {"Text1_42", Said::kTip, "発生させない部分（内径）の範囲、外径が0の時は中心からの直接の距離"},
          {"Label49", Said::kCaption, "■位置方位(256)："},
          {"Text1_47", Said::kTip, "発生させる位置の方位、上=0,右=64,下=128,左=192の256段階で指定"},
          {"Label50", Said::kCaption, "■加算値："},
          {"Text1_48", Said::kTip, "位置方位を描画毎(生成毎)に加算"},
          {"Check2", Said::kCaption, "即更新"},
          {"Check11", Said::kCaption, "補"},
          {"Label53", Said::kCaption, "位置方位範囲(+-)："},
          {"Text1_50", Said::kTip, "位置方位のランダム範囲(0～128)"},
          {"Check7", Said::kTip, "初期座標に向かって移動"},
          {"Label14", Said::kCaption, "■移動方向(256)："},
          {"Text1_10", Said::kTip, "生成後の移動方向、上=0,右=64,下=128,左=192の256段階で指定"},
          {"Label45", Said::kCaption, "■加算値："},
          {"Text1_43", Said::kTip, "移動方位を描画毎(生成毎)に加算"},
          {"Check3", Said::kCaption, "即更新"},
          {"Check12", Said::kCaption, "補"},
          {"Label15", Said::kCaption, "移動方向範囲(+-)："},
          {"Text1_11", Said::kTip, "移動方向のランダム範囲(0～128)"},
          {"Check14", Said::kCaption, "初回から"},
          {"Label59", Said::kCaption, "対象指定："},
          {"Label16", Said::kCaption, "■移動量："},
          {"Label58", Said::kCaption, "加算値："},
          {"Text1_51", Said::kTip, "移動量を1パーティクル生成毎に加算。即更新のみ。"},
          {"Label17", Said::kCaption, "移動量範囲(+-)："},
          {"Label73", Said::kCaption, "♪効果音："},
          {"Text1_70", Said::kTip, "生成時に再生するサウンドのID"},
          {"Label20", Said::kCaption, "色（Ｒ）："},
          {"Label21", Said::kCaption, "色（Ｇ）："},
          {"Label22", Said::kCaption, "色（Ｂ）："},
          {"Check26", Said::kTip, "3D描画時に色を反映して描画します。右クリックで色指定と切り替え"},
          {"Label60", Said::kCaption, "同時生成："},
          {"Label61", Said::kCaption, "生成数：            引継："},
          {"Check15", Said::kCaption, "方向"},
          {"Check16", Said::kCaption, "移動量"},
          // The three pages.
          {"Label25", Said::kCaption, "色（Ｒ）："},
          {"Label26", Said::kCaption, "色（Ｇ）："},
          {"Label27", Said::kCaption, "色（Ｂ）："},
          {"Label62", Said::kCaption, "同時生成："},
          {"Label63", Said::kCaption, "生成数：            引継："},
          {"Check17", Said::kCaption, "方向"},
          {"Check18", Said::kCaption, "移動量"},
          {"Label24", Said::kCaption, "横サイズ："},
          {"Label23", Said::kCaption, "縦サイズ："},
          {"Label66", Said::kCaption, "同時生成："},
          {"Label65", Said::kCaption, "生成数：            引継："},
          {"Check22", Said::kCaption, "方向"},
          {"Check19", Said::kCaption, "移動量"},
          {"Label67", Said::kCaption,
           "※衝突時の設定は、hit_particle, hit_part_cir などの衝突処理関数からの指定時のみ動作します。"},
          {"Label70", Said::kCaption, "生成："},
          {"Label71", Said::kCaption, "生成数：            引継："},
          {"Check23", Said::kCaption, "方向"},
          {"Check24", Said::kCaption, "移動量"},
          // Right column.
          {"Text1_66", Said::kTip, "描画時のオフセット位置X"},
          {"Text1_67", Said::kTip, "描画時のオフセット位置Y"},
          {"Check13", Said::kCaption, "描画範囲外で消去する 　範囲調整："},
          {"Text1_44", Said::kTip, "描画範囲に対して消去しない範囲の調整値（ドット）"},
          {"Check5", Said::kCaption, "スクリーン上の描画範囲を指定"},
          {"Frame8", Said::kCaption, "描画範囲"},
          {"Label74", Said::kCaption, "スクリーン左上（X）："},
          {"Label75", Said::kCaption, "スクリーン左上（Y）："},
          {"Label76", Said::kCaption, "スクリーン右下（X）："},
          {"Label77", Said::kCaption, "スクリーン右下（Y）："},
          {"Frame6", Said::kCaption, "個々のパーティクルに対する設定"},
          {"Label18", Said::kCaption, "横の集合力："},
          {"Label28", Said::kCaption, "X方向ランダム加算範囲：　　　　　　～"},
          {"Label38", Said::kCaption, "移動方向加減値："},
          {"Label19", Said::kCaption, "縦の集合力："},
          {"Label30", Said::kCaption, "Ｙ方向ランダム加算範囲：　　　　　　～"},
          {"Label32", Said::kCaption, "移動量増減値："},
          {"Label33", Said::kCaption, "縦重力（- 上 +下）："},
          {"Label31", Said::kCaption, "移動量範囲：　　　　　　　　　　　　 　～"},
          {"Label34", Said::kCaption, "横重力（- 左 +右）："},
          {"Check27", Said::kCaption, "位置情報として利用"},
          {"Frame7", Said::kCaption, "パーティクル全体に対する設定"},
          {"Label35", Said::kCaption, "X方向ランダム加算範囲：        　  ～"},
          {"Label36", Said::kCaption, "X方向ランダム加算の最大(絶対値)："},
          {"Label41", Said::kCaption, "Y方向ランダム加算範囲：　　　　　　～"},
          {"Label42", Said::kCaption, "Y方向ランダム加算の最大(絶対値)："},
          {"Frame9", Said::kCaption, "マップ衝突設定"},
          {"Text1_45", Said::kTip, "あたり判定を行う先頭マップチップID"},
          {"Text1_46", Said::kTip, "あたり判定を行う最終マップチップID"},
          {"Text1_49", Said::kTip, "衝突した時の反射率(%)"},
          {"Label54", Said::kCaption, "衝突後："},
          {"Text1_64", Said::kTip, "衝突した時の摩擦力(0:摩擦無し～100)"},
          {"Label64", Said::kCaption, "(Ctrl+S) 上書き更新  (F9) プレビュー更新"},
      });
  const char* const pages[] = {"終了時", "衝突時", "ACTIVE中"};
  ASSERT_EQ(w->SSTab1->count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(w->SSTab1->tabText(i), QString::fromUtf8(pages[i]));
  // The collision caption stands before its list, in the collision group.
  QLabel* hit = w->findChild<QLabel*>(QStringLiteral("Label54"));
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->parentWidget(), w->Frame9);
  EXPECT_EQ(w->Combo12->parentWidget(), w->Frame9);
  // Measured to the end of the drawn caption, since the label itself may be wider than its text.
  EXPECT_LE(editor::kit::CaptionEnd(hit), w->Combo12->x());
  EXPECT_LT(std::abs(hit->geometry().center().y() - w->Combo12->geometry().center().y()), 3);

  // Captions the methods and switches put up.
  const struct {
    // The states are set one after another on the same window and are not undone, so a later one
    // also shows that earlier choices do not disturb its captions.
    const char* state;
    std::function<void()> set;
    std::vector<apptest::QuotedText> texts;
  } states[] = {
      {"script method", [&] { w->Combo1->setCurrentIndex(12); },
       {{"Label55", Said::kCaption, "スクリプトデータ：　　　　　　　　 ＜選択："}}},
      {"path method", [&] { w->Combo1->setCurrentIndex(13); },
       {{"Label55", Said::kCaption, "パスデータ　　　：　　　　　　　　 ＜選択："}}},
      {"map method", [&] { w->Combo1->setCurrentIndex(3); },
       {{"lblInfo", Said::kCaption, "※原点同期イベントにマップ描画イベントを指定してください。"}}},
      {"circular range", [&] { w->Check1->setChecked(true); },
       {{"Label12", Said::kCaption, "外径："}, {"Label13", Said::kCaption, "■内径："}}},
      {"character drawing", [&] { w->Combo2->setCurrentIndex(16); },
       {{"Label20", Said::kCaption, "dBlend："},
        {"Label21", Said::kCaption, "dZoom："},
        {"Label25", Said::kCaption, "dBlend："},
        {"Label26", Said::kCaption, "dZoom："}}},
  };
  for (const auto& s : states) {
    SCOPED_TRACE(s.state);
    s.set();
    apptest::ExpectQuotedTexts(w.get(), s.texts);
  }
  // The tips and captions for 4096 steps are checked on a newly opened window.
  w.reset();

  editor::State().gAngleRes = 4096;
  Open();
  // The numbers scale with the resolution: a quarter turn goes from 64 to 1024, and the largest
  // range, half a turn, from 128 to 2048.
  apptest::ExpectQuotedTexts(
      w.get(), {
                   {"Label49", Said::kCaption, "■位置方位(4096)："},
                   {"Label14", Said::kCaption, "■移動方向(4096)："},
                   {"Text1_47", Said::kTip, "発生させる位置の方位、上=0,右=1024,下=2048,左=3072の4096段階で指定"},
                   {"Text1_50", Said::kTip, "位置方位のランダム範囲(0～2048)"},
                   {"Text1_10", Said::kTip, "生成後の移動方向、上=0,右=1024,下=2048,左=3072の4096段階で指定"},
                   {"Text1_11", Said::kTip, "移動方向のランダム範囲(0～2048)"},
               });
}

}  // namespace
