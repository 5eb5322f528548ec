// The two runtimes in the work folder: copied there from the editor's folder
// when the editor's copy is newer, and the argument vectors of the test runs.
#pragma once

#include <string>
#include <vector>

#include "editor/kit/window_registry.h"

namespace editor::app {

inline constexpr char kReleaseRuntimeFile[] = "velk";
inline constexpr char kDebugRuntimeFile[] = "VelkDebug";

enum class CopyResult { Copied, UpToDate, NoSource, Failed };

// Copies `name` from `appFolder` to `workFolder` when the work folder has no
// copy or an older one; the copy keeps the source's permissions and time, so
// it counts as up to date afterwards. Names match without regard to case.
CopyResult CopyRuntimeIfNewer(const std::string& appFolder, const std::string& workFolder,
                              const std::string& name, std::string* error = nullptr);

// The runtime's path in the work folder (the existing file whatever its case).
std::string RuntimePath(const std::string& workFolder, const std::string& name);

// Options after the runtime's path for the three test-run buttons.
std::vector<std::string> TestRunArguments(kit::TestRun run, int scene);
const char* TestRunRuntime(kit::TestRun run);

}  // namespace editor::app
