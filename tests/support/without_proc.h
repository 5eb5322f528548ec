#pragma once
// Hides /proc from this process, as a build root or a container without it
// would: a mount namespace of its own (in a user namespace of its own where
// the system asks for one, with the same ids inside, so files keep their
// owner) and an empty folder over /proc. For a child made for a test only:
// it cannot be undone, and a namespace takes a process of one thread.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace velktest {

namespace without_proc {
inline bool WriteAll(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
  ::close(fd);
  return ok;
}
}  // namespace without_proc

// "" when /proc is now hidden in this process; else why not.
inline std::string HideProc() {
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  if (::unshare(CLONE_NEWNS) != 0) {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
    if (!without_proc::WriteAll("/proc/self/setgroups", "deny") ||
        !without_proc::WriteAll("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
        !without_proc::WriteAll("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
      return "no id map";
  }
  // Private first, so that the mount is seen by no other namespace.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("none", "/proc", "tmpfs", 0, "size=64k") != 0)
    return std::string("mount: ") + std::strerror(errno);
  return {};
}

}  // namespace velktest
