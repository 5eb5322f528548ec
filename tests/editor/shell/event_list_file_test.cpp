/*
 * Saves event lists and reads them back through the normal, backup, range and include-name
 * readers, checking the tables each one leaves. The list lies beside the event file, under its
 * path plus "$_": one CRLF line per event, the index of the last memo, then for each memo its
 * event ID, its count of line ends and its text. The number of event lines comes from the table
 * size, so ResizeEvents has to run before a load. Failures show up as messages in boxes.
 */
#include "editor/shell/event_list_file.h"

#include <gtest/gtest.h>

#include "shell_test_support.h"
#include "tests/support/fixtures.h"

namespace {

using namespace editor;

class EventListFileTest : public edtest::ShellTest {
 protected:
  std::string Text(const std::string& path) {
    auto b = velktest::ReadFile(path);
    return std::string(b.begin(), b.end());
  }
  velktest::TempDir dir;
};

TEST_F(EventListFileTest, MemosRoundTripWithTheirLineEnds) {
  S().ResizeEvents(3);
  for (int i = 0; i < 3; ++i) S().gEventKind[i] = 10;
  S().gListLines = {"■0)a", "■1)b,\"q\"", "■2)"};
  const std::string memos[] = {"a\r\nb", "ends\r\n", "", "x, \"y\""};
  S().AppendMemo(0, memos[0]);
  S().AppendMemo(1, memos[1]);
  S().AppendMemo(-1, "deleted");
  S().AppendMemo(2, memos[2]);
  S().AppendMemo(0, memos[3]);
  const std::string path = dir / "e.evt";
  ASSERT_TRUE(SaveEventListFile(path));
  // Five memos were appended, but the one with ID -1 is skipped, so the last index is 3. The count
  // is of line ends, not lines: "a\r\nb" has 1 and takes two lines, and "ends\r\n" has 1 and is
  // followed by an empty line.
  EXPECT_EQ(Text(path + "$_"),
            "■0)a\r\n■1)b,\"q\"\r\n■2)\r\n3\r\n"
            "0\r\n1\r\na\r\nb\r\n"
            "1\r\n1\r\nends\r\n\r\n"
            "2\r\n0\r\n\r\n"
            "0\r\n0\r\nx, \"y\"\r\n");

  // Clearing the globals proves that the values below come from the file. Size and kinds must be
  // set again, as the normal reader drops memos whose event is not a script.
  InitModuleGlobals();
  S().ResizeEvents(3);
  for (int i = 0; i < 3; ++i) S().gEventKind[i] = 10;
  ASSERT_TRUE(LoadEventListFile(path));
  EXPECT_EQ(S().gListLines[1], "■1)b,\"q\"");
  ASSERT_EQ(S().gMemoLast, 3);
  EXPECT_EQ(S().gMemos[0].text, memos[0]);
  EXPECT_EQ(S().gMemos[1].text, memos[1]);
  EXPECT_EQ(S().gMemos[2].text, memos[2]);
  // Slots 0 and 3 were both saved for event 0; FindMemo has to give the later one.
  EXPECT_EQ(S().gMemos[S().FindMemo(0)].text, memos[3]);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(EventListFileTest, NormalReaderDropsStrayMemosAndBackupKeepsThem) {
  S().ResizeEvents(2);
  S().gEventKind[0] = 10;
  S().gEventKind[1] = 1;  // no longer a script
  // Last memo index 2, then memos for events 0, 1 and 5. Event 1 has the wrong kind and 5 lies
  // past the two rows, so the normal reader keeps their slots but sets the ID to -1.
  const std::string text = "l0\r\nl1\r\n2\r\n0\r\n0\r\nok\r\n1\r\n0\r\nchar\r\n5\r\n0\r\nfar\r\n";
  const std::string path = dir / "e.evt";
  velktest::WriteFile(path + "$_", text);
  velktest::WriteFile(path + "$_.bak", text);
  ASSERT_TRUE(LoadEventListFile(path));
  EXPECT_EQ(S().gMemos[0].eventId, 0);
  EXPECT_EQ(S().gMemos[1].eventId, -1);
  EXPECT_EQ(S().gMemos[2].eventId, -1);
  ASSERT_TRUE(LoadBackupEventListFile(path));
  EXPECT_EQ(S().gMemos[1].eventId, 1);
  EXPECT_EQ(S().gMemos[2].eventId, 5);
  // Every memo deleted: K is -1.
  for (auto& m : S().gMemos) m.eventId = -1;
  ASSERT_TRUE(SaveEventListFile(path));
  EXPECT_EQ(Text(path + "$_"), "l0\r\nl1\r\n-1\r\n");
}

TEST_F(EventListFileTest, BrokenOrMissingFilesReportAndLeaveOneLinePerEvent) {
  S().ResizeEvents(3);
  S().gEventKind[0] = 10;
  const std::string path = dir / "e.evt";
  struct Case {
    const char* name;
    std::string text;  // empty: no file
    int memos;
  } cases[] = {
      {"missing", "", -1},
      {"short", "a\r\nb\r\n", -1},
      {"memo count beyond the file", "a\r\nb\r\nc\r\n99999999\r\n0\r\n0\r\nx\r\n", -1},
      {"memo lines beyond the file", "a\r\nb\r\nc\r\n0\r\n0\r\n50\r\nx\r\n", -1},
      {"number not a number", "a\r\nb\r\nc\r\nabc\r\n", -1},
  };
  for (const auto& c : cases) {
    std::remove((path + "$_").c_str());
    if (!c.text.empty()) velktest::WriteFile(path + "$_", c.text);
    EXPECT_FALSE(LoadEventListFile(path)) << c.name;
    ASSERT_EQ(boxes.size(), 1u) << c.name;
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(boxes[0].rfind("イベントリストファイルの読み込みに失敗しました。\r\n「", 0), 0u) << c.name;
    boxes.clear();
    EXPECT_EQ(S().gListLines.size(), 3u) << c.name;
    EXPECT_EQ(S().gMemoLast, c.memos) << c.name;
  }
  // Exactly N lines and nothing after: no memo, no message.
  velktest::WriteFile(path + "$_", std::string("a\r\nb\r\nc\r\n"));
  EXPECT_TRUE(LoadEventListFile(path));
  EXPECT_EQ(S().gMemoLast, -1);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(EventListFileTest, RangeCopiesLinesAndShiftsMemoIds) {
  S().ResizeEvents(10);
  const std::string src = dir / "lib.evt";
  velktest::WriteFile(src + "$_",
                      std::string("s0\r\ns1\r\ns2\r\ns3\r\n1\r\n2\r\n0\r\nm2\r\n0\r\n0\r\nm0\r\n"));
  ASSERT_TRUE(LoadEventListRange(src, 6, 1, 2, 4));
  EXPECT_EQ(S().gListLines[6], "s1");
  EXPECT_EQ(S().gListLines[7], "s2");
  EXPECT_EQ(S().gListLines[8], "");
  EXPECT_EQ(S().gMemoLast, 0);
  EXPECT_EQ(S().gMemos[0].eventId, 7);
  EXPECT_EQ(S().gMemos[0].text, "m2");
}

TEST_F(EventListFileTest, IncludeSourceNames) {
  velktest::EventFileBuilder ev(0, 3, 0);
  const std::string src = dir / "lib.evt";
  velktest::WriteFile(src, ev.Evt());
  velktest::WriteFile(src + "$_", std::string("x\r\ny\r\nz\r\n-1\r\n"));
  std::vector<std::string> names;
  // The result is the last index, 2 for three names. On failure it is -1, and names is replaced by
  // one empty string.
  EXPECT_EQ(LoadIncludeSourceNames(src, names), 2);
  EXPECT_EQ(names, (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_EQ(LoadIncludeSourceNames(dir / "none.evt", names), -1);
  EXPECT_EQ(names, std::vector<std::string>{""});
  EXPECT_EQ(boxes.size(), 1u);
}

}  // namespace
