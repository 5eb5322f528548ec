// The fixed-selection event lists offered beside event-ID boxes: first
// "□0)指定無し", then the event list line of every event of the wanted kinds
// in ascending ID order, with a table from event ID to list position.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/shell/editor_state.h"

namespace editor::drawevents {

struct EventPicker {
  std::vector<std::string> items;       // Shift-JIS
  std::vector<int32_t> positionOf;      // per event ID; 0 = not listed

  // The list position of an ID: 0 for an ID outside the table or of an
  // event of another kind.
  int32_t PositionOf(int32_t id) const;
};

// The number of events the editors list: the event file's total, limited
// to the rows the table really has.
int32_t ListedEventCount(const EditorState& s);

// Builds the picker over the kinds.
EventPicker BuildEventPicker(const EditorState& s, std::initializer_list<int32_t> kinds);

// The ID text of an item: from its second character up to the first ")";
// nullopt for an item without ")".
std::optional<std::string> PickerItemId(std::string_view itemSjis);

// Shift-JIS "□0)指定無し".
const std::string& PickerNoneItem();

}  // namespace editor::drawevents
