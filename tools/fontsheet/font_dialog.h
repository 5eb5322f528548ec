#pragma once
// Font dialog with the effects section: face, size, bold, italic, underline,
// strikeout and the text colour. Bold and italic are offered for every face
// (drawn synthetically where a face has no such style), as the sheet's
// default font is a bold face that exists only in regular.
#include <QColor>
#include <QDialog>
#include <QFont>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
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

  // Controls, for tests.
  QFontComboBox* face = nullptr;
  QComboBox* size = nullptr;
  QCheckBox* bold = nullptr;
  QCheckBox* italic = nullptr;
  QCheckBox* underline = nullptr;
  QCheckBox* strikeout = nullptr;
  QPushButton* colourButton = nullptr;

 private:
  void pickColour();
  void showSample();

  QLabel* sample_ = nullptr;
  QColor colour_ = Qt::black;
  QString family_;  // the face asked for, even when it is a substituted name
};

}  // namespace fontsheet
