#include "editor/kit/form_helpers.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <vector>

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
  const QRect area = WorkArea(nullptr);
  QWidget w;
  w.setGeometry(area.right() - 100, area.bottom() - 50, 200, 100);
  KeepFormOnScreen(&w);
  EXPECT_EQ(w.frameGeometry().right(), area.right());
  EXPECT_EQ(w.frameGeometry().bottom(), area.bottom());
}

TEST_F(AppTest, DockingMovesKeepWindowsOnScreenShownOrNot) {
  const QRect area = WorkArea(nullptr);
  ASSERT_EQ(area.topLeft(), QPoint(0, 0));
  const int right = area.right() + 1, bottom = area.bottom() + 1;
  // A window docked before it is shown keeps the place once it is shown and
  // painted; one already shown is moved at once.
  QWidget hidden, shown;
  hidden.resize(200, 100);
  shown.resize(200, 100);
  shown.show();
  QApplication::processEvents();
  MoveFormOnScreen(&hidden, {right - 50, 20});
  MoveFormOnScreen(&shown, {100, bottom - 20});
  hidden.show();
  QApplication::processEvents();
  EXPECT_EQ(hidden.frameGeometry().topLeft(), QPoint(right - hidden.frameGeometry().width(), 20));
  EXPECT_EQ(shown.frameGeometry().topLeft(), QPoint(100, bottom - shown.frameGeometry().height()));
  // Inside the desktop the place is taken as asked.
  MoveFormOnScreen(&shown, {30, 40});
  EXPECT_EQ(shown.frameGeometry().topLeft(), QPoint(30, 40));
}

TEST(WorkAreaPlacement, InsideAreaKeepsEveryEdgeIn) {
  const QRect area(0, 0, 1024, 728);  // a panel's 40 pixels reserved at the bottom
  struct Case {
    QPoint at;
    QSize frame;
    QPoint want;
  };
  const Case cases[] = {
      {{275, -20}, {747, 117}, {275, 0}},     // title bar above the screen
      {{-8, 40}, {200, 100}, {0, 40}},        // left of the screen
      {{900, 700}, {200, 100}, {824, 628}},   // past the right and bottom (the panel) edges
      {{100, 50}, {1100, 900}, {0, 0}},       // larger than the area: its top left stays in
      {{824, 628}, {200, 100}, {824, 628}},   // touching both far edges
  };
  for (const auto& c : cases) EXPECT_EQ(InsideArea(c.at, c.frame, area), c.want) << c.at.x() << "," << c.at.y();
  // Work areas that do not start at the origin (a panel on the left or top).
  EXPECT_EQ(InsideArea({0, 0}, {100, 100}, QRect(60, 30, 800, 600)), QPoint(60, 30));
}

TEST(WorkAreaPlacement, FindFreePlaceTakesTheNearestPlaceCoveringNoControl) {
  const QRect area(0, 0, 1000, 700);
  const QSize frame(200, 100);
  const std::vector<QRect> buttons{{300, 0, 100, 30}, {300, 150, 100, 30}};
  struct Case {
    const char* what;
    QPoint wanted;
    QPoint want;
    int covered;
  };
  const Case cases[] = {
      {"free where wanted", {500, 300}, {500, 300}, 0},
      {"pulled into the area first", {950, 650}, {800, 600}, 0},
      {"below the upper button", {280, 0}, {280, 30}, 0},
      {"below the lower button, the nearer way", {300, 120}, {300, 180}, 0},
  };
  for (const auto& c : cases) {
    const FreePlace p = FindFreePlace(frame, c.wanted, area, {.controls = buttons});
    EXPECT_EQ(p.topLeft, c.want) << c.what;
    EXPECT_EQ(p.covered, c.covered) << c.what;
  }
  // A list as tall as the area: beside it, on the nearer side.
  const std::vector<QRect> list{{300, 0, 100, 700}};
  EXPECT_EQ(FindFreePlace(frame, {250, 200}, area, {.controls = list}).topLeft, QPoint(100, 200));
  EXPECT_EQ(FindFreePlace(frame, {280, 200}, area, {.controls = list}).topLeft, QPoint(400, 200));
}

TEST(WorkAreaPlacement, FindFreePlaceWhenNothingIsFree) {
  // A row of buttons across the whole area: every place covers one; the
  // nearest covering only one is taken.
  const QRect area(0, 0, 600, 200);
  std::vector<QRect> row;
  for (int x = 0; x < 600; x += 100) row.emplace_back(x, 90, 90, 20);
  const FreePlace p = FindFreePlace({150, 150}, {120, 0}, area, {.controls = row});
  EXPECT_EQ(p.covered, 2);  // 150 wide over 90-wide buttons 10 apart: two at least
  // The area cannot hold the frame at all: its top left corner.
  EXPECT_EQ(FindFreePlace({700, 300}, {50, 50}, area, {.controls = row}).topLeft, QPoint(0, 0));
}

TEST(WorkAreaPlacement, FindFreePlacePrefersNoWindowThenKeepsClearOfThePartner) {
  const QRect area(0, 0, 1000, 700);
  // No control anywhere near, but a window at the wanted place: a place
  // beside it is taken, where it overlaps nothing.
  const std::vector<QRect> frames{{0, 0, 400, 300}};
  EXPECT_EQ(FindFreePlace({200, 100}, {100, 50}, area, {.frames = frames}).topLeft, QPoint(100, 300));
  // A partner kept clear weighs more than any control: the frame takes the
  // place covering a control rather than the partner.
  const std::vector<QRect> partner{{0, 0, 800, 700}};
  const std::vector<QRect> control{{850, 0, 50, 700}};
  const FreePlace p = FindFreePlace({200, 100}, {700, 0}, area, {.controls = control, .keepClear = partner});
  EXPECT_EQ(p.topLeft, QPoint(800, 0));
  EXPECT_EQ(p.covered, 1);
}

TEST(WorkAreaPlacement, FindFreePlaceKeepsItsOwnControlsFromUnderOtherWindows) {
  // A window 300 wide with its buttons along its left edge, wanted where a
  // 120-wide window (no control near) would lie over those buttons.
  const QRect area(0, 0, 1000, 700);
  const std::vector<QRect> frames{{0, 0, 120, 400}};
  const std::vector<QRect> own{{5, 30, 80, 24}, {5, 60, 80, 24}};
  const FreePlace p = FindFreePlace({300, 100}, {100, 100}, area, {.frames = frames, .ownControls = own});
  EXPECT_EQ(p.covered, 0);
  EXPECT_EQ(p.topLeft, QPoint(120, 100));
  EXPECT_EQ(CoveredAt({100, 100}, {300, 100}, {.frames = frames, .ownControls = own}), 2);
  // Where every place has an own button under a window, the fewest.
  const std::vector<QRect> wall{{0, 0, 1000, 700}};
  EXPECT_EQ(FindFreePlace({300, 100}, {100, 100}, area, {.frames = wall, .ownControls = own}).covered, 2);
}

TEST_F(AppTest, DockBesideOthersKeepsOffOtherWindowsControlsOrStays) {
  QWidget other;
  other.setGeometry(0, 0, 300, 200);
  auto* button = new QPushButton("OK", &other);
  button->setGeometry(200, 150, 80, 30);
  other.show();
  QWidget docked;
  docked.resize(200, 100);
  // Where it belongs covers the button: the nearest free place instead.
  DockBesideOthers(&docked, {150, 100});
  docked.show();
  QApplication::processEvents();
  // (Below the other window, where it overlaps no window either.)
  const QRect b(button->mapToGlobal(QPoint(0, 0)), button->size());
  EXPECT_FALSE(docked.frameGeometry().intersects(b)) << docked.frameGeometry().x() << "," << docked.frameGeometry().y();
  EXPECT_EQ(docked.frameGeometry().topLeft(), QPoint(150, other.frameGeometry().bottom() + 1));
  // A window being docked too does not count.
  QWidget* const moving[] = {&other};
  DockBesideOthers(&docked, {150, 100}, moving);
  EXPECT_EQ(docked.frameGeometry().topLeft(), QPoint(150, 100));
  // Crowded: buttons over the whole screen. The shown window stays.
  const QRect area = WorkArea(&docked);
  other.setGeometry(area);
  button->setGeometry(0, 0, area.width(), area.height());
  DockBesideOthers(&docked, {400, 300});
  EXPECT_EQ(docked.frameGeometry().topLeft(), QPoint(150, 100));
}

TEST_F(AppTest, ADockingPlanHoldsWhileItSettles) {
  QWidget docked;
  docked.resize(200, 100);
  docked.show();
  QApplication::processEvents();
  PlaceDocked(&docked, QRect(QPoint(300, 200), docked.frameGeometry().size()), {100, 50});
  EXPECT_EQ(docked.frameGeometry().topLeft(), QPoint(300, 200));
  // Meanwhile the window manager reports an older frame of it, and the
  // window it docks beside is read at an older place: the plan holds.
  docked.move(docked.pos() + QPoint(-260, -170));
  DockBesideOthers(&docked, {60, 40});
  EXPECT_EQ(docked.frameGeometry().topLeft(), QPoint(40, 30));
  // Placed otherwise since, it docks again.
  MoveFormOnScreen(&docked, QPoint(300, 200));
  DockBesideOthers(&docked, {60, 40});
  EXPECT_EQ(docked.frameGeometry().topLeft(), QPoint(60, 40));
}

TEST_F(AppTest, DockBesideOthersFitsTheHeightToTheWorkArea) {
  const QRect area = WorkArea(nullptr);
  QWidget view;
  view.setMinimumSize(100, 150);
  view.resize(300, 400);
  view.show();
  QApplication::processEvents();
  // Low on the screen: shorter, as far as its minimum height.
  DockBesideOthers(&view, {10, area.bottom() + 1 - 250}, {}, true);
  EXPECT_EQ(view.frameGeometry().bottom(), area.bottom());
  EXPECT_EQ(view.height(), 250 - (view.frameGeometry().height() - view.height()));
  DockBesideOthers(&view, {10, area.bottom() + 1 - 100}, {}, true);
  EXPECT_EQ(view.height(), 150);
  EXPECT_EQ(view.frameGeometry().bottom(), area.bottom());
  // Higher again: back to the height it was first docked with, no taller.
  DockBesideOthers(&view, {10, area.top()}, {}, true);
  EXPECT_EQ(view.height(), 400);
}

TEST_F(AppTest, OpenClearOfOthersRemembersWhereTheAuthorMovedTheWindow) {
  ForgetPlaces();
  QWidget anchor;
  anchor.setGeometry(0, 0, 200, 100);
  anchor.show();
  {
    QWidget first;
    first.resize(150, 80);
    OpenClearOfOthers(&first, "Probe", &anchor, DockSide::kBelow);
    first.show();
    QApplication::processEvents();
    EXPECT_EQ(first.frameGeometry().topLeft(), QPoint(0, anchor.frameGeometry().bottom() + 1));
    EXPECT_FALSE(RememberedPlace("Probe"));
    // Wait out the settling, then the author moves it and closes it.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 3200) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    first.move(420, 260);
    first.close();
  }
  ASSERT_TRUE(RememberedPlace("Probe"));
  QWidget second;
  second.resize(150, 80);
  OpenClearOfOthers(&second, "Probe", &anchor, DockSide::kBelow);
  second.show();
  QApplication::processEvents();
  EXPECT_EQ(second.frameGeometry().topLeft(), QPoint(420, 260));
  ForgetPlaces();
}

TEST_F(AppTest, KeepFormOnScreenBringsBackAWindowAboveOrLeftOfTheScreen) {
  QWidget w;
  w.setGeometry(-40, -25, 200, 100);
  KeepFormOnScreen(&w);
  EXPECT_EQ(w.frameGeometry().topLeft(), WorkArea(&w).topLeft());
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
