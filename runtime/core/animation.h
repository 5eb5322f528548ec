#pragma once
// Animation step: moves an event's current frame within its current pattern
// of the animation-data event (kind 9) and sets the source rectangle to the
// frame's cell of the picture.

#include <cstdint>

// One step forward on the 1024-byte block of a character. Returns 1 while
// the pattern goes on and 0 in the step in which it wrapped back to its first
// frame. A step whose animation event, pattern or cell grid is unusable leaves
// frame and rectangle as they are and returns 1.
int32_t StepAnimation(uint8_t* block);

// The reverse twin: one step backwards, wrapping from the pattern's first
// frame to its last (result 0 on the wrap).
int32_t StepAnimationBack(uint8_t* block);

// The source rectangle (992..1004) of frame `frame` from the cell grid:
// cells per row (196), cell size (200, 204) and the grid's Y origin (104).
// Does nothing when cells per row is below 1.
void SetAnimationCellRect(uint8_t* block, int32_t frame);
