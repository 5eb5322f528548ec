#pragma once
// The file system as the runtime, the editor and the file library use it:
// files replaced whole (a temporary beside the target, flushed to disk, then
// renamed over it), whole-file reads under a size cap, the check that a stored
// path stays inside its folder, and folders. Paths here are host paths
// (UTF-8, '/'), except where a name says "stored".
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// Permission bits a new file gets when the caller names none: those of the
// file it replaces, else 0666 less the umask.
inline constexpr int kDefaultMode = -1;

// Replaces `path` with `bytes`: written to a temporary in the same folder,
// flushed to disk, renamed over the target, and the folder entry flushed too.
// The folder is opened once, at the start: the temporary is made, renamed
// and (on failure) removed within that open folder, so a name on the way
// changing meanwhile moves nothing elsewhere (for a folder that must not be
// left, hand a HeldPlace's path, host/core/held_folder.h). A crash or a
// failure at any point leaves the old file or the new one, never a mix, and
// no temporary. A link at `path` is replaced, never followed; a pipe,
// device, socket or folder there is left as it is and the write fails
// (EEXIST, or EISDIR for a folder). One that takes the name while the file
// is written is left too: the new file is put in place by swapping it with
// what holds the name, and when that turns out to be no file or link, it is
// swapped back (its name then led to the new file for that instant; nothing
// was opened, written or removed); where that swap back fails, it is moved
// back over the new file, and failing that the reason says what stands at
// the name and where the other lies. On a file system that cannot swap
// names, or a system that refuses the swap (a kernel without it, a
// system-call filter), a free name is still taken without replacing anything
// (a second name, then the temporary's dropped), the last look for an old
// file comes just before the rename, and only what takes the name in between
// is replaced. On failure *error holds the reason, in the words of ErrorText
// (host/core/error_text.h).
bool WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes,
                     std::string* error = nullptr, int mode = kDefaultMode);
bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::string* error = nullptr,
                     int mode = kDefaultMode);

// The same for writers that produce a file in several calls, also through
// code that opens the file by name (the data-file library): the temporary is
// created at once, written through Write() or by name through TempPath()
// ("/proc/self/fd/<n>/<name>", leading into the folder opened at the start),
// and replaces the target on Commit(). Dropped unless committed.
class AtomicFile {
 public:
  explicit AtomicFile(std::string target, int mode = kDefaultMode);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // False when the temporary could not be created (see Error()).
  bool Ready() const { return fd_ >= 0; }
  const std::string& TempPath() const { return temp_; }
  const std::string& Target() const { return target_; }
  // Appends to the temporary; false (and the commit will fail) on an error.
  bool Write(const void* data, size_t size);
  bool Write(std::span<const uint8_t> bytes) { return Write(bytes.data(), bytes.size()); }
  // Flushes the temporary to disk and puts it in place of the target.
  bool Commit();
  // Removes the temporary; the target is left as it was.
  void Discard();
  const std::string& Error() const { return error_; }
  // The system's error number behind Error(); 0 while there is none.
  int ErrorNumber() const { return errno_; }

 private:
  void Open();
  void Fail(int err);
  void RemoveTemp();
  std::string target_;
  std::string name_;      // the target's name in its folder
  std::string tempName_;  // the temporary's, while there is one
  std::string temp_;
  std::string error_;
  int errno_ = 0;
  int dir_ = -1;
  int fd_ = -1;
  int mode_ = kDefaultMode;
  uint64_t tempNode_ = 0;
  bool failed_ = false;
};

// Makes `backup` hold what `path` holds now, replacing an older backup in
// one step (the old backup stays whole until then): the file gets `backup` as
// a second name, so its bytes, permissions and time are kept without a copy.
// A file that already has other names, or a file system without hard links,
// gets a copy written through WriteFileAtomic instead. Meant for a file that
// is then replaced through WriteFileAtomic, which leaves the backup as it is.
// The backup's name is taken as WriteFileAtomic takes its target's, and put
// in place the same way, within the backup's folder opened once.
bool KeepBackup(const std::string& path, const std::string& backup, std::string* error = nullptr);

// True when `path` names a temporary this process's AtomicFile made (one not
// yet committed): a writer driven on it by name may write it in place, as
// the target is only replaced, flushed, on the commit.
bool IsOwnTemporary(const std::string& path);

// Removes the temporaries that writers of a process that is gone left in
// `folder` (a crash between creating and renaming them): only names this
// writer makes, "<target>.tmp~<pid>-XXXXXX". Looks `depth` levels of
// subfolders deep. Returns how many were removed.
int RemoveLeftoverTemps(const std::string& folder, int depth = 0);

// Reads the whole file into `out`. False when it cannot be opened or read,
// is not a plain file, or holds more than `cap` bytes (`out` is then empty).
// No read waits on what the path names (a pipe, a device): it is opened
// without waiting and refused unless it is a plain file.
bool ReadFileCapped(const std::string& path, std::vector<uint8_t>& out, size_t cap,
                    std::string* error = nullptr);
// Reads at most the first `limit` bytes (all of a shorter file).
bool ReadFileHead(const std::string& path, std::vector<uint8_t>& out, size_t limit,
                  std::string* error = nullptr);

// A file read piece by piece at any offset (packs read entry by entry,
// streams refilled from a pack). Opens a plain file only (never waiting on a
// pipe; a pipe, device or folder is not Ready). Closed on destruction.
class FileReader {
 public:
  // `followLink` false: a link at the file's own name is not opened (for a
  // read that keeps part of a file a write then replaces at that name).
  explicit FileReader(const std::string& path, bool followLink = true);
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  bool Ready() const { return fd_ >= 0; }
  // The file's size; 0 when it is not Ready.
  uint64_t Size() const { return size_; }
  // Reads exactly `size` bytes at `offset`; false when fewer are there.
  bool ReadAt(uint64_t offset, void* dest, size_t size) const;
  // Reads at most `size` bytes at `offset`, fewer at the file's end; how
  // many (0 at or past the end, or when the read fails).
  size_t ReadUpTo(uint64_t offset, void* dest, size_t size) const;

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

// True when the file can be opened for reading.
bool CanOpenForReading(const std::string& path);
// Size in bytes of what `path` names after links; -1 when it is missing.
int64_t FileSize(const std::string& path);

// Appends to a log (created when missing). Logs are the one kind of file
// written in place: a cut line at a crash loses nothing of anyone's work.
// Like every in-place write, it never writes through a link: a link where
// the file goes is replaced by a new plain file. Nor does it wait on or
// write into a pipe, device or socket of that name: those, and a folder,
// are left alone and the write fails at once (EEXIST, EISDIR).
bool AppendToFile(const std::string& path, std::string_view bytes, std::string* error = nullptr);
// Creates or truncates `path` and writes `bytes` into it, in place (a link
// there is replaced, not followed). Only for the data-file library's calls
// that promise exactly that (their callers hand them a temporary);
// everything else replaces files whole.
bool WriteFileInPlace(const std::string& path, std::span<const uint8_t> bytes, std::string* error = nullptr);

// A scratch file under a fixed name (the data-file library's packing
// temporary in the current folder), written and read back within one call.
// It is always a new plain file of this object: whatever holds the name (a
// file, a second name of someone's file, a pipe, a device, a link) is removed,
// never opened, and the open never waits. Reads come from this object's own
// open file, so another writer taking the same name meanwhile changes nothing
// that this one reads back. Closed on destruction; the name stays unless
// Remove() is called.
class FixedNameTemp {
 public:
  explicit FixedNameTemp(std::string path);
  ~FixedNameTemp();
  FixedNameTemp(const FixedNameTemp&) = delete;
  FixedNameTemp& operator=(const FixedNameTemp&) = delete;

  // False when the file could not be made (see ErrorNumber()).
  bool Ready() const { return fd_ >= 0; }
  // Appends `bytes`; false on an error.
  bool Write(std::span<const uint8_t> bytes);
  // Reads the whole file from its start; false when it cannot be read or
  // holds more than `cap` bytes.
  bool ReadBack(std::vector<uint8_t>& out, size_t cap);
  // Removes the name while it still names this file: once another writer has
  // taken the name, the file there is theirs.
  void Remove();
  // The system's error number of the last failure; 0 while there is none.
  int ErrorNumber() const { return errno_; }

 private:
  std::string path_;
  int fd_ = -1;
  int errno_ = 0;
};

// For tests only: what happens at the last instant of a replace, where
// something taking the target's name after the last look comes in. Set
// with SetLastInstantForTests; the default does nothing.
class LastInstantHook {
 public:
  virtual ~LastInstantHook() = default;
  // Runs just before the new file is swapped with (or, where names cannot
  // be swapped, renamed over) the old file that holds its name.
  virtual void BeforeSwap() {}
};
// For tests only: `hook` (nullptr: none) runs at that instant in every
// replace, and the next `failures` steps that put back what took the name
// there fail with `err`, as a system refusing them would.
void SetLastInstantForTests(LastInstantHook* hook, int failures = 0, int err = 0);

// True when a stored path (Shift-JIS, '\' or '/') names something inside the
// folder it is resolved against: not empty, not from the root or a drive
// ("C:"), and no ".." component. Separators inside double-byte characters do
// not split (a trail byte may be 0x5C).
bool StoredPathStaysInside(std::string_view storedSjis);

bool IsRegularFile(const std::string& path);
bool IsFolder(const std::string& path);
// True when `path` itself is a symbolic link (to anything, or dangling).
bool IsLink(const std::string& path);
// The base of this user's settings folders ($XDG_CONFIG_HOME when absolute,
// else $HOME/.config), ending in '/'; "" without a home. Nothing is created.
std::string UserConfigBase();
// This user's settings folder for `name` ($XDG_CONFIG_HOME/name, else
// ~/.config/name), created private to the user when missing; "" when there
// is no home to put it in or it cannot be made. Ends without '/'.
std::string UserConfigFolder(const std::string& name);
// This user's folder for files that may be lost and made again
// ($XDG_CACHE_HOME/name, else ~/.cache/name), created private to the user
// when missing, with $XDG_CACHE_HOME itself; "" as UserConfigFolder.
std::string UserCacheFolder(const std::string& name);
// True when both paths name the same existing file.
bool SameFile(const std::string& a, const std::string& b);
// Permission bits of an existing file, or -1.
int FileMode(const std::string& path);

// Last modification time in nanoseconds since the epoch; -1 when missing.
int64_t FileModifiedTime(const std::string& path);
// Sets it (a copy that keeps its source's time); false on failure.
bool SetFileModifiedTime(const std::string& path, int64_t nanoseconds);

// Creates one folder; true when it exists as a folder afterwards.
bool MakeFolder(const std::string& path, std::string* error = nullptr);
// Removes an empty folder.
bool RemoveFolder(const std::string& path, std::string* error = nullptr);
// Removes a file; true when it is gone afterwards (also when it never was).
bool RemoveFile(const std::string& path);

// Free bytes for this user on the file system holding `path`; 0 when unknown.
uint64_t FreeDiskBytes(const std::string& path);
// Memory the system can still hand out, in bytes; 0 when unknown.
uint64_t FreeMemoryBytes();

// Reads the whole file `name` in the open folder `dirFd` (at most `cap`
// bytes) as ReadFileCapped reads a path, for a read that must come from the
// folder a write then goes to: the name is opened in that folder without
// following a link and without waiting, and only a plain file is read.
// Returns 0, else the reason: ENOENT when nothing has the name, ELOOP for a
// link, EISDIR for a folder, EFBIG over the cap, EINVAL for a pipe, device
// or socket, or the system's; *error then says it in the words of ErrorText.
int ReadFileCappedAt(int dirFd, const std::string& name, std::vector<uint8_t>& out, size_t cap,
                     std::string* error = nullptr);

}  // namespace host
