#include "editor/shell/work_folder_writes.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "editor/shell/editor_ui.h"
#include "tests/support/fixtures.h"

namespace {

namespace fs = std::filesystem;
using editor::Sjis;
using editor::WorkFolderPlace;

// A work folder with a subfolder, a link to that subfolder, and a link to a
// folder beside the work folder.
class WorkFolderWrites : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(work / "sub");
    fs::create_directory_symlink(work / "sub", work / "inlink");
    fs::create_directory_symlink(outside.path(), work / "outlink");
  }
  velktest::TempDir work, outside;
};

TEST_F(WorkFolderWrites, OnlyFilesThatLandInsideTheWorkFolderMayBeWritten) {
  const std::string out = fs::path(outside.path()).filename().string();
  const char* kLeadsOut = "シーンに書かれたパスは作業フォルダの外を指しています。";
  struct Case {
    std::string stored, hostPath;
    const char* reason;  // a refusal; empty when the write may go ahead
    const char* lands;   // the folder the file goes in, below the work folder; null when none
  } cases[] = {
      {".\\a.evd", work / "a.evt", "", ""},
      {".\\SUB\\a.evd", work / "sub/a.evt", "", "sub"},
      {".\\inlink\\a.map", work / "inlink/a.map", "", "sub"},  // a link that stays inside
      {"..\\" + out + "\\a.evd", work / ("../" + out + "/a.evt"), kLeadsOut, nullptr},
      {".\\sub\\..\\a.evd", work / "sub/../a.evt", kLeadsOut, nullptr},
      {"\\tmp\\a.evd", "/tmp/a.evt", kLeadsOut, nullptr},
      {"C:\\a.evd", work / "a.evt", kLeadsOut, nullptr},
      {".\\outlink\\a.evd", work / "outlink/a.evt", "書き込み先のフォルダは、リンクをたどると作業フォルダの外にあります。",
       nullptr},
      {".\\none\\a.evd", work / "none/a.evt", "", nullptr},  // no folder: the writer's failure box
  };
  for (const Case& c : cases) {
    std::string why, error;
    const host::HeldPlace place = WorkFolderPlace(work.path(), c.stored, c.hostPath, &why, &error);
    EXPECT_EQ(why, c.reason) << c.stored;
    EXPECT_EQ(place.Ready(), c.lands != nullptr) << c.stored;
    if (c.lands) {
      EXPECT_EQ(error, "") << c.stored;
      // The file keeps the name the editor shows; its folder is the real one.
      EXPECT_EQ(place.name, fs::path(c.hostPath).filename().string()) << c.stored;
      EXPECT_TRUE(fs::equivalent(place.folder->Path(), work / c.lands)) << c.stored;
    } else if (*c.reason == '\0') {
      EXPECT_NE(error, "") << c.stored;
    }
  }
  // The stored text is Shift-JIS: a trail byte 0x5C splits nothing.
  std::string why, error;
  EXPECT_TRUE(WorkFolderPlace(work.path(), Sjis(".\\ソ.evd"), work / "a.evt", &why, &error).Ready());
  EXPECT_EQ(why, "");
  EXPECT_EQ(WorkFolderPlace("", ".\\a.evd", "a.evt", &why, &error).Ready(), false);
  EXPECT_EQ(why, "作業フォルダが決まっていません。");
}

TEST_F(WorkFolderWrites, TheRefusalBoxSaysWhatWasNotSavedWhereAndWhy) {
  EXPECT_EQ(editor::FileFailureText("マップファイルを保存しませんでした。", "理由。", "/g/a.map"),
            Sjis("マップファイルを保存しませんでした。\r\n「/g/a.map」\r\n理由。"));
  // A stored text that leads out is named as stored (Shift-JIS bytes kept);
  // one refused for its folder's links by the host path it reached.
  struct Case {
    std::string stored, hostPath, shown;  // stored and shown in Shift-JIS
  } cases[] = {
      {"/x/outE4/scene1.evd", "/g/.x/oute4/scene1.evt", "/x/outE4/scene1.evd"},
      {"..\\Out\\a.map", "/g/../Out/a.map", "..\\Out\\a.map"},
      {Sjis("C:\\ソ\\a.txt"), "/g/C:/ソ/a.txt", Sjis("C:\\ソ\\a.txt")},
      {".\\outlink\\a.map", "/g/outlink/a.map", "/g/outlink/a.map"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(editor::WorkFolderRefusalText("マップファイルを保存しませんでした。", "理由。", c.stored, c.hostPath),
              Sjis("マップファイルを保存しませんでした。\r\n「") + c.shown +
                  Sjis("」\r\n理由。"))
        << c.stored;
}

}  // namespace
