#pragma once
// The procedure of the runtime's window: geometry, mouse state, painting,
// activation, closing, the debug and system keys and the preview receiver.

#include <cstddef>
#include <cstdint>

namespace host {
struct Window;
}

extern int32_t ClientOriginX;
extern int32_t ClientOriginY;
extern int32_t GameMouseX;           // game pixels (sMse_X)
extern int32_t GameMouseY;
extern int32_t MouseLeftDown;        // from button down to button up
extern int32_t MouseRightDown;
extern int32_t MouseLeftClick;       // set during a tick, cleared after it
extern int32_t MouseRightClick;
extern int32_t MouseLeftDouble;
extern int32_t MouseRightDouble;

// Kinds of preview message.
inline constexpr uint32_t kPreviewSceneJump = 100000;
inline constexpr uint32_t kPreviewEventUpdate = 101000;
inline constexpr uint32_t kPreviewClose = 199999;
inline constexpr uint32_t kPreviewEventUpdateSize = 1040;

intptr_t WindowProc(host::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
void OnKeyDown(uintptr_t vk);
// The preview receiver; true when the message was obeyed.
bool HandlePreviewMessage(uint32_t kind, const void* data, size_t size);

// Services the procedure calls outside this file; tests replace them.
struct WindowProcOps {
  bool (*altHeld)() = nullptr;                 // Alt is down
  void (*desktopSize)(int32_t* w, int32_t* h) = nullptr;
  void (*onActivate)(int32_t active) = nullptr;  // the input layer
  void (*readCursor)(int32_t flag) = nullptr;
  void (*relaunch)(int32_t mode, int32_t color) = nullptr;  // the engine's Relaunch
  void (*endRun)() = nullptr;                                 // ShutdownEngine, then the screen's end
  // Playback completions, filled by the sound layer: a successful MCI notice
  // (MIDI and CD looping or closing) and the media-event message of the
  // music slots (rewind or stop each finished graph).
  void (*mciNotifySuccessful)() = nullptr;
  void (*musicSlotEvents)() = nullptr;
};

inline constexpr uint32_t kMusicSlotEventMessage = 0x8001;
inline constexpr uintptr_t kMciNotifySuccessful = 1;
extern WindowProcOps WindowServices;
