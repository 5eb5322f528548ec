/*
 * Feeds hand-made mouse events to DragNumberInBox and compares the box's text after the drag with
 * the text each rule set should leave. Every case starts from 20 with its own box and DragAdjust,
 * so no drag state passes from one case to the next. A second test checks which widgets
 * OwnLineEdit accepts as a form's own boxes.
 */
#include "editor/kit/number_drag.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <memory>

#include "tests/editor/kit/window_test_support.h"

namespace {

using editor::DragAdjust;
using namespace editor::kit;
using apptest::AppTest;

// Press at x = 100, then moves with `held`; pixels.
void Drag(QLineEdit* box, DragAdjust& drag, const NumberDragRules& rules, Qt::MouseButtons held,
          std::initializer_list<int> moves) {
  const auto send = [&](QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(x, 5), box->mapToGlobal(QPointF(x, 5)), button, buttons, Qt::NoModifier);
    DragNumberInBox(box, &e, drag, rules);
  };
  send(QEvent::MouseButtonPress, 100, Qt::LeftButton, Qt::LeftButton);
  // The press reports the left button alone; `held` counts from the first move on, so in the
  // two-button cases the right button joins after the press.
  for (int x : moves) send(QEvent::MouseMove, x, Qt::NoButton, held);
}

TEST_F(AppTest, NumberDragFollowsEachWindowsRules) {
  const auto any = NumberDragRules{.exactlyLeft = false};
  // One unit per pixel: moves to 141 and 171 are 41 and 71 units from the press, within the zone
  // of 600, so 20 stays. 701 is 601 units away and leaves it, and the 45 units on to 746 give the
  // one step to 21.
  const auto pixels = NumberDragRules{.unitsPerPixel = 1};
  const auto locked = NumberDragRules{.lockedBoxesDrag = true};
  const struct {
    const char* name;
    NumberDragRules rules;
    Qt::MouseButtons held;
    bool readOnly;
    std::initializer_list<int> moves;
    const char* after;
  } cases[] = {
      {"left alone", {}, Qt::LeftButton, false, {141, 171}, "30"},
      {"left and right where only the left may be held", {}, Qt::LeftButton | Qt::RightButton, false, {141, 171}, "20"},
      {"left and right where the left is enough", any, Qt::LeftButton | Qt::RightButton, false, {141, 171}, "30"},
      {"pixels: 40 pixels is still inside the dead zone", pixels, Qt::LeftButton, false, {141, 171}, "20"},
      {"pixels: out of the zone after 600", pixels, Qt::LeftButton, false, {701, 746}, "21"},
      {"locked box", {}, Qt::LeftButton, true, {141, 171}, "20"},
      {"locked box of a window whose locked boxes drag", locked, Qt::LeftButton, true, {141, 171}, "30"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QLineEdit box;
    box.setText("20");
    box.setReadOnly(c.readOnly);
    DragAdjust drag;
    Drag(&box, drag, c.rules, c.held, c.moves);
    EXPECT_EQ(box.text(), QString::fromLatin1(c.after));
  }
}

TEST_F(AppTest, OnlyTheFormsOwnLineEditsDrag) {
  QWidget form, other;
  auto* mine = new QLineEdit(&form);
  auto* theirs = new QLineEdit(&other);
  EXPECT_EQ(OwnLineEdit(&form, mine), mine);
  EXPECT_EQ(OwnLineEdit(&form, theirs), nullptr);
  EXPECT_EQ(OwnLineEdit(&form, &form), nullptr);  // the form itself is no box
}

}  // namespace
