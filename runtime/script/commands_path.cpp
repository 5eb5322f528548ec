// Aiming at other events, following the parent, and stepping along a path on demand.

#include "formats/blocks.h"
#include "runtime/script/commands_path.h"

#include <cfloat>
#include <cmath>
#include <numbers>

#include "runtime/script/angles.h"
#include "runtime/script/commands_basic.h"
#include "runtime/script/engine_calls.h"
#include "runtime/script/script_machine.h"
#include "runtime/script/variables.h"
#include "runtime/state/events.h"
#include "runtime/state/runtime_globals.h"

using namespace script;

namespace {

namespace PathBlock = formats::PathDataBlock;

// Implements script commands that aim the own event at another one, keep it attached to its
// parent, and advance it along a path. A handler finds its own block from base and own, takes
// operands as literals or variable slots, and puts its result into variables, cRetVal or the
// position and speed fields. Aiming goes through AimVector and an angle formula or direction
// table; the parent commands resolve their target with ParentOf. The path commands check the path
// event first and leave the step itself to EngineCalls.movePath. RegisterPathCommands ties the
// handlers to their command numbers.
constexpr int kKindCharacter = formats::kKindCharacter;
constexpr int kKindPathData = formats::kKindPathData;
constexpr int kStatusSleep = formats::velkIS_SLEEP;
constexpr int kStatusActive = formats::velkIS_ACTIVE;

// The checked operand access every command family shares.
using ops::IntOr;
bool ValidEvent(int32_t id) { return ev::Valid(id); }
float Var(VariableGetter* getters, uint8_t* block, int32_t slot) { return ops::Get(getters, block, slot); }
void SetVar(VariableSetter* setters, uint8_t* block, int32_t slot, float v) { ops::Set(setters, block, slot, v); }

struct Vec2 {
  float x, y;
};
// Adds the integer centre offset to the float current position: 100.5 with cCentX 16 gives 116.5.
Vec2 Centre(const uint8_t* b) {
  return Vec2{RdF32(b, CR::cXnpos) + static_cast<float>(RdI32(b, CR::cCentX)),
              RdF32(b, CR::cYnpos) + static_cast<float>(RdI32(b, CR::cCentY))};
}

// The vector of the aiming commands: own centre to the target's centre, or
// for the own event (and any index outside the scene) from the current
// position back to the base position.
Vec2 AimVector(uint8_t* base, int32_t own, int32_t target) {
  const uint8_t* o = BlockAt(base, own);
  const Vec2 oc = Centre(o);
  // The own centre offset is in both terms and drops out, so a current x of 120 and a base x of
  // 100 give about -20.
  if (target == own || !ValidEvent(target)) {
    const float bx = RdF32(o, CR::cXpos) + static_cast<float>(RdI32(o, CR::cCentX));
    const float by = RdF32(o, CR::cYpos) + static_cast<float>(RdI32(o, CR::cCentY));
    return Vec2{bx - oc.x, by - oc.y};
  }
  const Vec2 tc = Centre(BlockAt(base, target));
  return Vec2{tc.x - oc.x, tc.y - oc.y};
}

// Direction of (x, y) in n steps: the direction table for small offsets,
// the same formula otherwise.
int32_t DirectionIndex(const uint8_t* table, int32_t n, int32_t ix, int32_t iy) {
  // The table is a 255 by 255 grid for offsets -127 to 127, row by y. Offset (0, -1) reads 126 *
  // 255 + 127 = 32257. The absolute value is taken in 64 bits because the lowest int32 has no
  // positive counterpart.
  if (std::llabs(ix) < 128 && std::llabs(iy) < 128) return table[(iy + 127) * 255 + (ix + 127)];
  // With y growing downwards, atan2(x, -y) is 0 for straight up and grows clockwise. Offset (200,
  // 0) with n = 32 is a quarter turn, or 8 steps.
  return RoundSteps(std::atan2(static_cast<double>(ix), -static_cast<double>(iy)) / (2.0 * std::numbers::pi / n), n);
}

// Parent of the own event: own + cParent, or -1 when that names no record.
int32_t ParentOf(uint8_t* base, int32_t own) {
  // cParent is relative to the own index: event 12 with cParent -3 has parent 9, and cParent 0
  // names the event itself. The sum is 64-bit so that an extreme offset cannot overflow before the
  // range test.
  const int64_t p = static_cast<int64_t>(own) + RdI32(BlockAt(base, own), CR::cParent);
  return p >= 0 && p <= EventCount ? static_cast<int32_t>(p) : -1;
}
// Answers 1 only for a parent that exists and is active; the -1 from ParentOf is caught before
// StatusOf is called with it.
int32_t ParentActive(uint8_t* base, int32_t p) { return p >= 0 && StatusOf(base, p) == kStatusActive ? 1 : 0; }

// ---- Aiming ----

void SpeedToEvent(uint8_t* base, VariableGetter* getters, VariableSetter*, int32_t own, int32_t a1, int32_t a2,
                  int32_t a3, int32_t a4) {
  uint8_t* o = BlockAt(base, own);
  const int32_t t = IntOr(getters, o, a3, a1);
  // A literal speed is in hundredths, so a2 = 250 means 2.5, while a variable holds the speed
  // itself.
  const double s = a4 != 0 ? static_cast<double>(Var(getters, o, a4)) : a2 * 0.01;
  // Unlike the commands built on AimVector, an invalid target has no fallback here: the current
  // speed stays as it was.
  if (!ValidEvent(t)) return;
  const Vec2 oc = Centre(o), tc = Centre(BlockAt(base, t));
  const float dx = tc.x - oc.x, dy = tc.y - oc.y;
  const float len = std::sqrt(dx * dx + dy * dy);
  // Coinciding centres give no direction and would divide by zero below, so the event is stopped
  // instead.
  if (len == 0.0f) {
    WrF32(o, CR::cXadd, 0.0f);
    WrF32(o, CR::cYadd, 0.0f);
    return;
  }
  // Scales the vector to length s: an offset of (30, 40) has length 50, and with speed 2.5 gives
  // (1.5, 2.0).
  WrF32(o, CR::cXadd, static_cast<float>(s * dx / len));
  WrF32(o, CR::cYadd, static_cast<float>(s * dy / len));
}

// N is the number of steps in a full turn. A target straight to the right gives N / 4, so 64 for
// 256 steps and 1024 for 4096.
template <int32_t N>
void AngleToEvent(uint8_t* base, VariableGetter* getters, VariableSetter* setters, int32_t own, int32_t a1,
                  int32_t a2, int32_t, int32_t a4) {
  uint8_t* o = BlockAt(base, own);
  const Vec2 v = AimVector(base, own, IntOr(getters, o, a2, a1));
  // When the vector is zero the negated y is -0.0 and atan2 returns pi, so the angle comes out as
  // half a turn rather than 0.
  const int32_t angle =
      RoundSteps(std::atan2(static_cast<double>(v.x), -static_cast<double>(v.y)) / (2.0 * std::numbers::pi / N), N);
  SetVar(setters, o, a4, static_cast<float>(angle));
}

// N and Table must belong together: DirectionIndex answers near offsets from the table and far
// ones from the formula with N, and both must count in the same steps.
template <int32_t N, const uint8_t* Table>
void DirToEvent(uint8_t* base, VariableGetter* getters, VariableSetter* setters, int32_t own, int32_t a1, int32_t a2,
                int32_t a3, int32_t) {
  uint8_t* o = BlockAt(base, own);
  const Vec2 v = AimVector(base, own, IntOr(getters, o, a2, a1));
  // The vector is cut to whole units first, so a distance below 1 on both axes becomes (0, 0) and
  // reads the table's middle entry, 32512.
  SetVar(setters, o, a3, static_cast<float>(DirectionIndex(Table, N, TruncToInt32(v.x), TruncToInt32(v.y))));
}

// Turns the own speed into a direction using only the table, without the atan2 fallback of
// DirToEvent. cRetVal tells whether variable a1 was written.
template <int32_t N, const uint8_t* Table>
void SpeedDirGet(uint8_t* base, VariableGetter*, VariableSetter* setters, int32_t own, int32_t a1, int32_t, int32_t,
                 int32_t) {
  uint8_t* o = BlockAt(base, own);
  WrI32(o, CR::cRetVal, 0);
  const float sx = RdF32(o, CR::cXadd), sy = RdF32(o, CR::cYadd);
  // Scaling by 10 keeps slow speeds distinguishable as integers: (3.0, -4.0) is looked up as (30,
  // -40). If either axis then leaves the table, both are rescaled by 0.5 so the direction is kept;
  // (20, 0) would be 200 and becomes 10.
  int64_t ix = TruncToInt32(sx * 10.0f), iy = TruncToInt32(sy * 10.0f);
  if (std::llabs(ix) > 127 || std::llabs(iy) > 127) {
    ix = TruncToInt32(sx * 0.5f);
    iy = TruncToInt32(sy * 0.5f);
  }
  // Refuses speeds that still do not fit, from 256 on either axis, and speeds below 0.1 on both
  // axes, which truncate to zero. cRetVal stays 0 and variable a1 keeps its value.
  if (std::llabs(ix) >= 128 || std::llabs(iy) >= 128 || (ix == 0 && iy == 0)) return;
  WrI32(o, CR::cRetVal, 1);
  SetVar(setters, o, a1, static_cast<float>(Table[(iy + 127) * 255 + (ix + 127)]));
}

// Nearest active character of the range, optionally only of one layer.
void NearestCharacter(uint8_t* base, int32_t own, int32_t first, int32_t last, int32_t skip, bool byLayer,
                      int32_t layer) {
  uint8_t* o = BlockAt(base, own);
  // Set before the scan so that 0 remains when no event qualifies.
  WrI32(o, CR::cRetVal, 0);
  const Vec2 oc = Centre(o);
  float best = FLT_MAX;
  ScanRange(base, EventCount, first, last, [&](int32_t e) {
    // Returning true moves the scan on to the next event, so every skip below does so too.
    if (e == own || e == skip) return true;
    if (StatusOf(base, e) != kStatusActive || KindOf(base, e) != kKindCharacter) return true;
    const uint8_t* b = BlockAt(base, e);
    if (byLayer && RdI32(b, CR::dLayer) != layer) return true;
    const Vec2 c = Centre(b);
    const float dx = c.x - oc.x, dy = c.y - oc.y;
    const float d2 = dx * dx + dy * dy;
    // Squared distances order the same way as real ones and save the root. The strict comparison
    // keeps the first visited event on a tie.
    if (d2 < best) {
      best = d2;
      WrI32(o, CR::cRetVal, e);
    }
    return true;
  });
}

// The event to leave out comes from variable a3, in addition to the own event, which
// NearestCharacter skips anyway.
void NearEvent(uint8_t* base, VariableGetter* getters, VariableSetter*, int32_t own, int32_t a1, int32_t a2,
               int32_t a3, int32_t) {
  const int32_t skip = TruncToInt32(Var(getters, BlockAt(base, own), a3));
  NearestCharacter(base, own, a1, a2, skip, false, 0);
}

// Passing own as the event to skip means no further one is left out; the layer is a3 or comes from
// variable a4.
void NearEventLayer(uint8_t* base, VariableGetter* getters, VariableSetter*, int32_t own, int32_t a1, int32_t a2,
                    int32_t a3, int32_t a4) {
  const int32_t layer = IntOr(getters, BlockAt(base, own), a4, a3);
  NearestCharacter(base, own, a1, a2, own, true, layer);
}

// ---- Following the parent ----

void FollowPar(uint8_t* base, VariableGetter* getters, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t,
               int32_t) {
  uint8_t* o = BlockAt(base, own);
  const float ox = Var(getters, o, a1), oy = Var(getters, o, a2);
  const int32_t p = ParentOf(base, own);
  // Without a parent record the position is left alone. A parent that is not active is still
  // followed, and only cRetVal shows the difference.
  if (p >= 0) {
    const uint8_t* pb = BlockAt(base, p);
    // The own initial position serves as an offset from the parent: parent at 200, cInitX 16 and
    // variable a1 at 4 place the event at 220.
    const float px = RdF32(pb, CR::cXnpos) + static_cast<float>(RdI32(o, CR::cInitX));
    const float py = static_cast<float>(RdI32(o, CR::cInitY)) + RdF32(pb, CR::cYnpos);
    WrF32(o, CR::cXnpos, ox + px);
    WrF32(o, CR::cYnpos, oy + py);
  }
  WrI32(o, CR::cRetVal, ParentActive(base, p));
}

// Like FollowPar, but the distance comes from the two centres instead of the initial position, so
// with both variables at 0 the centres coincide.
void FollowParCent(uint8_t* base, VariableGetter* getters, VariableSetter*, int32_t own, int32_t a1, int32_t a2,
                   int32_t, int32_t) {
  uint8_t* o = BlockAt(base, own);
  const float ox = Var(getters, o, a1), oy = Var(getters, o, a2);
  const int32_t p = ParentOf(base, own);
  if (p >= 0) {
    const uint8_t* pb = BlockAt(base, p);
    // A parent centre of 32 and an own centre of 8 shift the event by 24. The difference is 64-bit
    // so that extreme centre values cannot overflow.
    const int64_t cdx = static_cast<int64_t>(RdI32(pb, CR::cCentX)) - RdI32(o, CR::cCentX);
    const int64_t cdy = static_cast<int64_t>(RdI32(pb, CR::cCentY)) - RdI32(o, CR::cCentY);
    WrF32(o, CR::cXnpos, ox + (RdF32(pb, CR::cXnpos) + static_cast<float>(cdx)));
    WrF32(o, CR::cYnpos, oy + (RdF32(pb, CR::cYnpos) + static_cast<float>(cdy)));
  }
  WrI32(o, CR::cRetVal, ParentActive(base, p));
}

// Keeps the event at its initial offset from the parent, turned by the parent's angle. Variables
// a1 and a2 add to the offset before it is turned.
void FollowParRot(uint8_t* base, VariableGetter* getters, VariableSetter*, int32_t own, int32_t a1, int32_t a2,
                  int32_t a3, int32_t a4) {
  uint8_t* o = BlockAt(base, own);
  const float ox = Var(getters, o, a1), oy = Var(getters, o, a2);
  const int32_t p = ParentOf(base, own);
  if (p < 0) {
    WrI32(o, CR::cRetVal, 0);
    return;
  }
  const uint8_t* pb = BlockAt(base, p);
  const float pX = RdF32(pb, CR::cXnpos), pY = RdF32(pb, CR::cYnpos);
  const float ocx = static_cast<float>(RdI32(o, CR::cCentX)), ocy = static_cast<float>(RdI32(o, CR::cCentY));
  const float pcx = static_cast<float>(RdI32(pb, CR::cCentX)), pcy = static_cast<float>(RdI32(pb, CR::cCentY));
  // Offset between the centres before turning; the parent position cancels out apart from
  // rounding. With variable a1 at 0, cInitX 40, own centre 8 and parent centre 16, dx is 32.
  const float dx = (ox + pX + static_cast<float>(RdI32(o, CR::cInitX)) + ocx) - (pX + pcx);
  const float dy = (oy + pY + static_cast<float>(RdI32(o, CR::cInitY)) + ocy) - (pY + pcy);
  const int32_t parentAngle = RdI32(pb, CR::dAngle);

  // Puts the own centre on the parent's centre first, because the turned offset is added to this
  // position.
  WrF32(o, CR::cXnpos, pX + pcx - ocx);
  WrF32(o, CR::cYnpos, pY + pcy - ocy);
  const double len = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
  if (a4 == 0) {
    const int32_t r = RoundSteps(std::atan2(static_cast<double>(dx), -static_cast<double>(dy)) / AngleStep, AngleSteps);
    // The distance is passed in hundredths, so a length of 32 becomes 3200.
    const int32_t amount = TruncToInt32(len * 100.0);
    // Added as unsigned, since an extreme parent angle would overflow a signed sum, which is
    // undefined.
    MoveAlongAngle(base, own, static_cast<int32_t>(static_cast<uint32_t>(r) + static_cast<uint32_t>(parentAngle)),
                   amount);
  } else {
    const double t = std::atan2(static_cast<double>(dx), -static_cast<double>(dy)) -
                     parentAngle * 2.0 * std::numbers::pi / AngleSteps;
    WrF32(o, CR::cXnpos, RdF32(o, CR::cXnpos) + static_cast<float>(len * std::sin(t)));
    WrF32(o, CR::cYnpos, RdF32(o, CR::cYnpos) + static_cast<float>(len * std::cos(t)));
  }
  // With a3 set the event also takes over the parent's angle, so that it turns as well as orbits.
  if (a3 != 0) WrI32(o, CR::dAngle, parentAngle);
  WrI32(o, CR::cRetVal, ParentActive(base, p));
}

void GetParSpeed(uint8_t* base, VariableGetter*, VariableSetter* setters, int32_t own, int32_t a1, int32_t a2,
                 int32_t, int32_t) {
  uint8_t* o = BlockAt(base, own);
  const int32_t p = ParentOf(base, own);
  if (p >= 0) {
    const uint8_t* pb = BlockAt(base, p);
    // Both values are read before either is stored, so writing variable a1 cannot change what goes
    // into a2.
    const float x = RdF32(pb, CR::cXadd), y = RdF32(pb, CR::cYadd);
    SetVar(setters, o, a1, x);
    SetVar(setters, o, a2, y);
  }
  WrI32(o, CR::cRetVal, ParentActive(base, p));
}

// Adds the own speed to the parent's and stores the sum in variables only; neither event's speed
// field is written.
void GetParSpeedSum(uint8_t* base, VariableGetter*, VariableSetter* setters, int32_t own, int32_t a1, int32_t a2,
                    int32_t, int32_t) {
  uint8_t* o = BlockAt(base, own);
  const int32_t p = ParentOf(base, own);
  if (p >= 0) {
    const uint8_t* pb = BlockAt(base, p);
    const float x = RdF32(pb, CR::cXadd) + RdF32(o, CR::cXadd), y = RdF32(pb, CR::cYadd) + RdF32(o, CR::cYadd);
    SetVar(setters, o, a1, x);
    SetVar(setters, o, a2, y);
  }
  WrI32(o, CR::cRetVal, ParentActive(base, p));
}

void CopyParState(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t, int32_t, int32_t, int32_t) {
  const int32_t p = ParentOf(base, own);
  // The status is the first field of the record, not part of the block. Without a parent record
  // the own status is kept.
  if (p >= 0) WrI32(RecordAt(base, own), 0, StatusOf(base, p));
}

void ShowParFrame(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t, int32_t, int32_t, int32_t) {
  uint8_t* o = BlockAt(base, own);
  // Offset 0 would make the event its own parent and compare its frame with its own RefFrame, so
  // it is left alone.
  if (RdI32(o, CR::cParent) == 0) return;
  const int32_t p = ParentOf(base, own);
  if (p < 0) return;
  // The event is active only while the parent is active and on frame RefFrame; in any other case
  // it is put to sleep.
  const bool shown = StatusOf(base, p) == kStatusActive && RdI16(BlockAt(base, p), CR::cNowFrm) == RdI32(o, CR::RefFrame);
  WrI32(RecordAt(base, own), 0, shown ? kStatusActive : kStatusSleep);
}

// ---- Path steps ----

bool IsPathEvent(uint8_t* base, int32_t id) { return ValidEvent(id) && id < EventCount && KindOf(base, id) == kKindPathData; }

void PathStep(uint8_t* base, VariableGetter* getters, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
              int32_t a4) {
  uint8_t* o = BlockAt(base, own);
  if (!IsPathEvent(base, RdI32(o, CR::cPthEvt))) {
    ReportScriptError(own, "パスデータ", "パスデータを指定してください。");
    return;
  }
  // A nonzero slot a2 replaces the literal a1. The angle is in AngleSteps per turn, so a quarter
  // of AngleSteps becomes pi / 2 radians.
  const double a = a2 != 0 ? static_cast<double>(Var(getters, o, a2)) : static_cast<double>(a1);
  const double rotation = a / AngleSteps * 2.0 * std::numbers::pi;
  // Scale slots of 0 mean no scaling, so an omitted axis keeps the path's own size.
  const double sx = a3 != 0 ? static_cast<double>(Var(getters, o, a3)) : 1.0;
  const double sy = a4 != 0 ? static_cast<double>(Var(getters, o, a4)) : 1.0;
  EngineCalls.movePath(own, rotation, sx, sy);
}

// Runs one path step for a position and state held in variables instead of an event. The values
// are loaded into the record just past the scene's events, stepped there and copied back, so the
// own event's position and path state are not used.
void PathStepVar(uint8_t* base, VariableGetter* getters, VariableSetter* setters, int32_t own, int32_t a1, int32_t a2,
                 int32_t a3, int32_t a4) {
  if (!IsPathEvent(base, a3)) {
    ReportScriptError(own, "パスデータ", "パスデータを指定してください。");
    return;
  }
  // Index EventCount is one past the last event, which is why IsPathEvent does not accept it as a
  // path.
  const int32_t scratch = EventCount;
  uint8_t* o = BlockAt(base, own);
  uint8_t* x = BlockAt(base, scratch);
  const uint8_t* path = BlockAt(base, a3);
  WrI32(x, CR::cInitX, RdI32(path, PathBlock::BaseX));
  WrI32(x, CR::cInitY, RdI32(path, PathBlock::BaseY));
  // Zero centre offsets make the position in the variables the point that is stepped.
  WrI32(x, CR::cCentX, 0);
  WrI32(x, CR::cCentY, 0);
  if (a1 != 0) WrF32(x, CR::cXnpos, Var(getters, o, a1));
  if (a2 != 0) WrF32(x, CR::cYnpos, Var(getters, o, a2));
  if (a3 != 0) WrI32(x, CR::cPthEvt, a3);
  // The five state variables must all be slots of the table.
  const bool state = a4 > 0 && a4 + 4 < kVariableCount;
  if (state) {
    // The variable holds the speed times 10^9: 1500000000 is a speed of 1.5. The product is formed
    // in double and only then narrowed to float.
    WrF32(x, CR::cPtNSpd, static_cast<float>(static_cast<double>(Var(getters, o, a4)) * 1e-9));
    // These four state fields are 16 bits wide, so the float variables are truncated to that size
    // on the way in.
    WrI16(x, CR::cPtNPoi, TruncToInt16(Var(getters, o, a4 + 1)));
    WrI16(x, CR::cPtWait, TruncToInt16(Var(getters, o, a4 + 2)));
    WrI16(x, CR::PathOriginX, TruncToInt16(Var(getters, o, a4 + 3)));
    WrI16(x, CR::PathOriginY, TruncToInt16(Var(getters, o, a4 + 4)));
  }

  EngineCalls.movePath(scratch, 0.0, 1.0, 1.0);

  // The path step may run scripts that replace the scene's events.
  if (EventArray != base || own > EventCount || scratch != EventCount) return;
  // The copy back uses the same slots as the load, so calling the command again with the same
  // operands continues from where this step ended.
  if (a1 != 0) SetVar(setters, o, a1, RdF32(x, CR::cXnpos));
  if (a2 != 0) SetVar(setters, o, a2, RdF32(x, CR::cYnpos));
  if (state) {
    // The speed travels as speed x 10^9, stored like any value: an integer
    // variable takes a speed of 2.15 or more as -2147483648.
    SetVar(setters, o, a4, static_cast<float>(static_cast<double>(RdF32(x, CR::cPtNSpd)) * 1e9));
    SetVar(setters, o, a4 + 1, RdI16(x, CR::cPtNPoi));
    SetVar(setters, o, a4 + 2, RdI16(x, CR::cPtWait));
    SetVar(setters, o, a4 + 3, RdI16(x, CR::PathOriginX));
    SetVar(setters, o, a4 + 4, RdI16(x, CR::PathOriginY));
  }
}

}  // namespace

// The index is the command number scripts use; the highest one written is 298. The repeated
// handlers differ only in their step count and matching table.
void script::RegisterPathCommands(ScriptCommandHandler* table) {
  table[46] = SpeedToEvent;
  table[50] = NearEvent;
  table[55] = AngleToEvent<256>;
  table[58] = DirToEvent<128, DirectionTable128>;
  table[61] = DirToEvent<64, DirectionTable64>;
  table[64] = DirToEvent<32, DirectionTable32>;
  table[67] = DirToEvent<16, DirectionTable16>;
  table[110] = SpeedDirGet<16, DirectionTable16>;
  table[115] = SpeedDirGet<32, DirectionTable32>;
  table[116] = NearEventLayer;
  table[120] = FollowPar;
  table[121] = GetParSpeed;
  table[122] = GetParSpeedSum;
  table[143] = SpeedDirGet<8, DirectionTable8>;
  table[202] = FollowParRot;
  table[209] = AngleToEvent<4096>;
  table[231] = FollowParCent;
  table[232] = CopyParState;
  table[236] = ShowParFrame;
  table[257] = PathStep;
  table[298] = PathStepVar;
}
