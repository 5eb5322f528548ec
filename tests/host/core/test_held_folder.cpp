#include "host/core/held_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "host/core/files.h"
#include "host/core/paths.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using velktest::TempFolder;

// Once held, the folder's name may be moved away and taken by a link to
// another folder: what is written below Path() still lands in the held one.
TEST(HeldFolder, PathsBelowItReachTheHeldFolderWhateverItsNameBecomes) {
  TempFolder dir;
  fs::create_directories(dir / "rel");
  fs::create_directories(dir / "game");
  host::HeldFolder held(dir / "rel");
  ASSERT_TRUE(held.Ready());
  EXPECT_EQ(held.RealPath(), host::RealPath(dir / "rel"));

  fs::rename(dir / "rel", dir / "rel.old");
  fs::create_directory_symlink(dir / "game", dir / "rel");
  ASSERT_TRUE(host::WriteFileAtomic(held.Path() + "/scene.scn", std::string_view("x")));
  ASSERT_TRUE(host::MakeFolder(held.Path() + "/pic"));
  EXPECT_TRUE(fs::is_regular_file(dir / "rel.old/scene.scn"));
  EXPECT_TRUE(fs::is_directory(dir / "rel.old/pic"));
  EXPECT_TRUE(fs::is_empty(dir / "game"));
  EXPECT_EQ(held.RealPath(), host::RealPath(dir / "rel.old"));

  fs::remove_all(dir / "rel.old");
  EXPECT_EQ(held.RealPath(), "");
}

// Only a folder can be held; a pipe of the name never makes the open wait.
TEST(HeldFolder, AnythingButAFolderIsRefused) {
  TempFolder dir;
  dir.Write("file", "x");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  struct Case {
    const char* name;
    int error;
  } cases[] = {{"file", ENOTDIR}, {"pipe", ENOTDIR}, {"missing", ENOENT}};
  for (const Case& c : cases) {
    host::HeldFolder held(dir / c.name);
    EXPECT_FALSE(held.Ready()) << c.name;
    EXPECT_EQ(held.ErrorNumber(), c.error) << c.name;
    EXPECT_EQ(held.Path(), "") << c.name;
  }
}

}  // namespace
