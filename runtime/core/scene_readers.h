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

#include "formats/event_record.h"
#include "runtime/state/events.h"
#include "runtime/state/scene_tables.h"

// A decoded and checked event file.
struct DecodedEventFile {
  SceneHeader header;
  std::vector<uint8_t> records;  // header.count * 1032 bytes
  SceneRect trailer;
};

enum class PackedResult { kOk, kCannotOpen, kBad };

// The stored header and trailer of an event file (and of a save file, which
// carries the same two) as the scene keeps them.
SceneHeader ToSceneHeader(const formats::EventFileHeader& h);
SceneRect ToSceneRect(const formats::EventFileTrailer& t);

// Decodes a packed event file held in memory the way a scene loads it:
// 0 <= N <= 32767, areas that add up to N, and a stream that holds the
// whole event file (the final 0xFF is not needed).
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
// The same from the file's bytes, without the box: false (and no event
// array) when they are refused.
bool LoadPackedEventBytes(std::span<const uint8_t> file);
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
