#include "fileaccess/file_io.h"

#include <sys/stat.h>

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
  struct stat st {};
  if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    out.reserve(size_t(st.st_size));
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  return !std::ferror(f);
}

bool SameFile(const char* a, const char* b) {
  struct stat sa {}, sb {};
  if (!a || !b || stat(a, &sa) != 0 || stat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace fileaccess
