// Dragging sideways over a number box with the left button changes its value
// (DragAdjust): the one mouse handler every editor window uses for it.
#pragma once

#include <QEvent>
#include <QLineEdit>
#include <QObject>
#include <QWidget>
#include <functional>

#include "editor/shell/number_rules.h"

namespace editor::kit {

// How one window drags its boxes.
struct NumberDragRules {
  // Drag units per pixel of pointer movement: twips (15) on most windows,
  // 1 where a window counts in pixels. DragAdjust's 600/45/450 are in these
  // units.
  double unitsPerPixel = kTwipsPerPixel;
  // A move drags only while exactly the left button is held; otherwise any
  // set of buttons that includes the left one will do.
  bool exactlyLeft = true;
  // Locked (read-only) boxes change too.
  bool lockedBoxesDrag = false;
  // A real-valued box steps by 0.1; null means every box is whole-numbered.
  std::function<bool(const QLineEdit*)> real{};
};

// `watched` as one of `form`'s line edits, or null. The forms see every event
// of the program, so a box of another window is not theirs.
QLineEdit* OwnLineEdit(QWidget* form, QObject* watched);

// Runs the drag on a mouse press or move over `box` (null: nothing). A new
// text goes through setText, so the box's change rules run as for typed text.
// Returns `box` when a left press landed on it, for windows that also act on
// the press.
QLineEdit* DragNumberInBox(QLineEdit* box, QEvent* e, DragAdjust& drag, const NumberDragRules& rules = {});

}  // namespace editor::kit
