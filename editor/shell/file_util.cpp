#include "editor/shell/file_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace editor {

namespace {
void SetError(std::string* error, int err) {
  if (error) *error = std::strerror(err);
}
}  // namespace

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out, size_t limit,
                   std::string* error) {
  out.clear();
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    SetError(error, errno);
    return false;
  }
  uint8_t buf[65536];
  while (out.size() < limit) {
    const size_t want = std::min(sizeof buf, limit - out.size());
    const size_t got = std::fread(buf, 1, want, f);
    out.insert(out.end(), buf, buf + got);
    if (got < want) {
      if (std::ferror(f)) {
        SetError(error, errno ? errno : EIO);
        std::fclose(f);
        return false;
      }
      break;
    }
  }
  std::fclose(f);
  return true;
}

namespace {
bool WriteAtomicMode(const std::string& path, std::span<const uint8_t> bytes, std::string* error,
                     int mode);
}  // namespace

bool WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes, std::string* error) {
  return WriteAtomicMode(path, bytes, error, -1);
}

namespace {
bool WriteAtomicMode(const std::string& path, std::span<const uint8_t> bytes, std::string* error,
                     int mode) {
  std::string tmp = path + ".tmp~XXXXXX";
  const int fd = mkstemp(tmp.data());
  if (fd < 0) {
    SetError(error, errno);
    return false;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      SetError(error, err);
      return false;
    }
    done += size_t(n);
  }
  // Keep the mode a plain file of this user would get.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, mode >= 0 ? mode_t(mode) : 0666 & ~mask);
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    SetError(error, err);
    return false;
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    SetError(error, err);
    return false;
  }
  return true;
}
}  // namespace

bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::string* error) {
  return WriteFileAtomic(
      path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
      error);
}

bool CopyFileReplace(const std::string& from, const std::string& to, std::string* error) {
  std::vector<uint8_t> bytes;
  struct stat st;
  if (::stat(from.c_str(), &st) != 0) {
    SetError(error, errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    SetError(error, EISDIR);
    return false;
  }
  if (!ReadFileBytes(from, bytes, SIZE_MAX, error)) return false;
  // The copy keeps the source's permissions (a runtime stays executable).
  return WriteAtomicMode(to, bytes, error, int(st.st_mode & 0777));
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    size_t end = lf;
    if (end > start && text[end - 1] == '\r') --end;
    lines.emplace_back(text.substr(start, end - start));
    start = lf + 1;
  }
  return lines;
}

}  // namespace editor

namespace editor {
bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace editor
