#pragma once
// A folder held open, for work that must stay inside the folder that was
// checked: the names leading to a folder can change at any time (renamed,
// swapped for a link to somewhere else), the open folder cannot.
#include <string>

namespace host {

// Opens `path` (links followed) as a folder and keeps it open while the
// object lives. Path() names that very folder as a host path, so every path
// built below it reaches the held folder whatever becomes of `path`. A link
// inside the folder still leads where it points: check those on the way.
class HeldFolder {
 public:
  explicit HeldFolder(const std::string& path);
  ~HeldFolder();
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;

  // False when `path` could not be opened as a folder (see ErrorNumber()).
  bool Ready() const { return fd_ >= 0; }
  // The held folder ("/proc/self/fd/<n>"), without a trailing '/'.
  const std::string& Path() const { return path_; }
  // Where the held folder lies now, every link resolved; "" once it has
  // been removed.
  std::string RealPath() const;
  int ErrorNumber() const { return errno_; }

 private:
  int fd_ = -1;
  int errno_ = 0;
  std::string path_;
};

}  // namespace host
