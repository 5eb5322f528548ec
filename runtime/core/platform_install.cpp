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
  // A file's end is found on the mixer's thread; the window procedure handles it on the main one.
  kaSound::detail::musicSlotEndNotice = [] {
    if (MainWindow) host::PostMessage(MainWindow, kMusicSlotEventMessage, 0, 0);
  };
  kaSound::MciNotifier = [](uint32_t code) {
    if (MainWindow) host::PostMessage(MainWindow, host::MM_MCINOTIFY, code, 0);
  };
}

}  // namespace

void InstallRuntimePlatform() {
  kaDraw::FindBitmapResource = &RuntimeBitmapResource;
  InstallRuntimeSound();
}

