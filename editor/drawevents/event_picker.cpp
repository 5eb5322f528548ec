/*
 * Builds a list of events of chosen kinds for a picker, plus the reverse table from event ID to
 * list position. PickerItemId goes the other way, reading the ID text back out of a chosen line.
 */
#include "editor/drawevents/event_picker.h"

#include <algorithm>

#include "editor/shell/editor_ui.h"
#include "host/core/sjis.h"

namespace editor::drawevents {

int32_t EventPicker::PositionOf(int32_t id) const {
  if (id < 0 || size_t(id) >= positionOf.size()) return 0;
  return positionOf[size_t(id)];
}

int32_t ListedEventCount(const EditorState& s) {
  return std::clamp(s.gEventHeader.total, 0, s.EventCount());
}

const std::string& PickerNoneItem() {
  static const std::string none = Sjis("□0)指定無し");
  return none;
}

EventPicker BuildEventPicker(const EditorState& s, std::initializer_list<int32_t> kinds) {
  EventPicker p;
  const int32_t n = ListedEventCount(s);
  p.items.push_back(PickerNoneItem());
  p.positionOf.assign(size_t(n), 0);
  for (int32_t i = 0; i < n; ++i) {
    if (std::find(kinds.begin(), kinds.end(), s.gEventKind[size_t(i)]) == kinds.end()) continue;
    // The size before the push is the new line's position. The first match gets 1, because 0 is
    // taken by the "none" line.
    p.positionOf[size_t(i)] = int32_t(p.items.size());
    p.items.push_back(size_t(i) < s.gListLines.size() ? s.gListLines[size_t(i)] : std::string());
  }
  return p;
}

std::optional<std::string> PickerItemId(std::string_view item) {
  if (item.empty()) return std::nullopt;
  // The mark is one character, which in Shift-JIS takes two bytes.
  const size_t start = host::IsDBCSLeadByte(uint8_t(item[0])) && item.size() > 1 ? 2 : 1;
  // For "□0)指定無し" start is 2 and close is 3, which gives "0".
  const size_t close = item.find(')', start);
  if (close == std::string_view::npos) return std::nullopt;
  return std::string(item.substr(start, close - start));
}

}  // namespace editor::drawevents
