/*
 * Appends save file sections to a growing byte vector and reads section bytes back through a
 * cursor. The particle and input appenders write their own tag; AppendMapEntry does not, so its
 * caller writes the tag once before the maps.
 */
#include "formats/save_file.h"

#include <algorithm>
#include <cstring>

#include "formats/field_table.h"

namespace formats::SaveFile {

namespace {
using ParticleHeadFields = FieldTable<&ParticleSectionHead::eventId, &ParticleSectionHead::count>;
static_assert(ParticleHeadFields::kSize == ParticleSectionHead::kSize);
}  // namespace

ParticleSectionHead ParticleSectionHead::Load(const uint8_t* p) { return ParticleHeadFields::Load(p); }
void ParticleSectionHead::Store(uint8_t* p) const { ParticleHeadFields::Store(*this, p); }

void AppendI32(std::vector<uint8_t>& out, int32_t v) {
  uint8_t b[4];
  StoreI32(b, v);
  out.insert(out.end(), b, b + 4);
}

void AppendTag(std::vector<uint8_t>& out, uint8_t tag) {
  out.push_back(kSectionMark);
  out.push_back(tag);
}

// Returns an offset because a pointer would dangle once a later append reallocates `out`. A
// negative count is stored as given but adds no records.
size_t AppendParticleSection(std::vector<uint8_t>& out, int32_t eventId, int32_t count) {
  AppendTag(out, kParticleTag);
  AppendI32(out, eventId);
  AppendI32(out, count);
  const size_t at = out.size();
  out.resize(at + static_cast<size_t>(std::max(count, 0)) * ParticleRecord::kSize, 0);
  return at;
}

void AppendMapEntry(std::vector<uint8_t>& out, const MapHeader& h, std::span<const uint8_t> cells, int32_t hitFlag,
                    std::span<const ChipHit, kChipHitCount> hits) {
  size_t at = out.size();
  out.resize(at + MapHeader::kSize);
  h.Store(out.data() + at);
  // A 4 x 3 map given 10 cell bytes stores 12, the last two 0; surplus input is dropped. An empty
  // map has no cells, but its hit part still follows.
  const size_t n = (h.width > 0 && h.height > 0) ? static_cast<size_t>(h.width) * static_cast<size_t>(h.height) : 0;
  at = out.size();
  out.resize(at + n, 0);
  if (const size_t have = std::min(n, cells.size()); have > 0) std::memcpy(out.data() + at, cells.data(), have);
  AppendI32(out, hitFlag);
  at = out.size();
  out.resize(at + kHitTableSize);
  for (size_t k = 0; k < hits.size(); ++k) hits[k].Store(out.data() + at + k * ChipHit::kSize);
}

void AppendInputSection(std::vector<uint8_t>& out, std::span<const uint8_t> records) {
  AppendTag(out, kInputTag);
  const size_t at = out.size();
  out.resize(at + kInputSectionBodySize, 0);
  if (const size_t have = std::min(records.size(), kInputSectionBodySize); have > 0)
    std::memcpy(out.data() + at, records.data(), have);
}

int64_t MapEntryCells(const MapHeader& h) {
  if (h.width <= 0 || h.height <= 0) return 0;
  // Widening to int64 comes before the product, since 65536 x 65536 overflows int32. 65536 x 1024
  // is exactly the cell limit and passes.
  if (h.width > kMaxMapSide || h.height > kMaxMapSide || int64_t{h.width} * h.height > kMaxGameMapCells) return -1;
  return int64_t{h.width} * h.height;
}

// Clamping keeps pos_ <= d_.size(), so the subtraction in Take cannot wrap.
Cursor::Cursor(std::span<const uint8_t> d, size_t pos) : d_(d), pos_(std::min(pos, d.size())) {}

bool Cursor::I32(int32_t& v) {
  const uint8_t* p = Take(4);
  if (!p) return false;
  v = LoadI32(p);
  return true;
}

const uint8_t* Cursor::Take(size_t n) {
  // Compares with what is left, as pos_ + n could overflow for a huge n.
  if (d_.size() - pos_ < n) return nullptr;
  const uint8_t* p = d_.data() + pos_;
  pos_ += n;
  return p;
}

}  // namespace formats::SaveFile
