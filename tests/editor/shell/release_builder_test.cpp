#include "editor/shell/release_builder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "editor/shell/file_access.h"
#include "editor/shell/scene_store.h"
#include "host/core/msgbox.h"
#include "shell_test_support.h"
#include "tests/support/fixtures.h"

namespace {

using namespace editor;
using velktest::Bytes;

class ReleaseBuilderTest : public edtest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    if (!fileaccess::Available()) GTEST_SKIP() << "file library not built beside the tests";
    S().gWorkFolder = game.path();
    png = velktest::MakePng(2, 2);
    game.WritePng("Img/UI/Title.png", 2, 2);
    game.WritePng("Img/UI/Title.pnga.png", 2, 2);
    wav = velktest::MakeWav(22050, 1, {1, 2, 3});
    game.WriteBytes("snd/a.wav", wav);
    game.WriteBytes("bgm/b.wav", wav);
    game.WriteBytes("msg/t.txt", Bytes{'h', 'i'});
    game.WriteBytes("fake.png", Bytes{'n', 'o', 't', 'p', 'n', 'g', 0, 0, 0});
    game.WriteBytes("Theme.MID", Bytes{'M', 'T', 'h', 'd'});
    game.WriteBytes("velk", Bytes{0x7f, 'E', 'L', 'F'});
    chmod(game.Path("velk").c_str(), 0755);
    game.Settings("Game");
    game.Row(1, 100, ".\\img\\ui\\title.png");
    game.Row(1, 100, ".\\fake.png");
    game.Row(1, 200, ".\\snd\\a.wav");
    game.Row(1, 300, ".\\bgm\\b.wav");
    game.Row(1, 700, ".\\msg\\t.txt");
    game.WriteSceneFile();
    LoadSceneDefinition(game.Path("scene.scn"));
    rowsBefore = S().gSceneRows.size();
  }
  Bytes Out(const std::string& rel) { return velktest::ReadFile(out / rel); }

  velktest::GameFolder game;
  velktest::TempDir out;
  Bytes png, wav;
  size_t rowsBefore = 0;
};

TEST_F(ReleaseBuilderTest, TransformedRelease) {
  ASSERT_TRUE(BuildRelease(out.path(), true));
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"リリースに成功しました。"});
  const Bytes title = Out("img/ui/title.png");
  ASSERT_FALSE(title.empty());
  EXPECT_EQ(title[0], 'Q');
  EXPECT_EQ(Out("img/ui/title.pnga.png")[0], 'Q');
  EXPECT_EQ(Out("fake.png"), (Bytes{'n', 'o', 't', 'p', 'n', 'g', 0, 0, 0}));  // not a PNG: plain
  const Bytes sound = Out("snd/a.wav");
  ASSERT_GE(sound.size(), 12u);
  EXPECT_EQ(std::string(sound.begin() + 8, sound.begin() + 12), "QAVE");
  EXPECT_EQ(Out("bgm/b.wav"), wav);  // music rows stay plain
  EXPECT_EQ(Out("msg/t.txt"), (Bytes{0xFF, uint8_t(~'h'), uint8_t(~'i')}));
  EXPECT_EQ(Out("Theme.MID").size(), 4u);
  struct stat st;
  ASSERT_EQ(stat((out / "velk").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);

  // The release's scene file has the released-game row; memory and the
  // work folder's file do not.
  EXPECT_EQ(S().gSceneRows.size(), rowsBefore);
  InitModuleGlobals();
  LoadSceneDefinition(out / "scene.scn");
  EXPECT_EQ(S().gSceneRows.size(), rowsBefore + 1);
  EXPECT_EQ(S().gSceneRows.back().code, kCodeReleased);
  EXPECT_EQ(S().gSceneRows.back().value, "1");
}

TEST_F(ReleaseBuilderTest, PlainReleaseAndDelete) {
  ASSERT_TRUE(BuildRelease(out.path(), false));
  EXPECT_EQ(Out("msg/t.txt"), (Bytes{'h', 'i'}));
  EXPECT_EQ(Out("img/ui/title.pnga.png"), velktest::ReadFile(game.Path("Img/UI/Title.pnga.png")));
  boxes.clear();

  edtest::ShellTest::boxes.clear();
  ui.answer = host::IDNO;
  EXPECT_FALSE(DeleteRelease(out.path()));
  EXPECT_TRUE(velktest::FileExists(out / "scene.scn"));
  ui.answer = host::IDYES;
  EXPECT_TRUE(DeleteRelease(out.path()));
  for (const char* gone : {"scene.scn", "velk", "msg/t.txt", "img/ui/title.png", "img/ui/title.pnga.png"})
    EXPECT_FALSE(velktest::FileExists(out / gone)) << gone;
  EXPECT_TRUE(velktest::FileExists(out / "Theme.MID"));
  EXPECT_TRUE(std::filesystem::is_directory(out / "img/ui"));
}

TEST_F(ReleaseBuilderTest, MissingSourceOrEscapingPathFails) {
  S().gSceneRows.push_back(SceneRow{1, 800, ".\\save1.dat", 0});
  EXPECT_FALSE(BuildRelease(out.path(), true));
  auto texts = TakeBoxes();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].rfind("リリースに失敗しました。\r", 0), 0u);
  EXPECT_NE(texts[0].find("save1.dat"), std::string::npos);
  EXPECT_EQ(S().gSceneRows.size(), rowsBefore + 1);  // nothing added

  S().gSceneRows.back().value = ".\\..\\outside.txt";
  EXPECT_FALSE(BuildRelease(out.path(), false));
  EXPECT_FALSE(velktest::FileExists(out.path() + "/../outside.txt"));
}

TEST_F(ReleaseBuilderTest, FolderChoiceAndCreation) {
  EXPECT_FALSE(IsUsableReleaseFolder(game.path()));
  EXPECT_TRUE(IsUsableReleaseFolder(out.path()));
  velktest::WriteFile(out / "velkeditor", Bytes{1});
  EXPECT_FALSE(IsUsableReleaseFolder(out.path()));

  velktest::WriteFile(out / "sub/x", Bytes{1});
  EXPECT_FALSE(CanCreateReleaseSubfolder(out.path(), "sub"));
  EXPECT_FALSE(CanCreateReleaseSubfolder(out.path(), Sjis("ここに作成するフォルダを入力します")));
  EXPECT_FALSE(CanCreateReleaseSubfolder(out.path(), "a/b"));
  EXPECT_FALSE(CanCreateReleaseSubfolder(out.path(), ".."));
  EXPECT_TRUE(CanCreateReleaseSubfolder(out.path(), Sjis("公開")));
  const std::string made = CreateReleaseSubfolder(out.path(), Sjis("公開"));
  EXPECT_EQ(made, out / "公開");
  EXPECT_TRUE(std::filesystem::is_directory(made));
}

}  // namespace
