// Image packs: pictures kept in one file as X1R5G5B5 pixels, each record
// {uint16 width, uint16 height, upper-case name and NUL, width x height
// uint16 pixels from the top row}, no header and no count.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace formats {

struct ImagePackRecord {
  uint32_t width = 0, height = 0;
  std::string name;
  std::span<const uint8_t> pixels;  // width x height little-endian uint16
  uint16_t Pixel(uint32_t x, uint32_t y) const;
};

// The record at *pos; moves *pos past it. False at the end of the pack or
// when the record is cut short (a name without its NUL, fewer pixels than
// its size says).
bool ReadImagePackRecord(std::span<const uint8_t> pack, size_t* pos, ImagePackRecord* out);

// A whole record; `pixels` holds width x height values.
std::vector<uint8_t> MakeImagePackRecord(uint16_t width, uint16_t height, std::string_view name,
                                         std::span<const uint16_t> pixels);

}  // namespace formats
