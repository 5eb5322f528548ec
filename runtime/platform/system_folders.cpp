// The folders per-user files are opened from, and the one-number value files.
#include <cstdlib>
#include <string>
#include <vector>

#include "host/core/desktop.h"
#include "host/core/files.h"
#include "host/core/held_folder.h"
#include "host/core/paths.h"
#include "runtime/platform/system.h"

namespace kaSystem {

std::string saveFolderBase;

namespace {

constexpr size_t kLineLimit = 256;

// A stored name that stays inside its base folder.
bool StaysInside(const char* nameSjis) { return nameSjis && host::StoredPathStaysInside(nameSjis); }

}  // namespace

const char* GetBasePath(int flag) {
  static std::string path;
  std::string exeFolder = host::ExeFolder();
  if (flag == 0 || saveFolderBase.empty()) {
    path = exeFolder;
  } else {
    // The executable folder's own name, trailing separator kept.
    std::string trimmed = exeFolder.substr(0, exeFolder.size() - 1);
    size_t slash = trimmed.rfind('/');
    std::string own = exeFolder.substr(slash == std::string::npos ? 0 : slash + 1);
    std::string base = host::ResolvePath("", saveFolderBase);
    if (!base.empty() && base.back() != '/') base += '/';
    path = base + own;
  }
  return path.c_str();
}

void ReadPathFile(const char* nameSjis) {
  saveFolderBase.clear();
  std::string folder = host::UserConfigBase();
  if (folder.empty() || !nameSjis || !*nameSjis) return;
  // The first line is all that is used; past the limit it is cut anyway.
  std::vector<uint8_t> head;
  if (!host::ReadFileHead(host::ResolvePath(folder, nameSjis), head, 4096)) return;
  std::string line(head.begin(), head.end());
  line = line.substr(0, line.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kLineLimit - 1) line.resize(kLineLimit - 1);
  saveFolderBase = line;
}

int32_t ReadValueFile(const char* nameSjis) {
  if (!StaysInside(nameSjis)) return 0;
  // A value file holds one number; its first bytes are all that is read.
  std::vector<uint8_t> bytes;
  if (!host::ReadFileHead(host::ResolvePath(GetBasePath(1), nameSjis), bytes, 4096)) return 0;
  const std::string text(bytes.begin(), bytes.end());
  return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

int32_t ReadValueFile2(const char* nameSjis) { return ReadValueFile(nameSjis); }

void WriteValueFile(const char* nameSjis, int32_t value) {
  if (!nameSjis) return;
  // Never outside the base folder, also not through a linked folder in it.
  const host::HeldPlace place = host::PlaceBeneath(GetBasePath(1), nameSjis);
  if (place.Ready()) host::WriteFileAtomic(place.Path(), std::to_string(value));
}

void WriteValueFileOne(const char* nameSjis) { WriteValueFile(nameSjis, 1); }

uint64_t GetFreeDisk(char) { return host::FreeDiskBytes(host::ExeFolder()); }

}  // namespace kaSystem
