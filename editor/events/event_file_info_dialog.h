// The event file information dialog: the three area sizes, the screen
// rectangle and the colour key of the open event file.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <array>

#include "editor/kit/forms_kit.h"
#include "editor/events/area_sizes.h"

namespace editor::events {

class Form7 : public editor::kit::VbForm {
  Q_OBJECT
 public:
  explicit Form7(QWidget* parent = nullptr);

  void UpdateAreaLabels();
  void Command1_Click();  // OK
  void Command2_Click();  // the game's screen size

  editor::kit::VbTextBox *Text1, *Text2, *Text3, *Text5, *Text6, *Text7, *Text8;
  std::array<editor::kit::VbTextBox*, 3> Text4{};
  std::array<QRadioButton*, 3> Option2{};
  QLabel *Label1, *Label12, *Label7, *Label5, *Label13, *Label6;
  QFrame* Shape1;
  QPushButton *Command1, *Command2;

 protected:
  bool formKeyDown(int keyCode, int shift) override;

 private:
  void rectangleChanged();
  void colourChanged();
  void optionClicked();
  void storeTrailer();

  AreaSizes opened_;
};

}  // namespace editor::events
