/*
 * Converts map files between stored bytes and a MapFile, and gives bounds-checked access to its
 * cells. A map is stored as a header, one byte per cell in row order, a flag, and a table of chip
 * hits when the flag is 1. The read mode decides how strictly sizes, missing cells and a short
 * table are treated.
 */
#include "formats/map_file.h"

#include <algorithm>
#include <cstring>

#include "formats/field_table.h"

namespace formats {

namespace {

using HeaderFields = FieldTable<&MapHeader::width, &MapHeader::height, &MapHeader::chipSize, &MapHeader::pictureId,
                                &MapHeader::chipsPerRow, &MapHeader::outsideChip, &MapHeader::displayAcross,
                                &MapHeader::displayDown>;
static_assert(HeaderFields::kSize == MapHeader::kSize);

using ChipHitFields = FieldTable<&ChipHit::type, &ChipHit::dy, &ChipHit::dx, &ChipHit::offset>;
static_assert(ChipHitFields::kSize == ChipHit::kSize);

}  // namespace

MapHeader MapHeader::Load(const uint8_t* p) { return HeaderFields::Load(p); }
void MapHeader::Store(uint8_t* p) const { HeaderFields::Store(*this, p); }

ChipHit ChipHit::Load(const uint8_t* p) { return ChipHitFields::Load(p); }
void ChipHit::Store(uint8_t* p) const { ChipHitFields::Store(*this, p); }

uint8_t MapFile::Cell(int x, int y) const {
  if (x < 0 || y < 0 || x >= header.width || y >= header.height) return 0;
  const size_t i = size_t(y) * size_t(header.width) + size_t(x);
  // The vector can be shorter than the header's size, as after ParseMapFile returns kBadSize with
  // the header set and no cells. In a map 20 wide, cell (3, 2) is index 43.
  return i < cells.size() ? cells[i] : 0;
}

void MapFile::SetCell(int x, int y, uint8_t chip) {
  if (x < 0 || y < 0 || x >= header.width || y >= header.height) return;
  const size_t i = size_t(y) * size_t(header.width) + size_t(x);
  if (i < cells.size()) cells[i] = chip;
}

const char* MapFileErrorText(MapFileError e) {
  switch (e) {
    case MapFileError::kNone: return "ok";
    case MapFileError::kTooShort: return "map file too short for its header";
    case MapFileError::kBadSize: return "map size is negative or too large";
    case MapFileError::kTruncated: return "map file holds fewer cells than its header says";
  }
  return "unknown error";
}

MapFileError ParseMapFile(std::span<const uint8_t> bytes, MapFile& out, MapReadMode mode) {
  if (bytes.size() < MapHeader::kSize) return MapFileError::kTooShort;
  const MapHeader h = MapHeader::Load(bytes.data());
  // From here on out is overwritten, even if the size is then refused; a file too short for its
  // header leaves it untouched.
  out.header = h;
  out.cells.clear();
  out.hasHitTable = false;
  out.hitFlag = 0;
  out.hitRecords = 0;
  out.hits.fill(ChipHit{});
  // Stays 0 in game mode when a side is zero or negative: the map loads without cells and the flag
  // is read right after the header.
  size_t cells = 0;
  if (mode == MapReadMode::kEditor) {
    if (h.width < 0 || h.height < 0 || int64_t(h.width) * h.height > kMaxMapCells) return MapFileError::kBadSize;
    cells = size_t(h.width) * size_t(h.height);
  } else if (h.width > 0 && h.height > 0) {
    if (h.width > kMaxMapSide || h.height > kMaxMapSide || int64_t(h.width) * h.height > kMaxGameMapCells)
      return MapFileError::kBadSize;
    cells = size_t(h.width) * size_t(h.height);
  }
  size_t pos = MapHeader::kSize;
  const size_t have = std::min(cells, bytes.size() - pos);
  // Sized to the full map and zeroed first, so cells the file lacks read as 0.
  out.cells.assign(cells, 0);
  if (have) std::memcpy(out.cells.data(), bytes.data() + pos, have);
  pos += have;
  // Either way the cells that were present are kept; only the editor is told of the cut.
  if (have < cells) return mode == MapReadMode::kEditor ? MapFileError::kTruncated : MapFileError::kNone;
  if (bytes.size() - pos < 4) return MapFileError::kNone;  // ends before the flag: flag 0
  out.hitFlag = LoadI32(bytes.data() + pos);
  pos += 4;
  if (out.hitFlag != 1) return MapFileError::kNone;
  const size_t held = std::min<size_t>(kChipHitCount, (bytes.size() - pos) / ChipHit::kSize);
  // The game takes the whole table or none, while the editor keeps the records that fit and leaves
  // hasHitTable false.
  if (held < size_t(kChipHitCount) && mode == MapReadMode::kGame) {
    out.hitFlag = 0;
    return MapFileError::kNone;
  }
  for (size_t k = 0; k < held; ++k) out.hits[k] = ChipHit::Load(bytes.data() + pos + k * ChipHit::kSize);
  out.hitRecords = int(held);
  out.hasHitTable = held == size_t(kChipHitCount);
  return MapFileError::kNone;
}

std::vector<uint8_t> SerializeMapFile(const MapFile& map) {
  // A negative side counts as 0, giving a file without cells.
  const size_t cells = size_t(map.header.width > 0 ? map.header.width : 0) *
                       size_t(map.header.height > 0 ? map.header.height : 0);
  std::vector<uint8_t> out(MapHeader::kSize + cells + 4 + kChipHitCount * ChipHit::kSize, 0);
  map.header.Store(out.data());
  // Surplus cells are dropped and absent ones stay 0, so the flag always lands where the header's
  // size puts it.
  const size_t have = map.cells.size() < cells ? map.cells.size() : cells;
  if (have) std::memcpy(out.data() + MapHeader::kSize, map.cells.data(), have);
  size_t pos = MapHeader::kSize + cells;
  // The flag is 1 whatever hitFlag holds, because the full table always follows.
  StoreI32(out.data() + pos, 1);
  pos += 4;
  for (int k = 0; k < kChipHitCount; ++k) map.hits[k].Store(out.data() + pos + k * ChipHit::kSize);
  return out;
}

}  // namespace formats
