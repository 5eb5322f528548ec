/*
 * Checks how a runtime gets from the application folder to the work folder and how test runs are
 * described. Whether a copy is made depends on which file is newer, so the tests set file times by
 * hand. The arguments and runtime of each kind of run are checked without starting a program.
 */
#include "editor/app/runtime_files.h"

#include <sys/stat.h>
#include <utime.h>

#include "tests/editor/kit/window_test_support.h"

namespace {

using namespace editor::app;
using namespace editor::kit;

void SetTime(const std::string& path, time_t t) {
  struct utimbuf times{t, t};
  ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

TEST(RuntimeCopy, CopiesOnlyWhenTheEditorsCopyIsNewer) {
  velktest::TempDir app, work;
  const std::string src = app / "VelkDebug";
  velktest::WriteFile(src, "v1");
  ::chmod(src.c_str(), 0755);
  // Fixed times keep the clock out of the comparison: 1000000 for the first version, 2000000 for
  // the author's changed copy, 3000000 for the new version.
  SetTime(src, 1000000);

  EXPECT_EQ(CopyRuntimeIfNewer(app.path(), work.path(), "VelkDebug"), CopyResult::Copied);
  const std::string dst = work / "VelkDebug";
  EXPECT_EQ(velktest::ReadFile(dst), velktest::Bytes({'v', '1'}));
  struct stat st;
  ASSERT_EQ(::stat(dst.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u) << "the runtime stays executable";
  EXPECT_EQ(CopyRuntimeIfNewer(app.path(), work.path(), "VelkDebug"), CopyResult::UpToDate);

  // A copy the author changed later is kept; a newer editor copy replaces it.
  velktest::WriteFile(dst, "mine");
  SetTime(dst, 2000000);
  EXPECT_EQ(CopyRuntimeIfNewer(app.path(), work.path(), "VelkDebug"), CopyResult::UpToDate);
  EXPECT_EQ(velktest::ReadFile(dst).size(), 4u);
  velktest::WriteFile(src, "v2");
  SetTime(src, 3000000);
  EXPECT_EQ(CopyRuntimeIfNewer(app.path(), work.path(), "VelkDebug"), CopyResult::Copied);
  EXPECT_EQ(velktest::ReadFile(dst), velktest::Bytes({'v', '2'}));
}

TEST(RuntimeCopy, MissingSourceAndUnwritableTarget) {
  velktest::TempDir app, work;
  EXPECT_EQ(CopyRuntimeIfNewer(app.path(), work.path(), "velk"), CopyResult::NoSource);
  velktest::WriteFile(app / "velk", "x");
  // The source exists this time, so the missing folder is what makes the copy fail.
  EXPECT_EQ(CopyRuntimeIfNewer(app.path(), work / "no/such/folder", "velk"), CopyResult::Failed);
}

TEST(RuntimeCopy, NamesMatchWithoutCase) {
  velktest::TempDir app, work;
  velktest::WriteFile(app / "VelkDebug", "x");
  // With no such file the name comes back as asked for; once a file matches apart from case, its
  // real spelling is used.
  EXPECT_EQ(RuntimePath(work.path(), "velkdebug"), work / "velkdebug");
  velktest::WriteFile(work / "VelkDebug", "old");
  EXPECT_EQ(RuntimePath(work.path(), "velkdebug"), work / "VelkDebug");
}

TEST(TestRuns, ArgumentsPerButton) {
  EXPECT_TRUE(TestRunArguments(TestRun::Release, 3).empty());
  EXPECT_TRUE(TestRunArguments(TestRun::Debug, 3).empty());
  EXPECT_EQ(TestRunArguments(TestRun::Preview, 3),
            (std::vector<std::string>{"-wm", "window", "-nostop", "-scene", "3"}));
  EXPECT_STREQ(TestRunRuntime(TestRun::Release), "velk");
  EXPECT_STREQ(TestRunRuntime(TestRun::Preview), "VelkDebug");
}

}  // namespace
