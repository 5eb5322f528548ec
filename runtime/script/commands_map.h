// Map cell, map view and map-hit commands: registration and the map access they share.
#pragma once

#include <cstdint>

#include "runtime/script/script_types.h"
#include "runtime/state/scene_tables.h"

namespace script {

// Each fills the table slots of its family; the table has kCommandCount entries.
void RegisterMapCommands(ScriptCommandHandler* table);
void RegisterMapHitCommands(ScriptCommandHandler* table);

namespace mapcmd {

constexpr int32_t kMapLayerKind = formats::kKindMapChipDraw;

// The map of map drawing event `event`. When the event is not one (or names no event of the
// scene) the command is refused: the script error report with `name`, QuitFlag, null and
// *refused = true. A map ID outside the scene's maps, or a map whose chip size or size in
// cells is not above 0, is no map to work on: null with *refused = false, and the command
// does nothing.
MapRecord* MapOfEvent(uint8_t* base, int32_t own, int32_t event, const char* name, bool* refused);

// Chip of cell (column, row), or -1 outside the map (or past a short cell buffer).
inline int32_t CellAt(const MapRecord& m, int64_t column, int64_t row) {
  if (column < 0 || row < 0 || column >= m.width || row >= m.height) return -1;
  const int64_t i = row * m.width + column;
  return i < static_cast<int64_t>(m.cells.size()) ? m.cells[static_cast<size_t>(i)] : -1;
}
inline uint8_t* CellPtr(MapRecord& m, int64_t column, int64_t row) {
  if (column < 0 || row < 0 || column >= m.width || row >= m.height) return nullptr;
  const int64_t i = row * m.width + column;
  return i < static_cast<int64_t>(m.cells.size()) ? &m.cells[static_cast<size_t>(i)] : nullptr;
}

}  // namespace mapcmd
}  // namespace script
