// Event file layout: header, 1032-byte event records, trailer. The same
// record bytes travel through event files, packed event files, save files
// and preview messages, so EventRecord is exactly its stored form.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/le.h"

namespace formats {

enum EventKind : int32_t {
  kKindEmpty = 0,
  kKindCharacter = 1,
  kKindPathData = 3,
  kKindArrayData = 4,
  kKindInclude = 5,
  kKindAnimData = 9,
  kKindScriptData = 10,
  kKindCharDraw = 11,
  kKindMapChipDraw = 12,
  kKindCharDrawByZ = 13,
  kKindCharDrawByY = 14,
  kKindParticleDraw = 15,
  kKindParticleDrawNoEmit = 16,  // runtime only
};

enum EventStatus : int32_t {
  velkIS_DEAD = 100,
  velkIS_DATA = 200,
  velkIS_DATA_CARRY = 201,  // array data carried into the next scene
  velkIS_SLEEP = 300,
  velkIS_ACTIVE = 400,
};

// True for the kinds whose block is a CharRecord.
constexpr bool IsCharKind(int32_t kind) {
  return kind == kKindCharacter || (kind >= kKindCharDraw && kind <= kKindCharDrawByY);
}

// The 1024-byte block of an event; its layout depends on the kind.
struct EventDataBlock : ByteBlock<1024> {};
static_assert(sizeof(EventDataBlock) == 1024);

struct EventRecord {
  static constexpr size_t kSize = 1032;
  static constexpr uint32_t kStatusOffset = 0;
  static constexpr uint32_t kBlockOffset = 4;
  static constexpr uint32_t kKindOffset = 1028;

  uint8_t statusBytes[4] = {};
  EventDataBlock block;
  uint8_t kindBytes[4] = {};

  int32_t status() const { return LoadI32(statusBytes); }
  void setStatus(int32_t s) { StoreI32(statusBytes, s); }
  int32_t kind() const { return LoadI32(kindBytes); }
  void setKind(int32_t k) { StoreI32(kindBytes, k); }

  uint8_t* data() { return statusBytes; }
  const uint8_t* data() const { return statusBytes; }

  bool operator==(const EventRecord&) const = default;
};
static_assert(sizeof(EventRecord) == EventRecord::kSize);
static_assert(alignof(EventRecord) == 1);
static_assert(offsetof(EventRecord, block) == EventRecord::kBlockOffset);
static_assert(offsetof(EventRecord, kindBytes) == EventRecord::kKindOffset);

constexpr int32_t kMaxEvents = 32767;

struct EventFileHeader {
  static constexpr size_t kSize = 24;
  int32_t total = 0;          // N, 1 to 32767
  int32_t drawAreaSize = 0;   // D
  int32_t dataAreaSize = 0;   // A
  int32_t charAreaSize = 0;   // C
  int32_t firstCharId = 0;    // F = D + A
  int32_t charCount = 0;      // = C

  static EventFileHeader Load(const uint8_t* p);
  void Store(uint8_t* p) const;
  bool operator==(const EventFileHeader&) const = default;
};

struct EventFileTrailer {
  static constexpr size_t kSize = 20;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  uint8_t colorKeyMode = 0;  // 0 black, 1 the picture's top-left pixel, 2 RGB
  uint8_t r = 0, g = 0, b = 0;

  static EventFileTrailer Load(const uint8_t* p);
  void Store(uint8_t* p) const;
  bool operator==(const EventFileTrailer&) const = default;
};

// Size of an event file with n records.
constexpr size_t EventFileSize(size_t n) {
  return EventFileHeader::kSize + n * EventRecord::kSize + EventFileTrailer::kSize;
}
constexpr size_t kMaxEventFileSize = EventFileSize(kMaxEvents);

// A whole event file in memory.
struct EventFile {
  EventFileHeader header;
  std::vector<EventRecord> records;
  EventFileTrailer trailer;
  bool hasTrailer = false;  // false when the file ends before its trailer
};

enum class EventFileError {
  kNone,
  kTooShort,        // not even a header
  kBadCount,        // N outside the range the reader takes
  kSizeMismatch,    // bytes do not hold N records (and the trailer, where it is needed)
  kBadAreas,        // negative area, D + A + C != N, F != D + A or count != C
  kBadPacking,      // a packed file whose length or stream is bad
};
const char* EventFileErrorText(EventFileError e);

// What a reader of event files insists on. Bytes after the trailer are
// always ignored (a decoded packed file ends with one 0xFF).
struct EventFileRules {
  int32_t minEvents = 1;     // N below this is refused; above 32767 always is
  bool checkAreas = false;   // the area sizes must add up to N
  bool needTrailer = true;   // without it a file that ends after its records is read with defaults

  // The editor opening an event file: 1 to 32767 events, whole records, the
  // trailer may be missing.
  static constexpr EventFileRules Editor() { return {1, false, false}; }
  // The editor reading an include source: as Editor(), but a file of no
  // events is read (it has nothing to copy).
  static constexpr EventFileRules IncludeSource() { return {0, false, false}; }
  // The game loading a scene: 0 to 32767 events (0 is a scene with no
  // events), areas that add up (the loader indexes the table by them) and
  // the whole file.
  static constexpr EventFileRules Game() { return {0, true, true}; }
};

EventFileError CheckEventFileHeader(const EventFileHeader& h, const EventFileRules& rules);

// Reads an event file. On kSizeMismatch `out.records` still holds the whole
// records that are there (the editor keeps what it could read).
EventFileError ParseEventFile(std::span<const uint8_t> bytes, EventFile& out,
                              const EventFileRules& rules = EventFileRules::Editor());

std::vector<uint8_t> SerializeEventFile(const EventFile& file);

}  // namespace formats
