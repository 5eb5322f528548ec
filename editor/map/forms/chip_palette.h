// The chip palette: the scene's chip sheets, the pen of the map tools, the
// mask chip and the automatic-edge block, and in hit mode the chips'
// collision shapes. Lives docked at the map window's right edge.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

#include "editor/kit/forms_kit.h"
#include "editor/map/forms/palette_model.h"
#include "editor/map/forms/pixel_view.h"

namespace editor::map {

// The map window as its palette drives it: the two work as one window, and
// the map window (Form4), which owns the palette, implements this.
class PaletteOwner {
 public:
  virtual ~PaletteOwner() = default;
  // The window the palette docks beside and whose parent it shares.
  virtual QWidget* paletteAnchor() = 0;
  // The scene whose sheets the map window shows.
  virtual int32_t shownScene() const = 0;
  // The automatic-edge ("ﾌﾁﾄﾞﾘ") and mask boxes as they stand.
  virtual bool edgeChecked() const = 0;
  virtual bool maskChecked() const = 0;
  // The automatic-edge box: enabled 0 (off and cleared), 1 (on) or -1 (as it
  // is); a caption when not empty.
  virtual void setEdgeBox(int enabled, const QString& caption) = 0;
  // The pen no longer copies from the map.
  virtual void dropCopySource() = 0;
  // The palette chose sheet `index` of `scene`: the map window loads and
  // draws it, and shows the chip details when `details`.
  virtual void sheetChosen(int32_t scene, int32_t index, bool details) = 0;
  // Presses the map window's "open" button (Ctrl+O in the palette).
  virtual void pressOpen() = 0;
};

class Form5 : public editor::kit::VbForm {
  Q_OBJECT
 public:
  explicit Form5(PaletteOwner* mapWindow);
  ~Form5() override;
  // The size it opens at (client area), before a sheet is chosen.
  static QSize FirstSize();

  void Init_ChipSelect();
  void Reset_ChipSize();
  // Lists the picture rows of the scene (codes 100 and 110); nothing selected.
  void ListSceneBitmaps(int32_t scene);
  // The k-th picture row of the scene as the sheet; the map's picture ID = k.
  void LoadChipBitmap(int32_t scene, int32_t listIndex);
  // A click on an item of the sheet list (also from code).
  void sheetChosen(int index);
  void DrawChipPalette(double x, double y);
  void ShowChipSelInfo();
  // Pointer events in sheet pixels.
  void pointerMove(int buttons, double x, double y);
  void pointerDown(int button, double x, double y);

  // The map window's picker: W = H = 1, lblID and the hover and selection
  // frames on the chip.
  void pickChip(int32_t chip);
  // The canvas changed the pen (a right drag picks the chip under the
  // cursor): the selection and lblID follow; the frames stay.
  void followPen(const MapPen& pen);

  // The map window closes the palette (the close box does not).
  void unloadByMapWindow();

  ChipPaletteModel model;
  const PixelImage& sheet() const { return sheet_; }
  int32_t sheetWidth() const { return surfaceWidth_; }

  editor::kit::VbComboBox* Combo1;
  QLabel* lblID;
  QLabel* Label2;  // "(透過チップ)"
  PixelView* Picture1;  // the palette surface in its viewport
  QScrollBar* HScroll1;
  QScrollBar* VScroll1;
  QLabel* Label3;  // "(W×H)"
  QLabel* Label1;  // hover number
  QCheckBox* Check1;  // "あたり判定"
  QPushButton* HitButton[8];  // Command1, 2, 3, 7, 4, 5, 8, 6

 protected:
  bool formKeyDown(int keyCode, int shift) override;
  bool queryUnload(bool byUser) override;
  void changeEvent(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void applyEffects(const PaletteEffects& fx);
  void setLblID(int32_t chip);
  void syncGeometry();
  void redraw() { DrawChipPalette(model.lastX, model.lastY); }

  PaletteOwner* map_;
  PixelImage sheet_;
  PixelImage buffer_;
  int32_t surfaceWidth_ = 512, surfaceHeight_ = 512;
  bool closingByMap_ = false;
};

}  // namespace editor::map
