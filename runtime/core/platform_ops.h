#pragma once
// What the runtime core calls of the platform layer and of the parts built
// elsewhere (paths, animation, particles, the script machine's extras). The
// owners fill these at start-up; an empty entry means the service does not
// exist: nothing is loaded or drawn for it and nothing pretends it was.

#include <cstdint>
#include <string>

#include "runtime/core/animation.h"
#include "runtime/core/frame_step.h"
#include "runtime/script/script_machine.h"

struct PlatformOps {
  // Image objects: load (stored path, kind 1 system / 2 default memory) -> slot, 0 = failed.
  int32_t (*loadObject)(const std::string& pathSjis, int32_t kind) = nullptr;
  int32_t (*createObject)(int32_t width, int32_t height, int32_t kind) = nullptr;
  void (*freeObject)(int32_t slot) = nullptr;
  void (*fillScreen)(int32_t color) = nullptr;
  void (*present)() = nullptr;
  // Textures: (stored path, out alpha flag) -> texture slot, 0 = failed.
  int32_t (*loadTexture)(const std::string& pathSjis, int32_t* alpha) = nullptr;
  void (*releasePrimitive)(int32_t handle) = nullptr;
  int32_t (*createFullScreenFlat)() = nullptr;  // -1 when none
  // Drawing clip (exclusive right and bottom) and the screen size it is cut to.
  void (*setClipRect)(int32_t l, int32_t t, int32_t r, int32_t b) = nullptr;
  int32_t (*screenWidth)() = nullptr;
  int32_t (*screenHeight)() = nullptr;
  // Direct3D viewport and texture filters (1 point, 2 linear).
  void (*setViewport3D)(int32_t x, int32_t y, int32_t w, int32_t h) = nullptr;
  void (*setTextureFilter)(int32_t min, int32_t mag) = nullptr;
  bool (*beginScene3D)() = nullptr;  // the first tick's probe
  void (*clear3D)() = nullptr;
  void (*endScene3D)() = nullptr;
  // Sound: load (stored path, mix count) -> object or -1; available = a device exists.
  bool (*soundAvailable)() = nullptr;
  int32_t (*loadSound)(const std::string& pathSjis, int32_t mix) = nullptr;
  void (*freeSound)(int32_t object) = nullptr;
  // Ogg music objects: (stored path, out stream handle) -> sound object.
  int32_t (*loadOgg)(const std::string& pathSjis, int32_t* stream) = nullptr;
  void (*freeOggStream)(int32_t stream) = nullptr;
  // Music slots: open -> slot 0..127, or 128 when none is free.
  int32_t (*openMusicSlot)(const std::string& pathSjis) = nullptr;
  void (*setMusicSlotVolume)(int32_t slot, int32_t hundredthsDb) = nullptr;
  void (*closeMusicSlot)(int32_t slot) = nullptr;
  void (*togglePauseMusicSlot)(int32_t slot) = nullptr;
  // Outside music library.
  bool (*tuneLibraryLoaded)() = nullptr;
  void (*tuneStop)() = nullptr;
  void (*tuneRelease)() = nullptr;
  void (*tuneShutdown)() = nullptr;
  // Debug text (the built-in font sheet) at a screen position.
  void (*drawDebugText)(int32_t x, int32_t y, const std::string& text) = nullptr;
  // Window title (Shift-JIS) and cursor placement at a client position.
  void (*setWindowTitle)(const std::string& titleSjis) = nullptr;
  void (*setCursorPos)(int32_t clientX, int32_t clientY) = nullptr;
  // Input state cleared at scene teardown (keys, assignment records).
  void (*clearInputState)() = nullptr;
  // Input assignment records: defaults at start, the seven records (46 int32 each) for save files.
  void (*resetInputAssignments)() = nullptr;
  const int32_t* (*inputAssignRecords)() = nullptr;
  // Reads input once per tick.
  void (*pollInput)() = nullptr;
  // End of every tick: the per-tick mouse button flags and the system cursor over the window.
  void (*endOfTick)() = nullptr;
  // Outside music library start: false with the library's error text.
  bool (*tuneReady)(std::string* error) = nullptr;
  // Ends the screen (after ShutdownEngine).
  void (*endScreen)() = nullptr;
};

// The steps the runtime core tests watch or replace: the reset of position,
// path and pattern at an event's first frame, one animation step (0 when the
// pattern wrapped), the filling of the map draw table, one running frame and
// the script run of a particle's scratch event. Every entry starts as the runtime's own routine; a test that
// swaps one puts the defaults back with `Motion = MotionOps{}`.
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

extern PlatformOps Platform;
extern MotionOps Motion;
