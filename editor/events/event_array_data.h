// The array data editor: 256 single-precision values of an array event,
// ten rows at a time, with clipboard copy and paste.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <array>

#include "editor/kit/forms_kit.h"
#include "editor/events/array_values.h"
#include "editor/shell/number_rules.h"

namespace editor::events {

class EventArrayData : public editor::kit::VbForm {
  Q_OBJECT
 public:
  explicit EventArrayData(QWidget* parent = nullptr);

  void RefreshArrayRows();
  void Command1_Click();  // clear all
  void Command8_Click();  // copy
  void Command10_Click(); // paste
  void Command3_Click();  // OK
  // Drag adjustment of a value box (x in twips).

  const ArrayValues& values() const { return values_; }

  std::array<QLabel*, 10> Label1{};
  std::array<editor::kit::VbTextBox*, 10> Text1{};
  QScrollBar* VScroll1;
  QCheckBox* Check1;
  QPushButton *Command1, *Command8, *Command10, *Command3;

 protected:
  bool formKeyDown(int keyCode, int shift) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  ArrayValues values_{};
  int topRow_ = 0;
  int focusedRow_ = 0;
  int32_t eventId_ = 0;
  DragAdjust drag_;
};

}  // namespace editor::events
