#pragma once
// The engine's seam: the steps of the event runtime its tests watch or
// replace. Every entry starts as the engine's own routine; a test that swaps
// one puts the defaults back with `Motion = MotionOps{}`.

#include <cstdint>

#include "runtime/core/animation.h"
#include "runtime/core/frame_step.h"
#include "runtime/script/script_machine.h"

// The reset of position, path and pattern at an event's first frame, one
// animation step (0 when the pattern wrapped), the filling of the map draw
// table, one running frame and the script run of a particle's scratch event.
namespace motion_default {
void ResetEventMotion(int32_t id);
void FillMapDrawTable(int32_t use3d, int32_t direct3dSetting);
}  // namespace motion_default

struct MotionOps {
  void (*resetEventMotion)(int32_t id) = &motion_default::ResetEventMotion;
  int32_t (*stepAnimation)(uint8_t* block) = &StepAnimation;
  void (*fillMapDrawTable)(int32_t use3d, int32_t direct3dSetting) = &motion_default::FillMapDrawTable;
  void (*stepFrame)() = &StepFrame;
  void (*runScript)(int32_t id) = &RunScript;
};

extern MotionOps Motion;
