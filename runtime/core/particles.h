#pragma once
// Particle arrays of the particle events (kinds 15 and 16). A stored or sent
// block keeps 0 in slot 0; the arrays live here, keyed by event ID, and each
// particle's trail is its own buffer (the record's trail word stays 0).

#include <cstdint>
#include <cstddef>
#include <map>
#include <vector>

inline constexpr int32_t kParticleSize = 56;
inline constexpr int32_t kParticleTrailWord = 52;
// Bounds on what a block may ask for; beyond them the event gets no particles.
inline constexpr int32_t kMaxParticles = 1 << 20;        // slot-1 count
inline constexpr int32_t kMaxParticleHistory = 1 << 16;  // slot-2 history
inline constexpr int64_t kMaxTrailPoints = int64_t{1} << 22;  // count * history per event
inline constexpr int64_t kMaxTotalTrailPoints = int64_t{1} << 24;  // over all events

struct ParticleArray {
  int32_t count = 0;
  int32_t history = 0;                 // trail points per particle (slot 2 + 1)
  std::vector<uint8_t> records;        // count * 56 bytes
  std::vector<std::vector<float>> trails;  // per particle: history pairs of x, y
  uint8_t* Particle(int32_t i) { return i >= 0 && i < count ? records.data() + static_cast<size_t>(i) * kParticleSize : nullptr; }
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
