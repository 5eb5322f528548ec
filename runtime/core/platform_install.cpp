#include "runtime/core/platform_install.h"

#include "runtime/core/engine_life.h"
#include "runtime/core/platform_ops.h"
#include "runtime/core/scene_loader.h"
#include "runtime/core/startup.h"
#include "runtime/core/runtime_globals.h"
#include "runtime/core/window_proc.h"
#include "host/window/window.h"
#include "runtime/core/sysfont.h"
#include "runtime/platform/blits.h"
#include "host/audio/sound_buffer.h"
#include "runtime/platform/image_objects.h"
#include "runtime/platform/input.h"
#include "runtime/platform/music_ogg.h"
#include "runtime/platform/music_slots.h"
#include "runtime/platform/present.h"
#include "runtime/platform/screen.h"
#include "runtime/platform/sound.h"
#include "runtime/platform/sound_cd_midi.h"

namespace {

// Sound objects, Ogg Vorbis music and music slots.
void InstallRuntimeSound() {
  kaSound::EffectVolume = &SoundVolume;
  kaSound::GlobalFocus = &NoStop;
  kaSound::MusicVolumeFactor = &MusicVolume;
  kaDraw::Hooks.initSound = [] {
    const int32_t r = kaSound::InitSound();
    kaSound::ResetObjectTable();
    return r;
  };
  kaDraw::Hooks.releaseSound = [] { kaSound::ReleaseSound(); };
  Platform.soundAvailable = [] { return kaSound::SoundAvailable != 0; };
  Platform.loadSound = [](const std::string& path, int32_t mix) { return kaSound::LoadObject(path, mix); };
  Platform.freeSound = [](int32_t object) { kaSound::FreeObject(object); };
  Platform.loadOgg = [](const std::string& path, int32_t* stream) { return kaSound::LoadObjectOgg(path, stream); };
  Platform.freeOggStream = [](int32_t stream) { kaSound::FreeOggStream(stream); };
  Platform.openMusicSlot = [](const std::string& path) { return kaSound::OpenMusicSlot(path); };
  Platform.setMusicSlotVolume = [](int32_t slot, int32_t v) { kaSound::SetMusicSlotVolume(slot, v); };
  Platform.closeMusicSlot = [](int32_t slot) { kaSound::CloseMusicSlot(slot); };
  Platform.togglePauseMusicSlot = [](int32_t slot) { kaSound::TogglePauseMusicSlot(slot); };
  // A file's end is found on the mixer's thread; the window procedure handles it on the main one.
  kaSound::detail::musicSlotEndNotice = [] {
    if (MainWindow) host::PostMessage(MainWindow, kMusicSlotEventMessage, 0, 0);
  };
  WindowServices.musicSlotEvents = [] { kaSound::ProcessMusicSlotEvents(); };
  kaDraw::Hooks.resetMidi = [] { kaSound::ResetMidiState(); };
  kaDraw::Hooks.resetCd = [] { kaSound::ResetCdState(); };
  kaSound::MciNotifier = [](uint32_t code) {
    if (MainWindow) host::PostMessage(MainWindow, host::MM_MCINOTIFY, code, 0);
  };
  WindowServices.mciNotifySuccessful = [] { kaSound::HandleMciNotify(host::MCI_NOTIFY_SUCCESSFUL); };
  // Activation: effects out of focus go quiet unless "-nostop", and the music slots pause or resume.
  kaSystem::detail::inputHooks.activationMusic = [](int32_t active) {
    host::SetAudioFocus(active != 0);
    TogglePauseSceneMusic();
  };
}

}  // namespace

void InstallRuntimePlatform() {
  kaDraw::FindBitmapResource = &RuntimeBitmapResource;
  kaDraw::Hooks.shutdownEngine = &ShutdownEngine;
  Platform.loadObject = [](const std::string& path, int32_t kind) { return kaDraw::LoadObject(path, kind); };
  Platform.createObject = [](int32_t w, int32_t h, int32_t kind) { return kaDraw::CreateObject(w, h, kind); };
  Platform.freeObject = [](int32_t slot) { kaDraw::FreeObject(slot); };
  Platform.fillScreen = [](int32_t) { kaDraw::FillScreen(); };
  Platform.present = [] { kaDraw::Present(); };
  Platform.setClipRect = [](int32_t l, int32_t t, int32_t r, int32_t b) { kaDraw::SetClip(l, t, r, b); };
  Platform.screenWidth = [] { return kaDraw::State.screenWidth; };
  Platform.screenHeight = [] { return kaDraw::State.screenHeight; };
  Platform.endScreen = [] { kaDraw::End(); };
  InstallRuntimeSound();
}

