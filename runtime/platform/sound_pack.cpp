// Sound packs: many WAV sounds in one file, loaded whole or streamed through a
// four-second buffer refilled half by half.
#include <algorithm>
#include <cstring>

#include "formats/sound_pack.h"
#include "formats/wave_file.h"
#include "host/audio/sound_buffer.h"
#include "host/core/files.h"
#include "host/core/paths.h"
#include "host/core/results.h"
#include "host/core/sjis.h"
#include "runtime/platform/image_objects.h"
#include "runtime/platform/sound.h"
#include "runtime/platform/system.h"

namespace kaSound {

namespace {

// The pack's path, shared by SetPackFile, LoadPack and LoadStream; it is empty until SetPackFile
// has run.
std::string& PackPath() {
  static std::string p;
  return p;
}

using PackEntry = formats::SoundPackEntry;

// Upper case of the ASCII letters, leaving double-byte characters alone.
std::string Upper(const std::string& sjis) {
  std::string r = sjis;
  for (size_t i = 0; i < r.size(); ++i) {
    const auto c = static_cast<uint8_t>(r[i]);
    // The second byte of a Shift-JIS character can fall in the range a to z. 0x83 0x61, for
    // example, would turn into another character if its 0x61 were raised to 0x41, so the pair is
    // stepped over.
    if (host::IsDBCSLeadByte(c)) {
      ++i;
    } else if (c >= 'a' && c <= 'z') {
      r[i] = static_cast<char>(c - 'a' + 'A');
    }
  }
  return r;
}

// The part after the last backslash (never inside a double-byte character).
std::string LastComponent(const std::string& sjis) {
  size_t start = 0;
  for (size_t i = 0; i < sjis.size(); ++i) {
    const auto c = static_cast<uint8_t>(sjis[i]);
    // 0x5C, the backslash, can also be a second byte, as in 0x83 0x5C; without this skip such a
    // name would be cut in mid-character.
    if (host::IsDBCSLeadByte(c)) {
      ++i;
    } else if (c == '\\' || c == '/') {
      start = i + 1;
    }
  }
  return sjis.substr(start);
}

enum class Find { kFound, kNoPack, kNoEntry };

// Walks the pack's entries for `upperName`; every size is checked against the file.
Find FindEntry(const std::string& pack, const std::string& upperName, PackEntry* out) {
  const host::FileReader in(pack);
  if (!in.Ready()) return Find::kNoPack;
  const auto read = [&in](uint64_t offset, void* dest, size_t size) { return in.ReadAt(offset, dest, size); };
  PackEntry e;
  // Entries lie end to end, so each one's End() is where the next begins. The walk stops at the
  // first entry that cannot be read, and the first match wins when a name occurs twice.
  for (uint64_t at = 0; formats::ReadSoundPackEntry(read, in.Size(), at, &e); at = e.End()) {
    if (e.name == upperName) {
      *out = std::move(e);
      return Find::kFound;
    }
  }
  return Find::kNoEntry;
}

bool ReadAt(const std::string& pack, uint64_t offset, uint8_t* dest, uint32_t bytes) {
  // The file is opened anew for each read, so a playing stream holds no handle between refills.
  return host::FileReader(pack).ReadAt(offset, dest, bytes);
}

// A name game data gives for a file to write: relative and inside the game's folder.
bool SafeName(const std::string& sjis) { return sjis.empty() || host::StoredPathStaysInside(sjis); }

// Fills [offset, offset + bytes) of a stream's buffer from the pack, looping or
// ending in silence; false when the pack cannot be read.
bool FillFromPack(SoundObject& o, uint32_t offset, uint32_t bytes) {
  StreamRecord& r = o.stream;
  host::SoundBuffer* b = o.dup[0].buffer;
  void* p1;
  void* p2;
  uint32_t n1, n2;
  // A missing buffer or a failed lock returns true: false is kept for read errors, on which
  // Streaming reports and stops the sound.
  if (!b || b->Lock(offset, bytes, &p1, &n1, &p2, &n2) != host::DS_OK) return true;
  auto* dest = static_cast<uint8_t*>(p1);
  // Unsigned 8-bit samples rest at 0x80, wider ones at 0. The range is silenced first, so whatever
  // the loop below leaves unwritten is quiet. No caller's range runs past the buffer's end, so the
  // second part of the lock is not filled.
  const uint8_t silence = b->Format().bitsPerSample == 8 ? 0x80 : 0;
  std::memset(dest, silence, n1);
  bool ok = true;
  uint32_t done = 0;
  // A negative endCountdown means there is still data to play; from 0 up the end has been reached
  // and the refill stays silent.
  if (r.endCountdown < 0) {
    while (done < n1) {
      // With 44100 bytes to fill and 10000 left before dataEnd, the first pass copies 10000. A
      // looping sound then takes the other 34100 from dataStart; any other leaves them silent.
      const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(n1 - done, r.dataEnd - r.next));
      if (n > 0 && !ReadAt(r.packPath, r.next, dest + done, n)) {
        ok = false;
        break;
      }
      done += n;
      r.next += n;
      if (r.next < r.dataEnd) continue;
      // The test for an empty section matters: with dataEnd equal to dataStart a looping sound
      // would go round here forever without copying a byte.
      if (o.loopFlag && r.dataEnd > r.dataStart) {
        r.next = r.dataStart;
      } else {
        r.endCountdown = 1;  // one refill of silence, then the stop
        break;
      }
    }
  }
  b->Unlock(p1, n1, p2, n2);
  return ok;
}

}  // namespace

void SetPackFile(const std::string& nameSjis) { PackPath() = kaDraw::ExePathOf(nameSjis); }

int32_t LoadPack(const std::string& nameSjis, int32_t mix) {
  constexpr const char* kFunc = "kaSound::LoadPack";
  if (!SoundAvailable) return -1;
  if (mix < -kMaxDuplicates || mix > kMaxDuplicates) return detail::SoundError(kFunc, "ミックス数が多過ぎます", 0);
  if (!RebuildMode && nameSjis.size() > static_cast<size_t>(kNameChars))
    return detail::SoundError(kFunc, "ファイル名が長すぎます", 0);
  const int32_t object = detail::TargetObject(kFunc);
  if (object < 0) return -1;
  PackEntry e;
  // Entry names are stored in upper case by AppendPackSound and compared byte for byte, so the
  // wanted name is raised the same way.
  const Find f = FindEntry(PackPath(), Upper(nameSjis), &e);
  if (f == Find::kNoPack) return detail::SoundError(kFunc, "パックファイル名が指定されていません", 0);
  if (f == Find::kNoEntry) return detail::SoundError(kFunc, "WAVEファイルを読み込めません", 0);
  WaveData w;
  w.format = e.format;
  w.samples.resize(e.dataBytes);
  if (!ReadAt(PackPath(), e.dataStart, w.samples.data(), e.dataBytes))
    return detail::SoundError(kFunc, "WAVEファイルを読み込めません", 0);
  if (detail::FillObject(object, mix, w, kFunc) < 0) return -1;
  SoundObjectTable[object].fromPack = 1;
  return detail::StoreName(object, nameSjis, kFunc, "ファイル名が長すぎます");
}

int32_t LoadStream(const std::string& nameSjis, int32_t length) {
  constexpr const char* kFunc = "kaSound::LoadStream";
  if (!SoundAvailable) return -1;
  if (!RebuildMode && nameSjis.size() > static_cast<size_t>(kNameChars))
    return detail::SoundError(kFunc, "ファイル名が長すぎます", 0);
  PackEntry e;
  const Find f = FindEntry(PackPath(), Upper(nameSjis), &e);
  if (f == Find::kNoPack) return detail::SoundError(kFunc, "パックファイル名が指定されていません", 0);
  if (f == Find::kNoEntry) return detail::SoundError(kFunc, "WAVEファイルを読み込めません", 0);
  uint32_t avg = 0;
  uint16_t align = 1;
  // The entry's format is laid out as a WAVEFORMATEX: average bytes per second at offset 8, block
  // alignment at 12. memcpy is used because the bytes need not be aligned for these types.
  std::memcpy(&avg, e.format.data() + 8, 4);
  std::memcpy(&align, e.format.data() + 12, 2);
  if (align == 0) align = 1;
  // Whole seconds are compared: at 176400 bytes per second, 881999 bytes count as 4 and are loaded
  // whole, while 882000 count as 5 and are streamed. The test for zero must come first, as it
  // guards the division.
  if (avg == 0 || e.dataBytes / avg < 5) return LoadPack(nameSjis, 1);
  const int32_t object = detail::TargetObject(kFunc);
  if (object < 0) return -1;
  SoundObject& o = SoundObjectTable[object];
  o.duplicateCount = 1;
  o.echoCounter = -1;
  if (!RebuildMode) o.current = 0;
  // Rounded down to whole blocks so that no sample frame is split: 176400 bytes per second with
  // blocks of 4 give 705600 bytes, and halves of 352800.
  const uint32_t size = (4 * avg) / align * align;
  const std::vector<uint8_t> silence(size, 0);
  const int32_t r = detail::CreateDuplicate(object, 0, e.format.data(), silence.data(), size);
  if (r != host::DS_OK) {
    // The slot was already partly filled in above; clearing it keeps a failed load from leaving a
    // half-made object.
    o = SoundObject{};
    return detail::SoundError(kFunc, "サウンドバッファが生成できません", r);
  }
  o.inUse = 1;
  o.fromPack = 1;
  StreamRecord& s = o.stream;
  s = StreamRecord{};
  s.mark = 1;
  // The stream keeps its own copy of the path, so a later SetPackFile does not redirect the
  // refills of a sound already loaded.
  s.packPath = PackPath();
  s.dataStart = e.dataStart;
  // The section streamed is `length` bytes of the entry, never past its end.
  const uint32_t len = length > 0 ? std::min<uint32_t>(static_cast<uint32_t>(length), e.dataBytes) : e.dataBytes;
  // Cut to whole blocks, so that a loop joins frame to frame: a length of 1001 with blocks of 4
  // streams 1000 bytes.
  s.dataEnd = e.dataStart + len / align * align;
  s.next = s.dataStart;
  s.halfSize = size / 2 / align * align;
  FillFromPack(o, 0, size);
  return detail::StoreName(object, nameSjis, kFunc, "ファイル名が長すぎます");
}

// Rewinds a stream to the start of its section. The pack is checked first, and on failure the
// stream's state is left as it was.
void ResetStream(int32_t object) {
  if (detail::UsedObject(object) < 0 || !SoundObjectTable[object].stream.mark) return;
  constexpr const char* kFunc = "kaSound::ResetStream";
  SoundObject& o = SoundObjectTable[object];
  const host::FileReader in(o.stream.packPath);
  if (!in.Ready()) {
    detail::SoundError(kFunc, "パックファイル名が指定されていません", 0);
    return;
  }
  if (in.Size() < o.stream.dataEnd) {
    detail::SoundError(kFunc, "ストリーミング再生できません", 0);
    return;
  }
  // These fields must be set before the refill, which reads from next and writes nothing but
  // silence while endCountdown is not negative. Both halves are then full, so the first one due
  // for a refill is half 0, once the cursor has left it.
  o.stream.next = o.stream.dataStart;
  o.stream.writeHalf = 0;
  o.stream.endCountdown = -1;
  if (o.dup[0].buffer) FillFromPack(o, 0, o.dup[0].buffer->Size());
}

// Refills the half the cursor has just left, for each playing stream. It has to run at least once
// per half, about two seconds, or old data is heard again.
void Streaming() {
  if (!SoundAvailable) return;
  for (int32_t i = 0; i < kObjectCount; ++i) {
    SoundObject& o = SoundObjectTable[i];
    host::SoundBuffer* b = o.dup[0].buffer;
    if (!o.inUse || !o.stream.mark || !b) continue;
    uint32_t status = 0, cursor = 0;
    b->GetStatus(&status);
    if (!(status & host::DSBSTATUS_PLAYING)) continue;
    b->GetCurrentPosition(&cursor, nullptr);
    StreamRecord& r = o.stream;
    const bool inSecond = cursor >= r.halfSize;
    // With writeHalf 0 the refill waits until the cursor is in the second half; with writeHalf 1,
    // until it is back in the first.
    if ((r.writeHalf == 0) != inSecond) continue;  // the cursor is still in the half to refill
    // When data runs out, endCountdown is 1. The next refill lowers it to 0 and writes silence
    // while the tail plays; the one after that arrives here as the cursor enters the silence, so
    // the tail is heard in full.
    if (r.endCountdown == 0) {
      Stop(i);
      continue;
    }
    if (r.endCountdown > 0) --r.endCountdown;
    const uint32_t offset = r.writeHalf == 0 ? 0 : r.halfSize;
    // The second half runs to the buffer's end, taking up any bytes that rounding halfSize left
    // over.
    const uint32_t bytes = r.writeHalf == 0 ? r.halfSize : b->Size() - r.halfSize;
    if (!FillFromPack(o, offset, bytes)) {
      detail::SoundError("kaSound::Streaming", "ストリーミング再生できません", 0);
      Stop(i);
      continue;
    }
    r.writeHalf ^= 1;
  }
}

namespace {

void AppendPackSound(host::AtomicFile& out, const std::string& nameSjis, const WaveData& wave) {
  // The head is written directly before its samples, which is the order FindEntry walks. The name
  // goes in without its folder and in upper case.
  out.Write(formats::SoundPackEntryHead(Upper(LastComponent(nameSjis)), wave.format,
                                        static_cast<uint32_t>(wave.samples.size())));
  out.Write(wave.samples.data(), wave.samples.size());
}

}  // namespace

void BuildSoundPack(const std::string& folderSjis, const std::string& packSjis, int32_t fresh) {
  // Game data writes only inside the game's folder.
  if (!SafeName(folderSjis) || packSjis.empty()) return;
  const host::HeldPlace place = kaDraw::ExeWritePathOf(packSjis);
  if (!place.Ready()) return;
  const std::string pack = place.Path();
  // The pack is built beside and replaces the old one when complete, so a
  // crash or a full disk never leaves half a pack.
  host::AtomicFile out(pack);
  if (!out.Ready()) return;
  bool any = false;
  // The old pack is kept from this very place: a link at its name is not
  // read (it may lead anywhere), and then nothing is written.
  if (!fresh && (host::IsLink(pack) || host::IsRegularFile(pack))) {
    // The old entries are copied first, so new sounds are added behind them. A failed read returns
    // before Commit.
    const host::FileReader old(pack, false);
    if (!old.Ready()) return;
    uint8_t chunk[65536];
    for (uint64_t at = 0; at < old.Size(); at += sizeof chunk) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof chunk, old.Size() - at));
      if (!old.ReadAt(at, chunk, n)) return;
      out.Write(chunk, n);
    }
    any = true;
  }
  const std::string dir = folderSjis.empty() ? kaDraw::ExePathOf(".") : kaDraw::ExePathOf(folderSjis);
  for (const std::string& file : host::FilesInFolder(dir)) {
    // The length test comes first because the subtraction would wrap around for names under four
    // bytes.
    if (file.size() < 4 || Upper(file.substr(file.size() - 4)) != ".WAV") continue;
    WaveData w;
    // A file that does not read as a WAV is passed over and the build goes on.
    if (ReadWaveFile(dir + (dir.empty() || dir.back() == '/' ? "" : "/") + file, &w) != 0) continue;
    const std::string stored = (folderSjis.empty() ? "" : folderSjis + "\\") + host::Utf8ToSjis(file);
    AppendPackSound(out, Upper(stored), w);
    any = true;
  }
  if (any) {
    out.Commit();
  } else {
    out.Discard();
    // A fresh build that found no sound also removes the pack already there, instead of leaving
    // its old contents in use.
    if (fresh) host::RemoveFile(pack);
  }
}

std::vector<uint8_t> BuildWaveHeader(int32_t channels, int32_t rate, uint32_t dataBytes) {
  return formats::PcmWaveHeader(channels, rate, dataBytes);
}

}  // namespace kaSound
