#pragma once
// CD audio and MIDI through MCI command strings: CD tracks under "cdaudio",
// one MIDI file at a time under the alias "midi". Every start asks for a
// notice; the window procedure turns it into a repeat or a stop.
#include <cstdint>
#include <string>
#include <string_view>

#include "host/audio/mci.h"

namespace kaSound {

struct CdTrackTime {
  int32_t posMinutes = 0, posSeconds = 0, posFrames = 0;
  int32_t lenMinutes = 0, lenSeconds = 0, lenFrames = 0;
};

struct CdState {
  int32_t open = 0;
  int32_t repeat = 1;
  int32_t trackCount = 0;
  CdTrackTime tracks[100];  // 0: the whole disc; 1..trackCount: the tracks
  int32_t firstTrack = 0, lastTrack = 0;
  int32_t heldMinutes = -1, heldSeconds = -1, heldFrames = -1;
  char reply[32] = {};
};

struct MidiState {
  int32_t open = 0;
  int32_t loop = 1;
};

extern CdState Cd;
extern MidiState Midi;
// The notices of commands sent with "notify" are posted as MM_MCINOTIFY to the
// main window, whose procedure hands a successful one to HandleMciNotify.

void ResetCdState();
void ResetMidiState();
void QueryCdTracks();
int32_t IsCdReady();
// Track 0..99 (others do nothing): to the next track's start, or to the disc's end for the last.
void PlayCdTrack(int32_t track);
void PlayCdAll();
void ReplayCdRange();
void StopCd();
// Plays the file (under the executable's folder) from its start as the alias "midi".
void PlayMidi(const std::string& nameSjis, int32_t loop);
void StopMidi();
// The reaction to MM_MCINOTIFY; only a successful end is acted on.
void HandleMciNotify(uint32_t code);

// Operations without a caller in the runtime.
int32_t GetCdCurrentTrack();
int32_t GetCdTrackCount();
void SetCdRepeatOff();
void OpenCdDoor();
void CloseCdDoor();
void HandleCdNotify();
void HandleMidiNotify();
void CloseMidi();
void SetMidiLoopOff();
// Hold (1): remembers the play position and stops; resume (0): plays on from it to the range's end.
void CdHoldResume(int32_t hold);
// Plays from the held position to the given one.
void PlayCdFrom(int32_t toMinutes, int32_t toSeconds, int32_t toFrames);
void CdSeekBack(int32_t seconds);
void CdSeekForward(int32_t seconds);
void CdSkipTracks(int32_t tracks);

namespace detail {
// The command-string service, a seam whose default is host::mciSendString;
// tests put a scripted device here and the default back.
extern int32_t (*mciSend)(std::string_view command, std::string* reply, host::MciNotify notify);
}  // namespace detail

}  // namespace kaSound
