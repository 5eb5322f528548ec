// The one scratch folder of a benchmark run, for every file it writes: made
// under $TMPDIR (else /tmp) by the first call, and $TMPDIR pointed at it (and
// $XDG_RUNTIME_DIR when there is none), so the test fixtures' folders and the
// programs the run starts write inside it too. It goes with all it holds however the run ends, a crash aside: when
// main returns or std::exit is called (a failed check's StopRun) through
// atexit, and by RemoveScratchFolder() before a std::_Exit.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "bench/ratio_reporter.h"

inline std::string& ScratchFolderPath() {
  static std::string path;
  return path;
}

inline void RemoveScratchFolder() {
  std::string& path = ScratchFolderPath();
  if (path.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  path.clear();
}

inline const std::string& ScratchFolder() {
  std::string& path = ScratchFolderPath();
  if (path.empty()) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/velk-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) StopRun("before timing", "cannot make a scratch folder in " + pattern);
    path = pattern;
    setenv("TMPDIR", path.c_str(), 1);
    // Without a runtime folder the programs' window links (and Qt's) fall
    // back to one in /tmp: this one instead, private as a runtime folder is.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); !runtime || !*runtime)
      setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
    std::atexit(RemoveScratchFolder);
  }
  return path;
}
