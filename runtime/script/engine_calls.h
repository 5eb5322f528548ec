#pragma once
// The engine's routines the script commands call: paths, animation, particle
// emission, clipping, save-file names and file reads, the refresh mode. The
// engine (runtime/core) sits above the script machine and defines them; the
// commands reach it only through this list.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ---- Paths and animation ----
// Moves event `id` one frame along its path, rotated by `angle` (radians) and
// scaled by (scaleX, scaleY) about the path's origin; at most ten point
// arrivals per call. Events without a path, or whose path has ended, stay put.
void MovePath(int32_t id, double angle, double scaleX, double scaleY);
// One step forward on the 1024-byte block of a character. Returns 1 while
// the pattern goes on and 0 in the step in which it wrapped back to its first
// frame. A step whose animation event, pattern or cell grid is unusable leaves
// frame and rectangle as they are and returns 1.
int32_t StepAnimation(uint8_t* block);
// The source rectangle (992..1004) of frame `frame` from the cell grid:
// cells per row (196), cell size (200, 204) and the grid's Y origin (104).
// Does nothing when cells per row is below 1.
void SetAnimationCellRect(uint8_t* block, int32_t frame);

// ---- Particles ----
// One emission step of a particle event.
void StepParticleEmitter(int32_t id);

// ---- Drawing clip ----
// The clip of the scene's screen rectangle.
void SetViewportClip();
void SetClipRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// ---- Save files ----
// The stored name of save slot n: the n-th save-name row of the scene, else
// "save<n>.dat".
std::string SaveSlotName(int32_t slot);
// True when a stored save name stays inside the game folder.
bool SaveNameIsSafe(const std::string& storedName);
// Reads a whole file at a host path; false when it cannot be opened or is
// larger than maxBytes.
bool ReadWholeFile(const std::string& hostPath, std::vector<uint8_t>& out, size_t maxBytes);
// The host path of a stored path relative to the current folder.
std::string StoredToHostPath(const std::string& storedPath);

// ---- Screen ----
// kaDraw::SetRefreshMode, and the runtime's VsyncMode follows it.
void SetRefreshModeSynced(int32_t mode);
