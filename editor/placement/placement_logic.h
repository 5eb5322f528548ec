// The character placement view's rules without widgets: parent chains and the
// display filter, cursor snapping, the placement start ID, placing copies of
// a source character with its child group, moving characters, the hit tests
// and the choice of what Delete removes, and the zoom list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/shell/editor_state.h"

namespace editor::placement {

// The view's display options that the rules read.
struct ViewOptions {
  bool hideZeroOrParent = false;  // Check2
  bool hideDataArea = true;       // Check7
  bool simpleAllChars = true;     // Check4
  int32_t loadedSheet = -1;       // Combo1.ListIndex
  int32_t layer = -1;             // -1: all layers, else Combo2's number
};

inline constexpr int32_t kNoRangeEnd = 2147483647;

// First character ID: drawing-area size + data-area size.
int32_t FirstCharId(const EditorState& s);

// The descendants of `parent` (own characters only), depth-first pre-order by
// ascending ID; `parent` itself is not in it. Cycles end the walk.
std::vector<int32_t> CollectChildGroup(const EditorState& s, int32_t parent);

struct Point {
  int32_t x = 0, y = 0;
  bool operator==(const Point&) const = default;
};
// Sum of X (Y) along the parent chain; a loop in the chain stops the sum.
Point GetAbsolutePos(const EditorState& s, int32_t id);

// zerozerocheck: true when the options let character `id` show.
bool IsShown(const EditorState& s, const ViewOptions& o, int32_t id);

// ---- cursor

// Snapping step of the modifier keys.
int32_t SnapStep(bool shift, bool ctrl, bool alt);

struct CursorPos {
  int32_t mapX = 0, mapY = 0;        // nCursorX, nCursorY
  int32_t previewX = 0, previewY = 0;  // nPreviewX, nPreviewY
};
// zoom is the factor (1.0 = 100 %); scrollH/V in chips; step 0 = free.
CursorPos CursorFromCanvas(double x, double y, double zoom, int32_t scrollH, int32_t scrollV,
                           int32_t chipSize, int32_t step);

// ---- scrolling

// The scroll bars hold 16-bit values; the view keeps one step spare at each
// end so that scrolling to an end can still widen the range by one.
inline constexpr int32_t kScrollMin = -32767, kScrollMax = 32766;

struct ChipScroll {
  int32_t h = 0, v = 0;
  bool operator==(const ChipScroll&) const = default;
};
// The scroll values (in chips, within kScrollMin .. kScrollMax) that put the
// map point (x, y) at the middle of a canvas of canvasW x canvasH pixels.
// zoom is the factor (1.0 = 100 %); a zoom of 0 or less counts as 100 %, as
// the view draws then, and a chip size below 1 as 1.
ChipScroll CentreScroll(double x, double y, double zoom, int32_t chipSize, int32_t canvasW, int32_t canvasH);

// ---- placement start ID

struct StartRange {
  int32_t start = 0;
  int32_t rangeEnd = kNoRangeEnd;
};
// From the source's event-list line: "#500-599" places 500 to 599, "#700"
// from 700 on, no "#" from the source's own ID.
StartRange StartIdFromListLine(std::string_view line, int32_t sourceId);

// Lower bound of the start ID: 0 for a source with a parent, else the first
// character ID.
int32_t StartLowerBound(const EditorState& s, int32_t sourceId);

// nNextPutID from the start number: raised to the lower bound, then past
// every used or included ID; the event count when none is free.
int32_t NextPutId(const EditorState& s, double startNumber, int32_t lowerBound);

// ---- placing and moving

enum class PlaceResult { Placed, NoSource, NoRoom, NoRoomAtEnd, PastRange };

struct PlaceOutcome {
  PlaceResult result = PlaceResult::Placed;
  int32_t firstId = -1;       // the source's copy
  int32_t nextPutId = 0;      // nNextPutID afterwards
  std::vector<int32_t> ids;   // every copy, source first
};

// A left click: copies of `src` and its child group at the first run of free
// IDs from `nextPutId`, the source's copy at the cursor. Never overwrites a
// used event.
PlaceOutcome PlaceCopies(EditorState& s, int32_t src, int32_t cursorX, int32_t cursorY,
                         int32_t nextPutId, int32_t rangeEnd);

// The message of a refused placement (Shift-JIS); empty when placed.
std::string PlaceMessage(const PlaceOutcome& o, int32_t rangeEnd);

// Writes X, Y and their float copies of a character so that it lands at the
// map position (relative to its parent's absolute position).
void MoveCharTo(EditorState& s, int32_t id, int32_t mapX, int32_t mapY);

// One-step undo of the right-drag move.
class MoveUndo {
 public:
  // Moves an own character or drawing event (kinds 1, 11 to 14) after
  // saving its record; false when nothing may move.
  bool MoveWithUndo(EditorState& s, int32_t id, int32_t mapX, int32_t mapY);
  bool CanUndo() const { return eventId_ >= 0; }
  int32_t EventId() const { return eventId_; }
  // Puts the saved record back; false when there was none.
  bool Undo(EditorState& s);

 private:
  CharMemRecord saved_{};
  int32_t eventId_ = -1;
};

// ---- hit tests and deletion

// Character hit test; `start` the first ID to test (the current event, or one
// below it), wrapping once to the last event. -1 when nothing is hit.
int32_t HitCharacter(const EditorState& s, const ViewOptions& o, int32_t cursorX, int32_t cursorY,
                     int32_t start);

// Link mode: sets or clears the current character's active link to `hit`.
void ToggleActiveLink(EditorState& s, int32_t current, int32_t hit);

// The character that Delete removes under the cursor: the highest own
// deletion candidate whose rectangle holds it; -1 none.
int32_t DeleteTarget(const EditorState& s, const ViewOptions& o, int32_t cursorX, int32_t cursorY);

// The events DeleteCharGroup empties, the character first.
std::vector<int32_t> DeleteGroupIds(const EditorState& s, int32_t id);
// True when deleting the event must ask first (it is a SourceEvent).
bool DeleteNeedsQuestion(const EditorState& s, int32_t id);
// The question's text (Shift-JIS).
std::string DeleteQuestion(const EditorState& s, int32_t id);

// ---- path origin

// Drawing takes any character named as the path's base for its origin;
// entering and hitting points take it only when it is an own character (not
// a copy of a source) whose path field is the edited path event, so points
// are never measured from a character that does not follow them.
enum class PathOriginUse { Drawing, Editing };

struct PathOrigin {
  Point at;               // where point 0 of the path lies on the map
  bool copyBase = false;  // the base is a copy: its points carry no marks and cannot be hit
};
// The origin of `path` for `baseEvt` (gPathDrawBaseEvt, 0 none) while the
// path editor edits `editEvt`: the block's base point, or the character's
// own X, Y plus its centre (not the position through its parents).
PathOrigin PathOriginOf(const EditorState& s, const formats::EventDataBlock& path, int32_t baseEvt,
                        int32_t editEvt, PathOriginUse use);

// Path point hit test around (baseX, baseY) at the zoom factor, starting
// below `selected` and wrapping once from point 119; -1 none.
int32_t HitPathPoint(const formats::EventDataBlock& path, int32_t baseX, int32_t baseY, double zoom,
                     int32_t selected, int32_t cursorX, int32_t cursorY);

// ---- zoom

// The zoom list for a chip size.
std::vector<std::string> ZoomList(int32_t chipSize);
// nZoomChipSize: R(percent x 0.01 x chip size).
int32_t ZoomChipSize(double percent, int32_t chipSize);

// ---- the A key

// Steps the initial animation pattern of an own character with animation
// data; false when nothing changed.
bool StepAnimationPattern(EditorState& s, int32_t id);

}  // namespace editor::placement
