/*
 * Checks the editor's in-memory event table and the helpers around it. A row holds a kind, a
 * status and an index into the block array of its kind; CommitEvent stores a block and sets the
 * row, and FileBlockOf follows the row back to the file form, which is what the commit tests
 * compare. Characters and includes also have a separate memory form, so their tests convert there
 * and back.
 */
#include "editor/shell/editor_state.h"

#include <gtest/gtest.h>

#include "formats/char_record.h"
#include "shell_test_support.h"
#include "tests/support/fixtures.h"

namespace {

using namespace editor;
namespace CR = formats::CharRecord;

class EditorStateTest : public edtest::ShellTest {};

TEST_F(EditorStateTest, StartUpGivesHundredOwnEmptyRowsAndNoBlocks) {
  EXPECT_EQ(S().EventCount(), 100);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(S().gEventKind[i], 0);
    EXPECT_EQ(S().gEventInclude[i], -1);
  }
  for (int32_t v : S().KindLastIndex) EXPECT_EQ(v, -1);
  EXPECT_EQ(S().gMemoLast, -1);
  EXPECT_EQ(S().gEventHeader, (formats::EventFileHeader{100, 20, 20, 60, 40, 60}));
  EXPECT_EQ(S().gMapData.size(), 60u * 45u);
}

TEST_F(EditorStateTest, CharRecordMemoryFormShiftsFieldsAfterTheText) {
  formats::EventRecord rec = velktest::CharacterEvent({.x = 7, .y = 9, .text = ""});
  rec.block.Set(CR::cCentX, 1234);
  rec.block.Set(CR::dYdwpos, 2.5f);
  const std::string text = editor::Sjis("キャラAB");  // 8 bytes, 5 characters
  std::memcpy(rec.block.bytes + CR::kTextOffset, text.data(), text.size());

  CharMemRecord mem = CharToMemory(rec.block);
  // The text's 12 characters take 24 bytes in memory: the fields after it move 12 bytes on.
  EXPECT_EQ(mem.I32(CR::cCentX.offset + 12), 1234);
  // Field adds the 12 bytes itself, so callers pass the file form's field descriptions unchanged.
  EXPECT_EQ(mem.Field(CR::cCentX), 1234);
  EXPECT_EQ(mem.Field(CR::dYdwpos), 2.5f);
  EXPECT_EQ(mem.Field(CR::cInitX), 7);
  EXPECT_EQ(mem.Text(), text);
  // In memory the text is UTF-16, little-endian, though Text() gives Shift-JIS back.
  EXPECT_EQ(formats::LoadLE<uint16_t>(mem.bytes + CharMemRecord::kTextOffset), uint16_t(u'キ'));

  // Back to the file form: the same 1024 bytes.
  EXPECT_EQ(CharToFile(mem), rec.block);
}

TEST_F(EditorStateTest, CharTextLongerThanTwelveBytesIsCutInTheFileForm) {
  CharMemRecord mem;
  mem.SetText(editor::Sjis("あいうえおかきく"));  // 8 characters, 16 bytes
  const EventDataBlock file = CharToFile(mem);
  // Twelve bytes hold six two-byte characters; the whole field is compared because a full one has
  // no terminating zero.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.bytes + CR::kTextOffset), CR::kTextSize),
            editor::Sjis("あいうえおか"));
}

TEST_F(EditorStateTest, IncludePathRoundTripsThroughMemoryForm) {
  formats::EventRecord inc = velktest::IncludeEvent(10, 3, editor::Sjis(".\\データ\\a.evd"));
  IncludeMemRecord mem = IncludeToMemory(inc.block);
  EXPECT_EQ(mem.FirstSourceId(), 10);
  EXPECT_EQ(mem.Count(), 3);
  EXPECT_EQ(mem.Path(), editor::Sjis(".\\データ\\a.evd"));
  EXPECT_EQ(IncludeToFile(mem), inc.block);
}

TEST_F(EditorStateTest, CommittingTwiceLeavesTheOldBlockUnreferenced) {
  formats::EventRecord a = velktest::ScriptEvent({{5, {1, 2, 3, 4}}});
  formats::EventRecord b = velktest::ScriptEvent({{6, {}}});
  S().gNowEventID = 4;
  S().CommitEvent(4, 10, 200, a.block);
  S().CommitEvent(4, 10, 200, b.block);
  // Kind 10 appends a block on each commit: the row moves to index 1 and block 0 stays in the
  // array with no row using it.
  EXPECT_EQ(S().gScriptBlocks.size(), 2u);
  EXPECT_EQ(S().KindLastIndex[kSlotScript], 1);
  EXPECT_EQ(S().gEventIndex[4], 1);
  EXPECT_EQ(S().FileBlockOf(4), b.block);
}

TEST_F(EditorStateTest, PathCommitRewritesThePathBlockInPlace) {
  auto p1 = velktest::PathEvent(1.0f, {{1, 0, 2, 2}});
  auto p2 = velktest::PathEvent(2.0f, {{1, 0, 3, 3}});
  S().CommitEvent(3, 3, 200, p1.block);
  S().CommitEvent(3, 3, 300, p2.block);
  // Kind 3, unlike kind 10 above, overwrites the block the row already has, so the count stays 1.
  EXPECT_EQ(S().gPathBlocks.size(), 1u);
  EXPECT_EQ(S().gEventIndex[3], 0);
  EXPECT_EQ(S().gEventStatus[3], 200);  // only the block changes
  EXPECT_EQ(S().FileBlockOf(3), p2.block);
}

TEST_F(EditorStateTest, KindMenuMapsBothWays) {
  const int32_t kinds[12] = {0, 1, 9, 10, 11, 12, 13, 14, 15, 3, 4, 5};
  for (int m = 0; m < 12; ++m) {
    EXPECT_EQ(getRealEventFuncID(m), kinds[m]) << m;
    // Menu position 0 is not checked backwards: 0 is also the answer for a kind with no menu
    // entry, as the next loop shows.
    if (m) {
      EXPECT_EQ(getMenuEventFuncID(kinds[m]), m) << m;
    }
  }
  for (int32_t k : {2, 6, 7, 8, 16, -1}) EXPECT_EQ(getMenuEventFuncID(k), 0) << k;
  EXPECT_EQ(getRealEventFuncID(12), 0);
  EXPECT_EQ(edtest::U8(EventKindMenuNames()[3]), "スクリプトデータ");
  EXPECT_EQ(EventKindMenuNames().size(), 12u);
}

TEST_F(EditorStateTest, EmptyListCommentBecomesTheKindName) {
  S().gEventKind[7] = 10;
  // Nothing follows the ")", so the comment is empty, and the kind's name replaces the whole line,
  // number included.
  S().gListLines[7] = editor::Sjis("■7)");
  EXPECT_TRUE(FillEmptyListComment(7));
  EXPECT_EQ(edtest::U8(S().gListLines[7]), "スクリプトデータ");

  S().gEventKind[8] = 10;
  S().gListLines[8] = editor::Sjis("■8)歩く");
  EXPECT_FALSE(FillEmptyListComment(8));
  EXPECT_EQ(edtest::U8(S().gListLines[8]), "■8)歩く");

  // An empty event keeps its line; a line without ")" counts whole.
  S().gListLines[9] = "";
  EXPECT_FALSE(FillEmptyListComment(9));
  S().gEventKind[10] = 1;
  S().gListLines[10] = "note";
  EXPECT_FALSE(FillEmptyListComment(10));
}

TEST_F(EditorStateTest, EditorChoiceByKind) {
  EXPECT_STREQ(EventEditorFor(13).form, "CharPaint");
  EXPECT_EQ(EventEditorFor(13).charPaintFuncId, 13);
  EXPECT_STREQ(EventEditorFor(3).form, "EventPathData");
  EXPECT_FALSE(EventEditorFor(3).modal);
  for (int32_t k : {0, 2, 6, 7, 8, 16}) EXPECT_EQ(EventEditorFor(k).form, nullptr) << k;
}

TEST_F(EditorStateTest, LaterMemoOfTheSameEventWins) {
  S().AppendMemo(5, "old");
  S().AppendMemo(5, "new");
  // Memos are appended, not overwritten, so the search must return the later index; -1 means none.
  EXPECT_EQ(S().FindMemo(5), 1);
  EXPECT_EQ(S().FindMemo(6), -1);
}

TEST_F(EditorStateTest, IdsOutsideTheTableAreRefused) {
  EXPECT_THROW(S().CheckEvent(100), std::out_of_range);
  EXPECT_THROW(S().CheckEvent(-1), std::out_of_range);
  S().gEventKind[2] = 10;
  // The id is in range, but no script block was committed, so index 5 points outside the array and
  // must be refused rather than read.
  S().gEventIndex[2] = 5;  // no such block
  EXPECT_THROW(S().FileBlockOf(2), std::out_of_range);
}

}  // namespace
