/*
 * Writes and reads replay files as a fixed header and fixed-size little-endian entries. The reader
 * reports no errors but returns what it could read, so a file of 4 to 7 bytes yields a seed and no
 * entries.
 */
#include "formats/replay_file.h"

#include <algorithm>

#include "formats/le.h"

namespace formats {

std::vector<uint8_t> MakeReplayFile(int32_t seed, std::span<const ReplayFileEntry> entries) {
  std::vector<uint8_t> out(kReplayHeaderSize + kReplayEntrySize * entries.size());
  StoreLE<int32_t>(&out[0], seed);
  StoreLE<int32_t>(&out[4], int32_t(entries.size()));
  uint8_t* p = out.data() + kReplayHeaderSize;
  for (const ReplayFileEntry& e : entries) {
    StoreLE<int32_t>(p, e.state);
    StoreLE<int32_t>(p + 4, e.frames);
    p += kReplayEntrySize;
  }
  return out;
}

ReplayFileContents ReadReplayFile(std::span<const uint8_t> file, size_t maxEntries) {
  ReplayFileContents c;
  if (file.size() >= 4) c.seed = LoadLE<int32_t>(&file[0]);
  if (file.size() < kReplayHeaderSize) return c;
  // The count is never trusted: at most `maxEntries`, and what the file really holds.
  const int32_t count = LoadLE<int32_t>(&file[4]);
  const size_t whole = (file.size() - kReplayHeaderSize) / kReplayEntrySize;
  // With count 5, maxEntries 10 and a 30-byte file, whole is 22 / 8 = 2, so two entries are read.
  // The sign is tested first because a negative count cast to size_t would become huge.
  const size_t n = count <= 0 ? 0 : std::min({size_t(count), maxEntries, whole});
  c.entries.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* p = &file[kReplayHeaderSize + i * kReplayEntrySize];
    c.entries.push_back({LoadLE<int32_t>(p), LoadLE<int32_t>(p + 4)});
  }
  return c;
}

}  // namespace formats
