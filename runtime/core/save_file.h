#pragma once
// Save files and the temp state "velketemp.bin": scene word, global
// variables, header, records, trailer, then the "SP", "SN", "SJ" sections.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/save_file.h"

// Byte layouts live in formats/save_file.h.
inline constexpr const char* kTempStateFile = formats::SaveFile::kTempStateFile;
inline constexpr int32_t kInputAssignRecordSize = formats::SaveFile::kInputAssignRecordSize;
inline constexpr int32_t kInputAssignRecords = formats::SaveFile::kInputAssignRecords;

// The stored name of save slot n: the n-th save-name row of the scene, else
// "save<n>.dat".
std::string SaveSlotName(int32_t slot);

// The bytes WriteSaveFile writes for the running scene.
std::vector<uint8_t> BuildSaveFile();
// Applies save-file bytes to the loaded scene; 1 when read to the end.
int32_t ApplySaveFile(std::span<const uint8_t> file);

// The sections one at a time, in the save file's formats; 0 on success, -1
// when a read runs short. Writers append the section, tag included; readers
// take a section's body (after its two-byte tag) from `in` at *pos, apply it
// to the loaded scene as LoadSaveFile does, and move *pos past what they read.
int32_t WriteParticleSections(std::vector<uint8_t>& out);                // every "SP"
int32_t ReadParticleSection(std::span<const uint8_t> in, size_t* pos);   // one "SP"
int32_t WriteMapSection(std::vector<uint8_t>& out);                      // "SN"
int32_t ReadMapSection(std::span<const uint8_t> in, size_t* pos);        // "SN"
int32_t ReadMapCellSection(std::span<const uint8_t> in, size_t* pos);    // "SM": cells only
int32_t WriteInputSection(std::vector<uint8_t>& out);                    // "SJ"
int32_t SkipInputSection(std::span<const uint8_t> in, size_t* pos);      // "SJ", not applied

// Writes the running scene to the named file (none: slot SaveSlot); the
// file is written beside and renamed over, so a failure keeps the old one.
int32_t WriteSaveFile(const std::optional<std::string>& storedName = std::nullopt);
// Restores a save file into the scene just loaded; 0 on failure.
int32_t LoadSaveFile(const std::optional<std::string>& storedName = std::nullopt);
