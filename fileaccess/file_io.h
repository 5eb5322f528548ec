// Small helpers over stdio for the library's functions.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

namespace fileaccess {

// Closes on scope exit.
struct File {
  std::FILE* f = nullptr;
  File() = default;
  File(const char* path, const char* mode) : f(path ? std::fopen(path, mode) : nullptr) {}
  ~File() {
    if (f) std::fclose(f);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  explicit operator bool() const { return f != nullptr; }
  // Closes now; false when a buffered write failed.
  bool Close();
  bool Write(const void* data, size_t n) { return n == 0 || std::fwrite(data, 1, n, f) == n; }
};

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
