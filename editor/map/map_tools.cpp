/*
 * Turns mouse events and button clicks into map edits, undo snapshots and map changes. A canvas
 * event is first converted to a cell, then the button selects drawing, erasing or taking chips
 * from the map. Point strokes write cells while the mouse moves; lines and rectangles only raise a
 * preview flag and are written on release, from the start cell kept in the shared stroke state.
 * Chips from strokes and fills pass through one masked write, with automatic edges applied
 * separately. The view redraws after the cells have changed, and a snapshot follows a finished
 * stroke or fill.
 */
#include "editor/map/map_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "editor/map/map_cells.h"
#include "editor/map/scene_paths.h"
#include "editor/shell/scene_store.h"
#include "editor/shell/editor_ui.h"
#include "editor/shell/map_file_io.h"
#include "host/core/files.h"
#include "host/core/sjis.h"

namespace editor::map {

namespace {

// Position of the last '\' that is not the trail byte of a double-byte
// character; npos when there is none.
size_t LastBackslash(std::string_view sjis) {
  size_t found = std::string_view::npos;
  for (size_t i = 0; i < sjis.size(); ++i) {
    // Stepping over the trail byte matters because it can equal '\': 表 is 95 5C in Shift-JIS, and
    // taking its second byte for a separator would cut a file name in half.
    if (host::IsDBCSLeadByte(uint8_t(sjis[i])) && i + 1 < sjis.size()) {
      ++i;
      continue;
    }
    if (sjis[i] == '\\') found = i;
  }
  return found;
}

bool IsRegularFile(const std::string& path) { return host::IsRegularFile(path); }

}  // namespace

// ---- cursor, labels, refresh

bool MapEditTools::Locate(double x, double y, int32_t& cx, int32_t& cy) {
  const int32_t q = nZoomChipSize >= 1 ? nZoomChipSize : s_.gMapHeader.chipSize;
  // With 32-pixel chips and hScroll 5, x = 70 lies in column 5 + 2 = 7. The sum is made in 64 bits
  // and clamped because IntFloor can return INT32_MIN. A chip size below 1 gives -1, which is
  // outside the map.
  const int64_t col = q >= 1 ? int64_t(hScroll) + IntFloor(x / q) : -1;
  const int64_t row = q >= 1 ? int64_t(vScroll) + IntFloor(y / q) : -1;
  cx = int32_t(std::clamp<int64_t>(col, INT32_MIN, INT32_MAX));
  cy = int32_t(std::clamp<int64_t>(row, INT32_MIN, INT32_MAX));
  labelX = "X: " + std::to_string(cx);
  labelY = "Y: " + std::to_string(cy);
  // A cell left of or above the map (a press at a negative position) is
  // outside as well as one past its far edges.
  if (!InMap(s_, cx, cy)) {
    labelId = Sjis("ID: 範囲外です。");
    return false;
  }
  labelId = "ID: " + std::to_string(CellAt(s_, cx, cy));
  return true;
}

MapToolView& DefaultMapToolView() {
  // One shared instance, built on first use, serves tools that have no window, so view_ can be
  // called without a null test.
  static MapToolView view;
  return view;
}

void MapEditTools::Focus() {
  if (!s_.gbRunStarted) view_->focusCanvas();
}

void MapEditTools::Refresh() {
  view_->refreshAllMap();
}

void MapEditTools::SetZoomPercent(double percent) {
  // 50 % of a 32-pixel chip gives 16. A result below 1 makes Locate fall back to the map's own
  // chip size, which also avoids dividing by zero.
  nZoomChipSize = RoundEven(percent * s_.gMapHeader.chipSize / 100.0);
}

// ---- stamps and writes

int32_t MapEditTools::StampW() const { return std::max(1, gbCopySrcUse ? nCopySrcW : pen.selW); }
int32_t MapEditTools::StampH() const { return std::max(1, gbCopySrcUse ? nCopySrcH : pen.selH); }

int64_t MapEditTools::StampChip(int32_t j, int32_t i, bool erase) const {
  if (erase) return 0;
  if (gbCopySrcUse) {
    // The copy source is read from the live map, not from a saved copy. A source cell beyond the
    // map gives -1, which Write skips, so the target keeps its chip there.
    const int32_t sx = nCopySrcX + j, sy = nCopySrcY + i;
    return InMap(s_, sx, sy) ? CellAt(s_, sx, sy) : -1;
  }
  // The selection is a block of the chip sheet, so a step down adds a whole sheet row: with first
  // chip 18 and 16 chips per row, cell (1, 1) is 18 + 1 + 16 = 35. The 64-bit result lets Write
  // reject values above 255 before they are narrowed to a byte.
  return int64_t(pen.firstChip) + j + int64_t(i) * s_.gMapHeader.chipsPerRow;
}

int64_t MapEditTools::PatternChip(int32_t j, int32_t i, bool erase) const {
  if (erase) return 0;
  if (gbCopySrcUse) return StampChip(j % StampW(), i % StampH(), false);
  if (OneChipPalette()) return pen.firstChip;
  return StampChip(j % StampW(), i % StampH(), false);
}

void MapEditTools::Write(int32_t x, int32_t y, int64_t chip) {
  if (!InMap(s_, x, y) || chip < 0 || chip > 255) return;
  // Under the reverse mask only cells that currently hold the mask chip may change; erasing obeys
  // this too.
  if (reverseMask && CellAt(s_, x, y) != pen.maskId) return;
  SetCell(s_, x, y, uint8_t(chip));
}

void MapEditTools::Futidori(int32_t x, int32_t y) {
  FutidoriSettings f;
  f.enabled = futidori;
  f.drawnChip = pen.firstChip;
  f.blockTopLeft = pen.futidoriId;
  f.proc = pen.futidoriProc;
  PutFutidoriChips(s_, f, x, y);
}

void MapEditTools::PutStamp(int32_t left, int32_t top, bool erase, bool withEdges) {
  const int32_t w = StampW(), h = StampH();
  for (int32_t i = 0; i < h; ++i) {
    for (int32_t j = 0; j < w; ++j) {
      const int32_t tx = left + j, ty = top + i;
      // Parts of a stamp hanging over the map's edge are dropped here so that the edge code isn't
      // run for them either. Edges follow each cell at once, before the stamp's later cells are
      // written.
      if (!InMap(s_, tx, ty)) continue;
      Write(tx, ty, StampChip(j, i, erase));
      if (withEdges) Futidori(tx, ty);
    }
  }
}

void MapEditTools::BeginStroke(int32_t cx, int32_t cy) {
  // Both presses and moves call this, so the start cell and grid offset are fixed only by the
  // first call of a stroke. Later calls just move the current end.
  if (!bStrokeStarted) {
    const int32_t w = StampW(), h = StampH();
    nStrokeStartX = cx;
    nStrokeStartY = cy;
    // The offset lies between -w and -1 for a cell inside the map, so the drag's subtraction stays
    // positive and its remainder is never negative.
    nTileOffsetX = VbMod(cx, w) - w;
    nTileOffsetY = VbMod(cy, h) - h;
    bStrokeStarted = true;
  }
  nStrokeNowX = cx;
  nStrokeNowY = cy;
  if (tool == MapTool::kLine) bLinePreview = true;
  if (tool == MapTool::kRect) bRectPreview = true;
}

void MapEditTools::PointDrag(int32_t cx, int32_t cy, bool erase) {
  if (OneChipPalette()) {
    Write(cx, cy, erase ? 0 : pen.firstChip);
    Futidori(cx, cy);
    return;
  }
  const int32_t w = StampW(), h = StampH();
  // The grid is anchored at the stroke's start cell, also left of and above it.
  const int32_t left = cx - VbMod(cx - nTileOffsetX, w);
  const int32_t top = cy - VbMod(cy - nTileOffsetY, h);
  PutStamp(left, top, erase, false);
}

void MapEditTools::DrawLine(int32_t bx, int32_t by, bool erase) {
  const int32_t ax = nStrokeStartX, ay = nStrokeStartY;
  const int64_t dx = std::abs(int64_t(bx) - ax), dy = std::abs(int64_t(by) - ay);
  int64_t e = 0;
  auto cell = [&](int32_t x, int32_t y) {
    // Absolute offsets make the pattern run outward from the start cell, so it is mirrored when
    // the line goes left or up.
    Write(x, y, PatternChip(std::abs(x - ax), std::abs(y - ay), erase));
    Futidori(x, y);
  };
  if (dy < dx) {
    const int32_t sx = ax < bx ? 1 : -1;
    const int32_t stepY = by < ay ? -1 : 1;
    int32_t y = ay;
    for (int32_t x = ax;; x += sx) {
      // The error is counted in hundredths of a cell, with an extra 50 per step on shallow lines
      // to move the side step nearer the middle. For dx = 4, dy = 1 it reads 150, 300, then 450 >
      // 400, so y steps at the third cell and the line ends on the target.
      e += 100 * dy + (dx > 2 * dy ? 50 : 0);
      if (e > 100 * dx) {
        y += stepY;
        e -= 100 * dx;
      }
      cell(x, y);
      if (x == bx) break;
    }
  } else {
    const int32_t sy = ay < by ? 1 : -1;
    const int32_t stepX = bx < ax ? -1 : 1;
    int32_t x = ax;
    for (int32_t y = ay;; y += sy) {
      e += 100 * dx + (dy > 2 * dx ? 50 : 0);
      if (e > 100 * dy) {
        x += stepX;
        e -= 100 * dy;
      }
      cell(x, y);
      if (y == by) break;
    }
  }
}

void MapEditTools::DrawRect(int32_t bx, int32_t by, bool erase) {
  // Sorting the corners anchors the pattern at the top left whichever way the mouse was dragged,
  // unlike the line, which anchors at its start.
  const int32_t x0 = std::min(nStrokeStartX, bx), x1 = std::max(nStrokeStartX, bx);
  const int32_t y0 = std::min(nStrokeStartY, by), y1 = std::max(nStrokeStartY, by);
  for (int32_t y = y0; y <= y1; ++y) {
    for (int32_t x = x0; x <= x1; ++x) {
      Write(x, y, PatternChip(x - x0, y - y0, erase));
      Futidori(x, y);
    }
  }
}

void MapEditTools::Scroll(double x, double y) {
  // MouseMove raises negative positions to 0, so the test for exactly 0 also catches a pointer
  // left of the canvas. Each move event scrolls by at most one cell per axis.
  if (x == 0 && hScroll > 0) --hScroll;
  else if (x > canvasWidth && hScroll < hScrollMax) ++hScroll;
  if (y == 0 && vScroll > 0) --vScroll;
  else if (y > canvasHeight && vScroll < vScrollMax) ++vScroll;
}

void MapEditTools::PickChip(int32_t cx, int32_t cy) {
  const int32_t c = CellAt(s_, cx, cy);
  gbCopySrcUse = false;
  pen.selW = pen.selH = 1;
  pen.firstChip = c;
  view_->palettePickChip(c);
  futidoriEnabled = true;
  Refresh();
}

void MapEditTools::RightDrag(int32_t cx, int32_t cy) {
  // The first move of a right drag sets the anchor; later moves only resize the block.
  if (!bCopySrcDrag) {
    nCopySrcX = cx;
    nCopySrcY = cy;
    nCopySrcW = nCopySrcH = 1;
    gbCopySrcUse = false;
    view_->paletteSelectionFrame(true);
    bCopySrcDrag = true;
  } else {
    nCopySrcW = cx - nCopySrcX + 1;
    nCopySrcH = cy - nCopySrcY + 1;
    // Both sides must be positive and at least one above 1. Dragging from (4, 4) to (6, 5) gives a
    // 3 x 2 source, while a single cell or a drag left of or above the anchor leaves the copy
    // source off.
    gbCopySrcUse = (nCopySrcW > 1 && nCopySrcH > 0) || (nCopySrcW > 0 && nCopySrcH > 1);
    view_->paletteSelectionFrame(!gbCopySrcUse);
  }
  if (gbCopySrcUse) {
    futidoriEnabled = false;
    futidori = false;
  } else {
    futidoriEnabled = true;
  }
  pen.selW = pen.selH = 1;
  pen.firstChip = CellAt(s_, cx, cy);
  Refresh();
}

// ---- canvas events

void MapEditTools::MouseDown(int16_t button, int16_t, double x, double y) {
  int32_t cx = 0, cy = 0;
  if (!Locate(x, y, cx, cy)) return;
  if (button == kButtonLeft || button == kButtonMiddle) {
    const bool erase = button == kButtonMiddle;
    BeginStroke(cx, cy);
    // The stamp's top left goes to the pressed cell. The snapshot waits for the release, so a
    // press and its drag undo together.
    if (tool == MapTool::kPoint) PutStamp(cx, cy, erase, !gbCopySrcUse);
    Refresh();
  } else if (button == kButtonRight) {
    PickChip(cx, cy);
  }
}

void MapEditTools::MouseMove(int16_t button, int16_t, double x, double y) {
  x = std::max(x, 0.0);
  y = std::max(y, 0.0);
  Focus();
  int32_t cx = 0, cy = 0;
  if (!Locate(x, y, cx, cy)) return;
  if (button != kButtonLeft && button != kButtonMiddle) {
    // A move without a drawing button is what ends the stroke state, letting the next press set a
    // new start.
    bStrokeStarted = bLinePreview = bRectPreview = false;
    if (button != kButtonRight) {
      bCopySrcDrag = false;
      return;
    }
    Scroll(x, y);
    RightDrag(cx, cy);
    return;
  }
  if (button == kButtonLeft) Scroll(x, y);
  BeginStroke(cx, cy);
  if (tool == MapTool::kPoint) PointDrag(cx, cy, button == kButtonMiddle);
  Refresh();
}

void MapEditTools::MouseUp(int16_t button, int16_t, double x, double y) {
  x = std::max(x, 0.0);
  y = std::max(y, 0.0);
  Focus();
  int32_t cx = 0, cy = 0;
  if (!Locate(x, y, cx, cy)) return;
  if ((button != kButtonLeft && button != kButtonMiddle) || !bStrokeStarted) return;
  const bool erase = button == kButtonMiddle;
  if (tool == MapTool::kLine) {
    // The preview flag is lowered before the redraw so that only the written cells show.
    bLinePreview = false;
    DrawLine(cx, cy, erase);
    Refresh();
  } else if (tool == MapTool::kRect) {
    bRectPreview = false;
    DrawRect(cx, cy, erase);
    Refresh();
  }
  undo.CopyUndo(s_);
}

// ---- fills

void MapEditTools::FillRange(int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
  for (int32_t y = y0; y <= y1; ++y) {
    for (int32_t x = x0; x <= x1; ++x) {
      if (gbCopySrcUse) {
        // The source block is left alone because the fill reads it while writing; overwriting it
        // would change the pattern for the cells that follow.
        if (x >= nCopySrcX && x < nCopySrcX + nCopySrcW && y >= nCopySrcY &&
            y < nCopySrcY + nCopySrcH)
          continue;
        Write(x, y, StampChip(x % StampW(), y % StampH(), false));
      } else {
        // The pattern is anchored at the map's origin, not at the range's corner, so fills made at
        // different scroll positions line up.
        Write(x, y, StampChip(x % StampW(), y % StampH(), false));
      }
    }
  }
}

void MapEditTools::FillWholeMap() {
  FillRange(0, MapWidth(s_) - 1, 0, MapHeight(s_) - 1);
  Refresh();
  undo.CopyUndo(s_);
}

void MapEditTools::FillScreen() {
  const int32_t c = s_.gMapHeader.chipSize;
  if (c >= 1) {
    const int32_t x0 = std::max(0, hScroll), y0 = std::max(0, vScroll);
    // A 640-pixel canvas with 32-pixel chips at scroll 5 fills columns 5 to 24. Partly visible
    // columns are not counted, and the map's width caps the end.
    const int32_t x1 = int32_t(std::min<int64_t>(int64_t(x0) + IntFloor(double(canvasWidth) / c), MapWidth(s_))) - 1;
    const int32_t y1 = int32_t(std::min<int64_t>(int64_t(y0) + IntFloor(double(canvasHeight) / c), MapHeight(s_))) - 1;
    FillRange(x0, x1, y0, y1);
  }
  Refresh();
  undo.CopyUndo(s_);
}

// ---- undo

void MapEditTools::Undo() {
  if (undo.Undo(s_)) Refresh();
}

void MapEditTools::Redo() {
  if (undo.Redo(s_)) Refresh();
}

// ---- map choice and reference scene

std::vector<std::string> MapEditTools::MapListItems(int32_t scene) const {
  std::vector<std::string> items;
  int n = 0;
  for (const auto& row : s_.gSceneRows) {
    if (row.scene != scene || row.code != kCodeMap) continue;
    items.push_back("MAP(" + std::to_string(n++) + "):" + TrimBlanks(row.value));
  }
  // This last entry is always added, so the list is never empty and ChangeReferenceScene can take
  // its front item.
  items.push_back(Sjis("[新規]"));
  return items;
}

void MapEditTools::ClearCopySource() {
  gbCopySrcUse = bCopySrcDrag = false;
  nCopySrcX = nCopySrcY = nCopySrcW = nCopySrcH = 0;
}

void MapEditTools::StartNewMap() {
  ApplyNewMapDefaults(s_);
  // The reset must come after the defaults, which rebuild the undo ring for the new size.
  undo.Reset(s_);
}

void MapEditTools::ChooseMap(const std::string& item) {
  view_->hideMapList();
  std::string path, stored;
  const size_t colon = item.find(':');
  if (item != Sjis("[新規]") && colon != std::string::npos) {
    stored = TrimBlanks(std::string_view(item).substr(colon + 1));
    path = WorkFileHostPath(s_.gWorkFolder, stored);
  }
  // Choosing the map already open keeps its unsaved edits. After a failed read the path is empty,
  // just as for a new map, so readFailed is needed to let that choice through.
  if (path == strMapFilePath && !readFailed) return;
  readFailed = false;
  ClearCopySource();
  strMapFilePath = path;
  strMapFileValue = WorkFileRelative(stored);
  strMapFileRow = stored;
  const size_t slash = LastBackslash(stored);
  const std::string name = slash == std::string::npos ? stored : stored.substr(slash + 1);
  const bool exists = !path.empty() && IsRegularFile(path);
  if (exists) {
    fileLabel = name;
    caption = name + Sjis(" - マップ編集");
    view_->paletteResetDetails();
    if (ReadMapFile(path, *view_)) {
      undo.Reset(s_);
      undo.CopyUndo(s_);
    } else {
      ReadFailed(name);
    }
    return;
  }
  if (path.empty()) {
    fileLabel = Sjis("[新規]");
    caption = Sjis("[新規] - マップ編集");
    strMapFilePath.clear();
  } else {
    // A named file that doesn't exist keeps its path, so the new map stays tied to that name.
    fileLabel = name;
    caption = Sjis("[新規]") + name + Sjis(" - マップ編集");
  }
  view_->paletteResetDetails();
  StartNewMap();
  view_->refreshHeader();
  Refresh();
  view_->reshowPalette();
}

void MapEditTools::ReadFailed(const std::string& nameSjis) {
  // The cells hold what the reader got (the previous map when not even the
  // header came): show exactly that, and untie it from the file so that a
  // save asks where to write instead of replacing the file with it.
  readFailed = true;
  strMapFilePath.clear();
  fileLabel = nameSjis;
  caption = nameSjis + Sjis(" - マップ編集");  // the message box has said what failed
  undo.Reset(s_);
  view_->refreshHeader();
  Refresh();
  undo.CopyUndo(s_);
}

void MapEditTools::ChangeReferenceScene(int32_t scene) {
  view_->hideMapList();
  StartNewMap();
  view_->refreshHeader();
  Refresh();
  sceneLabel = Sjis("参照シーン：") + std::to_string(scene);
  fileLabel.clear();
  caption = Sjis("[新規] - マップ編集");
  strMapFilePath.clear();
  view_->reshowPalette();
  // For a scene without maps the front item is the new-map entry. Its empty path matches the one
  // just cleared, so ChooseMap normally returns early and the map made above stays.
  ChooseMap(MapListItems(scene).front());
}

}  // namespace editor::map
