/*
 * Reads and builds single image pack records. A reader walks a pack by calling ReadImagePackRecord
 * with the same position until it returns false.
 */
#include "formats/image_pack.h"

#include <cstring>

#include "formats/le.h"

namespace formats {

uint16_t ImagePackRecord::Pixel(uint32_t x, uint32_t y) const {
  // No bounds check: x and y must lie inside the picture. With width 4, pixel (1, 2) starts at
  // byte (2 * 4 + 1) * 2 = 18.
  return LoadLE<uint16_t>(pixels.data() + (size_t(y) * width + x) * 2);
}

bool ReadImagePackRecord(std::span<const uint8_t> pack, size_t* pos, ImagePackRecord* out) {
  size_t at = *pos;
  // The first test keeps the unsigned subtraction from wrapping.
  if (at > pack.size() || pack.size() - at < 4) return false;
  const uint32_t w = LoadLE<uint16_t>(&pack[at]), h = LoadLE<uint16_t>(&pack[at + 2]);
  at += 4;
  const void* nul = std::memchr(pack.data() + at, 0, pack.size() - at);
  if (!nul) return false;
  const size_t nameEnd = size_t(static_cast<const uint8_t*>(nul) - pack.data());
  std::string name(reinterpret_cast<const char*>(pack.data() + at), nameEnd - at);
  at = nameEnd + 1;
  const size_t bytes = size_t(w) * h * 2;
  if (pack.size() - at < bytes) return false;
  // Past every check; a failed read leaves *out and *pos unchanged.
  out->width = w;
  out->height = h;
  out->name = std::move(name);
  // A view into pack, whose bytes must outlive the record.
  out->pixels = pack.subspan(at, bytes);
  *pos = at + bytes;
  return true;
}

std::vector<uint8_t> MakeImagePackRecord(uint16_t width, uint16_t height, std::string_view name,
                                         std::span<const uint16_t> pixels) {
  std::vector<uint8_t> r(4 + name.size() + 1 + pixels.size() * 2);
  StoreLE<uint16_t>(&r[0], width);
  StoreLE<uint16_t>(&r[2], height);
  std::memcpy(&r[4], name.data(), name.size());
  r[4 + name.size()] = 0;
  uint8_t* p = &r[4 + name.size() + 1];
  for (uint16_t v : pixels) {
    StoreLE<uint16_t>(p, v);
    p += 2;
  }
  return r;
}

}  // namespace formats
