#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "host/core/file_manager.h"
#include "temp_folder.h"

namespace {

using velktest::TempFolder;

// A stand-in xdg-open first on PATH that writes its arguments, each ended by
// a NUL, to `record` (whole, by a rename).
class FakeOpener {
 public:
  FakeOpener() {
    tools_.Write("xdg-open", "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + (tools_ / "record.part") + "' && mv '" +
                                 (tools_ / "record.part") + "' '" + record() + "'\n");
    std::filesystem::permissions(tools_ / "xdg-open", std::filesystem::perms::owner_all);
    if (const char* path = std::getenv("PATH")) oldPath_ = path;
    ::setenv("PATH", (tools_.path() + ":" + oldPath_).c_str(), 1);
  }
  ~FakeOpener() { ::setenv("PATH", oldPath_.c_str(), 1); }

  std::string record() const { return tools_ / "record"; }

  // The arguments it was started with; empty when it did not run in 5 s.
  std::vector<std::string> Arguments() const {
    for (int i = 0; i < 500 && !std::filesystem::exists(record()); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(record(), std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    for (size_t from = 0, end; (end = all.find('\0', from)) != std::string::npos; from = end + 1)
      args.push_back(all.substr(from, end - from));
    return args;
  }

 private:
  TempFolder tools_;
  std::string oldPath_;
};

TEST(FileManager, StartsTheOpenerWithTheFoldersAbsolutePathAsItsOneArgument) {
  // Spaces, shell characters, a leading '-' and a relative name: the opener
  // sees one argument, the absolute path, which no shell split and no option
  // parser can take for an option.
  const struct {
    const char* folder;
    bool relative;
  } cases[] = {
      {"game folder; rm -rf x $(y) `z`", false},
      {"-rf", true},
      {"ゲーム/../ゲーム", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    TempFolder work(/*enter=*/true);
    std::filesystem::create_directories(work / "ゲーム");
    std::filesystem::create_directories(work / c.folder);
    const std::string absolute =
        c.relative ? (std::filesystem::current_path() / c.folder).lexically_normal().string() : work / c.folder;
    FakeOpener opener;
    ASSERT_TRUE(host::ShowInFileManager(c.relative ? std::string(c.folder) : work / c.folder));
    EXPECT_EQ(opener.Arguments(), std::vector<std::string>{absolute});
  }
}

TEST(FileManager, RefusesWhatIsNotAFolderAndAMissingOpener) {
  TempFolder work;
  work.Write("notes.txt", "x");
  {
    FakeOpener opener;
    for (const std::string& path : {work / "notes.txt", work / "missing", std::string()}) {
      SCOPED_TRACE(path);
      EXPECT_FALSE(host::ShowInFileManager(path));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(std::filesystem::exists(opener.record()));
  }
  std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", work.path().c_str(), 1);
  EXPECT_FALSE(host::ShowInFileManager(work.path()));
  ::setenv("PATH", oldPath.c_str(), 1);
}

}  // namespace
