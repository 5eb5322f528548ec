#pragma once
// The engine's routines the platform layer calls back. The engine
// (runtime/core) sits above this layer and defines them; the platform layer
// reaches it only through this list.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/video/dib.h"

// The program's named bitmaps: "SYSFONT" (any case); nothing else.
std::optional<host::Dib> RuntimeBitmapResource(const std::string& nameSjis);

// Draws the system-font glyph 127 at (x, y), then each character of the text
// 8 pixels further right, from SysFontObject. Codes outside 32..127 draw
// nothing but still take their place. Empty text draws nothing.
void DrawDebugTextLine(int32_t x, int32_t y, std::string_view text);

// The outside music library (pxtone) was bound at start.
bool TuneLibraryLoaded();

// Releases the runtime's own resources; only the first call does the work.
void ShutdownEngine();

// Toggles the pause of every music-slot entry of the scene (not while
// loading or after shut-down).
void TogglePauseSceneMusic();

// The services the window procedure (runtime/core/window_proc.cpp) calls
// outside its file, a seam for the window procedure tests, which record the
// calls; the platform layer's own boxes ask for a relaunch or the end of the
// run through it too. Every entry starts as the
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

extern WindowProcOps WindowServices;

// The window messages the sound layer posts to the main window for the
// procedure: the music slots' media event and the MCI notice's success code.
inline constexpr uint32_t kMusicSlotEventMessage = 0x8001;
inline constexpr uintptr_t kMciNotifySuccessful = 1;
