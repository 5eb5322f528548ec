#pragma once
// The platform seam: the services of this layer that the engine's and the
// script machine's tests replace with fakes that record calls or inject
// failures. Every entry starts as the runtime's own service (the
// platform_default routines below), so nothing needs filling at start-up; a
// test that swaps an entry puts the defaults back with
// `Platform = PlatformOps{}`. Everything else is called directly.

#include <cstdint>
#include <string>


namespace platform_default {
int32_t LoadObject(const std::string& pathSjis, int32_t kind);
int32_t CreateObject(int32_t width, int32_t height, int32_t kind);
void FreeObject(int32_t slot);
void Present();
int32_t LoadTexture(const std::string& pathSjis, int32_t* alpha);
void SetClipRect(int32_t l, int32_t t, int32_t r, int32_t b);
void SetTextureFilter(int32_t min, int32_t mag);
bool BeginScene3D();
bool SoundAvailable();
int32_t LoadSound(const std::string& pathSjis, int32_t mix);
void FreeSound(int32_t object);
int32_t LoadOgg(const std::string& pathSjis, int32_t* stream);
void FreeOggStream(int32_t stream);
int32_t OpenMusicSlot(const std::string& pathSjis);
void CloseMusicSlot(int32_t slot);
bool TuneLibraryLoaded();
void DrawDebugText(int32_t x, int32_t y, const std::string& text);
void SetWindowTitle(const std::string& titleSjis);
const int32_t* InputAssignRecords();
void EndScreen();
}  // namespace platform_default

struct PlatformOps {
  // Image objects: load (stored path, kind 1 system / 2 default memory) -> slot, 0 = failed.
  int32_t (*loadObject)(const std::string& pathSjis, int32_t kind) = &platform_default::LoadObject;
  int32_t (*createObject)(int32_t width, int32_t height, int32_t kind) = &platform_default::CreateObject;
  void (*freeObject)(int32_t slot) = &platform_default::FreeObject;
  void (*present)() = &platform_default::Present;
  // Textures: (stored path, out alpha flag) -> texture slot, 0 = failed.
  int32_t (*loadTexture)(const std::string& pathSjis, int32_t* alpha) = &platform_default::LoadTexture;
  // Drawing clip (exclusive right and bottom).
  void (*setClipRect)(int32_t l, int32_t t, int32_t r, int32_t b) = &platform_default::SetClipRect;
  // Direct3D texture filters (1 point, 2 linear) and the first tick's probe.
  void (*setTextureFilter)(int32_t min, int32_t mag) = &platform_default::SetTextureFilter;
  bool (*beginScene3D)() = &platform_default::BeginScene3D;
  // Sound: load (stored path, mix count) -> object or -1; available = a device exists.
  bool (*soundAvailable)() = &platform_default::SoundAvailable;
  int32_t (*loadSound)(const std::string& pathSjis, int32_t mix) = &platform_default::LoadSound;
  void (*freeSound)(int32_t object) = &platform_default::FreeSound;
  // Ogg music objects: (stored path, out stream handle) -> sound object.
  int32_t (*loadOgg)(const std::string& pathSjis, int32_t* stream) = &platform_default::LoadOgg;
  void (*freeOggStream)(int32_t stream) = &platform_default::FreeOggStream;
  // Music slots: open -> slot 0..127, or 128 when none is free.
  int32_t (*openMusicSlot)(const std::string& pathSjis) = &platform_default::OpenMusicSlot;
  void (*closeMusicSlot)(int32_t slot) = &platform_default::CloseMusicSlot;
  // Outside music library bound.
  bool (*tuneLibraryLoaded)() = &platform_default::TuneLibraryLoaded;
  // Debug text (the built-in font sheet) at a screen position.
  void (*drawDebugText)(int32_t x, int32_t y, const std::string& text) = &platform_default::DrawDebugText;
  // Window title (Shift-JIS).
  void (*setWindowTitle)(const std::string& titleSjis) = &platform_default::SetWindowTitle;
  // The seven input assignment records (46 int32 each) for save files.
  const int32_t* (*inputAssignRecords)() = &platform_default::InputAssignRecords;
  // Ends the screen (after ShutdownEngine).
  void (*endScreen)() = &platform_default::EndScreen;
};

extern PlatformOps Platform;

// The outside music library (pxtone) is bound with all its entries: set by the
// engine's start-up when it binds the library and cleared when it lets it go;
// the default tuneLibraryLoaded reads it.
extern bool TuneLibraryBound;
