/*
 * Gives bounds-checked access to the edited map's cells and sizes new maps. Reads and writes first
 * test that the header matches the cell array, so a mismatch makes the map look empty instead of
 * indexing past the array. Resizing sets header, cells and undo ring together to keep them in
 * step.
 */
#include "editor/map/map_cells.h"

namespace editor::map {

namespace {
bool Consistent(const EditorState& s) {
  const auto& h = s.gMapHeader;
  return h.width > 0 && h.height > 0 &&
         int64_t(h.width) * h.height == int64_t(s.gMapData.size());
}
}  // namespace

int32_t MapWidth(const EditorState& s) { return Consistent(s) ? s.gMapHeader.width : 0; }
int32_t MapHeight(const EditorState& s) { return Consistent(s) ? s.gMapHeader.height : 0; }

bool InMap(const EditorState& s, int32_t x, int32_t y) {
  return Consistent(s) && x >= 0 && y >= 0 && x < s.gMapHeader.width && y < s.gMapHeader.height;
}

uint8_t CellAt(const EditorState& s, int32_t x, int32_t y) {
  if (!InMap(s, x, y)) return 0;
  return s.gMapData[size_t(y) * size_t(s.gMapHeader.width) + size_t(x)];
}

void SetCell(EditorState& s, int32_t x, int32_t y, uint8_t chip) {
  if (!InMap(s, x, y)) return;
  s.gMapData[size_t(y) * size_t(s.gMapHeader.width) + size_t(x)] = chip;
}

bool SetMapSize(EditorState& s, int32_t width, int32_t height) {
  // The 64-bit product keeps two large sides from wrapping to a small count. A zero side passes
  // and leaves no cells.
  if (width < 0 || height < 0 || int64_t(width) * height > formats::kMaxMapCells) return false;
  s.gMapHeader.width = width;
  s.gMapHeader.height = height;
  s.gMapData.assign(size_t(width) * size_t(height), 0);
  s.MapUndoRing.assign(size_t(kUndoSnapshots) * s.gMapData.size(), 0);
  return true;
}

void ApplyNewMapDefaults(EditorState& s) {
  auto& h = s.gMapHeader;
  h.chipSize = 32;
  h.chipsPerRow = 16;
  h.pictureId = 0;
  h.outsideChip = 0;
  h.displayAcross = IntFloor(double(s.gScreenWidth) / 32.0);
  h.displayDown = IntFloor(double(s.gScreenHeight) / double(h.chipSize));
  // A 640 x 480 screen holds 20 x 15 chips, so the map gets 60 x 45 cells.
  int32_t w = h.displayAcross > 0 ? 3 * h.displayAcross : 0;
  int32_t ht = h.displayDown > 0 ? 3 * h.displayDown : 0;
  if (!SetMapSize(s, w, ht)) SetMapSize(s, 0, 0);
}

}  // namespace editor::map
