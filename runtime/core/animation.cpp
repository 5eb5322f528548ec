// Animation step over the pattern table of an animation-data event.

#include "runtime/core/animation.h"

#include "formats/blocks.h"
#include "formats/char_record.h"
#include "runtime/state/events.h"

namespace {

namespace CR = formats::CharRecord;
namespace AD = formats::AnimDataBlock;

constexpr int kMaxPattern = AD::kMaxPatterns - 1;

// Frame range of pattern a of an animation block; int64 so that words from a
// hand-made file cannot overflow.
struct Range {
  int64_t first, last;
};
Range PatternRange(const uint8_t* anim, int32_t a) {
  const int32_t last = ev::LoadI32(anim, int32_t(AD::LastFrameOffset(uint32_t(a))));
  if (a == 0) return Range{0, last};
  return Range{static_cast<int64_t>(ev::LoadI32(anim, int32_t(AD::LastFrameOffset(uint32_t(a - 1))))) + 1, last};
}

// The animation block of the event, or null when the step must not run:
// an animation ID outside the scene, a pattern outside 0..249 or a cell
// grid without columns.
const uint8_t* AnimBlockFor(const uint8_t* block) {
  const int32_t animId = ev::LoadI32(block, CR::AnimEvent);
  if (animId < 0 || animId >= EventCount) return nullptr;
  const int16_t a = ev::LoadI16(block, CR::cNowAnm);
  if (a < 0 || a > kMaxPattern) return nullptr;
  if (ev::LoadI32(block, CR::CellsPerRow) < 1) return nullptr;
  return ev::Block(animId);
}

// Shows the frame both directions arrive at: the frame and its cell
// rectangle, the pattern shown, and the wait counter restarted.
int32_t Show(uint8_t* block, int64_t frame, int16_t pattern, int32_t result) {
  const auto f16 = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(frame) & 0xFFFFu));
  ev::StoreI16(block, CR::cNowFrm, f16);
  SetAnimationCellRect(block, f16);
  ev::StoreI32(block, CR::ShownPattern, pattern);
  ev::StoreI32(block, CR::cAnmCnt, ev::LoadI32(block, CR::cAnimSp));
  return result;
}

// The wait rule: a running counter on an unchanged pattern only counts down.
bool Waiting(uint8_t* block) {
  const int32_t count = ev::LoadI32(block, CR::cAnmCnt);
  if (count == 0 || ev::LoadI32(block, CR::ShownPattern) != ev::LoadI16(block, CR::cNowAnm)) return false;
  ev::StoreI32(block, CR::cAnmCnt, static_cast<int32_t>(static_cast<uint32_t>(count) - 1u));
  return true;
}

}  // namespace

void SetAnimationCellRect(uint8_t* block, int32_t frame) {
  const int32_t perRow = ev::LoadI32(block, CR::CellsPerRow);
  if (perRow < 1) return;
  const int64_t w = ev::LoadI32(block, CR::CellWidth);
  const int64_t h = ev::LoadI32(block, CR::CellHeight);
  const int64_t left = static_cast<int64_t>(frame % perRow) * w;
  const int64_t top = static_cast<int64_t>(frame / perRow) * h + ev::LoadI32(block, CR::cAnimY);
  // The stored words are int32; a grid too large for them wraps as it always has.
  auto i32 = [](int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); };
  ev::StoreI32(block, CR::dDrawX1, i32(left));
  ev::StoreI32(block, CR::dDrawY1, i32(top));
  ev::StoreI32(block, CR::dDrawX2, i32(left + w));
  ev::StoreI32(block, CR::dDrawY2, i32(top + h));
}

namespace {

// What a step in either direction starts from: the pattern, the frame and
// the pattern's frames.
struct StepStart {
  int16_t a;
  int64_t f;
  Range r;
};
// Sets cRetVal to 1; false when the step goes no further (the frame is still
// waiting, or there is no animation it can use).
bool BeginStep(uint8_t* block, StepStart& start) {
  ev::StoreI32(block, CR::cRetVal, 1);
  if (Waiting(block)) return false;
  const uint8_t* anim = AnimBlockFor(block);
  if (!anim) return false;
  start.a = ev::LoadI16(block, CR::cNowAnm);
  start.f = ev::LoadI16(block, CR::cNowFrm);
  start.r = PatternRange(anim, start.a);
  return true;
}

}  // namespace

int32_t StepAnimation(uint8_t* block) {
  StepStart start;
  if (!BeginStep(block, start)) return 1;
  const auto [a, f, r] = start;
  int32_t result = 1;
  int64_t next;
  if (a >= 1) {
    next = f >= r.first ? f + 1 : r.first;
    if (next > r.last) {
      next = r.first;
      result = 0;
    }
  } else {
    next = f >= 0 ? f + 1 : 0;
    if (next > r.last) {
      next = 0;
      result = 0;
    }
  }
  if (result == 0) ev::StoreI32(block, CR::cRetVal, 0);
  return Show(block, next, a, result);
}

int32_t StepAnimationBack(uint8_t* block) {
  StepStart start;
  if (!BeginStep(block, start)) return 1;
  const auto [a, f, r] = start;
  int32_t result = 1;
  int64_t next = f > r.last ? r.last : f - 1;
  if (next < r.first) {
    next = r.last;
    result = 0;
    ev::StoreI32(block, CR::cRetVal, 0);
  }
  return Show(block, next, a, result);
}
