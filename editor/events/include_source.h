// The include event editor's source path: a chosen file inside the work
// folder becomes ".\" + its relative path in lower case (Shift-JIS, "\"
// separators).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace editor::events {

// nullopt: the file lies outside the work folder.
std::optional<std::string> IncludeStoredPath(std::string_view chosenHostPath, std::string_view workFolder);

// The 128 characters an include record keeps: the path, a NUL, then spaces
// (a path too long for that is cut so the NUL stays).
std::string PaddedIncludePath(std::string_view storedSjis);

}  // namespace editor::events
