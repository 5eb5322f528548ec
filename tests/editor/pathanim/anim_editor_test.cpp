/*
 * Checks the animation editor's logic without a window: a test loads the current event from the
 * shared editor state, edits patterns or number boxes through the editor's methods, and reads back
 * the block that Commit stores. A pattern is kept only as its last frame, so it starts one past
 * the end of the pattern before it, and an edit to one end also changes its neighbour. The fixture
 * resets the shared state before each of its tests, and the last test checks the cell arithmetic
 * alone.
 */
#include "editor/pathanim/anim_editor.h"

#include <gtest/gtest.h>

#include "formats/blocks.h"
#include "host/core/sjis.h"
#include "tests/editor/shell/recording_event_editor_host.h"
#include "tests/editor/shell/recording_ui.h"

namespace {

namespace ADB = formats::AnimDataBlock;

class AnimEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    editor::InitModuleGlobals();
    auto& s = editor::State();
    s.ResizeEvents(10);
    s.gEventInclude.assign(10, -1);
    editor::ResetKindCounters();
    s.gNowScene = 1;
    s.gNowEventID = 2;
    // Only scene 1 rows marked 100 or 110 may reach the picture list, so the 200 row and the rows
    // of scenes 0 and 2 must drop out. The spaces around the first path check trimming.
    s.gSceneRows = {{0, 0, "", 0}, {1, 100, " .\\a.png ", 0}, {1, 200, ".\\s.wav", 0},
                    {2, 100, ".\\x.png", 0}, {1, 110, ".\\b.png\0\0", 0}};
  }
  // Call this after a commit: event 2 has no block of its own until then.
  const formats::EventDataBlock& Stored() {
    auto& s = editor::State();
    return s.gAnimBlocks[size_t(s.gEventIndex[2])];
  }
  // Every sheet reads as 100 x 64.
  struct Pictures : editor::PictureReader {
    std::optional<editor::PictureSize> read(const std::string&) override { return editor::PictureSize{100, 64}; }
  } sheets;
  // Built before SetUp runs, and given sheets, which therefore has to be declared above it.
  editor::pathanim::AnimEditor ed{editor::State(), sheets};
  edtest::RecordingUi ui;
  std::vector<std::string>& boxes = ui.boxes;
};

TEST_F(AnimEditorTest, NewEventCommitsPresetAndNoPattern) {
  ed.Load();
  ASSERT_EQ(ed.pictures.size(), 2u);
  EXPECT_EQ(ed.pictures[0], "BMP( 0 ): .\\a.png");
  EXPECT_EQ(ed.pictures[1], "3DT( 1 ): .\\b.png");
  EXPECT_TRUE(ed.CanAdd());
  ed.Commit();
  auto& s = editor::State();
  EXPECT_EQ(s.gEventKind[2], 9);
  EXPECT_EQ(s.gEventStatus[2], 200);
  const auto& b = Stored();
  // Word 0 is the picture, -1 for none; words 1 and 2 are the cell size; word 3 is the index of
  // the last pattern, so -1 means an empty list; word 255 is the Y origin.
  EXPECT_EQ(ADB::Word(b, 0), -1);
  EXPECT_EQ(ADB::Word(b, 1), 8);
  EXPECT_EQ(ADB::Word(b, 2), 8);
  EXPECT_EQ(ADB::Word(b, 3), -1);
  EXPECT_EQ(ADB::Word(b, 255), 0);
}

TEST_F(AnimEditorTest, PatternOperations) {
  ed.Load();
  ed.SetFrameCursor(5);
  ed.Add();
  ed.SetFrameCursor(9);
  ed.Add();
  EXPECT_EQ(ed.PatternListText(), (std::vector<std::string>{"(0) 0 - 5", "(1) 6 - 9"}));
  // The cursor still stands on 9, the last end, and a new pattern needs at least one frame after
  // it.
  EXPECT_FALSE(ed.CanAdd());
  EXPECT_EQ(host::SjisToUtf8(ed.AddCaption()), "追加できません");
  ed.SetFrameCursor(12);
  ed.KeyDown('A');
  EXPECT_EQ(ed.patterns, (std::vector<int32_t>{5, 9, 12}));

  ed.SelectPattern(1);
  // The later ends move along, 9 to 10 and 12 to 13, so the patterns after the selected one keep
  // their length.
  ed.Lengthen();
  EXPECT_EQ(ed.patterns, (std::vector<int32_t>{5, 10, 13}));
  // Pattern 1 is now the single frame 6, and shortening it would leave it empty, so nothing moves.
  // The same holds below for a first pattern that ends at 0.
  ed.patterns = {5, 6, 12};
  ed.Shorten();
  EXPECT_EQ(ed.patterns, (std::vector<int32_t>{5, 6, 12}));
  ed.patterns = {0, 6};
  ed.SelectPattern(0);
  ed.Shorten();
  EXPECT_EQ(ed.patterns, (std::vector<int32_t>{0, 6}));

  ed.patterns = {5, 9, 12};
  ed.SelectPattern(1);
  ed.KeyDown('D');
  // Removing end 9 leaves {5, 12}, so the following pattern takes over the freed frames.
  EXPECT_EQ(ed.PatternListText(), (std::vector<std::string>{"(0) 0 - 5", "(1) 6 - 12"}));
  EXPECT_EQ(ed.selected, 1);
  // Deleting the bottom row moves the selection up, and an empty list gives -1. The last Delete
  // runs with nothing selected.
  ed.Delete();
  EXPECT_EQ(ed.selected, 0);
  ed.Delete();
  EXPECT_EQ(ed.selected, -1);
  ed.Delete();

  // 32767 is the top of the signed 16-bit range, and Lengthen must not go past it.
  ed.patterns = {32767};
  ed.SelectPattern(0);
  ed.Lengthen();
  EXPECT_EQ(ed.patterns, (std::vector<int32_t>{32767}));
}

TEST_F(AnimEditorTest, HelpKeyOpensTheManualPageOrSaysItCannot) {
  edtest::RecordingEventEditorHost host;
  ed.setHost(host);
  ed.KeyDown(112);
  EXPECT_EQ(host.calls, std::vector<std::string>{"manual _RESOURCE/manual_4_9.html#i4-9"});
  EXPECT_TRUE(boxes.empty());
  host.manualShown = false;
  ed.KeyDown(112);
  EXPECT_EQ(boxes, std::vector<std::string>{"ヘルプファイルが開けませんでした｡ "});
}

TEST_F(AnimEditorTest, NumberBoxesKeepNumbers) {
  ed.Load();
  ed.SetCellWidthText("abc");
  EXPECT_EQ(ed.widthText, "1");
  ed.SetCellHeightText("-4");
  EXPECT_EQ(ed.heightText, "1");
  ed.SetYOriginText("-5");
  EXPECT_EQ(ed.yOriginText, "0");
  // The spin counts steps of 8 pixels: 64 is step 8. The text 60 falls between two steps and still
  // reads 8.
  ed.SetYOriginText("64");
  EXPECT_EQ(ed.yOriginSpin, 8);
  ed.SetYOriginText("60");
  EXPECT_EQ(ed.yOriginSpin, 8);
  ed.SetYOriginText("12.5");
  EXPECT_EQ(ed.yOriginText, "12.5");
  ed.SetWidthSpin(4096);
  EXPECT_EQ(ed.widthText, "1");
  ed.SetCellWidthText("32.5");
  ed.Commit();
  // The boxes keep a typed fraction, but the block holds whole numbers: 12.5 is stored as 12 and
  // 32.5 as 32.
  EXPECT_EQ(ADB::Word(Stored(), 255), 12);
  EXPECT_EQ(ADB::Word(Stored(), 1), 32);
}

TEST_F(AnimEditorTest, LoadsStoredBlockAndCutsPast250) {
  formats::EventDataBlock b{};
  ADB::SetWord(b, 0, 1);
  ADB::SetWord(b, 1, 32);
  ADB::SetWord(b, 2, 48);
  // A last index of 250 means 251 patterns in words 4 to 254, right up to the Y origin in word
  // 255.
  ADB::SetWord(b, 3, 250);
  for (int p = 0; p <= 250; ++p) ADB::SetWord(b, 4 + p, p);
  ADB::SetWord(b, 255, 16);
  editor::State().CommitEvent(2, 9, 200, b);
  ed.Load();
  EXPECT_EQ(ed.patterns.size(), 251u);
  EXPECT_EQ(ed.picture, 1);
  EXPECT_EQ(ed.nSheetColumns, 3);
  EXPECT_EQ(ed.selected, 0);
  EXPECT_FALSE(ed.CanAdd());
  ed.Commit();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "アニメーションは250パターン以上登録できません。\r250以降のパターンを削除します。");
  const auto& s = Stored();
  // 250 patterns remain, with the last end in word 4 + 249 = 253. Word 254 has to be cleared, and
  // the Y origin behind it must survive the cut.
  EXPECT_EQ(ADB::Word(s, 3), 249);
  EXPECT_EQ(ADB::Word(s, 253), 249);
  EXPECT_EQ(ADB::Word(s, 254), 0);
  EXPECT_EQ(ADB::Word(s, 0), 1);
  EXPECT_EQ(ADB::Word(s, 2), 48);
  EXPECT_EQ(ADB::Word(s, 255), 16);
}

TEST(AnimFrameCell, FramesRunLeftToRightFromOrigin) {
  struct Case {
    int32_t f, columns;
    int32_t left, top;
  } cases[] = {{0, 3, 0, 10}, {2, 3, 64, 10}, {3, 3, 0, 58}, {7, 3, 32, 106}, {5, 0, 0, 250}};
  for (const auto& c : cases) {
    // With 3 columns frame 7 is in column 1 of row 2: left 1 * 32 = 32, top 10 + 2 * 48 = 106.
    // Zero columns count as one, so frame 5 lies at 10 + 5 * 48 = 250.
    const auto cell = editor::pathanim::FrameCell(c.f, c.columns, 32, 48, 10);
    EXPECT_EQ(cell.left, c.left) << c.f;
    EXPECT_EQ(cell.top, c.top) << c.f;
  }
  EXPECT_EQ(editor::pathanim::SheetColumns(100, 32), 3);
  // A sheet narrower than one cell, or a cell width of 0, still gives one column, so later
  // divisions by the column count hold.
  EXPECT_EQ(editor::pathanim::SheetColumns(10, 32), 1);
  EXPECT_EQ(editor::pathanim::SheetColumns(10, 0), 1);
}

}  // namespace
