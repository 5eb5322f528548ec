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

// Reads the rest of the file; false on a read error.
bool ReadAll(std::FILE* f, std::vector<uint8_t>& out);

// True when both paths name the same existing file.
bool SameFile(const char* a, const char* b);

}  // namespace fileaccess
