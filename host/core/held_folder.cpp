#include "host/core/held_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <vector>

#include "host/core/error_text.h"
#include "host/core/files.h"
#include "host/core/held_paths.h"
#include "host/core/paths.h"
#include "host/core/sjis.h"

namespace host {
namespace {

// O_NONBLOCK: a pipe of that name never makes the open wait (O_DIRECTORY
// then refuses it).
constexpr int kFolderOpen = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;

std::atomic<bool> stepByStep{false};

bool SameNode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// True when the open folder `fd` is the folder `root` or lies below it now:
// its parents are walked up to the root, or to the top of the tree.
bool LiesInside(int fd, const struct stat& root) {
  int cur = ::openat(fd, ".", kFolderOpen);
  for (int depth = 0; cur >= 0 && depth < 4096; ++depth) {
    struct stat here{}, up{};
    if (::fstat(cur, &here) != 0) break;
    if (SameNode(here, root)) {
      ::close(cur);
      return true;
    }
    const int parent = ::openat(cur, "..", kFolderOpen);
    ::close(cur);
    cur = parent;
    if (cur < 0 || ::fstat(cur, &up) != 0 || SameNode(up, here)) break;  // the top
  }
  if (cur >= 0) ::close(cur);
  return false;
}

// Opens the folder `name` of the open folder `cur` as the walk beneath the
// root takes it: a folder as it is, a link followed only where it lands
// inside the root (else EXDEV). A name that was a link at the first look
// and is a folder again at the second is looked at again, as the kernel's
// walk would have taken it whole at one instant.
int OpenOneName(int cur, const std::string& name, const struct stat& root) {
  int err = ENOTDIR;
  for (int attempt = 0; attempt < 16; ++attempt) {
    int next = ::openat(cur, name.c_str(), kFolderOpen | O_NOFOLLOW);
    if (next >= 0 || (errno != ELOOP && errno != ENOTDIR)) return next;
    err = errno;
    struct stat st{};
    if (::fstatat(cur, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;  // gone meanwhile
    if (S_ISDIR(st.st_mode)) continue;
    if (!S_ISLNK(st.st_mode)) {
      errno = ENOTDIR;
      return -1;
    }
    next = ::openat(cur, name.c_str(), kFolderOpen);
    if (next >= 0 && !LiesInside(next, root)) {
      ::close(next);
      errno = EXDEV;
      return -1;
    }
    return next;
  }
  errno = err;
  return -1;
}

// Without openat2: one name at a time, never following a link unseen; a
// link is followed and then kept only where it lands inside the root.
int OpenStepByStep(int rootFd, const std::string& relative) {
  struct stat root{};
  if (::fstat(rootFd, &root) != 0) return -1;
  int cur = ::openat(rootFd, ".", kFolderOpen);
  size_t start = 0;
  while (cur >= 0 && start <= relative.size()) {
    size_t slash = relative.find('/', start);
    if (slash == std::string::npos) slash = relative.size();
    const std::string name = relative.substr(start, slash - start);
    start = slash + 1;
    if (name.empty() || name == ".") continue;
    int next = -1;
    if (name == "..")
      errno = EXDEV;
    else
      next = OpenOneName(cur, name, root);
    const int err = errno;
    ::close(cur);
    cur = next;
    errno = err;
  }
  return cur;
}

// Whether openat2 can be used here, asked once: 0 not yet known, 1 yes,
// -1 no (a kernel older than it, or a system-call filter refusing it).
std::atomic<int> openat2Usable{0};

// True for an answer that says openat2 itself is not there for us rather
// than anything about the names walked: missing (ENOSYS), refused by a
// container's or a service manager's filter (EPERM, EACCES), or a flag or
// size the kernel does not know (EINVAL, E2BIG).
bool RefusesTheCall(int err) {
  return err == ENOSYS || err == EPERM || err == EACCES || err == EINVAL || err == E2BIG;
}

// openat2 beneath `dir`, walked again while the kernel asks (EAGAIN: a
// rename raced the walk); the descriptor, else -1 with errno set.
int Openat2Beneath(int dir, const char* relative, uint64_t flags) {
  open_how how{};
  how.flags = flags;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  for (int attempt = 0; attempt < 64; ++attempt) {
    const long fd = ::syscall(SYS_openat2, dir, relative, &how, sizeof how);
    if (fd >= 0) return int(fd);
    if (errno != EAGAIN && errno != EINTR) break;
  }
  return -1;
}

// Asks openat2 once on a target where no answer can be about permissions:
// the root folder itself, opened as a path only (no access to it needed).
// EPERM or EACCES there can only come from a filter; from a folder on a
// real walk they may be the folder's own answer and are reported as such.
bool Openat2Usable() {
  int known = openat2Usable.load();
  if (known != 0) return known > 0;
  const int root = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) return true;  // undecided; the walk's own call will answer
  const int fd = Openat2Beneath(root, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  const int err = fd < 0 ? errno : 0;
  ::close(root);
  if (fd >= 0) {
    ::close(fd);
    known = 1;
  } else if (RefusesTheCall(err)) {
    known = -1;
  } else {
    return true;  // out of descriptors or memory: ask again next time
  }
  openat2Usable = known;
  return known > 0;
}

int OpenBeneath(int rootFd, const std::string& relative) {
  if (stepByStep.load() || !Openat2Usable()) return OpenStepByStep(rootFd, relative);
  const int fd = Openat2Beneath(rootFd, relative.c_str(), kFolderOpen);
  // A link given as an absolute path is refused even where it points
  // inside: the walk one name at a time looks where it lands.
  if (fd < 0 && errno == EXDEV) return OpenStepByStep(rootFd, relative);
  return fd;
}

// The name in the held folder that the stored component `partSjis` matches
// as ResolvePath matches it: exactly, else ignoring case; as converted when
// nothing matches.
std::string MatchName(const HeldFolder& folder, const std::string& partSjis) {
  const std::string prefix = folder.Path() + "/";
  const std::string found = ResolvePath(folder.Path(), partSjis);
  if (found.size() > prefix.size() && found.compare(0, prefix.size(), prefix) == 0 &&
      found.find('/', prefix.size()) == std::string::npos)
    return found.substr(prefix.size());
  return SjisToUtf8(partSjis);
}

}  // namespace

void WalkPlacesStepByStep(bool on) { stepByStep = on; }

HeldFolder::HeldFolder(const std::string& path) {
  const held::At at = held::Locate(path.empty() ? std::string(".") : path);
  const int fd = ::openat(at.dir, at.c_str(), kFolderOpen);
  if (fd < 0) {
    errno_ = errno;
    return;
  }
  Keep(fd);
}

HeldFolder::HeldFolder(const HeldFolder& root, const std::string& relative) {
  if (!root.Ready()) {
    errno_ = root.ErrorNumber() ? root.ErrorNumber() : EBADF;
    return;
  }
  const int fd = OpenBeneath(root.Fd(), relative.empty() ? std::string(".") : relative);
  if (fd < 0) {
    errno_ = errno;
    return;
  }
  Keep(fd);
}

void HeldFolder::Keep(int fd) {
  fd_ = fd;
  // Every call of host/core follows this name by the descriptor, so it
  // leads to the held folder also without /proc.
  path_ = held::FdPath(fd_);
}

HeldFolder::~HeldFolder() {
  if (fd_ >= 0) ::close(fd_);
}

std::string HeldFolder::RealPath() const { return fd_ >= 0 ? host::RealPath(path_) : std::string(); }

namespace held {

namespace {
constexpr std::string_view kFdPrefix = "/proc/self/fd/";
}

At Locate(const std::string& path) {
  if (path.compare(0, kFdPrefix.size(), kFdPrefix) == 0) {
    size_t i = kFdPrefix.size();
    long fd = 0;
    while (i < path.size() && i - kFdPrefix.size() < 9 && path[i] >= '0' && path[i] <= '9')
      fd = fd * 10 + (path[i++] - '0');
    if (i > kFdPrefix.size() && (i == path.size() || path[i] == '/')) {
      const size_t rest = path.find_first_not_of('/', i);
      return At{int(fd), rest == std::string::npos ? std::string(".") : path.substr(rest)};
    }
  }
  return At{AT_FDCWD, path};
}

std::string FdPath(int fd) { return std::string(kFdPrefix) + std::to_string(fd); }

bool ProcMounted() {
  struct statfs fs{};
  return ::statfs("/proc/self/fd", &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

std::string FolderPathOf(int fd) {
  std::vector<std::string> names;
  int cur = ::openat(fd, ".", kFolderOpen);
  for (int depth = 0; cur >= 0 && depth < 4096; ++depth) {
    struct stat here{}, up{};
    const int parent = ::openat(cur, "..", kFolderOpen);
    if (parent < 0 || ::fstat(cur, &here) != 0 || ::fstat(parent, &up) != 0) {
      if (parent >= 0) ::close(parent);
      break;
    }
    if (SameNode(here, up)) {  // the top
      ::close(parent);
      ::close(cur);
      std::string path;
      for (auto it = names.rbegin(); it != names.rend(); ++it) path += "/" + *it;
      return path.empty() ? std::string("/") : path;
    }
    // Its name in the folder above: the entry that is this very folder.
    std::string found;
    const int listFd = ::openat(parent, ".", kFolderOpen);
    if (listFd >= 0) {
      std::unique_ptr<DIR, int (*)(DIR*)> list(::fdopendir(listFd), ::closedir);
      if (!list) ::close(listFd);
      while (list && found.empty()) {
        const dirent* e = ::readdir(list.get());
        if (!e) break;
        const std::string_view name(e->d_name);
        struct stat st{};
        if (name != "." && name != ".." && ::fstatat(parent, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameNode(st, here))
          found = name;
      }
    }
    ::close(cur);
    cur = parent;
    if (found.empty()) break;  // removed
    names.push_back(std::move(found));
  }
  if (cur >= 0) ::close(cur);
  return {};
}

}  // namespace held

int PlaceBeneath(const HeldFolder& root, std::string_view stored, HeldPlace* place, bool makeFolders,
                 std::string* stoppedAt) {
  if (stored.empty()) return kPlaceNoName;
  if (!StoredPathStaysInside(stored)) return kPlaceNameLeadsOut;
  const std::vector<std::string> parts = SplitStoredPath(stored);
  if (parts.empty()) return kPlaceNoName;
  if (!root.Ready()) return root.ErrorNumber() ? root.ErrorNumber() : EBADF;
  auto folder = std::make_shared<const HeldFolder>(root, ".");
  std::string relative;
  for (size_t k = 0; k + 1 < parts.size(); ++k) {
    if (!folder->Ready()) return folder->ErrorNumber();
    const std::string name = MatchName(*folder, parts[k]);
    const std::string next = relative.empty() ? name : relative + "/" + name;
    // Opened from the root each time, the whole way beneath it: a link on
    // the way may lead anywhere inside the root, never out of it.
    auto opened = std::make_shared<const HeldFolder>(root, next);
    if (!opened->Ready() && opened->ErrorNumber() == ENOENT && makeFolders) {
      if (::mkdirat(folder->Fd(), name.c_str(), 0777) != 0 && errno != EEXIST) {
        const int err = errno;
        if (stoppedAt) *stoppedAt = next;
        return err;
      }
      opened = std::make_shared<const HeldFolder>(root, next);
    }
    if (!opened->Ready()) {
      if (stoppedAt) *stoppedAt = next;
      return opened->ErrorNumber();
    }
    folder = std::move(opened);
    relative = next;
  }
  if (!folder->Ready()) return folder->ErrorNumber();
  place->name = MatchName(*folder, parts.back());
  place->folder = std::move(folder);
  return 0;
}

HeldPlace PlaceBeneath(const std::string& base, std::string_view stored, std::string* error, int* err) {
  const HeldFolder root(base);
  HeldPlace place;
  const int why = PlaceBeneath(root, stored, &place);
  if (err) *err = why;
  if (why != 0) {
    place = HeldPlace();
    if (error) *error = PlaceErrorText(why);
  }
  return place;
}

std::string PlaceErrorText(int err) {
  switch (err) {
    case kPlaceNoName: return kReasonNoFileName;
    case kPlaceNameLeadsOut: return kReasonNameLeadsOutside;
    case EXDEV: return kReasonFolderOutside;
    default: return ErrorText(err);
  }
}

int ReadPlaceCapped(const HeldPlace& place, std::vector<uint8_t>& out, size_t cap, std::string* error) {
  out.clear();
  if (!place.Ready()) {
    if (error) *error = ErrorText(EBADF);
    return EBADF;
  }
  return ReadFileCappedAt(place.folder->Fd(), place.name, out, cap, error);
}

}  // namespace host
