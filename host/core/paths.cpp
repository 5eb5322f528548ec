/*
 * Turns stored Shift-JIS paths into host paths and answers questions about host paths: what
 * exists, what a folder holds, where a path really leads. A stored path is split into components,
 * each converted to UTF-8 and matched on disk inside the folder matched before it. Opening and
 * stat calls go through the held helpers, so a path below a held descriptor works without /proc.
 * Relative paths depend on the process's current folder, which SetCurrentFolder changes for all
 * threads.
 */
#include "host/core/paths.h"

#include <dirent.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "host/core/error_text.h"
#include "host/core/gcc12_string_warning.h"
#include "host/core/held_paths.h"
#include "host/core/sjis.h"

namespace host {
namespace {

// Links are not followed, so a link whose target is missing still counts as existing; PathExists
// says no to it.
bool Exists(const std::string& path) {
  struct stat st{};
  return held::Stat(path, &st, false) == 0;
}

// opendir, for a held folder's path too.
DIR* OpenFolderList(const std::string& folder) {
  const int fd = held::Open(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  // On success the stream owns the descriptor and closedir closes it; on failure it is still ours
  // to close.
  DIR* list = ::fdopendir(fd);
  if (!list) {
    // close may overwrite errno, which NamesInFolder reports to its caller.
    const int err = errno;
    ::close(fd);
    errno = err;
  }
  return list;
}

bool IsDirectory(const std::string& path) {
  struct stat st{};
  return held::Stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Case folding as the Windows file systems do it for the names games use:
// ASCII and full-width Latin letters.
uint32_t FoldCodePoint(uint32_t c) {
  // 'A' (0x41) becomes 0x61 and full-width A (0xFF21) becomes 0xFF41. Letters outside these two
  // ranges, accented or Greek ones for example, match only in their own case.
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0xFF21 && c <= 0xFF3A) return c + 32;
  return c;
}

// Decodes UTF-8 leniently, without rejecting malformed bytes: the result serves only for comparing
// two names folded the same way. Full-width A, the bytes EF BC A1, gives 0xF, then 0x3FC, then
// 0xFF21, which folds to 0xFF41.
std::u32string FoldUtf8(std::string_view s) {
  std::u32string out;
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    uint32_t cp = c;
    size_t n = 1;
    if (c >= 0xC0 && c < 0xE0) n = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c < 0xF0) n = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c < 0xF8) n = 4, cp = c & 0x07;
    // A sequence cut off by the end of the string is taken as a single byte, so the loop below
    // never reads past the end.
    if (i + n > s.size()) n = 1, cp = c;
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(FoldCodePoint(cp));
    i += n;
  }
  return out;
}

// An empty folder means the current one: adding '/' to it would turn a relative name into one at
// the root.
std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// The entry of `folder` whose name equals `name` ignoring case; the first in
// byte order when several do. Empty when none.
std::string FindFolded(const std::string& folder, const std::string& name) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(OpenFolderList(folder), ::closedir);
  if (!dir) return {};
  const std::u32string want = FoldUtf8(name);
  std::string best;
  while (dirent* e = ::readdir(dir.get())) {
    std::string_view entry(e->d_name);
    if (entry == "." || entry == "..") continue;
    if (FoldUtf8(entry) != want) continue;
    // readdir promises no order, so keeping the smallest name makes the choice the same on each
    // run.
    if (best.empty() || entry < best) best = std::string(entry);
  }
  return best;
}

}  // namespace

// Empty components and "." vanish, so "a\.\b//c" gives a, b and c; ".." is kept for the caller to
// deal with.
std::vector<std::string> SplitStoredPath(std::string_view stored) {
  std::vector<std::string> parts;
  std::string cur;
  auto flush = [&] {
    if (!cur.empty() && cur != ".") parts.push_back(cur);
    cur.clear();
  };
  for (size_t i = 0; i < stored.size(); ++i) {
    auto c = static_cast<uint8_t>(stored[i]);
    // The second byte of a Shift-JIS character can be 0x5C, the code of '\'. Taking both bytes
    // together keeps a name holding 95 5C whole instead of splitting it there.
    if (IsDBCSLeadByte(c) && i + 1 < stored.size() && IsDBCSTrailByte(static_cast<uint8_t>(stored[i + 1]))) {
      cur += stored[i];
      cur += stored[++i];
    } else if (c == '\\' || c == '/') {
      flush();
    } else {
      cur += static_cast<char>(c);
    }
  }
  flush();
  return parts;
}

VELK_GCC12_STRING_WARNING_OFF  // std::string below: GCC 12 false -Wrestrict
std::string ResolvePath(std::string_view base, std::string_view stored) {
  std::string folder(base);
  bool rooted = !stored.empty() && (stored[0] == '\\' || stored[0] == '/');
  // A drive ("C:") has no meaning here; the rest is taken from the root.
  if (stored.size() >= 2 && stored[1] == ':' &&
      ((stored[0] >= 'A' && stored[0] <= 'Z') || (stored[0] >= 'a' && stored[0] <= 'z'))) {
    // The base is dropped even when no separator follows the drive: "C:data" leads to "/data".
    stored.remove_prefix(2);
    rooted = true;
  }
  if (rooted) folder = "/";

  // Cleared at the first component with no match, as nothing below it can exist; the rest is
  // appended as converted, so the result can name a file yet to be made. With only "/g/img" on
  // disk, base "/g" and "IMG\New\a.png" give "/g/img/New/a.png".
  bool matching = true;
  for (const std::string& part : SplitStoredPath(stored)) {
    std::string name = SjisToUtf8(part);
    std::string exact = Join(folder, name);
    // The exact name wins over one differing in case; ".." is appended without a lookup.
    if (matching && name != ".." && !Exists(exact)) {
      std::string found = IsDirectory(folder.empty() ? "." : folder) ? FindFolded(folder, name) : std::string();
      if (!found.empty()) {
        folder = Join(folder, found);
        continue;
      }
      matching = false;
    }
    folder = std::move(exact);
  }
  return folder;
}
VELK_GCC12_STRING_WARNING_ON

bool StoredPathExists(std::string_view base, std::string_view stored) {
  std::string path = ResolvePath(base, stored);
  // An empty base with an empty stored path resolves to "", which stat would refuse.
  return Exists(path.empty() ? std::string(".") : path);
}

namespace {
// The names in `folder` (sorted) whose entry, links followed, passes `keep`.
template <typename Keep>
std::vector<std::string> NamesInFolder(const std::string& folder, int* error, Keep keep) {
  std::vector<std::string> names;
  // Zero with an empty list means an empty folder; a nonzero value means it could not be opened.
  if (error) *error = 0;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(OpenFolderList(folder), ::closedir);
  if (!dir) {
    if (error) *error = errno;
    return names;
  }
  while (dirent* e = ::readdir(dir.get())) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    // An entry that cannot be examined, such as a link to nothing, fails the test and is left out.
    if (keep(Join(folder, name))) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}
}  // namespace

std::vector<std::string> FilesInFolder(const std::string& folder, int* error) {
  return NamesInFolder(folder, error, [](const std::string& path) {
    struct stat st;
    return held::Stat(path, &st) == 0 && S_ISREG(st.st_mode);
  });
}

std::vector<std::string> FoldersInFolder(const std::string& folder, int* error) {
  return NamesInFolder(folder, error, [](const std::string& path) { return IsDirectory(path); });
}

bool PathExists(const std::string& path) {
  struct stat st{};
  return held::Stat(path, &st) == 0;
}

// Works on the text alone: the path need not exist, and ".." removes the name before it even where
// that name is a link, so the result can differ from RealPath.
std::string AbsolutePath(const std::string& path) {
  std::string full = !path.empty() && path.front() == '/' ? path : CurrentFolder() + path;
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= full.size()) {
    size_t end = full.find('/', start);
    if (end == std::string::npos) end = full.size();
    const std::string part = full.substr(start, end - start);
    if (part == "..") {
      // At the root there is nothing to remove, so "/a/../../b" gives "/b".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out;
  for (const std::string& part : parts) out += "/" + part;
  return out.empty() ? std::string("/") : out;
}

std::string RealPath(const std::string& path) {
  // Without /proc a held folder's path is found from its descriptor.
  const held::At at = held::Locate(path);
  if (at.dir != AT_FDCWD && !held::ProcMounted()) {
    const std::string folder = held::FolderPathOf(at.dir);
    // An empty folder path means the held folder was removed; for "." the walk has already given
    // the whole answer.
    if (folder.empty() || at.name == ".") return folder;
    // The names below the held folder may still be links, so the joined path is resolved once
    // more.
    return RealPath(folder == "/" ? "/" + at.name : folder + "/" + at.name);
  }
  std::unique_ptr<char, void (*)(void*)> real(::realpath(path.empty() ? "." : path.c_str(), nullptr), ::free);
  // realpath needs every component to exist; when it fails the result is "".
  return real ? std::string(real.get()) : std::string();
}

// Compares text only, so both paths should be in the same resolved form, and a root other than "/"
// must have no trailing '/'. The character after the root is checked so that "/game2" is not taken
// as lying within "/game".
bool PathIsWithin(const std::string& path, const std::string& root) {
  if (root == "/") return !path.empty() && path[0] == '/';
  return path.compare(0, root.size(), root) == 0 && (path.size() == root.size() || path[root.size()] == '/');
}

std::string ExePath() {
  std::string buf(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
  if (n <= 0) {
    // Without /proc: the name the program was started by, a relative one
    // taken from the current folder.
    const auto* started = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
    return started ? RealPath(started) : std::string();
  }
  // readlink adds no terminating zero; its count gives the length.
  buf.resize(static_cast<size_t>(n));
  return buf;
}

std::string ExeFolder() {
  std::string path = ExePath();
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return CurrentFolder();
  // The slash is kept so that a name can be appended directly: "/opt/app/run" gives "/opt/app/".
  return path.substr(0, slash + 1);
}

std::string CurrentFolder() {
  std::unique_ptr<char, void (*)(void*)> cwd(::getcwd(nullptr, 0), ::free);
  if (!cwd) return "./";
  std::string folder(cwd.get());
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

bool SetCurrentFolder(const std::string& folder, std::string* error) {
  // O_PATH needs no read permission on the folder, only what entering it requires.
  const int fd = held::Open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
  const bool entered = fd >= 0 && ::fchdir(fd) == 0;
  // Saved before close, which may change errno; both errno and the text then describe the failed
  // open or fchdir.
  const int err = errno;
  if (fd >= 0) ::close(fd);
  if (entered) return true;
  errno = err;
  if (error) *error = ErrorText(errno);
  return false;
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  return home ? std::string(home) : std::string();
}

}  // namespace host
