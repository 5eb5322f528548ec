// Whole-line operations of the script data window: insert, delete, clear,
// line copy by the line numbers, the clipboard text, paste and the keys.
#include <algorithm>

#include "editor/shell/number_rules.h"
#include "editor/script/script_editor.h"
#include "editor/script/sjis_text.h"
#include "editor/shell/editor_ui.h"
#include "host/core/msgbox.h"

namespace editor::script {
namespace {

constexpr char kCrLf[] = "\r\n";
constexpr int kLastLine = kScriptLines - 1;

}  // namespace

void ScriptEditor::InsertLine() {
  if (memoShown) return;  // the line buttons are disabled while the memo is shown
  const int c = std::clamp<int>(gFocusText, 0, kLastLine);
  // A kept line looks empty but holds data, so it is asked about too.
  if ((!lines[kLastLine].func.empty() || lines[kLastLine].kept) &&
      ShowMessage(Sjis("49行目が削除されます。よろしいですか？"),
                  host::MB_YESNO | host::MB_ICONQUESTION) != host::IDYES)
    return;
  const bool was = bUpdating;
  bUpdating = true;
  // Bottom up, so that each line is copied before it is overwritten. Emptying the target first
  // makes the change handling run even if both lines name the same function; arguments and kept
  // follow, since that handling rewrites the one and clears the other.
  for (int i = kLastLine - 1; i >= c; --i) {
    SetFunctionText(i + 1, "");
    SetFunctionText(i + 1, lines[size_t(i)].func);
    for (int k = 0; k < 4; ++k) SetArgText(i + 1, k, lines[size_t(i)].args[size_t(k)].text);
    lines[size_t(i) + 1].kept = lines[size_t(i)].kept;  // a kept line moves with its place
  }
  // Jumps past the insert point follow their lines; 49 cannot move on.
  for (int n = kLastLine; n >= 0; --n)
    for (int k = 0; k < 4; ++k) {
      if (ArgLetter(n, k) != "s")
        continue;
      auto& box = lines[size_t(n)].args[size_t(k)];
      const double v = Val(box.text);
      // Inserting at 10 turns a jump to 12 into 13; a jump to 10 stays and so reaches the new
      // empty line.
      if (v > c && v < kLastLine) box.text = FormatNumber(v + 1);
    }
  SetFunctionText(c, "");
  // Explicit because a kept line has an empty function box, where setting "" runs no change
  // handling.
  lines[size_t(c)].kept.reset();
  for (int k = 0; k < 4; ++k) SetArgText(c, k, "0");
  // Combo1 takes line c's function; its click puts the entry into the box.
  const int16_t row = std::max<int16_t>(0, LineFunctionRow(c));
  // Set before ChooseFunction, which writes to the focused line.
  gFocusText = int16_t(c);
  ChooseFunction(row);
  renumberNotesForInsert(int16_t(c));
  applyLineNoteTips();
  bUpdating = was;
}

void ScriptEditor::DeleteLine() {
  if (memoShown) return;
  const int c = std::clamp<int>(gFocusText, 0, kLastLine);
  const bool was = bUpdating;
  bUpdating = true;
  // Top down here, as each line takes the content of the one below it.
  for (int i = c; i <= kLastLine - 1; ++i) {
    SetFunctionText(i, "");
    SetFunctionText(i, lines[size_t(i) + 1].func);
    for (int k = 0; k < 4; ++k) SetArgText(i, k, lines[size_t(i) + 1].args[size_t(k)].text);
    lines[size_t(i)].kept = lines[size_t(i) + 1].kept;
  }
  for (int n = 0; n <= kLastLine - 1; ++n)
    for (int k = 0; k < 4; ++k) {
      if (ArgLetter(n, k) != "s")
        continue;
      auto& box = lines[size_t(n)].args[size_t(k)];
      const double v = Val(box.text);
      if (v > c) box.text = FormatNumber(v - 1);
    }
  SetFunctionText(kLastLine, "");
  lines[kLastLine].kept.reset();
  for (int k = 0; k < 4; ++k) SetArgText(kLastLine, k, "0");
  const int16_t row = std::max<int16_t>(0, LineFunctionRow(c));
  gFocusText = int16_t(c);
  ChooseFunction(row);
  renumberNotesForDelete(int16_t(c));
  applyLineNoteTips();
  bUpdating = was;
}

void ScriptEditor::ClearLine() {
  if (bArgFocus || memoShown) return;
  ChooseFunction(0);
  // Run by hand as well: if the box already holds row 0's name, ChooseFunction triggers no
  // handling, and a kept line would keep its bytes.
  FunctionBoxChanged(gFocusText);
}

void ScriptEditor::LabelMouseDown(int t, int button, int shift) {
  if (t < 0 || t > kLastLine) return;
  const int s = std::clamp<int>(nCopySrcLine, 0, kLastLine);
  if (shift & 1) {
    if (button == 1)
      for (int k = 0; k < 4; ++k) SetArgText(t, k, lines[size_t(s)].args[size_t(k)].text);
    return;
  }
  if (button == 2) {
    nCopySrcLine = int16_t(t);
    copySourceLabel = Sjis("コピー元：") + std::to_string(t);
    return;
  }
  if (button != 1 && button != 4) return;
  // Copies, because t may be the source itself and the handling below rewrites its boxes.
  const std::string func = lines[size_t(s)].func;
  const auto args = lines[size_t(s)].args;
  // Assigned directly, so that the handling runs even when the name stays the same.
  lines[size_t(t)].func = func;
  FunctionBoxChanged(t);
  for (int k = 0; k < 4; ++k) SetArgText(t, k, args[size_t(k)].text);
  if (button == 4 && LineFunctionRow(t) >= 0)
    for (int k = 0; k < 4; ++k)
      if (ArgLetter(t, k) == "s") {
        auto& box = lines[size_t(t)].args[size_t(k)];
        box.text = FormatNumber(Val(box.text) + (t - s));
      }
}

std::string ScriptEditor::ClipboardText() const {
  const int32_t id = s_.gNowEventID;
  std::string out =
      (id >= 0 && size_t(id) < s_.gListLines.size() ? s_.gListLines[size_t(id)] : std::string()) + kCrLf;
  for (int n = 0; n < kScriptLines; ++n)
    if (!lines[size_t(n)].func.empty()) out += ScriptListingLine(n, lines[size_t(n)]);
  // The quote mark and blank tell memo lines from script lines when PasteText reads the text.
  if (!memo.empty())
    for (const auto& piece : SjisSplit(memo, kCrLf)) out += "' " + piece + kCrLf;
  return out;
}

void ScriptEditor::CopyToClipboard() {
  host_->setClipboardText(ClipboardText());
}

void ScriptEditor::PasteText(std::string_view text) {
  std::string collected;
  bool anyMemo = false;
  if (!text.empty())
    for (const auto& piece : SjisSplit(text, kCrLf)) {
      if (piece.size() >= 2 && piece[0] == '\'' && piece[1] == ' ') {
        collected += piece.substr(2) + kCrLf;
        anyMemo = true;
        continue;
      }
      const auto fields = SjisSplit(piece, kWideSpace);
      // Pieces without a leading number and a function are skipped; grid lines that the text does
      // not name keep their content.
      if (fields.size() < 2 || !IsNumericText(fields[0])) continue;
      const int32_t n = IntFloor32(Val(fields[0]));
      if (n < 0 || n > kLastLine) continue;
      lines[size_t(n)].func = fields[1];
      FunctionBoxChanged(n);
      // A hidden box was copied as one U+3000, which reads as two empty
      // fields; a hidden box before a shown one takes both, so that the
      // later arguments stay in their boxes.
      const int16_t row = LineFunctionRow(n);
      size_t pos = 2;
      for (int k = 0; k < 4 && pos < fields.size(); ++k, ++pos) {
        const bool hidden = row >= 0 && ArgLetter(n, k) == "n";
        if (hidden) {
          if (pos + 1 < fields.size() && fields[pos].empty() && fields[pos + 1].empty()) ++pos;
          continue;
        }
        // A blank field leaves the box as the change handling set it.
        if (!TrimBlanks(fields[pos]).empty()) SetArgText(n, k, fields[pos]);
      }
    }
  if (anyMemo) memo = memo + kCrLf + "----" + kCrLf + collected;
  // Follows the memo's extension, since pasted memo lines can define aliases.
  RebuildVariableList();
  ShowVariableBoxesFromList();
}

void ScriptEditor::PasteFromClipboard() {
  PasteText(host_->clipboardText());
}

void ScriptEditor::PressManual() {
  if (!host_->openManual("_RESOURCE/manual_4_10.html#i4-10"))
    ShowMessage(Sjis("ヘルプファイルが開けませんでした｡ "), host::MB_OK | host::MB_ICONEXCLAMATION);
}

void ScriptEditor::KeyDown(int keyCode, int shift) {
  switch (keyCode) {
    case 83:  // S
      if (!(shift & 2)) return;
      // The open-file test comes first, so without a file nothing is committed.
      if (host_->eventFileOpen() && saveScriptData()) {
        // Counted so that the general error appears only when saveEventFile showed no message of
        // its own.
        const uint64_t shown = MessagesShown();
        if (host_->saveEventFile()) {
          host_->notifyPreviewReload(s_.gNowScene);
        } else if (MessagesShown() == shown) {
          ShowMessage(Sjis("イベントファイルの上書き保存に失敗しました。"),
                      host::MB_OK | host::MB_ICONEXCLAMATION);
        }
      }
      return;
    case 46:  // Delete
      ClearLine();
      return;
    case 112:  // F1
      PressManual();
      return;
    case 113:  // F2
      // Prepared on opening only; the same key closes the memo again.
      if (!memoShown) PrepareMemoKey();
      ToggleMemo();
      return;
    case 115:  // F4: the function input assistant is the form's
      return;
    case 120:  // F9
      if (host_->toolBarOpen() && saveScriptData()) host_->sendEventToPreview(s_.gNowScene);
      return;
    default:
      return;
  }
}

}  // namespace editor::script
