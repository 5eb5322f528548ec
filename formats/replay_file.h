// Replay files "record<N>.dat": int32 random seed, int32 entry count n, then
// n entries {int32 input state, int32 frames}; no magic and no checksum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace formats {

struct ReplayFileEntry {
  int32_t state = 0;
  int32_t frames = 0;
  bool operator==(const ReplayFileEntry&) const = default;
};

constexpr size_t kReplayHeaderSize = 8;
constexpr size_t kReplayEntrySize = 8;

std::vector<uint8_t> MakeReplayFile(int32_t seed, std::span<const ReplayFileEntry> entries);

// What a replay file holds, read leniently as the runtime always has: the
// seed when its four bytes are there; then the entries the count names, at
// most `maxEntries` and only as many whole ones as the file holds.
struct ReplayFileContents {
  std::optional<int32_t> seed;
  std::vector<ReplayFileEntry> entries;
};
ReplayFileContents ReadReplayFile(std::span<const uint8_t> file, size_t maxEntries);

// The most bytes ReadReplayFile looks at for `maxEntries`.
constexpr size_t ReplayFileSizeFor(size_t maxEntries) { return kReplayHeaderSize + kReplayEntrySize * maxEntries; }

}  // namespace formats
