#pragma once
// What the font sheet window asks of the desktop: the clipboard and the font
// dialog. Tests put their own in place to read the sheet and answer dialogs.
#include <QColor>
#include <QFont>
#include <QImage>

class QWidget;

namespace fontsheet {

struct FontChoice {
  QFont font;     // face, size, bold, italic, underline, strikeout
  QColor colour;  // text colour
};

class FontSheetServices {
 public:
  virtual ~FontSheetServices() = default;
  // Empties the clipboard and puts `sheet` on it as one bitmap.
  virtual void PutBitmapOnClipboard(const QImage& sheet) = 0;
  // Shows the font dialog preset to `choice`; true and `choice` updated when
  // the user confirms, false when cancelled.
  virtual bool ChooseFont(FontChoice& choice, QWidget* parent) = 0;
};

// The desktop's clipboard and our font dialog.
class DesktopServices : public FontSheetServices {
 public:
  void PutBitmapOnClipboard(const QImage& sheet) override;
  bool ChooseFont(FontChoice& choice, QWidget* parent) override;
};

}  // namespace fontsheet
