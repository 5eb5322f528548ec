#include "editor/kit/form_helpers.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <array>

#include "tests/editor/kit/window_test_support.h"

namespace {

using namespace editor::kit;
using apptest::AppTest;

TEST(KeepFormOnScreen, PullsInOnlyPastTheFarEdges) {
  struct Case {
    int32_t pos, extent, desktop, want;
  };
  const Case cases[] = {
      {10000 - 1000, 3000, 10000, 7000},  // bottom edge beyond the desktop
      {500, 12000, 10000, 0},             // taller than the desktop
      {-300, 1000, 10000, -300},          // above the screen: left alone
      {2000, 1000, 10000, 2000},          // inside
      {9000, 1000, 10000, 9000},          // touching the edge
  };
  for (const auto& c : cases) EXPECT_EQ(KeepInside(c.pos, c.extent, c.desktop), c.want) << c.pos;
}

TEST_F(AppTest, KeepFormOnScreenMovesAWindowBackInside) {
  S().gDesktopWidth = 800 * 15;
  S().gDesktopHeight = 600 * 15;
  QWidget w;
  w.setGeometry(700, 550, 200, 100);
  KeepFormOnScreen(&w);
  EXPECT_EQ(w.frameGeometry().right() + 1, 800);
  EXPECT_EQ(w.frameGeometry().bottom() + 1, 600);
}

TEST_F(AppTest, DockingMovesKeepWindowsOnScreenShownOrNot) {
  S().gDesktopWidth = 800 * 15;
  S().gDesktopHeight = 600 * 15;
  // A window docked before it is shown keeps the place once it is shown and
  // painted; one already shown is moved at once.
  QWidget hidden, shown;
  hidden.resize(200, 100);
  shown.resize(200, 100);
  shown.show();
  QApplication::processEvents();
  MoveFormOnScreen(&hidden, {750, 20});
  MoveFormOnScreen(&shown, {100, 580});
  hidden.show();
  QApplication::processEvents();
  EXPECT_EQ(hidden.frameGeometry().topLeft(), QPoint(800 - hidden.frameGeometry().width(), 20));
  EXPECT_EQ(shown.frameGeometry().topLeft(), QPoint(100, 600 - shown.frameGeometry().height()));
  // Inside the desktop the place is taken as asked.
  MoveFormOnScreen(&shown, {30, 40});
  EXPECT_EQ(shown.frameGeometry().topLeft(), QPoint(30, 40));
}

TEST(FormText, CutAtNulAndAnsiLengths) {
  EXPECT_EQ(CutAtNul(std::string_view("abc")), "abc");
  EXPECT_EQ(CutAtNul(std::string_view("\0abc", 4)), "");
  EXPECT_EQ(CutAtNul(std::string_view("ab\0c", 4)), "ab");
  EXPECT_EQ(CutAtNul(QString::fromUtf8("ab\0c", 4)), QString("ab"));
  EXPECT_EQ(AnsiByteLength(QStringLiteral("あいうえおかきくけこ")), 20);
  EXPECT_EQ(AnsiByteLength(QStringLiteral("abc")), 3);
}

TEST(FormText, LeftAnsiBytesNeverLeavesHalfACharacter) {
  EXPECT_EQ(LeftAnsiBytes(QStringLiteral("aあい"), 3), QStringLiteral("aあ"));
  EXPECT_EQ(LeftAnsiBytes(QStringLiteral("aあい"), 4), QStringLiteral("aあ"));
  EXPECT_EQ(LeftAnsiBytes(QStringLiteral("abc"), 0), QString());
  EXPECT_EQ(LeftAnsiBytes(QStringLiteral("abc"), 10), QStringLiteral("abc"));
}

TEST(FormText, StringToByteArrayFillsThenCopiesWhatFits) {
  std::array<uint8_t, 12> bytes{};
  StringToByteArray(QStringLiteral("あいうえおかきくけこ"), bytes, 0);  // 20 bytes
  const std::string sjis = ToSjis(QStringLiteral("あいうえおか"));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), sjis);
  StringToByteArray(QStringLiteral("abc"), bytes, 0);
  EXPECT_EQ(bytes[0], 'a');
  EXPECT_EQ(bytes[2], 'c');
  for (size_t i = 3; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], 0) << i;
  StringToByteArray(QString(), bytes, 0x20);
  for (uint8_t b : bytes) EXPECT_EQ(b, 0x20);
}

TEST(FormText, ControlArrayTexts) {
  QLineEdit a, b, c;
  QPalette blue = b.palette();
  blue.setColor(QPalette::Text, QColor(0, 192, 192));
  b.setPalette(blue);
  std::array<QLineEdit*, 3> boxes{&a, &b, &c};
  SetControlArrayText(boxes, "x");
  EXPECT_EQ(c.text(), "x");
  SetControlArrayTextByColor(boxes, "plain", "marked");
  EXPECT_EQ(a.text(), "plain");
  EXPECT_EQ(b.text(), "marked");
  EXPECT_EQ(c.text(), "plain");
}

}  // namespace
