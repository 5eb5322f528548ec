/*
 * Keeps the particle and trail buffers of particle events in a map keyed by event ID, sized from
 * slots 1 and 2 of the event's block. Allocation and release both adjust one running total of
 * trail points, which caps the memory used over the whole scene. The slot accessors check the slot
 * number here and leave the ID check to ev.
 */
#include "runtime/state/particle_arrays.h"

#include "runtime/state/events.h"

namespace {
int64_t trailPointsInUse = 0;
bool IsParticleKind(int32_t kind) { return kind == ev::kParticle || kind == ev::kParticleNoEmit; }
}  // namespace

// ---- Arrays ----

void AllocParticleArray(int32_t id) {
  // Must come first: emplace leaves an existing entry alone, and the old array's points have to
  // leave the total before the new ones are tested against it.
  FreeParticleArray(id);
  if (id < 0 || id >= EventCount || !IsParticleKind(ev::Kind(id))) return;
  int32_t count = ev::I32(id, 4);
  int32_t history = ev::I32(id, 8);
  // Out-of-range settings give an empty array rather than a huge allocation.
  if (count < 0 || count > kMaxParticles) count = 0;
  if (history < 0 || history >= kMaxParticleHistory) history = 0;
  const int64_t points = int64_t{count} * (history + 1);
  // With history 65535 each particle has 65536 points, so 64 particles reach 4194304 exactly and
  // pass, while 65 give an empty array.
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

// ---- Slots ----

void AddPSlot(int32_t id, int32_t n, int64_t delta) { SetPSlot(id, n, particle::Wrap32(int64_t{PSlot(id, n)} + delta)); }

namespace {
bool IsSlot(int32_t n) { return n >= 0 && n < formats::ParticleDataBlock::kSlots; }
int32_t SlotAt(int32_t n) { return int32_t(formats::ParticleDataBlock::SlotOffset(uint32_t(n))); }
}  // namespace
int32_t PSlot(int32_t id, int32_t n) { return IsSlot(n) ? ev::I32(id, SlotAt(n)) : 0; }
float PSlotF(int32_t id, int32_t n) { return IsSlot(n) ? ev::F32(id, SlotAt(n)) : 0.0f; }
void SetPSlot(int32_t id, int32_t n, int32_t v) {
  if (IsSlot(n)) ev::SetI32(id, SlotAt(n), v);
}
void SetPSlotF(int32_t id, int32_t n, float v) {
  if (IsSlot(n)) ev::SetF32(id, SlotAt(n), v);
}
// The strict bound leaves out the scratch record at EventCount, which ev::Valid accepts.
bool IsParticleEvent(int32_t id) { return id >= 0 && id < EventCount && IsParticleKind(ev::Kind(id)); }
