// A scene of particle events on a small headless screen, for the particle tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/core/random.h"
#include "runcore_helpers.h"
#include "runtime/core/event_runtime.h"
#include "runtime/core/particle_draw.h"
#include "runtime/core/particle_move.h"
#include "runtime/core/particles.h"
#include "runtime/script/angles.h"
#include "tests/runtime/platform/screen_fixture.h"

namespace particle_test {

using namespace runcore;

inline constexpr int32_t kW = 64, kH = 48;

class ParticleScene : public velk_test::ScreenFixture {
 protected:
  // depth 0: no screen (emitter and movement only).
  void StartScene(int32_t events, int32_t depth = 32) {
    ResetRuntime();
    ParticlePlatform = ParticlePlatformOps{};
    if (depth != 0) {
      kaDraw::test::ResetScreen();  // a test may start several scenes
      host::test::ResetDisplay();
      ASSERT_EQ(Start(kW, kH, depth), 1);
      // Start-up's last progress line is still on the back buffer.
      kaDraw::BackBuffer()->Blt(nullptr, nullptr, nullptr, host::kBltColorFill | host::kBltWait, 0);
      Use32BitColor = depth == 32 ? 1 : 0;
    }
    GameWidth = kW;
    GameHeight = kH;
    SetAngleSteps(256);
    InitAngleTables();
    host::srand(1);
    ev::Allocate(events);
    SceneEventHeader = SceneHeader{events, events, 0, 0, events, 0};
    SceneViewport = SceneRect{0, 0, kW, kH, 0, 0, 0, 0};
    InitParticleMoveFunc();
    depth == 16 ? InitParticleDrawFunc16() : InitParticleDrawFunc32();
    SetViewportClip();
  }
  void TearDown() override {
    ResetRuntime();
    ParticlePlatform = ParticlePlatformOps{};
    kaDraw::DrawWorkObjectSlot = 0;
    velk_test::ScreenFixture::TearDown();
  }

  // A particle event: `count` particles, trail of history points, life frames,
  // one per step, delta time 1.0, dot style, move method `move`.
  void Emitter(int32_t id, int32_t count, int32_t history, int32_t life, int32_t move = 1, int32_t style = 1,
               int32_t kind = ev::kParticle) {
    ev::SetKind(id, kind);
    ev::SetStatus(id, ev::kActive);
    SetPSlot(id, pslot::kCount, count);
    SetPSlot(id, pslot::kHistoryMinus1, history - 1);
    SetPSlot(id, pslot::kLife, life);
    SetPSlot(id, pslot::kPerStep, 1);
    SetPSlot(id, pslot::kDeltaTime, 100);
    SetPSlot(id, pslot::kMoveMethod, move);
    SetPSlot(id, pslot::kDrawMethod, style);
    SetPSlot(id, pslot::kColor1R, 255);  // colour 1 white
    SetPSlot(id, pslot::kColor1G, 255);
    SetPSlot(id, pslot::kColor1B, 255);
  }
  // Arrays for every particle event, and the derived values of the first
  // emitter step, so events that never emit still have their delta times.
  void Alloc() {
    AllocParticleArrays();
    for (int32_t id = 0; id < EventCount; ++id)
      if (IsParticleEvent(id) && PSlot(id, pslot::kDerivedFlag) == 0 && PSlot(id, pslot::kMoveMethod) != 11) DeriveParticleValues(id);
  }

  uint8_t* P(int32_t id, int32_t i) { return ParticleArrayOf(id)->Particle(i); }
  int32_t Age(int32_t id, int32_t i) { return ev::LoadI32(P(id, i), particle::kAge); }
  int32_t Life(int32_t id, int32_t i) { return ev::LoadI32(P(id, i), particle::kLife); }
  float Fld(int32_t id, int32_t i, int32_t off) { return ev::LoadF32(P(id, i), off); }
  void SetFld(int32_t id, int32_t i, int32_t off, float v) { ev::StoreF32(P(id, i), off, v); }
  int32_t Live(int32_t id) { return PSlot(id, pslot::kLiveCount); }
  std::vector<int32_t> Ages(int32_t id) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < ParticleArrayOf(id)->count; ++i) out.push_back(Age(id, i));
    return out;
  }

  // A live particle placed by hand: age, position, velocity, trail points all at (x, y).
  void Place(int32_t id, int32_t i, int32_t age, float x, float y, float vx = 0, float vy = 0, int32_t life = 100) {
    uint8_t* p = P(id, i);
    if (ev::LoadI32(p, particle::kAge) == 0 && age != 0) AddPSlot(id, pslot::kLiveCount, 1);
    ev::StoreI32(p, particle::kAge, age);
    ev::StoreI32(p, particle::kLife, life);
    ev::StoreF32(p, particle::kX, x);
    ev::StoreF32(p, particle::kY, y);
    ev::StoreF32(p, particle::kX0, x);
    ev::StoreF32(p, particle::kY0, y);
    ev::StoreF32(p, particle::kVx, vx);
    ev::StoreF32(p, particle::kVy, vy);
    ev::StoreF32(p, particle::kWidth, 1.0f);
    ev::StoreF32(p, particle::kHeight, 1.0f);
    ParticleArray* a = ParticleArrayOf(id);
    for (int32_t k = 0; k < a->history; ++k) {
      a->Trail(i, k)[0] = x;
      a->Trail(i, k)[1] = y;
    }
  }

  // Screen pixels.
  static host::Surface& Back() { return *kaDraw::BackBuffer(); }
  void ClearBack() { Back().Blt(nullptr, nullptr, nullptr, host::kBltColorFill, 0); }
  uint32_t At(int x, int y) const { return Back().GetRaw(x, y); }
  int CountLit() const {
    int n = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) n += Back().GetRaw(x, y) != 0;
    return n;
  }
  bool Is32() const { return Use32BitColor != 0; }
  // Screen value of a 0x00BBGGRR colour.
  uint32_t Raw(uint32_t r, uint32_t g, uint32_t b) const {
    if (Is32()) return (r << 16) | (g << 8) | b;
    return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
  }
};

}  // namespace particle_test
