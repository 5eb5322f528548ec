#include "host/core/held_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "host/core/error_text.h"
#include "host/core/files.h"
#include "host/core/paths.h"
#include "temp_folder.h"
#include "tests/support/folder_swap.h"
#include "tests/support/without_proc.h"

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

// A game folder whose folders hold links: inside and staying inside
// (absolute, relative, climbing out of the game and back in), leading out,
// and a pipe where a save could go.
class PlaceBeneathTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    host::WalkPlacesStepByStep(GetParam());
    game_ = dir_ / "game";
    outside_ = dir_ / "outside";
    dir_.Write("game/save/keep.dat", "kept");
    dir_.Write("outside/deeper/victim.dat", "not the game's");
    fs::create_directory_symlink(outside_, game_ + "/out");
    fs::create_directory_symlink(game_ + "/save", game_ + "/in");
    fs::create_directory_symlink("save", game_ + "/rel");
    fs::create_directory_symlink("../game/save", game_ + "/climb");
    fs::create_directory_symlink("..", game_ + "/save/up");
    fs::create_directory_symlink(outside_ + "/deeper", game_ + "/save/far");
    ASSERT_EQ(::mkfifo((game_ + "/pipe.dat").c_str(), 0600), 0);
  }
  void TearDown() override { host::WalkPlacesStepByStep(false); }
  TempFolder dir_;
  std::string game_, outside_;
};

TEST_P(PlaceBeneathTest, FoldersOnTheWayStayInsideTheRoot) {
  struct Case {
    std::string stored;
    int error;
    const char* folder;  // where the place lies, below the game folder
    const char* name;
  };
  const Case cases[] = {
      {"save1.dat", 0, "", "save1.dat"},
      {".\\SAVE\\Slot.dat", 0, "save", "Slot.dat"},
      {".\\save\\KEEP.DAT", 0, "save", "keep.dat"},  // an existing file matched without regard to case
      {"in\\in.dat", 0, "save", "in.dat"},       // links that stay inside
      {"rel\\rel.dat", 0, "save", "rel.dat"},
      {"climb\\climb.dat", 0, "save", "climb.dat"},
      {"save\\up\\save\\up.dat", 0, "save", "up.dat"},
      {"pipe.dat", 0, "", "pipe.dat"},  // found; the write refuses it
      {"out\\evil.dat", EXDEV, nullptr, nullptr},
      {"OUT\\evil.dat", EXDEV, nullptr, nullptr},
      {"save\\far\\evil.dat", EXDEV, nullptr, nullptr},
      {"in\\far\\evil.dat", EXDEV, nullptr, nullptr},
      {"..\\outside\\evil.dat", host::kPlaceNameLeadsOut, nullptr, nullptr},
      {"save\\..\\evil.dat", host::kPlaceNameLeadsOut, nullptr, nullptr},
      {"\\tmp\\evil.dat", host::kPlaceNameLeadsOut, nullptr, nullptr},
      {"/tmp/evil.dat", host::kPlaceNameLeadsOut, nullptr, nullptr},
      {"C:\\evil.dat", host::kPlaceNameLeadsOut, nullptr, nullptr},
      {"\x81/../evil.dat", host::kPlaceNameLeadsOut, nullptr, nullptr},  // '/' never trails a lead byte
      {"nofolder\\x.dat", ENOENT, nullptr, nullptr},
      {"save\\keep.dat\\x.dat", ENOTDIR, nullptr, nullptr},
      {"", host::kPlaceNoName, nullptr, nullptr},
      {".\\", host::kPlaceNoName, nullptr, nullptr},
  };
  const host::HeldFolder root(game_);
  ASSERT_TRUE(root.Ready());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    host::HeldPlace place;
    EXPECT_EQ(host::PlaceBeneath(root, c.stored, &place), c.error);
    ASSERT_EQ(place.Ready(), c.folder != nullptr);
    if (!c.folder) continue;
    EXPECT_TRUE(fs::equivalent(place.folder->Path(), game_ + "/" + c.folder));
    EXPECT_EQ(place.name, c.name);
    if (std::string(c.name) == "pipe.dat") {
      std::string error;
      EXPECT_FALSE(host::WriteFileAtomic(place.Path(), std::string_view("x"), &error));
      EXPECT_EQ(error, host::ErrorText(EEXIST));
      EXPECT_TRUE(fs::is_fifo(game_ + "/pipe.dat"));
    } else {
      EXPECT_TRUE(host::WriteFileAtomic(place.Path(), std::string_view("saved")));
      EXPECT_EQ(velktest::ReadAll(game_ + "/" + c.folder + "/" + c.name), "saved");
    }
  }
  EXPECT_EQ(velktest::TreeOf(outside_), (std::map<std::string, std::string>{
                                            {"deeper", "<folder>"}, {"deeper/victim.dat", "not the game's"}}));
  EXPECT_EQ(velktest::TemporaryIn(game_), "");
}

TEST_P(PlaceBeneathTest, MissingFoldersAreMadeInsideOnly) {
  const host::HeldFolder root(game_);
  host::HeldPlace place;
  std::string stopped;
  ASSERT_EQ(host::PlaceBeneath(root, "new\\Deeper\\x.dat", &place, true), 0);
  ASSERT_TRUE(place.Ready());
  EXPECT_TRUE(fs::equivalent(place.folder->Path(), game_ + "/new/Deeper"));
  EXPECT_EQ(host::PlaceBeneath(root, "in\\made\\x.dat", &place, true), 0);
  EXPECT_TRUE(fs::is_directory(game_ + "/save/made"));
  EXPECT_EQ(host::PlaceBeneath(root, "out\\made\\x.dat", &place, true, &stopped), EXDEV);
  EXPECT_EQ(stopped, "out");
  EXPECT_EQ(host::PlaceBeneath(root, "save\\far\\made\\x.dat", &place, true, &stopped), EXDEV);
  EXPECT_EQ(stopped, "save/far");
  EXPECT_FALSE(fs::exists(outside_ + "/made"));
  EXPECT_FALSE(fs::exists(outside_ + "/deeper/made"));
  // Without a root there is nothing to place beneath.
  const host::HeldFolder none(dir_ / "missing");
  EXPECT_EQ(host::PlaceBeneath(none, "x.dat", &place), ENOENT);
  // The runtime's form says why in the player's words.
  std::string error;
  EXPECT_FALSE(host::PlaceBeneath(game_, "out\\x.dat", &error).Ready());
  EXPECT_EQ(error, host::kReasonFolderOutside);
  EXPECT_FALSE(host::PlaceBeneath(game_, "..\\x.dat", &error).Ready());
  EXPECT_EQ(error, host::kReasonNameLeadsOutside);
}

// A folder the user may not enter is reported as such, by either walk (also
// where openat2 is refused and the walk one name at a time stands in).
TEST_P(PlaceBeneathTest, AFolderThatMayNotBeEnteredIsReportedAsSuch) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not hold for root";
  fs::create_directories(game_ + "/locked/inner");
  ASSERT_EQ(::chmod((game_ + "/locked").c_str(), 0), 0);
  const host::HeldFolder root(game_);
  host::HeldPlace place;
  EXPECT_EQ(host::PlaceBeneath(root, "locked\\inner\\x.dat", &place, true), EACCES);
  EXPECT_FALSE(place.Ready());
  ::chmod((game_ + "/locked").c_str(), 0700);
  EXPECT_FALSE(fs::exists(game_ + "/locked/inner/x.dat"));
}

INSTANTIATE_TEST_SUITE_P(Walks, PlaceBeneathTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "StepByStep" : "Openat2"; });

// Saves and backups through places while a thread swaps the save folder
// for a link to a folder outside: nothing outside changes, each save
// reported written is in the game, and no temporary is left anywhere.
class PlaceBeneathSwap : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { host::WalkPlacesStepByStep(GetParam()); }
  void TearDown() override { host::WalkPlacesStepByStep(false); }
};

TEST_P(PlaceBeneathSwap, SavesUnderASwappedFolderStayInsideAndLeaveNoTemporary) {
  TempFolder dir;
  const std::string game = dir / "game", outside = dir / "outside";
  dir.Write("game/sub/slot.dat", "first");
  dir.Write("outside/slot.dat", "outside's");
  const auto outsideBefore = velktest::TreeOf(outside);
  std::string last = "first";
  int written = 0, refused = 0;
  {
    velktest::FolderSwapper swapper(game + "/sub", outside);
    // On a loaded machine the folder can be away at each of the first 2,000
    // looks: go on until one save has gone through.
    for (int k = 0; k < 2000 || (written == 0 && k < 200000); ++k) {
      const std::string bytes = "save " + std::to_string(k);
      std::string error;
      int why = 0;
      const host::HeldPlace place = host::PlaceBeneath(game, ".\\sub\\slot.dat", &error, &why);
      // The folder is away (ENOENT) or a link leading out (EXDEV) at the
      // instant the walk takes it; nothing else.
      EXPECT_TRUE(why == 0 || why == EXDEV || why == ENOENT) << k << ": " << error;
      const bool ok = place.Ready() && host::KeepBackup(place.Path(), place.PathWith(".bak"), &error) &&
                      host::WriteFileAtomic(place.Path(), bytes, &error);
      if (ok) {
        last = bytes;
        ++written;
      } else {
        ++refused;
        EXPECT_FALSE(error.empty());
      }
    }
    EXPECT_GT(swapper.Stop(), 0);
  }
  EXPECT_GT(written, 0);
  EXPECT_EQ(velktest::TreeOf(outside), outsideBefore);
  EXPECT_EQ(velktest::ReadAll(game + "/sub/slot.dat"), last);
  EXPECT_EQ(velktest::TemporaryIn(dir.path()), "");
  RecordProperty("refused", refused);
}

INSTANTIATE_TEST_SUITE_P(Walks, PlaceBeneathSwap, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "StepByStep" : "Openat2"; });

// Where /proc is not mounted (a container or a sandbox without it), the
// held folders' paths still lead into them: places are found (names matched
// ignoring case), saves and backups written, a writer driven by name on its
// temporary, links out refused, and a swapped folder still never leads out.
// Run in a child with a mount namespace of its own and an empty /proc.
namespace proc_less {

std::string SaveWithoutProc(const std::string& game, const std::string& outside, bool stepByStep) {
  std::string failed;
  auto check = [&](bool ok, const std::string& what) {
    if (!ok) failed += what + "\n";
  };
  host::WalkPlacesStepByStep(stepByStep);
  check(!fs::exists("/proc/self/fd"), "/proc is still there");
  const host::HeldFolder root(game);
  check(root.Ready(), "the game folder is not held: " + host::ErrorText(root.ErrorNumber()));
  check(root.RealPath() == host::RealPath(game), "held game folder lies at '" + root.RealPath() + "'");
  host::HeldPlace place;
  check(host::PlaceBeneath(root, ".\\SUB\\Slot.dat", &place) == 0 && place.Ready(), "no place for the save");
  if (!place.Ready()) return failed;
  check(place.name == "slot.dat", "the save's name matched as '" + place.name + "'");
  check(place.folder->RealPath() == host::RealPath(game + "/Sub"), "the save's folder lies elsewhere");
  std::string error;
  check(host::KeepBackup(place.Path(), place.PathWith(".bak"), &error), "backup: " + error);
  check(host::WriteFileAtomic(place.Path(), std::string_view("second"), &error), "save: " + error);
  {
    // A writer that opens its temporary by name (the data-file library).
    host::AtomicFile file(place.PathWith(".idx"));
    const uint8_t bytes[] = {'i', 'd', 'x'};
    check(file.Ready() && host::WriteFileInPlace(file.TempPath(), bytes, &error) && file.Commit(),
          "writer by name: " + error + file.Error());
  }
  std::vector<uint8_t> back;
  check(host::ReadFileCapped(place.Path(), back, 100) && std::string(back.begin(), back.end()) == "second",
        "the save reads back otherwise");
  check(host::PlaceBeneath(root, "out\\x.dat", &place) == EXDEV, "a link out is not refused");
  int written = 0;
  {
    velktest::FolderSwapper swapper(game + "/Sub", outside);
    for (int k = 0; k < 300 || (written == 0 && k < 100000); ++k) {
      const host::HeldPlace swapped = host::PlaceBeneath(game, ".\\Sub\\slot.dat", &error);
      if (swapped.Ready() && host::WriteFileAtomic(swapped.Path(), std::string_view("swapped"), &error)) ++written;
    }
  }
  check(written > 0, "no save under the swap: " + error);
  check(!host::ExePath().empty(), "no executable path");
  return failed;
}

}  // namespace proc_less

TEST(HeldFolderWithoutProc, SavesStayInsideAndWork) {
  for (const bool stepByStep : {false, true}) {
    SCOPED_TRACE(stepByStep ? "step by step" : "openat2");
    TempFolder dir;
    const std::string game = dir / "game", outside = dir / "outside";
    dir.Write("game/Sub/slot.dat", "first");
    dir.Write("outside/keep.dat", "outside's");
    fs::create_directory_symlink(outside, game + "/out");
    const auto outsideBefore = velktest::TreeOf(outside);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(report[0]);
      const std::string hidden = velktest::HideProc();
      const std::string text = hidden.empty() ? proc_less::SaveWithoutProc(game, outside, stepByStep) : "skip " + hidden;
      (void)!::write(report[1], text.data(), text.size());
      ::_exit(0);  // no exit handlers: the leak checker needs /proc
    }
    ::close(report[1]);
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(report[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    if (text.rfind("skip ", 0) == 0) GTEST_SKIP() << "no mount namespace here (" << text.substr(5) << ")";
    EXPECT_EQ(text, "");
    EXPECT_EQ(velktest::TreeOf(outside), outsideBefore);
    EXPECT_EQ(velktest::ReadAll(game + "/Sub/slot.dat.bak"), "first");
    EXPECT_EQ(velktest::ReadAll(game + "/Sub/slot.dat.idx"), "idx");
    EXPECT_EQ(velktest::TemporaryIn(dir.path()), "");
  }
}

}  // namespace
