#pragma once
// Particle move methods: the 14 routines of ParticleMoveFunc (slot 43 of a
// particle event), the collision of a particle with the origin event's map
// and the velocity reflection it uses.

#include <cstdint>

// Fills ParticleMoveFunc (the engine does it once at start).
void InitParticleMoveFunc();

void ParticleMoveNone(int32_t id, int32_t index);
void ParticleMoveAdd(int32_t id, int32_t index);
void ParticleMoveGravity(int32_t id, int32_t index);
void ParticleMoveGravityMap(int32_t id, int32_t index);
void ParticleMoveVector(int32_t id, int32_t index);
void ParticleMoveNatural(int32_t id, int32_t index);
void ParticleMoveNaturalMap(int32_t id, int32_t index);
void ParticleMoveGatherY(int32_t id, int32_t index);
void ParticleMoveGatherX(int32_t id, int32_t index);
void ParticleMoveGatherCentre(int32_t id, int32_t index);
void ParticleMoveGatherVector(int32_t id, int32_t index);
void ParticleMoveScript(int32_t id, int32_t index);
void ParticleMovePath(int32_t id, int32_t index);

// Collides the particle (already moved from (oldX, oldY)) with the map of the
// origin drawing event (slot 73).
void ParticleMapCollision(int32_t id, int32_t index, float oldX, float oldY);

// v' = v - (1 + e)(v . n^) n^; outPos = pos + v' t. False (nothing written)
// when n is the zero vector.
bool ReflectVector(const float pos[2], const float vel[2], float e, float t, const float n[2], float outPos[2],
                   float outVel[2]);

// Zeroes the scratch event's block.
void ClearScratchBlock();
