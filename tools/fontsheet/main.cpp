/*
 * Creates the application before the window, because Qt widgets need one.
 */
#include <QApplication>

#include "tools/fontsheet/fontsheetmono.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  fontsheet::fontsheetmono window;
  window.show();
  return app.exec();
}
