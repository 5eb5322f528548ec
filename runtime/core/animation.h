#pragma once
// Animation step: moves an event's current frame within its current pattern
// of the animation-data event (kind 9) and sets the source rectangle to the
// frame's cell of the picture.

#include <cstdint>

#include "runtime/script/engine_calls.h"

// StepAnimation, one step forward: declared with the engine calls of the script
// machine (runtime/script/engine_calls.h).

// The reverse twin: one step backwards, wrapping from the pattern's first
// frame to its last (result 0 on the wrap).
int32_t StepAnimationBack(uint8_t* block);

// SetAnimationCellRect, the source rectangle of a frame: declared with the engine calls of the script
// machine (runtime/script/engine_calls.h).
