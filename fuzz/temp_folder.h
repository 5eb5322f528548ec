// A folder of the fuzzer's own for the files a target writes, made once per
// process in the system's temporary folder ($TMPDIR) and removed at exit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

// The folder, with a trailing slash.
inline const std::string& TempFolder() {
  static const std::string folder = [] {
    std::error_code ec;
    std::string tmpl = (std::filesystem::temp_directory_path(ec) / "velk-fuzz-XXXXXX").string();
    if (ec || !mkdtemp(tmpl.data())) std::abort();
    return tmpl + "/";
  }();
  // Registered after the name exists, so it runs before the name goes.
  static const bool removed = (std::atexit([] {
                                 std::error_code ec;
                                 std::filesystem::remove_all(TempFolder(), ec);
                               }),
                               true);
  (void)removed;
  return folder;
}

// Writes `data` as the file `name` in the folder and returns its path.
inline std::string WriteTempFile(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = TempFolder() + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if ((size && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) std::abort();
  return path;
}

}  // namespace fuzz
