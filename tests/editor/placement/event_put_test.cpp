#include "editor/placement/forms/event_put.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <memory>

#include "editor/app/services.h"
#include "editor/pathanim/forms/event_path_data.h"
#include "formats/blocks.h"
#include "formats/char_record.h"
#include "host/core/msgbox.h"
#include "host/core/sjis.h"
#include "tests/editor/app/app_test_support.h"

namespace editor::placement {
namespace {

namespace CR = formats::CharRecord;

class EventPutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    editor::app::SetServices(&services);
    EditorState& s = State();
    s = EditorState{};
    s.gScreenWidth = 640;
    s.gScreenHeight = 480;
    s.ResizeEvents(200);
    for (int i = 0; i < 200; ++i) s.gEventInclude[size_t(i)] = -1;
    s.KindLastIndex.fill(-1);
    s.gEventHeader = {200, 10, 10, 180, 20, 180};
    s.gEventTrailer.right = 640;
    s.gEventTrailer.bottom = 480;
  }
  void TearDown() override {
    view.reset();
    editor::app::SetServices(nullptr);
  }
  CharMemRecord& Char(int32_t id, int32_t x, int32_t y, const char* line) {
    EditorState& s = State();
    const int32_t index = s.AppendBlock(1);
    s.gEventKind[size_t(id)] = 1;
    s.gEventStatus[size_t(id)] = 200;
    s.gEventIndex[size_t(id)] = index;
    CharMemRecord& r = s.gCharRecords[size_t(index)];
    r.SetField(CR::cInitX, x);
    r.SetField(CR::cInitY, y);
    r.SetField(CR::CellWidth, 32);
    r.SetField(CR::CellHeight, 32);
    r.SetField(CR::dBMPID, -1);
    s.gListLines[size_t(id)] = host::Utf8ToSjis(line);
    return r;
  }
  EventPut& Open() {
    view = std::make_unique<EventPut>(State());
    return *view;
  }
  apptest::FakeServices services;
  std::unique_ptr<EventPut> view;
};

TEST_F(EventPutTest, CanvasFollowsTheGameScreen) {
  struct Case { int sw, sh, w, h; };
  for (const Case c : {Case{640, 480, 640, 480}, Case{800, 600, 800, 600}, Case{320, 240, 640, 240}}) {
    State().gScreenWidth = c.sw;
    State().gScreenHeight = c.sh;
    EventPut& v = Open();
    v.show();
    QApplication::processEvents();
    EXPECT_EQ(v.Picture1->width(), c.w) << c.sw;
    EXPECT_EQ(v.Picture1->height(), c.h) << c.sw;
    view.reset();
  }
}

TEST_F(EventPutTest, SourceCommentGivesStartAndRange) {
  Char(25, 100, 100, "■25)敵 #150-151");
  EventPut& v = Open();
  v.SrcCharChange(25);
  EXPECT_EQ(v.Text1->text(), "150");
  EXPECT_EQ(v.Label15->text(), "150");
  EXPECT_EQ(v.Label9->text(), QStringLiteral("コピー元: ■25)敵 #150-151"));
  // A typed start ID stays while the same source is chosen again.
  v.Text1->setText("160");
  v.SrcCharChange(25);
  EXPECT_EQ(v.Text1->text(), "160");
  v.Text1->setText("3");  // below the first character ID
  EXPECT_EQ(v.nextPutId(), 20);
  v.SrcCharChange(0);
  EXPECT_EQ(v.Label9->text(), QStringLiteral("コピー元: 未選択"));
  EXPECT_FALSE(v.Command2->isEnabled());
}

TEST_F(EventPutTest, LeftClickPlacesCopiesUntilTheRangeEnds) {
  Char(25, 100, 100, "■25)敵 #150-151");
  EventPut& v = Open();
  v.SrcCharChange(25);
  for (int i = 0; i < 3; ++i) {
    v.canvasMouseDown(1, 0, 37, 21);
    v.canvasMouseUp(1, 0, 37, 21);
  }
  EXPECT_EQ(State().gEventKind[150], 1);
  EXPECT_EQ(State().gEventKind[151], 1);
  EXPECT_EQ(State().gEventKind[152], 0);
  EXPECT_EQ(CharOf(State(), 150)->Field(CR::cInitX), 32);
  EXPECT_EQ(CharOf(State(), 150)->Field(CR::cInitY), 16);
  EXPECT_EQ(services.takeBoxes(),
            QStringList{QStringLiteral("指定された範囲(151)を超えるため、これ以上配置できません。")});
}

TEST_F(EventPutTest, RightDragMovesAndUndoRestores) {
  Char(25, 100, 100, "■25)");
  State().gNowEventID = 25;
  EventPut& v = Open();
  v.canvasMouseDown(2, 0, 110, 110);
  for (int i = 0; i < 9; ++i) v.canvasMouseMove(2, 0, 200 + i, 200);
  v.canvasMouseUp(2, 0, 208, 200);
  EXPECT_EQ(CharOf(State(), 25)->Field(CR::cInitX), 208);
  EXPECT_EQ(CharOf(State(), 25)->Field(CR::cInitY), 192);  // snapped to 16
  ASSERT_TRUE(v.Command3->isEnabled());
  v.Command3->click();
  EXPECT_EQ(CharOf(State(), 25)->Field(CR::cInitX), 100);
  EXPECT_FALSE(v.Command3->isEnabled());
  // Eight moves or fewer only select.
  v.canvasMouseDown(2, 0, 110, 110);
  for (int i = 0; i < 8; ++i) v.canvasMouseMove(2, 0, 300, 300);
  v.canvasMouseUp(2, 0, 300, 300);
  EXPECT_EQ(CharOf(State(), 25)->Field(CR::cInitX), 100);
}

TEST_F(EventPutTest, DeletingASourceAsksFirst) {
  Char(25, 100, 100, "■25)").SetField(CR::CopyLink, -1);
  EventPut& v = Open();
  v.canvasMouseMove(0, 0, 110, 110);
  services.answers.push_back(host::IDNO);
  v.keyDown(0x2E, 0);
  EXPECT_EQ(services.takeBoxes(),
            QStringList{QStringLiteral("イベント：「■25)」はソースイベントです。\r削除しますか？")});
  EXPECT_EQ(State().gEventKind[25], 1);
}

TEST_F(EventPutTest, RedrawShowsCharactersAndZoomList) {
  Char(25, 100, 100, "■25)").SetField(CR::dDrawFn, 40);
  EventPut& v = Open();
  EXPECT_EQ(v.Combo3->count(), 4);  // chip size 16
  v.RefreshAllMap();
  EXPECT_EQ(v.backBuffer().At(100, 100), map::Rgb(0, 0, 255));
  v.Combo3->setCurrentIndex(2);  // 50 %
  EXPECT_EQ(v.backBuffer().At(50, 50), map::Rgb(0, 0, 255));
}

TEST_F(EventPutTest, FollowsSelectionsInTheEventList) {
  Char(25, 100, 100, "■25)敵 #90");
  editor::app::VbForm list(QStringLiteral("EventList"));
  auto* lines = new QListWidget(&list);
  lines->setObjectName(QStringLiteral("List1"));
  for (int i = 0; i < 200; ++i) lines->addItem(QString::number(i));
  EventPut& v = Open();
  State().gNowEventID = 25;  // what the list's own selection handler does
  lines->setCurrentRow(25);
  EXPECT_EQ(v.srcCharId(), 25);
  EXPECT_EQ(v.Text1->text(), "90");
  State().gEventKind[30] = 15;
  State().gNowEventID = 30;
  lines->setCurrentRow(30);
  EXPECT_EQ(v.gNowDrawEvent, 30);
  EXPECT_EQ(v.srcCharId(), 0);
  v.closeByCode();
  list.discard();
}

TEST_F(EventPutTest, ScrollingPushesPastEveryEdge) {
  EventPut& v = Open();
  const int max = v.HScroll1->maximum();  // 60 - 41 for the default map
  EXPECT_EQ(max, 19);
  for (int i = 0; i < 3; ++i) v.keyDown(0x27, 0);  // Right
  v.HScroll1->setValue(max);
  v.keyDown(0x27, 0);
  v.keyDown(0x27, 0);
  EXPECT_EQ(v.HScroll1->value(), max + 2);
  EXPECT_EQ(v.HScroll1->maximum(), max + 3);
  EXPECT_TRUE(v.Command4->isEnabled());
  v.Command4->click();  // "原点"
  EXPECT_FALSE(v.Command4->isEnabled());
  for (int i = 0; i < 3; ++i) v.keyDown(0x26, 0);  // Up
  EXPECT_EQ(v.VScroll1->value(), -3);
  EXPECT_EQ(v.VScroll1->minimum(), -4);
}

TEST_F(EventPutTest, PathModeClicksEnterPointsOfTheEditedPath) {
  EditorState& s = State();
  s.gEventKind[5] = 3;
  s.gEventStatus[5] = 200;
  s.gEventIndex[5] = s.AppendBlock(3);
  s.gNowEventID = 5;
  EventPut& v = Open();
  v.show();
  auto* path = pathanimforms::OpenPathEditor(5);
  ASSERT_NE(path, nullptr);
  v.canvasMouseDown(1, 0, 37, 21);
  v.canvasMouseUp(1, 0, 37, 21);
  v.canvasMouseDown(1, 0, 100, 50);
  v.canvasMouseUp(1, 0, 100, 50);
  namespace PDB = formats::PathDataBlock;
  const auto& w = PathWorkRecord();
  EXPECT_EQ(w.I32(8), 32);   // point 0 sets the base
  EXPECT_EQ(w.I32(12), 16);
  EXPECT_EQ(PDB::GetPoint(w, 1).dx, 96 - 32);
  EXPECT_EQ(PDB::GetPoint(w, 1).dy, 48 - 16);
  // Stored into the path event through the editor's Apply.
  EXPECT_EQ(PDB::GetPoint(s.gPathBlocks[size_t(s.gEventIndex[5])], 1).dx, 64);
  path->closeByCode();
  QApplication::processEvents();
}

}  // namespace
}  // namespace editor::placement
