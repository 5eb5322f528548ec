/*
 * Checks how the particle editor encodes its controls into the 256 slots of an event's block and
 * decodes them again. Load fills the controls for the current event, the test changes some of
 * them, and saveParticleData stores the result in the global editor state. A second editor loaded
 * from that state then shows which values survive reopening. Because the state is global, SetUp
 * rebuilds it for each test, with event 9 as the current event.
 */
#include "editor/particle/particle_editor.h"

#include <gtest/gtest.h>

#include "formats/blocks.h"
#include "host/core/sjis.h"
#include "tests/editor/shell/recording_ui.h"
#include "tests/editor/shell/recording_event_editor_host.h"

namespace {

namespace P = formats::ParticleDataBlock;

// Members are constructed before SetUp runs, so ed receives State() before the reset. Each test
// therefore calls Load first and uses the controls only after it.
class ParticleEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    editor::InitModuleGlobals();
    auto& s = editor::State();
    s.ResizeEvents(30);
    s.gEventInclude.assign(30, -1);
    s.gEventHeader.total = 30;
    // These four numbers come back as slots 80 to 83 of a new emitter, whose drawing range starts
    // out as the screen.
    s.gEventTrailer = formats::EventFileTrailer{10, 20, 630, 470};
    editor::ResetKindCounters();
    for (int i = 0; i < 30; ++i) s.gListLines[size_t(i)] = "\x81\xA0" + std::to_string(i) + ")";
    s.gEventKind[3] = 1;   // character
    s.gEventKind[4] = 12;  // map drawing event
    s.gEventKind[5] = 10;  // script
    s.gEventKind[6] = 3;   // path
    s.gEventKind[7] = 15;  // particle
    s.gNowEventID = 9;
  }
  // Looks the block up through gEventIndex on each call, because a later save gives event 9 a new
  // block and a reference taken earlier would still show the old one.
  const formats::EventDataBlock& Stored() {
    auto& s = editor::State();
    return s.gParticleBlocks[size_t(s.gEventIndex[9])];
  }
  editor::particle::ParticleEditor ed{editor::State()};
  edtest::RecordingUi ui;
  // An alias into ui, so it has to be declared after ui: members are initialised in declaration
  // order.
  std::vector<std::string>& boxes = ui.boxes;
};

TEST_F(ParticleEditorTest, NewEmitterStoresTheNewEventColumn) {
  ed.Load();
  ASSERT_TRUE(ed.saveParticleData());
  auto& s = editor::State();
  EXPECT_EQ(s.gEventKind[9], 15);
  EXPECT_EQ(s.gEventStatus[9], 300);
  // Only the non-zero slots are listed. The loop compares the full block, so a stray write to some
  // other slot fails as well.
  std::array<int32_t, 256> want{};
  want[1] = 100, want[3] = 60, want[4] = 1;
  want[20] = want[21] = want[22] = 255;
  want[38] = want[93] = want[121] = want[122] = 100;
  want[43] = want[44] = want[48] = 1;
  want[80] = 10, want[81] = 20, want[82] = 630, want[83] = 470;
  for (int n = 0; n < 256; ++n) {
    EXPECT_EQ(P::Slot(Stored(), n), want[size_t(n)]) << "slot " << n;
    if (!P::IsEditorSlot(n)) {
      EXPECT_EQ(P::Slot(Stored(), n), 0) << n;
    }
  }
  EXPECT_EQ(ed.controls.text1[70], "-");
  EXPECT_EQ(ed.controls.text1[16], "255");
}

TEST_F(ParticleEditorTest, StoredFormsAndReopening) {
  ed.Load();
  // One box is typed, saved and reopened. Boxes 8 and 9 store twice the value and the value
  // itself, cut to whole numbers: 2.5 gives 5 and 2, and reopens as 2. Box 13 does the same in
  // hundredths. Box 1 stores one less than its text, not below 0. Box 70 stores the ID plus 1,
  // which leaves 0 for "-". Box 72 stores the distance from 1 in hundredths: 0.5 gives -50.
  struct Case {
    int box;
    const char* text;
    int slotA;
    int32_t a;
    int slotB;  // -1: none
    int32_t b;
    const char* reopened;
  } cases[] = {
      {8, "3", 8, 6, 9, 3, "3"},
      {9, "2.5", 10, 5, 11, 2, "2"},
      {13, "1.5", 16, 300, 17, 150, "1.5"},
      {0, "0", 1, 1, -1, 0, "1"},
      {1, "0", 2, 0, -1, 0, "1"},
      {1, "1", 2, 0, -1, 0, "1"},
      {1, "4", 2, 3, -1, 0, "4"},
      {70, "-", 142, 0, -1, 0, "-"},
      {70, "0", 142, 1, -1, 0, "0"},
      {72, "1.5", 144, 50, -1, 0, "1.5"},
      {72, "0.5", 144, -50, -1, 0, "0.5"},
      {12, "0.125", 15, 12, -1, 0, "0.12"},
      {5, "2", 38, 200, -1, 0, "2"},
  };
  // The cases share one editor, so a save also carries the boxes typed by earlier cases; only the
  // box under test is checked.
  for (const auto& c : cases) {
    ed.controls.text1[size_t(c.box)] = c.text;
    ASSERT_TRUE(ed.saveParticleData());
    EXPECT_EQ(P::Slot(Stored(), c.slotA), c.a) << c.box << " " << c.text;
    if (c.slotB >= 0) {
      EXPECT_EQ(P::Slot(Stored(), c.slotB), c.b) << c.box << " " << c.text;
    }
    editor::particle::ParticleEditor again(editor::State());
    again.Load();
    EXPECT_EQ(again.controls.text1[size_t(c.box)], c.reopened) << c.box << " " << c.text;
  }
}

// Reopening an emitter shows its own drawing range, not the screen's.
TEST_F(ParticleEditorTest, DrawingRangeSurvivesReopening) {
  ed.Load();
  EXPECT_EQ(ed.controls.rect[2], "10");  // a new emitter starts from the screen
  // Entries 2 to 5 are the drawing range and go to slots 80 to 83 in that order. The -5 must come
  // through with its sign.
  ed.controls.rect = {"", "", "-5", "7", "300", "200"};
  ASSERT_TRUE(ed.saveParticleData());
  const int32_t stored[] = {-5, 7, 300, 200};
  for (int n = 80; n <= 83; ++n) EXPECT_EQ(P::Slot(Stored(), n), stored[n - 80]) << n;
  editor::particle::ParticleEditor again(editor::State());
  again.Load();
  for (int w = 2; w <= 5; ++w) EXPECT_EQ(again.controls.rect[size_t(w)], ed.controls.rect[size_t(w)]) << w;
}

TEST_F(ParticleEditorTest, SpanPairsStoreSpanAndNegatedLower) {
  ed.Load();
  ed.controls.text1[25] = "-0.5";  // per particle, lower
  ed.controls.text1[24] = "1.5";   // upper
  ed.controls.text1[37] = "-0.5";  // whole set
  ed.controls.text1[36] = "1.5";
  ed.saveParticleData();
  // The span is 1.5 - (-0.5) = 2 and the negated lower end is 0.5. The per-particle pair is stored
  // in ten-thousandths, the pair for the whole set in hundredths.
  EXPECT_EQ(P::Slot(Stored(), 30), 20000);
  EXPECT_EQ(P::Slot(Stored(), 31), 5000);
  EXPECT_EQ(P::Slot(Stored(), 34), 200);
  EXPECT_EQ(P::Slot(Stored(), 35), 50);
  editor::particle::ParticleEditor again(editor::State());
  again.Load();
  EXPECT_EQ(again.controls.text1[25], "-0.5");
  // The upper end is not stored itself: it comes back as span minus negated lower end, 2 - 0.5.
  EXPECT_EQ(again.controls.text1[24], "1.5");
  EXPECT_EQ(again.controls.text1[36], "1.5");
}

TEST_F(ParticleEditorTest, OriginEventDecidesScrollSynchronisation) {
  ed.Load();
  // Slot 45 takes the origin as typed, even past the 30 events. Slot 73 repeats it only for event
  // 4, the map drawing event; 3 is a character and 29 has no kind.
  struct Case {
    const char* origin;
    int32_t s45, s73;
  } cases[] = {{"3", 3, 0}, {"4", 4, 4}, {"29", 29, 0}, {"300", 300, 0}};
  // The last case leaves 300 stored, which the reopening below relies on.
  for (const auto& c : cases) {
    ed.controls.text1[33] = c.origin;
    ed.saveParticleData();
    EXPECT_EQ(P::Slot(Stored(), 45), c.s45);
    EXPECT_EQ(P::Slot(Stored(), 73), c.s73);
  }
  // An ID that no picker lists reopens as none and is stored as 0.
  editor::particle::ParticleEditor again(editor::State());
  again.Load();
  EXPECT_EQ(again.controls.text1[33], "0");
}

TEST_F(ParticleEditorTest, PickersAndScriptOrPathId) {
  ed.Load();
  // None, character 3 and map drawing event 4. originKind is indexed by event ID, not by position
  // in the list.
  EXPECT_EQ(ed.pickers.origin.size(), 3u);
  EXPECT_EQ(ed.pickers.originKind[4], 12);
  ed.controls.text1[52] = "6";
  ed.controls.refParticle = 7;
  ed.controls.drawChar = 3;
  ed.saveParticleData();
  EXPECT_EQ(P::Slot(Stored(), 91), 6);
  EXPECT_EQ(P::Slot(Stored(), 78), 7);
  EXPECT_EQ(P::Slot(Stored(), 62), 3);
  editor::particle::ParticleEditor again(editor::State());
  again.Load();
  EXPECT_EQ(again.controls.text1[52], "6");
  EXPECT_EQ(again.controls.refParticle, 7);
  // A character no longer listed (kind changed) reopens as none.
  editor::State().gEventKind[3] = 0;
  // The block still holds 3; it is the picker, rebuilt by Load, that no longer offers it.
  again.Load();
  EXPECT_EQ(again.controls.drawChar, 0);
}

TEST_F(ParticleEditorTest, StatusKeptChecksAndBits) {
  ed.Load();
  ed.controls.option1 = 1;
  ed.controls.check[6] = ed.controls.check[25] = true;
  ed.controls.check[16] = true;
  ed.controls.check[27] = true;
  // 300 stops at the bar's limit of 255, which then shows up in slot 25 and, after reopening, in
  // box 21.
  ed.controls.SetScroll(4, 300);
  ed.saveParticleData();
  // The status is (option + 1) * 100, so option 1 gives 200 and the default option 2 gives 300.
  EXPECT_EQ(editor::State().gEventStatus[9], 200);
  // Checks 6 and 25 share this slot as bits, 1 + 4 = 5. Check 20 was not set and must still be off
  // after reopening.
  EXPECT_EQ(P::Slot(Stored(), 89), 5);
  EXPECT_EQ(P::Slot(Stored(), 113), 2);
  EXPECT_EQ(P::Slot(Stored(), 148), 1);
  EXPECT_EQ(P::Slot(Stored(), 25), 255);
  editor::particle::ParticleEditor again(editor::State());
  again.Load();
  EXPECT_EQ(again.controls.option1, 1);
  EXPECT_TRUE(again.controls.check[25]);
  EXPECT_FALSE(again.controls.check[20]);
  EXPECT_EQ(again.controls.text1[21], "255");
}

TEST_F(ParticleEditorTest, KeysCommitAndSave) {
  ed.Load();
  // Key codes are Windows virtual keys: 83 is S, 112 is F1 and 120 is F9. In the second argument 1
  // is Shift and 2 is Ctrl.
  ed.KeyDown(83, 2);  // no event file window: nothing
  ed.KeyDown(120, 0);  // no tool bar: nothing
  EXPECT_EQ(editor::State().gEventKind[9], 0);
  ed.KeyDown(112, 0);  // the default host shows no manual
  EXPECT_EQ(boxes, std::vector<std::string>{"ヘルプファイルが開けませんでした｡ "});
  boxes.clear();
  edtest::RecordingEventEditorHost host;
  ed.setHost(host);
  editor::State().gNowScene = 3;
  host.eventFile = true;
  host.saveResult = false;
  // The event is committed before the file is written, so this failing save already stores block 0
  // and the next one stores block 1.
  ed.KeyDown(83, 2 | 1);
  EXPECT_EQ(boxes, std::vector<std::string>{"イベントファイルの上書き保存に失敗しました。"});
  host.saveResult = true;
  ed.KeyDown(83, 2);
  EXPECT_EQ(editor::State().KindLastIndex[editor::kSlotParticle], 1);
  EXPECT_EQ(editor::State().gEventIndex[9], 1);
  host.toolBar = true;
  ed.KeyDown(120, 2);
  EXPECT_EQ(editor::State().gEventIndex[9], 2);
  ed.KeyDown(112, 0);
  // The first F1 is absent because it was pressed before setHost.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"save", "save", "reload 3", "send 3",
                                                  "manual _RESOURCE/manual_4_17.html#i4-17"}));
}

TEST(ParticleLists, CodeListsHaveTheirLengths) {
  EXPECT_EQ(editor::particle::ParticleMoveMethodNames().size(), 14u);
  EXPECT_EQ(editor::particle::ParticleDrawMethodNames().size(), 30u);
  EXPECT_EQ(editor::particle::ParticleHitActionNames().size(), 6u);
  EXPECT_EQ(editor::particle::ParticleBlendWaveNames().size(), 7u);
  EXPECT_EQ(editor::particle::ParticleZoomWaveNames().size(), 15u);
  // The names are kept in Shift_JIS and need converting before they can be compared with a UTF-8
  // literal.
  EXPECT_EQ(host::SjisToUtf8(editor::particle::ParticleDrawMethodNames()[16]), "キャラクター");
}

}  // namespace
