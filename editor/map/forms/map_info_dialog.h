// The map information dialog: the map's size, chip size and display values.
// Modal; its OK resizes the map and restarts the undo history.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <functional>

#include "editor/kit/forms_kit.h"
#include "editor/map/forms/map_info_rules.h"

namespace editor::map {

class Form6 : public editor::kit::VbForm {
  Q_OBJECT
 public:
  // `mapSheetWidth`: the map window's sheet picture width in pixels;
  // `paletteSheetWidth`: the palette's sheet surface width.
  Form6(int32_t mapSheetWidth, int32_t paletteSheetWidth, QWidget* owner = nullptr);

  // Called after a successful OK: the palette's frames and the first undo
  // snapshot (Reset_ChipSize, CopyUndo, the counters).
  std::function<void()> applied;
  // Called once the dialog has closed, by OK or by its close box.
  std::function<void()> closed;

  // OK pressed; true when the dialog closed.
  bool ok();
  bool accepted() const { return accepted_; }

  QLabel* Label1;
  editor::kit::VbTextBox* Text2;
  editor::kit::VbTextBox* Text1[2];
  editor::kit::VbTextBox* Text3;
  editor::kit::VbTextBox* Text4;
  QRadioButton* Option1[3];
  editor::kit::VbTextBox* Text7;
  editor::kit::VbTextBox* Text5;
  editor::kit::VbTextBox* Text6;
  editor::kit::VbTextBox* Text8;
  QPushButton* Command1;  // OK

 protected:
  void unloaded(bool byUser) override;
  void discarded() override { unloaded(false); }

 private:
  void showRules(const MapInfoRules& r);
  void read();
  void run(const std::function<void()>& rule);

  MapInfoRules rules_;
  int32_t mapSheetWidth_;
  bool writing_ = false;  // the dialog writes the boxes: no rule runs
  bool accepted_ = false;
};

}  // namespace editor::map
