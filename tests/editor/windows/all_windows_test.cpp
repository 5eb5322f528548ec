// Every editor window, opened on the sample game: each caption is shown
// whole at its control's font, and each window fits a 1024 x 768 screen.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <map>
#include <vector>
#include <QFontMetrics>

#include "editor/kit/form_layout.h"
#include "examples/sample_game.h"
#include "tests/editor/windows/window_tour.h"
#include "tests/support/fixtures.h"

namespace {

// What the tour notes about one window. It is held as plain values, so the checks do not need the
// window itself.
struct WindowFacts {
  QSize size;
  QStringList clipped;      // "objectName: caption"
  QStringList overlapping;  // "caption / caption"
};

// Controls of other types give an empty string, which the overlap check treats as having no
// caption.
QString CaptionOf(const QWidget* c) {
  if (auto* l = qobject_cast<const QLabel*>(c)) return l->text();
  if (auto* b = qobject_cast<const QAbstractButton*>(c)) return b->text();
  return {};
}

// Where a control's caption is drawn, in window coordinates: a label's text
// only (a label may reach under its box), a button's whole face.
QRect CaptionArea(const QWidget* c, const QWidget* window) {
  QRect r(c->mapTo(window, QPoint(0, 0)), c->size());
  if (auto* l = qobject_cast<const QLabel*>(c)) {
    if (l->text().isEmpty()) return r;
    const QFontMetrics fm(l->font());
    if (l->wordWrap()) {
      // The text is wrapped at the label's own width under a height limit too large to matter, so
      // the result is the height the text really needs. It is then capped at the label's height.
      const QRect need = fm.boundingRect(QRect(0, 0, r.width(), 100000), Qt::TextWordWrap, l->text());
      const int h = std::min(r.height(), need.height());
      const Qt::Alignment a = l->alignment();
      // QRect::bottom() is the last row inside the rectangle, hence the + 1. For a label at y 10
      // with height 20 and text 12 high, bottom() is 29: the text starts at 10 when aligned to the
      // top, 18 to the bottom and 14 when centred.
      const int y = a & Qt::AlignTop ? r.y() : a & Qt::AlignBottom ? r.bottom() + 1 - h : r.y() + (r.height() - h) / 2;
      return QRect(r.x(), y, r.width(), h);
    }
    // TextShowMnemonic leaves the "&" of a shortcut out of the width, as it is not drawn.
    const int w = std::min(r.width(), fm.size(Qt::TextShowMnemonic, l->text()).width());
    const Qt::Alignment a = l->alignment();
    const int x = a & Qt::AlignRight ? r.right() + 1 - w : a & Qt::AlignHCenter ? r.x() + (r.width() - w) / 2 : r.x();
    const int h = std::min(r.height(), fm.height());
    const int y = a & Qt::AlignTop ? r.y() : a & Qt::AlignBottom ? r.bottom() + 1 - h : r.y() + (r.height() - h) / 2;
    return QRect(x, y, w, h);
  }
  return r;
}

// A caption drawn in a blank of a label's caption stands there by design.
bool InBlank(const QWidget* inner, const QWidget* outer, const QWidget* window) {
  auto* l = qobject_cast<const QLabel*>(outer);
  if (!l || !l->parentWidget()) return false;
  const QRect area = CaptionArea(inner, window);
  // Blanks are numbered from 0, and a null rectangle marks the end of them.
  for (int n = 0;; ++n) {
    QRect blank = editor::kit::CaptionBlank(l, n);
    if (blank.isNull()) return false;
    // The blank is given in the coordinates of the label's parent. Only its corner is mapped to
    // the window; its size stays.
    blank.moveTopLeft(l->parentWidget()->mapTo(window, blank.topLeft()));
    // The blank is widened by two pixels on each side, so a control that slightly overhangs it
    // still counts as inside.
    if (blank.adjusted(-2, -2, 2, 2).contains(area)) return true;
  }
}

// Opens all the windows once, on the first call, and gives later calls the stored results, so the
// tests for the separate windows share one tour.
std::map<QString, WindowFacts> Facts() {
  static std::map<QString, WindowFacts> facts;
  static QStringList missing;
  static bool toured = false;
  if (!toured) {
    // Set before the tour starts, so a tour that ends early is not run again by the next test.
    toured = true;
    velktest::TempDir work;
    sample::MakeSampleGame(work.path());
    missing = windowtour::Tour(VELK_DATA_DIR, QString::fromStdString(work.path()), [](const QString& name, QWidget* w) {
      WindowFacts f;
      f.size = w->frameGeometry().size();
      for (QWidget* c : w->findChildren<QWidget*>()) {
        // isVisibleTo asks whether the control would show if the window did, so controls hidden on
        // purpose are left out.
        if (!c->isVisibleTo(w) || !(qobject_cast<QLabel*>(c) || qobject_cast<QAbstractButton*>(c))) continue;
        const QRect inWindow(c->mapTo(w, QPoint(0, 0)), c->size());
        // QRect::right() is the last column inside. In a window 200 wide, a control at x 150 may
        // be 50 wide (right 199), while 51 reaches column 200 and counts as clipped.
        if (!editor::kit::CaptionFits(c) || inWindow.right() >= w->width()) {
          const QString text = qobject_cast<QLabel*>(c) ? qobject_cast<QLabel*>(c)->text()
                                                         : qobject_cast<QAbstractButton*>(c)->text();
          f.clipped << c->objectName() + ": " + text;
        }
      }
      // No two captions are drawn over each other.
      std::vector<QWidget*> shown;
      for (QWidget* c : w->findChildren<QWidget*>())
        if (c->isVisibleTo(w) && !CaptionOf(c).isEmpty() && (qobject_cast<QLabel*>(c) || qobject_cast<QAbstractButton*>(c)))
          shown.push_back(c);
      // Each pair is looked at once. A control and its own ancestor may overlap, and the blank
      // test is tried both ways round because either of the two can be the label with the gap.
      for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j)
          if (CaptionArea(shown[i], w).intersects(CaptionArea(shown[j], w)) && !shown[i]->isAncestorOf(shown[j]) &&
              !shown[j]->isAncestorOf(shown[i]) && !InBlank(shown[i], shown[j], w) && !InBlank(shown[j], shown[i], w))
            f.overlapping << CaptionOf(shown[i]) + " / " + CaptionOf(shown[j]);
      facts[name] = f;
    });
    // Checked only in the call that ran the tour, so windows that did not open are listed once, in
    // whichever test came first.
    EXPECT_TRUE(missing.isEmpty()) << "windows that did not open: " << missing.join(", ").toStdString();
  }
  return facts;
}

// These names must equal the ones the tour passes to its callback, as they are the keys into the
// facts.
const char* const kWindows[] = {"Form1",          "Form2",        "Form3",       "Form7",      "Form8",
                                "EventList",      "Character",    "CharPosSet",  "CharValInit", "EventPathData",
                                "EventArrayData", "EventInclude", "EventAnimData", "EventScriptData",
                                "ScriptSupport",  "TextViewer",   "SoundMusic",  "CharPaint",  "MapChipPaint",
                                "EventParticle",  "EventPut",     "Form4",       "Form5",      "Form6",
                                "ReleaseFrm"};

class EveryWindow : public ::testing::TestWithParam<const char*> {};

TEST_P(EveryWindow, OpensFitsTheScreenAndShowsEveryCaptionWhole) {
  const auto facts = Facts();
  auto it = facts.find(QString::fromLatin1(GetParam()));
  // Stops here when the window was not opened, because the iterator is used below.
  ASSERT_NE(it, facts.end()) << GetParam() << " was not opened";
  // The size includes the window frame, not just the client area.
  EXPECT_LE(it->second.size.width(), 1024);
  EXPECT_LE(it->second.size.height(), 768);
  EXPECT_TRUE(it->second.clipped.isEmpty()) << "clipped captions: " << it->second.clipped.join(" | ").toStdString();
  EXPECT_TRUE(it->second.overlapping.isEmpty())
      << "captions over each other: " << it->second.overlapping.join(" | ").toStdString();
}

// The window's name becomes the test's suffix. GoogleTest accepts only letters, digits and
// underscores there, and each name must be unique.
INSTANTIATE_TEST_SUITE_P(Editor, EveryWindow, ::testing::ValuesIn(kWindows),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
