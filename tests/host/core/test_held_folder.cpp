#include "host/core/held_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "host/core/error_text.h"
#include "host/core/files.h"
#include "host/core/paths.h"
#include "temp_folder.h"
#include "tests/support/folder_swap.h"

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
    for (int k = 0; k < 2000; ++k) {
      const std::string bytes = "save " + std::to_string(k);
      std::string error;
      const host::HeldPlace place = host::PlaceBeneath(game, ".\\sub\\slot.dat", &error);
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

}  // namespace
