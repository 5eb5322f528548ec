/*
 * Checks how inserting, deleting and pasting event rows changes the event table and everything
 * that refers to a row by its number. Each test commits events, runs one or more table operations,
 * and then reads the rows, memos and data blocks at their new places. ShiftEventReferences and
 * DeleteEventRows have to move list lines and events and also adjust the IDs held in character
 * records, path points, script arguments, particle slots and memos. Which values count as IDs
 * depends on the block's type, and for scripts on gFuncTable.
 */
#include "editor/shell/event_table_ops.h"

#include <gtest/gtest.h>

#include "formats/blocks.h"
#include "formats/char_record.h"
#include "shell_test_support.h"
#include "tests/support/fixtures.h"

namespace {

using namespace editor;
namespace CR = formats::CharRecord;

class EventTableOpsTest : public edtest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // Command 1: i, e, f, n. Command 2: e everywhere.
    S().gFuncTable.resize(3);
    S().gFuncTable[1].argType = {"i", "e", "f", "n"};
    S().gFuncTable[2].argType = {"e", "e", "e", "e"};
    // Each line is named after its first row, so a moved line shows where it came from.
    for (int i = 0; i < 100; ++i) S().gListLines[i] = "line" + std::to_string(i);
  }
  int32_t Char(int id, int32_t script) {
    auto r = velktest::CharacterEvent({.scriptEvent = script});
    return S().CommitEvent(id, 1, 400, r.block);
  }
  // Goes through gEventIndex, because a record is found by the index its row holds and not by the
  // row number. After a shift the caller has to pass the new ID.
  int32_t ScriptOf(int id) {
    return S().gCharRecords.at(size_t(S().gEventIndex[id])).Field(CR::ScriptEvent);
  }
};

TEST_F(EventTableOpsTest, InsertMovesRowsAndReferences) {
  Char(20, 50);
  Char(21, 5);
  Char(22, 0);
  S().AppendMemo(50, "m");
  // Three rows open at 10, so the events at 20 to 22 are read at 23 to 25. A script ID at or past
  // the insertion point moves too, 50 to 53, while 5 lies below it and 0 stays 0.
  ShiftEventReferences(10, 3);
  for (int id : {10, 11, 12}) {
    EXPECT_EQ(S().gEventKind[id], 0);
    EXPECT_EQ(S().gListLines[id], "");
  }
  EXPECT_EQ(S().gListLines[13], "line10");
  EXPECT_EQ(S().gListLines[99], "line96");
  EXPECT_EQ(ScriptOf(23), 53);
  EXPECT_EQ(ScriptOf(24), 5);
  EXPECT_EQ(ScriptOf(25), 0);
  EXPECT_EQ(S().gMemos[0].eventId, 53);

  // The count may reach past the last row: only row 99 is emptied, and row 98 keeps its line.
  ShiftEventReferences(99, 2);
  EXPECT_EQ(S().gListLines[99], "");
  EXPECT_EQ(S().gListLines[98], "line95");
}

TEST_F(EventTableOpsTest, DeleteMovesRowsDownAndEmptiesTheEnd) {
  Char(0, 98);
  Char(1, 96);
  S().AppendMemo(50, "m");
  // Rows 95 to 97 go, so 98 and 99 drop to 95 and 96. A reference to 98 follows to 95, but one to
  // the deleted row 96 keeps its number, which now names the former row 99.
  DeleteEventRows(95, 3);
  EXPECT_EQ(S().gListLines[95], "line98");
  EXPECT_EQ(S().gListLines[96], "line99");
  for (int id : {97, 98, 99}) EXPECT_EQ(S().gListLines[id], "");
  EXPECT_EQ(ScriptOf(0), 95);
  EXPECT_EQ(ScriptOf(1), 96);

  DeleteEventRows(10, 3);
  EXPECT_EQ(S().gMemos[0].eventId, 47);
  DeleteEventRows(98, 2);
  EXPECT_EQ(S().gListLines[98], "");
  EXPECT_EQ(S().gListLines[99], "");
}

TEST_F(EventTableOpsTest, PathPointsAndScriptArgumentsFollowTheirRules) {
  auto path = velktest::PathEvent(1.0f, {{12, 0, 0, 0}, {9, 0, 0, 0}, {9, 5, 0, 0}, {13, 5, 0, 0},
                                         {12, 32767, 0, 0}});
  S().CommitEvent(30, 3, 200, path.block);
  auto script = velktest::ScriptEvent({{1, {5, 5, 5, 5}}, {2, {0, 7, -1, 8}}, {99, {5, 5, 5, 5}}});
  S().CommitEvent(31, 10, 200, script.block);
  namespace PDB = formats::ParticleDataBlock;
  auto particle = velktest::ParticleEvent({{PDB::kOriginEvent, 5}, {PDB::kGatherTarget, 0}, {PDB::kDrawMethod, 5}});
  S().CommitEvent(32, 15, 400, particle.block);

  // Inserting at row 0 puts every ID in range of the shift, so a value that stays the same does so
  // by its own rule. The events themselves move as well, from 30, 31 and 32 to 31, 32 and 33.
  ShiftEventReferences(0, 1);
  const auto& p = S().gPathBlocks[size_t(S().gEventIndex[31])];
  EXPECT_EQ(formats::PathDataBlock::GetPoint(p, 0).value, 1);  // PARTICLE, any value
  EXPECT_EQ(formats::PathDataBlock::GetPoint(p, 1).value, 0);   // KILL 0 is this event
  EXPECT_EQ(formats::PathDataBlock::GetPoint(p, 2).value, 6);
  EXPECT_EQ(formats::PathDataBlock::GetPoint(p, 3).value, 5);   // SPLINE is not an ID
  EXPECT_EQ(formats::PathDataBlock::GetPoint(p, 4).value, 32767);  // held at the field's edge
  const auto& sb = S().gScriptBlocks[size_t(S().gEventIndex[32])];
  // Only arguments of type "e" are IDs, here the second one. In the next line all four are, yet 0
  // and -1 stay; command 99 is not in the three-entry gFuncTable, so its arguments are left alone.
  EXPECT_EQ(formats::ScriptDataBlock::GetLine(sb, 0), (formats::ScriptLine{1, {5, 6, 5, 5}}));
  EXPECT_EQ(formats::ScriptDataBlock::GetLine(sb, 1), (formats::ScriptLine{2, {0, 8, -1, 9}}));
  EXPECT_EQ(formats::ScriptDataBlock::GetLine(sb, 2), (formats::ScriptLine{99, {5, 5, 5, 5}}));
  const auto& pb = S().gParticleBlocks[size_t(S().gEventIndex[33])];
  EXPECT_EQ(PDB::Slot(pb, PDB::kOriginEvent), 6);
  EXPECT_EQ(PDB::Slot(pb, PDB::kGatherTarget), 0);
  EXPECT_EQ(PDB::Slot(pb, PDB::kDrawMethod), 5);  // not an ID
}

TEST_F(EventTableOpsTest, PasteCopiesByKind) {
  S().CommitEvent(5, 10, 200, velktest::ScriptEvent({{3, {}}}).block);
  S().AppendMemo(5, "memo");
  S().CommitEvent(6, 5, 200, velktest::IncludeEvent(0, 1, ".\\a.evd").block);
  S().CommitEvent(9, 4, 201, velktest::ArrayEvent({1.0f}).block);
  S().AppendMemo(9, "old target memo");

  // The target held an array event and a memo of its own; kind, status, block, line and memo must
  // all be those of event 5 afterwards.
  PasteEvent(5, 9);
  EXPECT_EQ(S().gEventKind[9], 10);
  EXPECT_EQ(S().gEventStatus[9], 200);
  EXPECT_EQ(S().FileBlockOf(9), S().FileBlockOf(5));
  EXPECT_EQ(S().gListLines[9], "line5");
  EXPECT_EQ(S().gMemos[size_t(S().FindMemo(9))].text, "memo");

  PasteEvent(6, 10);  // an include: its line but no data
  EXPECT_EQ(S().gEventKind[10], 0);
  EXPECT_EQ(S().gListLines[10], "line6");
  PasteEvent(0, 11);  // an empty event
  EXPECT_EQ(S().gEventStatus[11], 100);
}

}  // namespace
