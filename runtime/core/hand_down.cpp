// The engine's routines that the layers below it call, handed down before
// main runs. The runtime's library asks the linker to keep this file
// (velk_engine_hands_down, runtime/core/CMakeLists.txt), so every program
// and test that links the engine has them in place from its first line.
#include "runtime/core/animation.h"
#include "runtime/core/engine_life.h"
#include "runtime/core/event_runtime.h"
#include "runtime/core/particles.h"
#include "runtime/core/path.h"
#include "runtime/core/save_file.h"
#include "runtime/platform/engine_hooks.h"
#include "runtime/script/engine_calls.h"

extern "C" {
// The symbol the link asks for, which brings this file into every program.
extern const char velk_engine_hands_down;
const char velk_engine_hands_down = 1;
}

namespace {

struct HandDown {
  HandDown() {
    EngineHooks.shutdownEngine = &ShutdownEngine;
    EngineHooks.relaunch = &Relaunch;

    EngineCalls.movePath = &MovePath;
    EngineCalls.stepAnimation = &StepAnimation;
    EngineCalls.setAnimationCellRect = &SetAnimationCellRect;
    EngineCalls.stepParticleEmitter = &StepParticleEmitter;
    EngineCalls.setViewportClip = &SetViewportClip;
    EngineCalls.setClipRect = &SetClipRect;
    EngineCalls.saveSlotName = &SaveSlotName;
  }
};
const HandDown handDown;

}  // namespace
