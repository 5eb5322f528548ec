#pragma once
// Save files and the temp state "velketemp.bin": scene word, global
// variables, header, records, trailer, then the "SP", "SN", "SJ" sections.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

inline constexpr const char* kTempStateFile = "velketemp.bin";
inline constexpr int32_t kInputAssignRecordSize = 184;
inline constexpr int32_t kInputAssignRecords = 7;

// The stored name of save slot n: the n-th save-name row of the scene, else
// "save<n>.dat".
std::string SaveSlotName(int32_t slot);
// True when a stored save name stays inside the game folder.
bool SaveNameIsSafe(const std::string& storedName);

// The bytes WriteSaveFile writes for the running scene.
std::vector<uint8_t> BuildSaveFile();
// Applies save-file bytes to the loaded scene; 1 when read to the end.
int32_t ApplySaveFile(std::span<const uint8_t> file);

// Writes the running scene to the named file (none: slot SaveSlot); the
// file is written beside and renamed over, so a failure keeps the old one.
int32_t WriteSaveFile(const std::optional<std::string>& storedName = std::nullopt);
// Restores a save file into the scene just loaded; 0 on failure.
int32_t LoadSaveFile(const std::optional<std::string>& storedName = std::nullopt);
