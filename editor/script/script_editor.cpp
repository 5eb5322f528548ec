/*
 * Keeps the fifty-line script grid, its lists and the memo as plain state, and moves an event's
 * block into it and back. Load fills the lists, then the lines; a changed function box runs
 * through FunctionBoxChanged, which recolours, shows or hides the argument boxes; saveScriptData
 * encodes the boxes, commits the block and then stores the memo. The memo is also a data source:
 * line notes ("#3:") and variable aliases ("name=") are read from it, so the variable list has to
 * be rebuilt after the memo changes and before variable arguments are shown.
 */
#include "editor/script/script_editor.h"

#include <algorithm>

#include "editor/shell/number_rules.h"
#include "editor/script/sjis_text.h"
#include "editor/shell/editor_ui.h"
#include "formats/blocks.h"
#include "host/core/gcc12_string_warning.h"
#include "host/core/msgbox.h"

namespace editor::script {
namespace {

VELK_GCC12_STRING_WARNING_OFF  // std::string below: GCC 12 false -Wrestrict
constexpr char kCrLf[] = "\r\n";

bool ValidEvent(const EditorState& s, int32_t id) { return id >= 0 && id < s.EventCount(); }

std::string NoteKey(int n) { return "#" + std::to_string(n) + ":"; }

}  // namespace

ScriptEditor::ScriptEditor(EditorState& state) : s_(state) {}

ScriptArgContext ScriptEditor::ArgContext() const {
  return ScriptArgContext{&varList, &s_.gValTable, s_.gEventHeader.total};
}
VELK_GCC12_STRING_WARNING_ON

// ---------------------------------------------------------------- boxes

int16_t ScriptEditor::LineFunctionRow(int line) const {
  if (line < 0 || line >= kScriptLines) return -1;
  // funcList is filled with one name per gFuncTable row, so the result also indexes the table. Of
  // equal names the first wins.
  return findListIndex(funcList, lines[size_t(line)].func);
}

std::string ScriptEditor::ArgLetter(int line, int k) const {
  const int16_t row = LineFunctionRow(line);
  if (row < 0 || size_t(row) >= s_.gFuncTable.size() || k < 0 || k > 3) return std::string();
  return s_.gFuncTable[size_t(row)].argType[size_t(k)];
}

// A caller that needs the change handling to run puts a different text in first, as Load does with
// "x".
void ScriptEditor::SetFunctionText(int line, std::string_view text) {
  if (line < 0 || line >= kScriptLines) return;
  auto& l = lines[size_t(line)];
  if (l.func == text) return;  // setting the same text runs no handler
  l.func = std::string(text);
  FunctionBoxChanged(line);
}

void ScriptEditor::SetArgText(int line, int k, std::string_view text) {
  if (line < 0 || line >= kScriptLines || k < 0 || k > 3) return;
  // Stores the text without normalising it. Code that fills a whole line sets the function first,
  // because its change handling rewrites the argument texts.
  lines[size_t(line)].args[size_t(k)].text = std::string(text);
}

VELK_GCC12_STRING_WARNING_OFF  // std::string below: GCC 12 false -Wrestrict
void ScriptEditor::FunctionBoxChanged(int line) {
  if (line < 0 || line >= kScriptLines) return;
  auto& l = lines[size_t(line)];
  l.labelBold = true;
  l.kept.reset();  // an edited line is stored from its boxes
  if (l.func.empty()) {
    for (auto& a : l.args) {
      a.text = "0";
      a.shown = false;
    }
    return;
  }
  const int16_t c = LineFunctionRow(line);
  if (c >= 0 && size_t(c) < s_.gFuncTable.size()) {
    l.funcColor = kFuncColorKnown;
    for (int k = 0; k < 4; ++k) {
      const std::string& letter = s_.gFuncTable[size_t(c)].argType[size_t(k)];
      applyArgType(letter, l.args[size_t(k)]);
      l.args[size_t(k)].shown = letter != "n";
    }
    // On the focused line the table's spelling replaces the typed one, which can re-enter this
    // handler once; the second pass finds the same text and stops.
    if (line == gFocusText) ChooseFunction(c);
    return;
  }
  l.funcColor = kFuncColorUnknown;
  for (auto& a : l.args) {
    a.shown = true;
    applyArgType("?", a);
  }
}
VELK_GCC12_STRING_WARNING_ON

void ScriptEditor::ChooseFunction(int16_t row) {
  if (row < 0 || size_t(row) >= funcList.size()) return;
  SetFunctionText(gFocusText, funcList[size_t(row)]);
  // Needed although the change handling shows help too: it does not run when the box already holds
  // this name.
  showFunctionHelp(row);
}

void ScriptEditor::showFunctionHelp(int16_t row) {
  if (row < 0 || size_t(row) >= s_.gFuncTable.size()) return;
  const ScriptFunctionDef& def = s_.gFuncTable[size_t(row)];
  helpText = FunctionHelpText(def);
  argTips = def.argText;
}

// ---------------------------------------------------------------- load

VELK_GCC12_STRING_WARNING_OFF  // std::string below: GCC 12 false -Wrestrict
void ScriptEditor::Load() {
  const int32_t id = s_.gNowEventID;
  const bool valid = ValidEvent(s_, id);
  okEnabled = valid && s_.gEventInclude[size_t(id)] == -1;

  bUpdating = true;
  nFocusArg = -1;
  memoShown = false;
  for (int n = 0; n < kScriptLines; ++n) {
    for (auto& a : lines[size_t(n)].args) a.text = "0";
    lines[size_t(n)].func = "x";  // so that emptying runs the change handling
    SetFunctionText(n, "");
  }
  bArgFocus = false;

  textButtonEnabled = std::any_of(s_.gSceneRows.begin(), s_.gSceneRows.end(), [&](const SceneRow& r) {
    return r.scene == s_.gNowScene && r.code == 700;
  });

  const int32_t count = std::max<int32_t>(0, s_.EventCount());
  // Maps an event id to its picker row. Events of kind 0 get no row and keep 0, the first entry:
  // if event 1 of three is the one of kind 0, the map is 1, 0, 2.
  nEventPickerIndex.assign(size_t(count), 0);
  eventPicker.assign(1, Sjis("□0)指定無し"));
  for (int32_t e = 0; e < count; ++e) {
    if (s_.gEventKind[size_t(e)] == 0) continue;
    eventPicker.push_back(size_t(e) < s_.gListLines.size() ? s_.gListLines[size_t(e)] : std::string());
    nEventPickerIndex[size_t(e)] = int32_t(eventPicker.size()) - 1;
  }

  // The order matters: aliases come from the memo, and decoding the variable arguments below reads
  // the finished list.
  loadScriptMemo();

  funcList.clear();
  for (const auto& row : s_.gFuncTable) funcList.push_back(row.name);
  RebuildVariableList();

  if (valid && s_.gEventKind[size_t(id)] == formats::kKindScriptData) {
    const int32_t index = s_.gEventIndex[size_t(id)];
    if (index >= 0 && size_t(index) < s_.gScriptBlocks.size()) {
      const EventDataBlock& block = s_.gScriptBlocks[size_t(index)];
      const ScriptArgContext ctx = ArgContext();
      std::string damaged;
      for (int n = 0; n < kScriptLines; ++n) {
        const formats::ScriptLine sl = formats::ScriptDataBlock::GetLine(block, n);
        // A command that is no row of the table shows as an empty line; the
        // line keeps its bytes until it is edited, and the author is told.
        const bool known = sl.command >= 0 && size_t(sl.command) < funcList.size();
        SetFunctionText(n, known ? funcList[size_t(sl.command)] : std::string());
        if (!known) {
          lines[size_t(n)].kept = sl;
          damaged += (damaged.empty() ? "" : ", ") + std::to_string(n) + Sjis("行目(") + std::to_string(sl.command) + ")";
          continue;
        }
        const auto& row = s_.gFuncTable[size_t(sl.command)];
        for (int k = 0; k < 4; ++k)
          SetArgText(n, k, scriptArgToText(sl.arg[k], row.argType[size_t(k)], ctx));
      }
      if (!damaged.empty())
        ShowMessage(Sjis("このスクリプトには、関数表にない命令番号の行があります: ") + damaged + "\r\n" +
                        Sjis("これらの行は空行として表示されますが、編集しなければそのまま保存されます。"),
                    host::MB_OK | host::MB_ICONEXCLAMATION);
    }
  }

  applyLineNoteTips();
  // Filling the boxes marked lines as edited; loading is no edit.
  for (auto& l : lines) l.labelBold = false;
  bUpdating = false;

  // Focus entry of function box 0.
  gFocusText = 0;
  const int16_t c = LineFunctionRow(0);
  if (c >= 0) ChooseFunction(c);
}
VELK_GCC12_STRING_WARNING_ON

// ---------------------------------------------------------------- commit

bool ScriptEditor::CheckMemoCharacters() {
  const char* message = nullptr;
  size_t at = SjisFind(memo, ",");
  if (at != std::string::npos) {
    message = "「,」は使用できません。ほかの文字を使用してください。";
  } else if ((at = SjisFind(memo, "\"")) != std::string::npos) {
    message = "「\"」は使用できません。ほかの文字を使用してください。";
  }
  if (message == nullptr) return true;
  ShowMessage(Sjis(message), host::MB_OK | host::MB_ICONINFORMATION);
  memoSelStart = at;
  memoSelLength = 1;
  return false;
}

bool ScriptEditor::saveScriptData() {
  // Both tests come before any change, so when they fail the event and its stored memo stay as
  // they were.
  if (memoShown && !CheckMemoCharacters()) return false;
  const int32_t id = s_.gNowEventID;
  if (!ValidEvent(s_, id)) return false;

  EventDataBlock block{};
  const ScriptArgContext ctx = ArgContext();
  for (int n = 0; n < kScriptLines; ++n) {
    // Taken past the boxes: those of such a line are empty and would encode as another command.
    if (const auto& kept = lines[size_t(n)].kept) {
      formats::ScriptDataBlock::SetLine(block, n, *kept);
      continue;
    }
    formats::ScriptLine sl;
    int16_t c = findListIndex(funcList, lines[size_t(n)].func);
    if (c < 0 || size_t(c) >= s_.gFuncTable.size()) {
      // An unknown name empties the line, which is then encoded as row 0 with that row's letters.
      // Changing the box as well keeps the grid in step with the block.
      SetFunctionText(n, "");
      c = 0;
    }
    sl.command = c;
    const auto& row = s_.gFuncTable[size_t(c)];
    for (int k = 0; k < 4; ++k)
      sl.arg[k] = scriptArgFromText(lines[size_t(n)].args[size_t(k)].text, row.argType[size_t(k)], ctx);
    formats::ScriptDataBlock::SetLine(block, n, sl);
  }
  s_.CommitEvent(id, formats::kKindScriptData, formats::velkIS_DATA, block);
  // Runs after the loop, so that lines emptied there are left out of the listing.
  saveScriptMemo();
  return true;
}

// ---------------------------------------------------------------- memo

std::optional<std::string> MemoValueAfter(std::string_view text, std::string_view key) {
  // The first match anywhere in the text counts, not just one at a line start. For "#3:" the text
  // "#3:door" gives "door"; a key with nothing after it gives an empty string, not nullopt.
  const size_t at = SjisFind(text, key);
  if (at == std::string_view::npos) return std::nullopt;
  const size_t from = at + key.size();
  const size_t end = SjisFind(text, kCrLf, from);
  return std::string(text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
}

// PasteText reads this form back, so the two must change together. With its separator a hidden box
// yields two U+3000 in a row.
std::string ScriptListingLine(int n, const ScriptGridLine& line) {
  std::string out = std::to_string(n) + kWideSpace + line.func;
  for (const auto& a : line.args) {
    out += kWideSpace;
    out += a.shown ? a.text : std::string(kWideSpace);
  }
  return out + kCrLf;
}

void ScriptEditor::saveScriptMemo() {
  const int32_t id = s_.gNowEventID;
  int32_t idx = s_.FindMemo(id);
  if (idx < 0) idx = s_.AppendMemo(id, std::string());
  ScriptMemo& entry = s_.gMemos[size_t(idx)];
  entry.eventId = id;
  // No line break goes before the marker, so the cut in loadScriptMemo returns the memo unchanged
  // and repeated saves do not lengthen it. The listing behind the marker is rebuilt from the boxes
  // at each save.
  entry.text = memo + kMemoMarker + kCrLf;
  for (int n = 0; n < kScriptLines; ++n)
    if (!lines[size_t(n)].func.empty()) entry.text += ScriptListingLine(n, lines[size_t(n)]);
}

void ScriptEditor::loadScriptMemo() {
  const int32_t idx = s_.FindMemo(s_.gNowEventID);
  if (idx < 0 || size_t(idx) >= s_.gMemos.size()) {
    memo.clear();
    return;
  }
  const std::string& text = s_.gMemos[size_t(idx)].text;
  const size_t at = SjisFind(text, kMemoMarker);
  memo = at == std::string::npos ? text : text.substr(0, at);
}

void ScriptEditor::getMemoAlias(std::string_view name, int16_t listIndex) {
  if (name.empty() || listIndex < 0 || size_t(listIndex) >= varList.size()) return;
  const auto alias = MemoValueAfter(memo, std::string(name) + "=");
  if (!alias) return;
  // An alias equal to a real variable name would hide that variable, since findListIndex searches
  // the list before the table.
  for (const auto& row : s_.gValTable) {
    // Row 0 has no name; an empty alias stands for no variable's name.
    if (!row.name.empty() && SjisEqualsNoCase(row.name, *alias)) {
      ShowMessage(Sjis("「") + *alias + "(" + SjisLower(*alias) + ")" +
                      Sjis("」はシステムで定義されているため、別名として定義できません。"),
                  host::MB_OK | host::MB_ICONINFORMATION);
      return;
    }
  }
  varList[size_t(listIndex)] = *alias;
}

std::string ScriptEditor::getMemoDescription(std::string_view name) const {
  if (name.empty()) return std::string();
  const std::string key = std::string(name) + ":";
  std::string out;
  // The memo being edited comes first, set off by a dashed rule; the stored memos follow, and may
  // include this event's own.
  if (auto v = MemoValueAfter(memo, key))
    out = *v + kCrLf + std::string(28, '-') + kCrLf;
  const int32_t last = std::min<int32_t>(s_.gMemoLast, int32_t(s_.gMemos.size()) - 1);
  for (int32_t k = 0; k <= last; ++k) {
    const ScriptMemo& m = s_.gMemos[size_t(k)];
    if (m.eventId < 0) continue;  // a dropped memo belongs to no event
    if (auto v = MemoValueAfter(m.text, key))
      out += Sjis("■") + std::to_string(m.eventId) + ":" + *v + kCrLf;
  }
  return out;
}

void ScriptEditor::applyLineNoteTips() {
  for (int n = 0; n < kScriptLines; ++n)
    lines[size_t(n)].tip = MemoValueAfter(memo, NoteKey(n)).value_or(std::string());
}

void ScriptEditor::RebuildVariableList() {
  varList.clear();
  for (size_t i = 0; i < s_.gValTable.size() && i < 32767; ++i) {
    // Pushed before the alias lookup, which refuses an index the list does not hold yet. Starting
    // from the plain names also drops aliases that were deleted from the memo.
    varList.push_back(s_.gValTable[i].name);
    getMemoAlias(s_.gValTable[i].name, int16_t(i));
  }
}

void ScriptEditor::ShowVariableBoxesFromList() {
  for (int n = 0; n < kScriptLines; ++n)
    for (int k = 0; k < 4; ++k) {
      if (ArgLetter(n, k) != "v") continue;
      auto& box = lines[size_t(n)].args[size_t(k)];
      const int16_t v = findListIndex(varList, box.text, &s_.gValTable);
      box.text = v >= 0 && size_t(v) < varList.size() ? varList[size_t(v)] : std::string();
    }
}

void ScriptEditor::ToggleMemo() {
  if (!memoShown) {
    memoShown = true;
    return;
  }
  if (!CheckMemoCharacters()) return;
  memoShown = false;
  applyLineNoteTips();
  // While the old list still knows the old aliases, boxes go back to plain names; after the
  // rebuild they take the new ones. A box showing alias hp of variable v5 becomes v5, then life if
  // the memo now says v5=life. Without this step the old alias would match nothing and the box
  // would be emptied.
  for (int n = 0; n < kScriptLines; ++n)
    for (int k = 0; k < 4; ++k) {
      if (ArgLetter(n, k) != "v") continue;
      auto& box = lines[size_t(n)].args[size_t(k)];
      const int16_t v = findListIndex(varList, box.text, &s_.gValTable);
      if (v >= 0 && size_t(v) < s_.gValTable.size()) box.text = s_.gValTable[size_t(v)].name;
    }
  RebuildVariableList();
  ShowVariableBoxesFromList();
}

void ScriptEditor::PrepareMemoKey() {
  if (bArgFocus) {
    if (nFocusArg < 0 || ArgLetter(nFocusArg / 4, nFocusArg % 4) != "v") return;
    const std::string t = lines[size_t(nFocusArg / 4)].args[size_t(nFocusArg % 4)].text;
    if (!SjisContains(memo, t)) memo += kCrLf + t + ":";
    // One past the name, to step over the colon; held to the memo's end in case the name is the
    // last text in it.
    memoCaret = std::min(memo.size(), SjisFind(memo, t) + t.size() + 1);
    return;
  }
  const std::string key = NoteKey(gFocusText);
  if (!SjisContains(memo, key)) memo += kCrLf + key;
  memoCaret = SjisFind(memo, key) + key.size();
}

// In "aa / bb / cc" with the caret at 6, the last separator to end by then ends at 5: the list
// becomes "bb / cc" and "bb" is returned.
std::optional<std::string> PickCandidate(std::string& list, size_t caret) {
  static constexpr char kSep[] = " / ";
  if (caret == 0) return std::nullopt;
  size_t cut = std::string::npos;
  for (size_t at = SjisFind(list, kSep); at != std::string::npos && at + 3 <= caret;
       at = SjisFind(list, kSep, at + 3))
    cut = at + 3;
  if (cut != std::string::npos) list.erase(0, cut);
  const size_t first = SjisFind(list, kSep);
  // A candidate needs a separator after it, so help text without one is not taken for a name.
  if (first == std::string::npos) return std::nullopt;
  return list.substr(0, first);
}

void ScriptEditor::ClickFunctionCandidates(size_t caret) {
  if (auto name = PickCandidate(helpText, caret)) SetFunctionText(gFocusText, *name);
}

void ScriptEditor::ClickVariableCandidates(size_t caret) {
  if (caret == 0 || nVarBox < 0 || nVarBox >= kScriptLines * 4) return;
  auto& box = lines[size_t(nVarBox / 4)].args[size_t(nVarBox % 4)];
  if (auto name = PickCandidate(argInfoText, caret)) box.text = *name;
  const int16_t v = findListIndex(varList, box.text, &s_.gValTable);
  if (v > 0 && size_t(v) < varList.size()) {
    // The list's click puts its entry into the box.
    combo2Index = v;
    box.text = varList[size_t(v)];
  }
}

// ---------------------------------------------------------------- notes

std::string RenumberNotesForInsert(std::string_view memo, int line) {
  std::string out(memo);
  for (int i = kScriptLines; i >= line + 1; --i) out = SjisReplaceAll(out, NoteKey(i - 1), NoteKey(i));
  return out;
}

std::string RenumberNotesForDelete(std::string_view memo, int line) {
  std::string out(memo);
  for (int i = line; i <= kScriptLines - 1; ++i) out = SjisReplaceAll(out, NoteKey(i + 1), NoteKey(i));
  return out;
}

void ScriptEditor::renumberNotesForInsert(int16_t line) { memo = RenumberNotesForInsert(memo, line); }
void ScriptEditor::renumberNotesForDelete(int16_t line) { memo = RenumberNotesForDelete(memo, line); }

}  // namespace editor::script
