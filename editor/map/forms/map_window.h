// The map editor window: the canvas and its scroll bars, the drawing tools,
// undo and fills, the map choice, the header display, the zoom list and the
// back map. The chip palette (Form5) is docked at its right edge.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <optional>
#include <string>

#include "editor/kit/forms_kit.h"
#include "editor/kit/window_registry.h"
#include "editor/map/forms/chip_palette.h"
#include "editor/map/forms/pixel_view.h"
#include "editor/map/map_canvas.h"
#include "editor/map/map_tools.h"

namespace editor::map {


class Form4 : public editor::kit::VbForm, public editor::kit::SavingWindow, public PaletteOwner {
  Q_OBJECT
 public:
  Form4();
  ~Form4() override;

  // Public operations other windows call.
  int16_t SaveMapFile();
  // The shared save: SaveMapFile, true when it wrote the file.
  bool saveFile() override { return SaveMapFile() == -1; }
  // What the palette drives.
  QWidget* paletteAnchor() override { return this; }
  int32_t shownScene() const override;
  bool edgeChecked() const override;
  bool maskChecked() const override;
  void setEdgeBox(int enabled, const QString& caption) override;
  void dropCopySource() override;
  void sheetChosen(int32_t scene, int32_t index, bool details) override;
  void pressOpen() override;
  void DrawMapchipInfo();
  void RefreshForm();
  void RefreshAllMap();
  void RefreshAllMap_ZoomOut() { RefreshAllMap(); }
  bool LoadBitMap(int32_t nStage, int32_t nListIndex);
  bool LoadUraBitMap(int32_t nStage, int32_t nListIndex);
  void MakeZoomChipSheet();
  void CopyUndo();
  void ResizeMapCanvas(int32_t w, int32_t h);
  void ListSceneMaps(int32_t scene);
  // The palette is closed and shown again (scene change, new map).
  void reshowPalette();
  // One tick of the docking timer.
  void dockTick();
  void dockPalette();

  Form5* palette() const { return palette_; }
  MapEditTools& tools() { return tools_; }
  const PixelImage& chipSheet() const { return picture3_; }
  const PixelImage& canvasBuffer() const { return objMapBuffer; }

  // Button handlers (also pressed by code).
  void onOpen();      // Command1
  void onSave();      // Command2
  void onMapInfo();   // Command3
  void onBackMap();   // Command5
  void onBackMapOff();// Command6
  void onZoom(int index);  // Combo1 click

  bool gbCopySrcUse() const { return tools_.gbCopySrcUse; }
  int32_t nNowUndoHistory() const { return tools_.undo.nNowUndoHistory; }
  int32_t nNowUndoMaxHis() const { return tools_.undo.nNowUndoMaxHis; }

  std::string strMapFilePath() const { return tools_.strMapFilePath; }
  int32_t nZoomChipSize() const { return tools_.nZoomChipSize; }
  bool bScreenGrid = true;
  int32_t nBorderWidth = 0, nBorderHeight = 0;  // twips
  int32_t nLastTop = 0, nLastLeft = 0;          // twips

  QPushButton* Command1;  // ファイルを開く
  QPushButton* Command2;  // 保存
  QPushButton* Command3;  // マップ情報変更
  QPushButton* Command4;  // MAP全体塗りつぶし
  QPushButton* Command5;  // 背景マップ
  QPushButton* Command6;  // x
  QPushButton* Command7;  // Undo
  QPushButton* Command8;  // 画面塗りつぶし
  QPushButton* Command9;  // Redo
  QRadioButton* Option1[3];
  QCheckBox* Check1;  // 半透明
  QCheckBox* Check2;  // 画面ｸﾞﾘｯﾄﾞ
  QCheckBox* Check3;  // 描画面ｶﾞｲﾄﾞ
  QCheckBox* Check4;  // ﾌﾁﾄﾞﾘ
  QCheckBox* Check5;  // 逆ﾏｽｸ
  QLabel* Label[23];  // Label1 .. Label22 (index 0 unused)
  QComboBox* Combo1;  // zoom
  QComboBox* Combo2;  // map list
  QScrollBar* HScroll1;
  QScrollBar* VScroll1;
  QScrollBar* HScroll2;  // reference scene
  editor::kit::VbTextBox* txtUra[4];
  QFrame* Picture2;     // canvas frame
  PixelView* Picture1;  // canvas
  QGroupBox* Frame1;    // マップ情報
  QFrame* Frame2;       // lower panel
  QTimer* Timer1;

 protected:
  bool formKeyDown(int keyCode, int shift) override;
  bool queryUnload(bool byUser) override;
  void unloaded(bool byUser) override;
  void discarded() override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void load();
  void layoutLower();
  void setChipSizeCaption(const QString& text);
  void onTxtUra(int i);
  void onFutidoriCheck(bool on);
  void onMaskCheck(bool on);
  void showCaption();
  // The palette's pen and the check boxes into the tools, and back after an event.
  void syncPen();
  void showToolState();
  void afterUndo();
  std::optional<std::string> askMapFile(bool save, const std::string& preset);
  void fileChosen(const std::string& path);
  void closeDown();
  CanvasView view() const;

  // The tools' calls into this window and its palette.
  class ToolView : public MapToolView {
   public:
    explicit ToolView(Form4& w) : w_(w) {}
    void refreshAllMap() override;
    void focusCanvas() override;
    void palettePickChip(int32_t chip) override;
    void paletteSelectionFrame(bool shown) override;
    void paletteResetDetails() override;
    void reshowPalette() override;
    void refreshHeader() override;
    void hideMapList() override;
    void mapEditorLoaded() override;
    int palettePictureCount() override;
    void selectPalettePicture(int index) override;
    void loadBackMapSheet(int32_t pictureId) override;

   private:
    Form4& w_;
  };

  EditorState& s_;
  MapEditTools tools_;
  ToolView toolView_{*this};
  PixelImage objMapBuffer;
  PixelImage picture3_, picture4_, picture5_;
  QPointer<Form5> palette_;
  bool bResizing = false;
  bool closed_ = false;
  QString chipSizeCaption_;
  CanvasMetrics metrics_;
};

}  // namespace editor::map
