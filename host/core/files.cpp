#include "host/core/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "host/core/error_text.h"
#include "host/core/held_paths.h"
#include "host/core/paths.h"

namespace host {
namespace {

// Temporaries are "<target>.tmp~<pid>-XXXXXX": the pid tells a leftover of a
// process that is gone from the live temporary of a running writer. Nothing
// else is ever taken for a temporary, however much it looks like one: names
// such as "notes.tmp" or "level.tmpABC123" belong to the author.
constexpr std::string_view kTempMark = ".tmp~";

void SetError(std::string* error, int err) {
  if (error) *error = ErrorText(err);
}

// Why a name held by something other than a plain file is not used: a
// folder says so; for a pipe, device or socket, `other` (for a write: the
// name is taken).
int NotAFileError(mode_t mode, int other = EEXIST) { return S_ISDIR(mode) ? EISDIR : other; }

// 0 when `path` may be written by replacing it: nothing is there, a plain
// file, or a link (which is replaced, never followed). Else the error to
// give: a pipe, device, socket or folder there is left as it is.
int TargetTaken(const std::string& path) {
  struct stat st{};
  if (held::Stat(path, &st, false) != 0) return 0;
  if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) return 0;
  return NotAFileError(st.st_mode);
}

// The flags of every read open: it never waits on a pipe or a device, and
// never makes a terminal ours.
constexpr int kReadOpen = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

// `fd` when it is open on a plain file (its size in *size); else it is
// closed and -1 returned with errno set (NotAFileError, `otherError` for a
// pipe, device or socket).
int KeepIfPlainFile(int fd, int otherError, uint64_t* size = nullptr) {
  if (fd < 0) return -1;
  struct stat st{};
  int err = 0;
  if (::fstat(fd, &st) != 0)
    err = errno;
  else if (!S_ISREG(st.st_mode))
    err = NotAFileError(st.st_mode, otherError);
  if (err) {
    ::close(fd);
    errno = err;
    return -1;
  }
  if (size) *size = uint64_t(st.st_size);
  return fd;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder a file of `path` goes in, opened once for every step after.
int OpenFolderOf(const std::string& path) {
  return held::Open(FolderOf(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
}

// TargetTaken for the name `name` in the open folder `dir`.
int TargetTakenAt(int dir, const std::string& name) {
  struct stat st{};
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return 0;
  if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) return 0;
  return NotAFileError(st.st_mode);
}

mode_t ModeFor(int dir, const std::string& name, int mode) {
  if (mode >= 0) return mode_t(mode) & 07777;
  struct stat st{};
  if (::fstatat(dir, name.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The inode at `name` in `dir`, a link not followed; 0 when missing.
uint64_t NodeAt(int dir, const std::string& name, mode_t* mode = nullptr) {
  struct stat st{};
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return 0;
  if (mode) *mode = st.st_mode;
  return uint64_t(st.st_ino);
}

// Whether renameat2 takes `flag` here, asked once per flag: 0 not yet
// known, 1 yes, -1 no. An empty name is refused (ENOENT) by a kernel that
// has the call before any folder is looked at, so any other answer comes
// from a kernel without it (ENOSYS), one that does not know the flag
// (EINVAL), or a system-call filter refusing it (EPERM, EACCES): then the
// swap's stand-in below is used. On a real rename EPERM and EACCES are the
// folder's own answer and reported as such.
std::atomic<int> noReplaceUsable{0}, exchangeUsable{0};

bool RenameFlagUsable(unsigned flag) {
  std::atomic<int>& known = flag == RENAME_EXCHANGE ? exchangeUsable : noReplaceUsable;
  if (const int k = known.load()) return k > 0;
  if (::renameat2(AT_FDCWD, "", AT_FDCWD, "", flag) == 0 || errno == ENOENT) {
    known = 1;
  } else if (errno == ENOSYS || errno == EINVAL || errno == EPERM || errno == EACCES) {
    known = -1;
  } else {
    return true;  // undecided; the rename's own answer counts
  }
  return known.load() > 0;
}

// A file system (or kernel) that cannot swap or guard names: the caller
// falls back to its last look and a plain rename.
constexpr int kCannotSwap = -1;

// Gives the file `temp` the name `name` unless something holds it: 0,
// EEXIST, kCannotSwap, or the error. Where renameat2 is refused, a second
// name (linkat never replaces anything) stands in for it.
int TakeFreeName(int dir, const std::string& temp, const std::string& name) {
  if (RenameFlagUsable(RENAME_NOREPLACE)) {
    if (::renameat2(dir, temp.c_str(), dir, name.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
  }
  if (::linkat(dir, temp.c_str(), dir, name.c_str(), 0) == 0) {
    // A crash before this leaves a second name of our form: swept later.
    ::unlinkat(dir, temp.c_str(), 0);
    return 0;
  }
  return errno == EEXIST ? EEXIST : kCannotSwap;
}

// For tests: how many of the next steps that put back what took a name fail.
std::atomic<int> failPutBacks{0};
std::atomic<int> failPutBackError{0};
std::atomic<LastInstantHook*> lastInstant{nullptr};

bool PutBackFails(int* err) {
  int left = failPutBacks.load();
  while (left > 0 && !failPutBacks.compare_exchange_weak(left, left - 1)) {
  }
  if (left <= 0) return false;
  *err = failPutBackError.load();
  return true;
}

// After the swap found `stranger` (a pipe, device, socket or folder that
// took `name` at the last instant) under the temporary's name `temp` and
// the new file (inode `ours`) at `name`: puts the stranger back. 0 when it
// is back and nothing of ours is left; else the error, and *why says what
// stands where.
int PutBack(int dir, const std::string& temp, const std::string& name, uint64_t ours, mode_t stranger,
            std::string* why) {
  int err = 0;
  if (!PutBackFails(&err)) {
    if (::renameat2(dir, temp.c_str(), dir, name.c_str(), RENAME_EXCHANGE) == 0) return 0;
    err = errno;
  }
  // The swap back failed: while the new file still holds the name, move
  // the stranger back over it (a folder cannot replace a file: the new file
  // goes first). Our file is then gone, as on any refused write.
  if (ours != 0 && NodeAt(dir, name) == ours) {
    int again = 0;
    if (PutBackFails(&again)) {
      err = again;
    } else if (S_ISDIR(stranger)) {
      const bool guarded = RenameFlagUsable(RENAME_NOREPLACE);
      if (::unlinkat(dir, name.c_str(), 0) == 0 &&
          (guarded ? ::renameat2(dir, temp.c_str(), dir, name.c_str(), RENAME_NOREPLACE)
                   : ::renameat(dir, temp.c_str(), dir, name.c_str())) == 0)
        return 0;
      err = errno;
    } else if (::renameat(dir, temp.c_str(), dir, name.c_str()) == 0) {
      return 0;
    } else {
      err = errno;
    }
  }
  if (why) {
    const char* what = S_ISDIR(stranger)    ? "フォルダ"
                       : S_ISFIFO(stranger) ? "パイプ"
                       : S_ISSOCK(stranger) ? "ソケット"
                                            : "デバイス";
    const uint64_t at = NodeAt(dir, name);
    *why = name + " の名前を書き込み中に取った" + what + "を元に戻せませんでした（" + ErrorText(err) + "）。" +
           (at != 0 && at == ours ? "いまその名前には新しく書いたファイルがあり、"
            : at == 0             ? "いまその名前には何もなく、"
                                  : "") +
           what + "は " + temp + " にあります";
  }
  return err ? err : EEXIST;
}

// Puts the file `temp` of the open folder `dir` in place of `name` there,
// as WriteFileAtomic promises: 0, or the error (the temporary then stays,
// and *why, when filled, says more than the error's own words).
// Where nothing has the name, it is taken without replacing anything; an
// old file or link is swapped out and then removed; anything else that holds
// the name, also one that took it since the last look, is left (swapped
// back at once).
int PutInPlace(int dir, const std::string& temp, const std::string& name, std::string* why = nullptr) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    int err = TakeFreeName(dir, temp, name);
    if (err == 0) return 0;
    if (err == EEXIST) {
      if (const int taken = TargetTakenAt(dir, name)) return taken;
      if (LastInstantHook* hook = lastInstant.load()) hook->BeforeSwap();
      const uint64_t ours = NodeAt(dir, temp);
      if (RenameFlagUsable(RENAME_EXCHANGE)) {
        if (::renameat2(dir, temp.c_str(), dir, name.c_str(), RENAME_EXCHANGE) == 0) {
          mode_t mode = 0;
          if (NodeAt(dir, temp, &mode) != 0 && !S_ISREG(mode) && !S_ISLNK(mode)) {
            if (const int failed = PutBack(dir, temp, name, ours, mode, why)) return failed;
            return NotAFileError(mode);
          }
          ::unlinkat(dir, temp.c_str(), 0);  // the old file, now under the temporary's name
          return 0;
        }
        err = errno;
        if (err == ENOENT) continue;  // the name went meanwhile
        if (err != EINVAL && err != ENOSYS) return err;
      }
    } else if (err != kCannotSwap) {
      return err;
    }
    // No swap here: the last look, then the rename.
    if (const int taken = TargetTakenAt(dir, name)) return taken;
    return ::renameat(dir, temp.c_str(), dir, name.c_str()) == 0 ? 0 : errno;
  }
  return EEXIST;
}

bool WriteFd(int fd, const uint8_t* data, size_t size, int* err) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      *err = errno;
      return false;
    }
    done += size_t(n);
  }
  return true;
}

bool AllAlnum(std::string_view s) {
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

// The writer's pid of one of our temporaries, "<target>.tmp~<pid>-XXXXXX";
// -1 for any other name.
long TempOwner(std::string_view name) {
  const size_t at = name.rfind(kTempMark);
  if (at == std::string_view::npos || at == 0) return -1;
  std::string_view rest = name.substr(at + kTempMark.size());
  const size_t dash = rest.find('-');
  if (dash == std::string_view::npos) return -1;
  const std::string_view pid = rest.substr(0, dash);
  const std::string_view random = rest.substr(dash + 1);
  if (pid.empty() || pid.size() > 10 || random.size() != 6 || !AllAlnum(random)) return -1;
  long v = 0;
  for (char c : pid) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v > 0 ? v : -1;
}

// A name for a temporary of `target` (a name in its folder):
// "<target>.tmp~<pid>-" and six letters or digits.
std::string TempNameFor(const std::string& target) {
  static constexpr char kAlnum[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  static std::atomic<uint64_t> counter{0};
  uint64_t seed = (uint64_t(::getpid()) << 32) ^ uint64_t(std::time(nullptr)) ^
                  (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
  std::string name = target + std::string(kTempMark) + std::to_string(::getpid()) + "-";
  for (int i = 0; i < 6; ++i) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    name += kAlnum[(seed >> 33) % 62];
  }
  return name;
}

bool ProcessIsGone(long pid) { return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH; }

// Removes the leftovers in the open folder `dir`, as RemoveLeftoverTemps.
int RemoveLeftoverTempsAt(int dir, int depth) {
  const int listFd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return 0;
  std::unique_ptr<DIR, int (*)(DIR*)> list(::fdopendir(listFd), ::closedir);
  if (!list) {
    ::close(listFd);
    return 0;
  }
  int removed = 0;
  std::vector<std::string> subfolders;
  while (dirent* e = ::readdir(list.get())) {
    const std::string name(e->d_name);
    if (name == "." || name == "..") continue;
    struct stat st{};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (depth > 0) subfolders.push_back(name);
      continue;
    }
    if (!S_ISREG(st.st_mode)) continue;
    const long owner = TempOwner(name);
    if (owner < 0 || owner == long(::getpid()) || !ProcessIsGone(owner)) continue;
    if (::unlinkat(dir, name.c_str(), 0) == 0) ++removed;
  }
  list.reset();
  for (const std::string& name : subfolders) {
    const int sub = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (sub < 0) continue;
    removed += RemoveLeftoverTempsAt(sub, depth - 1);
    ::close(sub);
  }
  return removed;
}

// Each folder is swept once per process, before its first write: enough to
// clear what an earlier crash left, and cheap for games that write often.
void SweepOnce(int dir) {
  static std::mutex mutex;
  static std::set<std::pair<uint64_t, uint64_t>> swept;
  struct stat st{};
  if (::fstat(dir, &st) != 0) return;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (!swept.insert({uint64_t(st.st_dev), uint64_t(st.st_ino)}).second) return;
  }
  RemoveLeftoverTempsAt(dir, 0);
}

}  // namespace

void SetLastInstantForTests(LastInstantHook* hook, int failures, int err) {
  failPutBackError = err;
  failPutBacks = failures;
  lastInstant = hook;
}

AtomicFile::AtomicFile(std::string target, int mode) : target_(std::move(target)), mode_(mode) {
  // A throw (out of memory) leaves neither the folder open nor a temporary.
  try {
    Open();
  } catch (...) {
    Discard();
    throw;
  }
}

void AtomicFile::Open() {
  name_ = NameOf(target_);
  if (name_.empty() || name_ == "." || name_ == "..") return Fail(EISDIR);
  dir_ = OpenFolderOf(target_);
  if (dir_ < 0) return Fail(errno);
  if (const int taken = TargetTakenAt(dir_, name_)) return Fail(taken);
  SweepOnce(dir_);
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    // Named in full before it is made: nothing allocates once it exists.
    std::string name = TempNameFor(name_);
    std::string path = held::FdPath(dir_) + "/" + name;
    fd_ = ::openat(dir_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd_ >= 0) {
      tempName_ = std::move(name);
      temp_ = std::move(path);
    } else if (errno != EEXIST) {
      return Fail(errno);
    }
  }
  if (fd_ < 0) return Fail(EEXIST);
  struct stat st{};
  if (::fstat(fd_, &st) != 0) {
    const int err = errno;
    ::unlinkat(dir_, tempName_.c_str(), 0);
    tempName_.clear();
    temp_.clear();
    return Fail(err);
  }
  tempNode_ = uint64_t(st.st_ino);
}

AtomicFile::~AtomicFile() { Discard(); }

void AtomicFile::Fail(int err) {
  errno_ = err;
  error_ = ErrorText(err);
  failed_ = true;
}

// The temporary goes by its name in the open folder, and only while that
// name is still our file.
void AtomicFile::RemoveTemp() {
  if (!tempName_.empty() && dir_ >= 0 && NodeAt(dir_, tempName_) == tempNode_) ::unlinkat(dir_, tempName_.c_str(), 0);
  tempName_.clear();
  temp_.clear();
}

bool AtomicFile::Write(const void* data, size_t size) {
  if (fd_ < 0 || failed_) return false;
  int err = 0;
  if (!WriteFd(fd_, static_cast<const uint8_t*>(data), size, &err)) Fail(err);
  return !failed_;
}

bool AtomicFile::Commit() {
  if (fd_ < 0 || failed_) {
    if (error_.empty()) Fail(EBADF);
    Discard();
    return false;
  }
  // Everything that allocates comes before the temporary is put in place:
  // once the new file is there, the commit cannot fail.
  int err = 0;
  if (::fchmod(fd_, ModeFor(dir_, name_, mode_)) != 0) err = errno;
  if (!err && ::fsync(fd_) != 0) err = errno;
  if (::close(fd_) != 0 && !err) err = errno;
  fd_ = -1;
  std::string why;
  if (!err) err = PutInPlace(dir_, tempName_, name_, &why);
  if (err) {
    Fail(err);
    if (!why.empty()) error_ = std::move(why);
    Discard();
    return false;
  }
  tempName_.clear();
  temp_.clear();
  ::fsync(dir_);  // the new entry; best effort, as some file systems refuse it
  ::close(dir_);
  dir_ = -1;
  return true;
}

void AtomicFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  RemoveTemp();
  if (dir_ >= 0) ::close(dir_);
  dir_ = -1;
  failed_ = true;
}

bool WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes, std::string* error,
                     int mode) {
  AtomicFile file(path, mode);
  if (file.Write(bytes) && file.Commit()) return true;
  if (error) *error = file.Error();
  return false;
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::string* error, int mode) {
  return WriteFileAtomic(
      path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
      error, mode);
}

bool KeepBackup(const std::string& path, const std::string& backup, std::string* error) {
  const std::string name = NameOf(backup);
  const int dir = OpenFolderOf(backup);
  if (dir < 0) {
    SetError(error, errno);
    return false;
  }
  const std::unique_ptr<const int, void (*)(const int*)> closer(&dir, [](const int* fd) { ::close(*fd); });
  if (const int taken = TargetTakenAt(dir, name)) {
    SetError(error, taken);
    return false;
  }
  struct stat st{};
  if (held::Stat(path, &st, false) != 0) {
    SetError(error, errno);
    return false;
  }
  // A second name is only safe for a plain file with no other names: nothing
  // else can then change the bytes the backup keeps.
  if (S_ISREG(st.st_mode) && st.st_nlink == 1) {
    SweepOnce(dir);
    for (int attempt = 0; attempt < 100; ++attempt) {
      // A temporary of the writers' own form, so a crash's leftover is swept.
      const std::string temp = TempNameFor(name);
      const held::At source = held::Locate(path);
      if (::linkat(source.dir, source.c_str(), dir, temp.c_str(), 0) != 0) {
        if (errno == EEXIST) continue;
        break;  // no hard links here: copy
      }
      std::string why;
      if (const int err = PutInPlace(dir, temp, name, &why)) {
        if (NodeAt(dir, temp) == uint64_t(st.st_ino)) ::unlinkat(dir, temp.c_str(), 0);
        SetError(error, err);
        if (error && !why.empty()) *error = std::move(why);
        return false;
      }
      ::fsync(dir);
      return true;
    }
  }
  std::vector<uint8_t> bytes;
  if (!ReadFileCapped(path, bytes, SIZE_MAX, error)) return false;
  // Into the folder opened above, whatever its name leads to now.
  return WriteFileAtomic(held::FdPath(dir) + "/" + name, bytes, error, int(st.st_mode & 07777));
}

bool IsOwnTemporary(const std::string& path) {
  const size_t slash = path.rfind('/');
  return TempOwner(std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1)) == long(::getpid()) &&
         IsRegularFile(path);
}

int RemoveLeftoverTemps(const std::string& folder, int depth) {
  const int dir = held::Open(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (dir < 0) return 0;
  const int removed = RemoveLeftoverTempsAt(dir, depth);
  ::close(dir);
  return removed;
}

namespace {

bool ReadFd(int fd, std::vector<uint8_t>& out, size_t limit, bool failOver, std::string* error) {
  struct stat st{};
  if (::fstat(fd, &st) != 0) {
    SetError(error, errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) SetError(error, EISDIR);
    else if (error) *error = kReasonNotRegularFile;
    return false;
  }
  if (failOver && uint64_t(st.st_size) > limit) {
    SetError(error, EFBIG);
    return false;
  }
  out.reserve(size_t(std::min<uint64_t>(uint64_t(st.st_size), limit)));
  uint8_t buf[65536];
  for (;;) {
    size_t want = sizeof buf;
    if (!failOver) want = std::min(want, limit - out.size());
    if (want == 0) break;
    const ssize_t n = ::read(fd, buf, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetError(error, errno);
      return false;
    }
    if (n == 0) break;
    if (failOver && out.size() + size_t(n) > limit) {
      // The file grew past the cap while being read.
      SetError(error, EFBIG);
      return false;
    }
    out.insert(out.end(), buf, buf + n);
  }
  return true;
}

bool ReadPath(const std::string& path, std::vector<uint8_t>& out, size_t limit, bool failOver,
              std::string* error) {
  out.clear();
  // ReadFd takes only a plain file, and says why it refuses anything else.
  const int fd = held::Open(path, kReadOpen);
  if (fd < 0) {
    SetError(error, errno);
    return false;
  }
  const bool ok = ReadFd(fd, out, limit, failOver, error);
  ::close(fd);
  if (!ok) {
    out.clear();
    out.shrink_to_fit();
  }
  return ok;
}

}  // namespace

FileReader::FileReader(const std::string& path, bool followLink) {
  fd_ = KeepIfPlainFile(held::Open(path, kReadOpen | (followLink ? 0 : O_NOFOLLOW)), EINVAL, &size_);
}

FileReader::~FileReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileReader::ReadAt(uint64_t offset, void* dest, size_t size) const {
  if (fd_ < 0) return false;
  auto* p = static_cast<uint8_t*>(dest);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd_, p + done, size - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

size_t FileReader::ReadUpTo(uint64_t offset, void* dest, size_t size) const {
  const size_t n = offset >= size_ ? 0 : size_t(std::min<uint64_t>(size, size_ - offset));
  return n && ReadAt(offset, dest, n) ? n : 0;
}

bool CanOpenForReading(const std::string& path) {
  const int fd = held::Open(path, kReadOpen);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

int64_t FileSize(const std::string& path) {
  struct stat st{};
  if (held::Stat(path, &st) != 0) return -1;
  return int64_t(st.st_size);
}

namespace {

// Opens `path` for an in-place write. A link where the file goes is removed
// and a plain file made in its place: the write never lands where the link
// points (outside the game, or on one of the author's files). A pipe,
// device, socket or folder there is left alone and the open fails at once:
// it is not opened at all, and what takes the name between the look and the
// open is neither waited on (no reader at a pipe) nor written.
int OpenInPlace(const std::string& path, int flags) {
  if (const int taken = TargetTaken(path)) {
    errno = taken;
    return -1;
  }
  const int open = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | flags;
  int fd = held::Open(path, open, 0666);
  if (fd < 0 && errno == ELOOP) {
    struct stat st{};
    if (held::Stat(path, &st, false) == 0 && S_ISLNK(st.st_mode) && held::Unlink(path) == 0)
      fd = held::Open(path, open | O_EXCL, 0666);
    else
      errno = ELOOP;
  }
  return KeepIfPlainFile(fd, EEXIST);
}

bool WriteWhole(const std::string& path, int flags, std::string_view bytes, std::string* error) {
  const int fd = OpenInPlace(path, flags);
  if (fd < 0) {
    SetError(error, errno);
    return false;
  }
  int err = 0;
  const bool wrote = WriteFd(fd, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &err);
  if (::close(fd) != 0 && wrote) err = errno;
  if (err) SetError(error, err);
  return err == 0;
}

}  // namespace

bool AppendToFile(const std::string& path, std::string_view bytes, std::string* error) {
  return WriteWhole(path, O_APPEND, bytes, error);
}

bool WriteFileInPlace(const std::string& path, std::span<const uint8_t> bytes, std::string* error) {
  return WriteWhole(path, O_TRUNC, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

FixedNameTemp::FixedNameTemp(std::string path) : path_(std::move(path)) {
  // Whatever has the name goes first; the name is then taken only by a file
  // made here (O_EXCL): never a link followed, a pipe waited on, or a second
  // name of another file written through. Another writer may take the name
  // between the two steps: then its file goes too (it keeps writing through
  // its own descriptor) and the name is tried again.
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (held::Unlink(path_) != 0 && errno != ENOENT) {
      errno_ = errno;
      return;
    }
    fd_ = held::Open(path_, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd_ >= 0) return;
    if (errno != EEXIST) {
      errno_ = errno;
      return;
    }
  }
  errno_ = EEXIST;
}

FixedNameTemp::~FixedNameTemp() {
  if (fd_ >= 0) ::close(fd_);
}

bool FixedNameTemp::Write(std::span<const uint8_t> bytes) {
  if (fd_ < 0) {
    if (!errno_) errno_ = EBADF;
    return false;
  }
  int err = 0;
  if (WriteFd(fd_, bytes.data(), bytes.size(), &err)) return true;
  errno_ = err;
  return false;
}

bool FixedNameTemp::ReadBack(std::vector<uint8_t>& out, size_t cap) {
  out.clear();
  if (fd_ < 0) {
    if (!errno_) errno_ = EBADF;
    return false;
  }
  if (::lseek(fd_, 0, SEEK_SET) != 0) {
    errno_ = errno;
    return false;
  }
  errno = 0;
  if (ReadFd(fd_, out, cap, true, nullptr)) return true;
  errno_ = errno ? errno : EIO;
  out.clear();
  return false;
}

void FixedNameTemp::Remove() {
  if (fd_ < 0) return;
  struct stat mine{}, named{};
  if (::fstat(fd_, &mine) == 0 && held::Stat(path_, &named, false) == 0 && mine.st_dev == named.st_dev &&
      mine.st_ino == named.st_ino)
    held::Unlink(path_);
}

bool ReadFileCapped(const std::string& path, std::vector<uint8_t>& out, size_t cap,
                    std::string* error) {
  return ReadPath(path, out, cap, true, error);
}

bool ReadFileHead(const std::string& path, std::vector<uint8_t>& out, size_t limit,
                  std::string* error) {
  return ReadPath(path, out, limit, false, error);
}

bool StoredPathStaysInside(std::string_view stored) {
  if (stored.empty() || stored[0] == '\\' || stored[0] == '/') return false;
  if (stored.size() >= 2 && stored[1] == ':') return false;
  for (const std::string& part : SplitStoredPath(stored))
    if (part == "..") return false;
  return true;
}

bool IsRegularFile(const std::string& path) {
  struct stat st{};
  return held::Stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

namespace {

// $<variable>/name, else $HOME/<fallback>/name; an unset or relative variable
// counts as missing, as the base-directory convention says. `makeBase` also
// makes a missing $<variable> folder.
std::string UserFolder(const char* variable, const char* fallback, const std::string& name, bool makeBase) {
  std::string base;
  const char* xdg = std::getenv(variable);
  if (xdg && *xdg == '/') {
    base = xdg;
    if (makeBase) mkdir(base.c_str(), 0700);
  } else {
    const char* home = std::getenv("HOME");
    if (!home || *home != '/') return {};
    base = std::string(home) + "/" + fallback;
    mkdir(base.c_str(), 0700);
  }
  const std::string folder = base + "/" + name;
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return IsFolder(folder) ? folder : std::string();
}

}  // namespace

std::string UserConfigBase() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg == '/') return std::string(xdg) + "/";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.config/";
  return {};
}

std::string UserConfigFolder(const std::string& name) { return UserFolder("XDG_CONFIG_HOME", ".config", name, false); }

std::string UserCacheFolder(const std::string& name) { return UserFolder("XDG_CACHE_HOME", ".cache", name, true); }

bool IsFolder(const std::string& path) {
  struct stat st{};
  return held::Stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsLink(const std::string& path) {
  struct stat st{};
  return held::Stat(path, &st, false) == 0 && S_ISLNK(st.st_mode);
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa{}, sb{};
  if (held::Stat(a, &sa) != 0 || held::Stat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int FileMode(const std::string& path) {
  struct stat st{};
  if (held::Stat(path, &st) != 0) return -1;
  return int(st.st_mode & 07777);
}

int64_t FileModifiedTime(const std::string& path) {
  struct stat st{};
  if (held::Stat(path, &st) != 0) return -1;
  return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

bool SetFileModifiedTime(const std::string& path, int64_t ns) {
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = time_t(ns / 1000000000);
  times[1].tv_nsec = long(ns % 1000000000);
  const held::At at = held::Locate(path);
  return ::utimensat(at.dir, at.c_str(), times, 0) == 0;
}

bool MakeFolder(const std::string& path, std::string* error) {
  const held::At at = held::Locate(path);
  if (::mkdirat(at.dir, at.c_str(), 0777) == 0) return true;
  const int err = errno;
  if (err == EEXIST && IsFolder(path)) return true;
  SetError(error, err);
  return false;
}

bool RemoveFolder(const std::string& path, std::string* error) {
  if (held::Unlink(path, AT_REMOVEDIR) == 0) return true;
  SetError(error, errno);
  return false;
}

bool RemoveFile(const std::string& path) { return held::Unlink(path) == 0 || errno == ENOENT; }

uint64_t FreeDiskBytes(const std::string& path) {
  struct statvfs st{};
  const int fd = held::Open(path, O_PATH | O_CLOEXEC);
  if (fd < 0) return 0;
  const int got = ::fstatvfs(fd, &st);
  ::close(fd);
  if (got != 0) return 0;
  return uint64_t(st.f_bavail) * st.f_frsize;
}

uint64_t FreeMemoryBytes() {
  if (FILE* f = std::fopen("/proc/meminfo", "r")) {
    char line[256];
    unsigned long long kib = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f))
      found = std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1;
    std::fclose(f);
    if (found) return uint64_t(kib) * 1024u;
  }
  const long pages = ::sysconf(_SC_AVPHYS_PAGES);
  const long size = ::sysconf(_SC_PAGESIZE);
  return pages > 0 && size > 0 ? uint64_t(pages) * uint64_t(size) : 0;
}

int ReadFileCappedAt(int dirFd, const std::string& name, std::vector<uint8_t>& out, size_t cap,
                     std::string* error) {
  out.clear();
  int fd = ::openat(dirFd, name.c_str(), kReadOpen | O_NOFOLLOW);
  if (fd >= 0) {
    fd = KeepIfPlainFile(fd, EINVAL);
    // Not a file (a pipe, device or socket): said as ReadFd says it.
    if (fd < 0 && errno == EINVAL) {
      if (error) *error = kReasonNotRegularFile;
      return EINVAL;
    }
  }
  if (fd < 0) {
    const int err = errno;
    SetError(error, err);
    return err;
  }
  errno = 0;
  // ReadFd says why it stops; only its cap leaves errno unset.
  const int err = ReadFd(fd, out, cap, true, error) ? 0 : errno ? errno : EFBIG;
  ::close(fd);
  if (err) {
    out.clear();
    out.shrink_to_fit();
  }
  return err;
}

}  // namespace host
