// Packing event files and writing the release forms of pictures, texts and
// sounds.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "fileaccess/file_io.h"
#include "fileaccess/velk_file_access.h"
#include "formats/packed_event.h"
#include "formats/release_copy.h"
#include "host/core/files.h"
#include "host/core/paths.h"

using fileaccess::ReadSource;
using fileaccess::SameFile;

namespace {

// The packing; on 0, `err` holds the system's reason where there is one.
int32_t ConvData(const char* source, const char* target, int& err) {
  err = ENOENT;
  if (!source || !host::CanOpenForReading(source)) {
    err = errno;
    return 0;
  }
  // Writing the target would truncate the source before it is read.
  err = EINVAL;
  if (!target || SameFile(source, target)) return 0;

  std::vector<uint8_t> bytes;
  // A read error or a source too large for the 32-bit length would give a
  // packed file that silently holds less than the source.
  err = EIO;
  if (!ReadSource(source, bytes)) return 0;
  err = EFBIG;
  if (bytes.size() > formats::kMaxPackSource) return 0;
  const uint32_t length = uint32_t(bytes.size() + 1);
  // The packed file is the length, then the coded stream; the stream goes
  // through the temporary file. That is always a new file of this call (what
  // had the name is removed, never written through or waited on), and what
  // is read back comes from this call's own open file and must be what was
  // written: a second packing in this folder cannot slip its stream in.
  std::vector<uint8_t> packed = formats::PackEventBytes(bytes);
  bytes = {};
  uint8_t header[formats::kPackedHeaderSize];
  std::memcpy(header, packed.data(), sizeof header);
  const auto written = std::span<const uint8_t>(packed).subspan(sizeof header);
  host::FixedNameTemp temp(kConvTempName);
  if (!temp.Ready() || !temp.Write(written)) {
    err = temp.ErrorNumber() ? temp.ErrorNumber() : EIO;
    temp.Remove();
    return 0;
  }

  // Two coded bytes at most per source byte, and the end byte.
  std::vector<uint8_t> stream;
  if (!temp.ReadBack(stream, 2 * size_t(length) + 1)) {
    err = temp.ErrorNumber() ? temp.ErrorNumber() : EIO;
    return 0;
  }
  err = EIO;
  if (!std::equal(stream.begin(), stream.end(), written.begin(), written.end())) {
    std::fprintf(stderr, "VelkFileAccess: %s read back other bytes than were written\n", kConvTempName);
    return 0;
  }
  packed = {};

  // The runtime loads scenes from the packed file only, so it is replaced
  // whole: written beside the target, flushed and renamed over it. On a
  // failure the old packed file stays as it was.
  host::AtomicFile out(target);
  if (!out.Ready() || !out.Write(header, sizeof header) || !out.Write(stream.data(), stream.size()) ||
      !out.Commit()) {
    err = out.ErrorNumber() ? out.ErrorNumber() : EIO;
    return 0;
  }
  temp.Remove();
  return 1;
}

}  // namespace

int32_t velkConvData(const char* source, const char* target) {
  return fileaccess::Guarded("velkConvData", [&] {
    int err = 0;
    const int32_t made = ConvData(source, target, err);
    // Set last, once every file is closed, so the caller sees the reason.
    errno = made ? 0 : err;
    return made;
  });
}

namespace {

// A path's entry: its folder's real path and its own name ("" when the
// folder is missing). The entry is what a rename over the path replaces.
std::string EntryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string real = host::RealPath(folder);
  if (real.empty() || name.empty() || name == "." || name == "..") return std::string();
  return (real == "/" ? "" : real) + "/" + name;
}

// True when the new file under `target`'s name would take the place of the
// source (the same path, or one that leads to the source's entry through
// linked folders). Another name of the same file (a hard link, a link to
// it) is not: the new file replaces that name, and the source keeps its
// bytes.
bool TakesSourcesPlace(const char* source, const char* target) {
  if (!SameFile(source, target)) return false;
  const std::string entry = EntryOf(target);
  return entry.empty() || entry == EntryOf(source) || entry == host::RealPath(source);
}

// Opens the source, creates the target, and hands the source bytes to
// `make`, which returns false to leave the target empty. Result as the
// library reports it: 0 when a file cannot be opened or `make` refuses.
template <class Make>
int32_t ReleaseCopy(const char* source, const char* target, Make make) {
  if (!source || !host::CanOpenForReading(source)) return 0;
  // The copy is always a new file under the target's name (never written
  // through it); it must not take the source's own place.
  if (!target || TakesSourcesPlace(source, target)) return 0;
  // The target is replaced whole: a crash mid-copy keeps the old one.
  host::AtomicFile out(target);
  if (!out.Ready()) return 0;
  std::vector<uint8_t> bytes;
  if (!ReadSource(source, bytes)) return 0;
  std::vector<uint8_t> release;
  // A refused source leaves an empty target, as creating it first would.
  const bool made = make(bytes, release);
  if (made && !out.Write(release.data(), release.size())) return 0;
  return out.Commit() && made ? 1 : 0;
}

bool StartsWith(const std::vector<uint8_t>& bytes, const uint8_t* sig, size_t n) {
  return bytes.size() >= n && std::memcmp(bytes.data(), sig, n) == 0;
}

bool MakePngCopy(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
  static const uint8_t kSig[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  if (!StartsWith(in, kSig, 8)) return false;
  out = formats::MakeReleasePicture(in);
  return true;
}

bool MakeBmpCopy(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
  static const uint8_t kSig[2] = {'B', 'M'};
  if (!StartsWith(in, kSig, 2)) return false;
  out = formats::MakeReleasePicture(in);
  return true;
}

bool MakeTxtCopy(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
  out = formats::MakeReleaseText(in);
  return true;
}

bool MakeWavCopy(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
  out = formats::MakeReleaseWav(in);
  return true;
}

}  // namespace

int32_t velkSP_PNGCopy(const char* source, const char* target) {
  return fileaccess::Guarded("velkSP_PNGCopy", [&] { return ReleaseCopy(source, target, MakePngCopy); });
}

int32_t velkSP_BMPCopy(const char* source, const char* target) {
  return fileaccess::Guarded("velkSP_BMPCopy", [&] { return ReleaseCopy(source, target, MakeBmpCopy); });
}

int32_t velkSP_TXTCopy(const char* source, const char* target) {
  return fileaccess::Guarded("velkSP_TXTCopy", [&] { return ReleaseCopy(source, target, MakeTxtCopy); });
}

int32_t velkSP_WAVCopy(const char* source, const char* target) {
  return fileaccess::Guarded("velkSP_WAVCopy", [&] { return ReleaseCopy(source, target, MakeWavCopy); });
}
