#pragma once
// Readers of the work folder's scene files: the scene list, packed event
// files with their include events, maps and message texts. Each reports
// its own failure with a warning box and QuitFlag; nothing trusts a size or
// count before checking it.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "runtime/core/events.h"
#include "runtime/core/scene_tables.h"

inline constexpr int32_t kEventHeaderSize = 24;
inline constexpr int32_t kEventTrailerSize = 20;
inline constexpr int32_t kMapHeaderSize = 32;
inline constexpr int32_t kChipHitSize = 16;
inline constexpr int32_t kHitTableSize = 256 * kChipHitSize;
// Largest legal decoded length: the biggest event file plus the final 0xFF.
inline constexpr uint32_t kMaxPackedLength =
    kEventHeaderSize + static_cast<uint32_t>(kMaxEventCount) * kEventRecordSize + kEventTrailerSize + 1;
// Bounds on a map: no side above this and no more cells than this.
inline constexpr int32_t kMaxMapSide = 1 << 16;
inline constexpr int64_t kMaxMapCells = int64_t{1} << 26;
inline constexpr int32_t kIncludePathOffset = 896;
inline constexpr int32_t kIncludePathSize = 128;

// A decoded and checked event file.
struct DecodedEventFile {
  SceneHeader header;
  std::vector<uint8_t> records;  // header.count * 1032 bytes
  SceneRect trailer;
};

enum class PackedResult { kOk, kCannotOpen, kBad };

// Decodes a packed event file held in memory and checks it: 0 < N <= 32767,
// areas that add up to N, and a decoded length that holds the whole file.
PackedResult DecodePackedEventFile(std::span<const uint8_t> file, DecodedEventFile& out);
// Reads and decodes the packed event file at a stored path (current folder).
PackedResult ReadPackedEventFile(const std::string& storedPath, DecodedEventFile& out);

// Replaces the scene list with the rows of the file at a host path.
void ReadSceneList(const std::string& hostPath);
// The same from bytes held in memory.
void ParseSceneList(std::span<const uint8_t> file);
// Reads the scene's packed event file into EventArray, SceneEventHeader and
// SceneViewport; false (box, QuitFlag, no event array) when refused.
bool LoadPackedEventFile(const std::string& storedPath);
// Replaces every include event by the events it names.
void ResolveIncludeEvents();
// Always returns a record; an empty one when the file cannot be read.
std::unique_ptr<MapRecord> LoadMapRecord(const std::string& storedPath);
// Parses a map file held in memory; false when it is refused.
bool ParseMapRecord(std::span<const uint8_t> file, MapRecord& out);
// Builds MessageTable from a message text file.
void ReadTextFile(const std::string& storedPath);
// Splits message text bytes (plain or release form) into messages.
std::vector<std::string> SplitMessageText(std::span<const uint8_t> file);
void FreeTextTable();

// Reads a whole file at a host path; false when it cannot be opened or is
// larger than maxBytes.
bool ReadWholeFile(const std::string& hostPath, std::vector<uint8_t>& out, size_t maxBytes);
// The host path of a stored path relative to the current folder.
std::string StoredToHostPath(const std::string& storedPath);
