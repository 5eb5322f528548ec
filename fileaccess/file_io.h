// Small helpers over the host file service for the library's functions.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <new>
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

// Runs the body of an exported function: no C++ exception may leave the C
// interface, so one (out of memory, most likely) becomes the function's
// failure result 0, with errno saying why and a line on standard error.
// Whatever the body wrote is dropped by its own destructors (a target that
// is replaced whole stays as it was).
template <class Body>
int32_t Guarded(const char* function, Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "VelkFileAccess: %s failed: out of memory\n", function);
    errno = ENOMEM;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "VelkFileAccess: %s failed: %s\n", function, e.what());
    errno = EIO;
  } catch (...) {
    std::fprintf(stderr, "VelkFileAccess: %s failed\n", function);
    errno = EIO;
  }
  return 0;
}

}  // namespace fileaccess
