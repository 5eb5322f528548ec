// Where the editor finds the files it ships with (func.csv, val.csv,
// template.evt): beside the editor first, as in a build folder or an unpacked
// copy, then in the data folder of an installed copy (share/velk next to the
// bin folder the editor runs from).
#pragma once

#include <string>
#include <string_view>

namespace editor {

// The installed data folder for an editor in `appFolder` (no trailing '/').
std::string InstalledDataFolder(std::string_view appFolder);

// The existing copy of `name` beside the editor (gAppFolder) or else in the
// installed data folder; when neither exists, the path beside the editor, so
// a failure names the first place looked at.
std::string EditorDataFile(std::string_view name);

}  // namespace editor
