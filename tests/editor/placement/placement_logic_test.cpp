/*
 * Checks the placement rules of the map editor on small event tables built in memory. Scene
 * supplies the tables; most tests add characters at chosen IDs, call the free functions on its
 * EditorState, then read the result or the changed records. Parents are stored as ID offsets, so
 * group search, absolute position, placing, moving and deletion all depend on the same parent
 * chain. A slot counts as taken through its kind or its include mark, and tests write those arrays
 * directly to set up awkward cases.
 */
#include "editor/placement/placement_logic.h"

#include <gtest/gtest.h>

#include "formats/blocks.h"
#include "formats/char_record.h"
#include "host/core/sjis.h"

namespace editor::placement {
namespace {

namespace CR = formats::CharRecord;

// A file of `n` events: drawing area 10, data area 10, characters from 20.
struct Scene {
  EditorState s;
  explicit Scene(int32_t n = 300) {
    s.ResizeEvents(n);
    // An include mark of -1 makes the event the map's own. Tests store a positive number to make
    // one included, which bars it from groups, moving, deletion and new IDs.
    for (int32_t i = 0; i < n; ++i) s.gEventInclude[size_t(i)] = -1;
    s.gEventHeader.total = n;
    s.gEventHeader.drawAreaSize = 10;
    s.gEventHeader.dataAreaSize = 10;
    s.KindLastIndex.fill(-1);
    s.gScreenWidth = 640;
    s.gScreenHeight = 480;
  }
  // Takes a record from AppendBlock and ties it to the ID through gEventIndex. parentOffset is
  // added to the character's own ID to find the parent, so -1 on 101 means 100, and 0 means no
  // parent. With a parent, x and y are relative to it. The result refers into gCharRecords, so
  // finish with it before adding another character and use Rec afterwards.
  CharMemRecord& Char(int32_t id, int32_t x, int32_t y, int32_t parentOffset = 0, int32_t w = 32,
                      int32_t h = 32) {
    const int32_t index = s.AppendBlock(1);
    s.gEventKind[size_t(id)] = 1;
    s.gEventStatus[size_t(id)] = 200;
    s.gEventIndex[size_t(id)] = index;
    CharMemRecord& r = s.gCharRecords[size_t(index)];
    r.SetField(CR::cInitX, x);
    r.SetField(CR::cInitY, y);
    r.SetField(CR::cParent, parentOffset);
    r.SetField(CR::CellWidth, w);
    r.SetField(CR::CellHeight, h);
    r.SetField(CR::dBMPID, 0);
    // Placing rewrites the number in this line, and the delete question quotes the line.
    s.gListLines[size_t(id)] = host::Utf8ToSjis("■") + std::to_string(id) + ")";
    return r;
  }
  // Dereferences the result of CharOf unchecked, so the ID must already name a character.
  CharMemRecord& Rec(int32_t id) { return *CharOf(s, id); }
};

// ---- parent chains and the display filter

TEST(ParentChains, ChildGroupIsDepthFirstAndSkipsIncludedOrUnrelated) {
  Scene f;
  f.Char(100, 0, 0);
  f.Char(101, 5, 5, -1);   // child of 100
  f.Char(102, 5, 5);       // unrelated
  f.Char(103, 5, 5, -2);   // child of 101
  f.Char(104, 5, 5, -4);   // child of 100, after 103 in pre-order
  f.Char(105, 5, 5, -5);   // child of 100 but included
  f.s.gEventInclude[105] = 3;
  // 101's child 103 comes before 100's next child 104, and the starting ID is not part of its own
  // group.
  EXPECT_EQ(CollectChildGroup(f.s, 100), (std::vector<int32_t>{101, 103, 104}));
}

TEST(ParentChains, CyclesEnd) {
  Scene f;
  f.Char(50, 1, 2, 1);   // parent 51
  f.Char(51, 10, 20, -1);  // parent 50
  f.Char(60, 3, 3, 1);   // 60 -> 61 -> 62 -> 60
  f.Char(61, 3, 3, 1);
  f.Char(62, 3, 3, -2);
  // 50 is also a child of 51, so the walk has to stop at its own start instead of listing 50.
  EXPECT_EQ(CollectChildGroup(f.s, 50), (std::vector<int32_t>{51}));
  // 62 is the child of 60, and 61 the child of 62. The child of 61 would be 60 again, where the
  // search ends.
  EXPECT_EQ(CollectChildGroup(f.s, 60), (std::vector<int32_t>{62, 61}));
  // Each other's parent: only the own position counts.
  EXPECT_EQ(GetAbsolutePos(f.s, 50), (Point{1, 2}));
  // A ring of three is summed once round, 3 + 3 + 3, unlike the pair above.
  EXPECT_EQ(GetAbsolutePos(f.s, 60), (Point{9, 9}));
}

TEST(ParentChains, AbsolutePositionSumsTheChain) {
  Scene f;
  f.Char(30, 100, 50);
  f.Char(31, 10, 20, -1);
  f.Char(35, 1, 1, -4);
  EXPECT_EQ(GetAbsolutePos(f.s, 30), (Point{100, 50}));
  EXPECT_EQ(GetAbsolutePos(f.s, 31), (Point{110, 70}));
  // 35 - 4 is 31 and 31 - 1 is 30, so x is 1 + 10 + 100 and y is 1 + 20 + 50.
  EXPECT_EQ(GetAbsolutePos(f.s, 35), (Point{111, 71}));
}

TEST(ParentChains, DisplayFilter) {
  Scene f;
  f.Char(10, 4, 4);     // first data ID
  f.Char(20, 4, 4);     // first character ID
  f.Char(21, 0, 5);
  f.Char(22, 0, 0);
  f.Char(23, 9, 9, -3);
  ViewOptions o;  // data hidden by default
  EXPECT_FALSE(IsShown(f.s, o, 10));
  EXPECT_TRUE(IsShown(f.s, o, 20));
  EXPECT_TRUE(IsShown(f.s, o, 22));
  // Hides a character when both coordinates are 0 or when it has a parent: 21 at (0, 5) stays,
  // while 22 at (0, 0) and 23 under parent 20 go.
  o.hideZeroOrParent = true;
  EXPECT_TRUE(IsShown(f.s, o, 21));
  EXPECT_FALSE(IsShown(f.s, o, 22));
  EXPECT_FALSE(IsShown(f.s, o, 23));
  o.hideDataArea = false;
  EXPECT_TRUE(IsShown(f.s, o, 10));
}

// ---- cursor and start ID

TEST(Cursor, SnappingStepsByModifiers) {
  struct Case { bool shift, ctrl, alt; int32_t mapX; };
  // 37 goes down to 32 on a grid of 8 or 16 and to 36 on a grid of 4. Shift with alt keeps 37, but
  // adding ctrl brings back 36.
  const Case cases[] = {{false, false, false, 32}, {true, false, false, 32}, {false, false, true, 36},
                        {true, false, true, 37},   {false, true, false, 32}, {false, true, true, 36},
                        {true, true, false, 32},   {true, true, true, 36}};
  for (const Case& c : cases) {
    const CursorPos p = CursorFromCanvas(37, 0, 1.0, 0, 0, 16, SnapStep(c.shift, c.ctrl, c.alt));
    EXPECT_EQ(p.mapX, c.mapX) << c.shift << c.ctrl << c.alt;
  }
  // Canvas 20 at 50 % is 40 map pixels; two chips of scroll add 32, and 72 snaps down to 64. The
  // preview goes back the same way: (64 - 32) * 0.5 = 16.
  const CursorPos z = CursorFromCanvas(20, 20, 0.5, 2, 0, 16, 16);
  EXPECT_EQ(z.mapX, 64);
  EXPECT_EQ(z.previewX, 16);
  // A step of 0 turns the grid off and leaves only rounding to whole pixels.
  const CursorPos free = CursorFromCanvas(20.5, 3.5, 1.0, -1, 0, 16, 0);
  EXPECT_EQ(free.mapX, 4);  // 20.5 - 16 rounds to even
  EXPECT_EQ(free.previewX, 20);
  EXPECT_EQ(free.previewY, 4);
}

TEST(StartId, FromTheSourceComment) {
  struct Case { const char* line; int32_t start, end; };
  // The number after the last # is the start, and one after a dash ends the range. A line without
  // # gives 120, but a # with no digits after it gives 0.
  const Case cases[] = {{"■120)敵 #1200-1210", 1200, 1210},
                        {"■120)敵 #700", 700, kNoRangeEnd},
                        {"■120)敵", 120, kNoRangeEnd},
                        {"■120)a#1 b#500-599", 500, 599},
                        {"■120)#x", 0, kNoRangeEnd}};
  for (const Case& c : cases) {
    const StartRange r = StartIdFromListLine(host::Utf8ToSjis(c.line), 120);
    EXPECT_EQ(r.start, c.start) << c.line;
    EXPECT_EQ(r.rangeEnd, c.end) << c.line;
  }
}

TEST(StartId, NextPutIdRaisesAndSkipsUsed) {
  Scene f(30);
  f.Char(20, 0, 0);
  f.Char(21, 0, 0);
  f.s.gEventInclude[22] = 5;
  f.Char(25, 0, 0, -5);
  EXPECT_EQ(StartLowerBound(f.s, 20), 20);
  // 25 is a child of 20, and for a child the bound is 0, so a low wanted ID is not raised.
  EXPECT_EQ(StartLowerBound(f.s, 25), 0);
  // 3 is raised to the bound 20; 20 and 21 are characters and 22 is included, so 23 is the first
  // free ID.
  EXPECT_EQ(NextPutId(f.s, 3, 20), 23);
  EXPECT_EQ(NextPutId(f.s, 3, 0), 3);
  EXPECT_EQ(NextPutId(f.s, 24.5, 20), 24);
  for (int i = 23; i < 30; ++i) f.s.gEventKind[size_t(i)] = 2;
  EXPECT_EQ(NextPutId(f.s, 20, 20), 30);  // every ID used: the event count
}

// ---- placing

TEST(Placing, GroupTakesFirstFreeRunWithOffsets) {
  Scene f;
  CharMemRecord& src = f.Char(100, 7, 7);
  src.SetField(CR::CopyLink, -1);
  f.s.gListLines[100] = host::Utf8ToSjis("■100)兵士 #120");
  f.Char(101, 5, 6, -1);
  f.Char(103, 2, 3, -2);
  f.Char(122, 0, 0);  // blocks a run starting at 120 or 121
  // The members sit at offsets 0, 1 and 3, and the whole span of four IDs must be free, gap
  // included. 120 to 123 and 121 to 124 both contain 122, so the group lands on 123 to 126.
  const PlaceOutcome o = PlaceCopies(f.s, 100, 300, 200, 120, kNoRangeEnd);
  ASSERT_EQ(o.result, PlaceResult::Placed);
  EXPECT_EQ(o.ids, (std::vector<int32_t>{123, 124, 126}));
  EXPECT_EQ(f.s.gEventKind[125], 0);
  // The search for the next ID does not return to the free 120. 123 and 124 are now used, which
  // leaves the gap at 125.
  EXPECT_EQ(o.nextPutId, 125);
  const CharMemRecord& c = f.Rec(123);
  EXPECT_EQ(c.Field(CR::cInitX), 300);
  EXPECT_EQ(c.Field(CR::cInitY), 200);
  EXPECT_FLOAT_EQ(c.Field(CR::cXnpos), 300.f);
  // A source marked -1 gives its own ID to the copy. A source that is itself a copy passes on the
  // link it holds, as the next test shows.
  EXPECT_EQ(c.Field(CR::CopyLink), 100);
  EXPECT_EQ(f.Rec(124).Field(CR::cParent), -1);
  EXPECT_EQ(f.Rec(124).Field(CR::cInitX), 5);
  EXPECT_EQ(f.Rec(126).Field(CR::cParent), -2);
  // Only the number changes; the text after the bracket travels with the copy.
  EXPECT_EQ(f.s.gListLines[123], host::Utf8ToSjis("■123)兵士 #120"));
  EXPECT_EQ(f.s.gListLines[126], host::Utf8ToSjis("■126)"));
  // The source stays as it was.
  EXPECT_EQ(f.Rec(100).Field(CR::cInitX), 7);
}

TEST(Placing, ChildSourceKeepsItsParentAndCopyOfCopyPointsToSource) {
  Scene f;
  f.Char(40, 100, 50);
  CharMemRecord& child = f.Char(41, 10, 10, -1);
  child.SetField(CR::CopyLink, 90);  // itself a copy of 90
  const PlaceOutcome o = PlaceCopies(f.s, 41, 150, 80, 60, kNoRangeEnd);
  ASSERT_EQ(o.result, PlaceResult::Placed);
  const CharMemRecord& c = f.Rec(60);
  // The offset is worked out anew for the new ID: 60 - 20 still reaches 40. The target (150, 80)
  // is stored less the parent's (100, 50).
  EXPECT_EQ(60 + c.Field(CR::cParent), 40);
  EXPECT_EQ(c.Field(CR::cInitX), 50);
  EXPECT_EQ(c.Field(CR::cInitY), 30);
  EXPECT_EQ(c.Field(CR::CopyLink), 90);
}

TEST(Placing, MemberBelowSourceNeverOverwritesUsedEvents) {
  Scene f;
  f.Char(100, 0, 0, 2);  // child of 102
  f.Char(101, 0, 0);
  f.Char(102, 0, 0);     // the source; its child lies below it
  f.Char(150, 0, 0);
  const PlaceOutcome o = PlaceCopies(f.s, 102, 1, 1, 151, kNoRangeEnd);
  ASSERT_EQ(o.result, PlaceResult::Placed);
  // The child lies two IDs below its source. With the source at 151 the span 149 to 151 contains
  // the used 150, and at 152 the child would land on 150, so 153 is the first fit. The copy of the
  // source is listed first.
  EXPECT_EQ(o.ids, (std::vector<int32_t>{153, 151}));
  EXPECT_EQ(f.Rec(150).Field(CR::cParent), 0);
  EXPECT_EQ(151 + f.Rec(151).Field(CR::cParent), 153);
}

TEST(Placing, RefusalsLeaveTablesUnchanged) {
  Scene f(40);
  f.Char(20, 0, 0);
  f.Char(21, 0, 0, -1);
  for (int i = 22; i < 39; i += 2) f.s.gEventKind[size_t(i)] = 2;  // no two free IDs in a row
  const auto before = f.s.gEventKind;
  struct Case { int32_t src, next, end; PlaceResult r; };
  // Event 5 has no kind, 40 is past the last ID 39, and 30 is past the range end 29. In the last
  // row only single odd IDs are free, while the pair needs two adjacent ones.
  const Case cases[] = {{5, 22, kNoRangeEnd, PlaceResult::NoSource},
                        {20, 40, kNoRangeEnd, PlaceResult::NoRoomAtEnd},
                        {20, 30, 29, PlaceResult::PastRange},
                        {20, 22, kNoRangeEnd, PlaceResult::NoRoom}};
  for (const Case& c : cases) {
    const PlaceOutcome o = PlaceCopies(f.s, c.src, 0, 0, c.next, c.end);
    EXPECT_EQ(o.result, c.r);
    EXPECT_FALSE(PlaceMessage(o, c.end).empty());
  }
  EXPECT_EQ(f.s.gEventKind, before);
  PlaceOutcome pastRange;
  pastRange.result = PlaceResult::PastRange;
  EXPECT_EQ(PlaceMessage(pastRange, 1210),
            host::Utf8ToSjis("指定された範囲(1210)を超えるため、これ以上配置できません。"));
}

// ---- moving

TEST(Moving, ChildStoresPositionRelativeToParentAndUndoRestoresOneStep) {
  Scene f;
  f.Char(30, 100, 50);
  f.Char(31, 10, 20, -1);
  MoveUndo undo;
  ASSERT_TRUE(undo.MoveWithUndo(f.s, 31, 130, 90));
  // The target is absolute and the stored value relative to 30: 130 - 100 and 90 - 50.
  EXPECT_EQ(f.Rec(31).Field(CR::cInitX), 30);
  EXPECT_EQ(f.Rec(31).Field(CR::cInitY), 40);
  EXPECT_FLOAT_EQ(f.Rec(31).Field(CR::cYpos), 40.f);
  ASSERT_TRUE(undo.MoveWithUndo(f.s, 31, 200, 200));
  ASSERT_TRUE(undo.Undo(f.s));
  EXPECT_EQ(f.Rec(31).Field(CR::cInitX), 30);
  // Only one step is kept: the second move replaced the first one's entry, and the undo used it
  // up.
  EXPECT_FALSE(undo.CanUndo());
  EXPECT_FALSE(undo.Undo(f.s));
  f.s.gEventInclude[30] = 2;
  EXPECT_FALSE(undo.MoveWithUndo(f.s, 30, 1, 1));
  EXPECT_EQ(f.Rec(30).Field(CR::cInitX), 100);
}

// ---- hit tests and deletion

TEST(HitTest, StepsThroughStackedCharactersAndWraps) {
  Scene f;
  f.Char(80, 0, 0);
  f.Char(120, 0, 0);
  ViewOptions o;
  // The last argument is the ID where the search starts. It runs downwards and continues from the
  // top after the lowest ID. Passing the current ID keeps that character if it is hit; passing one
  // less moves on to the next one below.
  EXPECT_EQ(HitCharacter(f.s, o, 10, 10, 100), 80);       // right click, 100 current
  EXPECT_EQ(HitCharacter(f.s, o, 10, 10, 120), 120);      // keeps the current one
  EXPECT_EQ(HitCharacter(f.s, o, 10, 10, 120 - 1), 80);   // C key
  EXPECT_EQ(HitCharacter(f.s, o, 10, 10, 80 - 1), 120);   // wraps round
  EXPECT_EQ(HitCharacter(f.s, o, 10, 10, -1), 120);       // event 0 current, C key
  EXPECT_EQ(HitCharacter(f.s, o, 0, 10, 299), -1);        // left edge is outside
  EXPECT_EQ(HitCharacter(f.s, o, 32, 10, 299), -1);
}

TEST(HitTest, ScreenSizedCharacterOnlyAtItsEdges) {
  Scene f;
  f.Char(20, 0, 0, 0, 640, 480);
  f.Char(21, 0, 380, 0, 640, 100);
  ViewOptions o;
  EXPECT_EQ(HitCharacter(f.s, o, 320, 240, 20), -1);  // the background does not hide the inside
  EXPECT_EQ(HitCharacter(f.s, o, 10, 240, 20), 20);
  EXPECT_EQ(HitCharacter(f.s, o, 320, 400, 21), 21);  // narrower than the screen: anywhere inside
}

TEST(HitTest, CandidatesBySheetLayerAndFilter) {
  Scene f;
  f.Char(20, 0, 0).SetField(CR::dBMPID, 3);   // another sheet
  f.Char(21, 100, 0).SetField(CR::dBMPID, 3);
  f.Rec(21).SetField(CR::dDrawFn, 37);        // debug text needs no sheet
  f.Char(22, 200, 0).SetField(CR::dLayer, 2);
  ViewOptions o;
  // With sheet 0 loaded, 20 and 21 on sheet 3 can be hit only through simpleAllChars or, for 21,
  // through draw function 37.
  o.loadedSheet = 0;
  EXPECT_EQ(HitCharacter(f.s, o, 10, 10, 299), 20);
  EXPECT_EQ(DeleteTarget(f.s, o, 10, 10), -1);  // the simple-drawing option does not widen deletion
  o.simpleAllChars = false;
  EXPECT_EQ(HitCharacter(f.s, o, 10, 10, 299), -1);
  EXPECT_EQ(HitCharacter(f.s, o, 110, 10, 299), 21);
  o.layer = 2;
  EXPECT_EQ(HitCharacter(f.s, o, 210, 10, 299), 22);
  EXPECT_EQ(HitCharacter(f.s, o, 110, 10, 299), -1);
  // -1 admits characters of any layer again.
  o.layer = -1;
  o.hideZeroOrParent = true;
  EXPECT_EQ(HitCharacter(f.s, o, 10, 10, 299), -1);  // at 0,0: hidden, so not hit
}

TEST(HitTest, LinkModeSetsReplacesAndClears) {
  Scene f;
  f.Char(20, 0, 0);
  f.Char(21, 0, 0);
  f.Char(22, 0, 0);
  ToggleActiveLink(f.s, 20, 21);
  EXPECT_EQ(f.Rec(20).Field(CR::cActEvt), 21);
  ToggleActiveLink(f.s, 20, 22);
  EXPECT_EQ(f.Rec(20).Field(CR::cActEvt), 22);
  // Linking to the target already stored clears the link, and so does linking a character to
  // itself.
  ToggleActiveLink(f.s, 20, 22);
  EXPECT_EQ(f.Rec(20).Field(CR::cActEvt), 0);
  ToggleActiveLink(f.s, 20, 21);
  ToggleActiveLink(f.s, 20, 20);
  EXPECT_EQ(f.Rec(20).Field(CR::cActEvt), 0);
}

TEST(Deletion, HighestOwnCharacterWithItsGroup) {
  Scene f;
  f.Char(40, 0, 0).SetField(CR::CopyLink, -1);
  f.Char(41, 0, 0, -1);
  f.Char(42, 0, 0, -1);
  f.Char(60, 0, 0);
  f.s.gEventInclude[60] = 1;
  ViewOptions o;
  o.loadedSheet = 0;
  // 60 is the highest ID at this point but is included, so the search goes on to 42.
  EXPECT_EQ(DeleteTarget(f.s, o, 5, 5), 42);
  EXPECT_EQ(DeleteGroupIds(f.s, 40), (std::vector<int32_t>{40, 41, 42}));
  EXPECT_TRUE(DeleteNeedsQuestion(f.s, 40));
  EXPECT_FALSE(DeleteNeedsQuestion(f.s, 41));
  // The text quotes the list line of whichever ID is passed, even one that needs no question.
  EXPECT_EQ(DeleteQuestion(f.s, 41),
            host::Utf8ToSjis("イベント：「■41)」はソースイベントです。\r削除しますか？"));
}

TEST(HitTest, PathPointsInTurnFromBelowTheSelection) {
  formats::EventDataBlock path{};
  namespace PDB = formats::PathDataBlock;
  PDB::SetPoint(path, 0, {1, 0, 0, 0});
  PDB::SetPoint(path, 1, {1, 0, 50, 0});
  PDB::SetPoint(path, 2, {1, 0, 50, 0});
  // Points 1 and 2 share the spot (150, 100). The search runs down from below the selection and
  // wraps: with none selected it finds 2, from 2 it finds 1, and from 1 it passes point 0 and
  // returns to 2.
  EXPECT_EQ(HitPathPoint(path, 100, 100, 1.0, -1, 150, 100), 2);
  EXPECT_EQ(HitPathPoint(path, 100, 100, 1.0, 2, 150, 100), 1);
  EXPECT_EQ(HitPathPoint(path, 100, 100, 1.0, 1, 150, 100), 2);
  EXPECT_EQ(HitPathPoint(path, 100, 100, 1.0, 1, 150, 104), -1);  // outside the 8-pixel box
  EXPECT_EQ(HitPathPoint(path, 100, 100, 0.5, 1, 150, 104), 2);   // the box is 16 map pixels at 50 %
}

// ---- path origin

// The path is drawn from any character named as its base; points are entered
// and hit from it only when it is an own character following the edited path.
TEST(PathOrigin, DrawingAndEditingTakeTheCharacterUnderTheirOwnConditions) {
  namespace PDB = formats::PathDataBlock;
  Scene f;
  formats::EventDataBlock path{};
  path.Set(PDB::BaseX, 600);
  path.Set(PDB::BaseY, 40);
  // The path's stored base is the fallback when the named character cannot serve.
  const Point block{600, 40};
  const int32_t edited = 5;
  auto placed = [&](int32_t id, int32_t pathEvt) -> CharMemRecord& {
    CharMemRecord& r = f.Char(id, 100, 200);
    r.SetField(CR::cCentX, 16);
    r.SetField(CR::cCentY, 8);
    r.SetField(CR::cPthEvt, pathEvt);
    return r;
  };
  placed(25, edited);
  placed(26, 7);                                // follows another path
  placed(27, edited).SetField(CR::CopyLink, 25);  // a copy carries its source's path
  placed(28, edited);
  f.s.gEventKind[28] = 11;                      // a drawing event, not a character
  placed(29, edited);
  f.s.gEventIndex[29] = 99;                     // block index past the records
  // INT32_MAX + 16 has to clamp at INT32_MAX instead of overflowing.
  placed(30, edited).SetField(CR::cInitX, INT32_MAX);
  // The character's position plus its centre offset: 100 + 16 and 200 + 8.
  const Point own{116, 208};

  struct Case {
    const char* what;
    int32_t base;
    Point drawn;
    Point edited;
    bool copy;
  };
  const Case cases[] = {
      {"no base", 0, block, block, false},
      {"own path", 25, own, own, false},
      {"other path", 26, own, block, false},
      {"copy", 27, own, block, true},
      {"drawing event", 28, block, block, false},
      {"bad block index", 29, block, block, false},
      {"base past the events", 300, block, block, false},
      {"base far past the events", INT32_MAX, block, block, false},
      {"negative base", -3, block, block, false},
      {"sum past int32", 30, Point{INT32_MAX, 208}, Point{INT32_MAX, 208}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both uses are asked about the same base, because they may differ in position yet must agree
    // on copyBase.
    const PathOrigin d = PathOriginOf(f.s, path, c.base, edited, PathOriginUse::Drawing);
    const PathOrigin e = PathOriginOf(f.s, path, c.base, edited, PathOriginUse::Editing);
    EXPECT_EQ(d.at, c.drawn);
    EXPECT_EQ(e.at, c.edited);
    EXPECT_EQ(d.copyBase, c.copy);
    EXPECT_EQ(e.copyBase, c.copy);
  }
}

// ---- zoom and the A key

TEST(Zoom, ListAndChipSizes) {
  // The smallest listed sizes here are 3, 5, 4 and 4 pixels. Halving once more would leave 2 for
  // chips of 16 and 2.5 for chips of 10.
  EXPECT_EQ(ZoomList(4), (std::vector<std::string>{"100", "75"}));
  EXPECT_EQ(ZoomList(10), (std::vector<std::string>{"100", "75", "50"}));
  EXPECT_EQ(ZoomList(16), (std::vector<std::string>{"100", "75", "50", "25"}));
  EXPECT_EQ(ZoomList(32), (std::vector<std::string>{"100", "75", "50", "25", "12.5"}));
  EXPECT_EQ(ZoomChipSize(75, 10), 8);
  EXPECT_EQ(ZoomChipSize(75, 16), 12);
  EXPECT_EQ(ZoomChipSize(75, 2), 2);
  EXPECT_EQ(ZoomChipSize(12.5, 32), 4);
}

TEST(AnimationKey, StepsAndWrapsPattern) {
  Scene f;
  f.s.gEventKind[5] = 9;
  f.s.gEventIndex[5] = 0;
  f.s.gAnimBlocks.resize(1);
  namespace ADB = formats::AnimDataBlock;
  // The word holds the pattern count less one, and the words from 4 on hold the last frame of each
  // pattern.
  ADB::SetWord(f.s.gAnimBlocks[0], ADB::kPatternCountWord, 2);  // three patterns
  ADB::SetWord(f.s.gAnimBlocks[0], 4, 3);                       // pattern 0 ends at frame 3
  ADB::SetWord(f.s.gAnimBlocks[0], 5, 7);
  f.Char(20, 0, 0).SetField(CR::AnimEvent, 5);
  ASSERT_TRUE(StepAnimationPattern(f.s, 20));
  EXPECT_EQ(f.Rec(20).Field(CR::StartPattern), 1);
  // A pattern starts one frame after the previous one ends: 3 + 1 here, then 7 + 1. Stepping on
  // from the last pattern returns to pattern 0 and frame 0.
  EXPECT_EQ(f.Rec(20).Field(CR::StartFrame), 4);
  ASSERT_TRUE(StepAnimationPattern(f.s, 20));
  EXPECT_EQ(f.Rec(20).Field(CR::StartFrame), 8);
  ASSERT_TRUE(StepAnimationPattern(f.s, 20));
  EXPECT_EQ(f.Rec(20).Field(CR::StartPattern), 0);
  EXPECT_EQ(f.Rec(20).Field(CR::StartFrame), 0);
  f.Rec(20).SetField(CR::AnimEvent, 6);  // not animation data
  EXPECT_FALSE(StepAnimationPattern(f.s, 20));
}

}  // namespace
}  // namespace editor::placement
