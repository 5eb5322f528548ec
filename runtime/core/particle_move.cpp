// Particle move methods and the map collision of particles.

#include "runtime/core/particle_move.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "formats/char_record.h"
#include "runtime/core/motion_ops.h"
#include "runtime/core/particles.h"
#include "runtime/core/path.h"
#include "runtime/script/angles.h"
#include "runtime/script/script_machine.h"
#include "runtime/script/script_types.h"
#include "runtime/state/events.h"
#include "runtime/state/scene_tables.h"

namespace CR = formats::CharRecord;
using script::TruncToInt32;
using namespace particle;

namespace {

// The particle record of event e, index i, or null.
uint8_t* At(int32_t e, int32_t i) {
  ParticleArray* a = ParticleArrayOf(e);
  return a ? a->Particle(i) : nullptr;
}

float Get(const uint8_t* p, int32_t off) { return ev::LoadF32(p, off); }
// Sums are worked out in double and narrowed only here, when they go back into the record.
void Put(uint8_t* p, int32_t off, double v) { ev::StoreF32(p, off, static_cast<float>(v)); }

// Moves by the present velocity, with a separate factor for each axis. Methods that change the
// velocity do so first, so the change already counts in the same step.
void Advance(int32_t e, uint8_t* p) {
  Put(p, kX, Get(p, kX) + Get(p, kVx) * PSlotF(e, pslot::kDelta));
  Put(p, kY, Get(p, kY) + Get(p, kVy) * PSlotF(e, pslot::kDeltaY));
}

// Derives the direction from the velocity, so it must follow any change to it. The old direction
// is handed over as well, since a velocity of zero has none of its own.
void Turn(uint8_t* p) { Put(p, kDirection, VectorToAngle(Get(p, kVx), Get(p, kVy), TruncToInt32(Get(p, kDirection)))); }

// The slots hold hundredths: 25 adds 0.25 to the velocity on each step, and the sum builds up over
// the particle's life.
void Gravity(int32_t e, uint8_t* p) {
  Put(p, kVx, Get(p, kVx) + PSlot(e, pslot::kGravityH) * 0.01);
  Put(p, kVy, Get(p, kVy) + PSlot(e, pslot::kGravityV) * 0.01);
}

void SpeedBounds(int32_t e, uint8_t* p) {
  // Both slots at zero mean no limits. If just one is set, the other still counts as a limit of 0:
  // with a minimum of 200 and a maximum of 0, a speed of 5 is cut to 0 and then raised to 2. The
  // minimum is applied last and wins.
  if (PSlot(e, pslot::kSpeedMax) == 0 && PSlot(e, pslot::kSpeedMin) == 0) return;
  double s = Get(p, kSpeed);
  s = std::min(s, PSlot(e, pslot::kSpeedMax) * 0.01);
  s = std::max(s, PSlot(e, pslot::kSpeedMin) * 0.01);
  Put(p, kSpeed, s);
}

// Replaces both velocity components, so whatever other steps had added to them is lost. Speed and
// direction are the lasting state for the methods that call this.
void VelocityFromDirection(uint8_t* p) {
  const double d = Get(p, kDirection), s = Get(p, kSpeed);
  Put(p, kVx, Sin(d) * s);
  Put(p, kVy, NegCos(d) * s);
}

// True when the origin drawing event is a map layer, so the map-collision
// methods collide; otherwise they move like their plain forms.
bool HasMapOrigin(int32_t e) {
  const int32_t o = PSlot(e, pslot::kOriginDrawEvent);
  return o > 0 && o < EventCount && ev::Kind(o) == ev::kMapLayer;
}

// Writes *t even when it returns false, so callers may use it only after true. Event 0 is accepted
// as a target.
bool TargetActive(int32_t e, int32_t* t) {
  *t = PSlot(e, pslot::kGatherTarget);
  return *t >= 0 && *t < EventCount && ev::Status(*t) == ev::kActive;
}

void PullX(int32_t e, uint8_t* p, int32_t t) {
  const double tx = ev::I32(t, CR::cCentX.offset) + double(ev::F32(t, CR::dXdwpos.offset));
  // The pull has a fixed size whatever the distance and only its sign depends on the side, so a
  // particle overshoots and swings around the target. A slot value of 50 changes the velocity by
  // 0.5 per step.
  const double f = PSlot(e, pslot::kGather1) * 0.01;
  Put(p, kVx, Get(p, kX) > tx ? Get(p, kVx) - f : Get(p, kVx) + f);
}

void PullY(int32_t e, uint8_t* p, int32_t t) {
  const double ty = ev::I32(t, CR::cCentY.offset) + double(ev::F32(t, CR::dYdwpos.offset));
  const double f = PSlot(e, pslot::kGather2) * 0.01;
  Put(p, kVy, Get(p, kY) > ty ? Get(p, kVy) - f : Get(p, kVy) + f);
}

void NaturalStep(int32_t e, uint8_t* p) {
  // Wind is the drift plus a random share of the range, less the low bound, in ten-thousandths.
  // With drift 100, range 50, low 25 and a random value of 0.5 it is (100 + 25 - 25) * 0.0001 =
  // 0.01. It is added to the velocity, so gusts accumulate.
  const double wx = (PSlot(e, pslot::kEventDriftX) + double(TruncToInt32(Random() * PSlot(e, pslot::kDriftXRange))) -
                     PSlot(e, pslot::kDriftXLow)) *
                    0.0001;
  const double wy = (PSlot(e, pslot::kEventDriftY) + double(TruncToInt32(Random() * PSlot(e, pslot::kDriftYRange))) -
                     PSlot(e, pslot::kDriftYLow)) *
                    0.0001;
  Gravity(e, p);
  Put(p, kVx, Get(p, kVx) + wx);
  Put(p, kVy, Get(p, kVy) + wy);
  Advance(e, p);
  Turn(p);
}

// Only raises the age to the full life. The record stays in place, so the caller can go on using
// its pointer.
void EndParticle(uint8_t* p) { ev::StoreI32(p, kAge, ev::LoadI32(p, kLife)); }

// A collision emission: the target emits where the particle is, with the
// particle's velocity and speed.
void EmitOnHit(int32_t e, int32_t i, int32_t eventSlot) {
  // Three neighbouring slots belong together: the target event, its number per step, and flags.
  // These writes go into the target's own slots and are not undone afterwards.
  const int32_t t = PSlot(e, eventSlot);
  if (!IsParticleEvent(t)) return;
  const uint8_t* p = At(e, i);
  if (!p) return;
  const int32_t flags = PSlot(e, eventSlot + 2);
  SetPSlot(t, pslot::kEmitX, TruncToInt32(Get(p, kX)));
  SetPSlot(t, pslot::kEmitY, TruncToInt32(Get(p, kY)));
  SetPSlot(t, pslot::kPerStep, PSlot(e, eventSlot + 1));
  if (flags & 1) SetPSlot(t, pslot::kDirection, Angle(Get(p, kVx), Get(p, kVy)));
  // Speed slots hold hundredths, so a particle speed of 2.5 is stored as 250.
  if (flags & 2) SetPSlot(t, pslot::kSpeed, TruncToInt32(Get(p, kSpeed) * 100.0));
  StepParticleEmitter(t);
}

// Truncates towards zero, so with cells of 16 a position of 40 is in cell 2, -20 in cell -1, but
// -10 still in cell 0.
int32_t TruncDiv(double v, int32_t u) { return TruncToInt32(v / u); }

}  // namespace

void InitParticleMoveFunc() {
  // The place in the list is the method number used to look it up, so the order must not change: 7
  // is GatherY, 8 is GatherX, and 0 and 11 both leave the particle still.
  ParticleMoveFunc = {&ParticleMoveNone,         &ParticleMoveAdd,          &ParticleMoveGravity,
                      &ParticleMoveGravityMap,   &ParticleMoveVector,       &ParticleMoveNatural,
                      &ParticleMoveNaturalMap,   &ParticleMoveGatherY,      &ParticleMoveGatherX,
                      &ParticleMoveGatherCentre, &ParticleMoveGatherVector, &ParticleMoveNone,
                      &ParticleMoveScript,       &ParticleMovePath};
}

void ParticleMoveNone(int32_t, int32_t) {}

void ParticleMoveAdd(int32_t e, int32_t i) {
  if (uint8_t* p = At(e, i)) Advance(e, p);
}

void ParticleMoveGravity(int32_t e, int32_t i) {
  uint8_t* p = At(e, i);
  if (!p) return;
  Gravity(e, p);
  Advance(e, p);
  Turn(p);
}

void ParticleMoveGravityMap(int32_t e, int32_t i) {
  uint8_t* p = At(e, i);
  if (!p) return;
  // The position has to be taken before the move, because the collision compares old and new cells
  // to tell which side was hit.
  const float ox = Get(p, kX), oy = Get(p, kY);
  ParticleMoveGravity(e, i);
  if (HasMapOrigin(e)) ParticleMapCollision(e, i, ox, oy);
}

void ParticleMoveVector(int32_t e, int32_t i) {
  uint8_t* p = At(e, i);
  if (!p) return;
  Put(p, kDirection, Get(p, kDirection) + PSlot(e, pslot::kDirChange) * 0.01);
  Put(p, kSpeed, Get(p, kSpeed) + PSlot(e, pslot::kSpeedChange) * 0.01);
  SpeedBounds(e, p);
  VelocityFromDirection(p);
  // In this mode nothing accumulates: the particle sits at its start point plus the velocity, so
  // speed acts as a distance. From a start of 100 with velocity 3 and factor 1 it stays at 103
  // until speed or direction changes.
  if (PSlot(e, pslot::kVectorAsOffset)) {
    Put(p, kX, Get(p, kX0) + Get(p, kVx) * PSlotF(e, pslot::kDelta));
    Put(p, kY, Get(p, kY0) + Get(p, kVy) * PSlotF(e, pslot::kDeltaY));
  } else {
    Advance(e, p);
  }
}

void ParticleMoveNatural(int32_t e, int32_t i) {
  if (uint8_t* p = At(e, i)) NaturalStep(e, p);
}

void ParticleMoveNaturalMap(int32_t e, int32_t i) {
  uint8_t* p = At(e, i);
  if (!p) return;
  const float ox = Get(p, kX), oy = Get(p, kY);
  NaturalStep(e, p);
  if (HasMapOrigin(e)) ParticleMapCollision(e, i, ox, oy);
}

void ParticleMoveGatherY(int32_t e, int32_t i) {
  uint8_t* p = At(e, i);
  if (!p) return;
  int32_t t;
  if (TargetActive(e, &t)) PullY(e, p, t);
  Advance(e, p);
  Turn(p);
}

void ParticleMoveGatherX(int32_t e, int32_t i) {
  uint8_t* p = At(e, i);
  if (!p) return;
  int32_t t;
  if (TargetActive(e, &t)) PullX(e, p, t);
  Advance(e, p);
  Turn(p);
}

void ParticleMoveGatherCentre(int32_t e, int32_t i) {
  uint8_t* p = At(e, i);
  if (!p) return;
  int32_t t;
  if (TargetActive(e, &t)) {
    PullX(e, p, t);
    PullY(e, p, t);
  }
  Advance(e, p);
  Turn(p);
}

void ParticleMoveGatherVector(int32_t e, int32_t i) {
  uint8_t* p = At(e, i);
  if (!p) return;
  int32_t t;
  if (TargetActive(e, &t)) {
    const double dx = ev::I32(t, CR::cCentX.offset) + double(ev::F32(t, CR::cXnpos.offset)) - Get(p, kX);
    const double dy = ev::I32(t, CR::cCentY.offset) + double(ev::F32(t, CR::cYnpos.offset)) - Get(p, kY);
    const int32_t a = Angle(dx, dy);
    const double turn = PSlot(e, pslot::kDirChange) * 0.01;
    // The mask brings the difference into one turn, so the shorter way round can be chosen. A
    // target three quarters of a turn ahead is over half, so the direction goes down instead of
    // up. The turn has a fixed size and is applied even at a difference of 0. Without an active
    // target the particle keeps its course.
    const int32_t diff = Wrap32(int64_t{a} - TruncToInt32(Get(p, kDirection))) & AngleMask;
    Put(p, kDirection, diff > AngleSteps / 2 ? Get(p, kDirection) - turn : Get(p, kDirection) + turn);
  }
  Put(p, kSpeed, Get(p, kSpeed) + PSlot(e, pslot::kSpeedChange) * 0.01);
  SpeedBounds(e, p);
  VelocityFromDirection(p);
  Advance(e, p);
}

void ParticleMoveScript(int32_t e, int32_t i) {
  uint8_t* p = At(e, i);
  // The scratch event sits one place after the ordinary events. The particle is copied into it,
  // the script runs on it as on a character, and the results are copied back.
  const int32_t s = EventCount;
  if (!p || !ev::Valid(s)) return;
  const int32_t age = ev::LoadI32(p, kAge);
  ev::SetI32(s, CR::cScrCnt.offset, age);
  // The flag is 0 only at age 1, which marks the particle's first frame for the script.
  ev::SetI32(s, CR::cNowFlg.offset, age == 1 ? 0 : 1);
  ev::SetKind(s, ev::kCharacter);
  ev::SetStatus(s, ev::kActive);
  // The direction passes through an integer field both ways, so its fraction is dropped on each
  // step.
  ev::SetI32(s, CR::cMAngle.offset, TruncToInt32(Get(p, kDirection)));
  ev::SetF32(s, CR::cMSpeed.offset, Get(p, kSpeed));
  ev::SetF32(s, CR::cXadd.offset, Get(p, kVx));
  ev::SetF32(s, CR::cYadd.offset, Get(p, kVy));
  ev::SetF32(s, CR::cXnpos.offset, Get(p, kX));
  ev::SetF32(s, CR::cYnpos.offset, Get(p, kY));
  ev::SetF32(s, CR::dSXsize.offset, Get(p, kWidth));
  ev::SetF32(s, CR::dSYsize.offset, Get(p, kHeight));
  ev::SetI32(s, CR::cRetVal.offset, 0);
  ev::SetI32(s, 292, 0);
  ev::SetI32(s, CR::cHitDir.offset, 0);
  ev::SetI32(s, 300, 0);  // cHitEvt
  Motion.runScript(s);
  // The script may have rebuilt the arrays (a save-slot load): look again.
  p = At(e, i);
  if (!p || !ev::Valid(s)) return;
  // The status was set to active before the run, so a lower value here comes from the script and
  // ends the particle. The fields are still copied back below.
  if (ev::Status(s) < 299) EndParticle(p);
  Put(p, kDirection, ev::I32(s, CR::cMAngle.offset));
  Put(p, kSpeed, ev::F32(s, CR::cMSpeed.offset));
  Put(p, kVx, ev::F32(s, CR::cXadd.offset));
  Put(p, kVy, ev::F32(s, CR::cYadd.offset));
  Put(p, kX, ev::F32(s, CR::cXnpos.offset));
  Put(p, kY, ev::F32(s, CR::cYnpos.offset));
  Put(p, kWidth, ev::F32(s, CR::dSXsize.offset));
  Put(p, kHeight, ev::F32(s, CR::dSYsize.offset));
}

void ParticleMovePath(int32_t e, int32_t i) {
  uint8_t* p = At(e, i);
  const int32_t s = EventCount;
  if (!p || !ev::Valid(s)) return;
  ev::SetI32(s, CR::cPthEvt.offset, ev::I32(s, CR::ScriptEvent.offset));
  // In this method the bytes of kVx and kVy hold four 16-bit path values instead of a velocity.
  // They must be cleared on the first frame, or the starting velocity would be read as path
  // progress.
  if (ev::LoadI32(p, kAge) == 1) {
    ev::StoreI32(p, kVx, 0);
    ev::StoreI32(p, kVy, 0);
    ev::StoreF32(p, particle::kPathSpeed, 0.0f);
  }
  ev::SetI32(s, CR::cInitX.offset, TruncToInt32(Get(p, kX0)));
  ev::SetI32(s, CR::cInitY.offset, TruncToInt32(Get(p, kY0)));
  ev::SetF32(s, CR::cXnpos.offset, Get(p, kX));
  ev::SetF32(s, CR::cYnpos.offset, Get(p, kY));
  ev::SetI16(s, CR::PathOriginX.offset, ev::LoadI16(p, kVx));
  ev::SetI16(s, CR::PathOriginY.offset, ev::LoadI16(p, kVx + 2));
  ev::SetI16(s, CR::cPtNPoi.offset, ev::LoadI16(p, kVy));
  ev::SetI16(s, CR::cPtWait.offset, ev::LoadI16(p, kVy + 2));
  ev::SetF32(s, CR::cPtNSpd.offset, Get(p, particle::kPathSpeed));
  const double speed = Get(p, kSpeed);
  // The direction is turned from angle steps into radians, so a quarter of AngleSteps becomes half
  // of pi.
  MovePath(s, Get(p, kDirection) / double(AngleSteps) * 2.0 * 3.14159265358979323846, speed, speed);
  p = At(e, i);
  if (!p || !ev::Valid(s)) return;
  // Moves the start point by the change of the origin: 1 does both axes, 2 only x and 3 only y.
  // The start point was already read above, so this takes effect on the next step.
  const int32_t scroll = PSlot(e, pslot::kScrollCorrection);
  if (scroll == 1 || scroll == 2)
    Put(p, kX0, Get(p, kX0) + (PSlotF(e, pslot::kPrevOriginX) - PSlotF(e, pslot::kOriginX)));
  if (scroll == 1 || scroll == 3)
    Put(p, kY0, Get(p, kY0) + (PSlotF(e, pslot::kPrevOriginY) - PSlotF(e, pslot::kOriginY)));
  Put(p, kX, ev::F32(s, CR::cXnpos.offset));
  Put(p, kY, ev::F32(s, CR::cYnpos.offset));
  ev::StoreI16(p, kVx, ev::I16(s, CR::PathOriginX.offset));
  ev::StoreI16(p, kVx + 2, ev::I16(s, CR::PathOriginY.offset));
  ev::StoreI16(p, kVy, ev::I16(s, CR::cPtNPoi.offset));
  ev::StoreI16(p, kVy + 2, ev::I16(s, CR::cPtWait.offset));
  Put(p, particle::kPathSpeed, ev::F32(s, CR::cPtNSpd.offset));
}

// Removes (1 + e) times the velocity's part along the normal, then moves the position by the new
// velocity times t. With velocity (3, 4), normal (0, -2) and e = 1 the result is (3, -4). The
// normal may have any length; a zero one returns false and leaves the outputs unwritten.
bool ReflectVector(const float pos[2], const float vel[2], float e, float t, const float n[2], float outPos[2],
                   float outVel[2]) {
  const double len = std::sqrt(double(n[0]) * n[0] + double(n[1]) * n[1]);
  if (len == 0.0) return false;
  const double nx = n[0] / len, ny = n[1] / len;
  const double dot = vel[0] * nx + vel[1] * ny;
  const double vx = vel[0] - (1.0 + e) * dot * nx, vy = vel[1] - (1.0 + e) * dot * ny;
  outVel[0] = static_cast<float>(vx);
  outVel[1] = static_cast<float>(vy);
  outPos[0] = static_cast<float>(pos[0] + vx * t);
  outPos[1] = static_cast<float>(pos[1] + vy * t);
  return true;
}

void ClearScratchBlock() {
  if (uint8_t* b = ev::Block(EventCount)) std::fill(b, b + kEventBlockSize, uint8_t{0});
}

// Works in two stages: whole solid cells first push the box back to its old cells, then slopes are
// tested from the corrected position. Callers check HasMapOrigin() first, because the origin event
// is used here as a map layer without another test.
void ParticleMapCollision(int32_t e, int32_t i, float xo, float yo) {
  uint8_t* p = At(e, i);
  if (!p) return;
  const MapRecord* m = MapAt(ev::I32(PSlot(e, pslot::kOriginDrawEvent), CR::MapNumber.offset));
  // A map without chips or cells cannot be collided with.
  if (!m || m->chipSize <= 0 || m->width <= 0 || m->height <= 0 ||
      m->cells.size() < static_cast<size_t>(m->width) * static_cast<size_t>(m->height))
    return;
  const int32_t u = m->chipSize, W = m->width, H = m->height;
  // The box is relative to the particle: one unit to each side, or for the character styles the
  // character's hit rectangle measured from its centre.
  double l = -1, t = -1, r = 1, b = 1;
  const int32_t style = PSlot(e, pslot::kDrawMethod);
  if (style >= 16 && style <= 19) {
    const int32_t c = PSlot(e, pslot::kDrawChar);
    const int32_t cx = ev::I32(c, CR::cCentX.offset), cy = ev::I32(c, CR::cCentY.offset);
    l = ev::I32(c, CR::cHitX1.offset) - cx;
    t = ev::I32(c, CR::cHitY1.offset) - cy;
    r = ev::I32(c, CR::cHitX2.offset) - cx;
    b = ev::I32(c, CR::cHitY2.offset) - cy;
  }
  double x = Get(p, kX), y = Get(p, kY);
  const double vx0 = Get(p, kVx), vy0 = Get(p, kVy);
  double vx = vx0, vy = vy0;
  // The new cell range is cut to the map because it indexes the cells. The old range is only
  // compared with and stays uncut.
  const int32_t c0 = std::max(TruncDiv(x + l, u), 0), r0 = std::max(TruncDiv(y + t, u), 0);
  const int32_t c1 = std::min(TruncDiv(x + r, u), W - 1), r1 = std::min(TruncDiv(y + b, u), H - 1);
  const int32_t oc0 = TruncDiv(xo + l, u), or0 = TruncDiv(yo + t, u);
  const int32_t oc1 = TruncDiv(xo + r, u), or1 = TruncDiv(yo + b, u);

  // Chip types decide only when the map has them switched on and the event names no chip range of
  // its own; otherwise the range alone decides.
  const bool table = m->hitFlag == 1 && PSlot(e, pslot::kHitChipFirst) == 0 && PSlot(e, pslot::kHitChipLast) == 0;
  // A last chip below the first leaves a range of one: first 5 and last 0 match chip 5 alone.
  const int32_t lo = PSlot(e, pslot::kHitChipFirst),
                hi = std::max(PSlot(e, pslot::kHitChipFirst), PSlot(e, pslot::kHitChipLast));
  auto chip = [&](int32_t c, int32_t w) { return int32_t{m->cells[static_cast<size_t>(w) * W + c]}; };
  auto inRange = [&](int32_t ch) { return ch >= lo && ch <= hi; };
  auto solid = [&](int32_t c, int32_t w) {
    const int32_t ch = chip(c, w);
    return inRange(ch) || m->hits[static_cast<size_t>(ch)].type == 1;
  };
  int32_t bits = 0;
  bool floorFlag = false, ceilFlag = false;
  for (int32_t w = r0; w <= r1; ++w)
    for (int32_t c = c0; c <= c1; ++c) {
      const int32_t ch = chip(c, w);
      bool rect;
      if (table) {
        const int32_t type = m->hits[static_cast<size_t>(ch)].type;
        rect = type == 1;
        if (type == 2) floorFlag = true;
        if (type == 3) ceilFlag = true;
      } else {
        rect = inRange(ch);
      }
      if (!rect) continue;
      // A cell sets a bit for each side on which it lies beyond the old box: 1 above, 2 right, 4
      // below, 8 left. A solid cell the old box already touched sets none. With cells of 16 and a
      // reach of 1, falling from y 30 to 33 goes from row 1 to row 2 and sets 4.
      if (w < or0) bits |= 1;
      if (c > oc1) bits |= 2;
      if (w > or1) bits |= 4;
      if (c < oc0) bits |= 8;
    }
  if (bits == 0 && !floorFlag && !ceilFlag) return;

  const double er = PSlot(e, pslot::kReflectance) / 100.0;
  const double fr = (100.0 - PSlot(e, pslot::kFriction)) / 100.0;
  auto ceiling = [&](double f) {
    y = double(or0) * u - t;
    vy = -er * vy;
    vx = f * vx;
  };
  auto floorHit = [&](double f) {
    // Puts the lower edge half a unit inside the old row, since a position exactly on the border
    // would count as the next cell. For the fall from 30 to 33 this gives 2 * 16 - 1 - 0.5 = 30.5.
    y = (double(or1) + 1) * u - b - 0.5;
    vy = -er * vy;
    vx = f * vx;
  };
  auto wallRight = [&](double f) {
    x = (double(oc1) + 1) * u - r - 0.5;
    vx = -er * vx;
    vy = f * vy;
  };
  auto wallLeft = [&](double f) {
    x = double(oc0) * u - l;
    vx = -er * vx;
    vy = f * vy;
  };
  switch (bits) {
    case 0: break;
    case 1: ceiling(fr); break;
    case 4: floorHit(fr); break;
    case 2: wallRight(fr); break;
    case 8: wallLeft(fr); break;
    case 3:
    case 6:
    case 9:
    case 12: {
      // Two neighbouring sides were crossed at once. The row and the column entered are searched
      // without their shared corner cell, to learn which of them really blocks; both may. Friction
      // is left out in these cases.
      const bool right = bits == 3 || bits == 6;
      const bool top = bits == 3 || bits == 9;
      const int32_t sideRow = top ? r0 : r1;
      const int32_t wallCol = right ? c1 : c0;
      bool sideSolid = false, wallSolid = false;
      for (int32_t c = right ? c0 : c0 + 1; c <= (right ? c1 - 1 : c1); ++c)
        if (solid(c, sideRow)) sideSolid = true;
      for (int32_t w = top ? r0 + 1 : r0; w <= (top ? r1 : r1 - 1); ++w)
        if (solid(wallCol, w)) wallSolid = true;
      auto vertical = [&] { top ? ceiling(1.0) : floorHit(1.0); };
      auto wall = [&] { right ? wallRight(1.0) : wallLeft(1.0); };
      if (sideSolid) vertical();
      if (wallSolid) wall();
      if (!sideSolid && !wallSolid) {
        // Reached when the corner cell alone is solid. The values are widened first, because the
        // absolute value of the smallest 32-bit number does not fit in 32 bits.
        if (std::abs(int64_t{TruncToInt32(100 * vx0)}) < std::abs(int64_t{TruncToInt32(100 * vy0)}))
          wall();
        else
          vertical();
      }
      break;
    }
    // Opposite sides, such as 5 or 10, or three and more leave no direction to push the particle
    // in, so it ends where it is.
    default: EndParticle(p); break;
  }

  // Slopes, from the position the rectangles left.
  const int32_t col = TruncDiv(x, u);
  // The floor test uses this height, so a correction by the ceiling slope just before does not
  // influence it.
  const double yBefore = y;
  auto slopeCell = [&](int32_t w, int32_t type) -> const ChipHit* {
    if (col < 0 || col >= W || w < 0 || w >= H) return nullptr;
    const ChipHit& h = m->hits[static_cast<size_t>(chip(col, w))];
    // A slope with dx 0 is refused here because the height formula divides by it.
    return h.type == type && h.dx != 0 ? &h : nullptr;
  };
  auto reflect = [&](const ChipHit& h) {
    const float pos[2] = {static_cast<float>(x), static_cast<float>(y)};
    const float vel[2] = {static_cast<float>(vx0), static_cast<float>(vy0)};
    // This vector runs along the slope, not across it. ReflectVector() therefore flips the part
    // along the surface, and the minus signs below turn that into a bounce: (3, 4) on a level
    // slope gives (-3, 4) and then (3, -4). The velocity before the rectangle stage is used, and
    // the returned position is ignored.
    const float n[2] = {static_cast<float>(h.dx), static_cast<float>(h.dy)};
    float op[2], ov[2];
    if (!ReflectVector(pos, vel, 1.0f, 1.0f, n, op, ov)) return;
    vx = -ov[0] * fr;
    vy = -ov[1] * (PSlot(e, pslot::kReflectance) / 100.0);
  };
  if (ceilFlag) {
    const int32_t w = TruncDiv(y + t, u);
    if (const ChipHit* h = slopeCell(w, 3)) {
      const double sy = (x - double(col) * u) * h->dy / h->dx + h->offset + double(w) * u;
      const double ny = sy - t + 0.5;
      // A particle still below the ceiling line has not touched it. Clearing the flag then keeps
      // the after-hit action from running.
      if (ny >= y) {
        y = ny;
        reflect(*h);
      } else {
        ceilFlag = false;
      }
    }
  }
  if (floorFlag) {
    const int32_t w = TruncDiv(yBefore + b, u);
    if (const ChipHit* h = slopeCell(w, 2)) {
      // Height of the slope at the particle's x. With cells of 16, column 2, row 3, x 40, offset 0
      // and dy equal to dx it is 8 + 48 = 56. With a reach of 1 the particle rests at 54.5, and
      // only one at or below that is lifted.
      const double sy = (x - double(col) * u) * h->dy / h->dx + h->offset + double(w) * u;
      const double ny = sy - b - 0.5;
      if (yBefore >= ny) {
        y = ny;
        reflect(*h);
      } else {
        floorFlag = false;
      }
    }
  }
  // Stored before the after-hit actions, because EmitOnHit() reads the corrected position and the
  // new velocity from the record.
  Put(p, kX, x);
  Put(p, kY, y);
  Put(p, kVx, vx);
  Put(p, kVy, vy);
  // A particle brought to rest keeps its last direction, as a zero velocity has no angle.
  if (static_cast<float>(vx) != 0.0f || static_cast<float>(vy) != 0.0f) Put(p, kDirection, Angle(vx, vy));
  if (bits == 0 && !floorFlag && !ceilFlag) return;
  switch (PSlot(e, pslot::kAfterHit)) {
    case 1: EndParticle(p); break;
    case 2: EmitOnHit(e, i, pslot::kEmitEndEvent); break;
    case 3: EmitOnHit(e, i, pslot::kEmitHitEvent); break;
    case 4: EmitOnHit(e, i, pslot::kEmitHitEvent); break;
    case 5:
      EmitOnHit(e, i, pslot::kEmitEndEvent);
      EmitOnHit(e, i, pslot::kEmitHitEvent);
      break;
    default: break;
  }
  // Actions 2, 4 and 5 end the particle after emitting, while 3 emits and lets it fly on. The
  // record is looked up again because an emitter step has run since p was taken.
  const int32_t action = PSlot(e, pslot::kAfterHit);
  if (action == 2 || action == 4 || action == 5)
    if (uint8_t* q = At(e, i)) EndParticle(q);
}
