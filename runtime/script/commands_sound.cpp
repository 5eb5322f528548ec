// Sound effect and music commands. Effect sounds are the scene's sound rows (SoundTable), music
// the scene's music rows (AudioTable) in one of three kinds: music slot, outside-library tune and
// Ogg Vorbis music object; CD tracks and MIDI files go through command strings. play_audio and the
// effect commands but stop_sound refuse an ID out of range; the others ignore it.
#include "runtime/script/commands_sound.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/core/msgbox.h"
#include "host/core/sjis.h"
#include "runtime/platform/image_objects.h"
#include "runtime/platform/music_ogg.h"
#include "runtime/platform/music_slots.h"
#include "runtime/platform/platform_ops.h"
#include "runtime/platform/report.h"
#include "runtime/platform/sound.h"
#include "runtime/platform/sound_cd_midi.h"
#include "runtime/script/command_defs.h"
#include "runtime/script/commands_basic.h"
#include "runtime/state/runtime_globals.h"
#include "runtime/state/scene_tables.h"

namespace script {

// Each handler turns its arguments into a table row through `Sound` or `Audio`, then passes the
// row's handle to the `kaSound` calls or to the library entries in `Tune`. Audio handlers also
// pick the backend by the row's type and test that backend's own precondition first, so an
// unusable row is skipped without a message. `Tune` and the two warning flags below are the state
// kept here between calls. Starting a tune depends on a fixed order: release, load, set the loop,
// start.
TuneLink Tune;

namespace {

using namespace ops;

// These numbers serve twice: as slots of the handler table in `RegisterSoundCommands` and, for
// commands that report a bad ID, as the key to the name shown in the error. Changing one moves
// both.
constexpr int32_t kPlayAudio = 2, kStopAudio = 3, kPlaySound = 13, kStopSound = 94, kSetAudVol = 155,
                  kSetAudPan = 156, kPauseAudio = 157, kPlaySoundVpp = 192, kSetAudPos = 199, kSetAudRate = 200,
                  kGetAudPos = 268, kSetSndPos = 295, kGetSndPos = 296, kSoundLoop = 297;
constexpr int32_t kPlayCd = 96, kStopCd = 97, kPlayMidi = 124, kStopMidi = 95;
// Values of `AudioEntry::type`. A row with another value matches none of the tests in the audio
// commands, so they do nothing with it.
constexpr int32_t kTypeSlot = 1, kTypeTune = 2, kTypeOgg = 3;

// One flag per loop mode, true while the warning is still to be shown: a failed looped load does
// not use up the warning for a failed single play.
bool tuneWarnLoop = true;
bool tuneWarnOnce = true;

// The ID of argument 1, or of variable a2 when a2 is not 0.
int32_t IdOf(VariableGetter* g, uint8_t* b, int32_t a1, int32_t a2) { return IntOr(g, b, a2, a1); }

// A position or rate: the literal as stored, or the variable's value x 100.
int32_t Hundredths(VariableGetter* g, uint8_t* b, int32_t slot, int32_t literal) {
  // Both forms end in the same unit: a variable holding 1.5 gives 150, and a literal 150 stays
  // 150. Slot 0 means that no variable is named.
  return slot != 0 ? TruncToInt32(static_cast<double>(Get(g, b, slot)) * 100.0) : literal;
}

// Null for a negative ID or one past the last row. The pointer leads into the table itself, so
// handlers use it within the call and do not keep it.
const int32_t* Sound(int32_t id) {
  return id >= 0 && static_cast<size_t>(id) < SoundTable.size() ? &SoundTable[static_cast<size_t>(id)] : nullptr;
}
AudioEntry* Audio(int32_t id) {
  return id >= 0 && static_cast<size_t>(id) < AudioTable.size() ? &AudioTable[static_cast<size_t>(id)] : nullptr;
}

// Returns void so that a handler can report and leave in one `return` statement.
void SoundRangeError(int32_t own, int32_t command) {
  ReportScriptError(own, CommandDefinition(command).name, "範囲外のサウンドIDが指定されています。");
}

// Slot numbers compare as 16-bit unsigned values.
bool SlotOk(const AudioEntry& e) { return static_cast<uint16_t>(e.slot) <= 127; }
// One empty entry is enough to turn the tune commands off. Code behind this test can therefore
// call any entry without a null check, including `lastError` in `TuneLoadFailed`.
bool TuneOk() {
  return Platform.tuneLibraryLoaded() && Tune.isStreaming && Tune.release &&
         Tune.load && Tune.setLoop && Tune.start && Tune.setVolume && Tune.stop && Tune.lastError;
}
// Playing and stopping need the stream as well as the object. Volume, pan, pause and position use
// only the object and skip this test.
bool OggOk(const AudioEntry& e) { return e.stream != 0; }
// The path is a fixed-size buffer that may be filled to its last byte without a terminator, so the
// length search is bounded by the buffer size.
std::string EntryPath(const AudioEntry& e) {
  return std::string(e.path.data(), strnlen(e.path.data(), e.path.size()));
}

void PlaySound(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
               int32_t) {
  const int32_t* obj = Sound(IdOf(g, BlockAt(base, own), a1, a2));
  if (!obj) return SoundRangeError(own, kPlaySound);
  // Applied on every play, before the sound starts.
  kaSound::ApplyMasterVolume(*obj, -2);
  if (a3 != 0) {
    kaSound::PlayLoop(*obj, -1);
  } else {
    kaSound::Play(*obj, -1);
  }
}

void PlaySoundVpp(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                  int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  // Arguments 2 to 4 all name variables here, which leaves no room for a variable ID: argument 1
  // is always the literal sound ID.
  const int32_t volume = TruncToInt32(Get(g, b, a2));
  const int32_t pitch = TruncToInt32(Get(g, b, a3));
  const int32_t pan = TruncToInt32(Get(g, b, a4));
  const int32_t* obj = Sound(a1);
  if (!obj) return SoundRangeError(own, kPlaySoundVpp);
  // Volume, pitch and pan are set before the play call, so the sound starts with them already in
  // place.
  kaSound::SetVolume(*obj, volume, -2);
  kaSound::SetFrequencyOffset(*obj, pitch);
  kaSound::SetPan(*obj, pan, -2);
  kaSound::Play(*obj, -2);
}

void StopSound(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t,
               int32_t) {
  if (const int32_t* obj = Sound(IdOf(g, BlockAt(base, own), a1, a2))) kaSound::Stop(*obj);
}

void SetSndPos(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
               int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  const int32_t* obj = Sound(IdOf(g, b, a1, a2));
  if (!obj) return SoundRangeError(own, kSetSndPos);
  kaSound::SetPlayPosition(*obj, static_cast<uint32_t>(Hundredths(g, b, a4, a3)));
}

void GetSndPos(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1, int32_t a2, int32_t a3,
               int32_t) {
  uint8_t* b = BlockAt(base, own);
  const int32_t* obj = Sound(IdOf(g, b, a1, a2));
  if (!obj) return SoundRangeError(own, kGetSndPos);
  // The reverse of the scaling in `Hundredths`: position 250 is stored as 2.5, which `SetSndPos`
  // turns back into 250 when given that variable.
  Set(s, b, a3, static_cast<float>(kaSound::GetPlayPosition(*obj) * 0.01));
}

void SoundLoop(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
               int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  const int32_t* obj = Sound(IdOf(g, b, a1, a2));
  if (!obj) return SoundRangeError(own, kSoundLoop);
  // One call makes one test, so a script has to repeat the command for the loop to hold. With
  // variables 1.0 and 5.0 the bounds are 100 and 500: at position 499 nothing happens, at 500
  // playback goes back to 100. An unnamed bound is 0, and an end of 0 jumps back on every call.
  const int32_t start = Hundredths(g, b, a3, 0);
  const int32_t end = Hundredths(g, b, a4, 0);
  if (kaSound::GetPlayPosition(*obj) < static_cast<uint32_t>(end)) return;
  kaSound::SetPlayPosition(*obj, static_cast<uint32_t>(start));
}

void TuneLoadFailed(bool loop) {
  // A reference, so that clearing it below changes the flag of the chosen loop mode and not a
  // copy.
  bool& first = loop ? tuneWarnLoop : tuneWarnOnce;
  if (!first) return;
  first = false;
  const char* error = Tune.lastError();
  // Only the prefix is converted to Shift-JIS; the library's own text is appended as it comes, and
  // a null text adds nothing.
  const std::string text = host::Utf8ToSjis("audio【再生】関数: pxtone: ") + (error ? error : "");
  host::MessageBox(text, kaDraw::kEngineBanner, host::MB_OK | host::MB_ICONWARNING);
}

void PlayAudio(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
               int32_t) {
  AudioEntry* e = Audio(IdOf(g, BlockAt(base, own), a1, a2));
  if (!e) {
    ReportScriptError(own, CommandDefinition(kPlayAudio).name, "範囲外のオーディオIDが指定されています。");
    return;
  }
  const int32_t loop = a3 != 0 ? 1 : 0;
  switch (e->type) {
    case kTypeSlot:
      if (!SlotOk(*e)) return;
      if (loop) {
        kaSound::PlayMusicSlotLoop(e->slot);
      } else {
        kaSound::PlayMusicSlot(e->slot);
      }
      return;
    case kTypeTune: {
      // A tune that is still streaming is neither restarted nor replaced. The test has to come
      // before the release, which would otherwise hit the playing tune.
      if (!TuneOk() || Tune.isStreaming() != 0) return;
      Tune.release();
      const std::string path = kaDraw::ExePathOf(EntryPath(*e));
      // By now the earlier tune has been released, so a failed load does not bring it back. The
      // loop mode only selects which warning flag applies.
      if (Tune.load(path.c_str()) == 0) return TuneLoadFailed(loop != 0);
      Tune.setLoop(loop);
      Tune.start(0, 0);
      return;
    }
    case kTypeOgg:
      if (OggOk(*e)) kaSound::PlayOgg(e->object, e->stream, loop);
      return;
    default:
      return;
  }
}

void StopAudio(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t,
               int32_t) {
  AudioEntry* e = Audio(IdOf(g, BlockAt(base, own), a1, a2));
  if (!e) return;
  if (e->type == kTypeSlot && SlotOk(*e)) kaSound::StopMusicSlot(e->slot, -9999);
  if (e->type == kTypeTune && TuneOk()) Tune.stop();
  if (e->type == kTypeOgg && OggOk(*e)) kaSound::StopOgg(e->object, e->stream);
}

void SetAudVol(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
               int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  AudioEntry* e = Audio(IdOf(g, b, a1, a2));
  if (!e) return;
  const int32_t v = IntOr(g, b, a4, a3);
  if (e->type == kTypeSlot && SlotOk(*e)) kaSound::SetMusicSlotLevel(e->slot, v);
  // The library takes a fraction: 5000 becomes 0.5 and 10000 becomes 1.0, with anything higher
  // held at 1.0. The other two kinds receive the number unscaled.
  if (e->type == kTypeTune && TuneOk()) Tune.setVolume(v > 10000 ? 1.0f : static_cast<float>(v * 0.0001));
  if (e->type == kTypeOgg) kaSound::SetVolume(e->object, v, -1);
}

void SetAudPan(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
               int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  AudioEntry* e = Audio(IdOf(g, b, a1, a2));
  if (!e) return;
  const int32_t p = IntOr(g, b, a4, a3);
  // Tune rows are left alone: `TuneLink` has no entry for pan.
  if (e->type == kTypeSlot && SlotOk(*e)) kaSound::SetMusicSlotPan(e->slot, p);
  if (e->type == kTypeOgg) kaSound::SetPan(e->object, p, -1);
}

void PauseAudio(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t,
                int32_t) {
  uint8_t* b = BlockAt(base, own);
  AudioEntry* e = Audio(IdOf(g, b, a1, a2));
  if (!e) return;
  if (e->type == kTypeSlot && SlotOk(*e)) kaSound::TogglePauseMusicSlot(e->slot);
  // Tunes have no separate pause entry, so this stops them and hands the return value of `stop` to
  // the script as the answer. `StopAudio` makes the same call but drops that value.
  if (e->type == kTypeTune && TuneOk()) Answer(b, Tune.stop());
  // The stream stays where it is: the next play goes on decoding from there.
  if (e->type == kTypeOgg) kaSound::Stop(e->object);
}

void SetAudPos(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
               int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  AudioEntry* e = Audio(IdOf(g, b, a1, a2));
  if (!e) return;
  if (e->type == kTypeSlot && SlotOk(*e)) kaSound::SeekMusicSlot(e->slot, Hundredths(g, b, a4, a3));
  // A tune is moved by starting it at the new position, and the number is not scaled: a variable
  // holding 3 means 3 here but 300 for the other two kinds.
  if (e->type == kTypeTune && TuneOk()) Tune.start(IntOr(g, b, a4, a3), 0);
  if (e->type == kTypeOgg) kaSound::SetPlayPosition(e->object, static_cast<uint32_t>(Hundredths(g, b, a4, a3)));
}

void SetAudRate(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
                int32_t a4) {
  uint8_t* b = BlockAt(base, own);
  AudioEntry* e = Audio(IdOf(g, b, a1, a2));
  if (!e || e->type != kTypeSlot || !SlotOk(*e)) return;
  // 10000 is the factor 1.0, reached by a literal 10000 or a variable holding 100. The lower limit
  // of 1 keeps the factor above zero: 0 or less becomes 0.0001.
  const int32_t r = std::max(Hundredths(g, b, a4, a3), 1);
  kaSound::SetMusicSlotRate(e->slot, -9999, r / 10000.0);
}

void GetAudPos(uint8_t* base, VariableGetter* g, VariableSetter* s, int32_t own, int32_t a1, int32_t a2, int32_t a3,
               int32_t) {
  uint8_t* b = BlockAt(base, own);
  AudioEntry* e = Audio(IdOf(g, b, a1, a2));
  if (!e) return;
  // A slot row with a bad slot number still writes 0. For a tune row or an ID out of range the
  // variable keeps its old value.
  if (e->type == kTypeSlot)
    Set(s, b, a3, SlotOk(*e) ? static_cast<float>(kaSound::GetMusicSlotProgress(e->slot) * 0.01) : 0.0f);
  if (e->type == kTypeOgg) Set(s, b, a3, static_cast<float>(kaSound::GetPlayPosition(e->object) * 0.01));
}

// One track, repeated; nothing without a disc that is ready. Tracks outside 0..99 are refused.
void PlayCd(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t,
            int32_t) {
  if (!kaSound::IsCdReady()) return;
  kaSound::QueryCdTracks();
  kaSound::PlayCdTrack(IntOr(g, BlockAt(base, own), a2, a1));
}

void StopCd(uint8_t*, VariableGetter*, VariableSetter*, int32_t, int32_t, int32_t, int32_t, int32_t) {
  kaSound::StopCd();
}

void PlayMidi(uint8_t* base, VariableGetter* g, VariableSetter*, int32_t own, int32_t a1, int32_t a2, int32_t a3,
              int32_t) {
  const int32_t n = IntOr(g, BlockAt(base, own), a2, a1);
  // Number 3 plays "music3.mid". The number is not checked against any table, and any nonzero
  // argument 3 is passed on as 1.
  kaSound::PlayMidi("music" + std::to_string(n) + ".mid", a3 != 0 ? 1 : 0);
}

void StopMidi(uint8_t*, VariableGetter*, VariableSetter*, int32_t, int32_t, int32_t, int32_t, int32_t) {
  kaSound::StopMidi();
}

}  // namespace

void ResetTuneWarnings() {
  tuneWarnLoop = true;
  tuneWarnOnce = true;
}

// Writes without a bounds check, so the table must reach at least slot 297. The handlers have
// internal linkage, which makes these entries the way the rest of the program reaches them.
void RegisterSoundCommands(ScriptCommandHandler* t) {
  t[kPlayAudio] = &PlayAudio;
  t[kStopAudio] = &StopAudio;
  t[kPlaySound] = &PlaySound;
  t[kStopSound] = &StopSound;
  t[kSetAudVol] = &SetAudVol;
  t[kSetAudPan] = &SetAudPan;
  t[kPauseAudio] = &PauseAudio;
  t[kPlaySoundVpp] = &PlaySoundVpp;
  t[kSetAudPos] = &SetAudPos;
  t[kSetAudRate] = &SetAudRate;
  t[kGetAudPos] = &GetAudPos;
  t[kSetSndPos] = &SetSndPos;
  t[kGetSndPos] = &GetSndPos;
  t[kSoundLoop] = &SoundLoop;
  t[kPlayCd] = &PlayCd;
  t[kStopCd] = &StopCd;
  t[kPlayMidi] = &PlayMidi;
  t[kStopMidi] = &StopMidi;
}

}  // namespace script
