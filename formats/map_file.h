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
constexpr size_t kHitTableSize = kChipHitCount * ChipHit::kSize;
// Largest map the editor opens: width x height cells. Keeps a bad header
// from asking for gigabytes (the editor keeps undo copies of the cells).
constexpr int64_t kMaxMapCells = 16 * 1024 * 1024;
// Largest map the game loads: no side above kMaxMapSide, no more cells than
// kMaxGameMapCells.
constexpr int32_t kMaxMapSide = 1 << 16;
constexpr int64_t kMaxGameMapCells = int64_t{1} << 26;
// No map file the readers take is longer than this.
constexpr size_t kMaxMapFileSize = MapHeader::kSize + size_t(kMaxGameMapCells) + 4 + kHitTableSize;

struct MapFile {
  MapHeader header;
  std::vector<uint8_t> cells;  // width * height, row by row
  bool hasHitTable = false;  // flag 1 and the whole table read
  int32_t hitFlag = 0;       // as stored; 0 when the file ends before it
  int hitRecords = 0;        // whole hit records read (fewer when the table is cut short)
  std::array<ChipHit, kChipHitCount> hits{};

  uint8_t Cell(int x, int y) const;  // 0 outside the map
  void SetCell(int x, int y, uint8_t chip);
};

enum class MapFileError {
  kNone,
  kTooShort,      // no header
  kBadSize,       // negative or too large width x height
  kTruncated,     // fewer cell bytes than the header says
};
const char* MapFileErrorText(MapFileError e);

enum class MapReadMode {
  // The editor: a negative or too large size is refused and so are cells
  // cut short (the cells that are there are still read, the rest are 0). A
  // hit table cut short gives the whole records it holds (hitRecords).
  kEditor,
  // The game: a width or height of 0 or less has no cells; cells the file
  // does not hold are 0; a hit table cut short reads as flag 0 with the
  // table zero. A flag other than 1 is kept as read.
  kGame,
};

// Reads a map file. `out.header` is set whenever the file holds a header,
// even when its size is then refused.
MapFileError ParseMapFile(std::span<const uint8_t> bytes, MapFile& out,
                          MapReadMode mode = MapReadMode::kEditor);
// Writes the header, cells, flag 1 and the table.
std::vector<uint8_t> SerializeMapFile(const MapFile& map);

}  // namespace formats
