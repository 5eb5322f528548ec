// Runs one input inside a scratch folder, so the error report and any file a
// reader writes stay out of the fuzzer's own folder, where it keeps its corpus.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "runtime/platform/report.h"
#include "temp_folder.h"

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

  static const std::string& Folder() { return fuzz::TempFolder(); }

 private:
  char back_[4096];
};
