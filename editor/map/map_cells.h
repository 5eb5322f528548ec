// Checked access to the edited map's cells and the new-map defaults.
#pragma once

#include <cstdint>

#include "editor/shell/editor_state.h"
#include "editor/shell/number_rules.h"

namespace editor::map {

// Width and height of the edited map, 0 for a header that disagrees with the
// cell array (a half-read file): nothing is then read or written.
int32_t MapWidth(const EditorState& s);
int32_t MapHeight(const EditorState& s);
bool InMap(const EditorState& s, int32_t x, int32_t y);
// Chip of a cell; 0 outside the map.
uint8_t CellAt(const EditorState& s, int32_t x, int32_t y);
// Sets a cell; does nothing outside the map.
void SetCell(EditorState& s, int32_t x, int32_t y, uint8_t chip);

// Nearest whole number, halves to the even neighbour; Int(): towards minus
// infinity. A result past int32 (or NaN) gives INT32_MIN, a position far off
// every canvas and map, so nothing is drawn or hit there.
inline int32_t RoundEven(double v) { return CLng(v).value_or(INT32_MIN); }
inline int32_t IntFloor(double v) { return CLng(Int(v)).value_or(INT32_MIN); }
// The forms toolkit's Mod: remainder with the dividend's sign.
inline int32_t VbMod(int32_t a, int32_t b) { return b == 0 ? 0 : a % b; }

// A new map for the game screen: 32-pixel chips, 16 per sheet row, picture
// 0, three screens by three screens of empty cells; the undo ring is sized
// anew (all zero). The caller resets its undo counters.
void ApplyNewMapDefaults(EditorState& s);

// Sets the map's size: every cell 0, the undo ring anew. False (nothing
// changed) for a negative size or one above the largest map.
bool SetMapSize(EditorState& s, int32_t width, int32_t height);

}  // namespace editor::map
