#pragma once
// The particle system: the arrays and slots of runtime/state/particle_arrays.h
// brought to life: the emitter, the two kind routines, the
// particle-to-particle emission and the value curves of the character styles.
// Routines that work on one emitter take its event ID; every ID that
// comes from a block is checked before use.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "formats/blocks.h"
#include "formats/save_file.h"
#include "runtime/state/particle_arrays.h"

// Emitters that name emitters (directly or through their particles) nest at
// most this deep; a deeper step is dropped.
inline constexpr int32_t kMaxEmitterDepth = 16;

// ---- Tables ----
using ParticleMoveRoutine = void (*)(int32_t id, int32_t index);
// (owner event whose array holds the particle, particle index, event whose settings draw it)
using ParticleDrawRoutine = void (*)(int32_t owner, int32_t index, int32_t style);
inline constexpr int32_t kParticleMoveMethods = 14;
inline constexpr int32_t kParticleDrawMethods = 30;
inline std::array<ParticleMoveRoutine, kParticleMoveMethods> ParticleMoveFunc{};
inline std::array<ParticleDrawRoutine, kParticleDrawMethods> ParticleDrawFunc{};

// The emission sound, a seam for the particle tests, which count the sounds:
// it starts as the runtime's own (master volume applied, then played once);
// a test that swaps it assigns `ParticlePlatform = ParticlePlatformOps{}`
// when it is done.
void PlayParticleSound(int32_t soundObject);
struct ParticlePlatformOps {
  void (*playSound)(int32_t soundObject) = &PlayParticleSound;
};
inline ParticlePlatformOps ParticlePlatform;

// ---- Emitter ----
// One emission step of a particle event.
void StepParticleEmitter(int32_t id);
void EmitterGeometry(int32_t id, int32_t index);
void EmitAtParticle(int32_t id, int32_t index, int32_t target, int32_t count, int32_t flags);
// The derived values of the first emitter step (slot 84), in the emitter's
// own form and in the form of the position-reference method.
void DeriveParticleValues(int32_t id);
void DeriveReferenceValues(int32_t id);

// ---- Kind routines ----
void DrawParticleEvent(int32_t id);
void DrawParticleEventNoEmit(int32_t id);

// ---- Value curves of the character styles ----
void ParticleCurveInt(int32_t character, int32_t owner, int32_t index, int32_t style);
void ParticleCurveFloat(int32_t character, int32_t owner, int32_t index, int32_t style);

// Angle helpers shared by the particle files.
namespace particle {
// sin and -cos of an angle in steps (truncated and masked), from the sine table.
double Sin(double angle);
double NegCos(double angle);
// atan2(dx, -dy) in steps, rounded half away from zero, wrapped non-negative.
int32_t Angle(double dx, double dy);
// A random fraction 0 <= r < 1 from the runtime's generator.
double Random();
}  // namespace particle
