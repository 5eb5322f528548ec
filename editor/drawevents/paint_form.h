// The two drawing-event windows: CharPaint (kinds 11, 13, 14) and
// MapChipPaint (kind 12). Thin over the logic in paint_logic.h.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <array>

#include "editor/kit/forms_kit.h"
#include "editor/drawevents/paint_logic.h"
#include "editor/shell/number_rules.h"

namespace editor::drawevents {

class PaintForm : public kit::VbForm {
  Q_OBJECT
 public:
  // The window's load on the current event.
  void load();
  // OK (Command1): the new block; the window closes.
  void Command1_Click();
  // "画面中央".
  void Command2_Click();

  std::array<kit::VbTextBox*, kPaintText1Count> Text1{};
  kit::VbTextBox *Text3 = nullptr, *Text5 = nullptr, *Text6 = nullptr, *Text7 = nullptr, *Text8 = nullptr;
  kit::VbTextBox *Text9 = nullptr, *Text10 = nullptr, *Text11 = nullptr;
  QLineEdit *Text2 = nullptr, *Text4 = nullptr, *Text12 = nullptr, *Text13 = nullptr;  // stand-by boxes
  QCheckBox *Check1 = nullptr, *Check2 = nullptr, *Check3 = nullptr, *Check4 = nullptr;
  std::array<QRadioButton*, 4> Option1{};
  std::array<QRadioButton*, 10> Option2{};
  kit::VbComboBox *Combo1 = nullptr, *Combo2 = nullptr, *Combo3 = nullptr, *Combo11 = nullptr;
  QPushButton *Command1 = nullptr, *Command2 = nullptr;
  QGroupBox* RangeFrame = nullptr;  // "描画範囲"
  QGroupBox* FilterFrame = nullptr; // "3D描画時のフィルタ設定"
  QLabel* Label16 = nullptr;

  const PaintWindow& model() const { return w_; }
  bool committed() const { return committed_; }

 protected:
  PaintForm(const QString& name, int32_t kind, QWidget* parent);
  bool formKeyDown(int keyCode, int shift) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void build();
  void show3D();
  void showAction();
  void fromModel();
  void toModel();
  void boxChanged(QLineEdit* box);
  void boxLostFocus(QLineEdit* box);
  PaintBox boxKind(QLineEdit* box, int* index) const;

  int32_t kind_;
  PaintWindow w_;
  bool applying_ = false;
  bool committed_ = false;
  DragAdjust drag_;
};

class CharPaint : public PaintForm {
  Q_OBJECT
 public:
  explicit CharPaint(QWidget* parent = nullptr);
  // The kind edited (11, 13 or 14); the opener sets it before the load.
  static int16_t gnCharPaintFuncID;
};

class MapChipPaint : public PaintForm {
  Q_OBJECT
 public:
  explicit MapChipPaint(QWidget* parent = nullptr);
};

}  // namespace editor::drawevents
