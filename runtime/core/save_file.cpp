#include "runtime/core/save_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "formats/map_file.h"
#include "host/core/files.h"
#include "host/core/sjis.h"
#include "runtime/core/events.h"
#include "runtime/core/particles.h"
#include "runtime/core/platform_ops.h"
#include "runtime/core/scene_readers.h"
#include "runtime/core/scene_tables.h"
#include "runtime/core/runtime_globals.h"

namespace {

constexpr size_t kFixedPart = 4 + 400 + 24;  // scene, globals, header
constexpr size_t kMaxSaveFileSize = size_t{1} << 31;

void PutI32(std::vector<uint8_t>& out, int32_t v) {
  uint8_t b[4];
  ev::StoreI32(b, 0, v);
  out.insert(out.end(), b, b + 4);
}

bool IsParticleKind(int32_t k) { return k == ev::kParticle || k == ev::kParticleNoEmit; }

class Reader {
 public:
  explicit Reader(std::span<const uint8_t> d, size_t pos = 0) : d_(d), pos_(std::min(pos, d.size())) {}
  size_t Pos() const { return pos_; }
  bool Has(size_t n) const { return d_.size() - pos_ >= n; }
  bool End() const { return pos_ >= d_.size(); }
  bool I32(int32_t& v) {
    if (!Has(4)) return false;
    v = LoadAt(pos_);
    pos_ += 4;
    return true;
  }
  const uint8_t* Take(size_t n) {
    if (!Has(n)) return nullptr;
    const uint8_t* p = d_.data() + pos_;
    pos_ += n;
    return p;
  }
  uint8_t Byte() { return d_[pos_++]; }

 private:
  int32_t LoadAt(size_t at) const { int32_t v; std::memcpy(&v, d_.data() + at, 4); return v; }
  std::span<const uint8_t> d_;
  size_t pos_ = 0;
};

// Cells a saved map header promises; -1 when the header cannot be a map.
int64_t SavedCells(const uint8_t* header) {
  const int32_t w = ev::LoadI32(header, 0), h = ev::LoadI32(header, 4);
  if (w <= 0 || h <= 0) return 0;
  if (w > formats::kMaxMapSide || h > formats::kMaxMapSide || int64_t{w} * h > formats::kMaxGameMapCells) return -1;
  return int64_t{w} * h;
}

bool ReadSP(Reader& r, bool apply) {
  int32_t id = 0, count = 0;
  if (!r.I32(id) || !r.I32(count) || count < 0 || count > kMaxParticles) return false;
  const uint8_t* recs = r.Take(static_cast<size_t>(count) * kParticleSize);
  if (!recs) return false;
  if (!apply) return true;
  if (id < 0 || id >= SceneEventHeader.count || id >= EventCount || !IsParticleKind(ev::Kind(id))) return true;
  ParticleArray* a = ParticleArrayOf(id);
  if (!a || a->count != count || ev::I32(id, 4) != count) return true;
  if (count > 0) std::memcpy(a->records.data(), recs, static_cast<size_t>(count) * kParticleSize);
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* p = a->Particle(i);
    ev::StoreI32(p, kParticleTrailWord, 0);
    const float x = ev::LoadF32(p, 4), y = ev::LoadF32(p, 8);
    auto& trail = a->trails[static_cast<size_t>(i)];
    for (size_t k = 0; k + 1 < trail.size(); k += 2) {
      trail[k] = x;
      trail[k + 1] = y;
    }
  }
  return true;
}

bool ReadMaps(Reader& r, bool withHits, bool apply) {
  for (auto& map : MapTable) {
    const uint8_t* h = r.Take(formats::MapHeader::kSize);
    if (!h) return false;
    const int64_t cells = SavedCells(h);
    if (cells < 0) return false;
    const uint8_t* c = r.Take(static_cast<size_t>(cells));
    if (!c) return false;
    if (!apply) {
      if (withHits && !r.Take(4 + formats::kHitTableSize)) return false;
      continue;
    }
    if (ev::LoadI32(h, 12) == map->pictureId && ev::LoadI32(h, 0) == map->width && ev::LoadI32(h, 4) == map->height &&
        cells > 0 && static_cast<size_t>(cells) <= map->cells.size())
      std::memcpy(map->cells.data(), c, static_cast<size_t>(cells));
    if (!withHits) continue;
    if (!r.I32(map->hitFlag)) return false;
    const uint8_t* t = r.Take(formats::kHitTableSize);
    if (!t) {
      map->hitFlag = 0;
      return false;
    }
    for (int k = 0; k < 256; ++k) {
      const uint8_t* e = t + k * formats::ChipHit::kSize;
      map->hits[static_cast<size_t>(k)] = formats::ChipHit::Load(e);
    }
  }
  return true;
}

// Walks the sections after the trailer; applies them when `apply`.
bool ScanSections(std::span<const uint8_t> rest, bool apply) {
  Reader r(rest);
  while (!r.End()) {
    if (r.Byte() != 'S') continue;
    if (r.End()) break;
    switch (r.Byte()) {
      case 'P': if (!ReadSP(r, apply)) return false; break;
      case 'N': if (!ReadMaps(r, true, apply)) return false; break;
      case 'M': if (!ReadMaps(r, false, apply)) return false; break;
      case 'J':
        // The saved input assignments are not applied.
        if (!r.Take(kInputAssignRecords * kInputAssignRecordSize)) return false;
        break;
      default: break;
    }
  }
  return true;
}

std::optional<std::string> ResolveName(const std::optional<std::string>& storedName) {
  std::string name = storedName ? *storedName : SaveSlotName(SaveSlot);
  if (name.size() > 127) name.resize(127);
  if (name.empty() || !SaveNameIsSafe(name)) return std::nullopt;
  return StoredToHostPath(name);
}

}  // namespace

std::string SaveSlotName(int32_t slot) {
  if (slot >= 0 && slot < static_cast<int32_t>(SaveNameRows.size())) {
    const int32_t row = SaveNameRows[static_cast<size_t>(slot)];
    if (row >= 0 && row < static_cast<int32_t>(SceneRows.size())) return SceneRows[static_cast<size_t>(row)].Text();
  }
  return "save" + std::to_string(slot) + ".dat";
}

bool SaveNameIsSafe(const std::string& storedName) { return host::StoredPathStaysInside(storedName); }

std::vector<uint8_t> BuildSaveFile() {
  std::vector<uint8_t> out;
  const int32_t n = EventCount;
  out.reserve(kFixedPart + static_cast<size_t>(n) * kEventRecordSize + 20);
  PutI32(out, CurrentScene);
  for (int32_t g : GlobalVariableBlock) PutI32(out, g);
  SceneHeader h = SceneEventHeader;
  h.count = n;
  for (int32_t v : {h.count, h.drawSize, h.dataSize, h.charSize, h.firstChar, h.charCount}) PutI32(out, v);
  if (n > 0) out.insert(out.end(), EventArray, EventArray + static_cast<size_t>(n) * kEventRecordSize);
  for (int32_t v : {SceneViewport.left, SceneViewport.top, SceneViewport.right, SceneViewport.bottom}) PutI32(out, v);
  out.insert(out.end(), {SceneViewport.keyMode, SceneViewport.r, SceneViewport.g, SceneViewport.b});
  WriteParticleSections(out);
  WriteMapSection(out);
  WriteInputSection(out);
  return out;
}

int32_t ApplySaveFile(std::span<const uint8_t> file) {
  // The fixed part is checked whole before anything changes.
  if (file.size() < kFixedPart || !EventArray) return 0;
  const uint8_t* p = file.data();
  SceneHeader h;
  h.count = ev::LoadI32(p, 404);
  h.drawSize = ev::LoadI32(p, 408);
  h.dataSize = ev::LoadI32(p, 412);
  h.charSize = ev::LoadI32(p, 416);
  h.firstChar = ev::LoadI32(p, 420);
  h.charCount = ev::LoadI32(p, 424);
  if (h.count < 0 || h.count > EventCount) return 0;
  if (h.drawSize < 0 || h.dataSize < 0 || h.charSize < 0 || int64_t{h.drawSize} + h.dataSize + h.charSize != h.count ||
      h.firstChar != h.drawSize + h.dataSize)
    return 0;
  const size_t fixedEnd = kFixedPart + static_cast<size_t>(h.count) * kEventRecordSize + 20;
  if (file.size() < fixedEnd) return 0;

  // Sections cut short are found before anything changes.
  if (!ScanSections(file.subspan(fixedEnd), false)) return 0;

  FreeParticleArrays();
  CurrentScene = ev::LoadI32(p, 0);
  std::memcpy(GlobalVariableBlock, p + 4, 400);
  SceneEventHeader = h;
  if (h.count > 0) std::memcpy(EventArray, p + kFixedPart, static_cast<size_t>(h.count) * kEventRecordSize);
  const uint8_t* t = p + fixedEnd - 20;
  SceneViewport = SceneRect{ev::LoadI32(t, 0), ev::LoadI32(t, 4), ev::LoadI32(t, 8), ev::LoadI32(t, 12), t[16], t[17], t[18], t[19]};
  AllocParticleArrays();

  if (!ScanSections(file.subspan(fixedEnd), true)) return 0;
  return 1;
}

int32_t WriteParticleSections(std::vector<uint8_t>& out) {
  const int32_t n = EventCount;
  for (int32_t id = 0; id < n; ++id) {
    if (!IsParticleKind(ev::Kind(id))) continue;
    int32_t count = ev::I32(id, 4);
    if (count < 0 || count > kMaxParticles) count = 0;
    out.push_back('S');
    out.push_back('P');
    PutI32(out, id);
    PutI32(out, count);
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(count) * kParticleSize, 0);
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

int32_t ReadParticleSection(std::span<const uint8_t> in, size_t* pos) {
  Reader r(in, *pos);
  const bool ok = ReadSP(r, true);
  *pos = r.Pos();
  return ok ? 0 : -1;
}

int32_t WriteMapSection(std::vector<uint8_t>& out) {
  out.push_back('S');
  out.push_back('N');
  for (const auto& m : MapTable) {
    for (int32_t v : {m->width, m->height, m->chipSize, m->pictureId, m->chipsPerRow, m->outsideChip, m->displayAcross,
                      m->displayDown})
      PutI32(out, v);
    const size_t cells = (m->width > 0 && m->height > 0) ? static_cast<size_t>(m->width) * static_cast<size_t>(m->height) : 0;
    const size_t at = out.size();
    out.resize(at + cells, 0);
    if (const size_t have = std::min(cells, m->cells.size()); have > 0) std::memcpy(out.data() + at, m->cells.data(), have);
    PutI32(out, m->hitFlag);
    for (const ChipHit& c : m->hits) {
      PutI32(out, c.type);
      PutI32(out, c.dy);
      PutI32(out, c.dx);
      uint8_t b[4];
      ev::StoreF32(b, 0, c.offset);
      out.insert(out.end(), b, b + 4);
    }
  }
  return 0;
}

int32_t ReadMapSection(std::span<const uint8_t> in, size_t* pos) {
  Reader r(in, *pos);
  const bool ok = ReadMaps(r, true, true);
  *pos = r.Pos();
  return ok ? 0 : -1;
}

int32_t ReadMapCellSection(std::span<const uint8_t> in, size_t* pos) {
  Reader r(in, *pos);
  const bool ok = ReadMaps(r, false, true);
  *pos = r.Pos();
  return ok ? 0 : -1;
}

int32_t WriteInputSection(std::vector<uint8_t>& out) {
  out.push_back('S');
  out.push_back('J');
  const size_t at = out.size();
  out.resize(at + kInputAssignRecords * kInputAssignRecordSize, 0);
  if (const int32_t* rec = Platform.inputAssignRecords())
    std::memcpy(out.data() + at, rec, kInputAssignRecords * kInputAssignRecordSize);
  return 0;
}

int32_t SkipInputSection(std::span<const uint8_t> in, size_t* pos) {
  Reader r(in, *pos);
  const bool ok = r.Take(kInputAssignRecords * kInputAssignRecordSize) != nullptr;
  *pos = r.Pos();
  return ok ? 0 : -1;
}

int32_t WriteSaveFile(const std::optional<std::string>& storedName) {
  if (!EventArray) return 0;
  const auto path = ResolveName(storedName);
  if (!path) return 0;
  return host::WriteFileAtomic(*path, BuildSaveFile()) ? 1 : 0;
}

int32_t LoadSaveFile(const std::optional<std::string>& storedName) {
  const auto path = ResolveName(storedName);
  if (!path) return 0;
  std::vector<uint8_t> file;
  if (!ReadWholeFile(*path, file, kMaxSaveFileSize)) return 0;
  return ApplySaveFile(file);
}
