#pragma once
// The running scene's events: EventCount + 1 records of 1032 bytes (int32
// status, 1024-byte block, int32 kind), the last a zeroed scratch record at
// index EventCount. EventArray is the base the script commands receive.
// Access by ID goes through the checked helpers of namespace ev: an ID
// outside the array reads as 0 and writes to it do nothing.

#include <bit>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "records are read in place as little endian");

inline constexpr int32_t kEventRecordSize = 1032;
inline constexpr int32_t kEventBlockSize = 1024;
inline constexpr int32_t kMaxEventCount = 32767;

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

inline constexpr int32_t kBlockOffset = 4;
inline constexpr int32_t kKindOffset = 1028;

// Statuses.
inline constexpr int32_t kDead = 100;
inline constexpr int32_t kData = 200;
inline constexpr int32_t kCarriedArray = 201;
inline constexpr int32_t kSleep = 300;
inline constexpr int32_t kActive = 400;

// Kinds the runtime acts on.
inline constexpr int32_t kCharacter = 1;
inline constexpr int32_t kPath = 3;
inline constexpr int32_t kArray = 4;
inline constexpr int32_t kInclude = 5;
inline constexpr int32_t kAnimation = 9;
inline constexpr int32_t kScript = 10;
inline constexpr int32_t kLayer = 11;
inline constexpr int32_t kMapLayer = 12;
inline constexpr int32_t kLayerByZ = 13;
inline constexpr int32_t kLayerByY = 14;
inline constexpr int32_t kParticle = 15;
inline constexpr int32_t kParticleNoEmit = 16;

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

}  // namespace ev

// Character block offsets the event runtime, loader and save files use.
namespace cr {
inline constexpr int32_t kInitX = 0, kInitY = 4, kInitZ = 8;
inline constexpr int32_t kParent = 16;
inline constexpr int32_t kLink = 28;
inline constexpr int32_t kLayer = 32;
inline constexpr int32_t kDataCp = 60;
inline constexpr int32_t kXpos = 68, kYpos = 72, kZpos = 76;
inline constexpr int32_t kXnpos = 80, kYnpos = 84, kZnpos = 88;
inline constexpr int32_t kAnimEvent = 116;
inline constexpr int32_t kNowFrm = 124;
inline constexpr int32_t kAnimSp = 128;
inline constexpr int32_t kRangeSwitch = 136;
inline constexpr int32_t kDepthSwitch = 140;
inline constexpr int32_t kPathEvent = 144;
inline constexpr int32_t kSmoothShrink = 160, kSmoothEnlarge = 164;
inline constexpr int32_t kZoom = 184;
inline constexpr int32_t kDrawFn = 188;
inline constexpr int32_t kBmpId = 192;
inline constexpr int32_t kAction = 208;
inline constexpr int32_t kXadd = 212, kYadd = 216, kZadd = 220;
inline constexpr int32_t kDrawOffX = 224, kDrawOffY = 228;
inline constexpr int32_t kF0 = 232;        // f0..f11
inline constexpr int32_t kScriptEvent = 280;
inline constexpr int32_t kRefFrame = 292;
inline constexpr int32_t kAnmCnt = 296;
inline constexpr int32_t kHitY2 = 316;
inline constexpr int32_t kScrCnt = 320;
inline constexpr int32_t kMapNumber = 328;
inline constexpr int32_t kB0 = 328;        // b0..b63
inline constexpr int32_t kI0 = 584;        // i0..i63
inline constexpr int32_t kL0 = 840;        // l0..l31
inline constexpr int32_t kCopyLink = 968;
inline constexpr int32_t kCentX = 984, kCentY = 988;
inline constexpr int32_t kDrawX1 = 992, kDrawY1 = 996, kDrawX2 = 1000, kDrawY2 = 1004;
inline constexpr int32_t kXlsadd = 1008, kYlsadd = 1012;
inline constexpr int32_t kXdwpos = 1016, kYdwpos = 1020;
}  // namespace cr
