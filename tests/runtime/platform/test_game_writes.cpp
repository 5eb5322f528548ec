// Saves a game writes: a save that is refused or fails leaves one log line
// that a player reads, Japanese apart from the file's own name.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/core/sjis.h"
#include "runtime/platform/game_writes.h"
#include "runtime/platform/report.h"
#include "tests/host/core/temp_folder.h"
#include "tests/support/folder_swap.h"
#include "tests/support/kill_during_write.h"

namespace {

using velktest::TempFolder;

// The lines of the log, as the player reads them (UTF-8).
std::vector<std::string> LogLines(const TempFolder& dir) {
  const std::string text = host::SjisToUtf8(velktest::ReadAll(dir / "REPORT.TXT"));
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 2;
  }
  return lines;
}

bool HasLatinLetter(const std::string& s) {
  for (char c : s)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  return false;
}

TEST(GameWrites, AFailedSaveIsLoggedInJapaneseApartFromTheFileName) {
  const TempFolder outside;
  struct Case {
    const char* what;
    std::string name;  // the stored name the game asks for
    std::function<void(const TempFolder&)> prepare;
    bool fullDisk = false;
  };
  const std::vector<Case> cases = {
      {"a name leading out of the game", "..\\out7\\x.dat", {}},
      {"an absolute name", "/tmp/x.dat", {}},
      {"a drive name", "C:\\x.dat", {}},
      {"a folder on the way that leads out", ".\\out\\evil5.dat",
       [&](const TempFolder& game) { std::filesystem::create_directory_symlink(outside.path(), game / "out"); }},
      {"a missing folder", "nofolder\\x.dat", {}},
      {"a folder where the file goes", "slot3.dat",
       [](const TempFolder& game) { std::filesystem::create_directory(game / "slot3.dat"); }},
      {"a full disk", "save2.dat", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TempFolder game(true);
    ReportReset();
    if (c.prepare) c.prepare(game);
    const std::vector<uint8_t> bytes(4096, 7);
    bool written = true;
    {
      std::unique_ptr<velktest::FileSizeLimit> full;
      if (c.fullDisk) full = std::make_unique<velktest::FileSizeLimit>(200);
      written = WriteSaveData(c.name, bytes);
    }
    EXPECT_FALSE(written);
    const std::vector<std::string> lines = LogLines(game);
    ASSERT_EQ(lines.size(), 1u);
    std::string line = lines[0];
    EXPECT_EQ(line.rfind("セーブデータを書き込めませんでした: ", 0), 0u) << line;
    const size_t name = line.find(c.name);
    ASSERT_NE(name, std::string::npos) << line;
    line.erase(name, c.name.size());
    EXPECT_FALSE(HasLatinLetter(line)) << lines[0];
    EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
  }
}

// A save slot in a folder of the game that a thread keeps swapping for a
// link to a folder outside and back: no save lands outside, each one
// reported written is in the game, each refused one is a log line, and no
// temporary is left anywhere.
TEST(GameWrites, SavesIntoAFolderSwappedForALinkStayInTheGame) {
  const TempFolder outside;
  const TempFolder game(true);
  ReportReset();
  std::filesystem::create_directory(game / "sub");
  outside.Write("slot0.dat", "outside's");
  const auto outsideBefore = velktest::TreeOf(outside.path());
  std::string last;
  int refused = 0;
  {
    velktest::FolderSwapper swapper(game / "sub", outside.path());
    // On a loaded machine the folder can be away at each of the first
    // looks: go on until a save has gone through.
    for (int k = 0; k < 2000 || (last.empty() && k < 200000); ++k) {
      const std::string text = "slot " + std::to_string(k);
      if (WriteSaveData(".\\sub\\slot0.dat", std::vector<uint8_t>(text.begin(), text.end())))
        last = text;
      else
        ++refused;
    }
    EXPECT_GT(swapper.Stop(), 0);
  }
  ASSERT_FALSE(last.empty());
  EXPECT_EQ(velktest::ReadAll(game / "sub/slot0.dat"), last);
  EXPECT_EQ(velktest::TreeOf(outside.path()), outsideBefore);
  EXPECT_EQ(velktest::TemporaryIn(game.path()), "");
  EXPECT_EQ(velktest::TemporaryIn(outside.path()), "");
  // Each refusal is logged, once for each reason it had.
  const std::vector<std::string> lines = refused ? LogLines(game) : std::vector<std::string>();
  EXPECT_EQ(lines.empty(), refused == 0);
  EXPECT_LE(lines.size(), size_t(refused));
  EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), lines.size());
}

// A save refused at every frame (a restart waiting on its temp state) says
// so once, not every frame; another file or another reason is news. The
// same refusal after the file was written in between is not: a refusal that
// comes and goes would otherwise log a line each time it came back.
TEST(GameWrites, ARefusalRetriedEveryFrameIsLoggedOncePerCause) {
  const TempFolder game(true);
  ReportReset();
  const std::vector<uint8_t> bytes(64, 1);
  ASSERT_EQ(::mkfifo("velketemp.bin", 0600), 0);
  for (int frame = 0; frame < 60; ++frame) {
    EXPECT_FALSE(WriteSaveData("velketemp.bin", bytes));
    EXPECT_FALSE(WriteSaveData("velketemp.bin", bytes));
  }
  EXPECT_EQ(LogLines(game), std::vector<std::string>{
                                "セーブデータを書き込めませんでした: velketemp.bin (同じ名前のものがすでにあります)"});
  // Another reason for the same file, and another file.
  std::filesystem::remove(game / "velketemp.bin");
  std::filesystem::create_directory(game / "velketemp.bin");
  std::filesystem::create_directory(game / "save1.dat");
  for (int frame = 0; frame < 60; ++frame) {
    EXPECT_FALSE(WriteSaveData("velketemp.bin", bytes));
    EXPECT_FALSE(WriteSaveData("save1.dat", bytes));
  }
  const std::vector<std::string> lines = LogLines(game);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[1].find("velketemp.bin (同じ名前のフォルダがあります)"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("save1.dat (同じ名前のフォルダがあります)"), std::string::npos) << lines[2];
  // Written once in between, then refused again for the same reason.
  std::filesystem::remove(game / "velketemp.bin");
  EXPECT_TRUE(WriteSaveData("velketemp.bin", bytes));
  std::filesystem::remove(game / "velketemp.bin");
  std::filesystem::create_directory(game / "velketemp.bin");
  EXPECT_FALSE(WriteSaveData("velketemp.bin", bytes));
  EXPECT_EQ(LogLines(game), lines);
  // A new log forgets what was said in the old one.
  ReportReset();
  EXPECT_FALSE(WriteSaveData("save1.dat", bytes));
  EXPECT_EQ(LogLines(game), std::vector<std::string>{lines[2]});
}

}  // namespace
