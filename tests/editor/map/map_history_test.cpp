// Undo ring, fills, new maps and choosing a map or a reference scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "editor/map/map_tools.h"
#include "editor/shell/map_file_io.h"
#include "host/core/sjis.h"
#include "map_test_support.h"

namespace {

using edmaptest::Cell;
using edmaptest::kLeft;
using edmaptest::kRight;

// Gives every stroke its own chip and cell, so a snapshot tells exactly which strokes the map
// contains.
class MapHistoryTest : public edmaptest::MapTest {
 protected:
  // Stroke n writes chip n + 1 into cell (n % 12, n / 12).
  void NumberedStroke(int n) {
    tools.pen = {n + 1, 1, 1};
    Click(kLeft, n % 12, n / 12);
  }
  // The map as it stands after strokes 0 .. n - 1.
  std::vector<uint8_t> AfterStrokes(int n) {
    // 60 cells are the 12 x 5 map of the base fixture, stored row by row, so stroke i lands at
    // index i.
    std::vector<uint8_t> cells(60, 0);
    for (int i = 0; i < n; ++i) cells[size_t(i)] = uint8_t(i + 1);
    return cells;
  }
};

TEST_F(MapHistoryTest, UndoWalksBackNineStatesAfterTwelveStrokes) {
  tools.CopyUndo();  // the loaded map
  for (int n = 0; n < 12; ++n) NumberedStroke(n);
  // The loaded map and 12 strokes make 13 pushes, but the count stops at 10 and the oldest states
  // drop out.
  EXPECT_EQ(tools.undo.nNowUndoHistory, 10);
  int presses = 0;
  while (tools.undo.undoEnabled) {
    tools.Undo();
    ++presses;
  }
  // Undo stops at state 1, so ten kept states allow nine steps, and 12 - 9 leaves the first 3
  // strokes.
  EXPECT_EQ(presses, 9);
  EXPECT_EQ(Snapshot(), AfterStrokes(3));
  tools.Undo();  // disabled: nothing
  EXPECT_EQ(tools.undo.nNowUndoHistory, 1);
  EXPECT_EQ(Snapshot(), AfterStrokes(3));
  // Nine redos climb from state 1 back to state 10, the newest one.
  for (int n = 0; n < 9; ++n) tools.Redo();
  EXPECT_EQ(Snapshot(), AfterStrokes(12));
  EXPECT_FALSE(tools.undo.redoEnabled);
}

TEST_F(MapHistoryTest, PushAfterUndoDropsTheUndoneStates) {
  tools.CopyUndo();
  for (int n = 0; n < 3; ++n) NumberedStroke(n);
  tools.Undo();
  tools.Undo();
  EXPECT_EQ(Snapshot(), AfterStrokes(1));
  EXPECT_TRUE(tools.undo.redoEnabled);
  // Writes cell 5, which none of the undone strokes touched, so the new state cannot be mistaken
  // for an old one.
  NumberedStroke(5);
  EXPECT_FALSE(tools.undo.redoEnabled);
  // The push moves the upper limit down to the current state; otherwise Redo could still reach the
  // third stroke's map.
  EXPECT_EQ(tools.undo.nNowUndoMaxHis, tools.undo.nNowUndoHistory);
  const auto now = Snapshot();
  tools.Redo();
  EXPECT_EQ(Snapshot(), now);
  tools.Undo();
  EXPECT_EQ(Snapshot(), AfterStrokes(1));
}

// Resetting the history sets its count to 0 but leaves the undo button enabled, so Undo can be
// called with no state to go back to.
TEST_F(MapHistoryTest, UndoAtAFreshResetRestoresTheEmptyMap) {
  tools.CopyUndo();
  NumberedStroke(0);
  NumberedStroke(1);
  ASSERT_TRUE(tools.undo.undoEnabled);
  tools.StartNewMap();  // a new map keeps the buttons as they were
  EXPECT_EQ(tools.undo.nNowUndoHistory, 0);
  EXPECT_TRUE(tools.undo.undoEnabled);
  // From a count of 0, Undo moves to 1 and turns both buttons off. The next stroke then becomes
  // state 2, and undoing it comes back to the empty map.
  tools.Undo();
  EXPECT_EQ(tools.undo.nNowUndoHistory, 1);
  EXPECT_FALSE(tools.undo.undoEnabled);
  EXPECT_FALSE(tools.undo.redoEnabled);
  tools.pen = {9, 1, 1};
  Click(kLeft, 2, 2);
  EXPECT_EQ(tools.undo.nNowUndoHistory, 2);
  tools.Undo();
  EXPECT_TRUE(Used().empty());
}

TEST_F(MapHistoryTest, UndoRingOfAResizedMapIsNotOverrun) {
  tools.CopyUndo();
  NumberedStroke(0);
  // A size set without the reset: the push sizes the ring anew.
  ASSERT_TRUE(editor::map::SetMapSize(S(), 40, 30));
  // Three bytes are far too few for a map of 1200 cells, so a push that trusted the old ring size
  // would write past its end. The stroke must leave room for 11 maps, 13200 bytes.
  S().MapUndoRing.resize(3);
  NumberedStroke(1);
  EXPECT_EQ(S().MapUndoRing.size(), 11u * 40 * 30);
}

TEST_F(MapHistoryTest, WholeMapFillIsAnchoredAtTheMapsCorner) {
  NewMap(5, 3);
  // The sheet has 16 chips per row, so the pen's second row starts at 20 + 16 = 36, and cell (x,
  // y) takes 20 + x % 2 + 16 * (y % 2).
  tools.pen = {20, 2, 2};
  tools.FillWholeMap();
  const std::vector<uint8_t> want = {20, 21, 20, 21, 20,
                                     36, 37, 36, 37, 36,
                                     20, 21, 20, 21, 20};
  EXPECT_EQ(Snapshot(), want);
  EXPECT_EQ(tools.undo.nNowUndoHistory, 1);
}

TEST_F(MapHistoryTest, WholeMapFillInCopySourceModeKeepsTheSource) {
  NewMap(5, 3);
  Put(1, 1, 7);
  Put(2, 1, 8);
  Move(kRight, 1, 1);
  Move(kRight, 2, 1);
  ASSERT_TRUE(tools.gbCopySrcUse);
  // The source cells are left out of the fill. By the pattern (1, 1) would take 8 and (2, 1) would
  // take 7, yet they stay 7 and 8; overwriting them would change what later cells copy.
  tools.FillWholeMap();
  // Cell (x, y) takes source (1 + x % 2, 1 + y % 1).
  const std::vector<uint8_t> want = {7, 8, 7, 8, 7,
                                     7, 7, 8, 8, 7,
                                     7, 8, 7, 8, 7};
  EXPECT_EQ(Snapshot(), want);
}

TEST_F(MapHistoryTest, WholeMapFillHonoursTheReverseMask) {
  NewMap(4, 1);
  Put(1, 0, 3);
  Put(3, 0, 3);
  tools.reverseMask = true;
  tools.pen = {50, 1, 1};
  // Set after the pen, because assigning the pen replaces all of its fields, the mask included.
  tools.pen.maskId = 3;
  tools.FillWholeMap();
  EXPECT_EQ(Snapshot(), (std::vector<uint8_t>{0, 50, 0, 50}));
}

// The area is counted in full-size cells whatever the zoom, so 50 percent still fills ten by five.
// It starts at the scroll position and is cut at the map's edge: from column 25 of 30, five
// columns remain.
TEST_F(MapHistoryTest, ScreenFillCoversWhatFullSizeShows) {
  struct Case { int mapW, mapH, hScroll; double zoom; int x0, x1, y1; };
  // Canvas 320 x 160: ten by five cells at full size.
  for (const auto& c : {Case{5, 3, 0, 100, 0, 4, 2}, Case{30, 20, 0, 50, 0, 9, 4},
                        Case{30, 20, 3, 100, 3, 12, 4}, Case{30, 20, 25, 100, 25, 29, 4}}) {
    NewMap(c.mapW, c.mapH);
    tools.canvasWidth = 320;
    tools.canvasHeight = 160;
    tools.hScroll = c.hScroll;
    tools.SetZoomPercent(c.zoom);
    tools.pen = {20, 2, 1};
    tools.FillScreen();
    SCOPED_TRACE(testing::Message() << c.mapW << "x" << c.mapH << " scroll " << c.hScroll);
    std::set<Cell> want;
    for (int y = 0; y <= c.y1; ++y)
      for (int x = c.x0; x <= c.x1; ++x) want.insert({x, y});
    EXPECT_EQ(Used(), want);
    // Scrolled to column 3 the first cell is 20 + 3 % 2 = 21, not the pen's first chip.
    EXPECT_EQ(At(c.x0, 0), 20 + c.x0 % 2);  // anchored at the map's (0, 0)
  }
}

TEST_F(MapHistoryTest, NewMapIsThreeScreensSquare) {
  struct Case { int sw, sh, across, down; };
  // A screen counts whole chips: 600 / 32 is 18.75, so 18 rows and a map 54 cells high.
  for (const auto& c : {Case{640, 480, 20, 15}, Case{800, 600, 25, 18}}) {
    S().gScreenWidth = c.sw;
    S().gScreenHeight = c.sh;
    Put(0, 0, 5);
    tools.StartNewMap();
    const auto& h = S().gMapHeader;
    EXPECT_EQ(h.displayAcross, c.across);
    EXPECT_EQ(h.displayDown, c.down);
    EXPECT_EQ(h.width, 3 * c.across);
    EXPECT_EQ(h.height, 3 * c.down);
    EXPECT_EQ(h.chipSize, 32);
    EXPECT_EQ(h.chipsPerRow, 16);
    EXPECT_TRUE(Used().empty());
    EXPECT_EQ(S().MapUndoRing.size(), 11u * h.width * h.height);
  }
}

// Gives each test a work folder holding one real map file, and scene rows that name this file, a
// missing one and some pictures.
class MapChoiceTest : public edmaptest::MapTest {
 protected:
  void SetUp() override {
    // Must run first, since it resets the global state that the lines below fill in.
    MapTest::SetUp();
    // The process id and test name keep tests that run at the same time out of each other's
    // folders.
    dir = std::filesystem::temp_directory_path() /
          ("velk-edmap-" + std::to_string(::getpid()) + "-" +
           testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir / "map");
    S().gWorkFolder = dir.string();
    S().gScreenWidth = 640;
    S().gScreenHeight = 480;
    S().gSceneRows = {editor::SceneRow{}};
    // The trailing spaces belong to the test: the list shows this path without them.
    AddRow(1, 500, ".\\map\\a.map   ");
    AddRow(1, 100, ".\\pic\\chips.png");
    AddRow(1, 500, ".\\map\\missing.map");
    AddRow(2, 100, ".\\pic\\chips.png");
    // map\a.map: a 4 x 2 map with chip 9 at (1, 1).
    NewMap(4, 2);
    Put(1, 1, 9);
    ASSERT_TRUE(editor::WriteMapFile((dir / "map" / "a.map").string()));
    // WriteMapFile saves the map being edited, so the 4 x 2 map is replaced here; a width of 4
    // later proves that the file was read.
    NewMap(12, 5);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    MapTest::TearDown();
  }
  void AddRow(int scene, int code, const std::string& value) {
    editor::SceneRow r;
    r.scene = scene;
    r.code = code;
    r.value = value;
    S().gSceneRows.push_back(r);
  }
  // The tools hold their texts in Shift-JIS, while the literals in these tests are UTF-8.
  std::string U8(const std::string& sjis) { return host::SjisToUtf8(sjis); }

  std::filesystem::path dir;
};

TEST_F(MapChoiceTest, ListHoldsTheScenesMapsThenNew) {
  std::vector<std::string> items;
  for (const auto& i : tools.MapListItems(1)) items.push_back(U8(i));
  EXPECT_EQ(items, (std::vector<std::string>{"MAP(0):.\\map\\a.map", "MAP(1):.\\map\\missing.map",
                                             "[新規]"}));
  // Scene 2 has just a picture row, which is not listed, so the entry for a new map stands alone.
  EXPECT_EQ(tools.MapListItems(2).size(), 1u);
}

TEST_F(MapChoiceTest, ExistingMapIsReadAndPushedOnce) {
  Move(kRight, 0, 0);
  Move(kRight, 1, 0);
  ASSERT_TRUE(tools.gbCopySrcUse);
  tools.ChooseMap(tools.MapListItems(1)[0]);
  EXPECT_FALSE(tools.gbCopySrcUse);
  EXPECT_EQ(tools.nCopySrcW, 0);
  EXPECT_EQ(U8(tools.caption), "a.map - マップ編集");
  EXPECT_EQ(U8(tools.fileLabel), "a.map");
  EXPECT_EQ(S().gMapHeader.width, 4);
  EXPECT_EQ(At(1, 1), 9);
  // The map read from the file is pushed as state 1, which leaves nothing to undo or redo.
  EXPECT_EQ(tools.undo.nNowUndoHistory, 1);
  EXPECT_FALSE(tools.undo.undoEnabled);
  EXPECT_FALSE(tools.undo.redoEnabled);
  EXPECT_EQ(tools.strMapFilePath, (dir / "map" / "a.map").string());
}

TEST_F(MapChoiceTest, ChoosingTheOpenMapChangesNothing) {
  tools.ChooseMap(tools.MapListItems(1)[0]);
  // An edit that is not in the file, so reading the file again would lose it.
  Put(0, 0, 3);
  Move(kRight, 0, 0);
  Move(kRight, 1, 0);
  ASSERT_TRUE(tools.gbCopySrcUse);
  tools.ChooseMap(tools.MapListItems(1)[0]);
  EXPECT_TRUE(tools.gbCopySrcUse);
  EXPECT_EQ(At(0, 0), 3);
  EXPECT_EQ(tools.undo.nNowUndoHistory, 1);
}

TEST_F(MapChoiceTest, MissingFileStartsANewMapThatKeepsItsPath) {
  tools.ChooseMap(tools.MapListItems(1)[1]);
  EXPECT_EQ(U8(tools.caption), "[新規]missing.map - マップ編集");
  EXPECT_EQ(U8(tools.fileLabel), "missing.map");
  EXPECT_EQ(tools.strMapFilePath, (dir / "map" / "missing.map").string());
  // Three screens of 640 x 480 in 32-pixel chips: 3 * 20 by 3 * 15.
  EXPECT_EQ(S().gMapHeader.width, 60);
  EXPECT_EQ(S().gMapHeader.height, 45);
  EXPECT_EQ(S().gMapHeader.chipSize, 32);
  EXPECT_EQ(tools.undo.nNowUndoHistory, 0);
  EXPECT_EQ(view.reshows, 1);
}

TEST_F(MapChoiceTest, NewItemStartsAMapWithoutAFile) {
  // Opens a file first, so that there is a path for the next choice to clear.
  tools.ChooseMap(tools.MapListItems(1)[0]);
  tools.ChooseMap(tools.MapListItems(1).back());
  EXPECT_EQ(U8(tools.caption), "[新規] - マップ編集");
  EXPECT_EQ(U8(tools.fileLabel), "[新規]");
  EXPECT_TRUE(tools.strMapFilePath.empty());
  EXPECT_EQ(S().gMapHeader.width, 60);
}

TEST_F(MapChoiceTest, PathsStayInsideTheWorkFolder) {
  // The item holds two backslashes after the dot. Taken as a path of its own, the rest would start
  // with a separator and count as absolute, and so leave the work folder.
  tools.ChooseMap("MAP(0):.\\\\map\\a.map");
  EXPECT_EQ(tools.strMapFilePath, (dir / "map" / "a.map").string());
}

TEST_F(MapChoiceTest, SceneChangeReadsTheFirstMapOrStartsANewOne) {
  tools.ChangeReferenceScene(1);
  EXPECT_EQ(U8(tools.sceneLabel), "参照シーン：1");
  EXPECT_EQ(U8(tools.caption), "a.map - マップ編集");
  EXPECT_EQ(At(1, 1), 9);
  // Scene 2 names no map, so the path and cells of a.map must both be gone afterwards.
  tools.ChangeReferenceScene(2);
  EXPECT_EQ(U8(tools.caption), "[新規] - マップ編集");
  EXPECT_TRUE(tools.strMapFilePath.empty());
  EXPECT_EQ(S().gMapHeader.width, 60);
  EXPECT_TRUE(Used().empty());
}

}  // namespace
