#pragma once
// Particle arrays of the particle events (kinds 15 and 16). A stored or sent
// block keeps 0 in slot 0; the arrays live here, keyed by event ID, and each
// particle's trail is its own buffer (the record's trail word stays 0). Also
// the checked slot accessors of a particle event's block.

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

namespace particle {
// The low 32 bits of v as int32 (sums of slots from data wrap, never overflow).
inline int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
}  // namespace particle
