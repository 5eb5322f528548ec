// The map editor window's logic without its widgets: the canvas tools
// (point, line, filled rectangle, eraser, reverse mask, copy source, chip
// picker, scrolling while dragging), the automatic edges they call, the
// fills, the undo history, and choosing a map or a reference scene. The
// window forwards its events here and shows the state this class keeps.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editor/map/auto_edges.h"
#include "editor/map/map_undo.h"
#include "editor/shell/editor_state.h"
#include "editor/shell/map_file_io.h"

namespace editor::map {

// The pen the chip palette holds for the map tools.
struct MapPen {
  int32_t firstChip = 0;     // lblID: top-left chip of the selection
  int32_t selW = 1, selH = 1;  // gnSelIDW, gnSelIDH
  int32_t maskId = 0;        // gnMaskID
  int32_t futidoriId = 0;    // gnFutidoriID
  int32_t futidoriProc = 0;  // gnFutidoriProc
};

enum class MapTool { kPoint = 0, kLine = 1, kRect = 2 };  // Option1(0..2)

// Mouse buttons as the canvas events carry them.
constexpr int16_t kButtonLeft = 1, kButtonRight = 2, kButtonMiddle = 4;

// The map editor window as the tools see it: told what to show after a tool
// changed it, and passed on to the map reader. This default shows nothing
// (tools without a window, as in the tests); the window installs its own.
class MapToolView : public MapFileView {
 public:
  virtual void focusCanvas() {}                     // the window, then the canvas
  virtual void palettePickChip(int32_t chip) {}     // frames the palette onto the chip, "(1×1)"
  virtual void paletteSelectionFrame(bool shown) {} // the palette's selection frame
  virtual void paletteResetDetails() {}             // the palette leaves its details mode
  virtual void reshowPalette() {}                   // close and show the palette again
  virtual void refreshHeader() {}                   // chip info and the window's labels
  virtual void hideMapList() {}
};
MapToolView& DefaultMapToolView();

// The window owns one; its view resets the undo history when the map reader
// says a map was read (plus its own header and canvas refresh), so a map read
// by the shell resets the history as any other size change does.
class MapEditTools {
 public:
  explicit MapEditTools(EditorState& state) : s_(state) {}

  // Canvas events: X, Y in canvas pixels.
  void MouseDown(int16_t button, int16_t shift, double x, double y);
  void MouseMove(int16_t button, int16_t shift, double x, double y);
  void MouseUp(int16_t button, int16_t shift, double x, double y);

  // Fill buttons: the whole map (Command4) and the cells 100 % zoom shows
  // at the scroll position (Command8). Both redraw and push a snapshot.
  void FillWholeMap();
  void FillScreen();

  // Undo and redo buttons, with the redraw.
  void Undo();
  void Redo();
  void CopyUndo() { undo.CopyUndo(s_); }

  // The map list's items for a scene: "MAP(n):" + value per map row, then
  // "[新規]" (Shift-JIS).
  std::vector<std::string> MapListItems(int32_t scene) const;
  // A click on an item of the map list (Shift-JIS text).
  void ChooseMap(const std::string& itemSjis);
  // A map file `nameSjis` could not be read: the window shows what the cells
  // hold, the caption says the read failed and no file is tied to the map.
  void ReadFailed(const std::string& nameSjis);
  // The reference scene scroll bar moved to `scene`.
  void ChangeReferenceScene(int32_t scene);
  // A new map of the default size for the game screen; counters reset.
  void StartNewMap();

  // Displayed chip size for a zoom in percent (the zoom list).
  void SetZoomPercent(double percent);

  // ---- window state the tools read and write
  MapPen pen;
  MapTool tool = MapTool::kPoint;
  bool reverseMask = false;       // Check5 "逆ﾏｽｸ"
  bool futidori = false;          // Check4 "ﾌﾁﾄﾞﾘ"
  bool futidoriEnabled = true;    // Check4.Enabled
  int32_t hScroll = 0, hScrollMax = 0, vScroll = 0, vScrollMax = 0;
  int32_t canvasWidth = 0, canvasHeight = 0;  // pixels

  bool gbCopySrcUse = false;
  bool bCopySrcDrag = false;
  int32_t nCopySrcX = 0, nCopySrcY = 0, nCopySrcW = 0, nCopySrcH = 0;
  bool bStrokeStarted = false;
  int32_t nStrokeStartX = 0, nStrokeStartY = 0, nStrokeNowX = 0, nStrokeNowY = 0;
  int32_t nTileOffsetX = 0, nTileOffsetY = 0;
  bool bLinePreview = false, bRectPreview = false;
  int32_t nZoomChipSize = 0;

  // Status labels and captions (Shift-JIS).
  std::string labelX = "X: 0", labelY = "Y: 0", labelId = "ID: 0";
  std::string fileLabel, caption, sceneLabel;
  std::string strMapFilePath;  // host path of the edited map, empty for a new one
  // The part of the scene row's value that named strMapFilePath, as it is
  // resolved in the work folder; empty when the author chose the file. A
  // save of a named file stays inside the work folder.
  std::string strMapFileValue;
  // That row's value as the scene holds it, for the boxes that name it.
  std::string strMapFileRow;
  bool readFailed = false;     // the held map came from a file that failed to read

  MapUndoHistory undo;

  // Installs the window's view (not owned; the default until then).
  void setView(MapToolView& view) { view_ = &view; }

 private:
  // Cursor to cell and the status labels; false when the cell lies outside.
  bool Locate(double x, double y, int32_t& cx, int32_t& cy);
  void Focus();
  void Refresh();
  int32_t StampW() const;
  int32_t StampH() const;
  bool OneChipPalette() const { return !gbCopySrcUse && pen.selW < 2 && pen.selH < 2; }
  // Chip of stamp cell (j, i); -1 when there is none to write.
  int64_t StampChip(int32_t j, int32_t i, bool erase) const;
  // Chip of the pattern at offset (j, i) from its anchor, for line, rectangle and fills.
  int64_t PatternChip(int32_t j, int32_t i, bool erase) const;
  // Writes a chip under the reverse mask; skips cells outside and chips
  // outside 0-255.
  void Write(int32_t x, int32_t y, int64_t chip);
  void Futidori(int32_t x, int32_t y);
  void BeginStroke(int32_t cx, int32_t cy);
  void PutStamp(int32_t left, int32_t top, bool erase, bool withEdges);
  void PointDrag(int32_t cx, int32_t cy, bool erase);
  void DrawLine(int32_t bx, int32_t by, bool erase);
  void DrawRect(int32_t bx, int32_t by, bool erase);
  void Scroll(double x, double y);
  void PickChip(int32_t cx, int32_t cy);
  void RightDrag(int32_t cx, int32_t cy);
  void FillRange(int32_t x0, int32_t x1, int32_t y0, int32_t y1);
  void ClearCopySource();

  EditorState& s_;
  MapToolView* view_ = &DefaultMapToolView();
};

}  // namespace editor::map
