// The movement path editor's logic without widgets: the shared working copy
// of the path, selecting points, actions and values, speeds and loop,
// deleting, flipping and turning points, the points the placement view adds
// or moves, and Apply, which stores the working copy into the event.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/shell/editor_state.h"
#include "formats/blocks.h"

namespace editor::pathanim {

enum PathAction : int16_t {
  kPathNone = 0,
  kPathMove = 1,
  kPathAdd = 2,
  kPathDec = 3,
  kPathSpeed = 4,
  kPathWait = 5,
  kPathWarp = 6,
  kPathRepeat = 7,
  kPathStop = 8,
  kPathKill = 9,
  kPathSleep = 10,
  kPathActive = 11,
  kPathParticle = 12,
  kPathSpline = 13,
  kPathScript = 14,
};
inline constexpr int kPathActionCount = 15;
inline constexpr int kLastPathPoint = formats::PathDataBlock::kPoints - 1;

// Captions and descriptions of the actions, in code order (Shift-JIS).
const std::vector<std::string>& PathActionCaptions();
const std::vector<std::string>& PathActionDescriptions();

// The one working copy shared by the path editor and the placement view.
formats::EventDataBlock& PathWorkRecord();

// How the value box looks for an action.
enum class PathValueStyle { Hidden, Real, Integer };
PathValueStyle PathValueStyleOf(int code);

// An event picker of the path editor: its lines and, per event ID, the
// position of the event's line (0 when not listed).
struct PathPicker {
  std::vector<std::string> items;
  std::vector<int32_t> positions;
  int32_t selected = 0;
  bool shown = false;
};

class PathEditor {
 public:
  explicit PathEditor(EditorState& state);

  // Loading and switching to an event (the load sequence; setEditEventID).
  void setEditEventID(int32_t id);
  // Reset of the working copy (initPathData).
  void initPathData();
  // Shows the working copy (reDrawInfo).
  void reDrawInfo();
  // getPathActionRealVal: the value box text encoded for the chosen action.
  int16_t getPathActionRealVal() const;

  // The author's actions.
  void SelectPoint(int32_t scrollValue);         // HScroll1 change
  void ChooseAction(int code);                    // pathaction click
  void SetValueText(std::string_view text);       // pathactionval change
  enum Speed { kInitial, kAdd, kDec };
  void SetSpeedText(Speed which, std::string_view text);
  void SetLoop(bool on);                          // Check1 click
  void DeletePoint();                             // Command2
  void FlipHorizontal();                          // Command5
  void FlipVertical();                            // Command6
  void QuarterTurn();                             // Command7
  void Apply();                                   // Command1
  // Opens the picker that serves the chosen action over the value box.
  void ShowPickerForAction();
  // A picker item chosen: its ID goes into the value box.
  void ChoosePickerItem(PathPicker& picker, int32_t position);

  // The placement view's left release (adds after the selected point) and
  // right drag release (moves the selected point); map pixels and the path
  // origin the view draws from.
  void AddPointAt(int32_t mapX, int32_t mapY, int32_t originX, int32_t originY);
  void MovePointTo(int32_t mapX, int32_t mapY, int32_t originX, int32_t originY);

  // Window state the form mirrors.
  int32_t sEditEvtID = 0;
  int32_t sNowPathId = -1;
  bool readOnly = false;     // Apply disabled, "更新不可" shown
  bool loading = false;
  int actionIndex = kPathMove;  // pathaction
  std::string valueText;        // pathactionval
  PathValueStyle valueStyle = PathValueStyle::Hidden;
  std::array<std::string, 3> speedText;  // inispeed, addspeed, decspeed
  bool loop = false;
  std::string caption, pathidText, xposText, yposText, baseText, description;
  int32_t scrollMax = 0, scrollValue = 0;  // HScroll1
  PathPicker stateTargets, particles, scripts;  // Combo3, Combo2, Combo4
  int applyCount = 0;  // Apply presses that reached the event table

 private:
  void FillPickers();
  // The warning on opening a path that holds actions or speeds the window
  // cannot show.
  void warnUnshownValues();
  void SetValueBox(PathValueStyle style, std::string text);
  void StoreValue();
  EditorState& s_;
};

// The leading-number normalisation of the value box for an action.
std::string NormalisePathValueText(int code, std::string_view text);

}  // namespace editor::pathanim
