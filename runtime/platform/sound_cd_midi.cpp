/*
 * Plays CD audio and MIDI by sending MCI command strings, and keeps what it needs to repeat, hold
 * and resume in the shared Cd and Midi states. A play asks for a notice at its end; PostMciNotice
 * posts that to the main window, and HandleMciNotify then replays or closes the device that
 * stopped. QueryCdTracks has to run before track playback, because ranges, seeking and resuming
 * are computed from the track table it fills.
 */
#include "runtime/platform/sound_cd_midi.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/window/window.h"
#include "runtime/platform/image_objects.h"
#include "runtime/state/runtime_globals.h"

namespace kaSound {

CdState Cd;
MidiState Midi;

namespace detail {
// The commands and queries here go through this pointer, so pointing it elsewhere redirects both
// CD and MIDI control.
int32_t (*mciSend)(std::string_view, std::string*, host::MciNotify) = &host::mciSendString;
}

namespace {

void PostMciNotice(uint32_t code) {
  if (MainWindow) host::PostMessage(MainWindow, host::MM_MCINOTIFY, code, 0);
}

// The word "notify" in the command and the `notify` argument belong together: the callers that use
// one pass the other as well.
void Send(const std::string& command, bool notify = false) {
  detail::mciSend(command, nullptr, notify ? &PostMciNotice : nullptr);
}

// A status query; the reply is kept in the shared reply buffer.
const char* Query(const std::string& command) {
  // The returned pointer refers to the shared buffer, so the next query overwrites it. Callers
  // have to take what they need from one reply before asking again.
  std::string r;
  detail::mciSend(command, &r, nullptr);
  std::snprintf(Cd.reply, sizeof Cd.reply, "%s", r.c_str());
  return Cd.reply;
}

// The two characters at `at` as a decimal number (0 for non-digits).
int32_t Pair(const char* s, size_t at) {
  // The length check makes a short or empty reply give 0 instead of reading past its end. From
  // "12:34:56", offset 3 yields 34.
  const size_t n = std::strlen(s);
  int32_t v = 0;
  for (size_t i = at; i < at + 2 && i < n; ++i) {
    if (s[i] < '0' || s[i] > '9') break;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

std::string Msf(int32_t m, int32_t s, int32_t f) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d:%02d:%02d", m, s, f);
  return b;
}
std::string PosOf(int32_t track) {
  const CdTrackTime& t = Cd.tracks[track];
  return Msf(t.posMinutes, t.posSeconds, t.posFrames);
}

// Plays from the start of `first` to the start of the track after `last`, or to the disc's end.
void PlayRange(int32_t first, int32_t last) {
  // With 10 tracks, a range of 3 to 3 stops where track 4 starts, while 10 to 10 has no following
  // track and is sent without an end.
  if (last < Cd.trackCount) {
    Send("play cdaudio from " + PosOf(first) + " to " + PosOf(last + 1) + " notify", true);
  } else {
    Send("play cdaudio from " + PosOf(first) + " notify", true);
  }
}

// Closes a disc still open from an earlier play before opening it again. Setting Cd.open is left
// to the callers, which do so after sending their play command.
void StartCd() {
  if (Cd.open) StopCd();
  Send("open cdaudio");
}

}  // namespace

void ResetCdState() { Cd = CdState{}; }
void ResetMidiState() { Midi = MidiState{}; }

// Opens and closes the device itself without touching Cd.open. A reply that is not a number counts
// as 0 tracks.
void QueryCdTracks() {
  Send("open cdaudio");
  int32_t n = std::atoi(Query("status cdaudio number of tracks"));
  if (n < 0) n = 0;
  if (n > 99) n = 99;
  Cd.trackCount = n;
  const char* len = Query("status cdaudio length");
  // Entry 0 stands for the whole disc: it starts at 0 and its length is the disc's, which DiscEnd
  // reads. The real tracks follow from index 1.
  Cd.tracks[0] = CdTrackTime{0, 0, 0, Pair(len, 0), Pair(len, 3), Pair(len, 6)};
  for (int32_t i = 1; i <= n; ++i) {
    CdTrackTime& t = Cd.tracks[i];
    const char* p = Query("status cdaudio position track " + std::to_string(i));
    t.posMinutes = Pair(p, 0);
    t.posSeconds = Pair(p, 3);
    t.posFrames = Pair(p, 6);
    const char* l = Query("status cdaudio length track " + std::to_string(i));
    t.lenMinutes = Pair(l, 0);
    t.lenSeconds = Pair(l, 3);
    t.lenFrames = Pair(l, 6);
  }
  Send("close cdaudio");
}

// MCI answers these queries with "true" or "false", so the first letter is enough.
int32_t IsCdReady() {
  if (Query("status cdaudio media present")[0] != 't') return 0;
  return Query("status cdaudio ready")[0] == 't' ? 1 : 0;
}

void PlayCdTrack(int32_t track) {
  if (track < 0 || track > 99) return;
  StartCd();
  Cd.firstTrack = Cd.lastTrack = track;
  PlayRange(track, track);
  Cd.open = 1;
  // Repeating is on after a start; SetCdRepeatOff has to be called afterwards to let the track end
  // for good.
  Cd.repeat = 1;
}

void PlayCdAll() {
  StartCd();
  Send("play cdaudio notify", true);
  Cd.firstTrack = 1;
  Cd.lastTrack = Cd.trackCount;
  Cd.open = 1;
  Cd.repeat = 1;
}

void ReplayCdRange() {
  StartCd();
  // The limits protect the lookup in the track table. With a range outside them the disc is opened
  // but nothing plays.
  if (Cd.firstTrack >= 0 && Cd.firstTrack <= 99 && Cd.lastTrack >= 0 && Cd.lastTrack <= 99)
    PlayRange(Cd.firstTrack, Cd.lastTrack);
  Cd.open = 1;
  Cd.repeat = 1;
}

// The track range and the repeat flag survive, which is what lets CdHoldResume and ReplayCdRange
// continue after a stop.
void StopCd() {
  if (!Cd.open) return;
  Send("stop cdaudio");
  Send("close cdaudio");
  Cd.open = 0;
}

void PlayMidi(const std::string& nameSjis, int32_t loop) {
  const std::string path = kaDraw::ExePathOf(nameSjis);
  // The alias "midi" names one device, so the previous piece has to be closed before the name can
  // be opened again.
  if (Midi.open) StopMidi();
  // No file name holds a double quote; one from game data would end the quoted
  // name and turn the rest into command words. Such a name opens nothing, as
  // a missing file does.
  if (path.find('"') == std::string::npos) Send("open \"" + path + "\" type sequencer alias midi");
  Send("seek midi to start");
  Send("play midi notify", true);
  Midi.loop = loop;
  Midi.open = 1;
}

void StopMidi() {
  if (!Midi.open) return;
  Send("stop midi");
  Send("close midi");
  Midi.open = 0;
}

void HandleMidiNotify() {
  if (Midi.loop) {
    Send("seek midi to start");
    Send("play midi notify", true);
  } else {
    StopMidi();
  }
}

void HandleCdNotify() {
  if (Cd.repeat) {
    ReplayCdRange();
  } else {
    StopCd();
  }
}

void HandleMciNotify(uint32_t code) {
  if (code != host::MCI_NOTIFY_SUCCESSFUL) return;
  // The code does not say which device finished, so both are asked for their mode; "st" matches
  // "stopped". A notice from one therefore leaves the other alone while it is still playing.
  if (Midi.open && std::strncmp(Query("status midi mode"), "st", 2) == 0) HandleMidiNotify();
  if (Cd.open && std::strncmp(Query("status cdaudio mode"), "st", 2) == 0) HandleCdNotify();
}

int32_t GetCdCurrentTrack() {
  const char* r = Query("status cdaudio current track");
  return Cd.open ? std::atoi(r) : 0;
}
int32_t GetCdTrackCount() { return Cd.trackCount; }
void SetCdRepeatOff() { Cd.repeat = 0; }
void OpenCdDoor() { Send("set cdaudio door open"); }
void CloseCdDoor() { Send("set cdaudio door closed"); }
void CloseMidi() {
  Send("stop midi");
  Send("close midi");
}
void SetMidiLoopOff() { Midi.loop = 0; }

namespace {

// Positions in frames (75 per second) for comparing and moving.
int64_t Frames(int32_t m, int32_t sec, int32_t f) { return (int64_t(m) * 60 + sec) * 75 + f; }
int64_t DiscEnd() { return Frames(Cd.tracks[0].lenMinutes, Cd.tracks[0].lenSeconds, Cd.tracks[0].lenFrames); }
int64_t Held() { return Frames(Cd.heldMinutes, Cd.heldSeconds, Cd.heldFrames); }
// Inverse of Frames for values of 0 or more: 13575 frames are 181 seconds, stored as 3 minutes, 1
// second and 0 frames.
void SetHeld(int64_t frames) {
  Cd.heldMinutes = static_cast<int32_t>(frames / (75 * 60));
  Cd.heldSeconds = static_cast<int32_t>(frames / 75 % 60);
  Cd.heldFrames = static_cast<int32_t>(frames % 75);
}

}  // namespace

void PlayCdFrom(int32_t toMinutes, int32_t toSeconds, int32_t toFrames) {
  StartCd();
  Send("play cdaudio from " + Msf(Cd.heldMinutes, Cd.heldSeconds, Cd.heldFrames) + " to " +
           Msf(toMinutes, toSeconds, toFrames) + " notify",
       true);
  Cd.open = 1;
}

// Holding stores the position and closes the disc; resuming plays on from there to the end of the
// range last chosen. Negative fields mean nothing is held.
void CdHoldResume(int32_t hold) {
  if (hold) {
    if (!Cd.open) return;
    const char* p = Query("status cdaudio position");
    Cd.heldMinutes = Pair(p, 0);
    Cd.heldSeconds = Pair(p, 3);
    Cd.heldFrames = Pair(p, 6);
    StopCd();
    return;
  }
  if (Cd.heldMinutes < 0) return;
  if (Held() > DiscEnd()) {
    ReplayCdRange();
  } else if (Cd.lastTrack >= 0 && Cd.lastTrack < Cd.trackCount) {
    const CdTrackTime& to = Cd.tracks[Cd.lastTrack + 1];
    PlayCdFrom(to.posMinutes, to.posSeconds, to.posFrames);
  } else {
    PlayCdFrom(Cd.tracks[0].lenMinutes, Cd.tracks[0].lenSeconds, Cd.tracks[0].lenFrames);
  }
  // Cleared after PlayCdFrom has read the fields, so a second resume in a row does nothing.
  Cd.heldMinutes = Cd.heldSeconds = Cd.heldFrames = -1;
}

// Both moves work on whole positions, so any number of seconds keeps the fields in range.
void CdSeekBack(int32_t seconds) {
  // On a disc that is already held this call changes nothing, so the move starts from the stored
  // position and play then resumes.
  CdHoldResume(1);
  if (Cd.heldMinutes < 0) return;
  // Stops at the start of the disc: 10 seconds back from 00:05:00 is 375 - 750 frames, which
  // becomes 0.
  SetHeld(std::max<int64_t>(Held() - int64_t(seconds) * 75, 0));
  CdHoldResume(0);
}

void CdSeekForward(int32_t seconds) {
  CdHoldResume(1);
  if (Cd.heldMinutes < 0) return;
  SetHeld(std::min<int64_t>(std::max<int64_t>(Held() + int64_t(seconds) * 75, 0), DiscEnd()));
  CdHoldResume(0);
}

void CdSkipTracks(int32_t tracks) {
  if (!Cd.open || Cd.trackCount < 1) return;
  int64_t t = int64_t(GetCdCurrentTrack()) + tracks;
  // Going back past the first track of the range wraps to its last one: from track 1 of 10, -1
  // gives 10. Going too far forward does not wrap; 9 plus 3 is held at 10.
  if (t < Cd.firstTrack) t = Cd.lastTrack;
  t = std::clamp<int64_t>(t, 1, Cd.trackCount);
  const CdTrackTime& start = Cd.tracks[t];
  Cd.heldMinutes = start.posMinutes;
  Cd.heldSeconds = start.posSeconds;
  Cd.heldFrames = start.posFrames;
  // Resuming from the position just stored is what performs the jump; StartCd closes the running
  // play on the way.
  CdHoldResume(0);
}

}  // namespace kaSound
