// Automatic edges: a drawn chip K decorates its 3 x 3 neighbourhood with
// pieces of an 8 x 3 (simple) or 8 x 6 (detailed) block of the chip sheet,
// each cell's piece chosen by which of its eight neighbours hold K.
#pragma once

#include <cstdint>
#include <optional>

#include "editor/shell/editor_state.h"

namespace editor::map {

// Neighbour bits of a cell.
enum NeighbourBit : uint8_t {
  kNbUpLeft = 1,
  kNbUp = 2,
  kNbUpRight = 4,
  kNbLeft = 8,
  kNbRight = 16,
  kNbDownLeft = 32,
  kNbDown = 64,
  kNbDownRight = 128,
};

struct BlockPiece {
  int32_t column = 0, row = 0;
  bool operator==(const BlockPiece&) const = default;
};

// The piece a cell with this neighbourhood gets; nullopt means chip 0.
std::optional<BlockPiece> FutidoriPiece(uint8_t mask, bool detailed);

// Bits of the neighbours of (x, y) inside the map that hold `chip`.
uint8_t NeighbourMask(const EditorState& s, int32_t x, int32_t y, uint8_t chip);

struct FutidoriSettings {
  bool enabled = false;     // "ﾌﾁﾄﾞﾘ" ticked
  int32_t drawnChip = 0;    // K, the palette's first chip
  int32_t blockTopLeft = 0; // gnFutidoriID
  int32_t proc = 0;         // gnFutidoriProc: 1 detailed, else simple
};

// Decorates the neighbourhood of the cell just written, (x, y).
void PutFutidoriChips(EditorState& s, const FutidoriSettings& f, int32_t x, int32_t y);

}  // namespace editor::map
