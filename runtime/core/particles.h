#pragma once
// Particle arrays of the particle events (kinds 15 and 16). A stored or sent
// block keeps 0 in slot 0; the arrays live here, keyed by event ID, and each
// particle's trail is its own buffer (the record's trail word stays 0).
//
// Also the particle system proper: the emitter, the two kind routines, the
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

inline constexpr int32_t kParticleSize = formats::ParticleRecord::kSize;
inline constexpr int32_t kParticleTrailWord = formats::ParticleRecord::kTrailWord;
// Bounds on what a block may ask for; beyond them the event gets no particles.
inline constexpr int32_t kMaxParticles = 1 << 20;                  // slot-1 count
inline constexpr int32_t kMaxParticleHistory = 1 << 16;            // slot-2 history
inline constexpr int64_t kMaxTrailPoints = int64_t{1} << 22;       // count * history per event
inline constexpr int64_t kMaxTotalTrailPoints = int64_t{1} << 24;  // over all events
// Emitters that name emitters (directly or through their particles) nest at
// most this deep; a deeper step is dropped.
inline constexpr int32_t kMaxEmitterDepth = 16;

// Fields of one 56-byte particle record (formats/save_file.h).
namespace particle {
using namespace formats::ParticleRecord;
}  // namespace particle

struct ParticleArray {
  int32_t count = 0;
  int32_t history = 0;                     // trail points per particle (slot 2 + 1)
  std::vector<uint8_t> records;            // count * 56 bytes
  std::vector<std::vector<float>> trails;  // per particle: history pairs of x, y
  uint8_t* Particle(int32_t i) {
    return i >= 0 && i < count ? records.data() + static_cast<size_t>(i) * kParticleSize : nullptr;
  }
  // Trail point k (0 newest) of particle i; null outside the array.
  float* Trail(int32_t i, int32_t k) {
    if (i < 0 || i >= count || k < 0 || k >= history) return nullptr;
    return trails[static_cast<size_t>(i)].data() + static_cast<size_t>(k) * 2;
  }
};

inline std::map<int32_t, ParticleArray> ParticleArrays;

// Allocates a fresh array (all particles free) for every event of kind 15 or 16.
void AllocParticleArrays();
// Frees every particle array and trail.
void FreeParticleArrays();
// The same for one event (used when the preview replaces an event).
void AllocParticleArray(int32_t id);
void FreeParticleArray(int32_t id);
ParticleArray* ParticleArrayOf(int32_t id);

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

// ---- Block slots ----
// Slot numbers of a particle block: the editor's settings and the working
// slots the runtime writes, both named in formats/blocks.h.
namespace pslot {
using namespace formats::ParticleDataBlock;
}  // namespace pslot

// Slot n of a particle event's block (0 for an ID outside the array).
int32_t PSlot(int32_t id, int32_t n);
float PSlotF(int32_t id, int32_t n);
void SetPSlot(int32_t id, int32_t n, int32_t v);
void SetPSlotF(int32_t id, int32_t n, float v);
// Slot n += delta, wrapping at 32 bits as the stored int32 does.
void AddPSlot(int32_t id, int32_t n, int64_t delta);
bool IsParticleEvent(int32_t id);

// ---- Emitter ----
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
// The low 32 bits of v as int32 (sums of slots from data wrap, never overflow).
inline int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
// sin and -cos of an angle in steps (truncated and masked), from the sine table.
double Sin(double angle);
double NegCos(double angle);
// atan2(dx, -dy) in steps, rounded half away from zero, wrapped non-negative.
int32_t Angle(double dx, double dy);
// A random fraction 0 <= r < 1 from the runtime's generator.
double Random();
}  // namespace particle
