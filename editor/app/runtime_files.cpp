/*
 * Keeps the runtimes in the work folder current and picks the file and options for a test run. A
 * copy is decided by the modification times of the two files, both located through
 * host::ResolvePath.
 */
#include "editor/app/runtime_files.h"

#include "editor/shell/file_util.h"
#include "host/core/files.h"
#include "host/core/paths.h"

namespace editor::app {

using namespace editor::kit;

std::string RuntimePath(const std::string& workFolder, const std::string& name) {
  return host::ResolvePath(workFolder, name);
}

CopyResult CopyRuntimeIfNewer(const std::string& appFolder, const std::string& workFolder,
                              const std::string& name, std::string* error) {
  const std::string from = host::ResolvePath(appFolder, name);
  if (!host::IsRegularFile(from)) return CopyResult::NoSource;
  const int64_t sourceTime = host::FileModifiedTime(from);
  const std::string to = RuntimePath(workFolder, name);
  const int64_t targetTime = host::FileModifiedTime(to);
  // A negative target time stands for a missing copy, so copying goes ahead. Equal times count as
  // up to date.
  if (targetTime >= 0 && sourceTime <= targetTime) return CopyResult::UpToDate;
  if (!CopyFileReplace(from, to, error)) return CopyResult::Failed;
  // The copy keeps the source's time, so it counts as up to date next time.
  host::SetFileModifiedTime(to, sourceTime);
  return CopyResult::Copied;
}

std::vector<std::string> TestRunArguments(TestRun run, int scene) {
  // An empty vector means the runtime starts without options; only the preview names a scene.
  if (run != TestRun::Preview) return {};
  return {"-wm", "window", "-nostop", "-scene", std::to_string(scene)};
}

const char* TestRunRuntime(TestRun run) {
  return run == TestRun::Release ? kReleaseRuntimeFile : kDebugRuntimeFile;
}

}  // namespace editor::app
