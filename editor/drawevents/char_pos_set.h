// The relative position dialog without widgets: where the parent, its other
// children of the shown frame and the edited child are drawn, the mouse
// snapping, the keys and pan buttons, and the values OK writes back into the
// character editor's boxes. The view is described as a list of drawing
// operations that the window carries out on its back buffer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/drawevents/character_logic.h"
#include "editor/shell/editor_state.h"

namespace editor::drawevents {

constexpr int32_t kPosViewWidth = 642, kPosViewHeight = 482;

struct PosDrawOp {
  enum Kind { kOutline, kLine, kCopy, kOr } kind = kOutline;
  enum Holder { kChild, kParent } holder = kChild;  // source of kCopy / kOr
  int32_t x = 0, y = 0, w = 0, h = 0;  // kOutline, kCopy, kOr: destination box
  int32_t x2 = 0, y2 = 0;              // kLine: from (x, y) to (x2, y2), end excluded
  int32_t sx = 0, sy = 0;              // kCopy, kOr: source top-left
  uint32_t rgb = 0;                    // 0xRRGGBB
};

// Grid step of a snapped drag by the modifier mask (1 Shift, 2 Ctrl, 4 Alt).
int32_t PosGridStep(int shift);

// Cursor preview: kept from one opening to the next while the editor runs.
struct PosCursor {
  int32_t lMouseX = 0, lMouseY = 0;
  int16_t nNowX = 0, nNowY = 0;
};
PosCursor& PosSetCursor();

class CharPosSetModel {
 public:
  CharPosSetModel(const EditorState& s, const CharacterModel& editor);

  // Opening. Returns false when no scene file is loaded (the caller shows
  // "シーンファイルを先に指定してください。"; the dialog still opens).
  bool Open();

  std::string parentCaption;  // Shift-JIS
  bool scrollEnabled = false;
  int32_t scrollMax = 32767, scrollValue = 0;
  int16_t nBaseX = 0, nBaseY = 0, nRelX = 0, nRelY = 0;
  int32_t lCharX = 0, lCharY = 0;
  std::string childPicturePath, parentPicturePath;  // host paths, "" when none

  // The redraw: the operations in drawing order (the buffer is cleared to
  // black first).
  std::vector<PosDrawOp> Redraw();
  std::string CoordinateLine() const;

  // Mouse over the view; buttons 1 left, 2 right, 4 middle (sum while held).
  void MouseMove(double x, double y, int buttons, int shift);
  void MouseUp(int button);
  // Arrows with a modifier nudge the child (true); without one they pan
  // (the caller presses the pan buttons).
  bool Nudge(int keyCode, int shift);
  void Pan(int keyCode);  // 0x26 up, 0x28 down, 0x25 left, 0x27 right

  // OK: the texts for the editor's X, Y and reference frame boxes.
  struct Result {
    std::string x, y, frame;
  };
  Result Ok() const;

 private:
  int32_t ParentId() const;
  const CharMemRecord* Record(int32_t id) const;
  const EditorState& s_;
  const CharacterModel& ed_;
};

}  // namespace editor::drawevents
