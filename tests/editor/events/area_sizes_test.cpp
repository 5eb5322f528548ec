// The event file information dialog: checks, resize, re-creation and the
// area adjustment with its renumbering.
#include "editor/events/area_sizes.h"

#include <QCoreApplication>

#include "editor/events/event_file_info_dialog.h"
#include "formats/blocks.h"
#include "editor/shell/event_table_ops.h"
#include "formats/char_record.h"
#include "tests/editor/kit/window_test_support.h"

namespace editor::events {
namespace {

// Starts each test with ten events: drawing rows 0 and 1, data rows 2 to 4, character rows 5 to 9.
// The numbered list lines let a test see which old row ended up where.
class AreaSizesTest : public apptest::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    auto& s = S();
    s.gScreenWidth = 640;
    s.gScreenHeight = 480;
    s.gEventHeader = formats::EventFileHeader{10, 2, 3, 5, 5, 5};
    s.ResizeEvents(10);
    for (int i = 0; i < 10; ++i) s.gListLines[size_t(i)] = "line" + std::to_string(i);
    // Function 3 is the one the script lines below call. Type "e" marks an argument as an event ID
    // and "i" as a plain number, and the renumbering goes by these types.
    s.gFuncTable.assign(4, ScriptFunctionDef{});
    s.gFuncTable[3].argType = {"e", "i", "e", "e"};
  }

  // Gives event id a new block of the kind and fills its table entries. The result is an index
  // into that kind's own block pool, not an event ID, so it must be used with the matching pool.
  int32_t Add(int32_t id, int32_t kind) {
    auto& s = S();
    const int32_t index = s.AppendBlock(kind);
    s.gEventKind[size_t(id)] = kind;
    s.gEventIndex[size_t(id)] = index;
    s.gEventStatus[size_t(id)] = 200;
    return index;
  }
};

// Pins the limits: a total of 32767 is still accepted and 32768 is not, and at least one event is
// needed. The rectangle fails as soon as left exceeds right or top exceeds bottom.
TEST_F(AreaSizesTest, ChecksTotalsAndRectangle) {
  struct Case {
    AreaSizes sizes;
    double l, t, r, b;
    InfoCheck expect;
  } cases[] = {
      {{32767, 0, 0}, 0, 0, 640, 480, InfoCheck::Ok},
      {{32767, 1, 0}, 0, 0, 640, 480, InfoCheck::TooMany},
      {{0, 0, 0}, 0, 0, 640, 480, InfoCheck::TooFew},
      {{1, 0, 0}, 5, 7, 5, 7, InfoCheck::Ok},  // equal edges pass
      {{1, 0, 0}, 6, 0, 5, 7, InfoCheck::BadRectangle},
      {{1, 0, 0}, 0, 8, 5, 7, InfoCheck::BadRectangle},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CheckEventInfo(c.sizes, c.l, c.t, c.r, c.b), c.expect) << c.sizes.draw << " " << c.l;
}

// Grows two areas at once, so that the data and character events move by different distances, and
// checks every kind of place that can hold an event ID. Values that only look like IDs must stay.
TEST_F(AreaSizesTest, GrowingDrawAndDataAreasMovesEventsAndReferences) {
  auto& s = S();
  const AreaSizes from{2, 3, 5}, to{4, 6, 5};  // draw +2, data +3: data moves 2, characters 5
  namespace CR = formats::CharRecord;
  const int32_t c = Add(6, 1);
  s.gCharRecords[size_t(c)].SetField(CR::ScriptEvent, 3);  // data event
  s.gCharRecords[size_t(c)].SetField(CR::cPthEvt, 1);      // drawing event: stays
  s.gCharRecords[size_t(c)].SetField(CR::CopyLink, -1);    // a source stays a source
  s.gCharRecords[size_t(c)].SetField(CR::AnimEvent, 7);    // character event
  const int32_t p = Add(2, 3);
  formats::PathDataBlock::SetPoint(s.gPathBlocks[size_t(p)], 0, {11, 0, 0, 0});  // own character: 0 stays
  // The first number of a point decides whether the second one is an event ID. Points 1 and 2 both
  // hold 6, but only the one with code 10 may change.
  formats::PathDataBlock::SetPoint(s.gPathBlocks[size_t(p)], 1, {10, 6, 0, 0});
  formats::PathDataBlock::SetPoint(s.gPathBlocks[size_t(p)], 2, {1, 6, 0, 0});   // not a reference
  const int32_t sc = Add(3, 10);
  // Argument by argument: a drawing event, a plain number that happens to be 6, a data event and a
  // character event.
  formats::ScriptDataBlock::SetLine(s.gScriptBlocks[size_t(sc)], 0, {3, {1, 6, 2, 9}});
  const int32_t pa = Add(4, 15);
  formats::ParticleDataBlock::SetSlot(s.gParticleBlocks[size_t(pa)], 91, 4);
  // The second memo belongs to no event, and its -1 must not be shifted.
  s.gMemos = {ScriptMemo{3, 1, "m"}, ScriptMemo{-1, 0, ""}};
  s.gMemoLast = 1;

  // The dialog refuses the adjustment while included rows exist, so this direct call first makes
  // sure there are none.
  ASSERT_FALSE(HasIncludeRows());
  // One call resizes the table, moves the rows, rewrites the references and updates the header: 4
  // + 6 + 5 gives 15 events, and the characters start at 4 + 6 = 10.
  AdjustAreas(from, to);
  EXPECT_EQ(s.gEventHeader.total, 15);
  EXPECT_EQ(s.gEventHeader.firstCharId, 10);
  ASSERT_EQ(s.EventCount(), 15);
  // Rows: 2 -> 4, 3 -> 5, 4 -> 6, 6 -> 11; 0 and 1 stay.
  EXPECT_EQ(s.gEventKind[4], 3);
  EXPECT_EQ(s.gEventKind[5], 10);
  EXPECT_EQ(s.gEventKind[6], 15);
  EXPECT_EQ(s.gEventKind[11], 1);
  EXPECT_EQ(s.gListLines[11], "line6");
  EXPECT_EQ(s.gListLines[4], "line2");
  // Rows 2 and 3 are the added drawing events and 7 to 9 the added data events. Row 10 is the old
  // row 5, which was empty before the move.
  for (int i : {2, 3, 7, 8, 9, 10}) {
    EXPECT_EQ(s.gEventKind[size_t(i)], 0) << i;
  }
  EXPECT_EQ(s.gListLines[2], "");
  EXPECT_EQ(s.gListLines[0], "line0");
  // References.
  const auto& r = s.gCharRecords[size_t(c)];
  // The record is still found at index c, because the blocks stay in their pools and just the
  // table rows move. Its data reference goes from 3 to 5 and its character reference from 7 to 12.
  EXPECT_EQ(r.Field(CR::ScriptEvent), 5);
  EXPECT_EQ(r.Field(CR::cPthEvt), 1);
  EXPECT_EQ(r.Field(CR::CopyLink), -1);
  EXPECT_EQ(r.Field(CR::AnimEvent), 12);
  EXPECT_EQ(formats::PathDataBlock::GetPoint(s.gPathBlocks[size_t(p)], 0).value, 0);
  EXPECT_EQ(formats::PathDataBlock::GetPoint(s.gPathBlocks[size_t(p)], 1).value, 11);
  EXPECT_EQ(formats::PathDataBlock::GetPoint(s.gPathBlocks[size_t(p)], 2).value, 6);
  const auto line = formats::ScriptDataBlock::GetLine(s.gScriptBlocks[size_t(sc)], 0);
  EXPECT_EQ(line.arg[0], 1);   // a drawing event keeps its ID
  EXPECT_EQ(line.arg[1], 6);   // not an event argument
  EXPECT_EQ(line.arg[2], 4);   // data event 2 -> 4
  EXPECT_EQ(line.arg[3], 14);  // character event 9 -> 14
  EXPECT_EQ(formats::ParticleDataBlock::Slot(s.gParticleBlocks[size_t(pa)], 91), 6);
  EXPECT_EQ(s.gMemos[0].eventId, 5);
  EXPECT_EQ(s.gMemos[1].eventId, -1);
}

// A stored 0 names event 0 for the area adjustment, but no event at all for
// the row insertion; both walk the same reference fields.
TEST_F(AreaSizesTest, ZeroIsAReferenceForTheAreasButNotForRowInsertion) {
  auto& s = S();
  namespace CR = formats::CharRecord;
  // Without a drawing area event 0 is the first data event, so a stored 0 can be shifted by the
  // area adjustment at all.
  s.gEventHeader = formats::EventFileHeader{10, 0, 5, 5, 5, 5};
  const int32_t c = Add(6, 1);
  s.gCharRecords[size_t(c)].SetField(CR::ScriptEvent, 0);
  const int32_t sc = Add(3, 10);
  formats::ScriptDataBlock::SetLine(s.gScriptBlocks[size_t(sc)], 0, {3, {0, 0, 2, -4}});

  // Everything from row 0 on shifts by one, so a reference to 2 becomes 3, while 0 and the
  // negative value are left alone.
  ShiftEventReferences(0, 1);  // row 6 -> 7, row 3 -> 4
  EXPECT_EQ(s.gCharRecords[size_t(c)].Field(CR::ScriptEvent), 0);
  auto line = formats::ScriptDataBlock::GetLine(s.gScriptBlocks[size_t(sc)], 0);
  EXPECT_EQ(line.arg[0], 0);
  EXPECT_EQ(line.arg[2], 3);
  EXPECT_EQ(line.arg[3], -4);
  DeleteEventRows(0, 1);  // and back

  // The deletion has brought the third argument back to 2, so it now becomes 4. The two zeros that
  // the insertion skipped become 2.
  AdjustAreas({0, 5, 5}, {2, 5, 5});  // the data area moves 2 up
  EXPECT_EQ(s.gCharRecords[size_t(c)].Field(CR::ScriptEvent), 2);
  line = formats::ScriptDataBlock::GetLine(s.gScriptBlocks[size_t(sc)], 0);
  EXPECT_EQ(line.arg[0], 2);
  EXPECT_EQ(line.arg[2], 4);
  EXPECT_EQ(line.arg[3], -4);  // below every area: kept
}

// The character area is the last one, so its growth just appends rows 10 to 13. An appended row
// gets include mark -1, not the -2 of an included event.
TEST_F(AreaSizesTest, GrowingOnlyTheCharacterAreaMovesNothing) {
  auto& s = S();
  const int32_t c = Add(6, 1);
  s.gCharRecords[size_t(c)].SetField(formats::CharRecord::ScriptEvent, 7);
  AdjustAreas({2, 3, 5}, {2, 3, 9});
  EXPECT_EQ(s.EventCount(), 14);
  EXPECT_EQ(s.gEventKind[6], 1);
  EXPECT_EQ(s.gCharRecords[size_t(c)].Field(formats::CharRecord::ScriptEvent), 7);
  EXPECT_EQ(s.gEventInclude[13], -1);
}

// Runs the OK button through its outcomes in sequence. The blocks build on each other: every
// dialog starts from the sizes the previous one stored, so their order matters.
TEST_F(AreaSizesTest, DialogOkPaths) {
  auto& s = S();
  Add(3, 10);
  // Same total, an area moved: no question, IDs stay.
  {
    // The sizes go from 2, 3, 5 to 0, 3, 7, still ten in all. Event 3 keeps its number and thereby
    // falls into the character area, which now starts at 3.
    auto* f = new Form7();
    f->Text1->setText("0");
    f->Text3->setText("7");
    f->Text5->setText("-3");  // a negative left counts as 0
    f->Text7->setText("320.5");
    f->Option2[2]->setChecked(true);
    f->Text4[0]->setText("300");
    f->Command1_Click();
    EXPECT_TRUE(services.boxes.empty());
    EXPECT_EQ(s.gEventHeader.drawAreaSize, 0);
    EXPECT_EQ(s.gEventHeader.charAreaSize, 7);
    EXPECT_EQ(s.gEventKind[3], 10);
    EXPECT_EQ(s.gEventTrailer.left, 0);
    EXPECT_EQ(s.gEventTrailer.right, 320);  // halves to even
    EXPECT_EQ(s.gEventTrailer.colorKeyMode, 2);
    // A colour part above the byte range is limited, so 300 is stored as 255.
    EXPECT_EQ(s.gEventTrailer.r, 255);
    EXPECT_FALSE(f->isLoaded());
  }
  // Grown with includes present and Yes: refused, nothing changes, the dialog stays.
  s.gEventInclude[8] = -2;
  {
    auto* f = new Form7();
    f->Text2->setText("21.5");  // counts as 22
    // Replies are queued before the click because the question is answered while the click is
    // still running.
    services.answers = {host::IDYES};
    f->Command1_Click();
    EXPECT_EQ(services.takeBoxes(),
              (QStringList{QStringLiteral("領域の拡張にあわせてイベント位置の調整を行いますか？"),
                           QStringLiteral("インクルードイベントが存在するためイベント位置の調整はできません。")}));
    EXPECT_EQ(s.EventCount(), 10);
    EXPECT_TRUE(f->isLoaded());
    // No: a plain resize.
    services.answers = {host::IDNO};
    // The same dialog is used again with its text intact: 0 + 22 + 7 gives 29 events. Declining
    // the adjustment makes the included row irrelevant, so there is one question and event 3 stays
    // in place.
    f->Command1_Click();
    EXPECT_EQ(s.EventCount(), 29);
    EXPECT_EQ(s.gEventHeader.dataAreaSize, 22);
    EXPECT_EQ(services.takeBoxes().size(), 1);
    EXPECT_EQ(s.gEventKind[3], 10);
  }
  // Smaller: the re-initialisation; Yes drops everything.
  {
    auto* f = new Form7();
    // The total drops from 29 to 0 + 22 + 1 = 23, and after Yes the block pools are emptied as
    // well as the table.
    f->Text3->setText("1");
    services.answers = {host::IDYES};
    f->Command1_Click();
    EXPECT_EQ(services.takeBoxes(), QStringList{QStringLiteral("イベント情報が初期化されます。\rよろしいですか？")});
    EXPECT_EQ(s.EventCount(), 23);
    EXPECT_EQ(s.gEventKind[3], 0);
    EXPECT_TRUE(s.gScriptBlocks.empty());
    EXPECT_EQ(s.KindLastIndex[kSlotScript], -1);
  }
  // Refusals keep the dialog open.
  {
    auto* f = new Form7();
    // Three refusals in a row: 32767 + 22 + 1 is too many, three zeros are too few, and then a
    // right edge of -1 lies left of the stored left edge 0.
    f->Text1->setText("32767");
    f->Command1_Click();
    f->Text1->setText("0");
    f->Text2->setText("0");
    f->Text3->setText("0");
    f->Command1_Click();
    f->Text3->setText("1");
    f->Text7->setText("-1");
    f->Command1_Click();
    EXPECT_EQ(services.takeBoxes(),
              (QStringList{QStringLiteral("イベント総数が、32767を超える設定はできません。"),
                           QStringLiteral("イベント総数が、少なくとも一つ以上になるように設定してください。"),
                           QStringLiteral("描画面設定が正しくありません。")}));
    EXPECT_TRUE(f->isLoaded());
    // The labels follow the typed sizes 0, 0 and 1, not the stored 0, 22 and 1: dashes for no
    // events, and a range holding just event 0.
    EXPECT_EQ(f->Label12->text(), QStringLiteral("---"));
    EXPECT_EQ(f->Label5->text(), QStringLiteral("0 ～ 0"));
    f->closeByCode();
  }
  // No event loop runs here, so pending deferred deletions are carried out by hand before the test
  // ends.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace editor::events
