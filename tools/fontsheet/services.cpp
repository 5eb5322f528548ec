/*
 * Connects the window to the system clipboard and to a modal font dialog; the caller's choice is
 * written only after the dialog is accepted, so cancelling leaves its font and colour as they
 * were.
 */
#include "tools/fontsheet/services.h"

#include <QClipboard>
#include <QGuiApplication>

#include "tools/fontsheet/font_dialog.h"

namespace fontsheet {

void DesktopServices::PutBitmapOnClipboard(const QImage& sheet) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return;
  clipboard->clear();
  clipboard->setImage(sheet);
}

bool DesktopServices::ChooseFont(FontChoice& choice, QWidget* parent) {
  FontDialog dialog(parent);
  dialog.setCurrentFont(choice.font);
  dialog.setColour(choice.colour);
  if (dialog.exec() != QDialog::Accepted) return false;
  choice.font = dialog.currentFont();
  choice.colour = dialog.colour();
  return true;
}

}  // namespace fontsheet
