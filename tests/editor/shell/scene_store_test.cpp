/*
 * Exercises adding, deleting, labelling, saving and loading scene rows, plus the separate list of
 * scene names. The row functions work on the table in the shared editor state, so a test fills or
 * reads that table around each call and checks any message boxes through the recorder. Scene
 * definitions are written through a file library, and the tests that need it skip when it is not
 * available. The name list goes into a companion file beside the scene path, whose name ends in
 * "$_".
 */
#include "editor/shell/scene_store.h"

#include <gtest/gtest.h>

#include "editor/shell/file_access.h"
#include "shell_test_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/kill_during_write.h"

namespace {

using namespace editor;

class SceneStoreTest : public edtest::ShellTest {
 protected:
  // The base set-up reinitialises the globals and the project defaults, so the work folder is set
  // after it.
  void SetUp() override {
    ShellTest::SetUp();
    S().gWorkFolder = "/home/me/GAME";
  }
  velktest::TempDir dir;
};

// The folder comparison ignores case and takes either kind of slash. It must match a whole folder
// name: "/home/me/GAME2" begins with the work folder's text and is still refused. The values under
// codes 900 and 10000 are stored unchanged, with no folder check and no lower-casing.
TEST_F(SceneStoreTest, AddTurnsFilesIntoWorkFolderRelativeLowerCase) {
  struct Case {
    int32_t code;
    const char* value;
    const char* stored;  // nullptr: refused
  } cases[] = {
      {100, "/home/me/Game/Pic/Chara.PNG", ".\\pic\\chara.png"},
      {100, "\\HOME\\ME\\GAME\\Pic\\A.bmp", ".\\pic\\a.bmp"},
      {200, ".\\Snd\\Hit.WAV", ".\\snd\\hit.wav"},
      {100, "/home/me/GAME2/x.bmp", nullptr},
      {500, "/x.map", nullptr},
      {900, "ＭＳ Gothic", "ＭＳ Gothic"},
      {10000, "My Title", "My Title"},
  };
  for (const auto& c : cases) {
    // Every case starts with a fresh table, so an accepted entry lands in row 0. The work folder
    // has to be set again after the reset.
    InitModuleGlobals();
    S().gWorkFolder = "/home/me/GAME";
    const bool added = AddSceneEntry(1, c.code, Sjis(c.value));
    EXPECT_EQ(added, c.stored != nullptr) << c.value;
    if (c.stored) {
      EXPECT_EQ(S().gSceneRows[0].value, Sjis(c.stored)) << c.value;
      EXPECT_TRUE(boxes.empty());
    } else {
      // A refusal shows exactly one box and leaves row 0 with code 0, the mark of a free row.
      EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"作業フォルダ外のファイルは追加できません。"});
      EXPECT_EQ(S().gSceneRows[0].code, 0);
    }
  }
}

TEST_F(SceneStoreTest, AddReusesTheFirstFreeRowAndDeleteShiftsUp) {
  S().gSceneRows.assign(5, SceneRow{1, 100, ".\\a.bmp", 0});
  // A default row has code 0 and counts as free. The first add fills index 2 and the size stays 5;
  // the second finds no free row and appends, giving 6.
  S().gSceneRows[2] = SceneRow{};
  ASSERT_TRUE(AddSceneEntry(3, 200, ".\\s.wav"));
  EXPECT_EQ(S().gSceneRows.size(), 5u);
  EXPECT_EQ(S().gSceneRows[2].scene, 3);
  ASSERT_TRUE(AddSceneEntry(3, 200, ".\\t.wav"));
  EXPECT_EQ(S().gSceneRows.size(), 6u);

  // listPosition serves as a tag here, so the checks can tell which row moved where.
  for (int k = 0; k < 6; ++k) S().gSceneRows[size_t(k)].listPosition = k;
  S().gSceneRows[3].scene = 3;
  // Rows 2 and 5 belong to scene 3 as well, so the list position decides which one goes. Row 4
  // moves into index 3, and the last row becomes empty instead of being removed.
  DeleteSceneEntry(3, 3);
  EXPECT_EQ(S().gSceneRows.size(), 6u);
  EXPECT_EQ(S().gSceneRows[3].listPosition, 4);
  EXPECT_EQ(S().gSceneRows[5].code, 0);
  DeleteSceneEntry(3, 42);  // no such row: nothing changes
  EXPECT_EQ(S().gSceneRows[3].listPosition, 4);
}

TEST_F(SceneStoreTest, SaveAndLoadThroughTheLibrary) {
  if (!fileaccess::Available()) GTEST_SKIP() << "file library not built beside the tests";
  const std::string path = dir / "scene.scn";
  // The rows cover trailing spaces, an empty row in the middle and a value longer than its field.
  S().gSceneRows = {SceneRow{0, 10000, "Title   ", 0}, SceneRow{}, SceneRow{1, 100, std::string(200, 'a'), 0}};
  SaveSceneDefinition(path);
  // The file is a 4-byte header and 136 bytes per row, 412 bytes for three rows. The value takes
  // 128 of them, so 200 letters come back as 128, and trailing spaces are gone after loading.
  EXPECT_EQ(velktest::ReadFile(path).size(), 4u + 3 * 136);
  InitModuleGlobals();
  LoadSceneDefinition(path);
  ASSERT_EQ(S().gSceneRows.size(), 3u);
  EXPECT_EQ(S().gSceneRows[0].value, "Title");
  EXPECT_EQ(S().gSceneRows[1].code, 0);
  EXPECT_EQ(S().gSceneRows[2].value, std::string(128, 'a'));

  // A missing file replaces the three loaded rows with a single empty one.
  LoadSceneDefinition(dir / "none.scn");
  ASSERT_EQ(S().gSceneRows.size(), 1u);
  EXPECT_EQ(S().gSceneRows[0].code, 0);
}

// The library writes the header and then row by row; the editor drives it on
// a temporary, so a crash mid-save keeps a whole scene file.
TEST_F(SceneStoreTest, SaveKilledMidWriteLeavesTheOldOrTheNewSceneFile) {
  if (!fileaccess::Available()) GTEST_SKIP() << "file library not built beside the tests";
  const std::string path = dir / "scene.scn";
  std::vector<SceneRow> rows[2];
  std::string expect[2];
  for (int k = 0; k < 2; ++k) {
    // The two versions differ in length (300 and 200 rows) and in code (100 and 101), so a mixture
    // of both matches neither expected text.
    for (int i = 0; i < 300 - 100 * k; ++i) rows[k].push_back(SceneRow{i, 100 + k, ".\\pic\\p" + std::to_string(i), 0});
    S().gSceneRows = rows[k];
    ASSERT_TRUE(SaveSceneDefinition(path));
    const velktest::Bytes b = velktest::ReadFile(path);
    expect[k].assign(b.begin(), b.end());
  }
  const auto report = velktest::KillDuringWrite(path, expect, [&](int k) {
    S().gSceneRows = rows[k];
    SaveSceneDefinition(path);
  }, 30, 30000);
  EXPECT_EQ(report.torn, 0) << report.lastTorn;
  // A scene file that cannot be replaced keeps its rows and says so.
  const velktest::Bytes before = velktest::ReadFile(path);
  // Even the shorter version needs 4 + 200 * 136 = 27204 bytes, so a limit of 100 makes the save
  // fail partway.
  velktest::FileSizeLimit full(100);
  EXPECT_FALSE(SaveSceneDefinition(path));
  EXPECT_EQ(velktest::ReadFile(path), before);
}

TEST_F(SceneStoreTest, NameListKeepsABackupAndReadsBack) {
  const std::string path = dir / "scene.scn";
  SceneNames() = {"one", "two", "three", "four", "five", "six"};
  ASSERT_TRUE(SaveSceneNameList(path, 5));
  // The second save turns the first one's file into the backup, which therefore holds five names
  // while the current file holds two.
  ASSERT_TRUE(SaveSceneNameList(path, 2));
  auto b = velktest::ReadFile(path + "$_.bak");
  EXPECT_EQ(std::string(b.begin(), b.end()), "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\n");
  LoadSceneNameList(path);
  EXPECT_EQ(SceneNames(), (std::vector<std::string>{"one", "two"}));
  // An empty file reads back as one empty name, not as an empty list.
  velktest::WriteFile(path + "$_", std::string());
  LoadSceneNameList(path);
  EXPECT_EQ(SceneNames(), std::vector<std::string>{""});
}

TEST_F(SceneStoreTest, RowLabels) {
  EXPECT_EQ(SceneRowLabel(110, 2, ".\\t.png"), "3DT( 2 ): .\\t.png");
  EXPECT_EQ(SceneRowLabel(600, 0, ".\\e.evd"), "EVD: .\\e.evd");
  EXPECT_EQ(SceneRowLabel(10000, 0, "x"), "");
}

}  // namespace
