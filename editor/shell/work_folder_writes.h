// Files that the game's data names (a scene row's event file, map or
// message text) are written only inside the work folder, as the runtime
// writes only inside the game folder. A file the author picks in a file
// dialog may go anywhere; these checks are for the names the data holds.
#pragma once

#include <string>
#include <string_view>

namespace editor {

// Why the file at `hostPath`, which the game's data names by the stored text
// `storedSjis` (the part of a row's value that is resolved against the work
// folder, ".\map\a.map" or "map\a.map"), may not be written into the work
// folder `workFolder`; empty when it may. Refused: a value that leads out of the work
// folder (a ".." part, a root or a drive), and a file whose folder, once
// every link on the way is resolved, does not lie inside the work folder's
// own real path. A folder that is not there passes: nothing can be written
// into it. Call it as the write acts, on the path then opened. The reason is
// Japanese (UTF-8).
std::string WorkFolderWriteRefusal(const std::string& workFolder, std::string_view storedSjis,
                                   const std::string& hostPath);

// The box of a write WorkFolderWriteRefusal refused (Shift-JIS), as
// FileFailureText builds it. A stored text that leads out of the work folder
// is named as the scene holds it: the host path made from it by joining it to
// the work folder names no file anyone meant. A file refused for where its
// folder's links lead is named by the host path it reached.
std::string WorkFolderRefusalText(const char* whatUtf8, const std::string& reasonUtf8,
                                  std::string_view storedSjis, const std::string& hostPath);

}  // namespace editor
