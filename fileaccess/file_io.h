// Small helpers over the host file service for the library's functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fileaccess {

// The library's sources are pictures, sounds, texts and event files; none
// that a game uses comes near this size.
inline constexpr size_t kMaxSourceFileSize = size_t{1} << 30;

// Reads the whole file at `path`; false when it cannot be read or holds more
// than `cap` bytes, which is said on standard error (the exports can only
// answer 0).
bool ReadSource(const char* path, std::vector<uint8_t>& out, size_t cap = kMaxSourceFileSize);

// True when both paths name the same existing file.
bool SameFile(const char* a, const char* b);

}  // namespace fileaccess
