// Animation patterns, display size and picture rectangles set by script.

#include <cstdint>

#include "runtime/script/commands_basic.h"
#include "runtime/script/commands_path.h"
#include "runtime/script/engine_calls.h"
#include "runtime/state/events.h"
#include "runtime/state/runtime_globals.h"

using namespace script;

namespace {

// CharRecord fields used here.
constexpr int kStatusSleep = formats::velkIS_SLEEP;
// ParticleDataBlock slots: the picture rectangle and the rectangle drawn per particle.
namespace PDB = formats::ParticleDataBlock;
// Converted to int so that SetDrawRect can choose between these offsets and the CharRecord ones in
// one conditional expression.
constexpr int Slot(int n) { return int(PDB::SlotOffset(uint32_t(n))); }
constexpr int kPartPicLeft = Slot(PDB::kClipLeft), kPartPicTop = Slot(PDB::kClipTop);
constexpr int kPartPicRight = Slot(PDB::kClipRight), kPartPicBottom = Slot(PDB::kClipBottom);
constexpr int kPartDrawX1 = Slot(PDB::kClipCopyLeft), kPartDrawY1 = Slot(PDB::kClipCopyTop);
constexpr int kPartDrawX2 = Slot(PDB::kClipCopyRight), kPartDrawY2 = Slot(PDB::kClipCopyBottom);
constexpr int kKindParticle = formats::kKindParticleDraw, kKindParticleNoEmit = formats::kKindParticleDrawNoEmit;
constexpr int32_t kMaxPattern = 249;

// The checked operand access every command family shares.
bool ValidEvent(int32_t id) { return ev::Valid(id); }
float Var(VariableGetter* getters, uint8_t* block, int32_t slot) { return ops::Get(getters, block, slot); }
void SetVar(VariableSetter* setters, uint8_t* block, int32_t slot, float v) { ops::Set(setters, block, slot, v); }
// Keeps the low 32 bits, so a result outside the int32_t range wraps instead of overflowing:
// INT32_MIN - 1 becomes 2147483647.
int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// The pattern table of the own event's animation event. Patterns outside
// 0..249 and animation events outside the scene are refused: the table
// would be read outside its block.
struct Patterns {
  // Null means there is no usable table. Last and First read through this pointer unchecked, so
  // Valid has to be asked first.
  const uint8_t* anim = nullptr;
  bool Valid(int32_t p) const { return anim != nullptr && p >= 0 && p <= kMaxPattern; }
  // Pattern 0 is read at byte 16 of the block and pattern 249 at byte 1012.
  int64_t Last(int32_t p) const { return RdI32(anim, 4 * (4 + p)); }
  // The table stores last frames, so a pattern begins one past the end of the one before it: with
  // last frames 3 and 7, pattern 1 covers frames 4..7.
  int64_t First(int32_t p) const { return p == 0 ? 0 : Last(p - 1) + 1; }
};
Patterns PatternsOf(uint8_t* base, const uint8_t* own) {
  const int32_t id = RdI32(own, CR::AnimEvent);
  // EventCount needs its own test because ValidEvent also accepts the scratch record, which is not
  // an event of the scene.
  if (!ValidEvent(id) || id == EventCount) return Patterns{};
  return Patterns{BlockAt(base, id)};
}

// The shared wait rule: a running counter on an unchanged pattern only counts down.
bool Waiting(uint8_t* o) {
  // A count of 3 holds the frame for three calls (3, 2, 1) and lets the fourth through. When the
  // script has put another pattern in cNowAnm, the wait is ignored and the new pattern shows at
  // once.
  const int32_t count = RdI32(o, CR::cAnmCnt);
  if (count == 0 || RdI32(o, CR::ShownPattern) != RdI16(o, CR::cNowAnm)) return false;
  WrI32(o, CR::cAnmCnt, Wrap32(static_cast<int64_t>(count) - 1));
  return true;
}

// Shows frame f of pattern p: cell rectangle, shown pattern and, when asked, a fresh wait.
void ShowFrame(uint8_t* o, int64_t f, int32_t p, bool restartWait) {
  const auto frame = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(f) & 0xFFFFu));
  WrI16(o, CR::cNowFrm, frame);
  EngineCalls.setAnimationCellRect(o, frame);
  // Waiting compares this with cNowAnm on the next call, so it must name the pattern whose frame
  // was just shown.
  WrI32(o, CR::ShownPattern, p);
  if (restartWait) WrI32(o, CR::cAnmCnt, RdI32(o, CR::cAnimSp));
}

// Shows the frame the script left in cNowFrm, pulled into the pattern's range, and reports through
// variable a1: 0 nothing shown, 1 inside the pattern, 2 on its first frame, 3 on its last. It does
// not advance the frame itself.
void AnimApply(uint8_t* base, VariableGetter*, VariableSetter* setters, int32_t own, int32_t a1, int32_t, int32_t,
               int32_t) {
  uint8_t* o = BlockAt(base, own);
  // Written before the early returns, so a sleeping, waiting or pattern-less event reads 0 and not
  // an old answer.
  SetVar(setters, o, a1, 0.0f);
  if (RdI32(o, CR::AnimEvent) == 0 || StatusOf(base, own) == kStatusSleep) return;
  if (Waiting(o)) return;
  const int32_t p = RdI16(o, CR::cNowAnm);
  const Patterns pt = PatternsOf(base, o);
  if (!pt.Valid(p)) return;
  int32_t status = 1;
  int64_t f = RdI16(o, CR::cNowFrm);
  // For frames 4..7, frame 2 becomes 4 with status 2 and frame 9 becomes 7 with status 3. A
  // pattern of one frame passes both tests and ends with 3.
  if (f <= pt.First(p)) {
    f = pt.First(p);
    status = 2;
  }
  if (f >= pt.Last(p)) {
    f = pt.Last(p);
    status = 3;
  }
  SetVar(setters, o, a1, static_cast<float>(status));
  ShowFrame(o, f, p, true);
}

// Switches the pattern but keeps the place within it: frame 6 of pattern 4..7 is offset 2, so
// pattern 8..12 continues at frame 10. If the new pattern is too short for the offset, it starts
// at its first frame.
void AnimChange(uint8_t* base, VariableGetter* getters, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t,
                int32_t) {
  uint8_t* o = BlockAt(base, own);
  if (RdI32(o, CR::AnimEvent) == 0) return;
  const Patterns pt = PatternsOf(base, o);
  const int32_t current = RdI16(o, CR::cNowAnm);
  // Must be worked out before cNowAnm is overwritten below, since it is measured from the old
  // pattern's first frame.
  int64_t offset = pt.Valid(current) ? RdI16(o, CR::cNowFrm) - pt.First(current) : 0;
  if (offset < 0) offset = 0;
  const int32_t p = a2 != 0 ? TruncToInt32(Var(getters, o, a2)) : a1;
  if (!pt.Valid(p)) return;
  WrI16(o, CR::cNowAnm, static_cast<int16_t>(p));
  // The pattern already on screen keeps its frame and its running wait.
  if (p == RdI32(o, CR::ShownPattern)) return;
  int64_t f = pt.First(p) + offset;
  if (f > pt.Last(p)) f = pt.First(p);
  ShowFrame(o, f, p, false);
}

// One frame back; `once` stops on the pattern's first frame instead of wrapping.
void AnimBack(uint8_t* base, int32_t own, bool once) {
  // cRetVal is 0 when the event has no animation or sleeps, 1 while playing or waiting, and 0
  // again on the call that wraps or stops.
  uint8_t* o = BlockAt(base, own);
  WrI32(o, CR::cRetVal, 0);
  if (RdI32(o, CR::AnimEvent) == 0 || StatusOf(base, own) == kStatusSleep) return;
  WrI32(o, CR::cRetVal, 1);
  if (Waiting(o)) return;
  const int32_t p = RdI16(o, CR::cNowAnm);
  const Patterns pt = PatternsOf(base, o);
  if (!pt.Valid(p)) return;
  const int64_t f = RdI16(o, CR::cNowFrm);
  const int64_t last = pt.Last(p);
  // A frame beyond the pattern restarts on the last frame itself, not one before it.
  int64_t next = f <= last ? f - 1 : last;
  int32_t shown = p;
  if (!once) {
    // The frame just below the pattern, -1 for pattern 0. In pattern 4..7, stepping back from 4
    // gives 3, which wraps to 7.
    const int64_t before = p >= 1 ? pt.Last(p - 1) : -1;
    if (next <= before) {
      next = last;
      WrI32(o, CR::cRetVal, 0);
    }
  } else if (p >= 1) {
    const int64_t before = pt.Last(p - 1);
    // A frame further below the pattern was left by something else and goes to the last frame;
    // exactly one below means the first frame was passed. In pattern 4..7, frame 4 stays at 4 with
    // answer 0, while frame 2 goes to 7 with answer 1.
    if (next < before) next = last;
    if (next <= before) {
      next = pt.First(p);
      WrI32(o, CR::cRetVal, 0);
    }
  } else {
    if (next < -1) next = last;
    if (next <= -1) {
      next = 0;
      WrI32(o, CR::cRetVal, 0);
      shown = 0;
    }
  }
  ShowFrame(o, next, shown, true);
}

void AnimBackLoop(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t, int32_t, int32_t, int32_t) {
  AnimBack(base, own, false);
}
void AnimBackOnce(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t, int32_t, int32_t, int32_t) {
  AnimBack(base, own, true);
}

// Sets the drawn rectangle of event a1, or of the own event when a1 is 0. The variables are read
// through the own block, the result goes to the target's.
void SetDrawRect(uint8_t* base, VariableGetter* getters, VariableSetter*, int32_t own, int32_t a1, int32_t a2,
                 int32_t a3, int32_t a4) {
  const int32_t e = a1 != 0 ? a1 : own;
  if (!ValidEvent(e)) return;
  uint8_t* o = BlockAt(base, own);
  uint8_t* t = BlockAt(base, e);
  const int32_t kind = KindOf(base, e);
  const bool particle = kind == kKindParticle || kind == kKindParticleNoEmit;
  const int picL = particle ? kPartPicLeft : CR::PicLeft.offset, picT = particle ? kPartPicTop : CR::cAnimY.offset;
  const int picR = particle ? kPartPicRight : CR::PicRight.offset, picB = particle ? kPartPicBottom : CR::PicBottom.offset;
  const int x1 = particle ? kPartDrawX1 : CR::dDrawX1.offset, y1 = particle ? kPartDrawY1 : CR::dDrawY1.offset;
  const int x2 = particle ? kPartDrawX2 : CR::dDrawX2.offset, y2 = particle ? kPartDrawY2 : CR::dDrawY2.offset;

  // The slots a2 and a2 + 1 must both lie in the table.
  const bool corner = a2 > 0 && a2 + 1 < kVariableCount;
  const int64_t left = corner ? TruncToInt32(Var(getters, o, a2)) : RdI32(t, picL);
  const int64_t top = corner ? TruncToInt32(Var(getters, o, a2 + 1)) : RdI32(t, picT);
  // The subtraction is done in 64 bits so that extreme edges cannot overflow; Wrap32 narrows the
  // sums at the end.
  const int64_t width = a3 != 0 ? TruncToInt32(Var(getters, o, a3)) : static_cast<int64_t>(RdI32(t, picR)) - RdI32(t, picL);
  const int64_t height =
      a4 != 0 ? TruncToInt32(Var(getters, o, a4)) : static_cast<int64_t>(RdI32(t, picB)) - RdI32(t, picT);
  WrI32(t, x1, Wrap32(left));
  WrI32(t, y1, Wrap32(top));
  WrI32(t, x2, Wrap32(left + width));
  WrI32(t, y2, Wrap32(top + height));
}

void SetZoomSize(uint8_t* base, VariableGetter* getters, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t,
                 int32_t) {
  uint8_t* o = BlockAt(base, own);
  // Both forms are whole percents, not hundredths: 150 on a cell 32 wide gives 48.
  double q = a2 != 0 ? static_cast<double>(Var(getters, o, a2)) : static_cast<double>(a1);
  if (q < 0) q = 0;
  WrF32(o, CR::dSXsize, static_cast<float>(q * RdI32(o, CR::CellWidth) * 0.01));
  WrF32(o, CR::dSYsize, static_cast<float>(q * RdI32(o, CR::CellHeight) * 0.01));
}

void SetZoomDepth(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t,
                  int32_t) {
  uint8_t* o = BlockAt(base, own);
  // Arguments are hundredths, and 0 picks the defaults. With both defaults the zoom is 1000 / 100
  // = 10 at depth 0 and 20 at depth 50.
  const double focal = a1 != 0 ? a1 * 0.01 : 1000.0;
  const double depth = a2 != 0 ? a2 * 0.01 : 100.0;
  const double distance = depth - static_cast<double>(RdF32(o, CR::cZnpos));
  // An event standing at the screen depth has no perspective scale: its zoom stays.
  if (distance == 0.0) return;
  WrF32(o, CR::dZoom, static_cast<float>(focal / distance));
}

}  // namespace

// Has to run after the stubs are placed, as InitScriptCommands does, or they would overwrite these
// handlers.
void script::RegisterAnimCommands(ScriptCommandHandler* table) {
  table[112] = SetZoomSize;
  table[179] = AnimApply;
  table[197] = SetDrawRect;
  table[201] = SetZoomDepth;
  table[225] = AnimBackLoop;
  table[226] = AnimBackOnce;
  table[238] = AnimChange;
}
