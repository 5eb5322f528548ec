#include "editor/app/runtime_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "editor/shell/file_util.h"
#include "host/core/paths.h"

namespace editor::app {

std::string RuntimePath(const std::string& workFolder, const std::string& name) {
  return host::ResolvePath(workFolder, name);
}

CopyResult CopyRuntimeIfNewer(const std::string& appFolder, const std::string& workFolder,
                              const std::string& name, std::string* error) {
  const std::string from = host::ResolvePath(appFolder, name);
  struct stat src;
  if (::stat(from.c_str(), &src) != 0 || !S_ISREG(src.st_mode)) return CopyResult::NoSource;
  const std::string to = RuntimePath(workFolder, name);
  struct stat dst;
  if (::stat(to.c_str(), &dst) == 0) {
    const bool newer = src.st_mtim.tv_sec > dst.st_mtim.tv_sec ||
                       (src.st_mtim.tv_sec == dst.st_mtim.tv_sec && src.st_mtim.tv_nsec > dst.st_mtim.tv_nsec);
    if (!newer) return CopyResult::UpToDate;
  }
  if (!CopyFileReplace(from, to, error)) return CopyResult::Failed;
  const struct timespec times[2] = {src.st_atim, src.st_mtim};
  ::utimensat(AT_FDCWD, to.c_str(), times, 0);
  return CopyResult::Copied;
}

std::vector<std::string> TestRunArguments(TestRun run, int scene) {
  if (run != TestRun::Preview) return {};
  return {"-wm", "window", "-nostop", "-scene", std::to_string(scene)};
}

const char* TestRunRuntime(TestRun run) {
  return run == TestRun::Release ? kReleaseRuntimeFile : kDebugRuntimeFile;
}

}  // namespace editor::app
