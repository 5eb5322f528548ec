#include "editor/shell/file_access.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "editor/shell/event_file_io.h"
#include "editor/shell/release_builder.h"
#include "editor/shell/scene_store.h"
#include "host/core/msgbox.h"
#include "host/core/paths.h"
#include "shell_test_support.h"
#include "tests/support/fixtures.h"

namespace {

using namespace editor;
using velktest::Bytes;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The editor with its file library looked for in a folder that does not
// hold it (neither beside the editor nor installed).
class WithoutTheLibrary : public edtest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    fileaccess::LoadOnlyFromForTesting(nowhere.path());
  }
  void TearDown() override { fileaccess::LoadOnlyFromForTesting(host::ExeFolder()); }
  velktest::TempDir nowhere;
};

TEST_F(WithoutTheLibrary, TheAuthorIsToldWhichLibraryWasLookedForWhere) {
  EXPECT_FALSE(fileaccess::Available());
  const std::string failure = fileaccess::LoadFailure();
  EXPECT_TRUE(Contains(failure, "libVelkFileAccess.so")) << failure;
  EXPECT_TRUE(Contains(failure, nowhere.path())) << failure;
  // In the author's words: the place, then what was found there.
  EXPECT_EQ(failure, "ファイルライブラリ libVelkFileAccess.so を使えません。\r\n" + (nowhere / "libVelkFileAccess.so") +
                         ": ファイルがありません。");

  EXPECT_FALSE(fileaccess::ReportIfUnavailable());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind(failure, 0), 0u) << boxes[0];
  EXPECT_TRUE(Contains(boxes[0], "シーンファイルの読み書き")) << boxes[0];
  EXPECT_EQ(ui.types[0], uint32_t(host::MB_ICONERROR));

  // No call reaches anything.
  uint8_t record[136] = {};
  const std::string f = nowhere / "scene.scn";
  EXPECT_EQ(fileaccess::SaveStageInfoNum(0, f), -1);
  EXPECT_EQ(fileaccess::SaveStageInfo(0, 10000, "x", 1, f), -1);
  EXPECT_EQ(fileaccess::GetStageInfoNum(f), -1);
  EXPECT_EQ(fileaccess::GetStageInfo(0, record, f), -1);
  for (auto* call : {&fileaccess::ConvData, &fileaccess::PNGCopy, &fileaccess::BMPCopy, &fileaccess::TXTCopy,
                     &fileaccess::WAVCopy})
    EXPECT_EQ(call(f, f + ".out"), -1);
  EXPECT_FALSE(velktest::FileExists(f));
}

TEST_F(WithoutTheLibrary, AFileOfItsNameThatCannotBeLoadedIsNamedWithTheReason) {
  velktest::WriteFile(nowhere / "libVelkFileAccess.so", std::string("not a library"));
  fileaccess::LoadOnlyFromForTesting(nowhere.path());
  EXPECT_FALSE(fileaccess::Available());
  const std::string failure = fileaccess::LoadFailure();
  EXPECT_TRUE(Contains(failure, nowhere / "libVelkFileAccess.so")) << failure;
  // The loader's own reason follows the place.
  EXPECT_TRUE(Contains(failure, nowhere / "libVelkFileAccess.so: 読み込めませんでした（")) << failure;
  EXPECT_GT(failure.size(), failure.find(nowhere / "libVelkFileAccess.so") + 40) << failure;
}

// Nothing the editor writes through the library is written wrong or silently
// left out: the scene file keeps its old bytes, the release writes nothing,
// the event save names the packed file it could not write.
TEST_F(WithoutTheLibrary, WhatNeedsItIsRefusedWithAMessage) {
  velktest::GameFolder game;
  game.Settings("Game");
  game.WriteBytes("msg/t.txt", Bytes{'h', 'i'});
  game.Row(1, 700, ".\\msg\\t.txt");
  game.WriteSceneFile();
  const Bytes scene = velktest::ReadFile(game.Path("scene.scn"));
  S().gWorkFolder = game.path();
  S().gSceneRows.push_back(SceneRow{1, 700, ".\\msg\\t.txt", 0});

  EXPECT_FALSE(SaveSceneDefinition(game.Path("scene.scn")));
  EXPECT_EQ(velktest::ReadFile(game.Path("scene.scn")), scene);

  for (bool transform : {false, true}) {
    velktest::TempDir out;
    EXPECT_FALSE(BuildRelease(out.path(), transform)) << transform;
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"リリースに失敗しました。\r" + fileaccess::LoadFailure()}) << transform;
    EXPECT_TRUE(std::filesystem::is_empty(out.path())) << transform;
  }

  // 削除 cannot know a release's files without the rows the library reads:
  // refused before the question, with nothing removed.
  {
    velktest::TempDir out;
    for (const char* name : {"scene.scn", "velk", "msg/t.txt"}) {
      std::filesystem::create_directories(std::filesystem::path(out / name).parent_path());
      velktest::WriteFile(out / name, Bytes{'r'});
    }
    EXPECT_FALSE(DeleteRelease(out.path()));
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"フォルダの内容を削除できませんでした。\r" + fileaccess::LoadFailure()});
    for (const char* name : {"scene.scn", "velk", "msg/t.txt"}) EXPECT_TRUE(velktest::FileExists(out / name)) << name;
  }

  velktest::ScopedChdir cd(game.path());
  velktest::EventFileBuilder ev(2, 3, 10);
  const std::string evt = game.Path("s.evt");
  velktest::WriteFile(evt, ev.Evt());
  velktest::WriteFile(game.Path("s.evd"), Bytes{'o', 'l', 'd'});
  ASSERT_TRUE(LoadEventFile(evt));
  EXPECT_FALSE(SaveEventFileWithBackup(evt));
  const auto texts = TakeBoxes();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_TRUE(Contains(texts[0], "「" + game.Path("s.evd") + "」")) << texts[0];
  EXPECT_EQ(velktest::ReadFile(game.Path("s.evd")), (Bytes{'o', 'l', 'd'}));
}

TEST(FileLibrary, BesideTheEditorItIsUsedWithoutABox) {
  fileaccess::LoadOnlyFromForTesting(host::ExeFolder());
  if (!velktest::FileExists(host::ExeFolder() + "/libVelkFileAccess.so"))
    GTEST_SKIP() << "file library not built beside the tests";
  edtest::RecordingUi ui;
  EXPECT_TRUE(fileaccess::Available());
  EXPECT_EQ(fileaccess::LoadFailure(), "");
  EXPECT_TRUE(fileaccess::ReportIfUnavailable());
  EXPECT_TRUE(ui.boxes.empty());
}

}  // namespace
