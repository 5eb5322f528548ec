// Files that the game's data names (a scene row's event file, map or
// message text) are written only inside the work folder, as the runtime
// writes only inside the game folder. A file the author picks in a file
// dialog may go anywhere; these places are for the names the data holds.
#pragma once

#include <string>
#include <string_view>

#include "host/core/held_folder.h"

namespace editor {

// Where the file at `hostPath` (the path the editor shows, resolved by
// text), which the game's data names by the stored text `storedSjis` (the
// part of a row's value that is resolved against the work folder,
// ".\map\a.map" or "map\a.map"), is written: its folder reached beneath the
// work folder `workFolder` held open (host::PlaceBeneath), so a link or a
// folder swapped for one on the way never carries the write out of it; the
// file's own name is `hostPath`'s. Write through the place's Path() (and
// PathWith for the files beside it). Not Ready when it may not be written:
// *refusal (Japanese, UTF-8) then says why where the value or a link on the
// way leads out of the work folder, else *error says what stopped it (a
// folder that is not there: the writer's own failure box).
host::HeldPlace WorkFolderPlace(const std::string& workFolder, std::string_view storedSjis,
                                const std::string& hostPath, std::string* refusal, std::string* error);

// The box of a write WorkFolderPlace refused (Shift-JIS), as
// FileFailureText builds it. A stored text that leads out of the work folder
// is named as the scene holds it: the host path made from it by joining it to
// the work folder names no file anyone meant. A file refused for where its
// folder's links lead is named by the host path it reached.
std::string WorkFolderRefusalText(const char* whatUtf8, const std::string& reasonUtf8,
                                  std::string_view storedSjis, const std::string& hostPath);

}  // namespace editor
