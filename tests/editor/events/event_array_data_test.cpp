// The array data editor: text forms, clipboard, keys, drag and commit.
#include "editor/events/event_array_data.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <cmath>

#include "tests/editor/kit/window_test_support.h"

namespace editor::events {
namespace {

// Checks the array editor from its value helpers up to the dialog. The first tests work on
// ArrayValues alone: number text, clipboard text and the stored block. The dialog tests build
// EventArrayData for the event in gNowEventID, change its boxes or call its button handlers, and
// compare values() with what reaches gEventKind and gArrayBlocks. The event must be chosen and its
// kind set before the dialog is constructed, because the dialog takes its starting values then.
TEST(ArrayValuesTest, TextForms) {
  struct Case {
    float v;
    const char* text;
  } cases[] = {{0.0f, "0"},         {-0.0f, "0"},          {3.0f, "3"},         {1.5f, "1.5"},
               {-2.25f, "-2.25"},   {1234567.0f, "1234567"}, {12345678.0f, "1.234568E+07"},
               {0.1f, "0.1"},       {0.00001f, "1E-05"}};
  for (const auto& c : cases) EXPECT_EQ(SingleText(c.v), c.text) << c.v;
}

TEST(ArrayValuesTest, CopyThenPasteGivesTheValuesBack) {
  ArrayValues v{};
  // The halves from -7 to 120.5 are exact in binary, so their text must give them back exactly;
  // 0.1f is not exact and tests that its short text still reads as the same float.
  for (size_t k = 0; k < v.size(); ++k) v[k] = float(k) * 0.5f - 7.0f;
  v[9] = 0.1f;
  const std::string text = ArrayClipboardText(v);
  EXPECT_EQ(text.substr(0, 10), "-7\r\n-6.5\r\n");
  // The break after the last value leaves one empty part beyond it when the text is split again,
  // and pasting has to drop that part.
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  ArrayValues w{};
  PasteArrayText(text, w);
  EXPECT_EQ(w, v);
  // The block keeps the values bit for bit.
  EXPECT_EQ(ArrayFromBlock(ArrayToBlock(v)), v);
}

TEST(ArrayValuesTest, PasteSplitsAtCrLfOnly) {
  ArrayValues v;
  v.fill(9.0f);
  PasteArrayText("1\r\n2\r\n3\r\n", v);
  EXPECT_EQ(v[0], 1.0f);
  EXPECT_EQ(v[2], 3.0f);
  EXPECT_EQ(v[3], 0.0f);  // the empty part after the last break
  EXPECT_EQ(v[4], 9.0f);
  v.fill(9.0f);
  PasteArrayText("5\n6\n7", v);
  EXPECT_EQ(v[0], 567.0f);  // one part; the number rules skip line feeds
  EXPECT_EQ(v[1], 9.0f);
  v.fill(9.0f);
  // Pasting takes the leading number of a part and turns a part without one into 0, unlike a box,
  // where such text leaves the value alone.
  PasteArrayText("x\r\n 4abc", v);
  EXPECT_EQ(v[0], 0.0f);
  EXPECT_EQ(v[1], 4.0f);
  // Parts past value 255 are ignored.
  std::string many;
  for (int i = 0; i < 300; ++i) many += std::to_string(i) + "\r\n";
  PasteArrayText(many, v);
  EXPECT_EQ(v[255], 255.0f);
}

class ArrayDialogTest : public apptest::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    S().ResizeEvents(10);
    S().gNowEventID = 4;
  }
  void TearDown() override {
    // Posted deletions wait for an event loop, so they are delivered here, before the base fixture
    // takes its state down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AppTest::TearDown();
  }
};

TEST_F(ArrayDialogTest, EditsAndCommitsANewArray) {
  auto& s = S();
  s.gEventKind[4] = 10;  // not yet an array: opens with zeros
  auto* d = new EventArrayData();
  EXPECT_FALSE(d->Check1->isChecked());
  EXPECT_EQ(d->Text1[0]->text(), QStringLiteral("0"));
  d->Text1[2]->setText("2.5");
  d->Text1[3]->setText("abc");  // not numeric: the value stays
  EXPECT_EQ(d->values()[2], 2.5f);
  EXPECT_EQ(d->values()[3], 0.0f);
  d->RefreshArrayRows();
  EXPECT_EQ(d->Text1[3]->text(), QStringLiteral("0"));

  // Ten rows are shown, so scroll position 246 puts value 246 + 9 = 255 in the last one.
  d->VScroll1->setValue(246);
  EXPECT_EQ(d->Label1[9]->text(), QStringLiteral("255"));
  d->Text1[9]->setText("-1");
  EXPECT_EQ(d->values()[255], -1.0f);

  services.clipboard = QStringLiteral("7\r\n8");
  // Two lines without a closing break replace values 0 and 1 and leave the 2.5 in value 2.
  d->Command10_Click();
  EXPECT_EQ(d->values()[0], 7.0f);
  EXPECT_EQ(d->values()[1], 8.0f);
  EXPECT_EQ(d->values()[2], 2.5f);
  d->Command8_Click();
  EXPECT_TRUE(services.clipboard.startsWith(QStringLiteral("7\r\n8\r\n2.5\r\n0\r\n")));

  d->Check1->setChecked(true);
  d->Command3_Click();
  EXPECT_EQ(s.gEventKind[4], 4);
  EXPECT_EQ(s.gEventStatus[4], 201);
  const auto stored = ArrayFromBlock(s.gArrayBlocks[size_t(s.gEventIndex[4])]);
  EXPECT_EQ(stored[0], 7.0f);
  EXPECT_EQ(stored[255], -1.0f);

  // Opened again, it shows the stored array.
  auto* again = new EventArrayData();
  EXPECT_TRUE(again->Check1->isChecked());
  EXPECT_EQ(again->Text1[2]->text(), QStringLiteral("2.5"));
  again->Command1_Click();
  EXPECT_EQ(again->values()[0], 0.0f);
  again->closeByCode();  // no commit
  EXPECT_EQ(ArrayFromBlock(s.gArrayBlocks[size_t(s.gEventIndex[4])])[0], 7.0f);
}

TEST_F(ArrayDialogTest, NumbersBeyondTheSingleRangeNeverReachTheArray) {
  auto& s = S();
  s.gEventKind[4] = 10;
  auto* d = new EventArrayData();
  d->show();
  d->Text1[0]->setText("5");
  d->Text1[1]->setText("6");
  // In the box: the value stays and the box shows it again on leaving.
  d->Text1[0]->setText("1e39");
  EXPECT_EQ(d->values()[0], 5.0f);
  d->Text1[1]->setText("-1E300");
  EXPECT_EQ(d->values()[1], 6.0f);
  d->RefreshArrayRows();
  EXPECT_EQ(d->Text1[0]->text(), QStringLiteral("5"));
  // Typed key by key, the last number in range is kept.
  d->Text1[3]->setFocus();
  // After "9e9" the value is 9e9; the last key makes 9e99, too large for a float, so it is not
  // taken.
  QTest::keyClicks(d->Text1[3], "9e99");
  EXPECT_EQ(d->values()[3], 9e9f);
  d->Text1[2]->setText("-3.4e38");  // inside the range
  EXPECT_EQ(d->values()[2], -3.4e38f);

  // Pasted: out-of-range lines leave their values; the others are taken.
  services.clipboard = QStringLiteral("1e39\r\n-1e300\r\n1E400\r\n7");
  // A refused line still uses up its place: 7 is the fourth line and lands in value 3. 1E400 is
  // too large even for a double.
  d->Command10_Click();
  EXPECT_EQ(d->values()[0], 5.0f);
  EXPECT_EQ(d->values()[1], 6.0f);
  EXPECT_EQ(d->values()[2], -3.4e38f);
  EXPECT_EQ(d->values()[3], 7.0f);
  EXPECT_EQ(d->values()[4], 0.0f);

  d->Command3_Click();
  for (float v : ArrayFromBlock(s.gArrayBlocks[size_t(s.gEventIndex[4])])) EXPECT_TRUE(std::isfinite(v));
}

TEST_F(ArrayDialogTest, OpensInTheMiddleOfTheScreen) {
  auto* d = new EventArrayData();
  d->show();
  QCoreApplication::processEvents();
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_LE((d->frameGeometry().center() - screen.center()).manhattanLength(), 2);
  d->closeByCode();
}

TEST_F(ArrayDialogTest, EnterInABoxCommits) {
  auto& s = S();
  auto* d = new EventArrayData();
  d->show();
  // Qt gives keyboard focus to a widget in the active window, so the dialog is activated before
  // the box is focused.
  QApplication::setActiveWindow(d);
  d->Text1[1]->setFocus();
  d->Text1[1]->setText("12");
  QTest::keyClick(d->Text1[1], Qt::Key_Return);
  ASSERT_EQ(s.gEventKind[4], 4);
  EXPECT_EQ(ArrayFromBlock(s.gArrayBlocks[size_t(s.gEventIndex[4])])[1], 12.0f);
  EXPECT_FALSE(d->isLoaded());
}

TEST_F(ArrayDialogTest, IncludedEventsCannotBeCommitted) {
  S().gEventInclude[4] = -2;
  auto* d = new EventArrayData();
  EXPECT_FALSE(d->Command3->isEnabled());
  d->closeByCode();
}

TEST_F(ArrayDialogTest, DragStepsWholeNumbersAfterTheDeadZone) {
  auto* d = new EventArrayData();
  QLineEdit* box = d->Text1[0];
  box->setText("1.5");
  const auto send = [&](QEvent::Type type, int x, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(x, 5), box->mapToGlobal(QPointF(x, 5)), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(box, &e);
  };
  // Pressed at 60, the move to 100 is 40 pixels away and ignored, while the one to 110 is 50 away
  // and starts the drag. From there 6 pixels give 2 steps; measured from 60 the value would run
  // much further.
  send(QEvent::MouseButtonPress, 60, Qt::LeftButton);
  send(QEvent::MouseMove, 100, Qt::LeftButton);  // inside the dead zone
  EXPECT_EQ(box->text(), QStringLiteral("1.5"));
  send(QEvent::MouseMove, 110, Qt::LeftButton);  // leaves it: the anchor moves here
  send(QEvent::MouseMove, 116, Qt::LeftButton);  // +2 steps: 3.5 rounds to 4
  EXPECT_EQ(box->text(), QStringLiteral("4"));
  EXPECT_EQ(d->values()[0], 4.0f);
  d->closeByCode();
}

}  // namespace
}  // namespace editor::events
