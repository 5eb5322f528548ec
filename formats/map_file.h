// Map files (".map"): MapHeader, width x height chip bytes (X fastest),
// int32 hit flag (1 = a table follows), 256 ChipHit records.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/le.h"

namespace formats {

struct MapHeader {
  static constexpr size_t kSize = 32;
  int32_t width = 0, height = 0;  // in chips
  int32_t chipSize = 0;           // pixels
  int32_t pictureId = 0;
  int32_t chipsPerRow = 0;        // chips per sheet row
  int32_t outsideChip = 0;        // chip drawn outside the map
  int32_t displayAcross = 0, displayDown = 0;

  static MapHeader Load(const uint8_t* p);
  void Store(uint8_t* p) const;
  bool operator==(const MapHeader&) const = default;
};

enum ChipHitType : int32_t {
  kChipHitNone = 0,
  kChipHitRect = 1,
  kChipHitSlopeFromAbove = 2,
  kChipHitSlopeFromBelow = 3,
};

struct ChipHit {
  static constexpr size_t kSize = 16;
  int32_t type = kChipHitNone;
  int32_t dy = 0, dx = 0;
  float offset = 0.0f;

  static ChipHit Load(const uint8_t* p);
  void Store(uint8_t* p) const;
  bool operator==(const ChipHit&) const = default;
};

constexpr int kChipHitCount = 256;
// Largest map the readers accept: width x height cells. Keeps a bad header
// from asking for gigabytes.
constexpr int64_t kMaxMapCells = 16 * 1024 * 1024;

struct MapFile {
  MapHeader header;
  std::vector<uint8_t> cells;  // width * height, row by row
  bool hasHitTable = false;
  std::array<ChipHit, kChipHitCount> hits{};

  uint8_t Cell(int x, int y) const;  // 0 outside the map
  void SetCell(int x, int y, uint8_t chip);
};

enum class MapFileError {
  kNone,
  kTooShort,      // no header
  kBadSize,       // negative or too large width x height
  kTruncated,     // fewer cell bytes than the header says
  kBadHitTable,   // hit flag 1 but the table is cut short
};
const char* MapFileErrorText(MapFileError e);

// A map without the hit flag (file ends after the cells, or flag != 1) reads
// with hasHitTable = false and an all-zero table.
MapFileError ParseMapFile(std::span<const uint8_t> bytes, MapFile& out);
// Writes the header, cells, flag 1 and the table.
std::vector<uint8_t> SerializeMapFile(const MapFile& map);

}  // namespace formats
