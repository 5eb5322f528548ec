#pragma once
// The procedure of the runtime's window: geometry, mouse state, painting,
// activation, closing, the debug and system keys and the preview receiver.

#include <cstddef>
#include <cstdint>

#include "formats/preview_message.h"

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
inline constexpr uint32_t kPreviewSceneJump = formats::PreviewSceneJump;
inline constexpr uint32_t kPreviewEventUpdate = formats::PreviewEventUpdate;
inline constexpr uint32_t kPreviewClose = formats::PreviewClose;
inline constexpr uint32_t kPreviewEventUpdateSize = formats::PreviewEventUpdatePayload::kSize;

intptr_t WindowProc(host::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
void OnKeyDown(uintptr_t vk);
// The preview receiver; true when the message was obeyed.
bool HandlePreviewMessage(uint32_t kind, const void* data, size_t size);

// Services the procedure calls outside this file, a seam for the window
// procedure tests, which record the calls. Every entry starts as the
// runtime's own service (the window_default routines); a test that swaps
// entries puts the defaults back when it is done.
namespace window_default {
bool AltHeld();
void DesktopSize(int32_t* w, int32_t* h);
void OnActivate(int32_t active);
void ReadCursor(int32_t flag);
void Relaunch(int32_t mode, int32_t color);
void EndRun();
void MciNotifySuccessful();
void MusicSlotEvents();
}  // namespace window_default

struct WindowProcOps {
  bool (*altHeld)() = &window_default::AltHeld;  // Alt is down
  void (*desktopSize)(int32_t* w, int32_t* h) = &window_default::DesktopSize;
  void (*onActivate)(int32_t active) = &window_default::OnActivate;  // the input layer
  void (*readCursor)(int32_t flag) = &window_default::ReadCursor;
  void (*relaunch)(int32_t mode, int32_t color) = &window_default::Relaunch;  // the engine's Relaunch
  void (*endRun)() = &window_default::EndRun;  // ShutdownEngine, then the screen's end
  // Playback completions of the sound layer: a successful MCI notice (MIDI
  // and CD looping or closing) and the media-event message of the music
  // slots (rewind or stop each finished graph).
  void (*mciNotifySuccessful)() = &window_default::MciNotifySuccessful;
  void (*musicSlotEvents)() = &window_default::MusicSlotEvents;
};

inline constexpr uint32_t kMusicSlotEventMessage = 0x8001;
inline constexpr uintptr_t kMciNotifySuccessful = 1;
extern WindowProcOps WindowServices;
