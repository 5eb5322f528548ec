/*
 * Builds the path of a shipped file by testing two folders in order. The installed folder is
 * reached relative to the editor's own.
 */
#include "editor/shell/data_files.h"

#include "editor/shell/editor_state.h"
#include "editor/shell/file_util.h"
#include "host/core/paths.h"

#ifndef VELK_DATA_FROM_BIN
#define VELK_DATA_FROM_BIN "../share/velk"
#endif

namespace editor {

std::string InstalledDataFolder(std::string_view appFolder) {
  // With the default setting "/usr/bin/" gives "/usr/bin/../share/velk"; the ".." is not resolved
  // here.
  std::string folder(appFolder);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder + "/" + VELK_DATA_FROM_BIN;
}

std::string EditorDataFile(std::string_view name) {
  const std::string beside = host::ResolvePath(State().gAppFolder, name);
  if (IsRegularFile(beside)) return beside;
  const std::string installed = host::ResolvePath(InstalledDataFolder(State().gAppFolder), name);
  if (IsRegularFile(installed)) return installed;
  return beside;
}

}  // namespace editor
