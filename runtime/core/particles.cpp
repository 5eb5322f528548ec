#include "runtime/core/particles.h"

#include <algorithm>
#include <cmath>

#include "formats/char_record.h"
#include "host/core/clock.h"
#include "host/core/random.h"
#include "runtime/core/event_runtime.h"
#include "runtime/core/events.h"
#include "runtime/core/particle_draw.h"
#include "runtime/core/particle_move.h"
#include "runtime/core/path.h"
#include "runtime/core/platform_ops.h"
#include "runtime/core/scene_tables.h"
#include "runtime/core/state.h"
#include "runtime/platform/blits.h"
#include "runtime/platform/image_objects.h"
#include "runtime/platform/primitives.h"
#include "runtime/platform/screen.h"
#include "runtime/platform/sound.h"
#include "runtime/script/angles.h"
#include "runtime/script/script_types.h"

namespace CR = formats::CharRecord;
using script::TruncToInt32;

namespace {
int64_t trailPointsInUse = 0;
int32_t emitterDepth = 0;
bool IsParticleKind(int32_t kind) { return kind == ev::kParticle || kind == ev::kParticleNoEmit; }

constexpr const char* kWhatEvent = "パーティクル描画イベント";
constexpr const char* kWhatEmission = "パーティクル描画イベント 生成時の初期情報";
constexpr const char* kMsgSound = "範囲外のサウンドIDが指定されています。";
constexpr const char* kMsgScript = "スクリプトデータを指定してください。";
constexpr const char* kMsgPath = "パスデータを指定してください。";

int32_t I(int32_t id, int32_t off) { return ev::I32(id, off); }
float F(int32_t id, int32_t off) { return ev::F32(id, off); }

// Integer division that gives 0 for a zero divisor (a trail of no points).
int32_t DivOrZero(int32_t a, int32_t b) { return b == 0 ? 0 : static_cast<int32_t>(int64_t{a} / b); }
float FDivOrZero(double a, double b) { return b == 0.0 ? 0.0f : static_cast<float>(a / b); }

bool IsCharacterStyle(int32_t style) { return style >= 16 && style <= 19; }
bool IsWorkObjectStyle(int32_t style) { return style >= 20 && style <= 29; }

int32_t HitClip(int32_t n) { return kaDraw::State.clipRect[n]; }

struct DepthGuard {
  DepthGuard() { ++emitterDepth; }
  ~DepthGuard() { --emitterDepth; }
};

void ShiftTrail(ParticleArray& a, int32_t i) {
  auto& t = a.trails[static_cast<size_t>(i)];
  for (int32_t k = a.history - 1; k >= 1; --k) {
    t[static_cast<size_t>(k) * 2] = t[static_cast<size_t>(k - 1) * 2];
    t[static_cast<size_t>(k) * 2 + 1] = t[static_cast<size_t>(k - 1) * 2 + 1];
  }
}

void FillDrawTable() {
  if (FrameSkipFlag) InitParticleDrawFuncNone();
  else if (Use32BitColor) InitParticleDrawFunc32();
  else InitParticleDrawFunc16();
}

void CallDraw(int32_t owner, int32_t index, int32_t style) {
  const int32_t m = PSlot(style, 44);
  if (m < 0 || m >= kParticleDrawMethods || !ParticleDrawFunc[static_cast<size_t>(m)]) return;
  ParticleDrawFunc[static_cast<size_t>(m)](owner, index, style);
}

void CallMove(int32_t id, int32_t index) {
  const int32_t m = PSlot(id, 43);
  if (m < 0 || m >= kParticleMoveMethods || !ParticleMoveFunc[static_cast<size_t>(m)]) return;
  ParticleMoveFunc[static_cast<size_t>(m)](id, index);
}

// Origin of the frame (slots 54, 55), from the origin event when there is one.
void ComputeOrigin(int32_t e) {
  const int32_t o = PSlot(e, 45);
  float x, y;
  if (o > 0 && ev::Valid(o)) {
    if (PSlot(e, 73) != 0) {
      x = static_cast<float>(PSlot(e, 136) + ScreenOffsetX) - F(o, CR::cXnpos.offset);
      y = static_cast<float>(PSlot(e, 137) + ScreenOffsetY) - F(o, CR::cYnpos.offset);
    } else {
      x = static_cast<float>(I(o, CR::cCentX.offset) + PSlot(e, 136) + ScreenOffsetX) + F(o, CR::dXdwpos.offset);
      y = static_cast<float>(I(o, CR::cCentY.offset) + PSlot(e, 137) + ScreenOffsetY) + F(o, CR::dYdwpos.offset);
    }
  } else {
    x = static_cast<float>(PSlot(e, 136) + ScreenOffsetX);
    y = static_cast<float>(PSlot(e, 137) + ScreenOffsetY);
  }
  SetPSlotF(e, 54, x);
  SetPSlotF(e, 55, y);
}

bool DrawFrameSkipped(int32_t e) {
  const int32_t frames = PSlot(e, 50);
  if (frames == 1) return HalfFrameFlag == 0;
  if (frames != 0) return HalfFrameFlag != 0;
  return false;
}

void ApplyClip(int32_t e) {
  if (PSlot(e, 79) == 0) return;
  SetClipRect(PSlot(e, 85) + PSlot(e, 136), PSlot(e, 86) + PSlot(e, 137), PSlot(e, 87) + PSlot(e, 136),
              PSlot(e, 88) + PSlot(e, 137));
}

bool LockTarget() { return (Use32BitColor ? kaDraw::LockScreen32() : kaDraw::LockScreen16()) != 0; }

// The work-object span of the additive styles: a copy of the screen takes
// the target's place until Finish puts it back with one blit.
struct WorkTarget {
  host::Surface* saved = nullptr;
  bool active = false;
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
  const int32_t method = PSlot(style, 44);
  const bool character = IsCharacterStyle(method);
  if (character && PSlot(style, 62) == 0) return;
  WorkTarget work;
  if (useWorkObject && IsWorkObjectStyle(method)) work.Begin();
  const bool locked = !character && LockTarget();
  if (character || locked) {
    ParticleArray* a = ParticleArrayOf(owner);
    const int32_t n = a ? a->count : 0;
    for (int32_t i = 0; i < n; ++i) {
      a = ParticleArrayOf(owner);
      if (!a || i >= a->count) break;
      if (ev::LoadI32(a->Particle(i), particle::kAge) != 0) CallDraw(owner, i, style);
    }
  }
  if (locked) kaDraw::UnlockScreen();
  work.Finish();
}

void AddDrawStat(int32_t e, int64_t start) {
  const int32_t m = PSlot(e, 44);
  if (m < 0 || m >= kParticleDrawMethods) return;
  DrawStat& s = ParticleDrawStats[static_cast<size_t>(m)];
  s.ticks += static_cast<uint64_t>(host::QueryPerformanceCounter() - start);
  s.count += 1;
}

// The scratch event that runs a particle's script or path (move methods 12, 13).
void PrepareScratch(int32_t e) {
  const int32_t s = EventCount;
  if (!ev::Valid(s)) return;
  ev::SetI32(s, CR::cActEvt.offset, e);
  const int32_t c = PSlot(e, 62);
  if (IsCharacterStyle(PSlot(e, 44))) {
    ev::SetI32(s, CR::cHitRan.offset, I(c, CR::cHitRan.offset));
    const int32_t cx = I(c, CR::cCentX.offset), cy = I(c, CR::cCentY.offset);
    ev::SetI32(s, CR::cHitX1.offset, I(c, CR::cHitX1.offset) - cx);
    ev::SetI32(s, CR::cHitY1.offset, I(c, CR::cHitY1.offset) - cy);
    ev::SetI32(s, CR::cHitX2.offset, I(c, CR::cHitX2.offset) - cx);
    ev::SetI32(s, CR::cHitY2.offset, I(c, CR::cHitY2.offset) - cy);
  } else {
    ev::SetI32(s, CR::cHitRan.offset, 1);
    ev::SetI32(s, CR::cHitX1.offset, -1);
    ev::SetI32(s, CR::cHitY1.offset, -1);
    ev::SetI32(s, CR::cHitX2.offset, 1);
    ev::SetI32(s, CR::cHitY2.offset, 1);
  }
  ev::SetI32(s, CR::ScriptEvent.offset, PSlot(e, 91));
  ev::SetI32(s, CR::cParent.offset, PSlot(e, 45));
  uint8_t* b = ev::Block(s);
  std::fill(b + 328, b + 584, uint8_t{0});  // b0..b63
  std::fill(b + 232, b + 280, uint8_t{0});  // f0..f11
  std::fill(b + 840, b + 968, uint8_t{0});  // l0..l31
  std::fill(b + 584, b + 840, uint8_t{0});  // i0..i63
}

// One frame of the update loop over the event's own particles.
void UpdateParticles(int32_t e) {
  const int32_t method = PSlot(e, 43);
  const bool scratch = method == 12 || method == 13;
  const int32_t scroll = PSlot(e, 110);
  const float cx = (scroll == 1 || scroll == 2) ? PSlotF(e, 118) - PSlotF(e, 54) : 0.0f;
  const float cy = (scroll == 1 || scroll == 3) ? PSlotF(e, 119) - PSlotF(e, 55) : 0.0f;
  const int32_t skipFirst = PSlot(e, 147);
  const bool drawFirst = PSlot(e, 129) != 0;
  ParticleArray* a = ParticleArrayOf(e);
  if (!a || a->count <= 0) return;
  const int32_t n = a->count;
  int32_t i = PSlot(e, 117);
  if (i < 0 || i >= n) i = 0;
  for (int32_t visited = 0; visited < n; ++visited, i = (i + 1 == n) ? 0 : i + 1) {
    // A script run by a particle can free or rebuild the arrays: look again.
    a = ParticleArrayOf(e);
    if (!a || a->count != n) return;
    uint8_t* p = a->Particle(i);
    if (ev::LoadI32(p, particle::kAge) == 0) continue;
    ShiftTrail(*a, i);
    float* t0 = a->Trail(i, 0);
    if (scratch && ev::Valid(EventCount)) {
      const int32_t s = EventCount;
      ev::SetF32(s, CR::cXpos.offset, t0[0]);
      ev::SetF32(s, CR::cYpos.offset, t0[1]);
      ev::SetF32(s, CR::cXlsadd.offset, ev::LoadF32(p, particle::kX) - (t0[0] + cx));
      ev::SetF32(s, CR::cYlsadd.offset, ev::LoadF32(p, particle::kY) - (t0[1] + cy));
    }
    t0[0] = ev::LoadF32(p, particle::kX);
    t0[1] = ev::LoadF32(p, particle::kY);
    if (drawFirst && ev::LoadI32(p, particle::kAge) != skipFirst) CallDraw(e, i, e);
    if (ev::LoadI32(p, particle::kAge) > 0) {
      CallMove(e, i);
      a = ParticleArrayOf(e);
      if (!a || a->count != n) return;
      p = a->Particle(i);
    }
    if (ev::LoadI32(p, particle::kAge) != 1) {
      ev::StoreF32(p, particle::kX, ev::LoadF32(p, particle::kX) + cx);
      ev::StoreF32(p, particle::kY, ev::LoadF32(p, particle::kY) + cy);
    }
    bool inside = true;
    if (PSlot(e, 103) == 1) {
      const int64_t m = PSlot(e, 104);
      const int64_t sx = TruncToInt32(ev::LoadF32(p, particle::kX) + PSlotF(e, 54));
      const int64_t sy = TruncToInt32(ev::LoadF32(p, particle::kY) + PSlotF(e, 55));
      inside = sx >= HitClip(0) - m && sx < HitClip(2) + m && sy >= HitClip(1) - m && sy < HitClip(3) + m;
    }
    if (inside) {
      if (!drawFirst && ev::LoadI32(p, particle::kAge) != skipFirst) CallDraw(e, i, e);
      if (PSlot(e, 133) > 0) {
        EmitAtParticle(e, i, PSlot(e, 133), PSlot(e, 134), PSlot(e, 135));
        a = ParticleArrayOf(e);
        if (!a || a->count != n) return;
        p = a->Particle(i);
      }
    } else if (ev::LoadI32(p, particle::kAge) > 0) {
      ev::StoreI32(p, particle::kAge, -1);
    }
    int32_t age = ev::LoadI32(p, particle::kAge) + 1;
    ev::StoreI32(p, particle::kAge, age);
    if (age > ev::LoadI32(p, particle::kLife)) {
      if (PSlot(e, 114) > 0) {
        EmitAtParticle(e, i, PSlot(e, 114), PSlot(e, 115), PSlot(e, 116));
        a = ParticleArrayOf(e);
        if (!a || a->count != n) return;
        p = a->Particle(i);
      }
      age = -(a->history - 1);
      ev::StoreI32(p, particle::kAge, age);
    }
    if (age == 0) SetPSlot(e, 49, PSlot(e, 49) - 1);
  }
}

}  // namespace

// ---- Arrays ----

void AllocParticleArray(int32_t id) {
  FreeParticleArray(id);
  if (id < 0 || id >= EventCount || !IsParticleKind(ev::Kind(id))) return;
  int32_t count = ev::I32(id, 4);
  int32_t history = ev::I32(id, 8);
  // Out-of-range settings give an empty array rather than a huge allocation.
  if (count < 0 || count > kMaxParticles) count = 0;
  if (history < 0 || history >= kMaxParticleHistory) history = 0;
  const int64_t points = int64_t{count} * (history + 1);
  if (points > kMaxTrailPoints || trailPointsInUse + points > kMaxTotalTrailPoints) count = 0;
  trailPointsInUse += int64_t{count} * (history + 1);
  ParticleArray a;
  a.count = count;
  a.history = history + 1;
  a.records.assign(static_cast<size_t>(count) * kParticleSize, 0);
  a.trails.assign(static_cast<size_t>(count), std::vector<float>(static_cast<size_t>(a.history) * 2, 0.0f));
  ParticleArrays.emplace(id, std::move(a));
}

void FreeParticleArray(int32_t id) {
  auto it = ParticleArrays.find(id);
  if (it == ParticleArrays.end()) return;
  trailPointsInUse -= int64_t{it->second.count} * it->second.history;
  ParticleArrays.erase(it);
}

void AllocParticleArrays() {
  for (int32_t id = 0; id < EventCount; ++id)
    if (IsParticleKind(ev::Kind(id))) AllocParticleArray(id);
}

void FreeParticleArrays() {
  ParticleArrays.clear();
  trailPointsInUse = 0;
}

ParticleArray* ParticleArrayOf(int32_t id) {
  auto it = ParticleArrays.find(id);
  return it == ParticleArrays.end() ? nullptr : &it->second;
}

// ---- Slots and angles ----

int32_t PSlot(int32_t id, int32_t n) { return n >= 0 && n < 256 ? ev::I32(id, 4 * n) : 0; }
float PSlotF(int32_t id, int32_t n) { return n >= 0 && n < 256 ? ev::F32(id, 4 * n) : 0.0f; }
void SetPSlot(int32_t id, int32_t n, int32_t v) {
  if (n >= 0 && n < 256) ev::SetI32(id, 4 * n, v);
}
void SetPSlotF(int32_t id, int32_t n, float v) {
  if (n >= 0 && n < 256) ev::SetF32(id, 4 * n, v);
}
bool IsParticleEvent(int32_t id) { return id >= 0 && id < EventCount && IsParticleKind(ev::Kind(id)); }

namespace particle {
double Sin(double angle) { return AngleSin(TruncToInt32(angle) & AngleMask); }
double NegCos(double angle) { return AngleNegCos(TruncToInt32(angle) & AngleMask); }
int32_t Angle(double dx, double dy) { return AngleAtan2(dx, dy); }
double Random() { return host::rand() / 32768.0; }
}  // namespace particle

// ---- Emitter ----

void DeriveParticleValues(int32_t e) {
  const int32_t len = PSlot(e, 2) + 1;
  const double lifeSpan = double(PSlot(e, 3)) + PSlot(e, 143);
  for (int c = 0; c < 3; ++c) {
    const int32_t diff = PSlot(e, 20 + c) - PSlot(e, 25 + c);
    SetPSlotF(e, 51 + c, static_cast<float>(DivOrZero(diff, len)));
    SetPSlotF(e, 59 + c, FDivOrZero(diff, lifeSpan));
  }
  SetPSlot(e, 95, DivOrZero(PSlot(e, 93) - PSlot(e, 94), len));
  SetPSlotF(e, 96, FDivOrZero(double(PSlot(e, 93)) - PSlot(e, 94), lifeSpan));
  SetPSlot(e, 123, DivOrZero(PSlot(e, 121) - PSlot(e, 122), len));
  SetPSlotF(e, 124, FDivOrZero(double(PSlot(e, 121)) - PSlot(e, 122), lifeSpan));
  const float dt = static_cast<float>(PSlot(e, 38) * 0.01);
  SetPSlotF(e, 56, dt);
  SetPSlotF(e, 145, static_cast<float>(dt * (double(PSlot(e, 144)) + 100) * 0.01));
  for (int k = 0; k < 4; ++k) SetPSlot(e, 85 + k, PSlot(e, 80 + k));
  SetPSlot(e, 117, 0);
  SetPSlot(e, 84, 1);
}

void DeriveReferenceValues(int32_t e) {
  const int32_t r = PSlot(e, 78);
  const int32_t len = PSlot(r, 2) + 1;
  const double lifeSpan = double(PSlot(r, 3)) + PSlot(r, 143);
  for (int c = 0; c < 3; ++c) {
    const int32_t diff = PSlot(e, 20 + c) - PSlot(e, 25 + c);
    SetPSlotF(e, 51 + c, static_cast<float>(DivOrZero(diff, len)));
    SetPSlotF(e, 59 + c, FDivOrZero(diff, lifeSpan));
  }
  SetPSlot(e, 95, DivOrZero(PSlot(e, 93) - PSlot(e, 94), len));
  SetPSlotF(e, 96, FDivOrZero(double(PSlot(e, 93)) - PSlot(e, 94), lifeSpan));
  for (int k = 0; k < 4; ++k) SetPSlot(e, 85 + k, PSlot(e, 80 + k));
  SetPSlot(e, 84, 1);
}

void StepParticleEmitter(int32_t e) {
  if (e < 0 || e >= EventCount || emitterDepth >= kMaxEmitterDepth) return;
  DepthGuard guard;
  if (PSlot(e, 84) == 0) DeriveParticleValues(e);

  int32_t base;
  const int32_t target = PSlot(e, 109);
  if (target > 0) {
    const double dx = I(target, CR::cCentX.offset) + double(F(target, CR::cXnpos.offset)) - PSlot(e, 6);
    const double dy = I(target, CR::cCentY.offset) + double(F(target, CR::cYnpos.offset)) - PSlot(e, 7);
    base = particle::Angle(dx, dy);
  } else {
    base = PSlot(e, 12);
  }
  const int32_t perStep = PSlot(e, 4);
  const bool dirPer = PSlot(e, 72) != 0, posPer = PSlot(e, 68) != 0;
  int32_t d = base;
  if (dirPer && PSlot(e, 101)) d -= TruncToInt32(0.5 * (double(perStep) - 1) * PSlot(e, 71));
  int32_t savedPos = PSlot(e, 66);
  if (posPer && PSlot(e, 102)) SetPSlot(e, 66, PSlot(e, 66) - TruncToInt32(0.5 * (double(perStep) - 1) * PSlot(e, 67)));
  const int32_t savedSpeed = PSlot(e, 15);
  SetPSlot(e, 12, d + (PSlot(e, 108) && dirPer ? PSlot(e, 71) : 0));

  int32_t emitted = 0;
  ParticleArray* a = ParticleArrayOf(e);
  const int32_t n = a ? std::min(a->count, PSlot(e, 1)) : 0;
  if (n >= 1) {
    int32_t idx = PSlot(e, 117);
    if (idx < 0 || idx >= n) idx = 0;
    for (int32_t examined = 0; examined < n && emitted < perStep; ++examined) {
      a = ParticleArrayOf(e);
      if (!a || a->count < n) break;
      if (ev::LoadI32(a->Particle(idx), particle::kAge) == 0) {
        EmitterGeometry(e, idx);
        if (dirPer) SetPSlot(e, 12, PSlot(e, 12) + PSlot(e, 71));
        if (posPer) SetPSlot(e, 66, PSlot(e, 66) + PSlot(e, 67));
        SetPSlot(e, 15, PSlot(e, 15) + PSlot(e, 107));
        SetPSlot(e, 49, PSlot(e, 49) + 1);
        SetPSlot(e, 131, std::max(PSlot(e, 131), PSlot(e, 49)));
        ++emitted;
      }
      idx = idx + 1 >= n ? 0 : idx + 1;
      SetPSlot(e, 117, idx);
    }
  }

  if (!dirPer) SetPSlot(e, 12, PSlot(e, 12) + PSlot(e, 71));
  else if (PSlot(e, 101)) SetPSlot(e, 12, base);
  if (!posPer) SetPSlot(e, 66, PSlot(e, 66) + PSlot(e, 67));
  else if (PSlot(e, 102)) SetPSlot(e, 66, savedPos);
  if (PSlot(e, 107) != 0) SetPSlot(e, 15, savedSpeed);

  const int32_t sound = PSlot(e, 142);
  if (sound != 0 && emitted > 0 && Platform.soundAvailable && Platform.soundAvailable()) {
    if (sound < 1 || sound > static_cast<int32_t>(SoundTable.size())) {
      EventDefinitionError(e, kWhatEmission, kMsgSound);
      return;
    }
    if (ParticlePlatform.playSound) ParticlePlatform.playSound(SoundTable[static_cast<size_t>(sound - 1)]);
  }
  if (PSlot(e, 48)) ev::SetStatus(e, ev::kSleep);
}

void EmitterGeometry(int32_t e, int32_t i) {
  using namespace particle;
  if (!ParticleArrayOf(e) || !ParticleArrayOf(e)->Particle(i)) return;
  SetPSlot(e, 12, PSlot(e, 12) & AngleMask);
  SetPSlot(e, 66, PSlot(e, 66) & AngleMask);
  int32_t life = PSlot(e, 3);
  if (PSlot(e, 143) > 0) life += host::rand() % (PSlot(e, 143) + 1);

  const double dt = PSlotF(e, 56), dty = PSlotF(e, 145);
  float x0, y0;
  if (PSlot(e, 63)) {
    const double rho = PSlot(e, 64) ? Random() * (double(PSlot(e, 64)) - PSlot(e, 65)) + PSlot(e, 65) : PSlot(e, 65);
    const int32_t ang = PSlot(e, 69) ? TruncToInt32(Random() * PSlot(e, 69) - PSlot(e, 70) + PSlot(e, 66)) & AngleMask
                                     : PSlot(e, 66);
    x0 = static_cast<float>(Sin(ang) * rho * dt + PSlot(e, 6));
    y0 = static_cast<float>(PSlot(e, 7) + NegCos(ang) * rho * dty);
  } else {
    x0 = static_cast<float>(PSlot(e, 8) ? Random() * PSlot(e, 8) - PSlot(e, 9) + PSlot(e, 6) : PSlot(e, 6));
    y0 = static_cast<float>(PSlot(e, 10) ? Random() * PSlot(e, 10) - PSlot(e, 11) + PSlot(e, 7) : PSlot(e, 7));
  }
  int32_t dir = PSlot(e, 13) ? TruncToInt32(Random() * PSlot(e, 13) - PSlot(e, 14) + PSlot(e, 12)) & AngleMask
                             : PSlot(e, 12);
  if (PSlot(e, 90)) dir = (dir + Angle(double(PSlot(e, 6)) - x0, double(PSlot(e, 7)) - y0)) & AngleMask;
  const double speed = (PSlot(e, 16) ? Random() * PSlot(e, 16) - PSlot(e, 17) + PSlot(e, 15) : PSlot(e, 15)) * 0.01;

  ParticleArray* a = ParticleArrayOf(e);
  uint8_t* p = a->Particle(i);
  ev::StoreI32(p, kLife, life);
  ev::StoreF32(p, kX0, x0);
  ev::StoreF32(p, kY0, y0);
  ev::StoreF32(p, kX, x0);
  ev::StoreF32(p, kY, y0);
  ev::StoreF32(p, kDirection, static_cast<float>(dir));
  ev::StoreF32(p, kSpeed, static_cast<float>(speed));
  ev::StoreF32(p, kVx, static_cast<float>(Sin(dir) * speed * dt));
  ev::StoreF32(p, kVy, static_cast<float>(NegCos(dir) * speed * dty));
  float w = 1.0f, h = 1.0f;
  if (IsCharacterStyle(PSlot(e, 44))) {
    const int32_t c = PSlot(e, 62);
    w = static_cast<float>(I(c, CR::CellWidth.offset));
    h = static_cast<float>(I(c, CR::CellHeight.offset));
  }
  ev::StoreF32(p, kWidth, w);
  ev::StoreF32(p, kHeight, h);
  for (int32_t k = 0; k < a->history; ++k) {
    float* t = a->Trail(i, k);
    t[0] = x0;
    t[1] = y0;
  }
  const int32_t f = PSlot(e, 111);
  if (f > 0 && IsParticleEvent(f)) {
    // Only particle events can emit; another kind named here is left alone.
    SetPSlot(f, 6, TruncToInt32(x0));
    SetPSlot(f, 7, TruncToInt32(y0));
    SetPSlot(f, 4, PSlot(e, 112));
    if (PSlot(e, 113) & 1) SetPSlot(f, 12, dir);
    if (PSlot(e, 113) & 2) SetPSlot(f, 15, TruncToInt32(speed * 100));
    StepParticleEmitter(f);
  }
  a = ParticleArrayOf(e);
  if (a && a->Particle(i)) ev::StoreI32(a->Particle(i), kAge, 1);
}

void EmitAtParticle(int32_t e, int32_t i, int32_t t, int32_t count, int32_t flags) {
  if (!IsParticleEvent(t)) return;
  ParticleArray* a = ParticleArrayOf(e);
  if (!a || !a->Particle(i)) return;
  const uint8_t* p = a->Particle(i);
  const float x = ev::LoadF32(p, particle::kX), y = ev::LoadF32(p, particle::kY);
  const float* t0 = a->Trail(i, 0);
  const double dx = double(x) - t0[0], dy = double(y) - t0[1];
  SetPSlot(t, 6, TruncToInt32(x));
  SetPSlot(t, 7, TruncToInt32(y));
  SetPSlot(t, 4, count);
  if (flags & 1) SetPSlot(t, 12, particle::Angle(dx, dy));
  if (flags & 2) SetPSlot(t, 15, PSlot(e, 43) == 13 ? PSlot(e, 15) : TruncToInt32(std::sqrt(dx * dx + dy * dy) * 100));
  StepParticleEmitter(t);
}

// ---- Kind routines ----

void DrawParticleEvent(int32_t e) {
  if (e < 0 || e >= EventCount) return;
  const int32_t method = PSlot(e, 43);
  int32_t ref = e;
  if (method == 11) {
    if (PSlot(e, 84) == 0) DeriveReferenceValues(e);
    ref = PSlot(e, 78);
  } else if (ev::Status(e) == ev::kActive) {
    SetPSlot(e, 47, PSlot(e, 47) + 1);
    if (PSlot(e, 47) > PSlot(e, 5)) {
      SetPSlot(e, 47, 0);
      StepParticleEmitter(e);
    }
  }
  if (DrawFrameSkipped(e)) return;
  SetPSlotF(e, 118, PSlotF(e, 54));
  SetPSlotF(e, 119, PSlotF(e, 55));
  ComputeOrigin(e);
  SetPSlot(e, 57, PSlot(e, 57) - TruncToInt32(PSlot(e, 35) - particle::Random() * PSlot(e, 34)));
  SetPSlot(e, 58, PSlot(e, 58) - TruncToInt32(PSlot(e, 37) - particle::Random() * PSlot(e, 36)));
  for (int axis = 0; axis < 2; ++axis) {
    const int32_t limit = PSlot(e, 97 + axis), range = PSlot(e, 34 + 2 * axis);
    const int32_t v = PSlot(e, 57 + axis);
    if (limit != 0 && std::abs(int64_t{v}) > limit) SetPSlot(e, 57 + axis, v >= 0 ? limit - range : range - limit);
  }
  if (!IsParticleEvent(ref) || PSlot(ref, 49) == 0) return;

  FillDrawTable();
  const int64_t start = host::QueryPerformanceCounter();
  ApplyClip(e);
  if (Use3D) {
    MinFilterState = PSlot(e, 99) ? 2 : 1;
    MagFilterState = PSlot(e, 100) ? 2 : 1;
    if (Platform.setTextureFilter) Platform.setTextureFilter(MinFilterState, MagFilterState);
  }
  const int32_t style = PSlot(e, 44);
  if (method == 11) {
    if (ev::Status(e) == ev::kActive) {
      if (IsCharacterStyle(style)) {
        if (PSlot(e, 62) != 0) {
          const int32_t s146 = PSlot(ref, 146), s130 = PSlot(ref, 130);
          SetPSlot(ref, 146, PSlot(e, 146));
          SetPSlot(ref, 130, PSlot(e, 130));
          DrawAllOf(ref, e, false);
          SetPSlot(ref, 146, s146);
          SetPSlot(ref, 130, s130);
        }
      } else {
        DrawAllOf(ref, e, true);
      }
    }
  } else {
    if (method == 12 || method == 13) {
      const int32_t data = PSlot(e, 91);
      const int32_t want = method == 12 ? ev::kScript : ev::kPath;
      if (data < 0 || data >= EventCount || ev::Kind(data) != want) {
        EventDefinitionError(e, kWhatEvent, method == 12 ? kMsgScript : kMsgPath);
        SetViewportClip();  // the event's own clip must not outlive it
        return;
      }
      PrepareScratch(e);
    }
    WorkTarget work;
    if (IsWorkObjectStyle(style)) work.Begin();
    const bool character = IsCharacterStyle(style);
    bool locked = false;
    if (character ? PSlot(e, 62) != 0 : (locked = LockTarget())) UpdateParticles(e);
    if (locked) kaDraw::UnlockScreen();
    work.Finish();
  }
  SetViewportClip();
  AddDrawStat(e, start);
}

void DrawParticleEventNoEmit(int32_t e) {
  if (e < 0 || e >= EventCount) return;
  const int32_t method = PSlot(e, 43);
  int32_t ref = e;
  if (method == 11) {
    if (PSlot(e, 84) == 0) DeriveReferenceValues(e);
    ref = PSlot(e, 78);
  }
  if (!IsParticleEvent(ref) || PSlot(ref, 49) == 0) return;
  if (DrawFrameSkipped(e)) return;
  ComputeOrigin(e);
  FillDrawTable();
  const int64_t start = host::QueryPerformanceCounter();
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

CurveInput AgeAndLife(int32_t owner, int32_t index) {
  ParticleArray* arr = ParticleArrayOf(owner);
  const uint8_t* p = arr ? arr->Particle(index) : nullptr;
  if (!p) return {};
  return {double(ev::LoadI32(p, particle::kAge)), double(ev::LoadI32(p, particle::kLife))};
}

// g of the wave rows 1 to 6 (row 0 and others: 1 / unchanged, decided by callers).
double Wave(int32_t row, double k, const CurveInput& in) {
  const double tau = k * in.a / 60.0;
  const double s = in.life != 0.0 ? std::sin(kPi * k * in.a / in.life) : 0.0;
  switch (row) {
    case 1: return (1.0 - std::cos(2 * kPi * tau)) / 2.0;
    case 2: return 0.75 - 0.25 * std::cos(2 * kPi * tau);
    case 3: return std::atan(kPi * tau) / (kPi / 2);
    case 4: return 1.0 - std::atan(kPi * tau) / (kPi / 2);
    case 5: return std::fabs(s);
    case 6: return 1.0 - std::fabs(s);
    default: return 1.0;
  }
}

}  // namespace

void ParticleCurveInt(int32_t c, int32_t owner, int32_t index, int32_t d) {
  const int32_t row = PSlot(d, 138);
  if (row < 0 || row > 6) return;
  const CurveInput in = AgeAndLife(owner, index);
  const double v = PSlot(d, 93) - in.a * PSlotF(d, 96);
  ev::SetI32(c, CR::dBlend.offset, TruncToInt32(Wave(row, PSlot(d, 139) * 0.01, in) * v));
}

void ParticleCurveFloat(int32_t c, int32_t owner, int32_t index, int32_t d) {
  const int32_t row = PSlot(d, 140);
  if (row < 0 || row > 14) return;
  const CurveInput in = AgeAndLife(owner, index);
  const double k = PSlot(d, 141) * 0.01;
  const double z = PSlot(d, 121) - in.a * PSlotF(d, 124);
  const double w = I(c, CR::CellWidth.offset), h = I(c, CR::CellHeight.offset);
  if (row == 0) {
    ev::SetF32(c, CR::dZoom.offset, static_cast<float>(z));
  } else if (row <= 4) {
    ev::SetF32(c, CR::dZoom.offset, static_cast<float>(Wave(row, k, in) * z));
  } else if (row <= 8) {
    ev::SetF32(c, CR::dSXsize.offset, static_cast<float>(Wave(row - 4, k, in) * w * z * 0.01));
    ev::SetF32(c, CR::dSYsize.offset, static_cast<float>(h * z * 0.01));
    ev::SetF32(c, CR::dZoom.offset, 99999.0f);
  } else if (row <= 12) {
    ev::SetF32(c, CR::dSXsize.offset, static_cast<float>(w * z * 0.01));
    ev::SetF32(c, CR::dSYsize.offset, static_cast<float>(Wave(row - 8, k, in) * h * z * 0.01));
    ev::SetF32(c, CR::dZoom.offset, 99999.0f);
  } else {
    ev::SetF32(c, CR::dZoom.offset, static_cast<float>(Wave(row == 13 ? 5 : 6, k, in) * z));
  }
}

// ---- Wiring ----

void InstallParticles() {
  Motion.fillParticleTables = [](bool color32) {
    InitParticleMoveFunc();
    if (color32) InitParticleDrawFunc32();
    else InitParticleDrawFunc16();
  };
  Motion.drawParticleEvent = &DrawParticleEvent;
  Motion.drawParticleEventNoEmit = &DrawParticleEventNoEmit;
  PathParticleStep = &StepParticleEmitter;
  ParticlePlatform.playSound = [](int32_t object) {
    kaSound::ApplyMasterVolume(object, -2);
    kaSound::Play(object, -1);
  };
}
