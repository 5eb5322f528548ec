// The event list on files at the edges: area sizes far beyond the event
// count, and deleting many lines at once with the same result as deleting
// them one by one.
#include <QApplication>
#include <QTest>

#include "editor/events/event_file_window.h"
#include "editor/events/event_list.h"
#include "editor/shell/editor_state.h"
#include "formats/blocks.h"
#include "host/core/sjis.h"
#include "tests/editor/kit/window_test_support.h"

namespace editor::events {
namespace {

using apptest::Q;

std::string Sjis(const char* utf8) { return host::Utf8ToSjis(utf8); }

class EventListScaleTest : public apptest::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    S().gScreenWidth = 640;
    S().gScreenHeight = 480;
    S().gNowScene = 1;
    S().gSceneRows = {SceneRow{1, 600, ".\\stage1.evd"}};
  }
  void TearDown() override {
    Close();
    AppTest::TearDown();
  }
  void Close() {
    if (form) {
      form->closeByCode();
      delete form.data();
    }
    if (list) delete list.data();
  }
  void Write(const velktest::Bytes& evt, int n, const std::map<int, std::string>& lines = {}) {
    velktest::WriteFile(work + "/stage1.evt", evt);
    std::string text;
    for (int i = 0; i < n; ++i) {
      auto it = lines.find(i);
      text += Sjis(it != lines.end() ? it->second.c_str() : ("□" + std::to_string(i) + ")").c_str()) + "\r\n";
    }
    velktest::WriteFile(work + "/stage1.evt$_", text + "-1\r\n");
  }
  void Open() {
    form = new Form8();
    list = form->eventList();
    ASSERT_TRUE(list);
  }

  QPointer<Form8> form;
  QPointer<EventList> list;
};

// Area sizes are read as the file holds them; the bars of the list and of
// the event file window are drawn from them without overflowing and stay in
// their columns, and a press on a bar scrolls no further than the last line.
TEST_F(EventListScaleTest, AreaSizesFarBeyondTheEventCountDrawInsideTheirColumns) {
  velktest::EventFileBuilder b(5, 5, 10);
  velktest::Bytes evt = b.Evt();
  for (int field = 1; field <= 3; ++field) {
    const int32_t huge = 0x40000000;
    std::memcpy(evt.data() + 4 * field, &huge, 4);
  }
  Write(evt, 20);
  Open();
  ASSERT_EQ(S().gEventHeader.drawAreaSize, 0x40000000);
  list->show();
  for (QSize size : {QSize(265, 479), QSize(400, 900), QSize(265, 160)}) {
    list->resize(size);
    QApplication::processEvents();
    list->Timer1_Timer();
    const QRect column = list->Shape8->geometry();
    for (QFrame* bar : {list->Shape1, list->Shape2, list->Shape3}) {
      SCOPED_TRACE(bar->objectName().toStdString());
      EXPECT_GE(bar->y(), column.top());
      EXPECT_LE(bar->geometry().bottom(), column.bottom());
    }
    for (QFrame* band : {list->Shape5, list->Shape6, list->Shape7})
      EXPECT_LE(std::abs(band->y()), 4 * list->List1->height());
  }
  form->FormRedraw();
  for (QFrame* bar : {form->Shape5, form->Shape6, form->Shape7})
    EXPECT_LE(bar->geometry().right(), form->Shape8->geometry().right() + 1);
  // Presses on every bar of both windows: the character area starts past
  // any line, so nothing moves there.
  for (QFrame* bar : {list->Shape1, list->Shape2, list->Shape3}) {
    const QPoint at = bar->geometry().center();
    list->formMouseDown(at.x() * 15, at.y() * 15);
  }
  const int before = form->HScroll1->value();
  for (QFrame* bar : {form->Shape5, form->Shape6, form->Shape7}) {
    const QPoint at = bar->geometry().center();
    form->formMouseDown(at.x() * 15, at.y() * 15);
  }
  EXPECT_LE(form->HScroll1->value(), 19);
  EXPECT_GE(before, 0);
}

// What a delete of many lines leaves: the tables, the lines, the memos, the
// current event and the selection, captured to compare two ways of doing it.
struct Outcome {
  std::vector<int32_t> kinds, indices, statuses, includes;
  std::vector<std::string> lines;
  std::vector<std::pair<int32_t, std::string>> memos;
  int32_t now = -1;
  QStringList shown;
  std::vector<int> selected;
  bool operator==(const Outcome&) const = default;
};

class GroupDeleteTest : public EventListScaleTest, public ::testing::WithParamInterface<bool> {
 protected:
  // Script events 1-3 and 15 (memos on 2 and two on 15), an include at 10
  // whose record covers 10-12, and an event at 13 left alone.
  void OpenFixture() {
    velktest::EventFileBuilder b(5, 5, 10);
    for (int i : {1, 2, 3, 13, 15}) b.Set(i, velktest::ScriptEvent({}));
    Write(b.Evt(), 20, {{1, "■1)a"}, {2, "■2)b"}, {3, "■3)c"}, {13, "■13)keep"}, {15, "■15)d"}});
    Open();
    auto& s = S();
    s.AppendMemo(2, "memo two");
    s.AppendMemo(15, "first memo of 15");
    s.AppendMemo(15, "second memo of 15");
    s.AppendMemo(13, "memo of 13");
    const int32_t inc = s.AppendBlock(5);
    s.gIncludeRecords[size_t(inc)].Set(formats::IncludeRecord::Count, 3);
    s.gEventKind[10] = 5;
    s.gEventIndex[10] = inc;
    s.gEventInclude[10] = inc;
    s.gEventKind[11] = 10;
    s.gEventInclude[11] = s.gEventInclude[12] = -2;
    s.gListLines[10] = Sjis("★10)借り物");
    s.gListLines[11] = Sjis("◆11)借り物");
    list->ReDrawEventList();
  }
  void Select(const std::vector<int>& rows) {
    list->List1->clearSelection();
    for (int r : rows) list->List1->item(r)->setSelected(true);
  }
  Outcome Capture() {
    const auto& s = S();
    Outcome o;
    const int n = s.EventCount();
    o.kinds.assign(s.gEventKind.begin(), s.gEventKind.begin() + n);
    o.indices.assign(s.gEventIndex.begin(), s.gEventIndex.begin() + n);
    o.statuses.assign(s.gEventStatus.begin(), s.gEventStatus.begin() + n);
    o.includes.assign(s.gEventInclude.begin(), s.gEventInclude.begin() + n);
    o.lines.assign(s.gListLines.begin(), s.gListLines.begin() + n);
    for (int32_t k = 0; k <= s.gMemoLast; ++k) o.memos.emplace_back(s.gMemos[size_t(k)].eventId, s.gMemos[size_t(k)].text);
    o.now = s.gNowEventID;
    for (int i = 0; i < list->List1->count(); ++i) {
      o.shown << list->List1->item(i)->text();
      if (list->List1->item(i)->isSelected()) o.selected.push_back(i);
    }
    return o;
  }
};

TEST_P(GroupDeleteTest, DeletingTheSelectionAtOnceEndsAsPressingDeleteOnEachLine) {
  const bool keepComments = GetParam();
  const std::vector<int> rows = {1, 2, 3, 10, 11, 12, 15};

  // Pressing "削除" line by line, from the top.
  OpenFixture();
  Select(rows);
  form->gbNoEventMemoDelete = keepComments;
  for (int row : rows) {
    form->HScroll1->setValue(row);
    form->Command9_Click();
  }
  form->gbNoEventMemoDelete = false;
  list->ReDrawEventListFromList({rows.begin(), rows.end()});
  const Outcome oneByOne = Capture();
  Close();

  OpenFixture();
  list->List1->setCurrentRow(19, QItemSelectionModel::NoUpdate);
  Select(rows);
  QTest::keyClick(list->List1, Qt::Key_Delete, keepComments ? Qt::ShiftModifier : Qt::NoModifier);
  const Outcome atOnce = Capture();
  EXPECT_EQ(atOnce, oneByOne);
  EXPECT_EQ(atOnce.now, 15);
  EXPECT_EQ(atOnce.selected, std::vector<int>{15});
  EXPECT_EQ(atOnce.shown[13], QStringLiteral("■13)keep"));
  EXPECT_EQ(atOnce.shown[1], keepComments ? QStringLiteral("□1)a") : QStringLiteral("□1)"));
  EXPECT_EQ(atOnce.shown[11], QStringLiteral("□11)"));
  // The last memo naming 15 goes first; 13's stays.
  EXPECT_NE(std::find(atOnce.memos.begin(), atOnce.memos.end(), std::pair<int32_t, std::string>{15, "first memo of 15"}),
            atOnce.memos.end());
  EXPECT_NE(std::find(atOnce.memos.begin(), atOnce.memos.end(), std::pair<int32_t, std::string>{13, "memo of 13"}),
            atOnce.memos.end());
  EXPECT_TRUE(S().gbListRedraw);
  EXPECT_TRUE(services.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Comments, GroupDeleteTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ShiftDeleteKeepsThem" : "DeleteDropsThem"; });

}  // namespace
}  // namespace editor::events
