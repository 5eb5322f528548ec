// The animation pattern editor's logic without widgets: the sheet's cell
// size and Y origin, the picture choice, the pattern list of end frames with
// add, delete, lengthen and shorten, the frame-to-cell rule, the keys and
// the commit of a new AnimDataBlock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/shell/editor_state.h"
#include "editor/shell/event_editor_host.h"
#include "editor/shell/picture_reader.h"

namespace editor::pathanim {

inline constexpr int kMaxAnimPatterns = 250;
inline constexpr int32_t kMaxAnimFrame = 32767;

struct CellSizePreset {
  const char* caption;
  int32_t width, height;
};
const std::vector<CellSizePreset>& AnimCellPresets();

// The cell of frame f on a sheet: columns = Int(sheet width / cell width),
// at least 1.
struct CellPos {
  int32_t left = 0, top = 0;
};
int32_t SheetColumns(int32_t sheetWidth, double cellWidth);
CellPos FrameCell(int32_t frame, int32_t columns, int32_t cellWidth, int32_t cellHeight, int32_t yOrigin);

class AnimEditor {
 public:
  // `pictures` (not owned) reads the chosen sheet; a sheet it cannot read
  // is empty.
  explicit AnimEditor(EditorState& state, PictureReader& pictures = NoPictureReader());

  void Load();                                   // Form_Load
  void ListSceneBitmaps(int32_t scene);
  void ChoosePicture(int32_t position);          // Combo1 click
  void SetCellWidthText(std::string_view text);  // Text2(0) change
  void SetCellHeightText(std::string_view text); // Text2(1) change
  void SetYOriginText(std::string_view text);    // Text1 change
  void ChoosePreset(int index);                  // Option3(i) click
  void SetYOriginSpin(int32_t value);            // VScroll1 change
  void SetWidthSpin(int32_t value);              // HScroll3 change
  void SetHeightSpin(int32_t value);             // VScroll2 change
  void SetFrameCursor(int32_t f);                // HScroll1 change

  bool CanAdd() const;
  std::string AddCaption() const;  // Shift-JIS
  void Add();
  void Delete();
  void Lengthen();
  void Shorten();
  void SelectPattern(int32_t position);
  // List2's lines: "(i) start - end".
  std::vector<std::string> PatternListText() const;
  // Keys: 'A', 'D', arrows (VK codes 37 to 40), F1 (112).
  void KeyDown(int keyCode);
  // OK: appends the block and points the event at it.
  void Commit();

  std::vector<std::string> pictures;  // Combo1 entries
  int32_t picture = -1;               // Combo1 selection
  int32_t sheetWidth = 0, sheetHeight = 0;
  std::string widthText = "8", heightText = "8", yOriginText, originLabel = "0";
  int32_t widthSpin = 1, heightSpin = 1, yOriginSpin = 0, yOriginSpinMax = 4096;
  int16_t nSheetColumns = 1;
  std::vector<int32_t> patterns;  // end frames (List1)
  int32_t selected = -1;          // List1 / List2 selection
  int32_t frameCursor = 0;        // HScroll1
  bool okEnabled = true;
  // Where the manual key reaches outside the window: the default host until
  // the window installs its own (not owned).
  void setHost(EventEditorHost& host) { host_ = &host; }

 private:
  void UpdateColumns();
  EditorState& s_;
  PictureReader* pictures_;
  EventEditorHost* host_ = &DefaultEventEditorHost();
};

}  // namespace editor::pathanim
