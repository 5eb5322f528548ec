/*
 * Exports single events to files of their own and imports them into other rows of the event table.
 * ExportEvent writes a companion list file, named with "$_" after the record's path, besides the
 * record itself; the exporters for one kind write the record alone. ImportEvent reads both back,
 * and the tests compare the row's kind, status, block, list line and memo with what was exported.
 */
#include "editor/shell/single_event.h"

#include <cerrno>
#include <gtest/gtest.h>

#include "host/core/error_text.h"
#include "shell_test_support.h"
#include "tests/support/fixtures.h"

namespace {

using namespace editor;

class SingleEventTest : public edtest::ShellTest {
 protected:
  velktest::TempDir dir;
};

TEST_F(SingleEventTest, ExportThenImportIntoAnotherRow) {
  auto script = velktest::ScriptEvent({{4, {1, 2, 3, 4}}});
  S().CommitEvent(30, 10, 300, script.block);
  S().gListLines[30] = "■30)walk";
  S().AppendMemo(30, "note\r\nmore");
  const std::string path = dir / "walk.sre";
  ASSERT_TRUE(ExportEvent(path, 30, 10));
  EXPECT_EQ(velktest::ReadFile(path).size(), 1032u);

  ASSERT_TRUE(ImportEvent(path, 45));
  EXPECT_EQ(S().gEventKind[45], 10);
  EXPECT_EQ(S().gEventStatus[45], 300);
  EXPECT_EQ(S().gEventIndex[45], 1);  // a new block
  EXPECT_EQ(S().FileBlockOf(45), script.block);
  // The list line is taken over as it was written, so row 45 still shows the number 30.
  EXPECT_EQ(S().gListLines[45], "■30)walk");
  EXPECT_EQ(S().gMemos[size_t(S().FindMemo(45))].text, "note\r\nmore");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SingleEventTest, CapitalExtensionAndMissingCompanion) {
  S().CommitEvent(3, 3, 200, velktest::PathEvent(2.0f, {{1, 0, 1, 1}}).block);
  // The ending is matched without regard to case.
  const std::string path = dir / "P.TRE";
  ASSERT_TRUE(ExportPathEvent(path, 3));  // the exporter alone writes no companion
  ASSERT_TRUE(ImportEvent(path, 8));
  EXPECT_EQ(S().gEventKind[8], 3);
  // With no companion to read, the list line is made from the target row's number alone.
  EXPECT_EQ(S().gListLines[8], Sjis("■8)"));
}

TEST_F(SingleEventTest, MismatchAndBrokenFilesLeaveTheRow) {
  S().CommitEvent(2, 10, 200, velktest::ScriptEvent({{1, {}}}).block);
  const std::string sre = dir / "s.sre";
  ASSERT_TRUE(ExportScriptEvent(sre, 2));
  const std::string pre = dir / "s.pre";
  velktest::WriteFile(pre, velktest::ReadFile(sre));  // kind 10 inside a ".pre"
  // A whole script event file has 1032 bytes, so 100 bytes cannot hold the record.
  velktest::WriteFile(dir / "short.sre", velktest::Bytes(100, 0));
  S().CommitEvent(7, 4, 201, velktest::ArrayEvent({3.0f}).block);
  // Row 7 holds an event of another kind; its block is kept to show that failed imports change
  // nothing.
  const auto before = S().FileBlockOf(7);

  EXPECT_FALSE(ImportEvent(pre, 7));
  EXPECT_EQ(TakeBoxes(),
            std::vector<std::string>{"ファイルの拡張子と内容が一致しないため、インポートできません。"});
  // A file that is too short and one that does not exist are both reported with the same general
  // text.
  EXPECT_FALSE(ImportEvent(dir / "short.sre", 7));
  EXPECT_FALSE(ImportEvent(dir / "none.sre", 7));
  EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{"インポート中にエラーが発生しました。",
                                                   "インポート中にエラーが発生しました。"}));
  EXPECT_EQ(S().gEventKind[7], 4);
  EXPECT_EQ(S().FileBlockOf(7), before);
  EXPECT_FALSE(ImportEvent(dir / "x.txt", 7));  // other endings import nothing

  // The folder does not exist, so opening the file fails and the box ends with the system's text
  // for ENOENT.
  EXPECT_FALSE(ExportScriptEvent(dir / "no/folder/x.sre", 2));
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"スクリプトイベントのエクスポートに失敗しました。\r\n「" +
                                                  (dir / "no/folder/x.sre") + "」\r\n" + host::ErrorText(ENOENT)});
  // Through the event file window the list entry goes first; its failure is
  // told too, naming its own file, and the record is not written.
  EXPECT_FALSE(ExportEvent(dir / "no/folder/y.sre", 2, 10));
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"スクリプトイベントのエクスポートに失敗しました。\r\n「" +
                                                  (dir / "no/folder/y.sre$_") + "」\r\n" + host::ErrorText(ENOENT)});
}

}  // namespace
