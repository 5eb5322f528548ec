#include "host/core/file_manager.h"

#include "host/core/files.h"
#include "host/core/paths.h"
#include "host/core/process.h"

namespace host {

bool ShowInFileManager(const std::string& folder) {
  if (folder.empty()) return false;
  // Always starts with '/': xdg-open cannot take it for an option.
  const std::string absolute = AbsolutePath(folder);
  if (!IsFolder(absolute)) return false;
  return StartProcess("xdg-open", {absolute}) >= 0;
}

}  // namespace host
