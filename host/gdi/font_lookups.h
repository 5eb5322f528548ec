// What the font lookups of a run gave, kept in the user's cache folder for the
// next run: reading the font configuration costs milliseconds of parsing at
// every start, while the faces it picks change only when the configuration,
// the installed fonts or the environment do. The kept results are used only
// while every file and folder they were taken from is as it was then (seen by
// stat: device, inode, size, modification and change times); anything else
// reads the configuration as usual and writes the file anew.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/gdi/text.h"

namespace host::fontlookups {

// The installed face a face name resolved to.
struct FaceMatch {
  std::string file;
  int32_t index = 0;
  int32_t weight = 0;  // the font configuration's weight and slant of the face
  int32_t slant = 0;
  bool operator==(const FaceMatch&) const = default;
};

// One watched path as stat sees it; a missing path is watched too (a user
// font folder or settings file that appears changes the lookups).
struct Stamp {
  std::string path;
  bool exists = false;
  uint64_t device = 0, inode = 0;
  int64_t size = 0;
  int64_t modifiedNs = 0, changedNs = 0;
  bool operator==(const Stamp&) const = default;
};
Stamp StampOf(const std::string& path);
// True when every path is still as stamped.
bool StampsHold(const std::vector<Stamp>& stamps);

struct Lookups {
  // The environment and library version the results hold for.
  std::string key;
  std::vector<Stamp> stamps;
  // By query (face name, character set, weight and slant asked for); no
  // value when no installed face serves the query.
  std::map<std::string, std::optional<FaceMatch>> matches;
  // The installed faces as EnumInstalledFaces lists them, when listed.
  std::optional<std::vector<FontFaceInfo>> faces;
  // The query a run asked first, whose face the next run opens before it is
  // asked for; empty when none was.
  std::string firstQuery;
};

// Most queries a file keeps; later ones are looked up each run.
constexpr size_t kMaxMatches = 512;

// The file ends in this checksum of the bytes before it, so that a file cut
// short or changed on disk is refused whole.
uint64_t Checksum(std::span<const uint8_t> bytes);

std::vector<uint8_t> Encode(const Lookups& lookups);
// Nothing when the bytes are not a whole lookups file of this version.
std::optional<Lookups> Decode(std::span<const uint8_t> bytes);

// The kept lookups in `file` when they were made under `key` and all their
// stamps still hold; nothing when the file is missing, unreadable, damaged or
// out of date.
std::optional<Lookups> Load(const std::string& file, const std::string& key);
// Replaces `file` whole; false when it cannot be written.
bool Save(const std::string& file, const Lookups& lookups);

// The file for `key` in the user's cache folder, one for each key so that
// programs or environments that differ do not undo each other's; "" when
// there is no cache folder.
std::string DefaultFile(const std::string& key);

// The query key of a face lookup.
std::string QueryKey(const std::string& faceUtf8, bool japanese, int32_t weight, bool italic);

// ---- The process's lookups (text.cpp) ----

// The face CreateFontIndirect opens for a description: kept results when
// they hold, else the font configuration's.
std::optional<FaceMatch> LookUpFace(const std::string& faceUtf8, bool japanese, int32_t weight, bool italic);
// Whether this process has read the font configuration.
bool ConfigurationRead();

}  // namespace host::fontlookups
