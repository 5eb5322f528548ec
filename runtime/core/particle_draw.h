#pragma once
// Particle draw styles: the 30 routines of ParticleDrawFunc (slot 44 of a
// particle event). Pixel and line styles draw into the locked target; the
// character styles draw the draw character (slot 62) through CharDrawFunc.

#include <cstdint>

void InitParticleDrawFuncNone();
void InitParticleDrawFunc32();
void InitParticleDrawFunc16();

// The character styles, shared by both depths (owner, particle index, style event).
void ParticleDrawCharacter(int32_t owner, int32_t index, int32_t style);
void ParticleDrawCharacterTrail(int32_t owner, int32_t index, int32_t style);
void ParticleDrawCharacterAnim(int32_t owner, int32_t index, int32_t style);
void ParticleDrawCharacterTrailAnim(int32_t owner, int32_t index, int32_t style);
