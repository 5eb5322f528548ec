#pragma once
// The staged scene loader, carry-over between scenes and scene teardown.

#include <cstdint>

#include "runtime/platform/music_slots.h"

inline int32_t LoaderStage = 0;
inline int32_t rowsTotal = 0;
inline int32_t rowsDone = 0;
inline int32_t nextRow = 0;

// Runs the current stage: 0 while the load goes on, 1 when the scene is
// loaded (LoaderStage back at 0), -1 when it failed.
int32_t LoadSceneStep();
// Frees the current scene; safe with nothing loaded.
void TeardownScene();
void CaptureCarryOver();
void RestoreCarryOver();
// Frees the scene list read at start-up.
void FreeSceneList();
// Drops the carry-over buffers (shut-down).
void FreeCarryOver();
// Writes the draw statistics lines to "REPORT.TXT".
void ReportDrawStats();
