/*
 * Reads and builds the head of one sound pack entry. The reader walks a single offset through data
 * size, name, format size and format, fetching each piece through the caller's callback, and
 * records where the samples lie without loading them. With no index in the pack, the next entry is
 * found by passing the previous entry's End() as `at`.
 */
#include "formats/sound_pack.h"

#include <algorithm>

#include "formats/le.h"

namespace formats {

bool ReadSoundPackEntry(const PackReadAt& read, uint64_t packSize, uint64_t at, SoundPackEntry* out) {
  // Testing `at` against packSize first keeps the unsigned subtraction from wrapping; the later
  // checks rely on `at` never passing packSize.
  if (at >= packSize || packSize - at < 4) return false;
  uint8_t word[4];
  if (!read(at, word, 4)) return false;
  const uint32_t dataBytes = LoadLE<uint32_t>(word);
  at += 4;
  // The name and its NUL, looked for within the longest name there may be.
  const size_t window = size_t(std::min<uint64_t>(kMaxSoundPackName + 1, packSize - at));
  std::vector<uint8_t> name(window);
  if (window == 0 || !read(at, name.data(), window)) return false;
  const auto nul = std::find(name.begin(), name.end(), uint8_t{0});
  if (nul == name.end()) return false;
  const size_t nameSize = size_t(nul - name.begin());
  at += nameSize + 1;
  if (packSize - at < 4 || !read(at, word, 4)) return false;
  const uint32_t formatBytes = LoadLE<uint32_t>(word);
  at += 4;
  if (formatBytes < kMinSoundPackFormat || formatBytes > kMaxSoundPackFormat || packSize - at < formatBytes)
    return false;
  std::vector<uint8_t> format(formatBytes);
  if (!read(at, format.data(), formatBytes)) return false;
  at += formatBytes;
  if (packSize - at < dataBytes) return false;
  // Filled only after the last check, so a failed read leaves *out unchanged.
  out->name.assign(name.begin(), nul);
  out->format = std::move(format);
  out->dataStart = at;
  out->dataBytes = dataBytes;
  return true;
}

std::vector<uint8_t> SoundPackEntryHead(std::string_view name, std::span<const uint8_t> format, uint32_t dataBytes) {
  // A 5-character name and an 18-byte format give 4 + 5 + 1 + 4 + 18 = 32 bytes.
  std::vector<uint8_t> head(4 + name.size() + 1 + 4 + format.size());
  uint8_t* p = head.data();
  StoreLE<uint32_t>(p, dataBytes);
  p += 4;
  std::copy(name.begin(), name.end(), p);
  p += name.size();
  *p++ = 0;
  StoreLE<uint32_t>(p, uint32_t(format.size()));
  p += 4;
  std::copy(format.begin(), format.end(), p);
  return head;
}

}  // namespace formats
