// The initial variable values dialog without widgets: the 64 values i0..i63
// of the character's working copy, the names and comments the script
// memo gives them, paging, clearing, copy and paste.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "editor/shell/editor_state.h"

namespace editor::drawevents {

constexpr int kValRows = 10, kValCount = 64, kValTopMax = kValCount - kValRows;

// The author's part of a memo: the text before "-- system added --".
std::string MemoAuthorPart(std::string_view memo);
// The alias of a variable ("i12") in the memo text; the name itself when
// there is none or when it equals (ignoring case) a variable of the table.
std::string ValAlias(std::string_view memo, std::string_view name, const EditorState& s);
// The comment of a variable ("" when none).
std::string ValComment(std::string_view memo, std::string_view name);

class CharValInitModel {
 public:
  // `scriptBoxText`: the character editor's script box while it is open.
  CharValInitModel(const EditorState& s, const CharMemRecord& work, std::optional<std::string> scriptBoxText);

  bool okEnabled = false;
  int top = 0;       // variable shown in the first row
  int focusRow = 0;  // row whose box last had the focus
  std::string memo;  // author's part of the script memo (Shift-JIS)

  int32_t value(int k) const { return values_[size_t(k)]; }
  // Row r's label ("alias：comment", Shift-JIS) and box text.
  std::string RowLabel(int r) const;
  std::string RowText(int r) const;

  // A box's text changed: stored when numeric.
  void BoxChanged(int r, std::string_view text);
  void SetTop(int t);
  // Up/Down: the new focus row (the view may scroll instead).
  void Key(bool up);
  void ClearAll();
  std::string CopyText() const;
  void Paste(std::string_view text);
  // OK: i0..i63 of the working copy.
  void WriteTo(CharMemRecord& work) const;

 private:
  const EditorState& s_;
  std::array<int32_t, kValCount> values_{};
};

}  // namespace editor::drawevents
