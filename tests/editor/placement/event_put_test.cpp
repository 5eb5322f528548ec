#include "editor/placement/forms/event_put.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <cmath>
#include <memory>

#include "editor/kit/services.h"
#include "editor/kit/window_registry.h"
#include "editor/events/event_list.h"
#include "editor/map/forms/map_window.h"
#include "editor/map/map_cells.h"
#include "editor/shell/number_rules.h"
#include "editor/pathanim/forms/event_path_data.h"
#include "formats/blocks.h"
#include "formats/char_record.h"
#include "host/core/msgbox.h"
#include "host/core/sjis.h"
#include "tests/editor/kit/window_test_support.h"
#include "tests/support/fixtures.h"

namespace editor::placement {
namespace {

namespace CR = formats::CharRecord;

class EventPutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    editor::kit::SetServices(&services);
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
    editor::kit::SetServices(nullptr);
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
  // Event `id` as a path event with a fresh block; its block.
  EventDataBlock& PathEvent(int32_t id) {
    EditorState& s = State();
    s.gEventKind[size_t(id)] = 3;
    s.gEventStatus[size_t(id)] = 200;
    s.gEventIndex[size_t(id)] = s.AppendBlock(3);
    return s.gPathBlocks[size_t(s.gEventIndex[size_t(id)])];
  }
  // Path event `id` based at (x, y) with one point on it.
  void PathFromBase(int32_t id, int32_t x, int32_t y) {
    namespace PDB = formats::PathDataBlock;
    EventDataBlock& block = PathEvent(id);
    block.Set(PDB::BaseX, x);
    block.Set(PDB::BaseY, y);
    PDB::SetPoint(block, 0, formats::PathPoint{1, 0, 0, 0});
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

TEST_F(EventPutTest, DocksUnderTheEventWindowsFrameOnceBothAreFramed) {
  State().gDesktopWidth = 1600 * 15;
  State().gDesktopHeight = 1000 * 15;
  // The event file window is placed but not yet framed by the platform
  // when the view loads; its frame (and its bottom edge) grows on showing.
  editor::kit::VbForm events(QStringLiteral("Form8"));
  events.setGeometry(100, 50, 745, 96);
  Open();
  events.show();
  QApplication::processEvents();
  view->show();
  QApplication::processEvents();
  const QRect e = events.frameGeometry(), v = view->frameGeometry();
  EXPECT_EQ(v.left(), e.left());
  EXPECT_EQ(v.top(), e.bottom() + 1) << "clear of the event window's last row";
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

// A release copy of the character sheet (a leading "Q") is drawn like the
// plain file.
TEST_F(EventPutTest, ReleaseCopyOfTheCharacterSheetIsDrawn) {
  velktest::TempDir dir;
  velktest::Bytes png = velktest::MakePng(32, 32, [](int, int) { return 0xFF123456u; });
  png.insert(png.begin(), uint8_t('Q'));
  velktest::WriteFile(dir / "chars.png", png);
  EditorState& s = State();
  s.gWorkFolder = dir.path();
  s.gSceneRows = {{s.gNowScene, 100, ".\\chars.png", 0}};
  Char(25, 100, 100, "■25)");
  EventPut& v = Open();
  v.LoadBitMap2(s.gNowScene, 0);
  EXPECT_EQ(v.backBuffer().At(110, 110), map::Rgb(0x12, 0x34, 0x56));
}

// The event list drives the view: a selected line becomes the copy source
// and, for drawing events, the marked event (centred for kinds 11 to 14); a
// selection moved by other windows (list locked) leaves the view alone; a
// right press centres on the line's event without selecting it.
TEST_F(EventPutTest, EventListDrivesTheView) {
  // The list starts with empty lines; the events come after it.
  QPointer<events::EventList> owner = new events::EventList;  // deletes itself on close
  events::EventList& list = *owner;
  Char(25, 100, 100, "■25)敵 #90");
  CharMemRecord& drawn = Char(40, 1000, 800, "■40)背景");
  drawn.SetField(CR::cCentX, 16);
  drawn.SetField(CR::cCentY, 8);
  State().gEventKind[40] = 11;
  State().gEventKind[30] = 15;
  const int32_t path = State().AppendBlock(3);
  State().gEventKind[50] = 3;
  State().gEventIndex[50] = path;
  State().gPathBlocks[size_t(path)].Set(formats::PathDataBlock::BaseX, 2000);
  State().gPathBlocks[size_t(path)].Set(formats::PathDataBlock::BaseY, 1500);
  State().gbListRedraw = true;
  list.ReDrawEventList();
  list.show();
  EventPut& v = Open();
  v.show();
  QApplication::processEvents();
  const int chip = std::max(State().gPutMapHeader.chipSize, 1);
  const double z = Val(host::Utf8ToSjis(v.Combo3->currentText().toStdString())) * 0.01;
  auto h = [&](double x) { return int(std::floor((x - v.Picture1->width() / 2.0 / z) / chip)); };
  auto vv = [&](double y) { return int(std::floor((y - v.Picture1->height() / 2.0 / z) / chip)); };
  // Without the event file window the list cannot move the current event
  // itself; set it as that window's scroll bar would.
  auto select = [&](int32_t id) {
    State().gNowEventID = id;
    list.List1->setCurrentRow(id);
  };

  select(25);
  EXPECT_EQ(v.srcCharId(), 25);
  EXPECT_EQ(v.Text1->text(), "90");
  EXPECT_EQ(v.gNowDrawEvent, -1);

  select(40);
  EXPECT_EQ(v.gNowDrawEvent, 40);
  EXPECT_EQ(v.HScroll1->value(), h(1016));
  EXPECT_EQ(v.VScroll1->value(), vv(808));
  EXPECT_GE(v.HScroll1->maximum(), h(1016));

  v.HScroll1->setValue(0);
  v.VScroll1->setValue(0);
  select(30);
  EXPECT_EQ(v.gNowDrawEvent, 30);
  EXPECT_EQ(v.srcCharId(), 0);
  EXPECT_EQ(v.HScroll1->value(), 0);  // kind 15 is not centred on selection

  // Moves made by other windows while the list is locked are theirs.
  list.gbLockListSelect = true;
  select(25);
  EXPECT_EQ(v.srcCharId(), 0);
  EXPECT_EQ(v.gNowDrawEvent, 30);
  list.gbLockListSelect = false;

  auto rightPress = [&](int row) {
    QListWidgetItem* item = list.List1->item(row);
    list.List1->scrollToItem(item);
    QTest::mouseClick(list.List1->viewport(), Qt::RightButton, {}, list.List1->visualItemRect(item).center());
  };
  list.List1->setCurrentRow(30);
  State().gNowEventID = 30;
  rightPress(50);
  EXPECT_EQ(v.HScroll1->value(), h(2000));
  EXPECT_EQ(v.VScroll1->value(), vv(1500));
  EXPECT_EQ(list.List1->currentRow(), 30);
  EXPECT_EQ(State().gNowEventID, 30);
  EXPECT_EQ(list.selectedRows(), std::vector<int32_t>{30});
  rightPress(60);  // an empty event: straight to the origin
  EXPECT_EQ(v.HScroll1->value(), 0);
  EXPECT_EQ(v.VScroll1->value(), 0);

  v.closeByCode();
  list.discard();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(owner.isNull());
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
  PathEvent(5);
  s.gNowEventID = 5;
  EventPut& v = Open();
  v.show();
  auto* path = editor::pathanim::OpenPathEditor(5);
  ASSERT_NE(path, nullptr);
  v.canvasMouseDown(1, 0, 37, 21);
  v.canvasMouseUp(1, 0, 37, 21);
  v.canvasMouseDown(1, 0, 100, 50);
  v.canvasMouseUp(1, 0, 100, 50);
  namespace PDB = formats::PathDataBlock;
  const auto& w = editor::pathanim::PathWorkRecord();
  EXPECT_EQ(w.Get(PDB::BaseX), 32);   // point 0 sets the base
  EXPECT_EQ(w.Get(PDB::BaseY), 16);
  EXPECT_EQ(PDB::GetPoint(w, 1).dx, 96 - 32);
  EXPECT_EQ(PDB::GetPoint(w, 1).dy, 48 - 16);
  // Stored into the path event through the editor's Apply.
  EXPECT_EQ(PDB::GetPoint(s.gPathBlocks[size_t(s.gEventIndex[5])], 1).dx, 64);

  // A right press on point 0 selects it in the path editor; dragging it past
  // the dead zone shows where it goes, and the release moves it there.
  path->EditLock();
  v.canvasMouseDown(2, 0, 33, 17);
  EXPECT_EQ(path->sNowPathId(), 0);
  EXPECT_TRUE(path->Combo3->isEnabled());  // unlocked
  EXPECT_FALSE(path->Command3->isEnabled());
  EXPECT_FALSE(path->Command4->isEnabled());
  for (int i = 0; i < 9; ++i) v.canvasMouseMove(2, 0, 70, 60);
  EXPECT_EQ(path->pathid->text(), "0");
  EXPECT_EQ(path->xpos->text(), QString::number(v.cursorX() - 32));
  EXPECT_EQ(path->ypos->text(), QString::number(v.cursorY() - 16));
  const int32_t toX = v.cursorX(), toY = v.cursorY();
  ASSERT_NE(toX, 32);
  v.canvasMouseUp(2, 0, 70, 60);
  EXPECT_EQ(w.Get(PDB::BaseX), toX);
  EXPECT_EQ(w.Get(PDB::BaseY), toY);
  path->closeByCode();
  QApplication::processEvents();
}


// Centring on a point from the event list (through the view's interface) and
// on the path's base point from the path editor run the same rule: a chip
// size of 0 counts as 1, a zoom of 0 or less as 100 %, and points far off the
// map stop at the ends of the 16-bit scroll range.
TEST_F(EventPutTest, CentringFromTheListAndThePathEditorAgreesAtTheEdges) {
  EditorState& s = State();
  PathEvent(5);
  EventPut& v = Open();
  v.show();
  auto* path = editor::pathanim::OpenPathEditor(5);
  ASSERT_NE(path, nullptr);
  ASSERT_EQ(v.Picture1->width(), 640);
  ASSERT_EQ(v.Picture1->height(), 480);
  for (const char* z : {"100", "50", "12.5", "0", "-50"})
    if (v.Combo3->findText(z) < 0) v.Combo3->addItem(z);
  struct Case { int32_t chip; const char* zoom; int32_t x, y, h, v; };
  const Case cases[] = {
      {32, "100", 1000, 800, 21, 17},
      {32, "50", 1000, 800, 11, 10},
      {16, "100", 0, 0, -20, -15},  // left of the map: negative
      {0, "100", 100, 100, -220, -140},
      {16, "0", 100, 100, -14, -9},
      {16, "-50", 100, 100, -14, -9},
      {1, "100", 70000, -70000, kScrollMax, kScrollMin},
      {1, "12.5", 40000, 0, kScrollMax, -1920},
      {1, "100", INT32_MAX, INT32_MIN, kScrollMax, kScrollMin},
  };
  for (const Case& c : cases) {
    s.gPutMapHeader.chipSize = c.chip;
    v.Combo3->setCurrentText(QString::fromLatin1(c.zoom));
    ASSERT_EQ(v.Combo3->currentText(), QString::fromLatin1(c.zoom));
    for (bool fromPathEditor : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.chip << " " << c.zoom << " " << c.x << " " << c.y
                                      << (fromPathEditor ? " path editor" : " list"));
      v.ScrollTo(0, 0);
      if (fromPathEditor) {
        editor::pathanim::PathWorkRecord().Set(formats::PathDataBlock::BaseX, c.x);
        editor::pathanim::PathWorkRecord().Set(formats::PathDataBlock::BaseY, c.y);
        path->EventPutCenter();
      } else {
        ASSERT_EQ(kit::PlacementView(), &v);
        kit::PlacementView()->CentreOn(c.x, c.y);
      }
      EXPECT_EQ(v.HScroll1->value(), c.h);
      EXPECT_EQ(v.VScroll1->value(), c.v);
      for (QScrollBar* bar : {v.HScroll1, v.VScroll1}) {
        EXPECT_GE(bar->minimum(), -32768);
        EXPECT_LE(bar->maximum(), 32767);
      }
    }
  }
  path->closeByCode();
  QApplication::processEvents();
}

// A character picked on the view switches the open path editor: its own
// path unlocked and drawn from it, a copy's source path locked, and a
// character without a path locks editing and offers "パス割当".
TEST_F(EventPutTest, PickingACharacterSwitchesThePathEditor) {
  EditorState& s = State();
  PathFromBase(5, 600, 40);
  Char(25, 100, 100, "■25)own path").SetField(CR::cPthEvt, 5);
  Char(26, 400, 300, "■26)copy").SetField(CR::CopyLink, 25);
  Char(27, 200, 300, "■27)no path");
  s.gNowEventID = 5;
  EventPut& v = Open();
  v.show();
  auto* path = editor::pathanim::OpenPathEditor(5);
  ASSERT_NE(path, nullptr);
  auto pick = [&](double x, double y) {
    v.canvasMouseDown(2, 0, x, y);
    v.canvasMouseUp(2, 0, x, y);
  };

  struct Pick {
    double x, y;
    int32_t event, drawBase;
    bool unlocked, assign, release;
  };
  for (const Pick& p : {Pick{110, 110, 25, 25, true, false, true}, Pick{410, 310, 26, 26, false, false, false},
                        Pick{210, 310, 27, 0, false, true, false}}) {
    pick(p.x, p.y);
    SCOPED_TRACE(p.event);
    EXPECT_EQ(s.gNowEventID, p.event);
    EXPECT_EQ(path->sEditEvtID(), 5);
    EXPECT_EQ(v.gPathDrawBaseEvt, p.drawBase);
    EXPECT_EQ(path->pathaction->isEnabled(), p.unlocked);
    EXPECT_EQ(path->Command3->isEnabled(), p.assign);
    EXPECT_EQ(path->Command4->isEnabled(), p.release);
  }
  path->closeByCode();
  QApplication::processEvents();
}

// A click in path mode adds a point measured from the path's origin: the
// character the path is drawn from when it is an own character following the
// edited path, else the path's base point (a copy follows its source's path
// from wherever the source starts, not from the copy).
TEST_F(EventPutTest, PointEntryMeasuresFromAnOwnCharacterButNotFromACopy) {
  EditorState& s = State();
  namespace PDB = formats::PathDataBlock;
  PathFromBase(5, 600, 40);
  CharMemRecord& own = Char(25, 100, 100, "■25)own path");
  own.SetField(CR::cPthEvt, 5);
  own.SetField(CR::cCentX, 16);
  own.SetField(CR::cCentY, 8);
  CharMemRecord& copy = Char(27, 400, 300, "■27)copy");
  copy.SetField(CR::cPthEvt, 5);
  copy.SetField(CR::CopyLink, 25);
  s.gNowEventID = 5;
  EventPut& v = Open();
  v.show();
  auto* path = editor::pathanim::OpenPathEditor(5);
  ASSERT_NE(path, nullptr);

  struct Case { int32_t base; int32_t ox, oy; };
  for (const Case& c : {Case{0, 600, 40}, Case{25, 116, 108}, Case{27, 600, 40}}) {
    SCOPED_TRACE(c.base);
    v.gPathDrawBaseEvt = c.base;
    path->SelectPointFromView(0);
    v.canvasMouseDown(1, 0, 300, 200);
    v.canvasMouseUp(1, 0, 300, 200);
    const auto p = PDB::GetPoint(editor::pathanim::PathWorkRecord(), 1);
    EXPECT_EQ(p.dx, v.cursorX() - c.ox);
    EXPECT_EQ(p.dy, v.cursorY() - c.oy);
  }
  path->closeByCode();
  QApplication::processEvents();
}

// The map editor's save makes the open view read its map again, found by the
// scene's stored ".\" path.
TEST_F(EventPutTest, MapEditorSaveReloadsTheViewsMap) {
  velktest::GameFolder game;
  game.WriteMap("a.map", velktest::MakeMap(30, 20, 0, 16));
  EditorState& s = State();
  s.gWorkFolder = game.path();
  s.gNowScene = 1;
  s.gSceneRows = {SceneRow{1, 500, ".\\a.map", 0}};
  EventPut& v = Open();
  EXPECT_EQ(s.gPutMapHeader.width, 30);

  auto* editor = new map::Form4();
  editor->show();
  ASSERT_EQ(s.gMapHeader.width, 30);
  ASSERT_TRUE(map::SetMapSize(s, 50, 40));
  services.files.push_back(QString::fromStdString(game.Path("a.map")));
  editor->onSave();
  EXPECT_EQ(s.gPutMapHeader.width, 50);
  EXPECT_EQ(s.gPutMapHeader.height, 40);
  delete editor;
  v.closeByCode();
}

}  // namespace
}  // namespace editor::placement
