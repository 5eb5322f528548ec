/*
 * Plays music files in a fixed table of slots, each pairing a media player with a record of its
 * settings. The playback operations look the slot up through Open and quietly do nothing when it
 * is closed; otherwise they drive the player and note the change in the state, which later calls
 * use to decide whether to act. The end of a file is noticed on the mixer's thread, which only
 * posts a window message; ProcessMusicSlotEvents then rewinds or stops the slot.
 */
#include "runtime/platform/music_slots.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "host/audio/media_player.h"
#include "host/core/paths.h"
#include "host/window/window.h"
#include "runtime/platform/engine_hooks.h"
#include "runtime/platform/image_objects.h"
#include "runtime/state/runtime_globals.h"
#include "runtime/state/scene_tables.h"

namespace kaSound {

namespace {

struct Slot {
  std::unique_ptr<host::MediaPlayer> player;
  MusicSlotState state;
};

Slot& SlotAt(int32_t i) {
  static Slot slots[kMusicSlotCount];
  return slots[i];
}

// An open slot, or null; numbers compare as 16-bit unsigned values.
Slot* Open(int32_t slot) {
  // The cast wraps: -1 becomes 65535 and is refused, while 65539 becomes 3 and reaches slot 3.
  const uint16_t n = static_cast<uint16_t>(slot);
  if (n >= kMusicSlotCount) return nullptr;
  Slot& s = SlotAt(n);
  return s.state.open && s.player ? &s : nullptr;
}

// Runs on the mixer's thread: the window procedure handles the end on the
// main one (ProcessMusicSlotEvents).
void EndNotice() {
  if (MainWindow) host::PostMessage(MainWindow, kMusicSlotEventMessage, 0, 0);
}

std::string FullPath(const std::string& pathSjis) {
  // A path with a drive letter stands as it is; a scene path lies under the executable's folder.
  if (pathSjis.size() >= 2 && pathSjis[1] == ':') return host::ResolvePath("", pathSjis);
  return kaDraw::ExePathOf(pathSjis);
}

void Rewind(Slot& s) { s.player->SetPosition(0); }

}  // namespace

bool OpenMusicSlotAt(int32_t slot, const std::string& pathSjis) {
  const uint16_t n = static_cast<uint16_t>(slot);
  if (n >= kMusicSlotCount) return false;
  // The old music is closed first, so it is gone even if the new file does not open.
  CloseMusicSlot(n);
  auto player = host::MediaPlayer::Open(FullPath(pathSjis));
  if (!player) return false;
  player->SetEndNotice(&EndNotice);
  Slot& s = SlotAt(n);
  s.player = std::move(player);
  s.state = MusicSlotState{};
  s.state.open = true;
  return true;
}

int32_t OpenMusicSlot(const std::string& pathSjis) {
  for (int32_t i = 0; i < kMusicSlotCount; ++i) {
    if (SlotAt(i).state.open) continue;
    OpenMusicSlotAt(i, pathSjis);
    return i;
  }
  return kNoMusicSlot;
}

void CloseMusicSlot(int32_t slot) {
  const uint16_t n = static_cast<uint16_t>(slot);
  if (n >= kMusicSlotCount) return;
  Slot& s = SlotAt(n);
  s.player.reset();
  s.state = MusicSlotState{};
}

void CloseAllMusicSlots() {
  for (int32_t i = 0; i < kMusicSlotCount; ++i) CloseMusicSlot(i);
}

namespace {
void Play(int32_t slot, bool loop) {
  Slot* s = Open(slot);
  // A playing slot is left alone, loop flag included: asking for a loop while it plays once
  // changes nothing.
  if (!s || s->state.playing) return;
  s->player->Run();
  s->state.playing = true;
  s->state.loop = loop;
  s->state.paused = false;
}
}  // namespace

void PlayMusicSlot(int32_t slot) { Play(slot, false); }
void PlayMusicSlotLoop(int32_t slot) { Play(slot, true); }

void StopMusicSlot(int32_t slot, int32_t graph) {
  Slot* s = Open(slot);
  if (!s || graph > 0 || !s->state.playing) return;
  s->player->Stop();
  Rewind(*s);
  s->state.playing = s->state.loop = s->state.paused = false;
}

void TogglePauseMusicSlot(int32_t slot) {
  Slot* s = Open(slot);
  if (!s || !s->state.playing) return;
  if (!s->state.paused) {
    s->player->Pause();
    // The playing flag stays true during a pause, so Play does not resume the slot; another toggle
    // does.
    s->state.paused = true;
  } else {
    s->player->Run();
    s->state.paused = false;
  }
}

void RewindMusicSlot(int32_t slot, int32_t graph) {
  Slot* s = Open(slot);
  if (s && graph <= 0) Rewind(*s);
}

void SetMusicSlotVolume(int32_t slot, int32_t hundredthsDb) {
  Slot* s = Open(slot);
  if (!s) return;
  s->state.volume = hundredthsDb;
  s->player->SetVolume(hundredthsDb);
}

void ApplyMusicMasterVolume(int32_t slot) {
  // A factor of 1.0 gives 0, 0.5 gives -5000 and 0 gives -10000.
  SetMusicSlotVolume(slot, static_cast<int32_t>(std::trunc(static_cast<double>(MusicVolume) * 10000.0)) - 10000);
}

void SetMusicSlotLevel(int32_t slot, int32_t level) {
  const int32_t l = std::clamp(level, 0, 10000);
  // Level 8000 with a factor of 0.5 gives 4000 - 10000 = -6000.
  SetMusicSlotVolume(slot, static_cast<int32_t>(std::trunc(static_cast<double>(l) * MusicVolume)) - 10000);
}

void SetMusicSlotBalance(int32_t slot, int32_t balance, int32_t graph) {
  Slot* s = Open(slot);
  if (!s || graph > 0) return;
  s->state.balance = balance;
  s->player->SetBalance(balance);
}

void SetMusicSlotPan(int32_t slot, int32_t balance) { SetMusicSlotBalance(slot, std::clamp(balance, -10000, 10000), -1); }
void CenterMusicSlotBalance(int32_t slot, int32_t graph) { SetMusicSlotBalance(slot, 0, graph); }

void SetMusicSlotRate(int32_t slot, int32_t graph, double rate) {
  Slot* s = Open(slot);
  // The negated test refuses NaN as well as 0 and negative rates.
  if (!s || graph > 0 || !(rate > 0)) return;
  s->state.rate = rate;
  s->player->SetRate(rate);
}

// Speed 10000 is rate 1.0 and 5000 is 0.5. Speeds below 1 are raised to 1, since SetMusicSlotRate
// would ignore a rate of 0 or less.
void SetMusicSlotSpeed(int32_t slot, int32_t speed) { SetMusicSlotRate(slot, -1, std::max(speed, 1) / 10000.0); }
void ResetMusicSlotRate(int32_t slot, int32_t graph) { SetMusicSlotRate(slot, graph, 1.0); }

int32_t GetMusicSlotProgress(int32_t slot) {
  Slot* s = Open(slot);
  if (!s) return 0;
  const int64_t stop = s->player->Duration();
  if (stop <= 0) return 0;
  return static_cast<int32_t>(static_cast<double>(s->player->Position()) / static_cast<double>(stop) * 10000.0);
}

void SeekMusicSlot(int32_t slot, int32_t fraction) {
  Slot* s = Open(slot);
  if (!s) return;
  const int64_t f = std::clamp(fraction, 0, 10000);
  // In two parts, so that no length (up to the largest) overflows.
  const int64_t d = s->player->Duration();
  // For d = 123456 and f = 5000, 12 * 5000 = 60000 plus 3456 * 5000 / 10000 = 1728 gives 61728.
  s->player->SetPosition(d / 10000 * f + d % 10000 * f / 10000);
}

void ProcessMusicSlotEvents() {
  for (int32_t i = 0; i < kMusicSlotCount; ++i) {
    Slot* s = Open(i);
    // The event is taken even if the slot has been stopped in the meantime; StopMusicSlot then
    // finds playing false and does nothing.
    if (!s || !s->player->TakeEndEvent()) continue;
    if (s->state.loop) {
      Rewind(*s);
    } else {
      StopMusicSlot(i, 0);
    }
  }
}

MusicSlotState MusicSlotInfo(int32_t slot) {
  const uint16_t n = static_cast<uint16_t>(slot);
  return n < kMusicSlotCount ? SlotAt(n).state : MusicSlotState{};
}

}  // namespace kaSound

void TogglePauseSceneMusic() {
  if (SceneLoading || EngineEnding) return;
  // Each entry toggles by itself, so one already paused resumes while the others pause. The range
  // test also keeps out values such as 65536, which Open would take for slot 0.
  for (const AudioEntry& e : AudioTable)
    if (e.type == 1 && e.slot >= 0 && e.slot <= 127) kaSound::TogglePauseMusicSlot(e.slot);
}
