#pragma once
// Path interpreter: moves an event one frame along the movement path
// (a kind-3 event) named in its block.

#include <cstdint>

#include "runtime/core/particles.h"
#include "runtime/script/engine_calls.h"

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

// MovePath, one frame along the path: declared with the engine calls of the script
// machine (runtime/script/engine_calls.h).

// One emission step of a particle event (the PARTICLE action), after the path
// set its emission point: a seam whose default is the particle system's
// StepParticleEmitter; the path tests record the steps there and put the
// default back.
inline void (*PathParticleStep)(int32_t particleEventId) = &StepParticleEmitter;
