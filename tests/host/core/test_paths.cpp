/*
 * Checks how paths stored with backslashes, drive letters and Shift-JIS names are mapped onto a
 * case-sensitive file system, and how folders are listed, cleaned, resolved and changed. Splitting
 * into parts comes first; resolving then matches those parts against what is on disk. Tests that
 * depend on the current folder use TempFolder(true), which enters the temporary folder and goes
 * back at the end, because the current folder is shared by the whole process.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "host/core/paths.h"
#include "temp_folder.h"

namespace {

using velktest::TempFolder;

TEST(Paths, SplitsOnlyOutsideDoubleByteCharacters) {
  struct Case {
    std::string stored;
    // Empty parts and "." are dropped while ".." is kept: "a\\b/c\" gives a, b and c, and "..\a"
    // gives ".." and a.
    std::vector<std::string> parts;
  };
  const Case cases[] = {
      {".\\pic\\a.png", {"pic", "a.png"}},
      {"a\\\x95\x5C\\b", {"a", "\x95\x5C", "b"}},      // 表: trail byte is '\'
      {"\x83\x5C\x83\x74\x83\x67\\x", {"\x83\x5C\x83\x74\x83\x67", "x"}},
      {"a\\\\b/c\\", {"a", "b", "c"}},
      {"..\\a", {"..", "a"}},
      {"a\x95", {"a\x95"}},                            // lead byte at the end
      {"\x81/..\\a", {"\x81", "..", "a"}},             // '/' never trails a lead byte
      {"\x81\x7F\\a", {"\x81\x7F", "a"}},            // nor 0x7F: no separator to hide
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(host::SplitStoredPath(c.stored), c.parts) << c.stored;
}

// Each part is looked up by its exact name first, then without regard to case; a part that is not
// found keeps its stored spelling. So "pic\none.png" becomes "Pic/none.png" although the file does
// not exist.
TEST(Paths, ResolvesStoredPathsAgainstTheFileSystem) {
  TempFolder dir;
  dir.Write("Pic/Char A.PNG", "x");
  dir.Write("ソフト/表.txt", "x");
  // Two names that differ only in case. "SAME.TXT" equals neither, and "Same.txt" is chosen
  // because 'S' (0x53) sorts before 's' (0x73).
  dir.Write("Same.txt", "x");
  dir.Write("same.txt", "x");
  const std::string base = dir.path();

  struct Case {
    std::string stored;
    // Appended to base as it stands, which works because the temporary folder's path ends in '/'.
    // An empty stored path gives base itself.
    std::string expected;  // relative to base
    bool exists;
  };
  const Case cases[] = {
      {"Pic/Char A.PNG", "Pic/Char A.PNG", true},
      {".\\pic\\char a.png", "Pic/Char A.PNG", true},
      {"PIC\\CHAR A.png", "Pic/Char A.PNG", true},
      {"\x83\x5C\x83\x74\x83\x67\\\x95\x5C.TXT", "ソフト/表.txt", true},
      {"same.txt", "same.txt", true},          // exact match wins
      {"SAME.TXT", "Same.txt", true},          // else the first in byte order
      {"pic\\none.png", "Pic/none.png", false},  // found folders are still mapped
      {"nothere\\Sub\\x.png", "nothere/Sub/x.png", false},
      {"", "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::ResolvePath(base, c.stored), base + c.expected) << c.stored;
    EXPECT_EQ(host::StoredPathExists(base, c.stored), c.exists) << c.stored;
  }
}

TEST(Paths, RootedAndDrivePathsStartAtTheRoot) {
  TempFolder dir;
  dir.Write("Pic/a.png", "x");
  // The slash is cut off because each call below puts its own root in front, once "\" and once
  // "c:\". Both must ignore the base "/elsewhere".
  std::string stored = dir.path().substr(1);  // without the leading '/'
  for (char& ch : stored)
    if (ch == '/') ch = '\\';
  EXPECT_EQ(host::ResolvePath("/elsewhere", "\\" + stored + "PIC\\A.PNG"), dir / "Pic/a.png");
  EXPECT_EQ(host::ResolvePath("/elsewhere", "c:\\" + stored + "pic\\a.png"), dir / "Pic/a.png");
}

TEST(Paths, EmptyBaseIsTheCurrentFolder) {
  TempFolder dir(true);
  dir.Write("Data/X.bin", "x");
  // With an empty base the result stays relative, with no "./" or absolute folder put in front.
  EXPECT_EQ(host::ResolvePath("", ".\\data\\x.BIN"), "Data/X.bin");
  EXPECT_TRUE(host::StoredPathExists("", "DATA"));
  // Compared in canonical form, since the temporary folder may itself be reached through a link
  // while the system reports the current folder with links resolved.
  EXPECT_EQ(host::CurrentFolder(), std::filesystem::canonical(dir.path()).string() + "/");
}

TEST(Paths, ExecutableFolder) {
  std::string exe = host::ExePath();
  EXPECT_NE(exe.find("test_host_core"), std::string::npos);
  std::string folder = host::ExeFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  // A search from position 0 backwards can match only at the very start, so this checks that the
  // executable's path begins with its folder.
  EXPECT_EQ(exe.rfind(folder, 0), 0u);
}

TEST(Folders, ListsSubFoldersThroughLinksSorted) {
  TempFolder dir;
  dir.Write("b/x", "x");
  dir.Write("A/x", "x");
  dir.Write(".hidden/x", "x");
  dir.Write("file", "x");
  std::filesystem::create_directory_symlink(dir / "b", dir / "link");
  // This link leads nowhere, so it must be missing from the list below, as must the plain file;
  // the link to b is listed under its own name.
  std::filesystem::create_symlink(dir / "gone", dir / "dangling");
  // Starts at -1 so that the 0 expected after a successful listing shows that the call set it.
  int err = -1;
  // Hidden folders are listed too: which to show is the caller's choice.
  EXPECT_EQ(host::FoldersInFolder(dir.path(), &err), (std::vector<std::string>{".hidden", "A", "b", "link"}));
  EXPECT_EQ(err, 0);
  EXPECT_TRUE(host::FoldersInFolder(dir / "file", &err).empty());
  EXPECT_EQ(err, ENOTDIR);
  EXPECT_TRUE(host::FoldersInFolder(dir / "none", &err).empty());
  EXPECT_EQ(err, ENOENT);

  EXPECT_TRUE(host::PathExists(dir / "file"));
  EXPECT_TRUE(host::PathExists(dir / "link"));
  EXPECT_FALSE(host::PathExists(dir / "dangling"));  // a link to nothing names nothing
  EXPECT_FALSE(host::PathExists(dir / "none"));
}

// The disk is not consulted: "./x/../y" becomes y below the current folder although no x exists,
// and ".." at the root stays at the root. RealPath, by contrast, follows links and needs the path
// to exist.
TEST(Folders, AbsolutePathsAreCleanedByTheirText) {
  TempFolder dir(true);
  const std::string here = std::filesystem::current_path().string();
  struct Case {
    std::string path, absolute;
  };
  const Case cases[] = {
      {"/", "/"},
      {"/a/b", "/a/b"},
      {"/a/b/", "/a/b"},
      {"//a///b//", "/a/b"},
      {"/a/./b/.", "/a/b"},
      {"/a/b/../c", "/a/c"},
      {"/..", "/"},
      {"/a/../..", "/"},
      {"x/y", here + "/x/y"},
      {"./x/../y", here + "/y"},
      {"", here},
      {".", here},
  };
  for (const Case& c : cases) EXPECT_EQ(host::AbsolutePath(c.path), c.absolute) << c.path;
}

TEST(Folders, RealPathResolvesLinksAndIsEmptyForNothing) {
  TempFolder dir;
  dir.Write("real/f", "x");
  std::filesystem::create_directory_symlink(dir / "real", dir / "link");
  const std::string real = std::filesystem::canonical(dir / "real").string();
  EXPECT_EQ(host::RealPath(dir / "link"), real);
  // The link leads to real, ".." then goes up from real to the temporary folder, and the second
  // link leads into real again.
  EXPECT_EQ(host::RealPath(dir / "link/../link/f"), real + "/f");
  EXPECT_EQ(host::RealPath(dir / "none"), "");
}

TEST(Folders, CurrentFolderChangesAndRefusesWhatIsNoFolder) {
  TempFolder dir(true);  // puts the folder back at the end
  dir.Write("sub/f", "x");
  const std::string sub = std::filesystem::canonical(dir / "sub").string();
  ASSERT_TRUE(host::SetCurrentFolder(dir / "sub"));
  EXPECT_EQ(host::CurrentFolder(), sub + "/");
  std::string error;
  // The path exists but is a file, so the change must fail, give a reason and leave the current
  // folder alone.
  EXPECT_FALSE(host::SetCurrentFolder(dir / "sub/f", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(host::SetCurrentFolder(dir / "none"));
  EXPECT_EQ(host::CurrentFolder(), sub + "/");  // unchanged by the failures
}

TEST(Folders, HomeFolderIsWhatHomeSays) {
  const char* saved = std::getenv("HOME");
  // Copied before HOME is changed, as the pointer may not survive that.
  const std::string before = saved ? saved : "";
  ::setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(host::HomeFolder(), "/home/someone");
  ::unsetenv("HOME");
  // An unset HOME gives an empty string; no other source is asked for the home folder.
  EXPECT_EQ(host::HomeFolder(), "");
  // If HOME was unset before the test, the unsetenv above has already restored that state.
  if (saved) ::setenv("HOME", before.c_str(), 1);
}

}  // namespace
