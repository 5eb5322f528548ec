/*
 * Runs particle events: it emits particles from the settings held in event slots, moves and ages
 * them, and draws them. DrawParticleEvent steps the emitter, refreshes the frame origin and drift,
 * then walks the particles; DrawParticleEventNoEmit draws them as they stand. A particle's age
 * drives the flow: 0 marks a free slot, a positive age a moving particle, and a negative age one
 * that stands still while its trail runs out. Emission can nest, since a particle may set off
 * another event's emitter, so array pointers are fetched again after such calls. Step sizes and
 * clip copies are derived once, guarded by kDerivedFlag, before anything uses them.
 */
#include "runtime/core/particles.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "formats/char_record.h"
#include "host/core/clock.h"
#include "host/core/random.h"
#include "runtime/core/event_runtime.h"
#include "runtime/core/particle_draw.h"
#include "runtime/core/particle_move.h"
#include "runtime/core/path.h"
#include "runtime/platform/blits.h"
#include "runtime/platform/image_objects.h"
#include "runtime/platform/platform_ops.h"
#include "runtime/platform/primitives.h"
#include "runtime/platform/screen.h"
#include "runtime/platform/sound.h"
#include "runtime/script/angles.h"
#include "runtime/script/script_types.h"
#include "runtime/state/events.h"
#include "runtime/state/runtime_globals.h"
#include "runtime/state/scene_tables.h"

namespace CR = formats::CharRecord;
using script::TruncToInt32;

namespace {
// Nesting level of StepParticleEmitter. An event whose particles trigger its own emitter, directly
// or through others, would recurse without end if this count were not checked against
// kMaxEmitterDepth.
int32_t emitterDepth = 0;

constexpr const char* kWhatEvent = "パーティクル描画イベント";
constexpr const char* kWhatEmission = "パーティクル描画イベント 生成時の初期情報";
constexpr const char* kMsgSound = "範囲外のサウンドIDが指定されています。";
constexpr const char* kMsgScript = "スクリプトデータを指定してください。";
constexpr const char* kMsgPath = "パスデータを指定してください。";

int32_t I(int32_t id, int32_t off) { return ev::I32(id, off); }
float F(int32_t id, int32_t off) { return ev::F32(id, off); }

// Integer division that gives 0 for a zero divisor (a trail of no points).
int32_t DivOrZero(int64_t a, int64_t b) { return b == 0 ? 0 : particle::Wrap32(a / b); }
// Takes the quotient in double and narrows only the result. The life steps use this one because
// they need fractions that DivOrZero would drop.
float FDivOrZero(double a, double b) { return b == 0.0 ? 0.0f : static_cast<float>(a / b); }

// Styles 16 to 19 draw through the event named in kDrawChar. They run without the screen lock and
// draw nothing when that slot is 0.
bool IsCharacterStyle(int32_t style) { return style >= 16 && style <= 19; }
// Styles 20 to 29 draw onto a work object in place of the screen when one is set; see WorkTarget.
bool IsWorkObjectStyle(int32_t style) { return style >= 20 && style <= 29; }

// n runs left, top, right, bottom, as the kill test in UpdateParticles reads it.
int32_t HitClip(int32_t n) { return kaDraw::State.clipRect[n]; }

// Counts down in the destructor, so each early return of the emitter still restores the depth.
struct DepthGuard {
  DepthGuard() { ++emitterDepth; }
  ~DepthGuard() { --emitterDepth; }
};

// Moves each trail point one place back. It copies from the oldest end, so no point is overwritten
// before it has been read: with a history of 3, point 1 goes to 2, then 0 to 1. Point 0 keeps its
// old value until the caller stores the new one.
void ShiftTrail(ParticleArray& a, int32_t i) {
  auto& t = a.trails[static_cast<size_t>(i)];
  for (int32_t k = a.history - 1; k >= 1; --k) {
    t[static_cast<size_t>(k) * 2] = t[static_cast<size_t>(k - 1) * 2];
    t[static_cast<size_t>(k) * 2 + 1] = t[static_cast<size_t>(k - 1) * 2 + 1];
  }
}

// The table is chosen again on each draw call, so a change of skip flag or colour depth applies to
// the next event drawn. Moving and ageing go on whichever table is in place.
void FillDrawTable() {
  if (FrameSkipFlag)
    InitParticleDrawFuncNone();
  else if (Use32BitColor)
    InitParticleDrawFunc32();
  else
    InitParticleDrawFunc16();
}

// `owner` supplies the particle and `style` the settings; they differ when a reference event draws
// another event's particles. A method outside the table or an empty entry draws nothing.
void CallDraw(int32_t owner, int32_t index, int32_t style) {
  const int32_t m = PSlot(style, pslot::kDrawMethod);
  if (m < 0 || m >= kParticleDrawMethods || !ParticleDrawFunc[static_cast<size_t>(m)]) return;
  ParticleDrawFunc[static_cast<size_t>(m)](owner, index, style);
}

// A method outside the table leaves the particle where it is, but the update loop still ages it.
void CallMove(int32_t id, int32_t index) {
  const int32_t m = PSlot(id, pslot::kMoveMethod);
  if (m < 0 || m >= kParticleMoveMethods || !ParticleMoveFunc[static_cast<size_t>(m)]) return;
  ParticleMoveFunc[static_cast<size_t>(m)](id, index);
}

// Origin of the frame (slots 54, 55), from the origin event when there is one.
void ComputeOrigin(int32_t e) {
  const int32_t o = PSlot(e, pslot::kOriginEvent);
  float x, y;
  if (o > 0 && ev::Valid(o)) {
    if (PSlot(e, pslot::kOriginDrawEvent) != 0) {
      // The origin event's position is subtracted, so particles keep map coordinates: with offsets
      // of 0 and cXnpos 200 the origin is -200, and a particle at 250 appears at 50.
      x = static_cast<float>(double(PSlot(e, pslot::kDrawOffsetX)) + ScreenOffsetX) - F(o, CR::cXnpos.offset);
      y = static_cast<float>(double(PSlot(e, pslot::kDrawOffsetY)) + ScreenOffsetY) - F(o, CR::cYnpos.offset);
    } else {
      // Here the position is added, so particles travel with the origin event: centre 100, draw
      // offset 10 and dXdwpos 5 give an origin of 115.
      x = static_cast<float>(double(I(o, CR::cCentX.offset)) + PSlot(e, pslot::kDrawOffsetX) + ScreenOffsetX) +
          F(o, CR::dXdwpos.offset);
      y = static_cast<float>(double(I(o, CR::cCentY.offset)) + PSlot(e, pslot::kDrawOffsetY) + ScreenOffsetY) +
          F(o, CR::dYdwpos.offset);
    }
  } else {
    x = static_cast<float>(double(PSlot(e, pslot::kDrawOffsetX)) + ScreenOffsetX);
    y = static_cast<float>(double(PSlot(e, pslot::kDrawOffsetY)) + ScreenOffsetY);
  }
  SetPSlotF(e, pslot::kOriginX, x);
  SetPSlotF(e, pslot::kOriginY, y);
}

// Setting 1 skips while HalfFrameFlag is 0, any other non-zero setting skips while it is set, and
// 0 never skips. Settings 1 and 2 therefore never draw under the same flag value.
bool DrawFrameSkipped(int32_t e) {
  const int32_t frames = PSlot(e, pslot::kDrawFrames);
  if (frames == 1) return HalfFrameFlag == 0;
  if (frames != 0) return HalfFrameFlag != 0;
  return false;
}

// Uses the clip copies made at derivation, shifted by the draw offset. With kClipOn at 0 the
// current clip stays. Both callers put the viewport clip back afterwards.
void ApplyClip(int32_t e) {
  if (PSlot(e, pslot::kClipOn) == 0) return;
  // Far outside any screen is as good as the exact sum, and cannot overflow.
  auto edge = [&](int32_t slot, int32_t offsetSlot) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{PSlot(e, slot)} + PSlot(e, offsetSlot), -(1 << 30), 1 << 30));
  };
  SetClipRect(edge(pslot::kClipCopyLeft, pslot::kDrawOffsetX), edge(pslot::kClipCopyTop, pslot::kDrawOffsetY),
              edge(pslot::kClipCopyRight, pslot::kDrawOffsetX), edge(pslot::kClipCopyBottom, pslot::kDrawOffsetY));
}

// A false result means no pixel style may draw. In DrawParticleEvent the update is then left out
// too, so the particles do not age in that frame.
bool LockTarget() { return (Use32BitColor ? kaDraw::LockScreen32() : kaDraw::LockScreen16()) != 0; }

// The work-object span of the additive styles: a copy of the screen takes
// the target's place until Finish puts it back with one blit.
struct WorkTarget {
  // Meaningful only while `active` is set.
  host::Surface* saved = nullptr;
  bool active = false;
  // Must run before the screen is locked. The copy is made while Target is still the old surface,
  // so drawing starts on top of the current picture. If the object number is out of range or has
  // no surface, `active` stays false, drawing goes straight to the target and Finish does nothing.
  void Begin() {
    if (DrawWorkObject <= 0 || DrawWorkObject >= kaDraw::kObjectCount) return;
    host::Surface* s = kaDraw::DrawObjectTable[static_cast<size_t>(DrawWorkObject)].surface.get();
    if (!s) return;
    kaDraw::DrawWorkObjectSlot = DrawWorkObject;  // the copy's destination
    kaDraw::CopyScreenToObject(0, 0, GameWidth, GameHeight);
    saved = kaDraw::Target;
    kaDraw::Target = s;
    active = true;
  }
  // Must run after the unlock. Target is put back first, so that the blit goes to the original
  // surface and not to the work object itself.
  void Finish() {
    if (!active) return;
    kaDraw::Target = saved;
    kaDraw::BltObject(0, 0, DrawWorkObject, 0, 0, GameWidth, GameHeight);
    active = false;
  }
};

// Draws every particle of `owner` with age != 0 in index order, with the
// settings of `style`; pixel styles inside one lock, optionally on the work object.
void DrawAllOf(int32_t owner, int32_t style, bool useWorkObject) {
  const int32_t method = PSlot(style, pslot::kDrawMethod);
  const bool character = IsCharacterStyle(method);
  // Without a drawing event there is no character to draw with.
  if (character && PSlot(style, pslot::kDrawChar) == 0) return;
  WorkTarget work;
  if (useWorkObject && IsWorkObjectStyle(method)) work.Begin();
  const bool locked = !character && LockTarget();
  if (character || locked) {
    ParticleArray* a = ParticleArrayOf(owner);
    const int32_t n = a ? a->count : 0;
    for (int32_t i = 0; i < n; ++i) {
      // Looked up for each particle, so that a draw routine which frees or shrinks the array ends
      // the loop and leaves no stale pointer in use.
      a = ParticleArrayOf(owner);
      if (!a || i >= a->count) break;
      if (ev::LoadI32(a->Particle(i), particle::kAge) != 0) CallDraw(owner, i, style);
    }
  }
  if (locked) kaDraw::UnlockScreen();
  work.Finish();
}

// Adds the cycles since `start` to the total for the event's draw method. In DrawParticleEvent
// that span includes moving and nested emission, not just drawing.
void AddDrawStat(int32_t e, int64_t start) {
  const int32_t m = PSlot(e, pslot::kDrawMethod);
  if (m < 0 || m >= kParticleDrawMethods) return;
  DrawStat& s = ParticleDrawStats[static_cast<size_t>(m)];
  s.ticks += static_cast<uint64_t>(host::CycleCounter() - start);
  s.count += 1;
}

// The scratch event that runs a particle's script or path (move methods 12, 13).
void PrepareScratch(int32_t e) {
  // The scratch event sits at index EventCount, one past the ordinary events, which is why the
  // public routines here reject e >= EventCount.
  const int32_t s = EventCount;
  if (!ev::Valid(s)) return;
  ev::SetI32(s, CR::cActEvt.offset, e);
  const int32_t c = PSlot(e, pslot::kDrawChar);
  // The drawing event's hit box is stored relative to its centre, so that it can be carried by a
  // particle: edges 90 and 110 around centre 100 become -10 and 10.
  if (IsCharacterStyle(PSlot(e, pslot::kDrawMethod))) {
    ev::SetI32(s, CR::cHitRan.offset, I(c, CR::cHitRan.offset));
    const int32_t cx = I(c, CR::cCentX.offset), cy = I(c, CR::cCentY.offset);
    ev::SetI32(s, CR::cHitX1.offset, I(c, CR::cHitX1.offset) - cx);
    ev::SetI32(s, CR::cHitY1.offset, I(c, CR::cHitY1.offset) - cy);
    ev::SetI32(s, CR::cHitX2.offset, I(c, CR::cHitX2.offset) - cx);
    ev::SetI32(s, CR::cHitY2.offset, I(c, CR::cHitY2.offset) - cy);
  } else {
    // Pixel styles have no cell to take a box from, so they get a small one from -1 to 1 around
    // the particle.
    ev::SetI32(s, CR::cHitRan.offset, 1);
    ev::SetI32(s, CR::cHitX1.offset, -1);
    ev::SetI32(s, CR::cHitY1.offset, -1);
    ev::SetI32(s, CR::cHitX2.offset, 1);
    ev::SetI32(s, CR::cHitY2.offset, 1);
  }
  ev::SetI32(s, CR::ScriptEvent.offset, PSlot(e, pslot::kScriptOrPathEvent));
  ev::SetI32(s, CR::cParent.offset, PSlot(e, pslot::kOriginEvent));
  // Clears the script variables, four bytes each (64 of them fill 328 to 584), so that values left
  // by another particle event do not leak into this one. It happens once, ahead of the whole loop.
  uint8_t* b = ev::Block(s);
  std::fill(b + 328, b + 584, uint8_t{0});  // b0..b63
  std::fill(b + 232, b + 280, uint8_t{0});  // f0..f11
  std::fill(b + 840, b + 968, uint8_t{0});  // l0..l31
  std::fill(b + 584, b + 840, uint8_t{0});  // i0..i63
}

// One frame of the update loop over the event's own particles.
void UpdateParticles(int32_t e) {
  const int32_t method = PSlot(e, pslot::kMoveMethod);
  // 12 runs a script and 13 a path; both work through the scratch event.
  const bool scratch = method == 12 || method == 13;
  const int32_t scroll = PSlot(e, pslot::kScrollCorrection);
  // Correction 1 acts on both axes, 2 on x alone, 3 on y alone. It cancels the origin's movement:
  // when the origin goes from 100 to 90, cx is 10, and a particle at 50 moves to 60, which is
  // still 150 on screen.
  const float cx = (scroll == 1 || scroll == 2) ? PSlotF(e, pslot::kPrevOriginX) - PSlotF(e, pslot::kOriginX) : 0.0f;
  const float cy = (scroll == 1 || scroll == 3) ? PSlotF(e, pslot::kPrevOriginY) - PSlotF(e, pslot::kOriginY) : 0.0f;
  // A value of 1 hides a particle during its first frame. A value of 0 hides nothing, since slots
  // of age 0 are passed over anyway.
  const int32_t skipFirst = PSlot(e, pslot::kSkipFirstDraw);
  const bool drawFirst = PSlot(e, pslot::kMoveAfterDraw) != 0;
  ParticleArray* a = ParticleArrayOf(e);
  if (!a || a->count <= 0) return;
  const int32_t n = a->count;
  // Starts where the emitter will look next and goes round the ring, so recently filled slots tend
  // to come last and are drawn over older ones. With 5 slots and a next index of 2 the order is 2,
  // 3, 4, 0, 1.
  int32_t i = PSlot(e, pslot::kNextIndex);
  if (i < 0 || i >= n) i = 0;
  for (int32_t visited = 0; visited < n; ++visited, i = (i + 1 == n) ? 0 : i + 1) {
    // A script run by a particle can free or rebuild the arrays: look again.
    a = ParticleArrayOf(e);
    // A changed count means the array was rebuilt, so `i` and `n` no longer describe it, and the
    // rest of this frame's pass is dropped.
    if (!a || a->count != n) return;
    uint8_t* p = a->Particle(i);
    if (ev::LoadI32(p, particle::kAge) == 0) continue;
    ShiftTrail(*a, i);
    float* t0 = a->Trail(i, 0);
    // Must come before point 0 is overwritten, because t0 still holds the position recorded in the
    // previous pass. The step handed to the script is the distance from there, less this frame's
    // scroll correction.
    if (scratch && ev::Valid(EventCount)) {
      const int32_t s = EventCount;
      ev::SetF32(s, CR::cXpos.offset, t0[0]);
      ev::SetF32(s, CR::cYpos.offset, t0[1]);
      ev::SetF32(s, CR::cXlsadd.offset, ev::LoadF32(p, particle::kX) - (t0[0] + cx));
      ev::SetF32(s, CR::cYlsadd.offset, ev::LoadF32(p, particle::kY) - (t0[1] + cy));
    }
    // Records the position before the move. EmitAtParticle later measures the particle's motion
    // from this point.
    t0[0] = ev::LoadF32(p, particle::kX);
    t0[1] = ev::LoadF32(p, particle::kY);
    if (drawFirst && ev::LoadI32(p, particle::kAge) != skipFirst) CallDraw(e, i, e);
    // A negative age skips the move. The particle stands still while ShiftTrail keeps copying its
    // position back, so the trail closes up on it.
    if (ev::LoadI32(p, particle::kAge) > 0) {
      CallMove(e, i);
      a = ParticleArrayOf(e);
      if (!a || a->count != n) return;
      p = a->Particle(i);
    }
    // A particle of age 1 has not been through an earlier pass, so it has no position relative to
    // the previous origin that would need correcting.
    if (ev::LoadI32(p, particle::kAge) != 1) {
      ev::StoreF32(p, particle::kX, ev::LoadF32(p, particle::kX) + cx);
      ev::StoreF32(p, particle::kY, ev::LoadF32(p, particle::kY) + cy);
    }
    bool inside = true;
    // The clip is widened by the margin on each side: with edges 0 and 640 and a margin of 32,
    // screen x from -32 to 671 stays alive. The sums are 64-bit so that a large margin cannot
    // overflow.
    if (PSlot(e, pslot::kKillOutsideClip) == 1) {
      const int64_t m = PSlot(e, pslot::kKillMargin);
      const int64_t sx = TruncToInt32(ev::LoadF32(p, particle::kX) + PSlotF(e, pslot::kOriginX));
      const int64_t sy = TruncToInt32(ev::LoadF32(p, particle::kY) + PSlotF(e, pslot::kOriginY));
      inside = sx >= HitClip(0) - m && sx < HitClip(2) + m && sy >= HitClip(1) - m && sy < HitClip(3) + m;
    }
    if (inside) {
      if (!drawFirst && ev::LoadI32(p, particle::kAge) != skipFirst) CallDraw(e, i, e);
      // Emits once per frame from each particle inside the area, including one whose trail is
      // running out.
      if (PSlot(e, pslot::kEmitFrameEvent) > 0) {
        EmitAtParticle(e, i, PSlot(e, pslot::kEmitFrameEvent), PSlot(e, pslot::kEmitFrameCount),
                       PSlot(e, pslot::kEmitFrameInherit));
        a = ParticleArrayOf(e);
        if (!a || a->count != n) return;
        p = a->Particle(i);
      }
    } else if (ev::LoadI32(p, particle::kAge) > 0) {
      // The increment below turns -1 into 0, so the slot is freed in this same frame, with no
      // trailing phase and, for a life of 0 or more, no end emission.
      ev::StoreI32(p, particle::kAge, -1);
    }
    // Saturates: an age read from a save file may be anything.
    int32_t age = ev::LoadI32(p, particle::kAge);
    if (age != INT32_MAX) ++age;
    ev::StoreI32(p, particle::kAge, age);
    // With a life of 30 the particle moves in the frames of age 1 to 30, and ends when the age
    // becomes 31.
    if (age > ev::LoadI32(p, particle::kLife)) {
      // The age is still non-zero here, so an emitter that fills this same array cannot take the
      // slot while the end event emits.
      if (PSlot(e, pslot::kEmitEndEvent) > 0) {
        EmitAtParticle(e, i, PSlot(e, pslot::kEmitEndEvent), PSlot(e, pslot::kEmitEndCount),
                       PSlot(e, pslot::kEmitEndInherit));
        a = ParticleArrayOf(e);
        if (!a || a->count != n) return;
        p = a->Particle(i);
      }
      // Leaves one frame for each remaining trail point: a history of 4 sets -3, and the slot is
      // freed three frames later. A history of 1 gives 0 and frees it at once.
      age = -(a->history - 1);
      ev::StoreI32(p, particle::kAge, age);
    }
    if (age == 0) AddPSlot(e, pslot::kLiveCount, -int64_t{1});
  }
}

}  // namespace

namespace particle {
// Masking after truncation folds negative and overlarge angles into the range up to AngleMask, so
// callers may pass plain sums.
double Sin(double angle) { return AngleSin(TruncToInt32(angle) & AngleMask); }
// Gives the y part wherever Sin gives the x part.
double NegCos(double angle) { return AngleNegCos(TruncToInt32(angle) & AngleMask); }
int32_t Angle(double dx, double dy) { return AngleAtan2(dx, dy); }
// Stays below 1 as long as host::rand() stays below 32768.
double Random() { return host::rand() / 32768.0; }
}  // namespace particle

// ---- Emitter ----

namespace {

// Colour and blend steps of e along its trail and its life; the trail length
// and life span come from `source` (e itself, or the emitter a reference
// event borrows them from).
void DeriveColourAndBlendSteps(int32_t e, int32_t source) {
  // History is stored less one, so this is the number of trail points.
  const int64_t len = int64_t{PSlot(source, pslot::kHistoryMinus1)} + 1;
  // The longest possible life. A particle that draws a shorter one ends before it reaches the
  // second colour or blend value.
  const double lifeSpan = double(PSlot(source, pslot::kLife)) + PSlot(source, pslot::kLifeExtension);
  for (int c = 0; c < 3; ++c) {
    // Relies on the R, G and B slots being consecutive. Going from 255 to 0 over 4 trail points
    // gives a whole step of 63; over a life of 60 frames it gives 4.25. Steps are differences from
    // value 1 to value 2, so users subtract them.
    const int64_t diff = int64_t{PSlot(e, pslot::kColor1R + c)} - PSlot(e, pslot::kColor2R + c);
    SetPSlotF(e, pslot::kTrailColourStepR + c, static_cast<float>(DivOrZero(diff, len)));
    SetPSlotF(e, pslot::kLifeColourStepR + c, FDivOrZero(double(diff), lifeSpan));
  }
  SetPSlot(e, pslot::kBlendTrailStep, DivOrZero(int64_t{PSlot(e, pslot::kBlend1)} - PSlot(e, pslot::kBlend2), len));
  SetPSlotF(e, pslot::kBlendLifeStep,
            FDivOrZero(double(PSlot(e, pslot::kBlend1)) - PSlot(e, pslot::kBlend2), lifeSpan));
}

}  // namespace

void DeriveParticleValues(int32_t e) {
  DeriveColourAndBlendSteps(e, e);
  const int64_t len = int64_t{PSlot(e, pslot::kHistoryMinus1)} + 1;
  const double lifeSpan = double(PSlot(e, pslot::kLife)) + PSlot(e, pslot::kLifeExtension);
  SetPSlot(e, pslot::kZoomTrailStep, DivOrZero(int64_t{PSlot(e, pslot::kZoom1)} - PSlot(e, pslot::kZoom2), len));
  SetPSlotF(e, pslot::kZoomLifeStep, FDivOrZero(double(PSlot(e, pslot::kZoom1)) - PSlot(e, pslot::kZoom2), lifeSpan));
  // Delta time is in hundredths: 100 gives 1.0.
  const float dt = static_cast<float>(PSlot(e, pslot::kDeltaTime) * 0.01);
  SetPSlotF(e, pslot::kDelta, dt);
  // The y factor is a percentage added to 100: 0 leaves y equal to x, 50 makes it 1.5 times as
  // much, and -100 stops vertical movement.
  SetPSlotF(e, pslot::kDeltaY, static_cast<float>(dt * (double(PSlot(e, pslot::kYDeltaFactor)) + 100) * 0.01));
  for (int k = 0; k < 4; ++k) SetPSlot(e, pslot::kClipCopyLeft + k, PSlot(e, pslot::kClipLeft + k));
  // A new derivation also restarts the slot search from the beginning.
  SetPSlot(e, pslot::kNextIndex, 0);
  // Clearing this flag makes the next emitter step derive everything again after a settings
  // change.
  SetPSlot(e, pslot::kDerivedFlag, 1);
}

// Trail length and life span are read from the referenced event, because its particles are the
// ones drawn; colours, blends and clip are e's own.
void DeriveReferenceValues(int32_t e) {
  DeriveColourAndBlendSteps(e, PSlot(e, pslot::kRefParticleEvent));
  for (int k = 0; k < 4; ++k) SetPSlot(e, pslot::kClipCopyLeft + k, PSlot(e, pslot::kClipLeft + k));
  SetPSlot(e, pslot::kDerivedFlag, 1);
}

// Fills up to kPerStep free slots in one step. Direction, position angle and speed are kept in the
// event's slots while it runs, because EmitterGeometry reads them there; afterwards they are
// restored or advanced according to the mode.
void StepParticleEmitter(int32_t e) {
  if (e < 0 || e >= EventCount || emitterDepth >= kMaxEmitterDepth) return;
  DepthGuard guard;
  if (PSlot(e, pslot::kDerivedFlag) == 0) DeriveParticleValues(e);

  int32_t base;
  const int32_t target = PSlot(e, pslot::kTargetChar);
  // With a target, the base direction is worked out anew in each step from the emit point to the
  // target, and kDirection is ignored as input.
  if (target > 0) {
    const double dx = I(target, CR::cCentX.offset) + double(F(target, CR::cXnpos.offset)) - PSlot(e, pslot::kEmitX);
    const double dy = I(target, CR::cCentY.offset) + double(F(target, CR::cYnpos.offset)) - PSlot(e, pslot::kEmitY);
    base = particle::Angle(dx, dy);
  } else {
    base = PSlot(e, pslot::kDirection);
  }
  const int32_t perStep = PSlot(e, pslot::kPerStep);
  const bool dirPer = PSlot(e, pslot::kDirIncPerParticle) != 0, posPer = PSlot(e, pslot::kPosDirPerParticle) != 0;
  int32_t d = base;
  // Turns the start back by half the fan so that the fan is centred on the base: 5 particles at
  // increment 10 around 90 start at 70 and end at 110.
  if (dirPer && PSlot(e, pslot::kFanCorrection1))
    d = particle::Wrap32(int64_t{d} - TruncToInt32(0.5 * (double(perStep) - 1) * PSlot(e, pslot::kDirIncrement)));
  // Saved before the correction below changes the slot.
  int32_t savedPos = PSlot(e, pslot::kPosDirection);
  if (posPer && PSlot(e, pslot::kFanCorrection2))
    AddPSlot(e, pslot::kPosDirection,
             -int64_t{TruncToInt32(0.5 * (double(perStep) - 1) * PSlot(e, pslot::kPosDirIncrement))});
  const int32_t savedSpeed = PSlot(e, pslot::kSpeed);
  // With kFromFirstParticle the first particle already gets one increment; otherwise it leaves in
  // the start direction.
  SetPSlot(e, pslot::kDirection,
           particle::Wrap32(int64_t{d} + (PSlot(e, pslot::kFromFirstParticle) && dirPer ? PSlot(e, pslot::kDirIncrement) : 0)));

  int32_t emitted = 0;
  ParticleArray* a = ParticleArrayOf(e);
  // kCount can limit use to the front part of a larger array.
  const int32_t n = a ? std::min(a->count, PSlot(e, pslot::kCount)) : 0;
  if (n >= 1) {
    int32_t idx = PSlot(e, pslot::kNextIndex);
    if (idx < 0 || idx >= n) idx = 0;
    // Looks at each slot at most once, so a full array emits fewer particles than asked, or none,
    // and live ones are never replaced.
    for (int32_t examined = 0; examined < n && emitted < perStep; ++examined) {
      a = ParticleArrayOf(e);
      if (!a || a->count < n) break;
      if (ev::LoadI32(a->Particle(idx), particle::kAge) == 0) {
        EmitterGeometry(e, idx);
        if (dirPer) AddPSlot(e, pslot::kDirection, PSlot(e, pslot::kDirIncrement));
        if (posPer)
          AddPSlot(e, pslot::kPosDirection, PSlot(e, pslot::kPosDirIncrement));
        AddPSlot(e, pslot::kSpeed, PSlot(e, pslot::kSpeedIncPerParticle));
        AddPSlot(e, pslot::kLiveCount, 1);
        // Keeps the highest live count reached.
        SetPSlot(e, pslot::kMostLive, std::max(PSlot(e, pslot::kMostLive), PSlot(e, pslot::kLiveCount)));
        ++emitted;
      }
      idx = idx + 1 >= n ? 0 : idx + 1;
      SetPSlot(e, pslot::kNextIndex, idx);
    }
  }

  // Without the per-particle mode the direction turns once per step, which gives a spiral. A
  // centred fan returns to its base. An uncorrected fan keeps the advanced value, so three
  // particles at increment 10 from 0 leave it at 30 for the next step.
  if (!dirPer)
    AddPSlot(e, pslot::kDirection, PSlot(e, pslot::kDirIncrement));
  else if (PSlot(e, pslot::kFanCorrection1))
    SetPSlot(e, pslot::kDirection, base);
  if (!posPer)
    AddPSlot(e, pslot::kPosDirection, PSlot(e, pslot::kPosDirIncrement));
  else if (PSlot(e, pslot::kFanCorrection2))
    SetPSlot(e, pslot::kPosDirection, savedPos);
  // Per-particle speed growth applies within one step: 200, 250, 300, then 200 again in the next.
  if (PSlot(e, pslot::kSpeedIncPerParticle) != 0) SetPSlot(e, pslot::kSpeed, savedSpeed);

  const int32_t sound = PSlot(e, pslot::kSoundRowPlus1);
  // The slot holds the table row plus one, so 0 means silence. The sound plays once per step,
  // however many particles came out.
  if (sound != 0 && emitted > 0 && Platform.soundAvailable()) {
    if (sound < 1 || sound > static_cast<int32_t>(SoundTable.size())) {
      EventDefinitionError(e, kWhatEmission, kMsgSound);
      return;
    }
    ParticlePlatform.playSound(SoundTable[static_cast<size_t>(sound - 1)]);
  }
  // A non-zero kEmitRepeat gives one burst per activation: DrawParticleEvent steps only active
  // emitters, while particles already emitted go on moving.
  if (PSlot(e, pslot::kEmitRepeat)) ev::SetStatus(e, ev::kSleep);
}

// Sets up slot i as a new particle from the emitter's current slots. Where a scatter width is zero
// its random number is not drawn, so the settings affect how the random sequence is used up.
void EmitterGeometry(int32_t e, int32_t i) {
  using namespace particle;
  if (!ParticleArrayOf(e) || !ParticleArrayOf(e)->Particle(i)) return;
  SetPSlot(e, pslot::kDirection, PSlot(e, pslot::kDirection) & AngleMask);
  SetPSlot(e, pslot::kPosDirection, PSlot(e, pslot::kPosDirection) & AngleMask);
  int32_t life = PSlot(e, pslot::kLife);
  // The modulus is the extension plus one, so both ends can occur: life 30 with extension 10 gives
  // 30 to 40.
  if (PSlot(e, pslot::kLifeExtension) > 0)
    life = particle::Wrap32(int64_t{life} + host::rand() % (int64_t{PSlot(e, pslot::kLifeExtension)} + 1));

  const double dt = PSlotF(e, pslot::kDelta), dty = PSlotF(e, pslot::kDeltaY);
  float x0, y0;
  if (PSlot(e, pslot::kCircularArea)) {
    // A random radius between inner and outer, or exactly the inner one when the outer is 0.
    const double rho = PSlot(e, pslot::kOuterRadius)
                           ? Random() * (double(PSlot(e, pslot::kOuterRadius)) - PSlot(e, pslot::kInnerRadius)) +
                                 PSlot(e, pslot::kInnerRadius)
                           : PSlot(e, pslot::kInnerRadius);
    // kPosDirScatter2 is the width of the spread and kPosDirScatter its shift: 30 and 15 spread
    // the angle from -15 to +15 around the set direction. The other scatter pairs work the same
    // way.
    const int32_t ang = PSlot(e, pslot::kPosDirScatter2)
                            ? TruncToInt32(Random() * PSlot(e, pslot::kPosDirScatter2) -
                                           PSlot(e, pslot::kPosDirScatter) + PSlot(e, pslot::kPosDirection)) &
                                  AngleMask
                            : PSlot(e, pslot::kPosDirection);
    // The radius is scaled by the same x and y deltas as the velocity, so the area is flattened
    // just as the motion is.
    x0 = static_cast<float>(Sin(ang) * rho * dt + PSlot(e, pslot::kEmitX));
    y0 = static_cast<float>(PSlot(e, pslot::kEmitY) + NegCos(ang) * rho * dty);
  } else {
    x0 = static_cast<float>(PSlot(e, pslot::kScatterX2) ? Random() * PSlot(e, pslot::kScatterX2) -
                                                              PSlot(e, pslot::kScatterX) + PSlot(e, pslot::kEmitX)
                                                        : PSlot(e, pslot::kEmitX));
    y0 = static_cast<float>(PSlot(e, pslot::kScatterY2) ? Random() * PSlot(e, pslot::kScatterY2) -
                                                              PSlot(e, pslot::kScatterY) + PSlot(e, pslot::kEmitY)
                                                        : PSlot(e, pslot::kEmitY));
  }
  int32_t dir = PSlot(e, pslot::kDirScatter2)
                    ? TruncToInt32(Random() * PSlot(e, pslot::kDirScatter2) - PSlot(e, pslot::kDirScatter) +
                                   PSlot(e, pslot::kDirection)) &
                          AngleMask
                    : PSlot(e, pslot::kDirection);
  // The direction becomes an offset from the line back to the emit point, so 0 sends the particle
  // straight to the centre.
  if (PSlot(e, pslot::kTowardsEmit))
    dir = (dir + Angle(double(PSlot(e, pslot::kEmitX)) - x0, double(PSlot(e, pslot::kEmitY)) - y0)) & AngleMask;
  // Speed slots are in hundredths: 250 becomes 2.5.
  const double speed = (PSlot(e, pslot::kSpeedScatter2) ? Random() * PSlot(e, pslot::kSpeedScatter2) -
                                                              PSlot(e, pslot::kSpeedScatter) + PSlot(e, pslot::kSpeed)
                                                        : PSlot(e, pslot::kSpeed)) *
                       0.01;

  ParticleArray* a = ParticleArrayOf(e);
  uint8_t* p = a->Particle(i);
  ev::StoreI32(p, kLife, life);
  ev::StoreF32(p, kX0, x0);
  ev::StoreF32(p, kY0, y0);
  ev::StoreF32(p, kX, x0);
  ev::StoreF32(p, kY, y0);
  ev::StoreF32(p, kDirection, static_cast<float>(dir));
  ev::StoreF32(p, kSpeed, static_cast<float>(speed));
  // Velocity is stored per frame, with delta time already included.
  ev::StoreF32(p, kVx, static_cast<float>(Sin(dir) * speed * dt));
  ev::StoreF32(p, kVy, static_cast<float>(NegCos(dir) * speed * dty));
  float w = 1.0f, h = 1.0f;
  if (IsCharacterStyle(PSlot(e, pslot::kDrawMethod))) {
    const int32_t c = PSlot(e, pslot::kDrawChar);
    w = static_cast<float>(I(c, CR::CellWidth.offset));
    h = static_cast<float>(I(c, CR::CellHeight.offset));
  }
  ev::StoreF32(p, kWidth, w);
  ev::StoreF32(p, kHeight, h);
  // Puts all trail points on the start position; otherwise a reused slot would show a trail
  // leading back to its former particle.
  for (int32_t k = 0; k < a->history; ++k) {
    float* t = a->Trail(i, k);
    t[0] = x0;
    t[1] = y0;
  }
  const int32_t f = PSlot(e, pslot::kEmitEachEvent);
  if (f > 0 && IsParticleEvent(f)) {
    // Only particle events can emit; another kind named here is left alone.
    SetPSlot(f, pslot::kEmitX, TruncToInt32(x0));
    SetPSlot(f, pslot::kEmitY, TruncToInt32(y0));
    SetPSlot(f, pslot::kPerStep, PSlot(e, pslot::kEmitEachCount));
    // Bit 1 passes on the direction and bit 2 the speed, converted back to hundredths. These
    // writes stay in f's slots after the step.
    if (PSlot(e, pslot::kEmitEachInherit) & 1) SetPSlot(f, pslot::kDirection, dir);
    if (PSlot(e, pslot::kEmitEachInherit) & 2) SetPSlot(f, pslot::kSpeed, TruncToInt32(speed * 100));
    StepParticleEmitter(f);
  }
  // The nested step may have replaced the arrays, so the pointer is fetched again before age 1
  // marks the slot as live.
  a = ParticleArrayOf(e);
  if (a && a->Particle(i)) ev::StoreI32(a->Particle(i), kAge, 1);
}

// Emits from event t at the position of particle i of e. The particle's motion since trail point 0
// supplies direction (bit 1) and speed (bit 2) when `flags` asks for them.
void EmitAtParticle(int32_t e, int32_t i, int32_t t, int32_t count, int32_t flags) {
  if (!IsParticleEvent(t)) return;
  ParticleArray* a = ParticleArrayOf(e);
  if (!a || !a->Particle(i)) return;
  const uint8_t* p = a->Particle(i);
  const float x = ev::LoadF32(p, particle::kX), y = ev::LoadF32(p, particle::kY);
  const float* t0 = a->Trail(i, 0);
  const double dx = double(x) - t0[0], dy = double(y) - t0[1];
  SetPSlot(t, pslot::kEmitX, TruncToInt32(x));
  SetPSlot(t, pslot::kEmitY, TruncToInt32(y));
  SetPSlot(t, pslot::kPerStep, count);
  if (flags & 1) SetPSlot(t, pslot::kDirection, particle::Angle(dx, dy));
  // The distance moved is turned into hundredths: a move of (3, 4) gives 500. Path movement passes
  // on the event's own speed slot instead.
  if (flags & 2)
    SetPSlot(t, pslot::kSpeed,
             PSlot(e, pslot::kMoveMethod) == 13 ? PSlot(e, pslot::kSpeed)
                                                : TruncToInt32(std::sqrt(dx * dx + dy * dy) * 100));
  StepParticleEmitter(t);
}

// ---- Kind routines ----

namespace {

// The event whose particles e moves and draws: itself, or with move method
// 11 the event it refers to (its reference values derived first).
int32_t ParticleSource(int32_t e) {
  if (PSlot(e, pslot::kMoveMethod) != 11) return e;
  if (PSlot(e, pslot::kDerivedFlag) == 0) DeriveReferenceValues(e);
  return PSlot(e, pslot::kRefParticleEvent);
}

}  // namespace

// The emitter runs before the skip test, so particles are still born in skipped frames, though
// none move or age there.
void DrawParticleEvent(int32_t e) {
  if (e < 0 || e >= EventCount) return;
  const int32_t method = PSlot(e, pslot::kMoveMethod);
  const int32_t ref = ParticleSource(e);
  if (method != 11 && ev::Status(e) == ev::kActive) {
    // A kFrameSkip of 2 lets the counter reach 3 before the emitter runs, which is every third
    // call.
    AddPSlot(e, pslot::kSkipCounter, 1);
    if (PSlot(e, pslot::kSkipCounter) > PSlot(e, pslot::kFrameSkip)) {
      SetPSlot(e, pslot::kSkipCounter, 0);
      StepParticleEmitter(e);
    }
  }
  if (DrawFrameSkipped(e)) return;
  // Saved before ComputeOrigin overwrites it, since the scroll correction needs both. A skipped
  // frame touches neither, so the next correction covers the whole gap.
  SetPSlotF(e, pslot::kPrevOriginX, PSlotF(e, pslot::kOriginX));
  SetPSlotF(e, pslot::kPrevOriginY, PSlotF(e, pslot::kOriginY));
  ComputeOrigin(e);
  // Adds a random step shifted down by the low value: low 5 and range 10 change the drift by -5 to
  // 4 per frame.
  AddPSlot(e, pslot::kEventDriftX, -static_cast<int64_t>(TruncToInt32(PSlot(e, pslot::kEventDriftXLow) -
                                                        particle::Random() * PSlot(e, pslot::kEventDriftXRange))));
  AddPSlot(e, pslot::kEventDriftY, -static_cast<int64_t>(TruncToInt32(PSlot(e, pslot::kEventDriftYLow) -
                                                        particle::Random() * PSlot(e, pslot::kEventDriftYRange))));
  for (int axis = 0; axis < 2; ++axis) {
    const int32_t limit = PSlot(e, pslot::kDriftLimit1 + axis), range = PSlot(e, pslot::kEventDriftXRange + 2 * axis);
    const int32_t v = PSlot(e, pslot::kEventDriftX + axis);
    // Past the limit the drift is set back inside by one range: with limit 50 and range 10, 51
    // becomes 40 and -51 becomes -40.
    if (limit != 0 && std::abs(int64_t{v}) > limit)
      SetPSlot(e, pslot::kEventDriftX + axis,
               particle::Wrap32(v >= 0 ? int64_t{limit} - range : int64_t{range} - limit));
  }
  // Leaves only after origin and drift are updated, so both stay current while no particle is
  // alive.
  if (!IsParticleEvent(ref) || PSlot(ref, pslot::kLiveCount) == 0) return;

  FillDrawTable();
  const int64_t start = host::CycleCounter();
  ApplyClip(e);
  if (Use3D) {
    MinFilterState = PSlot(e, pslot::kSmoothShrink) ? 2 : 1;
    MagFilterState = PSlot(e, pslot::kSmoothEnlarge) ? 2 : 1;
    Platform.setTextureFilter(MinFilterState, MagFilterState);
  }
  const int32_t style = PSlot(e, pslot::kDrawMethod);
  if (method == 11) {
    if (ev::Status(e) == ev::kActive) {
      if (IsCharacterStyle(style)) {
        if (PSlot(e, pslot::kDrawChar) != 0) {
          // Character routines get `ref` as owner, so e's values are lent to these two slots of it
          // for the draw and then put back, leaving the referenced event's own look unchanged.
          const int32_t s146 = PSlot(ref, pslot::kColor3D), s130 = PSlot(ref, pslot::kDrawCharMBdiv);
          SetPSlot(ref, pslot::kColor3D, PSlot(e, pslot::kColor3D));
          SetPSlot(ref, pslot::kDrawCharMBdiv, PSlot(e, pslot::kDrawCharMBdiv));
          DrawAllOf(ref, e, false);
          SetPSlot(ref, pslot::kColor3D, s146);
          SetPSlot(ref, pslot::kDrawCharMBdiv, s130);
        }
      } else {
        DrawAllOf(ref, e, true);
      }
    }
  } else {
    if (method == 12 || method == 13) {
      const int32_t data = PSlot(e, pslot::kScriptOrPathEvent);
      const int32_t want = method == 12 ? ev::kScript : ev::kPath;
      // Checked before the scratch event is prepared, so no particle runs with data of the wrong
      // kind.
      if (data < 0 || data >= EventCount || ev::Kind(data) != want) {
        EventDefinitionError(e, kWhatEvent, method == 12 ? kMsgScript : kMsgPath);
        SetViewportClip();  // the event's own clip must not outlive it
        return;
      }
      PrepareScratch(e);
    }
    WorkTarget work;
    // Order matters: redirect the target, lock, update, unlock, then blit the work object back.
    if (IsWorkObjectStyle(style)) work.Begin();
    const bool character = IsCharacterStyle(style);
    bool locked = false;
    // A character style with no drawing event, or a failed lock, leaves out the update as well, so
    // the particles stay frozen until drawing is possible.
    if (character ? PSlot(e, pslot::kDrawChar) != 0 : (locked = LockTarget())) UpdateParticles(e);
    if (locked) kaDraw::UnlockScreen();
    work.Finish();
  }
  SetViewportClip();
  AddDrawStat(e, start);
}

// Shows the particles without emitting, moving, ageing or drifting them, and without the work
// object. A reference event still has to be active to draw.
void DrawParticleEventNoEmit(int32_t e) {
  if (e < 0 || e >= EventCount) return;
  const int32_t method = PSlot(e, pslot::kMoveMethod);
  const int32_t ref = ParticleSource(e);
  if (!IsParticleEvent(ref) || PSlot(ref, pslot::kLiveCount) == 0) return;
  if (DrawFrameSkipped(e)) return;
  ComputeOrigin(e);
  FillDrawTable();
  const int64_t start = host::CycleCounter();
  ApplyClip(e);
  if (method == 11) {
    if (ev::Status(e) == ev::kActive) DrawAllOf(ref, e, false);
  } else {
    DrawAllOf(e, e, false);
  }
  SetViewportClip();
  AddDrawStat(e, start);
}

// ---- Value curves ----

namespace {

constexpr double kPi = 3.14159265358979323846;

struct CurveInput {
  double a = 0, life = 0;
};

// A missing array or particle gives age 0 and life 0, which Wave can handle.
CurveInput AgeAndLife(int32_t owner, int32_t index) {
  ParticleArray* arr = ParticleArrayOf(owner);
  const uint8_t* p = arr ? arr->Particle(index) : nullptr;
  if (!p) return {};
  return {double(ev::LoadI32(p, particle::kAge)), double(ev::LoadI32(p, particle::kLife))};
}

// g of the wave rows 1 to 6 (row 0 and others: 1 / unchanged, decided by callers).
double Wave(int32_t row, double k, const CurveInput& in) {
  // k is the number of cycles per 60 frames: with k at 1, age 30 gives tau 0.5, where row 1 peaks
  // at 1.
  const double tau = k * in.a / 60.0;
  // Tied to life instead of time: with k at 1 the sine rises and falls once over the whole life. A
  // life of 0 would divide by zero, so it counts as 0.
  const double s = in.life != 0.0 ? std::sin(kPi * k * in.a / in.life) : 0.0;
  switch (row) {
    case 1: return (1.0 - std::cos(2 * kPi * tau)) / 2.0;
    // Swings between 0.5 and 1, so the value never fades out fully.
    case 2: return 0.75 - 0.25 * std::cos(2 * kPi * tau);
    // Climbs from 0 towards 1 without reaching it: k 1 at age 60 gives about 0.8. Row 4 is its
    // mirror image.
    case 3: return std::atan(kPi * tau) / (kPi / 2);
    case 4: return 1.0 - std::atan(kPi * tau) / (kPi / 2);
    case 5: return std::fabs(s);
    case 6: return 1.0 - std::fabs(s);
    default: return 1.0;
  }
}

}  // namespace

// Writes the blend of event c for one particle, using the settings of d. Row 0 applies the plain
// life fade; a row outside 0 to 6 leaves dBlend untouched.
void ParticleCurveInt(int32_t c, int32_t owner, int32_t index, int32_t d) {
  const int32_t row = PSlot(d, pslot::kBlendWave);
  if (row < 0 || row > 6) return;
  const CurveInput in = AgeAndLife(owner, index);
  // Blend 200 to 100 over 100 frames has a step of 1, so age 50 gives 150 before the wave is
  // applied.
  const double v = PSlot(d, pslot::kBlend1) - in.a * PSlotF(d, pslot::kBlendLifeStep);
  ev::SetI32(c, CR::dBlend.offset, TruncToInt32(Wave(row, PSlot(d, pslot::kBlendWaveSpeed) * 0.01, in) * v));
}

// Sets the size of event c for one particle. Rows 0 to 4 scale both axes through dZoom, 5 to 8 put
// the wave on the width alone, 9 to 12 on the height alone, and 13 and 14 follow the life.
void ParticleCurveFloat(int32_t c, int32_t owner, int32_t index, int32_t d) {
  const int32_t row = PSlot(d, pslot::kZoomWave);
  if (row < 0 || row > 14) return;
  const CurveInput in = AgeAndLife(owner, index);
  const double k = PSlot(d, pslot::kZoomWaveSpeed) * 0.01;
  const double z = PSlot(d, pslot::kZoom1) - in.a * PSlotF(d, pslot::kZoomLifeStep);
  const double w = I(c, CR::CellWidth.offset), h = I(c, CR::CellHeight.offset);
  if (row == 0) {
    ev::SetF32(c, CR::dZoom.offset, static_cast<float>(z));
  } else if (row <= 4) {
    ev::SetF32(c, CR::dZoom.offset, static_cast<float>(Wave(row, k, in) * z));
  } else if (row <= 8) {
    // Row 5 maps to wave 1. Zoom is a percentage, so a cell 40 wide at zoom 150 with a wave value
    // of 0.5 becomes 30.
    ev::SetF32(c, CR::dSXsize.offset, static_cast<float>(Wave(row - 4, k, in) * w * z * 0.01));
    ev::SetF32(c, CR::dSYsize.offset, static_cast<float>(h * z * 0.01));
    ev::SetF32(c, CR::dZoom.offset, 99999.0f);
  } else if (row <= 12) {
    ev::SetF32(c, CR::dSXsize.offset, static_cast<float>(w * z * 0.01));
    ev::SetF32(c, CR::dSYsize.offset, static_cast<float>(Wave(row - 8, k, in) * h * z * 0.01));
    ev::SetF32(c, CR::dZoom.offset, 99999.0f);
  } else {
    // Rows 5 and 6 already mean width waves here, so the life-based waves 5 and 6 are reached
    // through 13 and 14.
    ev::SetF32(c, CR::dZoom.offset, static_cast<float>(Wave(row == 13 ? 5 : 6, k, in) * z));
  }
}

// ---- Wiring ----

void PlayParticleSound(int32_t object) {
  // The volume is applied before playback starts, so the sound does not begin at an old level.
  kaSound::ApplyMasterVolume(object, -2);
  kaSound::Play(object, -1);
}

