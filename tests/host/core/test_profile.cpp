/*
 * Checks reading and writing of INI files in the manner of the Windows profile calls. Sections and
 * keys are matched without regard to case, and a write changes only the lines concerned, keeping
 * comments, blank lines and order. The new content goes to a temporary file that is renamed over
 * the old one, so a process killed midway leaves one whole version. A file that cannot be read
 * gives the default value and is never overwritten.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "host/core/profile.h"
#include "temp_folder.h"
#include "tests/support/kill_during_write.h"

namespace {

using velktest::ReadAll;
using velktest::TempFolder;

// Holds the awkward forms on purpose: spaces around a key and its value, quotes that protect the
// spaces inside them, and a Shift-JIS key whose second byte is the code of the letter A.
const std::string kIni =
    "; settings\r\n"
    "[Editor]\r\n"
    "Width = 640 \r\n"
    "Title=\"  quoted  \"\r\n"
    "\x83\x41=kana-a\r\n"
    "\r\n"
    "[Paths]\r\n"
    "Last=C:\\games\\demo\r\n";

TEST(Profile, ReadsKeysCaseInsensitively) {
  TempFolder dir;
  dir.Write("velkeditor.ini", kIni);
  const std::string file = dir / "velkeditor.ini";
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {"Editor", "Width", "640"},
      {"EDITOR", "width", "640"},
      {"editor", "Title", "  quoted  "},
      {"Editor", "\x83\x41", "kana-a"},
      {"Editor", "\x83\x61", "def"},  // a different kana; its trail byte is not a letter to fold
      {"paths", "LAST", "C:\\games\\demo"},
      {"Paths", "Width", "def"},
      {"Missing", "Width", "def"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(host::GetPrivateProfileString(c.section, c.key, "def", file), c.expected) << c.section << "/" << c.key;
  EXPECT_EQ(host::GetPrivateProfileString("Editor", "Width", "def", dir / "none.ini"), "def");
  EXPECT_EQ(host::GetPrivateProfileInt("editor", "width", -1, file), 640);
  // A value that does not start with a number reads as 0; the default is given only when the key
  // is missing.
  EXPECT_EQ(host::GetPrivateProfileInt("editor", "title", -1, file), 0);
  EXPECT_EQ(host::GetPrivateProfileInt("editor", "nokey", -1, file), -1);
}

TEST(Profile, WritesKeepOtherLines) {
  TempFolder dir;
  dir.Write("a.ini", kIni);
  const std::string file = dir / "a.ini";

  // The whole line is rewritten with the caller's spelling, so "Width = 640 " becomes "width=800",
  // while the section line keeps its own.
  ASSERT_TRUE(host::WritePrivateProfileString("EDITOR", "width", "800", file));
  // A new key goes after the section's last key and before the blank line that follows; a new
  // section goes to the end of the file.
  ASSERT_TRUE(host::WritePrivateProfileString("editor", "Height", "600", file));
  ASSERT_TRUE(host::WritePrivateProfileString("New", "Key", "v", file));
  EXPECT_EQ(ReadAll(file),
            "; settings\r\n"
            "[Editor]\r\n"
            "width=800\r\n"
            "Title=\"  quoted  \"\r\n"
            "\x83\x41=kana-a\r\n"
            "Height=600\r\n"
            "\r\n"
            "[Paths]\r\n"
            "Last=C:\\games\\demo\r\n"
            "[New]\r\n"
            "Key=v\r\n");

  // A null value deletes the key's line, and a null key deletes the whole section with its
  // heading. The blank line above [Paths] stays because it belongs to the section before.
  ASSERT_TRUE(host::WritePrivateProfileString("Editor", "title", nullptr, file));
  ASSERT_TRUE(host::WritePrivateProfileString("paths", nullptr, nullptr, file));
  EXPECT_EQ(ReadAll(file),
            "; settings\r\n"
            "[Editor]\r\n"
            "width=800\r\n"
            "\x83\x41=kana-a\r\n"
            "Height=600\r\n"
            "\r\n"
            "[New]\r\n"
            "Key=v\r\n");

  // Only the file itself is left in the folder: the temporary was renamed.
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(Profile, CreatesMissingFileAndReportsUnwritableFolder) {
  TempFolder dir;
  const std::string file = dir / "new.ini";
  // Deleting from a file that does not exist succeeds and must not create it.
  ASSERT_TRUE(host::WritePrivateProfileString("S", nullptr, nullptr, file));  // nothing to delete
  EXPECT_FALSE(std::filesystem::exists(file));
  ASSERT_TRUE(host::WritePrivateProfileString("S", "k", "1", file));
  EXPECT_EQ(ReadAll(file), "[S]\r\nk=1\r\n");
  // Only the file is created when missing, not the folders above it.
  EXPECT_FALSE(host::WritePrivateProfileString("S", "k", "1", dir / "no/such/folder.ini"));
}

TEST(Profile, FilesThatCannotBeReadAreNeitherReadNorReplaced) {
  TempFolder dir;
  // Past the size cap (sparse: it takes no room on disk), and a folder.
  dir.Write("huge.ini", "[S]\r\nk=1\r\n");
  const std::string huge = dir / "huge.ini";
  // One byte above the limit, the smallest size that must be refused.
  std::filesystem::resize_file(huge, host::kMaxProfileFileSize + 1);
  std::filesystem::create_directory(dir / "folder.ini");
  for (const std::string& file : {huge, dir / "folder.ini"}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(host::GetPrivateProfileString("S", "k", "def", file), "def") << file;
    EXPECT_NE(testing::internal::GetCapturedStderr().find(file), std::string::npos) << file;
    testing::internal::CaptureStderr();
    // A write has to read the old content first to keep its other lines; going on without it would
    // lose them, so the write fails instead.
    EXPECT_FALSE(host::WritePrivateProfileString("S", "k", "2", file)) << file;
    testing::internal::GetCapturedStderr();
  }
  EXPECT_EQ(std::filesystem::file_size(huge), host::kMaxProfileFileSize + 1);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.ini"));
  // Cut back to what was written, it reads again.
  std::filesystem::resize_file(huge, 11);
  // The two lines take ten bytes, so one zero byte from the enlarged file is still there after
  // them; the key reads as 1 all the same.
  EXPECT_EQ(host::GetPrivateProfileString("S", "k", "def", huge), "1");
}

TEST(Profile, KilledMidWriteLeavesTheOldOrTheNewFile) {
  TempFolder dir;
  const std::string file = dir / "a.ini";
  // The lengths differ widely, so a partly written or mixed file matches neither expected content.
  const std::string values[2] = {std::string(100000, 'x'), "short"};
  std::string expect[2];
  // Writes each value once undisturbed and records the whole file as the reference. Only the key's
  // line is replaced, so later writes of the same value give the same bytes whichever value was
  // there before.
  for (int k = 0; k < 2; ++k) {
    ASSERT_TRUE(host::WritePrivateProfileString("Editor", "Key", values[k].c_str(), file));
    expect[k] = ReadAll(file);
  }
  const auto report = velktest::KillDuringWrite(
      file, expect, [&](int k) { host::WritePrivateProfileString("Editor", "Key", values[k].c_str(), file); }, 30,
      5000);
  // A torn file is one that equals neither reference after a kill.
  EXPECT_EQ(report.torn, 0) << report.lastTorn;
}

}  // namespace
