/*
 * Loads sounds into a fixed table of objects, gives each up to ten identical device buffers, and
 * plays, adjusts, pauses and frees them by table index. A load picks a slot, reads WAV bytes or
 * falls back to decoding Ogg Vorbis, creates the buffers and then stores the name. The table is
 * also the memory for a rebuild: releasing the device drops the buffers but keeps names, counts
 * and settings, and Rebuild runs the loaders again slot by slot. InitSound has to succeed first,
 * because the object calls test SoundAvailable, mostly through UsedObject, and otherwise do
 * nothing.
 */
#include "runtime/platform/sound.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "formats/release_copy.h"
#include "formats/wave_file.h"
#include "host/audio/ogg_vorbis.h"
#include "host/audio/sound_buffer.h"
#include "host/core/files.h"
#include "host/core/random.h"
#include "host/core/results.h"
#include "host/core/sjis.h"
#include "runtime/platform/image_objects.h"
#include "runtime/platform/report.h"
#include "runtime/platform/sound_cd_midi.h"
#include "runtime/platform/system.h"
#include "runtime/state/runtime_globals.h"

namespace kaSound {

// The index into this table is the handle callers hold. A rebuild loads a sound back into the same
// slot, so handles survive a change of device or format.
SoundObject SoundObjectTable[kObjectCount];
int32_t SoundAvailable = 0;
// While this is 1, TargetObject hands out ObjectBeingLoaded, CreateDuplicate puts stored settings
// back, FillObject keeps the rotation index and StoreName leaves the name alone.
int32_t RebuildMode = 0;
int32_t ObjectBeingLoaded = 0;
namespace {
// Largest sound decoded whole into memory (bytes); a longer one is refused as
// an allocation failure rather than exhausting memory.
constexpr uint64_t kMaxSoundBytes = 256u << 20;
}  // namespace

namespace detail {

// The result is -1 whatever the error code, so a failing load can report and return in one
// statement. The converted string is a temporary that lives until the Error call has returned.
int32_t SoundError(const char* func, const char* utf8Message, int32_t result) {
  kaDraw::Error(func, host::Utf8ToSjis(utf8Message).c_str(), result);
  return -1;
}

// The range test comes before the table access, so an arbitrary index from a caller is rejected
// without being read. With no device open even an occupied slot counts as unusable, while its
// contents stay in place for a rebuild.
int32_t UsedObject(int32_t object) {
  if (!SoundAvailable || object < 0 || object >= kObjectCount || !SoundObjectTable[object].inUse) return -1;
  return object;
}

// The lowest free index wins, so a freed slot is handed out again before higher ones. The search
// itself claims nothing; the slot counts as taken once FillObject sets inUse.
int32_t FirstFreeObject() {
  for (int32_t i = 0; i < kObjectCount; ++i)
    if (!SoundObjectTable[i].inUse) return i;
  return -1;
}

void ReportCreated(int32_t object, uint32_t bytes) {
  ReportPrintf("CreateSoundBuffer = No.%d (SIZE %2.3f MB) / RAM %2.3f MB\n", object, bytes / 1048576.0,
               static_cast<double>(kaSystem::GetFreeMemory()) / 1048576.0);
}

// Needs at least 16 readable bytes at `format`. The fields are copied singly because the block is
// raw file data with no promise of alignment; anything after bitsPerSample is ignored here.
int32_t CreateDuplicate(int32_t object, int32_t d, const uint8_t* format, const uint8_t* bytes, uint32_t size) {
  host::WaveFormat f;
  std::memcpy(&f.formatTag, format + 0, 2);
  std::memcpy(&f.channels, format + 2, 2);
  std::memcpy(&f.samplesPerSec, format + 4, 4);
  std::memcpy(&f.avgBytesPerSec, format + 8, 4);
  std::memcpy(&f.blockAlign, format + 12, 2);
  std::memcpy(&f.bitsPerSample, format + 14, 2);
  host::SoundBuffer* b = nullptr;
  const int32_t r = host::CreateSoundBuffer(f, size, &b, NoStop ? host::DSBCAPS_GLOBALFOCUS : 0);
  if (r != host::DS_OK) return r;
  ReportCreated(object, size);
  void* p1 = nullptr;
  void* p2 = nullptr;
  uint32_t n1 = 0, n2 = 0;
  if (b->Lock(0, size, &p1, &n1, &p2, &n2) == host::DS_OK) {
    // The lock starts at offset 0 and spans the whole buffer, so it does not wrap and the first
    // region takes the samples.
    std::memcpy(p1, bytes, n1);
    b->Unlock(p1, n1, p2, n2);
  }
  Duplicate& dup = SoundObjectTable[object].dup[d];
  dup.buffer = b;
  if (RebuildMode) {
    // A rebuilt buffer sounds as its predecessor was set.
    b->SetVolume(dup.volume);
    b->SetFrequency(static_cast<uint32_t>(dup.frequency));
    b->SetPan(dup.pan);
    return host::DS_OK;
  }
  // The rate is read back from the new buffer and becomes both the current and the base frequency.
  // SetFrequencyOffset and StartEcho work from that base, which a rebuild leaves as it was.
  uint32_t hz = 0;
  b->GetFrequency(&hz);
  dup.frequency = static_cast<int32_t>(hz);
  SoundObjectTable[object].baseFrequency = static_cast<int32_t>(hz);
  dup.volume = 0;
  dup.pan = 0;
  return host::DS_OK;
}

// Outside a rebuild the slot is still marked free on return, so a load that fails before
// FillObject has nothing to undo.
int32_t TargetObject(const char* func) {
  if (RebuildMode) return ObjectBeingLoaded;
  const int32_t object = FirstFreeObject();
  if (object < 0) return SoundError(func, "オブジェクト数が多過ぎます", 0);
  ObjectBeingLoaded = object;
  return object;
}

// The caller has to refuse mix counts above kMaxDuplicates beforehand, since the count is used
// directly to index dup[]. The sign of `mix` matters too: 3 gives three duplicates that can echo,
// -3 gives three that cannot, and 0, 1 or -1 give one without echo.
int32_t FillObject(int32_t object, int32_t mix, const WaveData& w, const char* func) {
  SoundObject& o = SoundObjectTable[object];
  // A mix count of 0 still makes one buffer, so an object in use always has one.
  o.duplicateCount = std::max(mix == std::numeric_limits<int32_t>::min() ? kMaxDuplicates : std::abs(mix), 1);
  o.echoCounter = mix >= 2 ? 0 : -1;
  // A rebuild keeps the rotation where it was, so the next play uses the same duplicate it would
  // have used before.
  if (!RebuildMode) o.current = 0;
  const uint32_t size = static_cast<uint32_t>(w.samples.size());
  for (int32_t d = 0; d < o.duplicateCount; ++d) {
    const int32_t r = CreateDuplicate(object, d, w.format.data(), w.samples.data(), size);
    if (r != host::DS_OK) {
      // The buffers made so far go too, so the slot is free again.
      for (Duplicate& dup : o.dup) {
        host::ReleaseSoundBuffer(dup.buffer);
        dup = Duplicate{};
      }
      o = SoundObject{};
      return SoundError(func, "サウンドバッファが生成できません", r);
    }
  }
  // The slot is claimed after the last buffer exists. From here on UsedObject accepts it, which
  // StoreName relies on when it has to free the object again.
  o.inUse = 1;
  o.fromPack = 0;
  o.stream = StreamRecord{};
  return object;
}

// Runs after FillObject, because FreeObject ignores a slot that is not in use. The limit counts
// Shift-JIS bytes, not characters: 30 bytes fit, with the terminator in the last element of the
// array.
int32_t StoreName(int32_t object, const std::string& nameSjis, const char* func, const char* message) {
  if (RebuildMode) return object;
  if (nameSjis.size() > static_cast<size_t>(kNameChars)) {
    // Freed again rather than left in use without a name the loader could free it by.
    FreeObject(object);
    return SoundError(func, message, 0);
  }
  SoundObject& o = SoundObjectTable[object];
  std::memcpy(o.name, nameSjis.data(), nameSjis.size());
  o.name[nameSjis.size()] = 0;
  return object;
}

}  // namespace detail

using detail::SoundError;
using detail::UsedObject;

namespace {

// Releases the buffers; the duplicates keep their volume, pan and frequency for a rebuild.
void ReleaseBuffers(SoundObject& o) {
  for (Duplicate& d : o.dup) {
    if (d.buffer) d.buffer->Stop();
    host::ReleaseSoundBuffer(d.buffer);
    // Rebuild takes a null buffer in duplicate 0 as the sign that a reload failed, so the pointer
    // has to be cleared here.
    d.buffer = nullptr;
  }
}

host::SoundBuffer* beepBuffer = nullptr;

// The duplicates a setter addresses: the current one for -2, else all.
template <typename F>
void ForSetter(SoundObject& o, int32_t duplicate, F f) {
  // A rotating play has already moved `current` on, so -2 prepares the duplicate that the next
  // such play will use, not the one just started. With a single duplicate the two are the same.
  if (duplicate == -2) {
    f(o.dup[o.current]);
    return;
  }
  for (int32_t i = 0; i < o.duplicateCount; ++i) f(o.dup[i]);
}

// The duplicates of the operations without a caller: n >= 0 that one, -2 the
// current one, any other negative value all.
template <typename F>
void ForEach(SoundObject& o, int32_t duplicate, F f) {
  // An index at or past the duplicate count is ignored. This differs from ForSetter, where a value
  // of 0 or more reaches all the duplicates.
  if (duplicate >= 0) {
    if (duplicate < o.duplicateCount) f(o.dup[duplicate]);
    return;
  }
  ForSetter(o, duplicate, f);
}

// The value is recorded even when there is no buffer, since the stored settings are what a rebuild
// applies to the new one. The pan and frequency versions work the same way.
void SetDupVolume(Duplicate& d, int32_t v) {
  d.volume = v;
  if (d.buffer) d.buffer->SetVolume(v);
}
void SetDupPan(Duplicate& d, int32_t p) {
  d.pan = p;
  if (d.buffer) d.buffer->SetPan(p);
}
void SetDupFrequency(Duplicate& d, int32_t hz) {
  d.frequency = hz;
  if (d.buffer) d.buffer->SetFrequency(static_cast<uint32_t>(hz));
}

// The products are formed in double from the float factor: 0.9f x 10000 is
// 8999.99..., so the default master volume is -1001.
int32_t MasterVolume() { return static_cast<int32_t>(std::trunc(static_cast<double>(SoundVolume) * 10000.0)) - 10000; }

// Resets the duplicates to base frequency, centre and master volume, so leftovers of an earlier
// echo do not colour this one. Setting the counter to 1 arms StepEchoPan, and the side the pan
// moves to first is picked at random.
void StartEcho(SoundObject& o) {
  for (int32_t i = 0; i < o.duplicateCount; ++i) {
    SetDupFrequency(o.dup[i], o.baseFrequency);
    SetDupPan(o.dup[i], 0);
    SetDupVolume(o.dup[i], MasterVolume());
  }
  o.echoCounter = 1;
  o.echoTimer = 0;
  o.echoPan = static_cast<float>(o.dup[o.current].pan);
  o.echoDirection = (host::rand() & 1) ? 1 : -1;
}

// Common path of Play and PlayLoop. A negative `duplicate` plays the current one and then
// advances; an explicit index plays that one and leaves the rotation alone.
void Start(int32_t object, int32_t duplicate, bool loop) {
  if (UsedObject(object) < 0) return;
  SoundObject& o = SoundObjectTable[object];
  // Only -2 starts an echo. The repeats come back through here with -3, which rotates in the same
  // way but does not set the counter back to 1.
  if (!loop && duplicate == -2 && o.echoCounter >= 0) StartEcho(o);
  int32_t d = duplicate;
  if (d < 0) {
    d = o.current;
  } else if (d >= o.duplicateCount) {
    return;
  }
  // A stream is wound back before its buffer starts. The buffer then loops even for a plain Play,
  // because it holds just a part of the sound and is refilled while it runs.
  if (o.stream.mark) ResetStream(object);
  if (host::SoundBuffer* b = o.dup[d].buffer) {
    b->Stop();
    b->SetCurrentPosition(0);
    b->Play(loop || o.stream.mark ? host::DSBPLAY_LOOPING : 0);
  }
  // Advances after the play, wrapping at the count: with three duplicates the order is 0, 1, 2, 0.
  // A fourth play therefore cuts off the first if that is still sounding.
  if (duplicate < 0) o.current = (o.current + 1) % o.duplicateCount;
  o.loopFlag = loop ? 1 : 0;
}

int64_t Clamp64(int64_t v, int64_t lo, int64_t hi) { return std::min(std::max(v, lo), hi); }

// Reads a whole file; false when it cannot be read or is too large.
bool ReadFile(const std::string& path, std::vector<uint8_t>* out) {
  // The allowance above the sample cap leaves room for header chunks around a sound that is itself
  // at the limit.
  return host::ReadFileCapped(path, *out, kMaxSoundBytes + 4096);
}

// Ogg Vorbis decoded whole to 16-bit PCM; 0, 1 when it is not Ogg Vorbis, or
// 2 when the samples cannot be held.
int32_t DecodeOgg(const std::string& path, WaveData* out) {
  host::OggVorbisReader vf;
  // Vorbis is smaller than its samples: a larger file would decode past the cap.
  if (!vf.Open(path, kMaxSoundBytes)) return vf.TooLarge() ? 2 : 1;
  const int64_t total = vf.TotalFrames();
  // Checked before the cast below, where a negative count would turn into a huge unsigned one. For
  // scale, one second of 44100 Hz stereo is 2 x 44100 x 2 = 176400 bytes.
  if (total < 0) return 1;
  const uint64_t bytes = static_cast<uint64_t>(vf.Channels()) * static_cast<uint64_t>(total) * 2;
  if (bytes > kMaxSoundBytes) return 2;
  try {
    out->samples.assign(static_cast<size_t>(bytes), 0);
  } catch (const std::bad_alloc&) {
    return 2;
  }
  // Read may return less than was asked for, so the loop continues from the running sum. If
  // decoding ends early, the rest keeps the zeros assigned above and plays as silence.
  size_t sum = 0;
  while (sum < out->samples.size()) {
    const int want = static_cast<int>(std::min<size_t>(out->samples.size() - sum, 4096));
    const long got = vf.Read(out->samples.data() + sum, want);
    if (got <= 0) break;
    sum += static_cast<size_t>(got);
  }
  const uint16_t channels = static_cast<uint16_t>(vf.Channels());
  const uint32_t rate = vf.Rate();
  vf.Close();
  out->format = formats::PcmWaveFormat(channels, rate);
  return 0;
}

}  // namespace

int32_t ReadWaveFile(const std::string& hostPath, WaveData* out) {
  std::vector<uint8_t> f;
  if (!out || !ReadFile(hostPath, &f)) return 1;
  return ParseWave(f, out);
}

int32_t ParseWave(const std::vector<uint8_t>& f, WaveData* out) { return formats::ParseWaveFile(f, out) ? 0 : 1; }

// Leaves the object table untouched, which lets Reinitialize and PlaySystemSound open the device
// again and rebuild from what the table still holds.
int32_t InitSound() {
  if (host::AudioOpen() != host::DS_OK) {
    SoundAvailable = 0;
    return 0;
  }
  SoundAvailable = 1;
  return 1;
}

void ResetObjectTable() {
  for (SoundObject& o : SoundObjectTable) {
    // The buffers have to go first, because assigning a fresh object would overwrite the only
    // pointers to them.
    ReleaseBuffers(o);
    o = SoundObject{};
  }
}

// Also stops CD playback. Objects keep their inUse mark and settings, so PlaySystemSound can
// rebuild them afterwards; the buffers are released before the device they belong to is closed.
void ReleaseSound(bool processEnding) {
  StopCd();
  host::ReleaseSoundBuffer(beepBuffer);
  beepBuffer = nullptr;
  if (SoundAvailable) {
    for (SoundObject& o : SoundObjectTable)
      if (o.inUse) ReleaseBuffers(o);
    if (processEnding) host::AudioCloseAtExit();
    else host::AudioClose();
  }
  SoundAvailable = 0;
}

int32_t LoadObject(const std::string& nameSjis, int32_t mix) {
  if (!SoundAvailable) return -1;
  constexpr const char* kFunc = "kaSound::LoadObject";
  // The absolute value of the smallest int32 does not fit in an int32, so that input is mapped to
  // 11, which the limit of 10 then refuses.
  const int32_t n = mix == std::numeric_limits<int32_t>::min() ? 11 : std::abs(mix);
  if (n > kMaxDuplicates) return SoundError(kFunc, "ミックス数が多過ぎます", 0);
  const int32_t object = detail::TargetObject(kFunc);
  if (object < 0) return -1;
  const std::string path = kaDraw::ExePathOf(nameSjis);
  WaveData w;
  // The content decides the decoder, not the file extension: a file that does not parse as a wave
  // is offered to the Ogg Vorbis reader.
  if (ReadWaveFile(path, &w) != 0) {
    const int32_t ogg = DecodeOgg(path, &w);
    if (ogg == 2) return SoundError(kFunc, "メモリが確保できないため、Oggファイルの読み込みに失敗しました。", 0);
    // The runtime carries no sound resources, so a name that is no file ends here.
    if (ogg != 0) return SoundError(kFunc, "WAVEリソースが見つかりません", 0);
  }
  if (detail::FillObject(object, mix, w, kFunc) < 0) return -1;
  return detail::StoreName(object, nameSjis, kFunc, "ファイル名またはリソース名が長すぎます");
}

void Play(int32_t object, int32_t duplicate) { Start(object, duplicate, false); }
void PlayLoop(int32_t object, int32_t duplicate) { Start(object, duplicate, true); }

void Stop(int32_t object) {
  if (UsedObject(object) < 0) return;
  SoundObject& o = SoundObjectTable[object];
  // Cancels a running echo but keeps the ability to echo. A value of -1 stays, since it marks an
  // object that cannot.
  if (o.echoCounter >= 0) o.echoCounter = 0;
  for (int32_t i = 0; i < o.duplicateCount; ++i)
    if (host::SoundBuffer* b = o.dup[i].buffer) {
      b->Stop();
      b->SetCurrentPosition(0);
    }
}

void SetVolume(int32_t object, int32_t level, int32_t duplicate) {
  if (UsedObject(object) < 0) return;
  // `level` runs up from silence: with a factor of 0.5, level 10000 gives 5000 - 10000 = -5000, in
  // hundredths of a decibel. The clamp keeps the result within what the device accepts.
  const int64_t v = static_cast<int64_t>(std::trunc(static_cast<double>(level) * SoundVolume)) - 10000;
  const int32_t volume = static_cast<int32_t>(Clamp64(v, host::DSBVOLUME_MIN, host::DSBVOLUME_MAX));
  ForSetter(SoundObjectTable[object], duplicate, [&](Duplicate& d) { SetDupVolume(d, volume); });
}

void ApplyMasterVolume(int32_t object, int32_t duplicate) {
  if (UsedObject(object) < 0) return;
  const int32_t volume = MasterVolume();
  ForSetter(SoundObjectTable[object], duplicate, [&](Duplicate& d) { SetDupVolume(d, volume); });
}

void SetPan(int32_t object, int32_t pan, int32_t duplicate) {
  if (UsedObject(object) < 0) return;
  const int32_t p = std::clamp(pan, host::DSBPAN_LEFT, host::DSBPAN_RIGHT);
  ForSetter(SoundObjectTable[object], duplicate, [&](Duplicate& d) { SetDupPan(d, p); });
}

void SetFrequencyOffset(int32_t object, int32_t steps) {
  if (UsedObject(object) < 0) return;
  SoundObject& o = SoundObjectTable[object];
  // Measured from the base, so repeated calls do not add up: at a base of 22050, 5 steps give
  // 22550 however often it is called. The 64-bit sum keeps large step values from overflowing
  // before the clamp.
  const int64_t hz = Clamp64(int64_t(o.baseFrequency) + 100 * int64_t(steps), 100, 100000);
  SetDupFrequency(o.dup[o.current], static_cast<int32_t>(hz));
}

// Does nothing without an open device or for a free slot, so freeing twice is harmless. The count
// goes back to 1, the value of an unused object.
void FreeObject(int32_t object) {
  if (UsedObject(object) < 0) return;
  SoundObject& o = SoundObjectTable[object];
  o.inUse = 0;
  o.baseFrequency = 0;
  o.fromPack = 0;
  o.oggMusic = 0;
  o.name[0] = 0;
  o.stream = StreamRecord{};
  for (Duplicate& d : o.dup) {
    if (!d.buffer) continue;
    d.buffer->Stop();
    host::ReleaseSoundBuffer(d.buffer);
    d = Duplicate{};
    ReportPrintf("FreeSoundBuffer = No.%d\n", object);
  }
  o.duplicateCount = 1;
}

// Meant to be called once per frame after a play with -2. Time adds up until the interval is
// reached, and then one repeat is played. The timer restarts from 0, so a long frame yields one
// repeat and the excess time is dropped.
void StepEchoPan(int32_t object, float intervalMs, int32_t repeats, int32_t volumeStep, int32_t panStep) {
  if (UsedObject(object) < 0) return;
  SoundObject& o = SoundObjectTable[object];
  if (o.echoCounter < 1 || repeats < 1) return;
  o.echoTimer += kaSystem::FrameDelta() * 1000.0f;
  if (o.echoTimer < intervalMs) return;
  o.echoTimer = 0;
  if (panStep != 0) {
    o.echoPan += static_cast<float>(o.echoDirection * 100 * panStep);
    if (o.echoPan < -30 || o.echoPan > 30) {
      o.echoPan = std::clamp(o.echoPan, -30.0f, 30.0f);
      o.echoDirection = -o.echoDirection;
    }
    // Pan and volume address the current duplicate with -2 and must be set before Play, which
    // starts that duplicate and moves on to the next.
    SetPan(object, static_cast<int32_t>(o.echoPan), -2);
  }
  SetVolume(object, -(o.echoCounter * volumeStep), -2);
  Play(object, -3);
  // The counter starts at 1, so `repeats` = 3 plays at counts 1, 2 and 3; the step to 4 then sets
  // it to 0 and the echo is idle.
  if (++o.echoCounter > repeats) o.echoCounter = 0;
}

void StepEcho(int32_t object, float intervalMs, int32_t repeats, int32_t volumeStep) {
  StepEchoPan(object, intervalMs, repeats, volumeStep, 0);
}

void PanRight(int32_t object, int32_t duplicate) {
  if (UsedObject(object) < 0) return;
  ForEach(SoundObjectTable[object], duplicate, [](Duplicate& d) { SetDupPan(d, host::DSBPAN_RIGHT); });
}
void PanLeft(int32_t object, int32_t duplicate) {
  if (UsedObject(object) < 0) return;
  ForEach(SoundObjectTable[object], duplicate, [](Duplicate& d) { SetDupPan(d, host::DSBPAN_LEFT); });
}
void AddPan(int32_t object, int32_t value, int32_t duplicate) {
  if (UsedObject(object) < 0) return;
  ForEach(SoundObjectTable[object], duplicate, [&](Duplicate& d) {
    // Builds on the pan last set, with 100 units per step: 9950 plus 2 steps would be 10150 and is
    // held at 10000.
    SetDupPan(d, static_cast<int32_t>(Clamp64(int64_t(d.pan) + 100 * int64_t(value), -10000, 10000)));
  });
}
void AddFrequency(int32_t object, int32_t value, int32_t duplicate) {
  if (UsedObject(object) < 0) return;
  ForEach(SoundObjectTable[object], duplicate, [&](Duplicate& d) {
    // Unlike SetFrequencyOffset this starts from the frequency last set, so repeated calls
    // accumulate.
    SetDupFrequency(d, static_cast<int32_t>(Clamp64(int64_t(d.frequency) + 100 * int64_t(value), 100, 100000)));
  });
}

// The playing state is read from the buffer itself, separately for each duplicate, so one call can
// pause some and start others. A negative `duplicate` reaches them all, -2 included.
void TogglePause(int32_t object, int32_t duplicate) {
  if (UsedObject(object) < 0) return;
  SoundObject& o = SoundObjectTable[object];
  auto toggle = [&](Duplicate& d) {
    if (!d.buffer) return;
    uint32_t status = 0;
    d.buffer->GetStatus(&status);
    if (status & host::DSBSTATUS_PLAYING) {
      d.buffer->GetCurrentPosition(&d.pausePosition, nullptr);
      d.buffer->Stop();
    } else {
      d.buffer->SetCurrentPosition(d.pausePosition);
      d.buffer->Play(o.loopFlag ? host::DSBPLAY_LOOPING : 0);
    }
  };
  if (duplicate >= 0) {
    if (duplicate < o.duplicateCount) toggle(o.dup[duplicate]);
  } else {
    for (int32_t i = 0; i < o.duplicateCount; ++i) toggle(o.dup[i]);
  }
}

uint32_t GetPlayPosition(int32_t object) {
  if (UsedObject(object) < 0 || !SoundObjectTable[object].dup[0].buffer) return 0;
  uint32_t play = 0;
  SoundObjectTable[object].dup[0].buffer->GetCurrentPosition(&play, nullptr);
  return play;
}

void SetPlayPosition(int32_t object, uint32_t bytes) {
  if (UsedObject(object) < 0 || !SoundObjectTable[object].dup[0].buffer) return;
  SoundObjectTable[object].dup[0].buffer->SetCurrentPosition(bytes);
}

// After a rotating play this is the buffer that will be used next, unless the object has just one
// duplicate.
host::SoundBuffer* CurrentBuffer(int32_t object) {
  if (UsedObject(object) < 0) return nullptr;
  const SoundObject& o = SoundObjectTable[object];
  return o.dup[o.current].buffer;
}

}  // namespace kaSound

namespace kaSound {

namespace {

// Loads every object in use again into its own slot, as it was set.
void Rebuild(const std::vector<host::WaveFormat>& musicFormats, const std::vector<uint32_t>& musicSizes) {
  // Has to be back at 0 before ordinary loads resume; otherwise they would land in the last
  // rebuilt slot instead of a free one.
  RebuildMode = 1;
  for (int32_t i = 0; i < kObjectCount; ++i) {
    SoundObject& o = SoundObjectTable[i];
    if (!o.inUse) continue;
    ObjectBeingLoaded = i;
    // Copied out of the slot, because a loader that fails while making buffers resets the whole
    // object, name included.
    const std::string name = o.name;
    // Turns the stored state back into the `mix` argument: three duplicates with echo give 3,
    // three without give -3, and FillObject derives the same count and echo ability again.
    const int32_t mix = o.echoCounter >= 0 ? o.duplicateCount : -o.duplicateCount;
    if (o.oggMusic) {
      // A music object gets its one-second buffer back; the next play refills it.
      const host::WaveFormat& f = musicFormats[static_cast<size_t>(i)];
      host::SoundBuffer* b = nullptr;
      if (host::CreateSoundBuffer(f, musicSizes[static_cast<size_t>(i)], &b,
                                  NoStop ? host::DSBCAPS_GLOBALFOCUS : 0) == host::DS_OK) {
        o.dup[0].buffer = b;
        b->SetVolume(o.dup[0].volume);
        b->SetFrequency(static_cast<uint32_t>(o.dup[0].frequency));
        b->SetPan(o.dup[0].pan);
      }
    } else if (o.stream.mark) {
      // Passes the length streamed so far as the limit, so a stream that covered part of its entry
      // covers the same part again.
      LoadStream(name, static_cast<int32_t>(o.stream.dataEnd - o.stream.dataStart));
    } else if (o.fromPack) {
      LoadPack(name, mix);
    } else {
      LoadObject(name, mix);
    }
    // A sound that could not be made again leaves its slot free.
    if (!SoundObjectTable[i].dup[0].buffer) SoundObjectTable[i] = SoundObject{};
  }
  RebuildMode = 0;
}

// The buffer forms of the music objects, which a rebuild makes again empty.
void CaptureMusicForms(std::vector<host::WaveFormat>* formats, std::vector<uint32_t>* sizes) {
  // Both lists are indexed by object number, with default entries for slots that hold no music, so
  // Rebuild can look a slot up directly.
  formats->assign(kObjectCount, host::WaveFormat{});
  sizes->assign(kObjectCount, 0);
  for (int32_t i = 0; i < kObjectCount; ++i) {
    const SoundObject& o = SoundObjectTable[i];
    if (o.inUse && o.oggMusic && o.dup[0].buffer) {
      (*formats)[static_cast<size_t>(i)] = o.dup[0].buffer->Format();
      (*sizes)[static_cast<size_t>(i)] = o.dup[0].buffer->Size();
    }
  }
}

void ReleaseForRebuild(std::vector<host::WaveFormat>* formats, std::vector<uint32_t>* sizes) {
  // Format and size are read from the live buffers, so this has to come before the release.
  CaptureMusicForms(formats, sizes);
  for (SoundObject& o : SoundObjectTable)
    if (o.inUse) ReleaseBuffers(o);
}

}  // namespace

void SelectFormat(int32_t channels, int32_t rate, int32_t bits) {
  if (!SoundAvailable) return;
  std::vector<host::WaveFormat> formats;
  std::vector<uint32_t> sizes;
  ReleaseForRebuild(&formats, &sizes);
  const int32_t hz = rate == 8 ? 8000 : rate == 11 ? 11025 : rate == 22 ? 22050 : rate == 44 ? 44100 : rate;
  host::WaveFormat f;
  f.channels = static_cast<uint16_t>(std::clamp(channels, 0, 0xFFFF));
  f.samplesPerSec = static_cast<uint32_t>(std::max(hz, 0));
  f.bitsPerSample = static_cast<uint16_t>(std::clamp(bits, 0, 0xFFFF));
  // Derived from the fields above: 2 channels at 16 bits give 4 bytes per frame, and at 44100 Hz
  // that makes 176400 bytes per second.
  f.blockAlign = static_cast<uint16_t>(f.channels * f.bitsPerSample / 8);
  f.avgBytesPerSec = f.samplesPerSec * f.blockAlign;
  const int32_t r = host::SetPrimaryFormat(f);
  if (r != host::DS_OK) {
    SoundError("kaSound::SelectFormat", "再生フォーマットを変更できません", r);
    // The sounds were released for the change; they come back in the format that stays.
  }
  Rebuild(formats, sizes);
}

void Reinitialize() {
  if (!SoundAvailable) return;
  std::vector<host::WaveFormat> formats;
  std::vector<uint32_t> sizes;
  ReleaseForRebuild(&formats, &sizes);
  host::AudioClose();
  // If the device does not open again, SoundAvailable is 0 and the table keeps its entries, which
  // the object calls then ignore.
  if (InitSound()) Rebuild(formats, sizes);
}

void PlaySystemSound(const std::string& nameSjis) {
  const int32_t was = SoundAvailable;
  std::vector<host::WaveFormat> formats;
  std::vector<uint32_t> sizes;
  // Taken before ReleaseSound, which drops the buffers the formats are read from. The flag saved
  // above keeps a run that had no device from opening one here.
  CaptureMusicForms(&formats, &sizes);
  ReleaseSound();
  host::PlayFileAndWait(kaDraw::ExePathOf(nameSjis));
  if (was && InitSound()) Rebuild(formats, sizes);
}

void Beep() {
  if (!SoundAvailable) return;
  if (!beepBuffer) {
    // A tenth of a second of 880 Hz, made once.
    host::WaveFormat f;
    f.channels = 1;
    f.samplesPerSec = 22050;
    f.bitsPerSample = 16;
    f.blockAlign = 2;
    f.avgBytesPerSec = 44100;
    // 4410 bytes are 2205 samples of 16 bits, a tenth of a second at 22050 Hz. The buffer is kept
    // for later calls until ReleaseSound drops it.
    if (host::CreateSoundBuffer(f, 4410, &beepBuffer) != host::DS_OK) return;
    void* p1;
    void* p2;
    uint32_t n1, n2;
    if (beepBuffer->Lock(0, 4410, &p1, &n1, &p2, &n2) == host::DS_OK) {
      auto* s = static_cast<int16_t*>(p1);
      for (uint32_t i = 0; i < n1 / 2; ++i)
        s[i] = static_cast<int16_t>(std::lrint(8000.0 * std::sin(2.0 * M_PI * 880.0 * i / 22050.0)));
      beepBuffer->Unlock(p1, n1, p2, n2);
    }
  }
  // Rewinding first makes a second call restart the tone instead of continuing one that is still
  // sounding.
  beepBuffer->Stop();
  beepBuffer->SetCurrentPosition(0);
  beepBuffer->Play(0);
}

}  // namespace kaSound
