#include "editor/shell/release_builder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <utility>

#include "editor/shell/file_access.h"
#include "editor/shell/scene_store.h"
#include "host/core/error_text.h"
#include "host/core/msgbox.h"
#include "shell_test_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/folder_swap.h"
#include "tests/support/odd_files.h"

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

// A release folder's subfolder renamed away and back (no link anywhere),
// or swapped for a link to a folder outside, while releases run: a release
// it stops says that the folder changed while it ran (or, where a link
// stood in its place at the check, that it does not write through links),
// naming that folder; nothing outside changes and no temporary is left.
TEST_F(ReleaseBuilderTest, ASubfolderChangedDuringTheReleaseIsSaidToHaveChanged) {
  velktest::TempDir outside;
  velktest::WriteFile(outside / "a.wav", std::string("outside's"));
  const auto outsideBefore = velktest::TreeOf(outside.path());
  ASSERT_TRUE(BuildRelease(out.path(), false));
  TakeBoxes();
  const std::string snd = out / "snd";
  const std::string changed = "リリースに失敗しました。\rリリースの途中でフォルダが変わりました。\r" + snd;
  const std::string linked = "リリースに失敗しました。\rリンクされたフォルダには書き込みません。\r" + snd;
  for (bool withLink : {false, true}) {
    SCOPED_TRACE(withLink ? "swapped for a link" : "renamed");
    std::unique_ptr<velktest::FolderRenamer> renamer;
    std::unique_ptr<velktest::FolderSwapper> swapper;
    if (withLink) swapper = std::make_unique<velktest::FolderSwapper>(snd, outside.path());
    else renamer = std::make_unique<velktest::FolderRenamer>(snd);
    for (int k = 0; k < 60; ++k) {
      const bool released = BuildRelease(out.path(), k % 2 == 0);
      const auto texts = TakeBoxes();
      ASSERT_EQ(texts.size(), 1u) << k;
      if (released) {
        EXPECT_EQ(texts[0], "リリースに成功しました。") << k;
      } else if (texts[0] != changed) {
        EXPECT_TRUE(withLink && texts[0] == linked) << k << ": " << texts[0];
      }
    }
    renamer.reset();
    swapper.reset();
    EXPECT_EQ(velktest::TreeOf(outside.path()), outsideBefore);
    EXPECT_EQ(velktest::TemporaryIn(out.path()), "");
    EXPECT_EQ(velktest::TemporaryIn(game.path()), "");
  }
}

// Every file under a folder with its bytes, links listed as where they
// point: what a release or a delete must leave as it was.
std::map<std::string, Bytes> Snapshot(const std::string& root) {
  namespace fs = std::filesystem;
  std::map<std::string, Bytes> files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = fs::relative(it->path(), root).string();
    if (it->is_symlink()) {
      const std::string to = fs::read_symlink(it->path()).string();
      files[rel] = Bytes(to.begin(), to.end());
    } else if (it->is_regular_file()) {
      files[rel] = velktest::ReadFile(it->path().string());
    }
  }
  return files;
}

void Link(const std::string& to, const std::string& at) {
  std::filesystem::create_directories(std::filesystem::path(at).parent_path());
  ASSERT_EQ(::symlink(to.c_str(), at.c_str()), 0) << at;
}

// Linked folders in the release folder, into the game and out of it.
class ReleaseLinkTest : public ReleaseBuilderTest {
 protected:
  void SetUp() override {
    ReleaseBuilderTest::SetUp();
    if (IsSkipped()) return;
    velktest::WriteFile(outside / "t.txt", std::string("outside, not the release's"));
    velktest::WriteFile(outside / "velk", std::string("outside runtime"));
  }
  // Where a case's link points: "game:" + a folder of the game, else a
  // folder beside the game.
  std::string To(const std::string& where) {
    return where.rfind("game:", 0) == 0 ? game.Path(where.substr(5)) : outside / where;
  }
  velktest::TempDir outside;
};

struct LinkedFolderCase {
  const char* name;
  const char* at;  // in the release folder
  const char* to;  // see ReleaseLinkTest::To
};

const LinkedFolderCase kLinkedFolders[] = {
    {"a picture folder into the game's own", "img", "game:Img"},
    {"found without regard to case", "IMG", "game:Img"},
    {"a deeper folder into the game's", "img/ui", "game:Img/UI"},
    {"a text folder out of the game", "msg", ""},
    {"a sound folder out of the game", "snd", ""},
};

TEST_F(ReleaseLinkTest, ReleaseRefusesALinkedFolderAndWritesNothingThroughIt) {
  for (const LinkedFolderCase& c : kLinkedFolders) {
    std::filesystem::remove_all(out.path());
    std::filesystem::create_directories(out.path());
    Link(To(c.to), out / c.at);
    const auto gameBefore = Snapshot(game.path()), outsideBefore = Snapshot(outside.path());
    for (bool transform : {true, false}) {
      EXPECT_FALSE(BuildRelease(out.path(), transform)) << c.name;
      const auto texts = TakeBoxes();
      ASSERT_EQ(texts.size(), 1u) << c.name;
      EXPECT_EQ(texts[0], "リリースに失敗しました。\rリンクされたフォルダには書き込みません。\r" + (out / c.at)) << c.name;
      EXPECT_EQ(Snapshot(game.path()), gameBefore) << c.name;
      EXPECT_EQ(Snapshot(outside.path()), outsideBefore) << c.name;
      EXPECT_EQ(S().gSceneRows.size(), rowsBefore) << c.name;
      EXPECT_FALSE(velktest::FileExists(out / "scene.scn")) << c.name;
    }
  }
}

TEST_F(ReleaseLinkTest, DeleteRefusesALinkedFolderAndRemovesNothing) {
  for (const LinkedFolderCase& c : kLinkedFolders) {
    std::filesystem::remove_all(out.path());
    std::filesystem::create_directories(out.path());
    ASSERT_TRUE(BuildRelease(out.path(), false)) << c.name;
    TakeBoxes();
    // The release's own folder gives way to a link, as an author might make.
    std::string made = c.at;  // as the release made it
    for (char& ch : made) ch = char(std::tolower(uint8_t(ch)));
    std::filesystem::remove_all(out / made);
    Link(To(c.to), out / c.at);
    const auto gameBefore = Snapshot(game.path()), outsideBefore = Snapshot(outside.path());
    const auto releaseBefore = Snapshot(out.path());
    ui.answer = host::IDYES;
    EXPECT_FALSE(DeleteRelease(out.path())) << c.name;
    EXPECT_EQ(TakeBoxes(),
              std::vector<std::string>{"フォルダの内容を削除できませんでした。\rリンクされたフォルダの中は削除しません。\r" +
                                       (out / c.at)})
        << c.name;  // refused before the question
    EXPECT_EQ(Snapshot(game.path()), gameBefore) << c.name;
    EXPECT_EQ(Snapshot(outside.path()), outsideBefore) << c.name;
    EXPECT_EQ(Snapshot(out.path()), releaseBefore) << c.name;
  }
}

TEST_F(ReleaseLinkTest, LinkedFilesAreReplacedOnReleaseAndRemovedThemselvesOnDelete) {
  // Files of the release that are links: into the game and out of it.
  Link(game.Path("scene.scn"), out / "scene.scn");
  Link(game.Path("snd/a.wav"), out / "snd/a.wav");
  Link(game.Path("Img/UI/Title.png"), out / "img/ui/title.png");
  Link(outside / "velk", out / "velk");
  Link(outside / "t.txt", out / "msg/t.txt");
  const auto gameBefore = Snapshot(game.path()), outsideBefore = Snapshot(outside.path());
  ASSERT_TRUE(BuildRelease(out.path(), true));
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"リリースに成功しました。"});
  EXPECT_EQ(Snapshot(game.path()), gameBefore);
  EXPECT_EQ(Snapshot(outside.path()), outsideBefore);
  for (const char* file : {"scene.scn", "snd/a.wav", "img/ui/title.png", "velk", "msg/t.txt"})
    EXPECT_FALSE(std::filesystem::is_symlink(out / file)) << file;
  EXPECT_EQ(Out("msg/t.txt"), (Bytes{0xFF, uint8_t(~'h'), uint8_t(~'i')}));

  // A link where a release file was is removed itself, never what it names.
  for (const char* file : {"snd/a.wav", "velk", "msg/t.txt"}) std::filesystem::remove(out / file);
  Link(game.Path("snd/a.wav"), out / "snd/a.wav");
  Link(outside / "velk", out / "velk");
  Link(outside / "t.txt", out / "msg/t.txt");
  ui.answer = host::IDYES;
  EXPECT_TRUE(DeleteRelease(out.path()));
  EXPECT_EQ(Snapshot(game.path()), gameBefore);
  EXPECT_EQ(Snapshot(outside.path()), outsideBefore);
  for (const char* file : {"snd/a.wav", "velk", "msg/t.txt", "scene.scn"})
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(out / file))) << file;
}

// The folder the author chose gives way, once chosen, to a link into the
// work folder (mv rel rel.old; ln -s GAME rel): Release and 削除 look at it
// again when they act and refuse it.
struct SwappedFolderCase {
  const char* name;
  const char* to;  // see ReleaseLinkTest::To
  const char* releaseReason;
  const char* deleteReason;
};

const SwappedFolderCase kSwappedFolders[] = {
    {"the work folder", "game:", "作業フォルダには書き込みません。", "作業フォルダの中は削除しません。"},
    {"a folder of the game", "game:Img", "リンクされたフォルダには書き込みません。",
     "リンクされたフォルダの中は削除しません。"},
};

TEST_F(ReleaseLinkTest, AChosenFolderSwappedForALinkIntoTheGameIsRefusedWhenTheCommandActs) {
  namespace fs = std::filesystem;
  for (const SwappedFolderCase& c : kSwappedFolders) {
    SCOPED_TRACE(c.name);
    const std::string rel = out / "rel", old = out / "rel.old";
    fs::remove_all(out.path());
    fs::create_directories(rel);
    ASSERT_TRUE(BuildRelease(rel, false));
    TakeBoxes();
    ASSERT_TRUE(IsUsableReleaseFolder(rel));
    fs::rename(rel, old);
    Link(To(c.to), rel);
    const auto gameBefore = Snapshot(game.path()), oldBefore = Snapshot(old);
    EXPECT_FALSE(IsUsableReleaseFolder(rel));

    ui.answer = host::IDYES;
    EXPECT_FALSE(DeleteRelease(rel));
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"フォルダの内容を削除できませんでした。\r" +
                                                    std::string(c.deleteReason) + "\r" + rel});
    for (bool transform : {true, false}) {
      EXPECT_FALSE(BuildRelease(rel, transform));
      EXPECT_EQ(TakeBoxes(),
                std::vector<std::string>{"リリースに失敗しました。\r" + std::string(c.releaseReason) + "\r" + rel});
    }
    EXPECT_EQ(Snapshot(game.path()), gameBefore);
    EXPECT_EQ(Snapshot(old), oldBefore);
    EXPECT_EQ(S().gSceneRows.size(), rowsBefore);
  }
}

// A release folder that holds the work folder, with a row whose folder is
// one of the work folder's: reached through a link in the release folder to
// the game's pictures (a link that stays inside the release folder), or by
// plain folders (the release folder's "game" is the work folder). Neither
// Release nor 削除 replaces or removes the game's own files there; the box
// says which it is and names the folder as found.
TEST_F(ReleaseLinkTest, ARowIntoAWorkFolderInsideTheReleaseFolderIsRefused) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    const char* folder;  // named in the boxes, below the release folder
    const char* releaseReason;
    const char* deleteReason;
  } cases[] = {
      {"through a link", "img/UI", "リンクされたフォルダには書き込みません。", "リンクされたフォルダの中は削除しません。"},
      {"through plain folders", "game/msg", "作業フォルダの中には書き込みません。", "作業フォルダの中は削除しません。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    velktest::TempDir rel;
    fs::copy(game.path(), rel / "game", fs::copy_options::recursive);
    S().gWorkFolder = rel / "game";
    LoadSceneDefinition(rel / "game/scene.scn");
    if (c.folder == std::string("img/UI")) {
      Link(rel / "game/Img", rel / "img");
    } else {
      // The work folder's own "game" folder holds the row's source; the
      // release's copy would land on the work folder's msg/t.txt.
      velktest::WriteFile(rel / "game/game/msg/t.txt", std::string("source"));
      S().gSceneRows.push_back(SceneRow{1, 700, ".\\game\\msg\\t.txt", 0});
    }
    const auto gameBefore = Snapshot(rel / "game");
    for (bool transform : {true, false}) {
      EXPECT_FALSE(BuildRelease(rel.path(), transform));
      EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"リリースに失敗しました。\r" + std::string(c.releaseReason) +
                                                      "\r" + (rel / c.folder)});
      EXPECT_EQ(Snapshot(rel / "game"), gameBefore);
    }
    ui.answer = host::IDYES;
    EXPECT_FALSE(DeleteRelease(rel.path()));
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"フォルダの内容を削除できませんでした。\r" + std::string(c.deleteReason) +
                                                    "\r" + (rel / c.folder)});
    EXPECT_EQ(Snapshot(rel / "game"), gameBefore);
  }
}

// The same row whose folder inside the work folder is still missing: the
// release refuses it before it makes any folder there.
TEST_F(ReleaseLinkTest, ARowIntoAWorkFolderInsideTheReleaseFolderMakesNoFolderThere) {
  namespace fs = std::filesystem;
  velktest::TempDir rel;
  fs::copy(game.path(), rel / "game", fs::copy_options::recursive);
  S().gWorkFolder = rel / "game";
  LoadSceneDefinition(rel / "game/scene.scn");
  velktest::WriteFile(rel / "game/game/new/deeper/t.txt", std::string("source"));
  S().gSceneRows.push_back(SceneRow{1, 700, ".\\game\\new\\deeper\\t.txt", 0});
  const auto gameBefore = Snapshot(rel / "game");
  for (bool transform : {true, false}) {
    EXPECT_FALSE(BuildRelease(rel.path(), transform));
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"リリースに失敗しました。\r作業フォルダの中には書き込みません。\r" +
                                                    (rel / "game/new/deeper")});
    EXPECT_FALSE(fs::exists(rel / "game/new"));
    EXPECT_EQ(Snapshot(rel / "game"), gameBefore);
  }
}

// A link to a folder of the game chosen under a name shorter than the work
// folder's path (a link in /tmp to the game's pictures): refused like any
// other, without reading past the end of that name.
TEST_F(ReleaseLinkTest, AShortNamedLinkIntoTheGameIsRefused) {
  const std::string rel = "/tmp/r" + std::to_string(::getpid());
  ASSERT_LT(rel.size(), game.path().size());
  std::filesystem::remove(rel);
  Link(game.Path("Img"), rel);
  const auto gameBefore = Snapshot(game.path());
  EXPECT_FALSE(IsUsableReleaseFolder(rel));
  ui.answer = host::IDYES;
  EXPECT_FALSE(DeleteRelease(rel));
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"フォルダの内容を削除できませんでした。\r"
                                                  "リンクされたフォルダの中は削除しません。\r" + rel});
  EXPECT_FALSE(BuildRelease(rel, true));
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"リリースに失敗しました。\rリンクされたフォルダには書き込みません。\r" + rel});
  EXPECT_EQ(Snapshot(game.path()), gameBefore);
  std::filesystem::remove(rel);
}

// Answers the question only after its folder has been swapped for a link
// to the work folder: the author's answer may come long after the check.
class SwapAtQuestionUi : public edtest::RecordingUi {
 public:
  std::function<void()> atQuestion;
  int messageBox(std::string_view text, std::string_view caption, uint32_t type) override {
    if ((type & 0xF) == host::MB_YESNO && atQuestion) std::exchange(atQuestion, nullptr)();
    return RecordingUi::messageBox(text, caption, type);
  }
};

TEST_F(ReleaseLinkTest, DeleteLooksAgainAfterTheQuestion) {
  namespace fs = std::filesystem;
  const std::string rel = out / "rel";
  fs::create_directories(rel);
  ASSERT_TRUE(BuildRelease(rel, false));
  const auto gameBefore = Snapshot(game.path()), releaseBefore = Snapshot(rel);
  SwapAtQuestionUi swapping;
  swapping.answer = host::IDYES;
  swapping.atQuestion = [&] {
    fs::rename(rel, rel + ".old");
    Link(game.path(), rel);
  };
  EXPECT_FALSE(DeleteRelease(rel));
  EXPECT_EQ(swapping.boxes, (std::vector<std::string>{"フォルダの内容を削除します。よろしいですか？",
                                                      "フォルダの内容を削除できませんでした。\r作業フォルダの中は削除しません。\r" +
                                                          rel}));
  EXPECT_EQ(Snapshot(game.path()), gameBefore);
  EXPECT_EQ(Snapshot(rel + ".old"), releaseBefore);
}

// A release folder the author made inside the work folder is a folder like
// any other; one that leads into the game through a link is not.
TEST_F(ReleaseLinkTest, FoldersInsideTheWorkFolder) {
  const std::string made = CreateReleaseSubfolder(game.path(), Sjis("公開"));
  ASSERT_FALSE(made.empty());
  Link(game.Path("Img"), game.Path("pictures"));
  Link(game.Path("Img/UI"), out / "ui");
  Link(outside.path(), game.Path("elsewhere"));
  struct Case {
    std::string folder;
    bool usable;
  } cases[] = {
      {made, true},
      {game.Path("Img"), true},
      {game.Path("pictures"), false},
      {out / "ui", false},
      {game.Path("elsewhere"), true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsUsableReleaseFolder(c.folder), c.usable) << c.folder;

  const Bytes scene = velktest::ReadFile(game.Path("scene.scn"));
  ASSERT_TRUE(BuildRelease(made, true));
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"リリースに成功しました。"});
  EXPECT_EQ(velktest::ReadFile(made + "/msg/t.txt"), (Bytes{0xFF, uint8_t(~'h'), uint8_t(~'i')}));
  EXPECT_EQ(velktest::ReadFile(game.Path("scene.scn")), scene);
}

// A release folder whose files are second names (hard links) of the
// author's: every shipped file is a new file of the release, in release
// form, and the author's files keep their bytes and their one name.
TEST_F(ReleaseBuilderTest, HardLinkedReleaseFilesBecomeNewFilesInReleaseForm) {
  namespace fs = std::filesystem;
  game.WriteBytes("pic/hero.bmp", Bytes{'B', 'M', 1, 2});
  game.Row(1, 100, ".\\pic\\hero.bmp");
  game.WriteSceneFile();
  LoadSceneDefinition(game.Path("scene.scn"));
  const char* const linked[][2] = {
      {"pic/hero.bmp", "pic/hero.bmp"},         {"img/ui/title.png", "Img/UI/Title.png"},
      {"msg/t.txt", "msg/t.txt"},               {"snd/a.wav", "snd/a.wav"},
      {"scene.scn", "scene.scn"},
  };
  for (const auto& l : linked) {
    fs::create_directories(fs::path(out / l[0]).parent_path());
    ASSERT_EQ(::link(game.Path(l[1]).c_str(), (out / l[0]).c_str()), 0) << l[0];
  }
  const auto gameBefore = Snapshot(game.path());
  ASSERT_TRUE(BuildRelease(out.path(), true));
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"リリースに成功しました。"});
  EXPECT_EQ(Snapshot(game.path()), gameBefore);
  for (const auto& l : linked) {
    EXPECT_FALSE(fs::equivalent(out / l[0], game.Path(l[1]))) << l[0];
    EXPECT_EQ(fs::hard_link_count(game.Path(l[1])), 1u) << l[1];
  }
  EXPECT_EQ(Out("pic/hero.bmp"), (Bytes{'Q', 'B', 'M', 1, 2}));
  EXPECT_EQ(Out("img/ui/title.png").at(0), 'Q');
  EXPECT_EQ(Out("msg/t.txt"), (Bytes{0xFF, uint8_t(~'h'), uint8_t(~'i')}));
  const Bytes sound = Out("snd/a.wav");
  ASSERT_GE(sound.size(), 12u);
  EXPECT_EQ(std::string(sound.begin() + 8, sound.begin() + 12), "QAVE");
}

// A release form that could not be made (here a folder holds its name) ends
// the release with a box naming the file; it is never reported a success.
TEST_F(ReleaseBuilderTest, AReleaseFormThatCannotBeMadeFailsTheReleaseNamingIt) {
  namespace fs = std::filesystem;
  for (const char* file : {"msg/t.txt", "snd/a.wav", "img/ui/title.png"}) {
    SCOPED_TRACE(file);
    fs::remove_all(out.path());
    fs::create_directories(out / (std::string(file) + "/x"));
    EXPECT_FALSE(BuildRelease(out.path(), true));
    EXPECT_EQ(TakeBoxes(),
              std::vector<std::string>{"リリースに失敗しました。\r公開用のファイルを作れませんでした。\r" + (out / file)});
    EXPECT_FALSE(velktest::FileExists(out / "scene.scn"));
  }
}

// A pipe or a folder at a release file's name: the copy is refused, the
// thing is left as it was, and the box names that file of the release, not
// the work folder's source.
TEST_F(ReleaseBuilderTest, WhatStandsAtAReleaseFilesNameIsNamed) {
  namespace fs = std::filesystem;
  const struct {
    const char* at;
    velktest::Odd kind;
  } cases[] = {
      {"velk", velktest::Odd::kPipe},      {"velk", velktest::Odd::kFolder},
      {"bgm/b.wav", velktest::Odd::kPipe}, {"Theme.MID", velktest::Odd::kPipe},
      {"scene.scn", velktest::Odd::kPipe},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.at) + ": " + velktest::OddName(c.kind));
    fs::remove_all(out.path());
    fs::create_directories(fs::path(out / c.at).parent_path());
    velktest::OddFile odd;
    ASSERT_TRUE(odd.Make(c.kind, out / c.at));
    EXPECT_FALSE(BuildRelease(out.path(), false));
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"リリースに失敗しました。\r" +
                                                    host::ErrorText(c.kind == velktest::Odd::kFolder ? EISDIR : EEXIST) +
                                                    "\r" + (out / c.at)});
    EXPECT_TRUE(odd.LeftAlone());
    EXPECT_EQ(S().gSceneRows.size(), rowsBefore);
  }
}

// The files a release holds, below its folder.
const char* const kReleaseFiles[] = {"scene.scn", "velk",      "img/ui/title.png", "img/ui/title.pnga.png",
                                     "fake.png",  "snd/a.wav", "bgm/b.wav",        "msg/t.txt"};

// What 削除 cannot take stays and is named in one box, each file with why;
// the rest goes.
TEST_F(ReleaseBuilderTest, DeleteNamesWhatItLeaves) {
  const struct {
    const char* at;
    velktest::Odd kind;
  } cases[] = {
      {"msg/t.txt", velktest::Odd::kFolder},
      {"velk", velktest::Odd::kPipe},
      {"img/ui/title.pnga.png", velktest::Odd::kPipe},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.at) + ": " + velktest::OddName(c.kind));
    ASSERT_TRUE(BuildRelease(out.path(), false));
    TakeBoxes();
    std::filesystem::remove(out / c.at);
    velktest::OddFile odd;
    ASSERT_TRUE(odd.Make(c.kind, out / c.at));
    ui.answer = host::IDYES;
    EXPECT_FALSE(DeleteRelease(out.path()));
    EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{"フォルダの内容を削除します。よろしいですか？",
                                                     "一部のファイルを削除できませんでした。\r" + (out / c.at) + "（" +
                                                         host::kReasonNotRegularFile + "）"}));
    EXPECT_TRUE(odd.LeftAlone());
    for (const char* file : kReleaseFiles)
      if (file != std::string(c.at)) {
        EXPECT_FALSE(velktest::FileExists(out / file)) << file;
      }
    std::filesystem::remove(out / c.at);
  }
}

// The release's snd folder, found with its file when 削除 looked, is
// renamed away once the author has said Yes (and back afterwards), or keeps
// being renamed away and back, or swapped for a link out of the release,
// from then on: 削除 never says nothing over a file it left. Either
// everything is gone, or the box names every file still there, or (a link
// where the folder was at the second look) it refuses and removes nothing.
// Nothing outside the release changes.
TEST_F(ReleaseBuilderTest, DeleteNeverSaysNothingOverFilesItLeft) {
  velktest::TempDir outside;
  velktest::WriteFile(outside / "a.wav", std::string("outside's"));
  const auto outsideBefore = velktest::TreeOf(outside.path());
  const std::string snd = out / "snd";
  const std::string partly = "一部のファイルを削除できませんでした。";
  const std::string linked = "フォルダの内容を削除できませんでした。\rリンクされたフォルダの中は削除しません。\r" + snd;
  enum class Change { kRenamedOnce, kRenamedOver, kSwappedForALink };
  SwapAtQuestionUi asking;
  asking.answer = host::IDYES;
  for (const Change change : {Change::kRenamedOnce, Change::kRenamedOver, Change::kSwappedForALink}) {
    SCOPED_TRACE(int(change));
    const int runs = change == Change::kRenamedOnce ? 1 : 30;
    for (int k = 0; k < runs; ++k) {
      ASSERT_TRUE(BuildRelease(out.path(), false));
      asking.boxes.clear();
      const auto releaseBefore = velktest::TreeOf(out.path());
      std::unique_ptr<velktest::FolderRenamer> renamer;
      std::unique_ptr<velktest::FolderSwapper> swapper;
      asking.atQuestion = [&] {
        if (change == Change::kRenamedOnce) std::filesystem::rename(snd, snd + ".away");
        if (change == Change::kRenamedOver) renamer = std::make_unique<velktest::FolderRenamer>(snd);
        if (change == Change::kSwappedForALink) swapper = std::make_unique<velktest::FolderSwapper>(snd, outside.path());
      };
      const bool deleted = DeleteRelease(out.path());
      renamer.reset();
      swapper.reset();
      if (change == Change::kRenamedOnce) std::filesystem::rename(snd + ".away", snd);
      ASSERT_EQ(asking.boxes.size(), deleted ? 1u : 2u) << k;
      const std::string& box = asking.boxes.back();
      if (deleted) {
        for (const char* file : kReleaseFiles) EXPECT_FALSE(velktest::FileExists(out / file)) << k << ": " << file;
      } else if (box == linked) {
        EXPECT_EQ(change, Change::kSwappedForALink) << k;
        EXPECT_EQ(velktest::TreeOf(out.path()), releaseBefore) << k;
      } else {
        EXPECT_EQ(box.rfind(partly + "\r", 0), 0u) << k << ": " << box;
        for (const char* file : kReleaseFiles)
          if (velktest::FileExists(out / file)) {
            EXPECT_NE(box.find("\r" + (out / file) + "（"), std::string::npos) << k << ": " << file << " left unnamed";
          }
      }
      if (change == Change::kRenamedOnce) {
        EXPECT_EQ(box, partly + "\r" + (out / "snd/a.wav") + "（削除の途中でフォルダが変わりました）");
      }
      EXPECT_EQ(velktest::TreeOf(outside.path()), outsideBefore) << k;
    }
  }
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
