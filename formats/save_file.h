// Save files and the temp state file: int32 scene, the 400-byte global
// variable block, the event file header, the live event records, a 20-byte
// trailer (view rectangle, key mode, colour), then tagged sections:
//   "SP" int32 event ID, int32 count, count particle records
//   "SN" per map: MapHeader, width * height cells, int32 hit flag, hit table
//   "SM" per map: MapHeader, cells (read only)
//   "SJ" the input assignment records (written, skipped on load)
// Also the 56-byte particle record those "SP" sections carry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/event_record.h"
#include "formats/map_file.h"

namespace formats {

// ---- ParticleRecord: one particle of a particle event's array.
namespace ParticleRecord {
constexpr int32_t kSize = 56;
constexpr int32_t kAge = 0;        // int32: 0 free, > 0 frames lived, < 0 trail draining
constexpr int32_t kX = 4, kY = 8;  // float32, relative to the event's origin
constexpr int32_t kWidth = 12, kHeight = 16;
constexpr int32_t kVx = 20, kVy = 24;  // the path move keeps int16 words here
constexpr int32_t kDirection = 28;
constexpr int32_t kSpeed = 32;
constexpr int32_t kX0 = 36, kY0 = 40;
constexpr int32_t kPathSpeed = 44;
constexpr int32_t kLife = 48;       // int32
constexpr int32_t kTrailWord = 52;  // int32; 0 in every stored record
}  // namespace ParticleRecord
static_assert(ParticleRecord::kTrailWord + 4 == ParticleRecord::kSize);

// ---- InputAssignRecord: one joystick's input assignment, 46 int32 (record
// 0 is the keyboard's, record j + 1 joystick j's). The runtime keeps seven in
// memory and save files carry them in their "SJ" section.
namespace InputAssignRecord {
constexpr int kRecords = 7;
constexpr int kFields = 46;
constexpr int32_t kSize = kFields * 4;
constexpr int kStickX = 0, kStickY = 1;  // -1, 0 or 1 per axis
constexpr int kButtons = 12;
constexpr int kLogical = 10;   // 12 logical buttons: 1 while held
constexpr int kPhysical = 22;  // 12 physical buttons: 1 while held
constexpr int kMasks = 34;     // per physical button, the bits of the logical buttons it drives
}  // namespace InputAssignRecord
static_assert(InputAssignRecord::kMasks + InputAssignRecord::kButtons == InputAssignRecord::kFields);

namespace SaveFile {
inline constexpr const char* kTempStateFile = "velketemp.bin";

constexpr size_t kSceneOffset = 0;
constexpr size_t kGlobalsOffset = 4;
constexpr size_t kGlobalWords = 100;
constexpr size_t kGlobalsSize = kGlobalWords * 4;
constexpr size_t kHeaderOffset = kGlobalsOffset + kGlobalsSize;

// The event file header, its total the number of live records.
using Header = EventFileHeader;

constexpr size_t kRecordsOffset = kHeaderOffset + Header::kSize;
static_assert(kRecordsOffset == 428);

// After the records: the event file trailer (view rectangle, key mode and
// key colour).
using Trailer = EventFileTrailer;

// Where the sections start for `records` live event records.
constexpr size_t SectionsOffset(size_t records) {
  return kRecordsOffset + records * EventRecord::kSize + Trailer::kSize;
}

// ---- Sections: 'S' and a tag byte, then the body.
constexpr uint8_t kSectionMark = 'S';
constexpr uint8_t kParticleTag = 'P';
constexpr uint8_t kMapTag = 'N';
constexpr uint8_t kMapCellTag = 'M';
constexpr uint8_t kInputTag = 'J';
constexpr size_t kTagSize = 2;

// "SP": the head before the records.
struct ParticleSectionHead {
  static constexpr size_t kSize = 8;
  int32_t eventId = 0, count = 0;
  static ParticleSectionHead Load(const uint8_t* p);
  void Store(uint8_t* p) const;
};
// "SN" per map, after the cells: the hit flag, then the hit table.
constexpr size_t kMapHitPartSize = 4 + kHitTableSize;
// "SJ": seven 184-byte input assignment records.
constexpr int32_t kInputAssignRecordSize = InputAssignRecord::kSize;
constexpr int32_t kInputAssignRecords = InputAssignRecord::kRecords;
constexpr size_t kInputSectionBodySize = size_t{kInputAssignRecords} * kInputAssignRecordSize;
static_assert(kInputSectionBodySize == 1288);

// Appenders: each adds its bytes at the end of `out`.
void AppendI32(std::vector<uint8_t>& out, int32_t v);
void AppendTag(std::vector<uint8_t>& out, uint8_t tag);
// "SP", the head and count zeroed records; gives the offset of the first record.
size_t AppendParticleSection(std::vector<uint8_t>& out, int32_t eventId, int32_t count);
// One map of an "SN" body: header, cells (zero-filled to width * height), hit part.
void AppendMapEntry(std::vector<uint8_t>& out, const MapHeader& h, std::span<const uint8_t> cells, int32_t hitFlag,
                    std::span<const ChipHit, kChipHitCount> hits);
// "SJ" and its body (zeros where `records` is empty).
void AppendInputSection(std::vector<uint8_t>& out, std::span<const uint8_t> records);

// Cells a stored map header promises: 0 for an empty map, -1 when the header
// cannot be a map the game loads.
int64_t MapEntryCells(const MapHeader& h);

// A cursor over section bytes; every take is bounds-checked.
class Cursor {
 public:
  explicit Cursor(std::span<const uint8_t> d, size_t pos = 0);
  size_t Pos() const { return pos_; }
  bool End() const { return pos_ >= d_.size(); }
  bool I32(int32_t& v);
  // n bytes, or null (and nothing taken) when fewer are left.
  const uint8_t* Take(size_t n);
  uint8_t Byte() { return d_[pos_++]; }  // only when !End()

 private:
  std::span<const uint8_t> d_;
  size_t pos_ = 0;
};
}  // namespace SaveFile

}  // namespace formats
