// Particle commands. Every event ID from a line or a block goes through the
// checked particle-event test before its array or block is read.

#include "runtime/script/commands_particle.h"

#include <algorithm>
#include <cmath>

#include "runtime/script/angles.h"
#include "runtime/script/commands_basic.h"
#include "runtime/script/engine_calls.h"
#include "runtime/script/script_machine.h"
#include "runtime/state/events.h"
#include "runtime/state/particle_arrays.h"

using namespace script;

namespace {

// Lets a script line step particle emitters, read their counts and test particles against the own
// event's hit rectangle or circle. Emission commands write their arguments into the particle
// event's slots, step the emitter and answer the change in its live count. Hit commands zero the
// answer, walk the particles through ForLiveParticles, compare each with a Box or Circle, add to
// the answer and run an action that can bounce, kill or fire a linked emitter. CountFreed has to
// follow the action, because it judges by the age the action left behind. Commands naming a single
// event report a wrong kind and stop, while those taking a range skip other kinds silently.
constexpr const char* kNotParticle = "パーティクル描画イベントを指定してください。";

float Var(VariableGetter* g, uint8_t* own, int32_t slot) { return ops::Get(g, own, slot); }
int32_t IntVar(VariableGetter* g, uint8_t* own, int32_t slot) { return TruncToInt32(Var(g, own, slot)); }

// Variable `slot` + k of a block of consecutive variables; past the table
// (or past int32) it is no variable and reads 0.
int32_t Next(int32_t slot, int32_t k) {
  // The sum is made in 64 bits, so a slot near the int32 limit cannot wrap round to a low,
  // valid-looking index.
  const int64_t n = int64_t{slot} + k;
  // With slot = kVariableCount - 1, k = 0 still gives that slot and k = 1 gives -1.
  return n < kVariableCount ? static_cast<int32_t>(n) : -1;
}

bool CheckParticleEvent(int32_t own, int32_t e, const char* name) {
  if (IsParticleEvent(e)) return true;
  ReportScriptError(own, name, kNotParticle);
  return false;
}

// ---- Emission ----

void EmitAndAnswer(uint8_t* own, int32_t e) {
  // Has to be read before the emitter steps, since the answer is a difference: 10 live before and
  // 13 after answers 3.
  const int32_t before = PSlot(e, pslot::kLiveCount);
  EngineCalls.stepParticleEmitter(e);
  ops::Answer(own, particle::Wrap32(int64_t{PSlot(e, pslot::kLiveCount)} - before));
}

// a2 is a literal count, a3 and a4 are variable slots. A 0 leaves the event's stored value in
// force, and whatever is written stays in the event's slots for later steps.
void CmdParticle(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                 int32_t a4) {
  if (!CheckParticleEvent(own, a1, "particle")) return;
  uint8_t* o = BlockAt(base, own);
  if (a3 != 0) SetPSlot(a1, pslot::kEmitX, IntVar(g, o, a3));
  if (a4 != 0) SetPSlot(a1, pslot::kEmitY, IntVar(g, o, a4));
  if (a2 != 0) SetPSlot(a1, pslot::kPerStep, a2);
  EmitAndAnswer(o, a1);
}

void CmdParticleV(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                  int32_t a4) {
  if (!CheckParticleEvent(own, a1, "particlev")) return;
  uint8_t* o = BlockAt(base, own);
  if (a3 != 0) {
    // a3 names the first of two consecutive variables, x then y, so a3 = 50 reads 50 and 51.
    SetPSlot(a1, pslot::kEmitX, IntVar(g, o, a3));
    SetPSlot(a1, pslot::kEmitY, IntVar(g, o, Next(a3, 1)));
  }
  if (a2 != 0) SetPSlot(a1, pslot::kPerStep, a2);
  // Unlike the position and the count, the direction has no "keep" case: a4 is handed on as a slot
  // even when it is 0.
  SetPSlot(a1, pslot::kDirection, IntVar(g, o, a4));
  EmitAndAnswer(o, a1);
}

void CmdParticleV2(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                   int32_t a4) {
  if (!CheckParticleEvent(own, a1, "particlev2")) return;
  uint8_t* o = BlockAt(base, own);
  // Without a literal count, the seventh variable of the block at a4 supplies it: a4 = 100 reads
  // 106. The count slot is then written on each call, so there is no way here to keep the stored
  // one.
  const int32_t count = a2 != 0 ? a2 : IntVar(g, o, Next(a4, 6));
  if (a3 != 0) {
    SetPSlot(a1, pslot::kEmitX, IntVar(g, o, a3));
    SetPSlot(a1, pslot::kEmitY, IntVar(g, o, Next(a3, 1)));
  }
  SetPSlot(a1, pslot::kPerStep, count);
  // The order is the layout of the script's variable block: a4 + 0 feeds the direction, a4 + 1 the
  // speed, and so on to a4 + 5. Reordering the entries would change what existing scripts set.
  const int32_t slots[6] = {pslot::kDirection,    pslot::kSpeed,       pslot::kDirIncrement,
                            pslot::kPosDirection, pslot::kInnerRadius, pslot::kPosDirIncrement};
  for (int k = 0; k < 6; ++k) SetPSlot(a1, slots[k], IntVar(g, o, Next(a4, k)));
  EmitAndAnswer(o, a1);
}

template <int Slot>
void CmdTarget(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
               int32_t) {
  if (!CheckParticleEvent(own, a1, Slot == pslot::kGatherTarget ? "part_gather" : "part_target")) return;
  // A non-zero a2 wins and is read as a variable; otherwise a3 is stored as it stands. No check of
  // the target is made here.
  SetPSlot(a1, Slot, a2 != 0 ? IntVar(g, BlockAt(base, own), a2) : a3);
}

void CmdParticleInfo(uint8_t* base, VariableGetter*, VariableSetter* s, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                     int32_t a4) {
  if (!CheckParticleEvent(own, a1, "get_particleinfo")) return;
  uint8_t* o = BlockAt(base, own);
  // The three results are written in argument order, so if a line names one variable twice, the
  // later value remains.
  ops::Set(s, o, a2, static_cast<float>(PSlot(a1, pslot::kLiveCount)));
  ops::Set(s, o, a3, static_cast<float>(PSlot(a1, pslot::kCount)));
  ops::Set(s, o, a4, static_cast<float>(PSlot(a1, pslot::kMostLive)));
}

// ---- Hit tests ----

struct Box {
  double l, t, r, b;
  // Edges are inclusive: a box ending at 10 touches one that starts at 10.
  bool Touches(const Box& o) const { return r >= o.l && b >= o.t && o.r >= l && o.b >= t; }
};

double F(int32_t e, int off) { return ev::F32(e, off); }
double I(int32_t e, int off) { return ev::I32(e, off); }

// Built from cXnpos and cYnpos, whereas BounceRect measures from cXpos and cYpos. With cXnpos =
// 100, cHitX1 = 8 and cHitX2 = 24 the box spans 108 to 124.
Box OwnRect(int32_t own) {
  const double x = F(own, CR::cXnpos.offset), y = F(own, CR::cYnpos.offset);
  return {x + I(own, CR::cHitX1.offset), y + I(own, CR::cHitY1.offset), x + I(own, CR::cHitX2.offset), y + I(own, CR::cHitY2.offset)};
}

// The draw character of particle event e, or -1 when it has none.
int32_t DrawCharacter(int32_t e) {
  const int32_t d = PSlot(e, pslot::kDrawChar);
  // Index 0 counts as "none", so event 0 can't serve as a draw character.
  return d >= 1 && ev::Valid(d) ? d : -1;
}

// The box of a particle at (px, py): a square of half size m, or the draw
// character's hit rectangle when m is negative.
Box ParticleBox(int32_t e, int32_t m, double px, double py) {
  const int32_t d = m < 0 ? DrawCharacter(e) : -1;
  // Also reached with a negative m when there is no draw character. The box is then inverted: m =
  // -1 touches a rectangle only if the point lies at least 1 inside it on both axes.
  if (d < 0) return {px - m, py - m, px + m, py + m};
  // The particle's position stands for the character's centre, so the centre is taken off the hit
  // offsets. With cCentX = 16, cHitX1 = 8 and cHitX2 = 24, a particle at 100 spans 92 to 108.
  const double cx = I(d, CR::cCentX.offset), cy = I(d, CR::cCentY.offset);
  return {px + I(d, CR::cHitX1.offset) - cx, py + I(d, CR::cHitY1.offset) - cy, px + I(d, CR::cHitX2.offset) - cx, py + I(d, CR::cHitY2.offset) - cy};
}

// One particle during a visit: its event, its index and a borrowed pointer to its record. The
// accessors read the record afresh on each call, so they show what a bounce or Kill has just
// changed.
struct Hit {
  int32_t e, i;
  uint8_t* p;
  float X() const { return ev::LoadF32(p, particle::kX); }
  float Y() const { return ev::LoadF32(p, particle::kY); }
  int32_t Age() const { return ev::LoadI32(p, particle::kAge); }
};

// eventSlot is the first of three consecutive slots: the linked event, its count per step and its
// flags. A link that isn't a particle event does nothing and reports nothing. The values written
// stay in the linked event afterwards.
void FireEmitter(const Hit& h, int32_t eventSlot) {
  const int32_t t = PSlot(h.e, eventSlot);
  if (!IsParticleEvent(t)) return;
  const int32_t flags = PSlot(h.e, eventSlot + 2);
  SetPSlot(t, pslot::kEmitX, TruncToInt32(h.X()));
  SetPSlot(t, pslot::kEmitY, TruncToInt32(h.Y()));
  SetPSlot(t, pslot::kPerStep, PSlot(h.e, eventSlot + 1));
  // Flag 1 hands over the direction of travel and flag 2 the speed; without them the linked event
  // keeps its own settings.
  if (flags & 1)
    SetPSlot(t, pslot::kDirection, AngleAtan2(ev::LoadF32(h.p, particle::kVx), ev::LoadF32(h.p, particle::kVy)));
  // The slot holds the speed in hundredths: 1.25 is stored as 125.
  if (flags & 2) SetPSlot(t, pslot::kSpeed, TruncToInt32(ev::LoadF32(h.p, particle::kSpeed) * 100.0));
  EngineCalls.stepParticleEmitter(t);
}

void Kill(const Hit& h) {
  ParticleArray* a = ParticleArrayOf(h.e);
  // With a history of 5 the age becomes -4, and CmdHitParticleH still tests the trail of such a
  // particle. With a history of 1 it becomes 0, which CountFreed takes as freed at once.
  ev::StoreI32(h.p, particle::kAge, -(a ? a->history - 1 : 0));
}

// After an action: a particle freed at once leaves the live count.
void CountFreed(const Hit& h) {
  // Callers come here only with particles whose age was 2 or more before the action, so 0 means
  // the action itself ended it. Calling this twice for one hit would lower the live count twice.
  if (h.Age() == 0) AddPSlot(h.e, pslot::kLiveCount, -1);
}

// Bounce off the own rectangle, sides judged from the previous positions.
void BounceRect(const Hit& h, int32_t own, double m, double k) {
  ParticleArray* a = ParticleArrayOf(h.e);
  const float* t0 = a->Trail(h.i, 0);
  const double tx = t0[0], ty = t0[1];
  const double ox = F(own, CR::cXpos.offset), oy = F(own, CR::cYpos.offset);
  const double left = ox + I(own, CR::cHitX1.offset), top = oy + I(own, CR::cHitY1.offset);
  const double right = ox + I(own, CR::cHitX2.offset), bottom = oy + I(own, CR::cHitY2.offset);
  // One bit per side the particle came from: 1 above, 2 right, 4 below, 8 left. Two neighbouring
  // bits together mean a corner.
  int bits = 0;
  // Turns one velocity component round and scales it: with k = 0.5, a speed of 4 becomes -2.
  auto flip = [&](int off) { ev::StoreF32(h.p, off, static_cast<float>(-k * ev::LoadF32(h.p, off))); };
  if (top > ty + m) {
    bits |= 1;
    flip(particle::kVy);
  }
  if (tx - m > right) {
    bits |= 2;
    flip(particle::kVx);
  }
  if (ty - m > bottom) {
    bits |= 4;
    flip(particle::kVy);
  }
  if (left > tx + m) {
    bits |= 8;
    flip(particle::kVx);
  }
  const double n = AngleSteps;
  // Stays -1 when no side was found, which leaves the direction alone.
  double g = -1;
  // g is the angle of the line the direction is mirrored about: level for top and bottom, upright
  // for left and right, diagonal for corners.
  switch (bits) {
    case 1: g = 0.75 * n; break;
    case 2: g = 0; break;
    case 3: g = 0.875 * n; break;
    case 4: g = 0.25 * n; break;
    case 6: g = 0.125 * n; break;
    case 8: g = 0.5 * n; break;
    case 9: g = 0.625 * n; break;
    case 12: g = 0.375 * n; break;
    default: break;
  }
  if (g >= 0) {
    const double dir = ev::LoadF32(h.p, particle::kDirection);
    // Mirroring about g is 2g - dir. In 256 steps, a particle falling straight down (128) on the
    // top side has g = 192, so 384 - 128 = 256, masked to 0, straight up. The mask also brings
    // negative results back into one turn.
    ev::StoreF32(h.p, particle::kDirection, static_cast<float>(TruncToInt32(2 * g - dir) & AngleMask));
  }
  ev::StoreF32(h.p, particle::kSpeed, static_cast<float>(k * ev::LoadF32(h.p, particle::kSpeed)));
}

struct Circle {
  double x, y, r;
  // Strictly inside: a point exactly on the rim is not held, unlike the inclusive edges of Box.
  bool Holds(double px, double py) const { return (x - px) * (x - px) + (y - py) * (y - py) < r * r; }
};

// Bounce off the own circle: put on the rim and mirrored about the radius.
void BounceCircle(const Hit& h, const Circle& c, double k) {
  const int32_t n = AngleSteps;
  // Taken before the position is overwritten below, because X() and Y() read the live record. phi
  // is the opposite angle, pointing from the centre out to the particle.
  const int32_t theta = AngleAtan2(c.x - h.X(), c.y - h.Y());
  const int32_t phi = (theta + n / 2) & (n - 1);
  ev::StoreF32(h.p, particle::kX, static_cast<float>(c.x + c.r * AngleSin(phi)));
  ev::StoreF32(h.p, particle::kY, static_cast<float>(c.y + c.r * AngleNegCos(phi)));
  const double dir = ev::LoadF32(h.p, particle::kDirection);
  // In 256 steps, a particle straight below the centre and moving up has theta = 0, phi = 128 and
  // dir = 0, giving 128, straight down. The masks rely on AngleSteps being a power of two.
  const int32_t nd = TruncToInt32(theta + phi - dir) & (n - 1);
  const double speed = k * ev::LoadF32(h.p, particle::kSpeed);
  ev::StoreF32(h.p, particle::kDirection, static_cast<float>(nd));
  ev::StoreF32(h.p, particle::kSpeed, static_cast<float>(speed));
  // The velocity is rebuilt from the new direction and speed, so the four motion fields agree
  // after the bounce.
  ev::StoreF32(h.p, particle::kVx, static_cast<float>(AngleSin(nd) * speed));
  ev::StoreF32(h.p, particle::kVy, static_cast<float>(AngleNegCos(nd) * speed));
}

// Actions of the single-event commands (0 to 5); `bounce` does the bounce.
template <class Bounce>
void SingleAction(const Hit& h, int32_t action, double k, Bounce bounce) {
  switch (action) {
    case 0:
      // A negative factor switches the bounce off; 0 still bounces. RangeAction relies on this by
      // passing -1, so its action 3 only fires the hit emitter.
      if (k >= 0) bounce();
      break;
    case 1: Kill(h); break;
    case 2:
      FireEmitter(h, pslot::kEmitEndEvent);
      Kill(h);
      break;
    case 3:
      FireEmitter(h, pslot::kEmitHitEvent);
      if (k >= 0) bounce();
      break;
    case 4:
      FireEmitter(h, pslot::kEmitHitEvent);
      Kill(h);
      break;
    case 5:
      FireEmitter(h, pslot::kEmitEndEvent);
      FireEmitter(h, pslot::kEmitHitEvent);
      Kill(h);
      break;
    default: break;
  }
}

// Actions of the range, group and zoom commands: the single-event actions
// without the bounce.
void RangeAction(const Hit& h, int32_t action) { SingleAction(h, action, -1.0, [] {}); }

// Visits every particle of event e that the head tests look at (age 2 or more).
template <class F>
void ForLiveParticles(int32_t e, F&& f) {
  // The smaller of the event's setting and the allocated array bounds the walk, and an event
  // without an array gives 0.
  const int32_t n = std::min(PSlot(e, pslot::kCount), ParticleArrayOf(e) ? ParticleArrayOf(e)->count : 0);
  for (int32_t i = 0; i < n; ++i) {
    // Fetched again each round because the callback may step an emitter; if the array is gone or
    // has become shorter, the walk ends. Ages aren't filtered here, so the callback has to do it.
    ParticleArray* a = ParticleArrayOf(e);
    if (!a || i >= a->count) return;
    Hit h{e, i, a->Particle(i)};
    f(h);
  }
}

// The radius of the circle commands: r, or the draw character's when r < 0.
double ParticleRadius(int32_t e, int32_t r) {
  const int32_t d = r < 0 ? DrawCharacter(e) : -1;
  // A negative r without a draw character is returned unchanged and so shrinks the circle: an own
  // radius of 20 with r = -1 tests against 19.
  return d < 0 ? r : I(d, CR::cHitRan.offset);
}

Circle OwnCircle(int32_t own, double r) {
  // The particle's radius is added to the own one, so a particle can be tested as a bare point: 16
  // and 4 make a circle of 20.
  return {F(own, CR::cXnpos.offset) + I(own, CR::cCentX.offset), F(own, CR::cYnpos.offset) + I(own, CR::cCentY.offset), I(own, CR::cHitRan.offset) + r};
}

void CmdHitParticleRef(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                       int32_t a4) {
  if (!CheckParticleEvent(own, a1, "hit_particle_ref")) return;
  uint8_t* o = BlockAt(base, own);
  ops::Answer(o, 0);
  const Box rect = OwnRect(own);
  // Given in hundredths: 80 keeps 0.8 of the speed, and a negative a3 suppresses the bounce.
  const double k = a3 * 0.01;
  ForLiveParticles(a1, [&](const Hit& h) {
    if (h.Age() < 2 || !ParticleBox(a1, a2, h.X(), h.Y()).Touches(rect)) return;
    // The answer field doubles as the running count, which is why it is zeroed before the walk.
    ops::Answer(o, particle::Wrap32(int64_t{RdI32(o, CR::cRetVal)} + 1));
    SingleAction(h, a4, k, [&] { BounceRect(h, own, a2, k); });
    CountFreed(h);
  });
}

void CmdHitPartCirRef(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                      int32_t a4) {
  if (!CheckParticleEvent(own, a1, "hit_part_cir_ref")) return;
  uint8_t* o = BlockAt(base, own);
  ops::Answer(o, 0);
  const Circle c = OwnCircle(own, ParticleRadius(a1, a2));
  const double k = a3 * 0.01;
  ForLiveParticles(a1, [&](const Hit& h) {
    if (h.Age() < 2 || !c.Holds(h.X(), h.Y())) return;
    ops::Answer(o, particle::Wrap32(int64_t{RdI32(o, CR::cRetVal)} + 1));
    SingleAction(h, a4, k, [&] { BounceCircle(h, c, k); });
    CountFreed(h);
  });
}

void CmdHitParticleH(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                     int32_t a4) {
  if (!CheckParticleEvent(own, a1, "hit_particle_h")) return;
  uint8_t* o = BlockAt(base, own);
  ops::Answer(o, 0);
  const double k = a3 != 0 ? Var(g, o, a3) * 0.01 : 0.0;
  // The number of trail points to test, from the variable after the factor. 0 tests none; a
  // negative value never equals j, so the whole available trail is tested.
  const int32_t n = a3 != 0 ? IntVar(g, o, Next(a3, 1)) : 0;
  const Box rect = OwnRect(own);
  ForLiveParticles(a1, [&](const Hit& h) {
    if (h.Age() >= 2 && ParticleBox(a1, a2, h.X(), h.Y()).Touches(rect)) {
      ops::Answer(o, particle::Wrap32(int64_t{RdI32(o, CR::cRetVal)} + 1));
      // Code 2 kills like 1 here; 5 and others only count.
      switch (a4) {
        case 0:
          if (k >= 0) BounceRect(h, own, a2, k);
          break;
        case 1:
        case 2: Kill(h); break;
        case 3:
          FireEmitter(h, pslot::kEmitHitEvent);
          if (k >= 0) BounceRect(h, own, a2, k);
          break;
        case 4:
          FireEmitter(h, pslot::kEmitHitEvent);
          Kill(h);
          break;
        default: break;
      }
      CountFreed(h);
    }
    // Ages 0 and 1 have no trail test. Negative ages do, including a particle that the head test
    // has just killed.
    if (!(h.Age() < 0 || h.Age() >= 2)) return;
    ParticleArray* a = ParticleArrayOf(a1);
    if (!a) return;
    const int32_t last = std::min(PSlot(a1, pslot::kHistoryMinus1), a->history - 1);
    for (int32_t j = 0; j <= last && j != n; ++j) {
      const float* t = a->Trail(h.i, j);
      if (!ParticleBox(a1, a2, t[0], t[1]).Touches(rect)) continue;
      // Each touching trail point counts separately: a head and three points add 4 for a single
      // particle.
      ops::Answer(o, particle::Wrap32(int64_t{RdI32(o, CR::cRetVal)} + 1));
      if (a4 == 2) ev::StoreI32(h.p, particle::kAge, -1);
    }
  });
}

// The particle events a1..a2 of the scene, other kinds skipped.
// A particle that hit counts in the answer, then takes the range action.
void CountHit(uint8_t* o, const Hit& h, int32_t action) {
  ops::Answer(o, particle::Wrap32(int64_t{RdI32(o, CR::cRetVal)} + 1));
  RangeAction(h, action);
  CountFreed(h);
}

template <class F>
void ForRange(int32_t a1, int32_t a2, F&& f) {
  // Clamping keeps the loop within the event array; a1 greater than a2 visits nothing.
  const int32_t first = std::max(a1, 0), last = std::min(a2, EventCount - 1);
  for (int32_t e = first; e <= last; ++e)
    if (IsParticleEvent(e)) f(e);
}

void CmdHitParticleRng(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                       int32_t a4) {
  uint8_t* o = BlockAt(base, own);
  ops::Answer(o, 0);
  const Box rect = OwnRect(own);
  ForRange(a1, a2, [&](int32_t e) {
    ForLiveParticles(e, [&](const Hit& h) {
      if (h.Age() < 2 || !ParticleBox(e, a3, h.X(), h.Y()).Touches(rect)) return;
      CountHit(o, h, a4);
    });
  });
}

void CmdHitPartCirRng(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                      int32_t a4) {
  uint8_t* o = BlockAt(base, own);
  ops::Answer(o, 0);
  ForRange(a1, a2, [&](int32_t e) {
    // Made anew for each event, since a negative a3 takes the radius from that event's own draw
    // character.
    const Circle c = OwnCircle(own, ParticleRadius(e, a3));
    ForLiveParticles(e, [&](const Hit& h) {
      if (h.Age() < 2 || !c.Holds(h.X(), h.Y())) return;
      CountHit(o, h, a4);
    });
  });
}

bool ActiveCharacter(int32_t e) { return ev::Kind(e) == ev::kCharacter && ev::Status(e) == ev::kActive; }

// Lowest and highest index of the own group: active characters that are the
// own event or whose parent is it. False for an empty group.
bool GroupSpan(int32_t own, int32_t* first, int32_t* last) {
  *first = -1;
  *last = -1;
  for (int32_t e = 0; e < EventCount; ++e) {
    if (!ActiveCharacter(e)) continue;
    // cParent is an offset from the event itself: event 7 with -2 has parent 5. The sum is 64-bit
    // so that an extreme offset cannot overflow.
    if (e != own && int64_t{e} + ev::I32(e, CR::cParent) != own) continue;
    if (*first < 0) *first = e;
    *last = e;
  }
  return *first >= 0;
}

template <bool IsCircle>
void CmdHitGroup(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                 int32_t a4) {
  uint8_t* o = BlockAt(base, own);
  ops::Answer(o, 0);
  int32_t first, last;
  if (!GroupSpan(own, &first, &last)) return;
  // Starts inside out, so that the first member's rectangle replaces all four bounds.
  Box all{16777296.0, 16777296.0, -16777296.0, -16777296.0};
  if (!IsCircle) {
    for (int32_t e = first; e <= last; ++e) {
      if (!ActiveCharacter(e)) continue;
      if (e != own && int64_t{e} + ev::I32(e, CR::cParent) != own) continue;
      const Box r = OwnRect(e);
      all = {std::min(all.l, r.l), std::min(all.t, r.t), std::max(all.r, r.r), std::max(all.b, r.b)};
    }
  }
  ForRange(a1, a2, [&](int32_t pe) {
    const double radius = IsCircle ? ParticleRadius(pe, a3) : 0;
    ForLiveParticles(pe, [&](const Hit& h) {
      if (h.Age() < 2) return;
      const Box box = ParticleBox(pe, a3, h.X(), h.Y());
      // A cheap first test against the joint rectangle, which spares the member loop for particles
      // far from the group.
      if (!IsCircle && !box.Touches(all)) return;
      bool any = false;
      for (int32_t e = first; e <= last; ++e) {
        if (!ActiveCharacter(e)) continue;
        const bool hit = IsCircle ? OwnCircle(e, radius).Holds(h.X(), h.Y()) : box.Touches(OwnRect(e));
        if (!hit) continue;
        any = true;
        // The action runs once per character touched, while the answer grows by one per particle.
        // Touching two characters with action 4 fires the hit emitter twice and adds 1.
        RangeAction(h, a4);
      }
      if (any) ops::Answer(o, particle::Wrap32(int64_t{RdI32(o, CR::cRetVal)} + 1));
      // Kept outside the member loop, so a particle killed by several characters leaves the live
      // count only once.
      CountFreed(h);
    });
  });
}

// Half the current picture cell of a character.
double HalfW(int32_t e) { return (I(e, CR::dDrawX2.offset) - I(e, CR::dDrawX1.offset)) / 2.0; }
double HalfH(int32_t e) { return (I(e, CR::dDrawY2.offset) - I(e, CR::dDrawY1.offset)) / 2.0; }
// A cell size of 0 gives scale 0, which shrinks the hit rectangle to a point instead of dividing
// by zero.
double Ratio(double a, double b) { return b != 0 ? a / b : 0.0; }

void CmdHitParticleZm(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                      int32_t a4) {
  uint8_t* o = BlockAt(base, own);
  ops::Answer(o, 0);
  const double zoom = F(own, CR::dZoom.offset);
  // Below 9999 the zoom is a percentage; from there on the scale is the drawn size over the cell
  // size.
  const double sx = zoom < 9999 ? zoom * 0.01 : Ratio(F(own, CR::dSXsize.offset), I(own, CR::CellWidth.offset));
  const double sy = zoom < 9999 ? zoom * 0.01 : Ratio(F(own, CR::dSYsize.offset), I(own, CR::CellHeight.offset));
  const double hw = HalfW(own), hh = HalfH(own);
  Box rect;
  // Scaling is about the middle of the picture cell. With x = 100, a 32-wide cell, hit offsets 8
  // and 24 and zoom 200, the left edge is 116 - 8 * 2 = 100 and the right edge 100 + 16 * 2 = 132.
  rect.l = F(own, CR::cXnpos.offset) + hw - (hw - I(own, CR::cHitX1.offset)) * sx;
  rect.r = rect.l + (I(own, CR::cHitX2.offset) - I(own, CR::cHitX1.offset)) * sx;
  rect.t = F(own, CR::cYnpos.offset) + hh - (hh - I(own, CR::cHitY1.offset)) * sy;
  rect.b = rect.t + (I(own, CR::cHitY2.offset) - I(own, CR::cHitY1.offset)) * sy;
  ForRange(a1, a2, [&](int32_t e) {
    const int32_t d = a3 < 0 ? DrawCharacter(e) : -1;
    ForLiveParticles(e, [&](const Hit& h) {
      if (h.Age() < 2) return;
      Box box;
      if (d < 0) {
        box = ParticleBox(e, a3, h.X(), h.Y());
      } else {
        double zx, zy;
        if (F(d, CR::dZoom.offset) < 9999) {
          // The particle's zoom changes with age: a start of 200 and a step of 1.5 give 170 at age
          // 20, a scale of 1.7.
          zx = zy = (PSlot(e, pslot::kZoom1) - h.Age() * double(PSlotF(e, pslot::kZoomLifeStep))) * 0.01;
        } else {
          zx = Ratio(ev::LoadF32(h.p, particle::kWidth), I(d, CR::CellWidth.offset));
          zy = Ratio(ev::LoadF32(h.p, particle::kHeight), I(d, CR::CellHeight.offset));
        }
        // The particle's position is the middle of the draw character's cell here, not its cCentX
        // as in ParticleBox.
        box.l = h.X() - (HalfW(d) - I(d, CR::cHitX1.offset)) * zx;
        box.r = box.l + (I(d, CR::cHitX2.offset) - I(d, CR::cHitX1.offset)) * zx;
        box.t = h.Y() - (HalfH(d) - I(d, CR::cHitY1.offset)) * zy;
        box.b = box.t + (I(d, CR::cHitY2.offset) - I(d, CR::cHitY1.offset)) * zy;
      }
      if (!box.Touches(rect)) return;
      CountHit(o, h, a4);
    });
  });
}

void CmdHitPartCirZm(uint8_t* base, VariableGetter*, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                     int32_t a4) {
  uint8_t* o = BlockAt(base, own);
  ops::Answer(o, 0);
  const double z = F(own, CR::dZoom.offset) * 0.01;
  const double hw = HalfW(own), hh = HalfH(own);
  // The circle's centre also moves away from the cell middle as the zoom grows: x = 100, hw = 16,
  // cCentX = 20 and zoom 200 put it at 116 + 4 * 2 = 124.
  const double cx = F(own, CR::cXnpos.offset) + hw - (hw - I(own, CR::cCentX.offset)) * z;
  const double cy = F(own, CR::cYnpos.offset) + hh - (hh - I(own, CR::cCentY.offset)) * z;
  ForRange(a1, a2, [&](int32_t e) {
    const int32_t d = a3 < 0 ? DrawCharacter(e) : -1;
    ForLiveParticles(e, [&](const Hit& h) {
      if (h.Age() < 2) return;
      // The own radius is zoomed and a literal a3 is added as it is. A draw character's radius
      // follows the particle's age: 10 at zoom 200 with step 1.5 adds 17 at age 20.
      double r = I(own, CR::cHitRan.offset) * z;
      if (d < 0)
        r += a3;
      else
        r += I(d, CR::cHitRan.offset) * (PSlot(e, pslot::kZoom1) - h.Age() * double(PSlotF(e, pslot::kZoomLifeStep))) * 0.01;
      if (!Circle{cx, cy, r}.Holds(h.X(), h.Y())) return;
      CountHit(o, h, a4);
    });
  });
}

}  // namespace

// The index is the command number, so the table needs at least 264 entries. Entries not named here
// are left as they were.
void script::RegisterParticleCommands(ScriptCommandHandler* table) {
  table[118] = &CmdParticle;
  table[119] = &CmdParticleV;
  table[188] = &CmdHitParticleRef;
  table[189] = &CmdTarget<pslot::kGatherTarget>;
  table[190] = &CmdParticleV2;
  table[191] = &CmdHitPartCirRef;
  table[203] = &CmdHitParticleH;
  table[240] = &CmdTarget<pslot::kTargetChar>;
  table[243] = &CmdHitParticleRng;
  table[244] = &CmdHitPartCirRng;
  table[253] = &CmdHitGroup<false>;
  table[254] = &CmdHitGroup<true>;
  table[255] = &CmdHitParticleZm;
  table[256] = &CmdHitPartCirZm;
  table[263] = &CmdParticleInfo;
}
