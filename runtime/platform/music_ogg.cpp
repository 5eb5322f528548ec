/*
 * Streams Ogg Vorbis music through a looping sound buffer that holds one second of PCM.
 * LoadObjectOgg pairs an entry of SoundObjectTable with a decoder record, addressed by handle, and
 * decodes the first second. Nothing here feeds the buffer in the background: PlayOgg has to be
 * called again and again, and when the play cursor has moved into the other half it has ReadOggPcm
 * decode the next stretch into the half left behind. The record's nextHalf marks which half is
 * due, and StopOgg sets decoder, buffer and marker back to the beginning together.
 */
#include "runtime/platform/music_ogg.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "host/audio/ogg_vorbis.h"
#include "host/audio/sound_buffer.h"
#include "host/core/results.h"
#include "runtime/platform/image_objects.h"
#include "runtime/platform/sound.h"

namespace kaSound {

namespace {

struct OggStream {
  host::OggVorbisReader vf;
  bool open = false;
  // In bytes, whole frames only. At 11025 Hz stereo the second is 44100 bytes, so this is 44100 /
  // 2 / 4 * 4 = 22048 and the second half takes the other 22052.
  uint32_t halfSize = 0;
  int32_t nextHalf = 0;
};

// Freed records leave a null entry so that later handles keep their meaning. The records stay put
// on the heap when the vector grows, so a pointer from Find remains valid until its record is
// freed.
std::vector<std::unique_ptr<OggStream>>& Streams() {
  static std::vector<std::unique_ptr<OggStream>> s;
  return s;
}

OggStream* Find(int32_t handle) {
  auto& s = Streams();
  if (handle < 1 || static_cast<size_t>(handle) > s.size()) return nullptr;
  return s[static_cast<size_t>(handle) - 1].get();
}

int32_t NewStream() {
  auto& s = Streams();
  for (size_t i = 0; i < s.size(); ++i)
    if (!s[i]) {
      s[i] = std::make_unique<OggStream>();
      return static_cast<int32_t>(i + 1);
    }
  s.push_back(std::make_unique<OggStream>());
  return static_cast<int32_t>(s.size());
}

// Fills [offset, offset + bytes) of the buffer with decoded PCM.
bool Refill(host::SoundBuffer* b, int32_t stream, uint32_t offset, uint32_t bytes, int32_t loop) {
  void* p1 = nullptr;
  void* p2 = nullptr;
  uint32_t n1 = 0, n2 = 0;
  if (!b || b->Lock(offset, bytes, &p1, &n1, &p2, &n2) != host::DS_OK) return false;
  ReadOggPcm(stream, static_cast<uint8_t*>(p1), n1, loop);
  b->Unlock(p1, n1, p2, n2);
  return true;
}

}  // namespace

int32_t LoadObjectOgg(const std::string& nameSjis, int32_t* stream) {
  constexpr const char* kFunc = "kaSound::LoadObjectOgg";
  if (!SoundAvailable) return -1;
  const int32_t object = detail::TargetObject(kFunc);
  if (object < 0) return -1;
  const std::string path = kaDraw::ExePathOf(nameSjis);
  const int32_t handle = NewStream();
  if (stream) *stream = handle;
  OggStream* s = Find(handle);
  // The unopened record stays allocated under its handle until FreeOggStream.
  if (!s->vf.Open(path)) return -1;
  s->open = true;
  // The pointer s dangles once this has run.
  auto drop = [&] {
    FreeOggStream(handle);
    if (stream) *stream = 0;
  };
  const uint16_t channels = static_cast<uint16_t>(std::clamp(s->vf.Channels(), 0, 0xFFFF));
  const uint32_t rate = s->vf.Rate();
  const uint16_t align = static_cast<uint16_t>(channels * 2);
  const uint32_t bytes = rate * align;
  // Laid out as WAVEFORMATEX; the last two bytes, cbSize, stay 0. 44100 Hz stereo gives align 4
  // and 176400 bytes a second.
  uint8_t format[18] = {};
  const uint16_t tag = host::WAVE_FORMAT_PCM, bits = 16;
  std::memcpy(format + 0, &tag, 2);
  std::memcpy(format + 2, &channels, 2);
  std::memcpy(format + 4, &rate, 4);
  std::memcpy(format + 8, &bytes, 4);
  std::memcpy(format + 12, &align, 2);
  std::memcpy(format + 14, &bits, 2);

  SoundObject& o = SoundObjectTable[object];
  o.duplicateCount = 1;
  o.echoCounter = -1;
  if (!RebuildMode) o.current = 0;
  const std::vector<uint8_t> silence(bytes, 0);
  const int32_t r = detail::CreateDuplicate(object, 0, format, silence.data(), bytes);
  if (r != host::DS_OK) {
    drop();
    o = SoundObject{};
    return detail::SoundError(kFunc, "サウンドバッファが生成できません", r);
  }
  if (!Refill(o.dup[0].buffer, handle, 0, bytes, 0)) {
    drop();
    host::ReleaseSoundBuffer(o.dup[0].buffer);
    o = SoundObject{};
    return detail::SoundError(kFunc, "サウンドバッファがロックできないため初期化に失敗しました", 0);
  }
  // Halves end on whole frames, so a stereo rate that is odd keeps its channels in place.
  s->halfSize = bytes / 2 / align * align;
  // The whole buffer is already filled, so the first half is due only after the cursor leaves it.
  s->nextHalf = 0;
  o.inUse = 1;
  o.fromPack = 0;
  o.stream = StreamRecord{};
  o.oggMusic = 1;
  if (!RebuildMode && nameSjis.size() > static_cast<size_t>(kNameChars)) drop();
  return detail::StoreName(object, nameSjis, kFunc, "ファイル名またはリソース名が長すぎます");
}

void PlayOgg(int32_t object, int32_t stream, int32_t loop) {
  OggStream* s = Find(stream);
  if (!s || !s->open || detail::UsedObject(object) < 0) return;
  SoundObject& o = SoundObjectTable[object];
  host::SoundBuffer* b = o.dup[o.current].buffer;
  if (!b) return;
  uint32_t status = 0;
  b->GetStatus(&status);
  if (!(status & host::DSBSTATUS_PLAYING)) {
    b->Stop();
    b->SetCurrentPosition(0);
    b->Play(host::DSBPLAY_LOOPING);
    o.current = (o.current + 1) % o.duplicateCount;
    o.loopFlag = 1;
  }
  uint32_t cursor = 0;
  b->GetCurrentPosition(&cursor, nullptr);
  // With halves of 88200 bytes, a cursor at 90000 refills bytes 0 to 88199 once; the next refill
  // waits until the cursor wraps below 88200. The marker moves only if Refill succeeds, so a
  // failed lock is tried again on the next call.
  if (s->nextHalf == 0) {
    if (cursor >= s->halfSize && Refill(b, stream, 0, s->halfSize, loop)) s->nextHalf = 1;
  } else if (cursor < s->halfSize && Refill(b, stream, s->halfSize, b->Size() - s->halfSize, loop)) {
    s->nextHalf = 0;
  }
}

uint32_t ReadOggPcm(int32_t stream, uint8_t* destination, uint32_t bytes, int32_t loop) {
  if (!destination) return 0;
  std::memset(destination, 0, bytes);
  OggStream* s = Find(stream);
  if (!s || !s->open) return 0;
  uint32_t sum = 0;
  bool justRewound = false;
  while (sum < bytes) {
    const int want = static_cast<int>(std::min<uint32_t>(bytes - sum, 4096));
    const long got = s->vf.Read(destination + sum, want);
    if (got == 0) {
      // An empty stream never loops forever.
      if (!loop || justRewound) break;
      s->vf.SeekSeconds(0);
      justRewound = true;
      continue;
    }
    if (got < 0) break;
    // Decoded data clears the flag, so a tune shorter than the request can repeat several times
    // within it.
    justRewound = false;
    sum += static_cast<uint32_t>(got);
  }
  return sum;
}

void StopOgg(int32_t object, int32_t stream) {
  OggStream* s = Find(stream);
  if (!s) return;
  // The rewind has to come before the refill below, which then loads the opening second again.
  if (s->open) s->vf.SeekSeconds(0);
  Stop(object);
  if (detail::UsedObject(object) >= 0) {
    SoundObject& o = SoundObjectTable[object];
    for (int32_t i = 0; i < o.duplicateCount; ++i)
      if (host::SoundBuffer* b = o.dup[i].buffer) Refill(b, stream, 0, b->Size(), 0);
  }
  s->nextHalf = 0;
}

void FreeOggStream(int32_t stream) {
  if (!Find(stream)) return;
  Streams()[static_cast<size_t>(stream) - 1].reset();
}

void SeekOgg(int32_t stream, double seconds) {
  OggStream* s = Find(stream);
  // Moves the decoder only; sound already in the buffer is not replaced until its half is
  // refilled.
  if (s && s->open) s->vf.SeekSeconds(seconds);
}

namespace detail {
uint32_t OggHalfSize(int32_t stream) {
  OggStream* s = Find(stream);
  return s ? s->halfSize : 0;
}
int32_t OggNextHalf(int32_t stream) {
  OggStream* s = Find(stream);
  return s ? s->nextHalf : 0;
}
int OggStreamCount() {
  int n = 0;
  for (auto& s : Streams()) n += s ? 1 : 0;
  return n;
}
}  // namespace detail

}  // namespace kaSound
