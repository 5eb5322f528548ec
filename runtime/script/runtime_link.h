// What the script machine reads and writes of the game runtime and the platform layer.
//
// The runtime's own state (runtime/core/runtime_globals.h, events.h) and its service tables (Platform,
// Motion) are used directly. What neither holds yet is reached through `script::Link`, pointers
// and hooks that the runtime and the platform layer fill at start-up; a null entry reads as 0
// and ignores writes, so nothing is faked and no state is copied between the two sides.
#pragma once

#include <cstdint>

#include "runtime/core/events.h"
#include "runtime/core/runtime_globals.h"

namespace script {

struct RuntimeLink {
  // Mouse (game-screen pixels and per-frame flags).
  int32_t* mouseX = nullptr;
  int32_t* mouseY = nullptr;
  int32_t* mouseLeftClick = nullptr;    // went down since the previous tick
  int32_t* mouseRightClick = nullptr;
  int32_t* mouseLeftHeld = nullptr;     // down when the frame started
  int32_t* mouseRightHeld = nullptr;
  int32_t* mouseLeftDouble = nullptr;
  int32_t* mouseRightDouble = nullptr;
  int32_t* cursorClipped = nullptr;
  // Moves the system cursor to client-area pixel (x, y) and, with the DirectInput-style mouse
  // in use, places its position there too. Unset: kaSystem::SetCursorToClient.
  void (*warpCursor)(int32_t x, int32_t y) = nullptr;
  void (*clipCursorToWindow)() = nullptr;     // sets *cursorClipped to 1
  void (*releaseCursorClip)() = nullptr;      // clears *cursorClipped

  // Game inputs.
  int32_t* gameKeys = nullptr;           // 9 held flags: up, right, down, left, space, lshift, z, x, c
  int32_t* holdCounters = nullptr;       // 9 InputHoldCounters in the same order
  // 7 InputAssignRecords of 46 int32 (record 1 = joystick 1). Unset: Platform.inputAssignRecords.
  const int32_t* joyRecords = nullptr;

  // Frame and display state not in runtime/core/runtime_globals.h yet.
  float* fps = nullptr;                  // measured frames per second
  int32_t* windowModeRequest = nullptr;  // RequestedWindowMode: 0 none, else a window-mode number
  int32_t* colorRequest = nullptr;       // RequestedColor: 0 none, 1 16-bit, 2 32-bit
  void (*setRefreshMode)(int32_t mode) = nullptr;  // kaDraw::SetRefreshMode
};

extern RuntimeLink Link;

// WindowMode numbers as the runtime keeps them.
constexpr int32_t kWindowModeFull = 1;
constexpr int32_t kWindowModeWindow = 2;

}  // namespace script
