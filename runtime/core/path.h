#pragma once
// Path interpreter: moves an event one frame along the movement path
// (a kind-3 event) named in its block.

#include <cstdint>

#include "runtime/core/particles.h"

// What a path point does when the event reaches it (stored by the path editor).
enum PathAction : int16_t {
  kPathEnd = 0,       // ends the point list
  kPathMove = 1,
  kPathAdd = 2,       // value: target speed x 100
  kPathDec = 3,       // value: target speed x 100
  kPathSpeed = 4,     // value: speed x 100
  kPathWait = 5,      // value: frames
  kPathWarp = 6,      // value: point index
  kPathRepeat = 7,    // value: point index
  kPathStop = 8,
  kPathKill = 9,      // value: event ID, 0 = the moving event
  kPathSleep = 10,    // value: event ID, 0 = the moving event
  kPathActive = 11,   // value: event ID, 0 = the moving event
  kPathParticle = 12, // value: particle event ID
  kPathSpline = 13,   // value: divisions per segment; negative passes the point at once
  kPathScript = 14,   // value: script event ID
};

// Moves event `id` one frame along its path, rotated by `angle` (radians) and
// scaled by (scaleX, scaleY) about the path's origin; at most ten point
// arrivals per call. Events without a path, or whose path has ended, stay put.
void MovePath(int32_t id, double angle, double scaleX, double scaleY);

// One emission step of a particle event (the PARTICLE action), after the path
// set its emission point: a seam whose default is the particle system's
// StepParticleEmitter; the path tests record the steps there and put the
// default back.
inline void (*PathParticleStep)(int32_t particleEventId) = &StepParticleEmitter;
