// Files of the map editor named by scene rows: a row's value is a path
// relative to the work folder (".\map\a.map", Shift-JIS).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "editor/shell/editor_state.h"

namespace editor::map {

// Host path of a work-folder-relative value: blanks trimmed, its first
// character (the "." of ".\") dropped, then resolved inside the work folder
// (a value that begins with a separator does not reach the root). Empty for
// an empty value.
std::string WorkFileHostPath(std::string_view workFolder, std::string_view valueSjis);
// The part of the value that is resolved there (trimmed, without its first
// character and leading separators): "map\a.map" for ".\map\a.map".
std::string WorkFileRelative(std::string_view valueSjis);

// The value of the `listIndex`-th picture row (codes 100 and 110, counted
// together in row order from 0) of a scene, trimmed; nullopt when there is
// none. The chip sheets of the edited map and of the back map are found so.
std::optional<std::string> ScenePictureValue(const EditorState& s, int32_t scene, int32_t listIndex);

// Blanks trimmed at both ends.
std::string TrimBlanks(std::string_view t);

}  // namespace editor::map
