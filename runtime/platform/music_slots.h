#pragma once
// Music slots: 128 players for music files that are neither outside-library
// tunes nor Ogg Vorbis music, decoded through the host's media player. A slot
// number of 128 or above (compared as 16-bit unsigned) and a slot that is not
// open make every operation do nothing. The graph argument is 0 or negative
// for all (a slot holds one player).
#include <cstdint>
#include <string>

namespace kaSound {

constexpr int32_t kMusicSlotCount = 128;
constexpr int32_t kNoMusicSlot = 128;

// Opens the file (a stored path under the executable's folder, or one with a
// drive letter as it stands) in the first closed slot: the slot number, or
// 128 when every slot is open. A file that cannot be decoded leaves the slot
// closed and still gives its number.
int32_t OpenMusicSlot(const std::string& pathSjis);
bool OpenMusicSlotAt(int32_t slot, const std::string& pathSjis);
void CloseMusicSlot(int32_t slot);
void CloseAllMusicSlots();
// Starts the slot when it is not playing (paused counts as playing).
void PlayMusicSlot(int32_t slot);
void PlayMusicSlotLoop(int32_t slot);
void StopMusicSlot(int32_t slot, int32_t graph);
void TogglePauseMusicSlot(int32_t slot);
void RewindMusicSlot(int32_t slot, int32_t graph);
void SetMusicSlotVolume(int32_t slot, int32_t hundredthsDb);
// The runtime's music-volume factor (MusicVolume) as the slot's volume.
void ApplyMusicMasterVolume(int32_t slot);
// Level 0..10000 scaled by the music-volume factor.
void SetMusicSlotLevel(int32_t slot, int32_t level);
void SetMusicSlotBalance(int32_t slot, int32_t balance, int32_t graph);
void SetMusicSlotPan(int32_t slot, int32_t balance);
void CenterMusicSlotBalance(int32_t slot, int32_t graph);
void SetMusicSlotRate(int32_t slot, int32_t graph, double rate);
void SetMusicSlotSpeed(int32_t slot, int32_t speed);
void ResetMusicSlotRate(int32_t slot, int32_t graph);
// Position / length x 10000, truncated; 0 for a slot that is not open.
int32_t GetMusicSlotProgress(int32_t slot);
// Fraction 0..10000 of the length.
void SeekMusicSlot(int32_t slot, int32_t fraction);
// Handles the ends of files reported since the last call: loops or stops. A
// file's end found on the mixer's thread posts message 0x8001 to the main
// window, whose procedure calls this.
void ProcessMusicSlotEvents();

struct MusicSlotState {
  bool open = false;
  bool playing = false;
  bool loop = false;
  bool paused = false;
  int32_t volume = 0;
  int32_t balance = 0;
  double rate = 1.0;
};
// The state of a slot (all false for numbers outside the table).
MusicSlotState MusicSlotInfo(int32_t slot);

}  // namespace kaSound

// Toggles the pause of every music-slot entry of the scene's sound table
// (not while the scene loads or after the engine's shut-down).
void TogglePauseSceneMusic();
