#pragma once
// A folder held open, for work that must stay inside a folder: the names
// leading to a folder can change at any time (renamed, swapped for a link to
// somewhere else), the open folder cannot. Files that stored data names (a
// save, a scene row's event file or map, a release file) are placed beneath
// such a root: each folder on the way is opened beneath the root, so no link
// and no swap carries the write out of it, and the file is then written by
// a name that leads into that opened folder.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// Opens `path` (links followed) as a folder and keeps it open while the
// object lives. Path() names that very folder as a host path, so every path
// built below it reaches the held folder whatever becomes of `path`. A link
// inside the folder still leads where it points: PlaceBeneath checks those.
class HeldFolder {
 public:
  explicit HeldFolder(const std::string& path);
  // Opens the folder `relative` (a host path below `root`, '/' between its
  // names) beneath `root`: the whole way is walked inside it, links that
  // stay inside followed, and one that leads out refused (EXDEV), also
  // where a name on the way is swapped for such a link meanwhile.
  HeldFolder(const HeldFolder& root, const std::string& relative);
  ~HeldFolder();
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;

  // False when `path` could not be opened as a folder (see ErrorNumber()).
  bool Ready() const { return fd_ >= 0; }
  // The held folder ("/proc/self/fd/<n>"), without a trailing '/'. The
  // calls of host/core follow it by the descriptor, so it leads there also
  // where /proc is not mounted.
  const std::string& Path() const { return path_; }
  // Where the held folder lies now, every link resolved; "" once it has
  // been removed.
  std::string RealPath() const;
  int ErrorNumber() const { return errno_; }
  // The open folder, for calls relative to it; -1 when not Ready.
  int Fd() const { return fd_; }

 private:
  void Keep(int fd);
  int fd_ = -1;
  int errno_ = 0;
  std::string path_;
};

// Where a file goes: the folder it lies in, held open, and its name there
// (file-system encoding). Path() leads into the held folder whatever becomes
// of the names on the way, also for code that opens files by name (the
// data-file library).
struct HeldPlace {
  std::shared_ptr<const HeldFolder> folder;
  std::string name;
  bool Ready() const { return folder && folder->Ready() && !name.empty(); }
  // "/proc/self/fd/<n>/<name>".
  std::string Path() const { return Ready() ? folder->Path() + "/" + name : std::string(); }
  // A file beside it ("scene1.evt" + ".bak"), in the same held folder.
  std::string PathWith(std::string_view suffix) const { return Ready() ? Path() + std::string(suffix) : std::string(); }
};

// PlaceBeneath's own reasons, beside errno values.
inline constexpr int kPlaceNoName = -1;         // nothing to write to
inline constexpr int kPlaceNameLeadsOut = -2;  // "..", from the root, a drive

// Finds where the stored path `storedSjis` (Shift-JIS, '\' or '/') leads
// beneath `root`: each folder on the way is matched as ResolvePath matches
// it (exact first, then ignoring case) and opened beneath the root, so a
// link on the way that stays inside keeps working and one that leads out is
// refused (EXDEV), as is a name with "..", a root or a drive
// (kPlaceNameLeadsOut). The file itself is matched the same way but not
// opened (it may be missing, or a link that a write replaces). With
// `makeFolders`, missing folders are made, each inside the one before.
// Returns 0 and fills *place, else the reason: kPlaceNoName,
// kPlaceNameLeadsOut, EXDEV, or the system's (ENOENT, ENOTDIR ...); then
// *stoppedAt, when given, names the folder that could not be opened, as
// matched below the root ("img/ui").
int PlaceBeneath(const HeldFolder& root, std::string_view storedSjis, HeldPlace* place, bool makeFolders = false,
                 std::string* stoppedAt = nullptr);

// The same beneath the folder `base` (empty: the current folder), held for
// as long as the place lives. On failure the place is not Ready and *error
// says why, in the words of ErrorText (a link leading out: "書き込み先のフォ
// ルダがゲームフォルダの外にあります"); *err, when given, holds the reason as
// PlaceBeneath returns it.
HeldPlace PlaceBeneath(const std::string& base, std::string_view storedSjis, std::string* error = nullptr,
                       int* err = nullptr);

// The reason text of a PlaceBeneath result, for game data (the runtime).
std::string PlaceErrorText(int err);

// For tests: walks one name at a time (O_NOFOLLOW, a link's landing
// checked), as on a kernel without openat2.
void WalkPlacesStepByStep(bool on);

// Reads the whole file at `place` (at most `cap` bytes) from its held
// folder, the one a write to the place goes to: the name is not followed
// if it is a link, a pipe never makes the read wait, and only a plain file
// is read. Returns 0, else the reason as ReadFileCappedAt (host/core/files.h)
// gives it: ENOENT when nothing has the name; EBADF for a place not Ready.
int ReadPlaceCapped(const HeldPlace& place, std::vector<uint8_t>& out, size_t cap, std::string* error = nullptr);

}  // namespace host
