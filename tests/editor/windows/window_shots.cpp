// velk_window_shots DATA_FOLDER WORK_FOLDER OUT_FOLDER: opens every editor
// window on the game in WORK_FOLDER and saves one PNG per window (its name)
// into OUT_FOLDER. scripts/screenshots.sh runs it under Xvfb.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <cstdio>

#include "editor/kit/form_layout.h"
#include "tests/editor/windows/window_tour.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: velk_window_shots DATA_FOLDER WORK_FOLDER OUT_FOLDER\n");
    return 2;
  }
  editor::kit::UseJapaneseQtTranslations();
  editor::kit::UseFormFontForApplication();
  const QString out = QDir(QString::fromLocal8Bit(argv[3])).absolutePath();
  QDir().mkpath(out);
  int saved = 0;
  const QStringList missing = windowtour::Tour(
      QString::fromLocal8Bit(argv[1]), QDir(QString::fromLocal8Bit(argv[2])).absolutePath(),
      [&](const QString& name, QWidget* w) {
        const QString file = out + "/" + name + ".png";
        if (w->grab().save(file)) {
          std::printf("%s %dx%d\n", file.toUtf8().constData(), w->width(), w->height());
          ++saved;
        }
      });
  for (const QString& m : missing) std::fprintf(stderr, "not opened: %s\n", m.toUtf8().constData());
  return saved > 0 && missing.isEmpty() ? 0 : 1;
}
