// The two drawing-event editors without widgets: CharPaint (kinds 11, 13,
// 14, the characters of one layer) and MapChipPaint (kind 12, a map). Their
// controls as plain values, opening, the box and list rules and the commit
// of a new block.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/drawevents/event_picker.h"
#include "editor/shell/editor_state.h"

namespace editor::drawevents {

// Indices of the Text1 array of both windows.
enum PaintText1 : int {
  kPaintX = 0, kPaintY = 1, kPaintScript = 2, kPaintLayerOrMap = 3, kPaintPath = 4,
  kPaintOffsetX = 5, kPaintOffsetY = 6, kPaintText1Count = 7,
};

struct PaintControls {
  std::array<std::string, kPaintText1Count> text1;
  std::string text3 = "100";  // zoom
  std::string text9 = "100";  // blend (MapChipPaint)
  std::string text5, text6, text7, text8;  // range X1, Y1, X2, Y2
  std::string text10, text11;              // centre X, Y
  bool check1 = false, check2 = false, check3 = false, check4 = false;
  int option1 = 3;   // status: 0 DEAD, 1 DATA, 2 SLEEP, 3 ACTIVE
  int option2 = 0;   // map draw method
  int combo2 = 0;    // action method = EventAction code
  int combo3 = 0;    // script picker position
  int combo11 = 0;   // path picker position
  int combo1 = -1;   // map list position, -1 none
};

// What the action-method rule turns on.
struct ActionControls {
  bool scriptBox = false, scriptPicker = false, pathBox = false, pathPicker = false;
};
ActionControls ActionRule(int position);

// The draw-method rule: the 3D note, blend, zoom and filter frame show.
inline bool Shows3DControls(int option2) { return option2 == 4 || option2 == 5; }

// The change rule of a box (applied to every text the box gets) and its
// lost-focus rule.
enum class PaintBox { kText1, kZoom, kBlend, kRangeLeftTop, kRangeRightBottom, kCentre };
std::string PaintChangeRule(PaintBox box, int text1Index, std::string_view text);
std::string PaintLostFocusRule(PaintBox box, int text1Index, std::string_view text);
// A zoom or blend box shows red when its number is 0 or less.
bool PaintBoxIsRed(std::string_view text);

// "MAP( n ): value" for each map row of the current scene.
std::vector<std::string> ListSceneMaps(const EditorState& s);

// The window after opening.
struct PaintWindow {
  int32_t kind = 11;  // the kind the window edits (gnCharPaintFuncID, or 12)
  PaintControls c;
  EventPicker script, path;
  std::vector<std::string> maps;
  bool okEnabled = false;
  std::string caption;   // Shift-JIS
  bool mapIdWarning = false;  // the map ID names no map row of the scene

  bool IsMapChip() const { return kind == 12; }
  // Choosing a picker item or a map writes its ID into the box.
  void ChooseScript(int position);
  void ChoosePath(int position);
  void ChooseMap(int position);
  // "画面中央": the centre of the drawing range (or of the screen rectangle).
  void CentreButton(const formats::EventFileTrailer& trailer);
};

// Opens the window on the current event (the window's load). Shows the map
// ID warning through the message service.
PaintWindow OpenPaintWindow(const EditorState& s, int32_t kind);

// The new block the window's OK writes.
formats::EventDataBlock EncodePaintBlock(const PaintWindow& w);

// OK: the new block becomes the current event's, with the window's kind and
// the chosen status. False (nothing changed) when OK is disabled.
bool CommitPaintWindow(EditorState& s, const PaintWindow& w);

// The manual page F1 opens ("" for a kind without one).
std::string PaintHelpPage(int32_t kind);

}  // namespace editor::drawevents
