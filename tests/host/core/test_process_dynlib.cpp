/*
 * Checks that programs are started directly from an argument vector, and that libraries named in
 * the Windows way are found as shared objects. A failed start returns -1; a failed library load
 * leaves the object closed with an error text, so callers can treat a missing library as an
 * ordinary case.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "host/core/dynlib.h"
#include "host/core/process.h"
#include "temp_folder.h"

namespace {

using velktest::TempFolder;

TEST(Process, StartsWithArgumentVectorInWorkingFolder) {
  TempFolder dir;
  // One argument with spaces and shell characters: no shell ever splits it.
  int pid = host::StartProcess("touch", {"a file; rm -rf x $(y)"}, dir.path());
  ASSERT_GT(pid, 0);
  const std::string made = dir / "a file; rm -rf x $(y)";
  // The start does not wait for the program to finish, so the test polls for its file, for at
  // least five seconds (500 times 10 ms) before giving up.
  for (int i = 0; i < 500 && !std::filesystem::exists(made); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(std::filesystem::exists(made));
}

TEST(Process, FailuresReturnMinusOne) {
  TempFolder dir;
  EXPECT_EQ(host::StartProcess("velk-no-such-program", {}), -1);
  EXPECT_EQ(host::StartProcess("/bin/true", {}, dir / "missing-folder"), -1);
  EXPECT_EQ(host::StartProcess("", {}), -1);
}

TEST(DynamicLibrary, FileNames) {
  // Folders and a .dll ending in any case are removed, then "lib" and ".so" are put around the
  // rest. A name without that ending passes unchanged.
  EXPECT_EQ(host::LibraryFileName("VelkFileAccess.dll"), "libVelkFileAccess.so");
  EXPECT_EQ(host::LibraryFileName("music.DLL"), "libmusic.so");
  EXPECT_EQ(host::LibraryFileName(".\\sub\\x.dll"), "libx.so");
  EXPECT_EQ(host::LibraryFileName("libm.so.6"), "libm.so.6");
}

TEST(DynamicLibrary, AbsenceIsNormal) {
  TempFolder dir;
  host::DynamicLibrary lib;
  EXPECT_FALSE(lib.OpenIn(dir.path(), "nosuch.dll"));
  EXPECT_FALSE(lib.Open("velk-nosuch.dll"));
  EXPECT_FALSE(lib.IsOpen());
  EXPECT_FALSE(lib.LastError().empty());
  EXPECT_EQ(lib.Symbol("anything"), nullptr);
}

TEST(DynamicLibrary, LoadsFromFolderIgnoringCaseAndFromLibraryPath) {
  // A real shared library copied under a Windows-style name in another case.
  Dl_info info{};
  // The typed pointer selects the double overload of cos, whose address then tells dladdr which
  // library file to copy.
  double (*cosine)(double) = std::cos;
  ASSERT_NE(dladdr(reinterpret_cast<void*>(cosine), &info), 0);
  TempFolder dir;
  std::filesystem::copy_file(info.dli_fname, dir / "LIBMATHS.SO");

  host::DynamicLibrary lib;
  // "maths.dll" turns into libmaths.so, which matches LIBMATHS.SO only when case is ignored.
  ASSERT_TRUE(lib.OpenIn(dir.path(), "maths.dll")) << lib.LastError();
  EXPECT_NE(lib.Symbol("cos"), nullptr);
  EXPECT_EQ(lib.Symbol("velk_no_such_symbol"), nullptr);

  host::DynamicLibrary moved(std::move(lib));
  // The move hands the library over and leaves the source closed, so only one object holds it.
  EXPECT_FALSE(lib.IsOpen());
  EXPECT_TRUE(moved.IsOpen());

  host::DynamicLibrary system;
  ASSERT_TRUE(system.Open("libm.so.6")) << system.LastError();
  EXPECT_NE(system.Symbol("sin"), nullptr);
}

}  // namespace
