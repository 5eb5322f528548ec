/*
 * Turns the running scene into save bytes and puts such bytes back into a scene that is already
 * loaded. BuildSaveFile fills a fixed part sized from the event count, then appends the particle,
 * map and input sections. ApplySaveFile checks that layout, walks the sections once without
 * storing, then copies the fixed part and walks them again to apply them. ReadSP and ReadMaps
 * serve both walks and the single-section readers, so the format is parsed in one place. The data
 * lands in shared state such as EventArray, MapTable and the particle arrays, which must already
 * match the file's scene.
 */
#include "runtime/core/save_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "formats/map_file.h"
#include "formats/save_file.h"
#include "host/core/files.h"
#include "host/core/paths.h"
#include "host/core/sjis.h"
#include "runtime/core/particles.h"
#include "runtime/core/scene_readers.h"
#include "runtime/platform/game_writes.h"
#include "runtime/platform/platform_ops.h"
#include "runtime/state/events.h"
#include "runtime/state/runtime_globals.h"
#include "runtime/state/scene_tables.h"

namespace {

namespace sf = formats::SaveFile;
using sf::Cursor;

// 2^31 bytes, the size limit LoadSaveFile hands to ReadFileCapped.
constexpr size_t kMaxSaveFileSize = size_t{1} << 31;

bool IsParticleKind(int32_t k) { return k == ev::kParticle || k == ev::kParticleNoEmit; }

// False means the data is short or its count is out of range. A section that does not fit the
// loaded scene still returns true: its bytes have been taken, so the cursor stands at the next
// section.
bool ReadSP(Cursor& r, bool apply) {
  const uint8_t* head = r.Take(sf::ParticleSectionHead::kSize);
  if (!head) return false;
  const auto [id, count] = sf::ParticleSectionHead::Load(head);
  // Checked before the multiplication below, where a negative count would turn into a huge size.
  if (count < 0 || count > kMaxParticles) return false;
  const uint8_t* recs = r.Take(static_cast<size_t>(count) * kParticleSize);
  if (!recs) return false;
  if (!apply) return true;
  if (id < 0 || id >= SceneEventHeader.count || id >= EventCount || !IsParticleKind(ev::Kind(id))) return true;
  ParticleArray* a = ParticleArrayOf(id);
  // Records are copied only when file, array and event record agree on the count, so the copy
  // cannot run past the array.
  if (!a || a->count != count || ev::I32(id, 4) != count) return true;
  if (count > 0) std::memcpy(a->records.data(), recs, static_cast<size_t>(count) * kParticleSize);
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* p = a->Particle(i);
    // The trail is kept outside the record. The word is cleared and every x, y pair of the trail
    // is set to the particle's restored position, so no trail reaches back to where the particle
    // was before loading.
    ev::StoreI32(p, kParticleTrailWord, 0);
    const float x = ev::LoadF32(p, particle::kX), y = ev::LoadF32(p, particle::kY);
    auto& trail = a->trails[static_cast<size_t>(i)];
    for (size_t k = 0; k + 1 < trail.size(); k += 2) {
      trail[k] = x;
      trail[k + 1] = y;
    }
  }
  return true;
}

// The section holds no entry count: one entry is read for each map in MapTable, in table order. A
// file with fewer entries than loaded maps therefore runs short and fails.
bool ReadMaps(Cursor& r, bool withHits, bool apply) {
  for (auto& map : MapTable) {
    const uint8_t* hb = r.Take(formats::MapHeader::kSize);
    if (!hb) return false;
    const formats::MapHeader h = formats::MapHeader::Load(hb);
    const int64_t cells = sf::MapEntryCells(h);
    if (cells < 0) return false;
    const uint8_t* c = r.Take(static_cast<size_t>(cells));
    if (!c) return false;
    // The dry run takes exactly the bytes the applying run would, hit part included, and stores
    // nothing.
    if (!apply) {
      if (withHits && !r.Take(sf::kMapHitPartSize)) return false;
      continue;
    }
    // Cells are copied only into a map with the same picture and size. On a mismatch they are
    // skipped, but the hit flag and hit table below are still applied.
    if (h.pictureId == map->pictureId && h.width == map->width && h.height == map->height && cells > 0 &&
        static_cast<size_t>(cells) <= map->cells.size())
      std::memcpy(map->cells.data(), c, static_cast<size_t>(cells));
    if (!withHits) continue;
    if (!r.I32(map->hitFlag)) return false;
    const uint8_t* t = r.Take(formats::kHitTableSize);
    // The flag was stored just above; it is cleared so that it does not stand without its table.
    if (!t) {
      map->hitFlag = 0;
      return false;
    }
    for (int k = 0; k < formats::kChipHitCount; ++k)
      map->hits[static_cast<size_t>(k)] = formats::ChipHit::Load(t + k * formats::ChipHit::kSize);
  }
  return true;
}

// Walks the sections after the trailer; applies them when `apply`.
bool ScanSections(std::span<const uint8_t> rest, bool apply) {
  // Sections carry no length. Bytes before a mark are skipped one by one, and each reader must
  // take its whole body, or the search would go on inside it. An unknown tag is passed over, and a
  // mark as the very last byte ends the walk without an error.
  Cursor r(rest);
  while (!r.End()) {
    if (r.Byte() != sf::kSectionMark) continue;
    if (r.End()) break;
    switch (r.Byte()) {
      case sf::kParticleTag: if (!ReadSP(r, apply)) return false; break;
      case sf::kMapTag: if (!ReadMaps(r, true, apply)) return false; break;
      case sf::kMapCellTag: if (!ReadMaps(r, false, apply)) return false; break;
      case sf::kInputTag:
        // The saved input assignments are not applied.
        if (!r.Take(sf::kInputSectionBodySize)) return false;
        break;
      default: break;
    }
  }
  return true;
}

// The name is cut to 127 bytes as in WriteSaveFile, and before the path check, so the name checked
// is the name opened. An empty name or one that leaves the allowed folder gives no path.
std::optional<std::string> ResolveName(const std::optional<std::string>& storedName) {
  std::string name = storedName ? *storedName : SaveSlotName(SaveSlot);
  if (name.size() > 127) name.resize(127);
  if (name.empty() || !host::StoredPathStaysInside(name)) return std::nullopt;
  return host::ResolvePath("", name);
}

}  // namespace

// Goes from the slot to a row number in SaveNameRows, then to that row's text. With two save-name
// rows, slot 1 uses the second row's text and slot 3 gives "save3.dat".
std::string SaveSlotName(int32_t slot) {
  if (slot >= 0 && slot < static_cast<int32_t>(SaveNameRows.size())) {
    const int32_t row = SaveNameRows[static_cast<size_t>(slot)];
    if (row >= 0 && row < static_cast<int32_t>(SceneRows.size())) return SceneRows[static_cast<size_t>(row)].Text();
  }
  return "save" + std::to_string(slot) + ".dat";
}

std::vector<uint8_t> BuildSaveFile() {
  std::vector<uint8_t> out;
  const int32_t n = EventCount;
  const size_t records = static_cast<size_t>(std::max(n, 0));
  // Sized to the end of the trailer first, so the stores below write at fixed offsets and the
  // section writers can simply append.
  out.resize(sf::SectionsOffset(records));
  ev::StoreI32(out.data(), static_cast<int32_t>(sf::kSceneOffset), CurrentScene);
  for (size_t k = 0; k < sf::kGlobalWords; ++k)
    ev::StoreI32(out.data(), static_cast<int32_t>(sf::kGlobalsOffset + 4 * k), GlobalVariableBlock[k]);
  const SceneHeader& h = SceneEventHeader;
  sf::Header{n, h.drawSize, h.dataSize, h.charSize, h.firstChar, h.charCount}.Store(out.data() + sf::kHeaderOffset);
  if (records > 0) std::memcpy(out.data() + sf::kRecordsOffset, EventArray, records * kEventRecordSize);
  const SceneRect& v = SceneViewport;
  // The trailer is the last piece of the fixed part, so its place is counted back from where the
  // sections start.
  sf::Trailer{v.left, v.top, v.right, v.bottom, v.keyMode, v.r, v.g, v.b}.Store(out.data() + sf::SectionsOffset(records) -
                                                                                 sf::Trailer::kSize);
  WriteParticleSections(out);
  WriteMapSection(out);
  WriteInputSection(out);
  return out;
}

int32_t ApplySaveFile(std::span<const uint8_t> file) {
  // The fixed part is checked whole before anything changes.
  if (file.size() < sf::kRecordsOffset || !EventArray) return 0;
  const uint8_t* p = file.data();
  const SceneHeader h = ToSceneHeader(sf::Header::Load(p + sf::kHeaderOffset));
  // The file may hold fewer events than the loaded scene but not more, since the records are
  // copied into the existing EventArray.
  if (h.count < 0 || h.count > EventCount) return 0;
  // Events lie in the order draw, data, character: sizes 10, 5 and 20 need count 35 and firstChar
  // 15. The sum is taken in 64 bits because three large int32 values could overflow.
  if (h.drawSize < 0 || h.dataSize < 0 || h.charSize < 0 || int64_t{h.drawSize} + h.dataSize + h.charSize != h.count ||
      h.firstChar != h.drawSize + h.dataSize)
    return 0;
  const size_t fixedEnd = sf::SectionsOffset(static_cast<size_t>(h.count));
  if (file.size() < fixedEnd) return 0;

  // Sections cut short are found before anything changes.
  if (!ScanSections(file.subspan(fixedEnd), false)) return 0;

  FreeParticleArrays();
  CurrentScene = ev::LoadI32(p, static_cast<int32_t>(sf::kSceneOffset));
  std::memcpy(GlobalVariableBlock, p + sf::kGlobalsOffset, sf::kGlobalsSize);
  SceneEventHeader = h;
  if (h.count > 0) std::memcpy(EventArray, p + sf::kRecordsOffset, static_cast<size_t>(h.count) * kEventRecordSize);
  SceneViewport = ToSceneRect(sf::Trailer::Load(p + fixedEnd - sf::Trailer::kSize));
  // Must follow the record copy and precede the second walk: ReadSP fills only an array that
  // exists and whose count equals the one in its event record.
  AllocParticleArrays();

  if (!ScanSections(file.subspan(fixedEnd), true)) return 0;
  return 1;
}

int32_t WriteParticleSections(std::vector<uint8_t>& out) {
  const int32_t n = EventCount;
  for (int32_t id = 0; id < n; ++id) {
    if (!IsParticleKind(ev::Kind(id))) continue;
    int32_t count = ev::I32(id, 4);
    // An event with an unusable count still gets a section, with no particles in it.
    if (count < 0 || count > kMaxParticles) count = 0;
    // An offset rather than a pointer, because appending may move the vector's storage.
    const size_t at = sf::AppendParticleSection(out, id, count);
    if (ParticleArray* a = ParticleArrayOf(id)) {
      // An empty array has no storage at all: copy only what is there.
      const size_t have = std::min({static_cast<size_t>(std::max(a->count, 0)), static_cast<size_t>(count),
                                    a->records.size() / kParticleSize});
      if (have > 0) std::memcpy(out.data() + at, a->records.data(), have * kParticleSize);
    }
    // Trails live in memory only; the file holds no addresses.
    for (int32_t i = 0; i < count; ++i) ev::StoreI32(out.data() + at + static_cast<size_t>(i) * kParticleSize, kParticleTrailWord, 0);
  }
  return 0;
}

// Applies at once, without the dry run ApplySaveFile makes. *pos moves even when the read fails,
// to where the cursor stopped.
int32_t ReadParticleSection(std::span<const uint8_t> in, size_t* pos) {
  Cursor r(in, *pos);
  const bool ok = ReadSP(r, true);
  *pos = r.Pos();
  return ok ? 0 : -1;
}

int32_t WriteMapSection(std::vector<uint8_t>& out) {
  sf::AppendTag(out, sf::kMapTag);
  for (const auto& m : MapTable) {
    const formats::MapHeader h{m->width,       m->height,      m->chipSize,      m->pictureId,
                               m->chipsPerRow, m->outsideChip, m->displayAcross, m->displayDown};
    sf::AppendMapEntry(out, h, m->cells, m->hitFlag, m->hits);
  }
  return 0;
}

// Maps are stored one after another, so on -1 the maps before the short entry may already hold the
// new data.
int32_t ReadMapSection(std::span<const uint8_t> in, size_t* pos) {
  Cursor r(in, *pos);
  const bool ok = ReadMaps(r, true, true);
  *pos = r.Pos();
  return ok ? 0 : -1;
}

// Leaves each map's hit flag and hit table as they are.
int32_t ReadMapCellSection(std::span<const uint8_t> in, size_t* pos) {
  Cursor r(in, *pos);
  const bool ok = ReadMaps(r, false, true);
  *pos = r.Pos();
  return ok ? 0 : -1;
}

// Needs Platform.inputAssignRecords to be filled. A null result is passed on as an empty span;
// otherwise the pointer must cover kInputSectionBodySize bytes.
int32_t WriteInputSection(std::vector<uint8_t>& out) {
  const int32_t* rec = Platform.inputAssignRecords();
  sf::AppendInputSection(out, rec ? std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(rec), sf::kInputSectionBodySize)
                                  : std::span<const uint8_t>());
  return 0;
}

int32_t SkipInputSection(std::span<const uint8_t> in, size_t* pos) {
  Cursor r(in, *pos);
  const bool ok = r.Take(sf::kInputSectionBodySize) != nullptr;
  *pos = r.Pos();
  return ok ? 0 : -1;
}

// Returns 0 when no events are loaded or the write fails, 1 when written.
int32_t WriteSaveFile(const std::optional<std::string>& storedName) {
  if (!EventArray) return 0;
  std::string name = storedName ? *storedName : SaveSlotName(SaveSlot);
  if (name.size() > 127) name.resize(127);
  return WriteSaveData(name, BuildSaveFile()) ? 1 : 0;
}

int32_t LoadSaveFile(const std::optional<std::string>& storedName) {
  const auto path = ResolveName(storedName);
  if (!path) return 0;
  std::vector<uint8_t> file;
  if (!host::ReadFileCapped(*path, file, kMaxSaveFileSize)) return 0;
  return ApplySaveFile(file);
}
