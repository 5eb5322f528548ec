// VelkEditor: the tool bar's load runs the start-up; the editor ends with its
// tool bar or when a start-up step ends it.
#include <QApplication>

#include "editor/app/main_toolbar.h"
#include "editor/kit/form_layout.h"
#include "editor/kit/services.h"
#ifdef VELK_MAP_FORMS
#include "editor/map/forms/register.h"
#endif

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The editor speaks Japanese, Qt's own dialogs and buttons too.
  editor::kit::UseJapaneseQtTranslations();
  editor::kit::UseFormFontForApplication();
  // Windows come and go during the start-up (the tool bar stays hidden until
  // the scene chooser's OK): only the tool bar's close ends the program.
  QApplication::setQuitOnLastWindowClosed(false);
  editor::kit::SetServices(nullptr);
#ifdef VELK_MAP_FORMS
  editor::map::RegisterMapWindows();
#endif
  QStringList args = QApplication::arguments();
  args.removeFirst();
  editor::app::Form1 toolBar(QString(), args.join(u' '));
  if (!toolBar.load() || editor::kit::EndRequested()) return 0;
  const int rc = QApplication::exec();
  return rc;
}
