// Dragging sideways over a number box, in every window that has one, opened
// on the sample game: 40 pixels of dead zone, then one step per 3 pixels
// (0.1 per 3 pixels in a real-valued box), counted from where the zone was
// left; only the left button drags, and a locked box keeps its value unless
// its window says otherwise. The animation dialog counts its drag in pixels,
// not twips: the same gestures, fifteen times as long.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <vector>

#include "editor/kit/form_layout.h"
#include "examples/sample_game.h"
#include "tests/editor/windows/window_tour.h"
#include "tests/support/fixtures.h"

namespace {

struct Gesture {
  const char* name;
  Qt::MouseButton button;
  std::vector<int> moves;  // pixels, after a press at x = 100
  const char* wholeAfter;  // from "20"
  const char* realAfter;   // from "2"
};

const Gesture kGestures[] = {
    {"right past the dead zone", Qt::LeftButton, {141, 171}, "30", "3.0"},
    {"left past the dead zone", Qt::LeftButton, {59, 29}, "10", "1.0"},
    {"back to the press point", Qt::LeftButton, {141, 100}, "6", "0.6"},
    {"inside the dead zone", Qt::LeftButton, {140, 60, 130}, "20", "2"},
    {"right button", Qt::RightButton, {141, 171}, "20", "2"},
};

struct Box {
  const char* window;
  const char* box;
  bool real;
  int stretch = 1;  // how much longer each move is
};

const Box kBoxes[] = {
    {"Character", "Text1_0", false},       {"CharValInit", "Text1_1", false},
    {"CharPaint", "Text10", false},        {"MapChipPaint", "Text10", false},
    {"EventArrayData", "Text1_0", false},  {"EventAnimData", "Text1", false, 15},
    {"EventPathData", "inispeed", true},   {"EventParticle", "Text1_6", false},
    {"EventParticle", "Text1_12", true},   {"EventParticle", "Text1_53", false},  // locked, drags
};

// Locked boxes whose window keeps them as they are.
const Box kKeptBoxes[] = {{"Character", "Text1_21", false}};

struct Row {
  std::string what, got, want;
};

void Drag(QLineEdit* box, const Gesture& g, int stretch) {
  const auto send = [&](QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(x, 5), box->mapToGlobal(QPointF(x, 5)), button, held, Qt::NoModifier);
    QApplication::sendEvent(box, &e);
  };
  send(QEvent::MouseButtonPress, 100, g.button, g.button);
  const auto at = [&](int x) { return 100 + (x - 100) * stretch; };
  for (int x : g.moves) send(QEvent::MouseMove, at(x), Qt::NoButton, g.button);
  send(QEvent::MouseButtonRelease, at(g.moves.back()), g.button, Qt::NoButton);
}

std::vector<Row> DragEveryWindow(QStringList* missing) {
  std::vector<Row> rows;
  velktest::TempDir work;
  sample::MakeSampleGame(work.path());
  *missing = windowtour::Tour(VELK_DATA_DIR, QString::fromStdString(work.path()), [&](const QString& name, QWidget* w) {
    const auto run = [&](const Box& b, const Gesture& g, const char* start, const char* want) {
      if (name != QLatin1String(b.window)) return;
      const std::string what = std::string(b.window) + " " + b.box + ": " + g.name;
      auto* box = w->findChild<QLineEdit*>(QLatin1String(b.box));
      if (!box) {
        rows.push_back({what, "no such box", want});
        return;
      }
      box->setText(QLatin1String(start));
      Drag(box, g, b.stretch);
      rows.push_back({what, box->text().toStdString(), want});
    };
    for (const Box& b : kBoxes) {
      for (const Gesture& g : kGestures) run(b, g, b.real ? "2" : "20", b.real ? g.realAfter : g.wholeAfter);
    }
    for (const Box& b : kKeptBoxes) run(b, kGestures[0], "20", "20");
  });
  return rows;
}

TEST(NumberDrag, EveryWindowStepsItsBoxesPastTheDeadZone) {
  QStringList missing;
  const std::vector<Row> rows = DragEveryWindow(&missing);
  EXPECT_TRUE(missing.isEmpty()) << missing.join(", ").toStdString();
  EXPECT_EQ(rows.size(), (std::size(kBoxes) * std::size(kGestures) + std::size(kKeptBoxes)));
  for (const Row& r : rows) EXPECT_EQ(r.got, r.want) << r.what;
}

}  // namespace
