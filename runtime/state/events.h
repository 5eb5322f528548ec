#pragma once
// The running scene's events: EventCount + 1 records of 1032 bytes (int32
// status, 1024-byte block, int32 kind), the last a zeroed scratch record at
// index EventCount. EventArray is the base the script commands receive.
// Access by ID goes through the checked helpers of namespace ev: an ID
// outside the array reads as 0 and writes to it do nothing.

#include <bit>
#include <cstdint>
#include <cstring>

#include "formats/char_record.h"
#include "formats/event_record.h"

static_assert(std::endian::native == std::endian::little, "records are read in place as little endian");

inline constexpr int32_t kEventRecordSize = int32_t(formats::EventRecord::kSize);
inline constexpr int32_t kEventBlockSize = int32_t(formats::EventDataBlock::kSize);
inline constexpr int32_t kMaxEventCount = formats::kMaxEvents;

// The scene's EventFileHeader as loaded.
struct SceneHeader {
  int32_t count = 0;      // N
  int32_t drawSize = 0;   // D: drawing events 0 .. D-1
  int32_t dataSize = 0;   // A: data events D .. F-1
  int32_t charSize = 0;   // C: character events F .. F+C-1
  int32_t firstChar = 0;  // F = D + A
  int32_t charCount = 0;  // = C
};

// The EventFileTrailer: screen rectangle plus colour-key mode and RGB.
struct SceneRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  uint8_t keyMode = 0, r = 0, g = 0, b = 0;
};

extern uint8_t* EventArray;          // nullptr while no scene is loaded
extern int32_t EventCount;           // N of the running scene
extern SceneHeader SceneEventHeader;
extern SceneRect SceneViewport;
// ID of the event whose routine runs; commands acting on another event set
// it for the span of their call and restore it.
extern int32_t CurrentEventIndex;

namespace ev {

inline constexpr int32_t kBlockOffset = formats::EventRecord::kBlockOffset;
inline constexpr int32_t kKindOffset = formats::EventRecord::kKindOffset;

// Statuses.
inline constexpr int32_t kDead = formats::velkIS_DEAD;
inline constexpr int32_t kData = formats::velkIS_DATA;
inline constexpr int32_t kCarriedArray = formats::velkIS_DATA_CARRY;
inline constexpr int32_t kSleep = formats::velkIS_SLEEP;
inline constexpr int32_t kActive = formats::velkIS_ACTIVE;

// Kinds the runtime acts on.
inline constexpr int32_t kCharacter = formats::kKindCharacter;
inline constexpr int32_t kPath = formats::kKindPathData;
inline constexpr int32_t kArray = formats::kKindArrayData;
inline constexpr int32_t kInclude = formats::kKindInclude;
inline constexpr int32_t kAnimation = formats::kKindAnimData;
inline constexpr int32_t kScript = formats::kKindScriptData;
inline constexpr int32_t kLayer = formats::kKindCharDraw;
inline constexpr int32_t kMapLayer = formats::kKindMapChipDraw;
inline constexpr int32_t kLayerByZ = formats::kKindCharDrawByZ;
inline constexpr int32_t kLayerByY = formats::kKindCharDrawByY;
inline constexpr int32_t kParticle = formats::kKindParticleDraw;
inline constexpr int32_t kParticleNoEmit = formats::kKindParticleDrawNoEmit;

inline int32_t LoadI32(const uint8_t* p, int32_t off) { int32_t v; std::memcpy(&v, p + off, 4); return v; }
inline int16_t LoadI16(const uint8_t* p, int32_t off) { int16_t v; std::memcpy(&v, p + off, 2); return v; }
inline float LoadF32(const uint8_t* p, int32_t off) { float v; std::memcpy(&v, p + off, 4); return v; }
inline void StoreI32(uint8_t* p, int32_t off, int32_t v) { std::memcpy(p + off, &v, 4); }
inline void StoreI16(uint8_t* p, int32_t off, int16_t v) { std::memcpy(p + off, &v, 2); }
inline void StoreF32(uint8_t* p, int32_t off, float v) { std::memcpy(p + off, &v, 4); }

// Replaces the array by n zeroed records plus the scratch record (n >= 0).
void Allocate(int32_t n);
// Frees the array; EventArray becomes nullptr and EventCount 0.
void Free();

// True for 0 <= id <= EventCount (the scratch record included).
inline bool Valid(int32_t id) { return EventArray != nullptr && id >= 0 && id <= EventCount; }
inline uint8_t* Record(int32_t id) {
  return Valid(id) ? EventArray + static_cast<size_t>(id) * kEventRecordSize : nullptr;
}
inline uint8_t* Block(int32_t id) { uint8_t* r = Record(id); return r ? r + kBlockOffset : nullptr; }
inline int32_t Status(int32_t id) { const uint8_t* r = Record(id); return r ? LoadI32(r, 0) : 0; }
inline int32_t Kind(int32_t id) { const uint8_t* r = Record(id); return r ? LoadI32(r, kKindOffset) : 0; }
inline void SetStatus(int32_t id, int32_t v) { if (uint8_t* r = Record(id)) StoreI32(r, 0, v); }
inline void SetKind(int32_t id, int32_t v) { if (uint8_t* r = Record(id)) StoreI32(r, kKindOffset, v); }
inline int32_t I32(int32_t id, int32_t off) { const uint8_t* b = Block(id); return b ? LoadI32(b, off) : 0; }
inline int16_t I16(int32_t id, int32_t off) { const uint8_t* b = Block(id); return b ? LoadI16(b, off) : 0; }
inline float F32(int32_t id, int32_t off) { const uint8_t* b = Block(id); return b ? LoadF32(b, off) : 0.0f; }
inline void SetI32(int32_t id, int32_t off, int32_t v) { if (uint8_t* b = Block(id)) StoreI32(b, off, v); }
inline void SetI16(int32_t id, int32_t off, int16_t v) { if (uint8_t* b = Block(id)) StoreI16(b, off, v); }
inline void SetF32(int32_t id, int32_t off, float v) { if (uint8_t* b = Block(id)) StoreF32(b, off, v); }

// The same through the named fields of the block layouts (formats::CharRecord
// and the others): the field's type must match the accessor's.
using I32Field = formats::Field<int32_t>;
using I16Field = formats::Field<int16_t>;
using F32Field = formats::Field<float>;
inline int32_t LoadI32(const uint8_t* p, I32Field f) { return LoadI32(p, int32_t(f.offset)); }
inline int16_t LoadI16(const uint8_t* p, I16Field f) { return LoadI16(p, int32_t(f.offset)); }
inline float LoadF32(const uint8_t* p, F32Field f) { return LoadF32(p, int32_t(f.offset)); }
inline void StoreI32(uint8_t* p, I32Field f, int32_t v) { StoreI32(p, int32_t(f.offset), v); }
inline void StoreI16(uint8_t* p, I16Field f, int16_t v) { StoreI16(p, int32_t(f.offset), v); }
inline void StoreF32(uint8_t* p, F32Field f, float v) { StoreF32(p, int32_t(f.offset), v); }
inline int32_t I32(int32_t id, I32Field f) { return I32(id, int32_t(f.offset)); }
inline int16_t I16(int32_t id, I16Field f) { return I16(id, int32_t(f.offset)); }
inline float F32(int32_t id, F32Field f) { return F32(id, int32_t(f.offset)); }
inline void SetI32(int32_t id, I32Field f, int32_t v) { SetI32(id, int32_t(f.offset), v); }
inline void SetI16(int32_t id, I16Field f, int16_t v) { SetI16(id, int32_t(f.offset), v); }
inline void SetF32(int32_t id, F32Field f, float v) { SetF32(id, int32_t(f.offset), v); }

}  // namespace ev

namespace CR = formats::CharRecord;
