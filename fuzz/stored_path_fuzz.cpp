// Stored paths come from game files and scripts. Splitting must keep every
// byte of a double-byte character together and never yield an empty or "."
// component; resolving against a small folder must stay well behaved.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "host/core/paths.h"
#include "host/core/sjis.h"

namespace fs = std::filesystem;

namespace {

// A per-process game folder with mixed-case names and a Japanese one. Kept
// alive on purpose: the exit handler that removes it runs after static
// destructors.
const std::string& GameFolder() {
  static const std::string& folder = *new std::string([] {
    std::string pattern = (fs::temp_directory_path() / "velk-fuzz-path-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    fs::create_directories(fs::path(pattern) / "Pic" / "Sub");
    std::ofstream(fs::path(pattern) / "Pic" / "A.png") << "x";
    std::ofstream(fs::path(pattern) / "Pic" / host::SjisToUtf8("\x83\x5c.bmp")) << "x";
    std::atexit([] { fs::remove_all(GameFolder()); });
    return pattern + "/";
  }());
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view stored(reinterpret_cast<const char*>(data), size);
  auto parts = host::SplitStoredPath(stored);
  size_t total = 0;
  for (const std::string& p : parts) {
    if (p.empty() || p == ".") std::abort();
    // A separator byte inside a component is only ever a trail byte.
    for (size_t i = 0; i < p.size(); ++i) {
      auto c = static_cast<uint8_t>(p[i]);
      if (host::IsDBCSLeadByte(c) && i + 1 < p.size()) {
        ++i;
        continue;
      }
      if (c == '\\' || c == '/') std::abort();
    }
    total += p.size();
  }
  if (total > stored.size()) std::abort();

  std::string resolved = host::ResolvePath(GameFolder(), stored);
  (void)host::StoredPathExists(GameFolder(), stored);
  if (resolved.empty()) std::abort();
  return 0;
}
