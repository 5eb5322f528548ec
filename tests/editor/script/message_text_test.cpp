#include "editor/script/message_text.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "script_fixture.h"
#include "tests/support/folder_swap.h"

namespace edscript {
namespace {

namespace fs = std::filesystem;

const std::string kPage = "\x87\x6E";  // ㌻
const std::string kStop = "\x81\xAC";  // 〓

TEST(MessageTextFile, ReadSplitsOnSeparators) {
  struct Case {
    std::string file;
    std::vector<std::string> messages;
  } cases[] = {
      {"A%%B%%\r\n", {"A", "B", ""}},
      {"A%%B", {"A", ""}},
      {"", {"", ""}},
      {"no separator", {"", ""}},
      {"%p%s%P%x%0:1%%", {kPage + kStop + "%P%x%0:1", ""}},
      {"50%", {"", ""}},
      {"50%%%", {"50", ""}},
      {"L1\r\nL2%%", {"L1\r\nL2", ""}},
      // A trail byte that looks like "\" or "p" is part of its character.
      {"\x81\x5C%%\x87\x70%%", {"\x81\x5C", "\x87\x70", ""}},
      // A "%" can follow no lead byte: a stray lead byte stands alone and
      // the separator after it still counts, as the game reads it.
      {"B\x81%%C%%", {"B\x81", "C", ""}},
      {"\x81%p%%", {"\x81" + kPage, ""}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got;
    ASSERT_TRUE(editor::script::ParseMessageText(c.file, got));
    EXPECT_EQ(got, c.messages) << c.file;
  }
}

TEST(MessageTextFile, TooManySeparatorsIsAReadFailure) {
  std::string file;
  for (int i = 0; i < 32768; ++i) file += "%%";
  std::vector<std::string> got;
  EXPECT_FALSE(editor::script::ParseMessageText(file, got));
  file.resize(file.size() - 2);
  EXPECT_TRUE(editor::script::ParseMessageText(file, got));
  EXPECT_EQ(got.size(), 32768u);
}

TEST(MessageTextFile, WriteJoinsAndDropsTrailingPercent) {
  struct Case {
    std::vector<std::string> messages;
    std::string file;
  } cases[] = {
      {{"A", "", ""}, "A%%"},
      {{"A", "", "B"}, "A%%%%B%%"},
      {{"50%"}, "50%%"},
      {{"", ""}, "%%"},
      {{"A", ""}, "A%%"},
      {{kPage + "x" + kStop, ""}, "%px%s%%"},
      {{"\x87\x87\x6E"}, "\x87\x87n%%"},  // a trail byte followed by "n" is no ㌻
  };
  for (const auto& c : cases) EXPECT_EQ(editor::script::BuildMessageText(c.messages), c.file);
}

TEST(MessageTextFile, CodeListEntries) {
  const auto& list = editor::script::MessageCodeList();
  ASSERT_EQ(list.size(), 35u);
  EXPECT_EQ(U(list[0].insert), "㌻");
  EXPECT_EQ(U(list[3].insert), "%0:0");
  EXPECT_EQ(U(list[14].insert), "%g0#####");
  EXPECT_EQ(U(list[34].entry), "ﾌｫﾝﾄ色変更(暗く) %cd");
}

class MessageTextWindow : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    dir = fs::temp_directory_path() / ("edscript_msg_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "text");
    St().gWorkFolder = dir.string();
    St().gNowScene = 2;
    St().gSceneRows = {editor::SceneRow{0, 0, "", 0}, editor::SceneRow{2, 700, " .\\TEXT\\msg.txt  ", 0}};
  }
  void TearDown() override {
    fs::remove_all(dir);
    ScriptFixture::TearDown();
  }
  void Write(const std::string& bytes) { std::ofstream(dir / "text" / "msg.txt", std::ios::binary) << bytes; }
  std::string Read() {
    std::ifstream in(dir / "text" / "msg.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path dir;
};

TEST_F(MessageTextWindow, OpensEditsAndSavesTheScenesFile) {
  Write("A%%B%%\r\n");
  editor::script::MessageTextEditor w(St());
  ASSERT_EQ(w.Load(), editor::script::MessageTextEditor::LoadResult::Loaded);
  EXPECT_EQ(w.maximum, 2);
  EXPECT_EQ(w.text, "A");
  EXPECT_EQ(w.caption, " .\\TEXT\\msg.txt   - TextViewer");
  w.Navigate(2);  // the empty slot opens another
  EXPECT_EQ(w.maximum, 3);
  EXPECT_EQ(St().gMessageTexts.size(), 4u);
  w.SetText("C");
  w.selectedCode = 0;
  EXPECT_EQ(w.InsertCode(1, 0), 3u);
  EXPECT_EQ(w.text, "C" + kPage);
  ASSERT_TRUE(w.Save());
  EXPECT_EQ(Read(), "A%%B%%C%p%%\r\n");
  w.IdBoxChanged("7");
  EXPECT_EQ(w.current, 2);
  w.IdBoxChanged("0.5");  // halves to even
  EXPECT_EQ(w.current, 0);
  w.Step(-1);
  EXPECT_EQ(w.current, 0);
}

TEST_F(MessageTextWindow, MissingFileStartsNewAndUnsafePathIsRefused) {
  editor::script::MessageTextEditor w(St());
  ASSERT_EQ(w.Load(), editor::script::MessageTextEditor::LoadResult::NewFile);
  EXPECT_EQ(boxes, std::vector<std::string>{"テキストファイルを新規に作成します。"});
  EXPECT_EQ(St().gMessageTexts, (std::vector<std::string>{"", ""}));
  ASSERT_TRUE(w.Save());
  EXPECT_EQ(Read(), "%%\r\n");

  // The box names the row as the scene holds it, never a path made by
  // joining it to the work folder.
  for (const std::string& row : {std::string(".\\..\\outside.txt"), (dir.parent_path() / "Outside.TXT").string()}) {
    SCOPED_TRACE(row);
    St().gSceneRows[1].value = row;
    editor::script::MessageTextEditor bad(St());
    bad.Load();
    EXPECT_FALSE(bad.Save());
    EXPECT_EQ(boxes.back(), "ファイルの保存に失敗しました。\r\n「" + row + "」\r\nシーンに書かれたパスは作業フォルダの外を指しています。");
    EXPECT_FALSE(fs::exists(dir.parent_path() / "outside.txt"));
    EXPECT_FALSE(fs::exists(dir.parent_path() / "Outside.TXT"));
  }
}

// The scene's text folder becomes a link out of the work folder while the
// window is open: the save writes nothing through it.
TEST_F(MessageTextWindow, AFolderLinkedOutOfTheWorkFolderIsNotWrittenThrough) {
  Write("A%%B%%\r\n");
  editor::script::MessageTextEditor w(St());
  ASSERT_EQ(w.Load(), editor::script::MessageTextEditor::LoadResult::Loaded);
  const fs::path outside = dir.string() + "-outside";
  fs::create_directories(outside);
  fs::rename(dir / "text", outside / "text");
  fs::create_directory_symlink(outside / "text", dir / "text");
  w.SetText("changed");
  EXPECT_FALSE(w.Save());
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().rfind("ファイルの保存に失敗しました。\r\n「", 0), 0u) << boxes.back();
  EXPECT_NE(boxes.back().find("」\r\n書き込み先のフォルダは、リンクをたどると作業フォルダの外にあります。"), std::string::npos)
      << boxes.back();
  EXPECT_EQ(Read(), "A%%B%%\r\n");
  fs::remove_all(outside);
}

// The scene's text folder swapped for a link to a folder outside and back
// while the texts are saved again and again: nothing outside is touched, a
// save reported written is the work folder's file, a refused one is one
// box, and no temporary is left.
TEST_F(MessageTextWindow, SavesWhileTheTextFolderIsSwappedStayInTheWorkFolder) {
  Write("A%%\r\n");
  editor::script::MessageTextEditor w(St());
  ASSERT_EQ(w.Load(), editor::script::MessageTextEditor::LoadResult::Loaded);
  const std::string outside = dir.string() + "-outside";
  fs::create_directories(outside);
  std::ofstream(outside + "/msg.txt", std::ios::binary) << "outside's";
  const auto outsideBefore = velktest::TreeOf(outside);
  std::string last;
  {
    velktest::FolderSwapper swapper((dir / "text").string(), outside);
    // On a loaded machine the folder can be away at each of the first
    // looks: go on until a save has gone through.
    for (int k = 0; k < 1000 || (last.empty() && k < 100000); ++k) {
      const std::string text = std::string(1, 'm').append(std::to_string(k));
      w.SetText(text);
      boxes.clear();
      const bool saved = w.Save();
      if (saved) last = text;
      ASSERT_EQ(boxes.size(), saved ? 0u : 1u) << k;
    }
    EXPECT_GT(swapper.Stop(), 0);
  }
  ASSERT_FALSE(last.empty());
  EXPECT_EQ(Read(), last + "%%\r\n");
  EXPECT_EQ(velktest::TreeOf(outside), outsideBefore);
  EXPECT_EQ(velktest::TemporaryIn(dir.string()), "");
  EXPECT_EQ(velktest::TemporaryIn(outside), "");
  fs::remove_all(outside);
}

TEST_F(MessageTextWindow, StepOntoLastSlotGrowsList) {
  Write("A%%B%%");
  editor::script::MessageTextEditor w(St());
  w.Load();
  w.Step(1);
  w.Step(1);
  EXPECT_EQ(w.current, 2);
  EXPECT_EQ(w.maximum, 3);
  w.Step(1);
  w.Step(1);
  EXPECT_EQ(w.maximum, 5);
}

}  // namespace
}  // namespace edscript
