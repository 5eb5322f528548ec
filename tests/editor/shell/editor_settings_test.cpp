/*
 * Checks which folder the editor's settings come from and what missing or bad values turn into.
 * The fixture makes a temporary folder the app folder, and the tests write velkeditor.ini or
 * init.dat there, or let the editor save, before loading. Loading fills global state, so a value
 * is often planted, cleared or reset first; a load that did nothing could otherwise pass on what
 * was left over.
 */
#include "editor/shell/editor_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "host/core/files.h"
#include "host/core/gcc12_string_warning.h"
#include "shell_test_support.h"
#include "tests/support/fixtures.h"

namespace {

using namespace editor;

class EditorSettingsTest : public edtest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    S().gAppFolder = dir.path();
  }
  velktest::TempDir dir;
};

VELK_GCC12_STRING_WARNING_OFF  // std::string below: GCC 12 false -Wrestrict
TEST_F(EditorSettingsTest, WorkFolderFromSettingsOrInitDat) {
  velktest::WriteFile(dir / "init.dat", std::string("/games/one\r\nignored\r\n"));
  // A missing file and the word NULL both fall back to the first line of init.dat; an empty value
  // counts as set and gives an empty folder.
  const struct {
    const char* ini;  // nullptr: no file
    const char* folder;
  } cases[] = {
      {nullptr, "/games/one"},
      {"[BOOT]\r\nWORKFOLDERPATH=NULL\r\n", "/games/one"},
      {"[BOOT]\r\nWORKFOLDERPATH=\r\n", ""},
      {"[BOOT]\r\nWORKFOLDERPATH=/games/two\r\n", "/games/two"},
  };
  for (const auto& c : cases) {
    std::remove((dir / "velkeditor.ini").c_str());
    if (c.ini) velktest::WriteFile(dir / "velkeditor.ini", std::string(c.ini));
    S().gWorkFolder = "x";
    LoadWorkFolderSetting();
    EXPECT_EQ(S().gWorkFolder, c.folder) << (c.ini ? c.ini : "no file");
  }
  std::remove((dir / "init.dat").c_str());
  std::remove((dir / "velkeditor.ini").c_str());
  LoadWorkFolderSetting();
  EXPECT_EQ(S().gWorkFolder, "");
}
VELK_GCC12_STRING_WARNING_ON

TEST_F(EditorSettingsTest, NumbersWithDefaultsAndWriteBack) {
  velktest::WriteFile(dir / "velkeditor.ini", std::string("[EVENTLIST]\r\nHEIGHT=abc\r\n[MAPEDIT]\r\nLEFT=99999\r\n"));
  LoadEditorSettings(555);
  // Text that is no number reads as 0, not as the default, which is 7185 below; TOP is missing and
  // takes the argument, 555.
  EXPECT_EQ(S().gEventListHeight, 0);
  EXPECT_EQ(MapEditWindow().left, 0);  // beyond 16 bits: the default
  EXPECT_EQ(MapEditWindow().top, 555);

  std::remove((dir / "velkeditor.ini").c_str());
  LoadEditorSettings(0);
  EXPECT_EQ(S().gEventListHeight, 7185);

  S().gWorkFolder = "/games/ゲーム";
  S().gEventListHeight = 4000;
  MapEditWindow() = {15, 30};
  SaveEditorSettings();
  // The reset clears gAppFolder too, so it is set again before the load that must find the file.
  InitModuleGlobals();
  S().gAppFolder = dir.path();
  LoadEditorSettings(0);
  EXPECT_EQ(S().gWorkFolder, "/games/ゲーム");
  EXPECT_EQ(S().gEventListHeight, 4000);
  EXPECT_EQ(MapEditWindow().top, 30);
}

// An installed editor (its data files in share/velk beside the bin folder)
// keeps its settings in the user's settings folder, not in the program folder.
TEST_F(EditorSettingsTest, AnInstalledEditorKeepsItsSettingsInTheUsersFolder) {
  velktest::TempDir home;
  const std::string bin = home / "usr/bin", share = home / "usr/share/velk", config = home / "config";
  for (const std::string& d : {home / "usr", bin, home / "usr/share", share, config})
    ASSERT_TRUE(host::MakeFolder(d)) << d;
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  // The value is copied because setenv may invalidate getenv's pointer; afterwards saved only
  // tells whether the variable was set, so that an unset one is unset again.
  const std::string savedValue = saved ? saved : "";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  S().gAppFolder = bin;
  S().gWorkFolder = "/games/one";
  SaveEditorSettings();
  EXPECT_FALSE(host::IsRegularFile(bin + "/velkeditor.ini"));
  EXPECT_TRUE(host::IsRegularFile(config + "/velk/velkeditor.ini"));
  S().gWorkFolder.clear();
  LoadWorkFolderSetting();
  EXPECT_EQ(S().gWorkFolder, "/games/one");

  // Beside its own data files (a build folder) it keeps them beside itself.
  velktest::WriteFile(bin + "/func.csv", std::string("x\r\n"));
  SaveEditorSettings();
  EXPECT_TRUE(host::IsRegularFile(bin + "/velkeditor.ini"));
  if (saved) setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
