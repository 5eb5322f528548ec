// The character placement view "キャラ配置": the scene's map with every
// character event at its position; copies of the source character are placed,
// characters moved, selected, linked and deleted, and path points entered.
// The rules live in placement_logic.h and placement_render.h; this form holds
// the controls and wires them to the event windows and the path editor.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include "editor/kit/forms_kit.h"
#include "editor/kit/window_registry.h"
#include "editor/pathanim/path_editor.h"
#include "editor/placement/placement_render.h"

namespace editor::placement {

// The canvas: shows the finished frame and reports the pointer.
class PutCanvas : public QWidget {
  Q_OBJECT
 public:
  explicit PutCanvas(QWidget* parent = nullptr);
  void showFrame(const PixelImage& frame);
  const QImage& frame() const { return image_; }
 signals:
  void mouseDown(int button, int shift, double x, double y);
  void mouseMove(int buttons, int shift, double x, double y);
  void mouseUp(int button, int shift, double x, double y);
 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
 private:
  QImage image_;
};

class EventPut : public kit::PlacementViewForm {
  Q_OBJECT
 public:
  explicit EventPut(EditorState& state, QWidget* parent = nullptr);
  ~EventPut() override;

  // Public members other windows call.
  void SrcCharChange(int32_t srcCharId) override;
  // Scrolls so that the game point (x, y) lies at the canvas middle; the
  // scroll ranges grow to take it.
  void CentreOn(double x, double y) override;
  void ScrollTo(int32_t h, int32_t v) override;
  void RefreshAllMap() override;
  void setNowDrawEvent(int32_t eventId) override { gNowDrawEvent = eventId; }
  void setPathDrawBaseEvent(int32_t eventId) override { gPathDrawBaseEvt = eventId; }
  void RefreshForm();
  void DrawMapchipInfo();
  // The map editor asks for this by name after it saves.
  Q_INVOKABLE void ReloadMapFile();
  void LoadBitMap(int32_t scene, int32_t listIndex);
  void LoadBitMap2(int32_t scene, int32_t listIndex);

  int32_t gNowDrawEvent = -1;
  int32_t gPathDrawBaseEvt = 0;

  // Controls (named as in the window's design).
  QPushButton *Command1, *Command2, *Command3, *Command4;
  QLabel *Label9, *Label10, *Label11, *Label12, *Label13, *Label14, *Label15, *Label16, *Label17;
  kit::VbTextBox* Text1;
  QFrame* Frame2;
  QFrame* Picture2;
  PutCanvas* Picture1;
  QCheckBox *Check1, *Check2, *Check3, *Check4, *Check5, *Check6, *Check7;
  QComboBox *Combo1, *Combo2, *Combo3;
  QScrollBar *HScroll1, *VScroll1;
  QLabel* Label[9];  // Label1 .. Label8 of the hidden "MapChipInfo" frame
  QTimer* Timer1;

  // Mouse and keys as the canvas and the form report them.
  void canvasMouseDown(int button, int shift, double x, double y);
  void canvasMouseMove(int buttons, int shift, double x, double y);
  void canvasMouseUp(int button, int shift, double x, double y);
  void keyDown(int keyCode, int shift);
  void keyUp(int keyCode);

  // State the tests and the drawing read.
  int32_t nextPutId() const { return nNextPutID; }
  int32_t srcCharId() const { return nSrcCharID; }
  int32_t selCharId() const { return nSelCharID; }
  int32_t cursorX() const { return nCursorX; }
  int32_t cursorY() const { return nCursorY; }
  int32_t rangeEnd() const { return nPutRangeEnd; }
  const PixelImage& backBuffer() const { return BackBuffer; }

 protected:
  bool formKeyDown(int keyCode, int shift) override;
  bool queryUnload(bool byUser) override;
  void unloaded(bool byUser) override;
  void resizeEvent(QResizeEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void changeEvent(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void build();
  void load();
  void SizeCanvas(int w, int h);
  void scrollChanged(QScrollBar* bar);
  void startIdChanged();
  void ShowSrcCharLabel(int32_t id);
  void ListSceneBitmaps(int32_t scene);
  void fillZoomList();
  void zoomChosen();
  void MakeZoomChipSheet();
  // Reads the background map and, when it was read, shows it with its chip sheet.
  void readBackgroundMap(const std::string& path);
  void MakeZoomCharSheet();
  void openMap();
  void scrollToSource();
  void activated();
  void dockPathEditor();
  ViewOptions options() const;
  double zoom() const;
  int32_t layer() const;
  bool pathMode() const;
  PathOrigin pathOrigin() const;  // for entering and hitting points
  void setCursor(double x, double y, int shift, bool snapped);
  bool select(bool mouseClick, bool activeLink);
  bool checkPath();
  void makeCurrent(int32_t id);
  void deleteGroup(int32_t id);
  void deleteUnderCursor();
  void placeOrMove();

  EditorState& s_;
  int32_t nViewChipX = 0, nViewChipY = 0, nNextPutID = 0, nSrcCharID = 0, nSelCharID = -1;
  int32_t nCursorX = 0, nCursorY = 0, nPreviewX = 0, nPreviewY = 0;
  bool bMoveKey = false;
  int32_t nLastSrcCharID = -1;
  PixelImage BackBuffer;
  int32_t nRightDragCount = 0;
  int32_t nPutRangeEnd = kNoRangeEnd;
  bool bShowGrid = true;
  std::string sMapFilePath;
  bool bShowDropPreview = false;
  MoveUndo undo_;
  int32_t nZoomChipSize = 0;
  bool bSizingCanvas = false;
  int nMarginW = 0, nMarginH = 0;  // pixels
  bool bFormActive = false;
  int nLastTop = 0, nLastLeft = 0;
  bool firstShow_ = true;
  bool loading_ = false;
  PixelImage chips_, zoomChips_, chars_, zoomChars_, glyphs_;
};

// The loaded view, nullptr when none.
EventPut* EventPutWindow();

// The built-in glyph sheet with the glyph shapes drawn.
PixelImage MakeGlyphSheet();

}  // namespace editor::placement
