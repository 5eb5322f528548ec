/*
 * Steps through whole-map copies held in a circular buffer of the editor state, keeping a slot
 * index, a position and the furthest position that redo may reach. A push stores the map in the
 * next slot; undo and redo move the slot by one and copy that snapshot over gMapData. The current
 * slot is therefore expected to hold the map as it stands, since changes made after the last push
 * are lost by an undo.
 */
#include "editor/map/map_undo.h"

#include <algorithm>

namespace editor::map {

bool MapUndoHistory::RingFits(const EditorState& s) const {
  return s.MapUndoRing.size() == size_t(kUndoSnapshots) * s.gMapData.size();
}

void MapUndoHistory::CopyUndo(EditorState& s) {
  // The position stops at 10 while the slot keeps turning, so the eleventh push overwrites the
  // oldest snapshot. Making the new position the furthest one also drops whatever redo could still
  // reach.
  nNowUndoHistory = std::min(nNowUndoHistory + 1, kMaxPosition);
  nNowUndoMaxHis = nNowUndoHistory;
  nUndoSlot = nUndoSlot + 1 >= kSlots ? 0 : nUndoSlot + 1;
  undoEnabled = nNowUndoHistory > 1;
  redoEnabled = nNowUndoHistory < nNowUndoMaxHis;
  // A ring left at another size (a map sized without a reset) is sized anew
  // rather than written past its end.
  if (!RingFits(s)) s.MapUndoRing.assign(size_t(kUndoSnapshots) * s.gMapData.size(), 0);
  std::copy(s.gMapData.begin(), s.gMapData.end(),
            s.MapUndoRing.begin() + ptrdiff_t(size_t(nUndoSlot) * s.gMapData.size()));
}

bool MapUndoHistory::Undo(EditorState& s) {
  if (!undoEnabled) return false;
  --nNowUndoHistory;
  undoEnabled = nNowUndoHistory > 1;
  redoEnabled = nNowUndoHistory > 0 && nNowUndoHistory < nNowUndoMaxHis;
  if (nNowUndoHistory < 1) {
    nNowUndoHistory = 1;
    return false;
  }
  nUndoSlot = nUndoSlot - 1 < 0 ? kSlots - 1 : nUndoSlot - 1;
  if (!RingFits(s)) return false;
  const auto from = s.MapUndoRing.begin() + ptrdiff_t(size_t(nUndoSlot) * s.gMapData.size());
  std::copy(from, from + ptrdiff_t(s.gMapData.size()), s.gMapData.begin());
  return true;
}

bool MapUndoHistory::Redo(EditorState& s) {
  if (!redoEnabled) return false;
  ++nNowUndoHistory;
  undoEnabled = nNowUndoHistory > 1;
  redoEnabled = nNowUndoHistory < nNowUndoMaxHis;
  if (nNowUndoHistory > nNowUndoMaxHis) {
    nNowUndoHistory = nNowUndoMaxHis;
    return false;
  }
  nUndoSlot = nUndoSlot + 1 >= kSlots ? 0 : nUndoSlot + 1;
  if (!RingFits(s)) return false;
  const auto from = s.MapUndoRing.begin() + ptrdiff_t(size_t(nUndoSlot) * s.gMapData.size());
  std::copy(from, from + ptrdiff_t(s.gMapData.size()), s.gMapData.begin());
  return true;
}

void MapUndoHistory::Reset(EditorState& s) {
  s.MapUndoRing.assign(size_t(kUndoSnapshots) * s.gMapData.size(), 0);
  nNowUndoHistory = 0;
  nNowUndoMaxHis = 0;
}

}  // namespace editor::map
