#include "editor/shell/work_folder_writes.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "editor/shell/editor_ui.h"
#include "tests/support/fixtures.h"

namespace {

namespace fs = std::filesystem;
using editor::Sjis;
using editor::WorkFolderWriteRefusal;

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
  struct Case {
    std::string stored, hostPath;
    const char* reason;  // empty when the write may go ahead
  } cases[] = {
      {".\\a.evd", work / "a.evt", ""},
      {".\\SUB\\a.evd", work / "sub/a.evt", ""},
      {".\\inlink\\a.map", work / "inlink/a.map", ""},  // a link that stays inside
      {"..\\" + out + "\\a.evd", work / ("../" + out + "/a.evt"), "シーンに書かれたパスは作業フォルダの外を指しています。"},
      {".\\sub\\..\\a.evd", work / "sub/../a.evt", "シーンに書かれたパスは作業フォルダの外を指しています。"},
      {"\\tmp\\a.evd", "/tmp/a.evt", "シーンに書かれたパスは作業フォルダの外を指しています。"},
      {"C:\\a.evd", work / "a.evt", "シーンに書かれたパスは作業フォルダの外を指しています。"},
      {".\\outlink\\a.evd", work / "outlink/a.evt", "書き込み先のフォルダは、リンクをたどると作業フォルダの外にあります。"},
      {".\\none\\a.evd", work / "none/a.evt", ""},  // the writer finds no folder
  };
  for (const Case& c : cases) {
    const std::string why = WorkFolderWriteRefusal(work.path(), c.stored, c.hostPath);
    if (*c.reason == '\0') {
      EXPECT_EQ(why, "") << c.stored;
    } else {
      EXPECT_EQ(why.rfind(c.reason, 0), 0u) << c.stored << ": " << why;
    }
  }
  // The stored text is Shift-JIS: a trail byte 0x5C splits nothing.
  EXPECT_EQ(WorkFolderWriteRefusal(work.path(), Sjis(".\\ソ.evd"), work / "a.evt"), "");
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
