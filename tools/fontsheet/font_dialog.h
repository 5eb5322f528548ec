#pragma once
// Font dialog with the effects section: face, size, style, underline,
// strikeout and the text colour.
#include <QColor>
#include <QDialog>
#include <QFont>

class QFontDialog;
class QPushButton;

namespace fontsheet {

class FontDialog : public QDialog {
  Q_OBJECT
 public:
  explicit FontDialog(QWidget* parent = nullptr);

  void setCurrentFont(const QFont& font);
  QFont currentFont() const;
  void setColour(const QColor& colour);
  QColor colour() const { return colour_; }

 private:
  void pickColour();
  void showColour();

  QFontDialog* fonts_ = nullptr;
  QPushButton* colourButton_ = nullptr;
  QColor colour_ = Qt::black;
};

}  // namespace fontsheet
