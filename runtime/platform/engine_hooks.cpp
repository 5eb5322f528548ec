/*
 * Defines the two tables of function pointers between the platform layer, the engine and the
 * window procedure, with the default services behind them. Relaunch and EndRun look up EngineHooks
 * when called, so entries handed down later still take effect.
 */
#include "runtime/platform/engine_hooks.h"

#include <cstdio>
#include <cstdlib>

#include "host/audio/mci.h"
#include "host/core/desktop.h"
#include "host/window/window.h"
#include "runtime/platform/input.h"
#include "runtime/platform/music_slots.h"
#include "runtime/platform/platform_ops.h"
#include "runtime/platform/sound_cd_midi.h"

void MissingEngineEntry(const char* layer, const char* entry) {
  std::fprintf(stderr, "The engine did not hand down the %s layer's entry %s, which was called.\n", layer, entry);
  std::abort();
}

PlatformEngineHooks EngineHooks;

namespace window_default {

// GetKeyState sets the high bit, making the value negative, while the key is down; the toggle bit
// alone does not count.
bool AltHeld() { return host::GetKeyState(host::VK_MENU) < 0; }
void DesktopSize(int32_t* w, int32_t* h) {
  const host::DesktopMode d = host::GetDesktopMode();
  *w = d.width;
  *h = d.height;
}
void OnActivate(int32_t active) { kaSystem::OnActivate(active); }
void ReadCursor(int32_t flag) { kaSystem::ReadCursor(flag); }
void Relaunch(int32_t mode, int32_t color) { EngineHooks.relaunch(mode, color); }
void EndRun() {
  EngineHooks.shutdownEngine();
  Platform.endScreen();
}
void MciNotifySuccessful() { kaSound::HandleMciNotify(host::MCI_NOTIFY_SUCCESSFUL); }
void MusicSlotEvents() { kaSound::ProcessMusicSlotEvents(); }

}  // namespace window_default

WindowProcOps WindowServices;
