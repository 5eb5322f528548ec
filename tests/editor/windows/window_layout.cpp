// velk_window_layout [--framed] DATA_FOLDER WORK_FOLDER [PICTURE_FOLDER]: opens every
// editor window on the game in WORK_FOLDER, the way an author reaches it, on
// the X display it is given, and reports where each window stands at each
// step: one "visit NAME" line per step, then for every window shown
// "window NAME x y width height" (its frame, in screen pixels), "client NAME
// x y width height" (the area inside the frame), "workarea - x y width
// height" (the screen less its panels) and for its
// controls "control WINDOW NAME x y width height" (a list's rows each as
// "NAME[row]"). With a picture folder it also saves the screen at each step
// (NN-NAME.png). With --framed a window manager frames the windows: each step
// waits until every window shown has its frame, and the tool bar is moved
// from outside with xdotool ("outside-move TO_X TO_Y FRAME_X FRAME_Y"). The
// layout test on a real X server runs it.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QTextEdit>
#include <algorithm>
#include <cstdio>

#include "editor/kit/form_layout.h"
#include "editor/kit/forms_kit.h"
#include "tests/editor/windows/window_tour.h"

namespace {

bool IsControl(const QWidget* w) {
  return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
         qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
         qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
         qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

void Print(const char* what, const QString& owner, const QString& name, const QRect& r) {
  std::printf("%s %s%s%s %d %d %d %d\n", what, owner.toUtf8().constData(), owner.isEmpty() ? "" : " ",
              name.toUtf8().constData(), r.x(), r.y(), r.width(), r.height());
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const bool framed = argc > 1 && QByteArray(argv[1]) == "--framed";
  if (framed) {
    --argc;
    ++argv;
  }
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: velk_window_layout [--framed] DATA_FOLDER WORK_FOLDER [PICTURE_FOLDER]\n");
    return 2;
  }
  editor::kit::UseJapaneseQtTranslations();
  editor::kit::UseFormFontForApplication();
  const QString pictures = argc == 4 ? QDir(QString::fromLocal8Bit(argv[3])).absolutePath() : QString();
  if (!pictures.isEmpty()) QDir().mkpath(pictures);
  int step = 0;
  const QStringList missing = windowtour::Tour(
      QString::fromLocal8Bit(argv[1]), QDir(QString::fromLocal8Bit(argv[2])).absolutePath(),
      [&, framedByManager = framed](const QString& name, QWidget* window) {
        // The X server places and frames windows after they are asked for,
        // and the docking timers tick every 100 ms: let both settle.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 400) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        // Under a window manager, until it has framed every window shown
        // (a title bar above each), as a person waits for the windows to
        // appear: on a busy machine that takes a while.
        auto framed = [](QWidget* w) {
          return w->frameGeometry().top() < w->geometry().top() && w->width() > 1 && w->height() > 1;
        };
        auto waiting = [&] {
          for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* form = qobject_cast<editor::kit::VbForm*>(w);
            if (form && form->isVisible() && form->isLoaded() && !framed(w)) return true;
          }
          return false;
        };
        if (framedByManager)
          while (waiting() && settle.elapsed() < 20000) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        // Windows placed as their frames became known have settled too.
        const qint64 framedAt = settle.elapsed();
        while (settle.elapsed() < framedAt + 200) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        std::printf("visit %s\n", name.toUtf8().constData());
        if (QScreen* screen = QGuiApplication::primaryScreen())
          Print("workarea", QString(), QStringLiteral("-"), screen->availableGeometry());
        for (QWidget* w : QApplication::topLevelWidgets()) {
          auto* form = qobject_cast<editor::kit::VbForm*>(w);
          if (!form || !form->isVisible() || !form->isLoaded()) continue;
          Print("window", QString(), form->objectName(), form->frameGeometry());
          Print("client", QString(), form->objectName(), form->geometry());
          for (QWidget* c : form->findChildren<QWidget*>()) {
            // Windows owned by the form (its dialogs) report their own controls.
            if (c->window() != form || !IsControl(c) || !c->isVisibleTo(form) || c->width() <= 0 || c->height() <= 0)
              continue;
            // A control inside another (a list's scroll bar) counts as that one.
            bool inner = false;
            for (QWidget* p = c->parentWidget(); p && p != form; p = p->parentWidget())
              if (IsControl(p)) inner = true;
            if (inner) continue;
            const QString controlName = c->objectName().isEmpty() ? QStringLiteral("-") : c->objectName();
            const QRect r(c->mapToGlobal(QPoint(0, 0)), c->size());
            auto* view = qobject_cast<QAbstractItemView*>(c);
            if (!view) {
              Print("control", form->objectName(), controlName, r);
              continue;
            }
            // A list is rows over its whole area, filled or not.
            int row = view->model() && view->model()->rowCount() > 0 ? view->sizeHintForRow(0) : 0;
            if (row <= 0) row = view->fontMetrics().height() + 2;
            for (int y = r.top(), k = 0; y <= r.bottom(); y += row, ++k)
              Print("control", form->objectName(), QStringLiteral("%1[%2]").arg(controlName).arg(k),
                    QRect(r.left(), y, r.width(), std::min(row, r.bottom() + 1 - y)));
          }
        }
        // The tool bar moved from outside by its window (as a pager or
        // xdotool moves it) lands where it was put, frame and title bar.
        if (framedByManager && name == QStringLiteral("Form1") && window) {
          for (const QPoint to : {QPoint(40, 30), QPoint(0, 0)}) {
            const int ended = QProcess::execute(QStringLiteral("xdotool"),
                                                {QStringLiteral("windowmove"), QString::number(window->winId()),
                                                 QString::number(to.x()), QString::number(to.y())});
            if (ended != 0) {
              std::printf("outside-move skipped\n");
              break;
            }
            QElapsedTimer moved;
            moved.start();
            while (window->frameGeometry().topLeft() != to && moved.elapsed() < 3000)
              QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
            std::printf("outside-move %d %d %d %d\n", to.x(), to.y(), window->frameGeometry().x(),
                        window->frameGeometry().y());
          }
        }
        std::fflush(stdout);
        ++step;
        if (!pictures.isEmpty())
          if (QScreen* screen = QGuiApplication::primaryScreen())
            screen->grabWindow(0).save(QStringLiteral("%1/%2-%3.png").arg(pictures).arg(step, 2, 10, QChar(u'0')).arg(name));
      });
  for (const QString& m : missing) std::printf("missing %s\n", m.toUtf8().constData());
  return missing.isEmpty() ? 0 : 1;
}
