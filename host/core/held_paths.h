#pragma once
// Paths into a folder held open ("/proc/self/fd/<n>/<rest>", as HeldFolder
// and AtomicFile hand them out), for the calls of host/core: each is made on
// the descriptor itself (openat, fstatat ... on <n> with <rest>), so the name
// reaches the held folder also where /proc is not mounted (a container or a
// sandbox without it), exactly where the system would follow it. Any other
// path goes to the system as it is. Internal to host/core.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace host::held {

struct At {
  int dir = AT_FDCWD;  // the held folder's descriptor, else AT_FDCWD
  std::string name;    // below it ("." for the folder itself), else the path
  const char* c_str() const { return name.c_str(); }
};
At Locate(const std::string& path);

// stat (lstat without `follow`), open, unlink and rmdir (AT_REMOVEDIR) of
// a path, made through Locate.
inline int Stat(const std::string& path, struct stat* st, bool follow = true) {
  const At at = Locate(path);
  return ::fstatat(at.dir, at.c_str(), st, follow ? 0 : AT_SYMLINK_NOFOLLOW);
}
inline int Open(const std::string& path, int flags, mode_t mode = 0) {
  const At at = Locate(path);
  return ::openat(at.dir, at.c_str(), flags, mode);
}
inline int Unlink(const std::string& path, int flags = 0) {
  const At at = Locate(path);
  return ::unlinkat(at.dir, at.c_str(), flags);
}

// "/proc/self/fd/<fd>".
std::string FdPath(int fd);

// True when /proc is mounted as the system's process table here.
bool ProcMounted();

// Where the open folder `fd` lies now, found by walking its parents (for
// when /proc cannot say): "" once it has been removed.
std::string FolderPathOf(int fd);

}  // namespace host::held
