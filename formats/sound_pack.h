// Sound packs: many WAV sounds in one file, each entry
// {uint32 data bytes, upper-case name and NUL, uint32 format bytes, the
// WAVEFORMATEX bytes, the sample data}, with no header and no count.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace formats {

struct SoundPackEntry {
  std::string name;
  std::vector<uint8_t> format;
  uint64_t dataStart = 0;  // offset of the samples in the pack
  uint32_t dataBytes = 0;
  uint64_t End() const { return dataStart + dataBytes; }
};

// Longest entry name a pack holds; a longer one marks a damaged pack.
constexpr size_t kMaxSoundPackName = 260;
// A format shorter than PCMWAVEFORMAT, or longer than a WAVEFORMATEX with
// the largest extra block, marks a damaged pack.
constexpr uint32_t kMinSoundPackFormat = 16;
constexpr uint32_t kMaxSoundPackFormat = 18 + 0xFFFF;

// Reads exactly `size` bytes at `offset` of the pack; false when it cannot.
using PackReadAt = std::function<bool(uint64_t offset, void* dest, size_t size)>;

// The entry whose head starts at `at` in a pack of `packSize` bytes. False at
// the end of the pack, or when the entry is damaged: a name without its NUL
// within kMaxSoundPackName, a format size out of range, or samples that run
// past the end of the pack. Every size is checked before it is used.
bool ReadSoundPackEntry(const PackReadAt& read, uint64_t packSize, uint64_t at, SoundPackEntry* out);

// The head of an entry (everything before its samples).
std::vector<uint8_t> SoundPackEntryHead(std::string_view name, std::span<const uint8_t> format, uint32_t dataBytes);

}  // namespace formats
