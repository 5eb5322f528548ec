#pragma once
// What the platform layer needs from the engine above it. The platform layer
// is its own library and cannot link to the engine's routines, so the engine
// hands them down: it fills EngineHooks before main runs
// (runtime/core/hand_down.cpp, linked into every program that links the
// engine). An entry used while nothing was handed down (a program of the
// platform layer alone) stops the program with a message naming the entry;
// such a program hands down its own entries first.

#include <cstdint>

// Reports an engine entry asked for before the engine handed it down, then
// aborts.
[[noreturn]] void MissingEngineEntry(const char* layer, const char* entry);

struct PlatformEngineHooks {
  // Releases the engine's resources; only the first call does the work.
  void (*shutdownEngine)() = [] { MissingEngineEntry("platform", "shutdownEngine"); };
  // Starts the program again in display mode `mode` and colour `color`, and
  // ends this run.
  void (*relaunch)(int32_t mode, int32_t color) = [](int32_t, int32_t) {
    MissingEngineEntry("platform", "relaunch");
  };
};

extern PlatformEngineHooks EngineHooks;

// The services the window procedure (runtime/core/window_proc.cpp) calls
// outside its file, a seam for the window procedure tests, which record the
// calls; the platform layer's own boxes ask for a relaunch or the end of the
// run through it too. Every entry starts as the runtime's own service (the
// window_default routines); a test that swaps entries puts the defaults back
// when it is done.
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
  void (*relaunch)(int32_t mode, int32_t color) = &window_default::Relaunch;  // the engine's relaunch
  void (*endRun)() = &window_default::EndRun;  // the engine's shut-down, then the screen's end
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
