// Every export given a name that holds a pipe, a device, a socket or a
// folder instead of a file: it returns at once with 0 and leaves the thing
// as it was.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "fileaccess/velk_file_access.h"
#include "tests/support/odd_files.h"
#include "tests/support/fixtures.h"

namespace {

using velktest::Bytes;
using velktest::Odd;
using velktest::ReadFile;
using velktest::ScopedChdir;
using velktest::TempDir;
using velktest::WriteFile;

// Sources each export takes, in the current folder.
void WriteSources() {
  velktest::EventFileBuilder ev(1, 2, 3);
  WriteFile("a.evt", ev.Evt());
  WriteFile("a.png", velktest::MakePng(2, 2));
  WriteFile("a.bmp", std::string_view("BM and the rest"));
  WriteFile("a.txt", std::string_view("message"));
  WriteFile("a.wav", std::string_view("RIFF\x10\0\0\0WAVEfmt ", 16));
}

using Copy = int32_t (*)(const char*, const char*);

struct Copier {
  const char* name;
  Copy copy;
  const char* source;
};

const Copier kCopiers[] = {
    {"velkConvData", velkConvData, "a.evt"},     {"velkSP_PNGCopy", velkSP_PNGCopy, "a.png"},
    {"velkSP_BMPCopy", velkSP_BMPCopy, "a.bmp"}, {"velkSP_TXTCopy", velkSP_TXTCopy, "a.txt"},
    {"velkSP_WAVCopy", velkSP_WAVCopy, "a.wav"},
};

TEST(OddFiles, EveryExportReturnsAtOnceWithZeroAndLeavesItAlone) {
  struct Call {
    std::string name;
    std::function<int32_t(const char*)> run;  // given the odd name
  };
  std::vector<Call> calls = {
      {"velkSaveStageInfoNum", [](const char* at) { return velkSaveStageInfoNum(3, at); }},
      {"velkSaveStageInfo", [](const char* at) { return velkSaveStageInfo(1, 100, "x", 1, at); }},
      {"velkGetStageInfoNum", [](const char* at) { return velkGetStageInfoNum(at); }},
      {"velkGetStageInfo",
       [](const char* at) {
         uint8_t record[136];
         std::memset(record, 0xAB, sizeof record);
         const int32_t r = velkGetStageInfo(0, record, at);
         // A refused file leaves the caller's buffer as it was.
         for (uint8_t b : record)
           if (b != 0xAB) return int32_t(-1);
         return r;
       }},
  };
  for (const Copier& c : kCopiers) {
    const Copy copy = c.copy;
    const std::string source = c.source;
    calls.push_back({std::string(c.name) + " to it", [=](const char* at) { return copy(source.c_str(), at); }});
    calls.push_back({std::string(c.name) + " from it", [=](const char* at) {
                       const int32_t r = copy(at, "made.out");
                       return velktest::FileExists("made.out") ? int32_t(-2) : r;
                     }});
  }
  for (const Call& call : calls) {
    for (const Odd kind : {Odd::kPipe, Odd::kHeldPipe, Odd::kDevice, Odd::kSocket, Odd::kFolder}) {
      const std::string what = call.name + " on " + velktest::OddName(kind);
      TempDir dir;
      ScopedChdir cd(dir.path());
      WriteSources();
      velktest::OddFile odd;
      // Absolute, so the pipe can be freed from any folder.
      const std::string at = dir / "odd";
      if (!odd.MakeForCase(kind, at, what)) continue;
      bool waited = false;
      const int32_t result =
          velktest::ReturnsAtOnce<int32_t>([&] { return call.run(at.c_str()); }, odd.Pipe(), &waited);
      EXPECT_FALSE(waited) << what << ": waited on the pipe";
      EXPECT_EQ(result, 0) << what;
      EXPECT_TRUE(odd.LeftAlone()) << what;
    }
  }
}

// A packed file's target that is no file is left alone, and the caller
// learns why; a link of that name is replaced by the packed file, never
// written through.
TEST(OddFiles, ACopyOntoWhatIsNoFileFailsAndALinkIsReplaced) {
  struct Case {
    Odd kind;
    int err;  // velkConvData's errno; 0: the copy is made
  };
  const Case cases[] = {
      {Odd::kPipe, EEXIST},   {Odd::kHeldPipe, EEXIST}, {Odd::kDevice, EEXIST},
      {Odd::kSocket, EEXIST}, {Odd::kFolder, EISDIR},   {Odd::kLinkToPipe, 0},
  };
  for (const Copier& c : kCopiers) {
    for (const Case& k : cases) {
      const std::string what = std::string(c.name) + " to " + velktest::OddName(k.kind);
      TempDir dir;
      ScopedChdir cd(dir.path());
      WriteSources();
      velktest::OddFile odd;
      const std::string at = dir / "target";
      if (!odd.MakeForCase(k.kind, at, what)) continue;
      bool waited = false;
      errno = 0;
      int err = 0;
      const int32_t made = velktest::ReturnsAtOnce<int32_t>(
          [&] {
            const int32_t r = c.copy(c.source, at.c_str());
            err = errno;
            return r;
          },
          odd.Pipe(), &waited);
      EXPECT_FALSE(waited) << what << ": waited on the pipe";
      EXPECT_EQ(made, k.err ? 0 : 1) << what;
      if (c.copy == velkConvData) {
        EXPECT_EQ(err, k.err) << what;
      }
      EXPECT_TRUE(odd.LeftAlone()) << what;
      if (!k.err) {
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(at))) << what;
        EXPECT_FALSE(ReadFile(at).empty()) << what;
      }
    }
  }
}

TEST(OddFiles, APackedFileThatIsALinkIsReplacedNotWrittenThrough) {
  TempDir dir, outside;
  ScopedChdir cd(dir.path());
  velktest::EventFileBuilder ev(1, 2, 3);
  WriteFile("a.evt", ev.Evt());
  WriteFile(outside / "victim", std::string_view("outside the game"));
  ASSERT_EQ(::symlink((outside / "victim").c_str(), "a.evd"), 0);
  EXPECT_EQ(velkConvData("a.evt", "a.evd"), 1);
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir / "a.evd")));
  EXPECT_EQ(ReadFile(dir / "a.evd"), ev.Evd());
  const std::string_view kept = "outside the game";
  EXPECT_EQ(ReadFile(outside / "victim"), Bytes(kept.begin(), kept.end()));
}

}  // namespace
