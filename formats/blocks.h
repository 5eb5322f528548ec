// Block layouts of the data events: scripts, paths, animations, arrays,
// includes and particle settings. Each is a view of an EventDataBlock.
#pragma once

#include <cstdint>
#include <string>

#include "formats/event_record.h"

namespace formats {

// ---- ScriptDataBlock (kind 10): 50 lines of five int32, line n at 20 * n.
struct ScriptLine {
  int32_t command = 0;  // 0 = empty line
  int32_t arg[4] = {};
  bool operator==(const ScriptLine&) const = default;
};

namespace ScriptDataBlock {
constexpr int kLines = 50;
constexpr uint32_t kLineSize = 20;
// The fields of one line, from the line's first byte: the command and arguments 1 to 4.
constexpr Field<int32_t> Command{0};
constexpr Field<int32_t> Arg1{4}, Arg2{8}, Arg3{12}, Arg4{16};
constexpr Field<int32_t> kArgs[4] = {Arg1, Arg2, Arg3, Arg4};
static_assert(Arg4.offset + 4 == kLineSize);
// Line n (0 to 49); out of range gives an empty line.
ScriptLine GetLine(const EventDataBlock& b, int n);
void SetLine(EventDataBlock& b, int n, const ScriptLine& line);
}  // namespace ScriptDataBlock

// ---- PathDataBlock (kind 3).
struct PathPoint {
  int16_t action = 0;  // PathAction; 0 ends the list
  int16_t value = 0;
  int16_t dx = 0, dy = 0;
  bool operator==(const PathPoint&) const = default;
};

namespace PathDataBlock {
constexpr Field<float> InitialSpeed{4};
constexpr Field<int32_t> BaseX{8}, BaseY{12};  // the point the dx, dy of the points start from
constexpr Field<float> AddSpeed{16};
constexpr Field<float> DecSpeed{20};
constexpr Field<int32_t> Loop{24};
constexpr uint32_t kPointsOffset = 64;
constexpr uint32_t kPointSize = 8;
constexpr int kPoints = 120;
PathPoint GetPoint(const EventDataBlock& b, int n);
void SetPoint(EventDataBlock& b, int n, const PathPoint& p);
// Number of points before the first action 0 (at most 120).
int PointCount(const EventDataBlock& b);
}  // namespace PathDataBlock

// ---- AnimDataBlock (kind 9): 256 int32.
namespace AnimDataBlock {
constexpr int kWords = 256;
constexpr int kMaxPatterns = 250;
constexpr uint32_t kPictureWord = 0;       // picture ID of the cells
constexpr uint32_t kCellWidthWord = 1;
constexpr uint32_t kCellHeightWord = 2;
constexpr uint32_t kPatternCountWord = 3;  // number of patterns - 1
constexpr uint32_t kFirstLastFrameWord = 4;
// Byte offset of word w, for code that addresses the block as bytes.
constexpr uint32_t WordOffset(uint32_t w) { return 4 * w; }
constexpr uint32_t LastFrameOffset(uint32_t k) { return WordOffset(kFirstLastFrameWord + k); }
int32_t Word(const EventDataBlock& b, int w);
void SetWord(EventDataBlock& b, int w, int32_t v);
// Last frame of pattern k (0..249); 0 when k is out of range.
int32_t LastFrame(const EventDataBlock& b, int k);
void SetLastFrame(EventDataBlock& b, int k, int32_t frame);
// First frame of pattern k: 0 for k = 0, else word (3 + k) + 1.
int32_t FirstFrame(const EventDataBlock& b, int k);
}  // namespace AnimDataBlock

// ---- ArrayDataBlock (kind 4): 256 float32.
namespace ArrayDataBlock {
constexpr int kValues = 256;
constexpr uint32_t ValueOffset(uint32_t n) { return 4 * n; }  // value n at 4 * n
float Get(const EventDataBlock& b, int n);  // 0 when out of range
void Set(EventDataBlock& b, int n, float v);
}  // namespace ArrayDataBlock

// ---- IncludeRecord (kind 5).
namespace IncludeRecord {
constexpr Field<int32_t> FirstSourceId{0};
constexpr Field<int32_t> Count{4};
constexpr uint32_t kPathOffset = 896;
constexpr uint32_t kPathSize = 128;
// The stored path (Shift-JIS bytes), up to the first zero, at most 128 bytes.
std::string Path(const EventDataBlock& b);
// Stores the path, cut to 127 bytes so that it stays zero-terminated.
void SetPath(EventDataBlock& b, std::string_view pathSjis);
}  // namespace IncludeRecord

// ---- ParticleDataBlock (kinds 15, 16): 256 int32 slots, slot n at 4 * n.
namespace ParticleDataBlock {
constexpr int kSlots = 256;
constexpr uint32_t SlotOffset(uint32_t n) { return 4 * n; }  // slot n at 4 * n
int32_t Slot(const EventDataBlock& b, int n);  // 0 when out of range
void SetSlot(EventDataBlock& b, int n, int32_t v);

enum : int {
  kArrayHandle = 0,  // runtime's particle array handle; 0 in stored blocks
  kCount = 1,
  kHistoryMinus1 = 2,
  kLife = 3,
  kPerStep = 4,
  kFrameSkip = 5,
  kEmitX = 6,
  kEmitY = 7,
  kScatterX2 = 8,
  kScatterX = 9,
  kScatterY2 = 10,
  kScatterY = 11,
  kDirection = 12,
  kDirScatter2 = 13,
  kDirScatter = 14,
  kSpeed = 15,
  kSpeedScatter2 = 16,
  kSpeedScatter = 17,
  kGather1 = 18,
  kGather2 = 19,
  kColor1R = 20,
  kColor1G = 21,
  kColor1B = 22,
  kColor2R = 25,
  kColor2G = 26,
  kColor2B = 27,
  kDirChange = 28,
  kSpeedChange = 29,
  kDriftXRange = 30,
  kDriftXLow = 31,
  kDriftYRange = 32,
  kDriftYLow = 33,
  kEventDriftXRange = 34,
  kEventDriftXLow = 35,
  kEventDriftYRange = 36,
  kEventDriftYLow = 37,
  kDeltaTime = 38,
  kGravityV = 39,
  kGravityH = 40,
  kCircleLines = 41,
  kCircleStep = 42,
  kMoveMethod = 43,
  kDrawMethod = 44,
  kOriginEvent = 45,
  kGatherTarget = 46,
  kEmitRepeat = 48,
  kDrawFrames = 50,
  kDrawChar = 62,
  kCircularArea = 63,
  kOuterRadius = 64,
  kInnerRadius = 65,
  kPosDirection = 66,
  kPosDirIncrement = 67,
  kPosDirPerParticle = 68,
  kPosDirScatter2 = 69,
  kPosDirScatter = 70,
  kDirIncrement = 71,
  kDirIncPerParticle = 72,
  kOriginDrawEvent = 73,
  kHitChipFirst = 74,
  kHitChipLast = 75,
  kReflectance = 76,
  kAfterHit = 77,
  kRefParticleEvent = 78,
  kClipOn = 79,
  kClipLeft = 80,
  kClipTop = 81,
  kClipRight = 82,
  kClipBottom = 83,
  kDerivedFlag = 84,
  kAngleFlags = 89,
  kTowardsEmit = 90,
  kScriptOrPathEvent = 91,
  kBlendCurveOn = 92,
  kBlend1 = 93,
  kBlend2 = 94,
  kDriftLimit1 = 97,
  kDriftLimit2 = 98,
  kSmoothShrink = 99,
  kSmoothEnlarge = 100,
  kFanCorrection1 = 101,
  kFanCorrection2 = 102,
  kKillOutsideClip = 103,
  kKillMargin = 104,
  kSpeedMax = 105,
  kSpeedMin = 106,
  kSpeedIncPerParticle = 107,
  kFromFirstParticle = 108,
  kTargetChar = 109,
  kScrollCorrection = 110,
  kEmitEachEvent = 111,
  kEmitEachCount = 112,
  kEmitEachInherit = 113,
  kEmitEndEvent = 114,
  kEmitEndCount = 115,
  kEmitEndInherit = 116,
  kZoomCurveOn = 120,
  kZoom1 = 121,
  kZoom2 = 122,
  kAngleIncrement = 125,
  kEmitHitEvent = 126,
  kEmitHitCount = 127,
  kEmitHitInherit = 128,
  kMoveAfterDraw = 129,
  kDrawCharMBdiv = 130,
  kFriction = 132,
  kEmitFrameEvent = 133,
  kEmitFrameCount = 134,
  kEmitFrameInherit = 135,
  kDrawOffsetX = 136,
  kDrawOffsetY = 137,
  kBlendWave = 138,
  kBlendWaveSpeed = 139,
  kZoomWave = 140,
  kZoomWaveSpeed = 141,
  kSoundRowPlus1 = 142,
  kLifeExtension = 143,
  kYDeltaFactor = 144,
  kColor3D = 146,
  kSkipFirstDraw = 147,
  kVectorAsOffset = 148,
};

// Working slots the runtime writes (0 in stored blocks; they travel with the
// block in save files).
enum : int {
  kSkipCounter = 47,  // frames since the last emitter step
  kLiveCount = 49,    // particles with a non-zero age
  // Colour steps per trail point and per life frame, R, G, B (float32).
  kTrailColourStepR = 51, kTrailColourStepG = 52, kTrailColourStepB = 53,
  kOriginX = 54, kOriginY = 55,  // the frame's origin (float32)
  kDelta = 56,                   // delta time (float32)
  kEventDriftX = 57, kEventDriftY = 58,  // event-wide drift, x 100 units
  kLifeColourStepR = 59, kLifeColourStepG = 60, kLifeColourStepB = 61,
  // Copy of the clip rectangle of slots 80 to 83; it is also the drawn
  // source rectangle, as 80 to 83 are the picture rectangle.
  kClipCopyLeft = 85, kClipCopyTop = 86, kClipCopyRight = 87, kClipCopyBottom = 88,
  kBlendTrailStep = 95,    // int32
  kBlendLifeStep = 96,     // float32
  kNextIndex = 117,        // where the free-slot search and the update start
  kPrevOriginX = 118, kPrevOriginY = 119,  // float32
  kZoomTrailStep = 123,    // int32
  kZoomLifeStep = 124,     // float32
  kMostLive = 131,         // highest live count reached
  kDeltaY = 145,           // Y delta time (float32)
};

// The settings slots that name events (0 = none).
constexpr int kEventIdSlots[] = {kOriginEvent,     kGatherTarget,  kDrawChar,     kOriginDrawEvent,
                                 kRefParticleEvent, kScriptOrPathEvent, kTargetChar, kEmitEachEvent,
                                 kEmitEndEvent,    kEmitHitEvent,  kEmitFrameEvent};

// True for the slots the particle editor writes (the others stay 0).
bool IsEditorSlot(int n);
}  // namespace ParticleDataBlock

}  // namespace formats
