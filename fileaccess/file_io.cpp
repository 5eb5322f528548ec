#include "fileaccess/file_io.h"

#include "host/core/files.h"

namespace fileaccess {

bool File::Close() {
  if (!f) return true;
  const bool ok = std::fflush(f) == 0 && !std::ferror(f);
  const bool closed = std::fclose(f) == 0;
  f = nullptr;
  return ok && closed;
}

bool ReadAll(std::FILE* f, std::vector<uint8_t>& out) {
  out.clear();
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  return !std::ferror(f);
}

bool SameFile(const char* a, const char* b) { return a && b && host::SameFile(a, b); }

}  // namespace fileaccess
