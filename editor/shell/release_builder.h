// The release builder's work: copying what the release runtime needs into
// an output folder (optionally in release form), marking its scene file as
// a released game, and deleting an earlier release. Folders are host paths.
#pragma once

#include <string>

namespace editor {

// "Release" and "削除" are offered only for a folder that is not the work
// folder (compared without regard to case, and by where the folder really
// is), not a folder of the game reached through a link, and not the
// editor's own folder. BuildRelease and DeleteRelease check the same again
// when they act and refuse such a folder with a message.
bool IsUsableReleaseFolder(const std::string& outputFolder);

// "作成" is offered for a name that is not the placeholder, is a valid
// folder name and does not exist yet in the output folder. Name: Shift-JIS.
bool CanCreateReleaseSubfolder(const std::string& outputFolder, const std::string& nameSjis);
// Creates it; the new folder's path, empty on failure.
std::string CreateReleaseSubfolder(const std::string& outputFolder, const std::string& nameSjis);

// Builds the release; on failure shows the critical box and returns false.
// `transform` is the "暗号化" box. A release form that could not be made
// fails the release, named in the box.
bool BuildRelease(const std::string& outputFolder, bool transform);

// Asks, then deletes the files a release holds (rows' files, masks,
// "scene.scn" and the runtime). True when every one of them is gone. False
// when the author said No; with a box, when the file library is missing or
// the folder is refused (nothing removed), and when files are left (a
// folder or pipe at a file's name, a file that could not be removed, one
// whose folder was renamed away or swapped for a link during the delete):
// the box names them.
bool DeleteRelease(const std::string& outputFolder);

// The release runtime's file name here.
inline constexpr char kReleaseRuntime[] = "velk";

}  // namespace editor
