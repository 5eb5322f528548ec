// Profile (ini) files come from the game folder and from users' hands. The
// input's first line names the section, the second the key, the rest is the
// file. Reading must never crash; a written key must read back.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "host/core/profile.h"

namespace {

// One folder per fuzzing process, so parallel jobs never share a file. Kept
// alive on purpose: the exit handler that removes it runs after static
// destructors.
const std::string& Folder() {
  static const std::string& folder = *new std::string([] {
    std::string pattern = (std::filesystem::temp_directory_path() / "velk-fuzz-profile-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    std::atexit([] { std::filesystem::remove_all(Folder()); });
    return pattern;
  }());
  return folder;
}

std::string_view TakeLine(std::string_view* rest) {
  size_t nl = rest->find('\n');
  std::string_view line = rest->substr(0, nl);
  rest->remove_prefix(nl == std::string_view::npos ? rest->size() : nl + 1);
  return line;
}

// Names the ini syntax cannot confuse: a read-back check makes sense for them.
bool Plain(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
      return false;
  return true;
}

void WriteFile(const std::string& path, std::string_view body) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (!body.empty() && std::fwrite(body.data(), 1, body.size(), f) != body.size()) std::abort();
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::string_view section = TakeLine(&rest);
  std::string_view key = TakeLine(&rest);
  const std::string file = Folder() + "/game.ini";
  WriteFile(file, rest);

  (void)host::GetPrivateProfileString(section, key, "def", file);
  (void)host::GetPrivateProfileInt(section, key, -7, file);

  std::string k(key);
  if (!host::WritePrivateProfileString(section, k.c_str(), "fuzzed", file)) std::abort();
  if (Plain(section) && Plain(key)) {
    if (host::GetPrivateProfileString(section, key, "", file) != "fuzzed") std::abort();
    if (!host::WritePrivateProfileString(section, k.c_str(), nullptr, file)) std::abort();
    (void)host::GetPrivateProfileString(section, key, "", file);
  }
  if (!host::WritePrivateProfileString(section, nullptr, nullptr, file)) std::abort();
  return 0;
}
