// Image packs: many pictures in one file as 15-bit pixels, loaded into image
// objects by name. No scene data uses them; a game's own tools may.
#pragma once

#include <cstdint>
#include <string>

namespace kaDraw {

// The pack file LoadPack and SwapPack read: `nameSjis` under the executable's
// folder (PackFilePath gives the host path; empty until set).
void SetPackFile(const std::string& nameSjis);
const std::string& PackFilePath();
// Appends the picture `imageNameSjis` (loaded as a kind-1 object, then freed)
// to the pack `packNameSjis` under the executable's folder, named by its file
// name without folders, in upper case. 1 on success, 0 on failure.
int32_t AppendPackImage(const std::string& packNameSjis, const std::string& imageNameSjis);
// Packs every "*.BMP" of `folderSjis` (under the executable's folder) into
// `packNameSjis`, emptied first when `restart` is set. Needs a desktop deeper
// than 16 bits. Returns the number of pictures added (0 after a report).
int32_t Convert(const std::string& folderSjis, const std::string& packNameSjis, int32_t restart);
// Loads the picture named `nameSjis` (matched in upper case) from the pack
// file into a new object; its slot, or 0 after a report.
int32_t LoadPack(const std::string& nameSjis);
// The same into `slot` (4 .. 1023) in place, keeping the slot's colour key
// (the surface restore reloads packed pictures so); the slot or 0.
int32_t SwapPack(const std::string& nameSjis, int32_t slot, int32_t kind);
// ASCII letters of a Shift-JIS text in upper case; double-byte characters kept.
std::string UpperCaseSjis(const std::string& sjis);

}  // namespace kaDraw
