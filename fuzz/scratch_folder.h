// Runs one input inside a scratch folder, so the error report and any file a
// reader writes stay out of the fuzzer's own folder, where it keeps its corpus.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "runtime/platform/report.h"

class InScratchFolder {
 public:
  InScratchFolder() {
    if (!getcwd(back_, sizeof back_) || chdir(Folder().c_str()) != 0) std::abort();
  }
  ~InScratchFolder() {
    ReportReset();  // a report per input, not one growing for the whole run
    if (chdir(back_) != 0) std::abort();
  }
  InScratchFolder(const InScratchFolder&) = delete;
  InScratchFolder& operator=(const InScratchFolder&) = delete;

  // The folder, with a trailing slash.
  static const std::string& Folder() {
    static const std::string f = [] {
      char tmpl[] = "/tmp/velk-fuzz-XXXXXX";
      if (!mkdtemp(tmpl)) std::abort();
      return std::string(tmpl) + "/";
    }();
    // Registered after the name exists, so it runs before the name goes.
    static const bool removed = (std::atexit(Remove), true);
    (void)removed;
    return f;
  }

 private:
  static void Remove() {
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
  }
  char back_[4096];
};
