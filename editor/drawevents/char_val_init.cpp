/*
 * Keeps the numbers and labels of the initial-value dialog apart from its widgets. The constructor
 * copies i0 to i63 out of a character record and looks up the memo of the character's script; the
 * row methods then show ten values at a time, counted from `top`. Edits stay in the model's own
 * array until WriteTo puts them into a record, so dropping the model drops them.
 */
#include "editor/drawevents/char_val_init.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "editor/shell/editor_ui.h"
#include "editor/shell/number_rules.h"
#include "formats/char_record.h"
#include "host/core/gcc12_string_warning.h"

namespace editor::drawevents {
namespace {

namespace CR = formats::CharRecord;

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The casts matter: tolower needs a value of 0 to 255, and a Shift-JIS byte above 0x7F
           // is negative where char is signed.
           return std::tolower(uint8_t(x)) == std::tolower(uint8_t(y));
         });
}

// The text after `key` up to the next CR LF; nullopt when the key is absent.
std::optional<std::string> AfterKey(std::string_view memo, std::string_view key) {
  // The first match counts, wherever it stands in the memo. In "i3=hp\r\n" the key "i3=" gives
  // from = 3 and end = 5, so "hp".
  const size_t at = memo.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  const size_t from = at + key.size();
  const size_t end = memo.find("\r\n", from);
  return std::string(memo.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
}

// A value read from a text as a whole number; out-of-range values stop at
// the int32 limits rather than wrap.
int32_t WholeValue(std::string_view text) { return RoundHalfEven32(Val(text)); }

}  // namespace

std::string MemoAuthorPart(std::string_view memo) {
  const size_t at = memo.find("-- system added --");
  // Without the marker `at` is npos, and substr then returns the whole memo.
  return std::string(memo.substr(0, at));
}

std::string ValAlias(std::string_view memo, std::string_view name, const EditorState& s) {
  auto alias = AfterKey(memo, std::string(name) + "=");
  if (!alias) return std::string(name);
  for (const ScriptVariableDef& v : s.gValTable)
    if (!v.name.empty() && SameIgnoringCase(v.name, *alias)) return std::string(name);
  return *alias;
}

std::string ValComment(std::string_view memo, std::string_view name) {
  return AfterKey(memo, std::string(name) + ":").value_or(std::string());
}

CharValInitModel::CharValInitModel(const EditorState& s, const CharMemRecord& work,
                                   std::optional<std::string> scriptBoxText)
    : s_(s) {
  const int32_t id = s.gNowEventID;
  okEnabled = id >= 0 && id < s.EventCount() && s.gEventInclude[size_t(id)] == -1;
  for (int k = 0; k < kValCount; ++k) values_[size_t(k)] = work.Field(CR::i(k));
  std::optional<int32_t> scriptId;
  // The box text wins over the stored record, so the memo fits a script number that has been typed
  // but not stored yet.
  if (scriptBoxText) {
    scriptId = WholeValue(*scriptBoxText);
  } else if (id >= 0 && id < s.EventCount() && s.gEventKind[size_t(id)] == 1) {
    const int32_t index = s.gEventIndex[size_t(id)];
    if (index >= 0 && size_t(index) < s.gCharRecords.size())
      scriptId = s.gCharRecords[size_t(index)].Field(CR::ScriptEvent);
  }
  if (scriptId) {
    for (const ScriptMemo& m : s.gMemos) {
      if (m.eventId == *scriptId) {
        memo = MemoAuthorPart(m.text);
        break;
      }
    }
  }
}

VELK_GCC12_STRING_WARNING_OFF  // std::string below: GCC 12 false -Wrestrict
std::string CharValInitModel::RowLabel(int r) const {
  const std::string name = "i" + std::to_string(top + r);
  return ValAlias(memo, name, s_) + Sjis("：") + ValComment(memo, name);
}
VELK_GCC12_STRING_WARNING_ON

std::string CharValInitModel::RowText(int r) const { return std::to_string(values_[size_t(top + r)]); }

void CharValInitModel::BoxChanged(int r, std::string_view text) {
  // Text that is not numeric, such as a half-typed entry, leaves the old value in place.
  if (r < 0 || r >= kValRows || !IsNumericText(text)) return;
  values_[size_t(top + r)] = WholeValue(text);
}

void CharValInitModel::SetTop(int t) { top = std::clamp(t, 0, kValTopMax); }

void CharValInitModel::Key(bool up) {
  if (up) {
    if (focusRow > 0) --focusRow;
    else if (top > 0) SetTop(top - 1);
  } else {
    // The focus moves first and the page scrolls only from the last row: at focusRow 9 and top 0,
    // Down keeps the row and makes top 1, so it shows i10.
    if (focusRow < kValRows - 1) ++focusRow;
    else if (top < kValTopMax) SetTop(top + 1);
  }
}

void CharValInitModel::ClearAll() { values_.fill(0); }

std::string CharValInitModel::CopyText() const {
  std::string out;
  for (int32_t v : values_) out += std::to_string(v) + "\r\n";
  return out;
}

void CharValInitModel::Paste(std::string_view text) {
  if (text.empty()) return;
  size_t from = 0;
  // A short list leaves the values after its end unchanged, and lines past the 64th are ignored.
  for (int k = 0; k < kValCount; ++k) {
    const size_t end = text.find("\r\n", from);
    values_[size_t(k)] = WholeValue(text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
    if (end == std::string_view::npos) break;
    from = end + 2;
  }
}

void CharValInitModel::WriteTo(CharMemRecord& work) const {
  for (int k = 0; k < kValCount; ++k) work.SetField(CR::i(k), values_[size_t(k)]);
}

}  // namespace editor::drawevents
