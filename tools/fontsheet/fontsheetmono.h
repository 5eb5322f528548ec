#pragma once
// The font sheet tool's only window. Settings live in its controls; the
// sheet itself is made by glyph_sheet.
#include <QDialog>
#include <array>
#include <memory>

#include "tools/fontsheet/services.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace fontsheet {

class ColourBox;
class GlyphTextBox;
class PlacedCaption;
class SheetBox;

class fontsheetmono : public QDialog {
  Q_OBJECT
 public:
  // `services` may be null: the desktop's clipboard and font dialog are used.
  explicit fontsheetmono(std::shared_ptr<FontSheetServices> services = nullptr,
                         QWidget* parent = nullptr);
  ~fontsheetmono() override;

  // Controls, named as the window names them (also their objectName).
  ColourBox* Picture2 = nullptr;
  GlyphTextBox* Text1 = nullptr;
  QPushButton* Command1 = nullptr;
  QPushButton* Command2 = nullptr;
  QPushButton* Command3 = nullptr;
  QCheckBox* Check1 = nullptr;
  QCheckBox* Check2 = nullptr;
  QCheckBox* Check3 = nullptr;
  QGroupBox* Frame1 = nullptr;
  QGroupBox* Frame2 = nullptr;
  QGroupBox* Frame3 = nullptr;
  QGroupBox* Frame4 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  PlacedCaption* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label5 = nullptr;
  PlacedCaption* Label6 = nullptr;
  QLabel* charwidth = nullptr;
  QLabel* charheight = nullptr;
  QScrollBar* HScroll1 = nullptr;
  QScrollBar* HScroll2 = nullptr;
  QComboBox* Combo1 = nullptr;
  QComboBox* Combo2 = nullptr;
  std::array<QLineEdit*, 2> Text3{};
  std::array<QLineEdit*, 3> Text2{};
  ColourBox* Shape1 = nullptr;
  ColourBox* Shape2 = nullptr;
  QFrame* Picture3 = nullptr;
  SheetBox* Picture1 = nullptr;
  QScrollBar* VScroll1 = nullptr;
  QScrollBar* HScroll3 = nullptr;

  // Handlers, run by their controls; public so the window can be driven
  // exactly as a user would.
  void Command1_Click();  // generation
  void Command2_Click();  // font dialog
  void Command3_Click();  // swap text and background colours

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildControls();
  void Load();
  void CellSizeChanged(QScrollBar* bar, QLabel* caption);
  void SetSheetSide(bool width, const QString& text);
  void ApplyResizeRule();
  void BackgroundChanged();
  void MoveGlyph();
  void ShowSample();
  double ScreenDpi() const;

  std::shared_ptr<FontSheetServices> services_;
  QWidget* sheetViewport_ = nullptr;
  bool loading_ = false;
};

}  // namespace fontsheet
