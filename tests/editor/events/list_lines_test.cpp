// The event list's lines and searches over the project state.
#include "editor/events/list_lines.h"

#include <gtest/gtest.h>

#include "editor/shell/editor_state.h"
#include "editor/shell/editor_ui.h"
#include "formats/blocks.h"
#include "formats/char_record.h"

namespace editor::events {
namespace {

class ListLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitModuleGlobals();
    ResetKindCounters();
    auto& s = State();
    s.gEventHeader = formats::EventFileHeader{10, 2, 3, 5, 5, 5};
    s.ResizeEvents(10);
    for (int i = 0; i < 10; ++i) s.gListLines[size_t(i)] = Sjis("□") + std::to_string(i) + ")";
  }
};

TEST_F(ListLinesTest, MarksFollowMarkerAndKind) {
  struct Case {
    int32_t marker, kind;
    const char* mark;
  } cases[] = {{-1, 0, "□"}, {-1, 3, "■"}, {-2, 0, "◇"}, {-2, 10, "◆"},
               {0, 0, "☆"},  {4, 5, "★"},  {-3, 1, ""}};
  // Kind 0 gives the hollow mark and the other kinds tried give the filled one: marker -2 turns
  // from "◇" at kind 0 to "◆" at kind 10. Marker -3 has no mark at all and yields an empty string.
  for (const auto& c : cases) EXPECT_EQ(LineMark(c.marker, c.kind), Sjis(c.mark)) << c.marker << "," << c.kind;
}

TEST_F(ListLinesTest, RebuildKeepsTheCommentAfterTheFirstParenthesis) {
  auto& s = State();
  struct Case {
    const char* before;
    const char* after;
  } cases[] = {
      {"□3)敵キャラ", "■3)敵キャラ"},
      {"x)y", "■3)y"},        // a typed "x)y" keeps only y
      {"abc)", "■3)"},        // only ")" at the end: empty comment
      {"plain", "■3)plain"},  // a line without ")" is all comment
      {"", "■3)"},
      {"□3)a)b", "■3)a)b"},   // later ")" stay
  };
  // A nonzero kind selects the filled square, which is why the expected lines start with "■" even
  // where the old line had "□".
  s.gEventKind[3] = 10;
  for (const auto& c : cases) {
    s.gListLines[3] = Sjis(c.before);
    RebuildLine(3);
    EXPECT_EQ(s.gListLines[3], Sjis(c.after)) << c.before;
  }
  // A marker without a mark leaves the line as it was.
  s.gEventInclude[3] = -5;
  // This text has no ")", so a rebuild would have kept it as a comment behind a new prefix.
  // Finding it unchanged shows that RebuildLine wrote nothing.
  s.gListLines[3] = "odd";
  RebuildLine(3);
  EXPECT_EQ(s.gListLines[3], "odd");
}

TEST_F(ListLinesTest, CleanCommentTrimsAndFoldsLineEnds) {
  // "\r\n" folds to one space, and a lone "\r" or "\n" to one space each; the blanks at both ends
  // go.
  EXPECT_EQ(CleanComment("  a\r\nb\rc\nd  "), "a b c d");
  // Two line ends leave two spaces: runs are not collapsed into one.
  EXPECT_EQ(CleanComment("a\r\n\r\nb"), "a  b");
  EXPECT_EQ(CleanComment("   "), "");
}

TEST_F(ListLinesTest, PlacementRangeTakesTheLastHashAndTheDashAfterIt) {
  struct Case {
    const char* line;
    bool found;
    int32_t first, last;
  } cases[] = {
      {"■30)敵キャラ1 #120-200", true, 120, 200},
      {"■30)#5-6 then #10 - 20", true, 10, 20},
      {"■30)a-b #12", false, 0, 0},    // no "-" after the last "#"
      {"■30)no range", false, 0, 0},
      {"■30)#x-y", true, 0, 0},        // no number reads as 0
  };
  // In "#5-6 then #10 - 20" the last "#" wins, and blanks around the dash do no harm, giving 10
  // and 20. A dash before the last "#", as in "a-b #12", does not make a range.
  for (const auto& c : cases) {
    const auto r = PlacementRange(Sjis(c.line));
    ASSERT_EQ(r.has_value(), c.found) << c.line;
    if (r) {
      EXPECT_EQ(r->first, c.first) << c.line;
      EXPECT_EQ(r->last, c.last) << c.line;
    }
  }
}

TEST_F(ListLinesTest, SearchesLinesAndMemosWithoutWrapping) {
  auto& s = State();
  s.gListLines[2] = Sjis("■2)ボス");
  s.gListLines[7] = Sjis("■7)ボス2");
  EXPECT_EQ(FindLine(Sjis("ボス"), 2, true, false), 7);
  EXPECT_EQ(FindLine(Sjis("ボス"), 7, true, false), -1);  // no wrap-around
  EXPECT_EQ(FindLine(Sjis("ボス"), 7, false, false), 2);
  EXPECT_EQ(FindLine("", 4, true, false), 5);  // the empty text matches the next line
  EXPECT_EQ(FindLine("6)", 0, true, false), 6);  // mark and ID take part

  // Memos: the first entry of an event counts; deleted entries do not.
  s.gMemos = {ScriptMemo{-1, 0, "key"}, ScriptMemo{4, 1, "other"}, ScriptMemo{4, 1, "key"},
              ScriptMemo{8, 1, "a key here"}};
  // This is the index of the last entry in use, so 3 covers all four memos.
  s.gMemoLast = 3;
  // Event 4 has "key" only in its second entry and its first says "other", so it is passed over.
  // Event 8 matches because the text may stand anywhere in the memo.
  EXPECT_EQ(FindLine("key", 0, true, true), 8);
  EXPECT_EQ(FindLine("key", 9, false, true), 8);
  EXPECT_EQ(FindLine("key", 8, false, true), -1);
}

TEST_F(ListLinesTest, RelatedEventsNameTheScript) {
  auto& s = State();
  // An event reaches its data in two steps: its kind tells which array of blocks applies, and its
  // index gives the place in that array. AppendBlock returns that index, so it has to run before
  // the event is linked.
  const auto addChar = [&](int32_t id, int32_t kind, int32_t script) {
    const int32_t index = s.AppendBlock(kind);
    s.gEventKind[size_t(id)] = kind;
    s.gEventIndex[size_t(id)] = index;
    s.gCharRecords[size_t(index)].SetField(formats::CharRecord::ScriptEvent, script);
  };
  addChar(1, 11, 4);
  addChar(6, 1, 4);
  addChar(7, 1, 3);
  const int32_t p = s.AppendBlock(15);
  s.gEventKind[8] = 15;
  s.gEventIndex[8] = p;
  formats::ParticleDataBlock::SetSlot(s.gParticleBlocks[size_t(p)], 91, 4);
  // A block index that points nowhere is skipped, not read.
  s.gEventKind[9] = 1;
  s.gEventIndex[9] = 99;
  // The highest ID comes first. Event 7 is missing because its script is 3, and event 8 counts
  // through its particle slot.
  EXPECT_EQ(RelatedEvents(4), (std::vector<int32_t>{8, 6, 1}));
}

TEST_F(ListLinesTest, AreaNamesAndBars) {
  // The header's 2, 3 and 5 split the ten events into 0-1, 2-4 and 5-9, so the IDs 1, 2 and 5 test
  // both sides of the first border and the start of the last area.
  EXPECT_EQ(AreaName(1), Sjis("描画"));
  EXPECT_EQ(AreaName(2), Sjis("データ"));
  EXPECT_EQ(AreaName(5), Sjis("キャラクタ"));
  // Each bar takes its share of the 1000: 2, 3 and 5 events of 10 give 200, 300 and 500. Each
  // starts where the one before ends, from 100 to 300 to 600.
  const AreaBars b = LayOutAreaBars(100, 1000);
  EXPECT_DOUBLE_EQ(b.left[0], 100);
  EXPECT_DOUBLE_EQ(b.width[0], 200);
  EXPECT_DOUBLE_EQ(b.left[1], 300);
  EXPECT_DOUBLE_EQ(b.width[1], 300);
  EXPECT_DOUBLE_EQ(b.left[2], 600);
  EXPECT_DOUBLE_EQ(b.width[2], 500);
}

TEST_F(ListLinesTest, SceneEventFileComesFromTheFirstRow600) {
  auto& s = State();
  s.gWorkFolder = "/nonexistent-work";
  s.gNowScene = 2;
  s.gSceneRows = {SceneRow{1, 600, ".\\one.evd"}, SceneRow{2, 500, ".\\map.map"},
                  SceneRow{2, 600, "  .\\Data\\Stage2.EVD  "}, SceneRow{2, 600, ".\\later.evd"}};
  // Row 500 of scene 2 is passed over and the first row 600 is used. Its path loses the outer
  // blanks and the leading ".\", gets forward slashes and lower case, and ends in ".evt" instead
  // of ".evd".
  EXPECT_EQ(SceneEventFilePath(), "/nonexistent-work/data/stage2.evt");
  s.gNowScene = 3;
  EXPECT_EQ(SceneEventFilePath(), "");
  EXPECT_EQ(FileNameOf("/a/b/stage1.evt"), "stage1.evt");
  // Without a slash the result is empty, not the whole text.
  EXPECT_EQ(FileNameOf("noslash"), "");
}

}  // namespace
}  // namespace editor::events
