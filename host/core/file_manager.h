#pragma once
// Showing a folder in the desktop's file manager.
#include <string>

namespace host {

// Opens `folder` in the desktop's file manager through xdg-open, started with
// an argument vector whose one argument is the folder's absolute path (so no
// shell reads it and it can never pass for an option). Does not wait. False
// when `folder` is not a folder or xdg-open cannot be started.
bool ShowInFileManager(const std::string& folder);

}  // namespace host
