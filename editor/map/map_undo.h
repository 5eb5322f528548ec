// The map editor's history: whole-map snapshots in a ring of ten slots of
// the shell's MapUndoRing, walked by Undo and Redo.
#pragma once

#include <cstdint>

#include "editor/shell/editor_state.h"

namespace editor::map {

class MapUndoHistory {
 public:
  static constexpr int32_t kSlots = 10;
  static constexpr int32_t kMaxPosition = 10;

  // Pushes the current map (CopyUndo).
  void CopyUndo(EditorState& s);
  // The Undo and Redo buttons; each does nothing while its button is disabled.
  // True when the map was replaced (the caller redraws).
  bool Undo(EditorState& s);
  bool Redo(EditorState& s);
  // The map's size was set: the ring is sized anew (all zero) and both
  // counters go to 0; the slot and the buttons stay as they are.
  void Reset(EditorState& s);

  int32_t nNowUndoHistory = 0;
  int32_t nNowUndoMaxHis = 0;
  int32_t nUndoSlot = 0;
  bool undoEnabled = false;  // Command7
  bool redoEnabled = false;  // Command9

 private:
  bool RingFits(const EditorState& s) const;
};

}  // namespace editor::map
