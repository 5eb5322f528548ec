#include "host/core/held_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/core/paths.h"

namespace host {

HeldFolder::HeldFolder(const std::string& path) {
  // O_NONBLOCK: a pipe of that name never makes the open wait (O_DIRECTORY
  // then refuses it).
  fd_ = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) {
    errno_ = errno;
    return;
  }
  path_ = "/proc/self/fd/" + std::to_string(fd_);
  // Without /proc the name would not lead to the held folder.
  struct stat byName{}, held{};
  int err = 0;
  if (::stat(path_.c_str(), &byName) != 0 || ::fstat(fd_, &held) != 0)
    err = errno;
  else if (byName.st_dev != held.st_dev || byName.st_ino != held.st_ino)
    err = ENOENT;
  if (err) {
    errno_ = err;
    ::close(fd_);
    fd_ = -1;
    path_.clear();
  }
}

HeldFolder::~HeldFolder() {
  if (fd_ >= 0) ::close(fd_);
}

std::string HeldFolder::RealPath() const { return fd_ >= 0 ? host::RealPath(path_) : std::string(); }

}  // namespace host
