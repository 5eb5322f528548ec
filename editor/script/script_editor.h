// The script data window's logic without widgets: the 50 lines of boxes,
// the lists, the memo panel, loading an event's block, the commit, the line
// operations, the clipboard text, memos, line notes and aliases. The form
// mirrors this state into its controls.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/script/script_codec.h"
#include "editor/shell/editor_state.h"
#include "editor/shell/event_editor_host.h"

namespace editor::script {

inline constexpr int kScriptLines = 50;

// One line of the grid: function box Text3(n), argument boxes
// Text1(4n)..Text1(4n+3), the label Label1(n).
struct ScriptGridLine {
  std::string func;
  Rgb funcColor = kFuncColorKnown;
  std::array<ArgBox, 4> args;
  bool labelBold = false;
  std::string tip;  // tool tip of the function box and the label
  // A loaded line whose command is no row of the function table: shown
  // empty, and stored back as it was while nobody edits the line.
  std::optional<formats::ScriptLine> kept;
};

class ScriptEditor {
 public:
  explicit ScriptEditor(EditorState& state);

  // ---- the form's Load handler (logic steps)
  void Load();

  // ---- state the form mirrors
  std::array<ScriptGridLine, kScriptLines> lines;
  std::vector<std::string> funcList;     // Combo1
  std::vector<std::string> varList;      // Combo2
  std::vector<std::string> eventPicker;  // Combo3
  std::vector<int32_t> nEventPickerIndex;
  std::string memo;                      // Text5
  bool memoShown = false;                // Text5 / Text6 visible, grid locked
  size_t memoSelStart = 0, memoSelLength = 0;  // selection asked of Text5
  bool okEnabled = true;
  bool textButtonEnabled = false;
  int16_t gFocusText = 0;
  int16_t nCopySrcLine = 0;
  std::string copySourceLabel;           // Label2
  bool bArgFocus = false;
  int16_t nFocusArg = -1;
  bool bUpdating = false;
  std::string helpText;                  // Text2
  std::array<std::string, 4> argTips;    // tool tips of the focused line's argument boxes

  // ---- boxes set by code (their change handling runs)
  void SetFunctionText(int line, std::string_view text);
  // The function box change handling of a line (one of the box rules).
  void FunctionBoxChanged(int line);
  // Row of the function box text, -1 when it names none.
  int16_t LineFunctionRow(int line) const;
  // The type letter of an argument box (as stored), empty when its line
  // names no function.
  std::string ArgLetter(int line, int k) const;
  // Combo1 click: the current line takes entry `row`; its help shows.
  void ChooseFunction(int16_t row);
  void showFunctionHelp(int16_t row);
  ScriptArgContext ArgContext() const;

  // ---- commit
  bool saveScriptData();

  // ---- line operations
  void InsertLine();   // Command3
  void DeleteLine();   // Command6
  void ClearLine();    // Command11 and Delete
  // Label1 MouseDown: button 1 left, 2 right, 4 middle; shift mask 1/2/4.
  void LabelMouseDown(int index, int button, int shift);
  std::string ClipboardText() const;   // ScriptClipboardText
  void CopyToClipboard();              // Command8
  void PasteText(std::string_view text);
  void PasteFromClipboard();           // Command10
  void renumberNotesForInsert(int16_t line);
  void renumberNotesForDelete(int16_t line);

  // ---- keys: KeyCode, shift mask 1 Shift, 2 Ctrl, 4 Alt
  void KeyDown(int keyCode, int shift);
  void PressManual();                  // Command2

  // ---- memo, notes and aliases
  void saveScriptMemo();
  void loadScriptMemo();
  void getMemoAlias(std::string_view name, int16_t listIndex);
  std::string getMemoDescription(std::string_view name) const;
  void applyLineNoteTips();
  void ToggleMemo();                   // Command7
  void RebuildVariableList();
  // Each variable box shows its variable as the rebuilt list names it (an
  // alias or the plain name); an unknown variable empties the box.
  void ShowVariableBoxesFromList();
  void PrepareMemoKey();               // the F2 preparation
  // Clicks on the candidate lists: Text2 (functions) and Text4
  // (variables, for the box nVarBox), with the caret's byte position.
  void ClickFunctionCandidates(size_t caret);
  void ClickVariableCandidates(size_t caret);
  std::string argInfoText;             // Text4
  int16_t nVarBox = -1;
  int16_t combo2Index = 0;
  size_t memoCaret = 0;

  // Where the keys, the manual and the clipboard reach outside the window:
  // the default host until the window installs its own (not owned).
  void setHost(EventEditorHost& host) { host_ = &host; }

 private:
  // The comma / double-quote test of the memo; false (with the message and
  // the selection) when it holds either.
  bool CheckMemoCharacters();
  void SetArgText(int line, int k, std::string_view text);
  EditorState& s_;
  EventEditorHost* host_ = &DefaultEventEditorHost();
};

// One script line as text: number, U+3000, function, then per argument
// U+3000 and the box text (a hidden box gives U+3000), CR LF.
std::string ScriptListingLine(int n, const ScriptGridLine& line);

// The value after the first occurrence of `key` up to the next CR LF (or
// the end); nullopt when the key is absent.
std::optional<std::string> MemoValueAfter(std::string_view text, std::string_view key);

// A candidate list clicked at `caret`: everything up to the last " / "
// that ends at or before the caret is cut, so the list begins with the
// clicked candidate. Returns that candidate (the text before the first
// " / "), or nullopt when the text holds no candidate list.
std::optional<std::string> PickCandidate(std::string& list, size_t caret);

// Line-note keys of the memo after a line insert or delete at `line`.
std::string RenumberNotesForInsert(std::string_view memo, int line);
std::string RenumberNotesForDelete(std::string_view memo, int line);

inline constexpr char kMemoMarker[] = "-- system added --";

}  // namespace editor::script
