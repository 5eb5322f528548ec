#include "fileaccess/file_io.h"

#include <string>

#include "host/core/files.h"

namespace fileaccess {

bool File::Close() {
  if (!f) return true;
  const bool ok = std::fflush(f) == 0 && !std::ferror(f);
  const bool closed = std::fclose(f) == 0;
  f = nullptr;
  return ok && closed;
}

bool ReadSource(const char* path, std::vector<uint8_t>& out, size_t cap) {
  std::string error;
  if (path && host::ReadFileCapped(path, out, cap, &error)) return true;
  std::fprintf(stderr, "VelkFileAccess: %s not read: %s\n", path ? path : "(no file)", error.c_str());
  return false;
}

bool SameFile(const char* a, const char* b) { return a && b && host::SameFile(a, b); }

}  // namespace fileaccess
