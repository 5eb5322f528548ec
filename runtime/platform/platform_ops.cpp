/*
 * Supplies the default routines behind the Platform table. Each is a thin forwarder that gives a
 * drawing, sound, music, input or window service a plain function address with the signature its
 * table entry needs. Callers reach them through Platform, so replacing an entry redirects those
 * calls, while code that calls kaDraw or kaSound directly is unaffected.
 */
#include "runtime/platform/platform_ops.h"

#include "host/window/window.h"
#include "runtime/platform/d3d.h"
#include "runtime/platform/debug_text.h"
#include "runtime/platform/image_objects.h"
#include "runtime/platform/input.h"
#include "runtime/platform/music_ogg.h"
#include "runtime/platform/music_slots.h"
#include "runtime/platform/present.h"
#include "runtime/platform/screen.h"
#include "runtime/platform/sound.h"
#include "runtime/platform/texture.h"
#include "runtime/state/runtime_globals.h"

// The entries start as function addresses, which are constants, so the table is already filled
// when other files' static constructors run.
PlatformOps Platform;
bool TuneLibraryBound = false;

namespace platform_default {

int32_t LoadObject(const std::string& pathSjis, int32_t kind) { return kaDraw::LoadObject(pathSjis, kind); }
int32_t CreateObject(int32_t width, int32_t height, int32_t kind) { return kaDraw::CreateObject(width, height, kind); }
void FreeObject(int32_t slot) { kaDraw::FreeObject(slot); }
void Present() { kaDraw::Present(); }
int32_t LoadTexture(const std::string& pathSjis, int32_t* alpha) { return ka4D::LoadTextureWithMask(pathSjis, alpha); }
void SetClipRect(int32_t l, int32_t t, int32_t r, int32_t b) { kaDraw::SetClip(l, t, r, b); }
void SetTextureFilter(int32_t min, int32_t mag) { ka4D::SetTextureFilter(min, mag); }
bool BeginScene3D() { return ka4D::BeginScene(); }
bool SoundAvailable() { return kaSound::SoundAvailable != 0; }
int32_t LoadSound(const std::string& pathSjis, int32_t mix) { return kaSound::LoadObject(pathSjis, mix); }
void FreeSound(int32_t object) { kaSound::FreeObject(object); }
int32_t LoadOgg(const std::string& pathSjis, int32_t* stream) { return kaSound::LoadObjectOgg(pathSjis, stream); }
void FreeOggStream(int32_t stream) { kaSound::FreeOggStream(stream); }
int32_t OpenMusicSlot(const std::string& pathSjis) { return kaSound::OpenMusicSlot(pathSjis); }
void CloseMusicSlot(int32_t slot) { kaSound::CloseMusicSlot(slot); }
bool TuneLibraryLoaded() { return TuneLibraryBound; }
void DrawDebugText(int32_t x, int32_t y, const std::string& text) { DrawDebugTextLine(x, y, text); }
void SetWindowTitle(const std::string& titleSjis) {
  // Without a main window the title is dropped, not kept for later.
  if (MainWindow) host::SetWindowText(MainWindow, titleSjis);
}
// Points at the live table, not a copy, so later changes show through it.
const int32_t* InputAssignRecords() { return &kaSystem::InputAssign[0][0]; }
void EndScreen() { kaDraw::End(); }

}  // namespace platform_default
