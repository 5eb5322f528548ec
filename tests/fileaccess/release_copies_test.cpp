#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "fileaccess/file_io.h"
#include "fileaccess/velk_file_access.h"
#include "formats/packed_event.h"
#include "host/core/gcc12_string_warning.h"
#include "tests/support/fixtures.h"
#include "tests/support/kill_during_write.h"

namespace {

using velktest::Bytes;
using velktest::FileExists;
using velktest::ReadFile;
using velktest::ScopedChdir;
using velktest::TempDir;
using velktest::WriteFile;

Bytes Zeros(size_t n) { return Bytes(n, 0); }

TEST(ConvData, PacksByteExactAndRemovesItsTemporaryFile) {
  struct Case {
    const char* name;
    Bytes source;
    Bytes packed;
  };
  const std::vector<Case> cases = {
      {"empty", {}, {0x01, 0, 0, 0, 0xFF}},
      {"inner run", {0x41, 0, 0, 0x42}, {0x05, 0, 0, 0, 0x41, 0x00, 0x02, 0x42, 0xFF}},
      {"trailing zero", {0x41, 0}, {0x03, 0, 0, 0, 0x41, 0x00, 0x01, 0xFF}},
      {"255 zeros", Zeros(255), {0x00, 0x01, 0, 0, 0x00, 0xFF, 0xFF}},
      {"256 zeros", Zeros(256), {0x01, 0x01, 0, 0, 0x00, 0xFF, 0x00, 0x01, 0xFF}},
  };
  TempDir dir;
  ScopedChdir cd(dir.path());
  for (const auto& c : cases) {
    WriteFile(dir / "a.evt", c.source);
    ASSERT_EQ(velkConvData("a.evt", "a.evd"), 1) << c.name;
    EXPECT_EQ(ReadFile(dir / "a.evd"), c.packed) << c.name;
    EXPECT_FALSE(FileExists(dir / "convtemp.dat_")) << c.name;
    EXPECT_FALSE(FileExists(dir / "a.evd.part")) << c.name;
  }
}

TEST(ConvData, PackedEventFileDecodesToTheSourceAndEndByte) {
  velktest::EventFileBuilder ev(1, 2, 3);
  ev.Set(1, velktest::ScriptEvent({{6, {100, 5, 0, 0}}, {8, {}}}));
  ev.Set(3, velktest::CharacterEvent({.x = 100, .y = 50, .action = 3, .scriptEvent = 1}));
  TempDir dir;
  ScopedChdir cd(dir.path());
  WriteFile(dir / "s.evt", ev.Evt());
  ASSERT_EQ(velkConvData((dir / "s.evt").c_str(), (dir / "s.evd").c_str()), 1);
  const Bytes packed = ReadFile(dir / "s.evd");
  EXPECT_EQ(packed, ev.Evd());
  formats::EventFile decoded;
  ASSERT_EQ(formats::ParsePackedEventFile(packed, decoded), formats::EventFileError::kNone);
  EXPECT_EQ(formats::SerializeEventFile(decoded), ev.Evt());
}

TEST(ConvData, Failures) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  WriteFile(dir / "a.evt", Bytes{1, 2, 3});
  EXPECT_EQ(velkConvData("missing.evt", "a.evd"), 0);
  EXPECT_FALSE(FileExists(dir / "convtemp.dat_"));
  // Target cannot be created: 0, and the temporary file stays behind.
  EXPECT_EQ(velkConvData("a.evt", "no/such/folder/a.evd"), 0);
  EXPECT_TRUE(FileExists(dir / "convtemp.dat_"));
  // Source and target the same file: refused, the source kept.
  EXPECT_EQ(velkConvData("a.evt", "./a.evt"), 0);
  EXPECT_EQ(ReadFile(dir / "a.evt"), (Bytes{1, 2, 3}));
  // The temporary file cannot be created (a folder holds its name).
  std::remove("convtemp.dat_");
  WriteFile(dir / "convtemp.dat_/x", Bytes{});
  EXPECT_EQ(velkConvData("a.evt", "a.evd"), 0);
  EXPECT_FALSE(FileExists(dir / "a.evd"));
}

// The caller names the file that was not written and why: a 0 leaves the
// system's reason in errno.
TEST(ConvData, AFailureLeavesItsReasonInErrno) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  WriteFile(dir / "a.evt", Bytes{1, 0, 0, 2});
  WriteFile(dir / "old.evd", Bytes{'o', 'l', 'd'});
  std::filesystem::create_directories(dir / "dir.evd");
  struct Case {
    const char* name;
    const char* source;
    const char* target;
    int err;
  };
  const Case cases[] = {
      {"missing source", "missing.evt", "old.evd", ENOENT},
      {"missing folder", "a.evt", "no/such/a.evd", ENOENT},
      {"a folder where the target goes", "a.evt", "dir.evd", EISDIR},
  };
  for (const Case& c : cases) {
    errno = 0;
    EXPECT_EQ(velkConvData(c.source, c.target), 0) << c.name;
    EXPECT_EQ(errno, c.err) << c.name;
  }
  EXPECT_EQ(ReadFile(dir / "old.evd"), (Bytes{'o', 'l', 'd'}));
  errno = EINTR;
  EXPECT_EQ(velkConvData("a.evt", "old.evd"), 1);
  EXPECT_EQ(errno, 0);
}

// "convtemp.dat_" is written in place in the current folder: a link of that
// name, put there by anyone, is replaced instead of written through.
TEST(ConvData, ALinkedTemporaryIsReplacedNotFollowed) {
  TempDir dir, outside;
  ScopedChdir cd(dir.path());
  velktest::EventFileBuilder ev(1, 2, 3);
  WriteFile(dir / "s.evt", ev.Evt());
  WriteFile(dir / "keep.txt", std::string("the author's"));
  WriteFile(outside / "victim", std::string("outside the game"));
  struct Case {
    const char* name;
    std::string to;
  };
  const Case cases[] = {
      {"to a file outside", outside / "victim"},
      {"to a file of the game", dir / "keep.txt"},
      {"to the source itself", dir / "s.evt"},
      {"dangling, outside", outside / "never-made"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(::symlink(c.to.c_str(), "convtemp.dat_"), 0) << c.name;
    EXPECT_EQ(velkConvData("s.evt", "s.evd"), 1) << c.name;
    EXPECT_EQ(ReadFile(dir / "s.evd"), ev.Evd()) << c.name;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir / "convtemp.dat_"))) << c.name;
    EXPECT_EQ(ReadFile(outside / "victim"), Bytes(std::string_view("outside the game").begin(),
                                                  std::string_view("outside the game").end()))
        << c.name;
    EXPECT_EQ(ReadFile(dir / "keep.txt"), Bytes(std::string_view("the author's").begin(),
                                                 std::string_view("the author's").end()))
        << c.name;
    EXPECT_EQ(ReadFile(dir / "s.evt"), ev.Evt()) << c.name;
    EXPECT_FALSE(FileExists(outside / "never-made")) << c.name;
  }
}

// Whatever holds the temporary's name is removed, never written through: a
// second name of the author's notes, or of the very source being packed.
TEST(ConvData, AHardLinkedTemporaryLeavesTheOtherNameAlone) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  velktest::EventFileBuilder ev(1, 2, 3);
  ev.Set(1, velktest::ScriptEvent({{6, {100, 5, 0, 0}}}));
  WriteFile(dir / "s.evt", ev.Evt());
  const Bytes notes(6116, 'n');
  WriteFile(dir / "notes.txt", notes);
  for (const char* other : {"notes.txt", "s.evt"}) {
    ASSERT_EQ(::link(other, kConvTempName), 0) << other;
    EXPECT_EQ(velkConvData("s.evt", "s.evd"), 1) << other;
    EXPECT_EQ(ReadFile(dir / "notes.txt"), notes) << other;
    EXPECT_EQ(ReadFile(dir / "s.evt"), ev.Evt()) << other;
    EXPECT_EQ(ReadFile(dir / "s.evd"), ev.Evd()) << other;
    EXPECT_FALSE(FileExists(dir / kConvTempName)) << other;
  }
}

// A pipe of the temporary's name is removed, not opened: opening it to write
// would wait for a reader for good.
TEST(ConvData, APipeOfTheTemporaryNameDoesNotBlock) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  velktest::EventFileBuilder ev(1, 2, 3);
  WriteFile(dir / "s.evt", ev.Evt());
  ASSERT_EQ(::mkfifo(kConvTempName, 0600), 0);
  auto packing = std::async(std::launch::async, [] { return velkConvData("s.evt", "s.evd"); });
  // A guard, not a timing: a call stuck in open() is freed by opening the
  // pipe's other end.
  if (packing.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "velkConvData waited on the pipe";
    const int reader = ::open((dir / kConvTempName).c_str(), O_RDONLY | O_NONBLOCK);
    packing.wait();
    if (reader >= 0) ::close(reader);
  }
  EXPECT_EQ(packing.get(), 1);
  EXPECT_EQ(ReadFile(dir / "s.evd"), ev.Evd());
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir / kConvTempName)));
}

// Packs `source` to `target` `times` times; returns how often the target was
// then anything but `expect` (a wrong packed file, reported as success or
// not) or a success left no target.
int PackRepeatedly(const std::string& source, const std::string& target, const Bytes& expect, int times) {
  int wrong = 0;
  for (int k = 0; k < times; ++k) {
    const int32_t made = velkConvData(source.c_str(), target.c_str());
    if (!FileExists(target)) {
      wrong += made == 1;
      continue;
    }
    if (ReadFile(target) != expect) ++wrong;
  }
  return wrong;
}

VELK_GCC12_STRING_WARNING_OFF  // std::string below: GCC 12 false -Wrestrict
// Two editors saving scenes in one work folder pack at the same time: each
// call's packed file holds its own source, or the call fails and its old
// packed file stays. Never another call's stream under this header.
TEST(ConvData, PackingsRunningTogetherInOneFolderEachWriteTheirOwnFile) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  constexpr int kWriters = 4;
  constexpr int kTimes = 25;
  std::vector<Bytes> expect;
  for (int w = 0; w < kWriters; ++w) {
    velktest::EventFileBuilder ev(10 + w, 20, 400 + 200 * w);
    for (int id = 40; id < 400 + 200 * w; id += 3)
      ev.Set(id, velktest::CharacterEvent({.x = id + w, .y = 7 * w, .action = w + 1}));
    WriteFile(dir / ("s" + std::to_string(w) + ".evt"), ev.Evt());
    expect.push_back(ev.Evd());
  }
  const auto source = [](int w) { return "s" + std::to_string(w) + ".evt"; };
  const auto target = [](int w) { return "s" + std::to_string(w) + ".evd"; };

  // Threads of one process.
  {
    std::vector<std::future<int>> writers;
    for (int w = 0; w < kWriters; ++w)
      writers.push_back(std::async(std::launch::async, [&, w] {
        return PackRepeatedly(source(w), target(w), expect[size_t(w)], kTimes);
      }));
    for (int w = 0; w < kWriters; ++w) EXPECT_EQ(writers[size_t(w)].get(), 0) << "thread " << w;
  }
  // Processes, as two editors are.
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) ::_exit(std::min(PackRepeatedly(source(w), target(w), expect[size_t(w)], kTimes), 100));
    children.push_back(pid);
  }
  for (int w = 0; w < kWriters; ++w) {
    int status = 0;
    ASSERT_EQ(::waitpid(children[size_t(w)], &status, 0), children[size_t(w)]);
    ASSERT_TRUE(WIFEXITED(status)) << "process " << w;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "process " << w << ": wrong packed files";
  }
}

VELK_GCC12_STRING_WARNING_ON

TEST(LibraryReaders, SourcesPastTheSizeCapAreRefusedWithAMessage) {
  TempDir dir;
  ScopedChdir cd(dir.path());
  // Sparse files: they take no room on disk.
  WriteFile(dir / "huge.evt", Bytes{1, 2, 3});
  std::filesystem::resize_file(dir / "huge.evt", fileaccess::kMaxSourceFileSize + 1);
  WriteFile(dir / "huge.txt", Bytes{'a'});
  std::filesystem::resize_file(dir / "huge.txt", fileaccess::kMaxSourceFileSize + 1);
  struct Case {
    const char* what;
    int32_t (*call)(const char*, const char*);
    const char* source;
    const char* target;
  } cases[] = {
      {"pack", &velkConvData, "huge.evt", "huge.evd"},
      {"text copy", &velkSP_TXTCopy, "huge.txt", "out.txt"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.call(c.source, c.target), 0) << c.what;
    EXPECT_NE(testing::internal::GetCapturedStderr().find(c.source), std::string::npos) << c.what;
    EXPECT_FALSE(FileExists(dir / c.target)) << c.what;
  }
  EXPECT_FALSE(FileExists(dir / kConvTempName));
}

TEST(ReleaseCopies, PicturesGetTheMarkerOnlyWithTheirSignature) {
  TempDir dir;
  const Bytes png = velktest::MakePng(2, 2);
  const Bytes bmp = {'B', 'M', 7, 8};
  WriteFile(dir / "a.png", png);
  WriteFile(dir / "a.bmp", bmp);
  WriteFile(dir / "q.png", Bytes{'Q', 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
  WriteFile(dir / "five.png", Bytes{0x89, 'P', 'N', 'G', 0x0D});
  WriteFile(dir / "b.bmp", Bytes{'B'});

  EXPECT_EQ(velkSP_PNGCopy((dir / "a.png").c_str(), (dir / "out.png").c_str()), 1);
  Bytes expect = {'Q'};
  expect.insert(expect.end(), png.begin(), png.end());
  EXPECT_EQ(ReadFile(dir / "out.png"), expect);

  EXPECT_EQ(velkSP_BMPCopy((dir / "a.bmp").c_str(), (dir / "out.bmp").c_str()), 1);
  EXPECT_EQ(ReadFile(dir / "out.bmp"), (Bytes{'Q', 'B', 'M', 7, 8}));

  struct Refused {
    const char* name;
    int32_t (*fn)(const char*, const char*);
  };
  for (const Refused& r : {Refused{"q.png", velkSP_PNGCopy}, Refused{"five.png", velkSP_PNGCopy},
                           Refused{"a.bmp", velkSP_PNGCopy}, Refused{"b.bmp", velkSP_BMPCopy},
                           Refused{"a.png", velkSP_BMPCopy}}) {
    const std::string out = dir / (std::string(r.name) + ".out");
    EXPECT_EQ(r.fn((dir / r.name).c_str(), out.c_str()), 0) << r.name;
    EXPECT_TRUE(FileExists(out)) << r.name;  // the target is created first
    EXPECT_TRUE(ReadFile(out).empty()) << r.name;
  }
  EXPECT_EQ(velkSP_PNGCopy((dir / "missing.png").c_str(), (dir / "m.out").c_str()), 0);
  EXPECT_FALSE(FileExists(dir / "m.out"));
  EXPECT_EQ(velkSP_PNGCopy((dir / "a.png").c_str(), (dir / "no/folder/x").c_str()), 0);
  // Copying a picture onto itself would empty it: refused, picture kept.
  EXPECT_EQ(velkSP_PNGCopy((dir / "q.png").c_str(), (dir / "q.png").c_str()), 0);
  EXPECT_EQ(ReadFile(dir / "q.png").size(), 9u);
}

TEST(ReleaseCopies, TextsAreComplementedAndWavsRenamedQave) {
  TempDir dir;
  struct Case {
    const char* name;
    int32_t (*fn)(const char*, const char*);
    Bytes source;
    Bytes release;
  };
  Bytes wav = velktest::MakeWav(8000, 1, {1, -1});
  Bytes qave = wav;
  qave[8] = 'Q';
  const std::vector<Case> cases = {
      {"empty text", velkSP_TXTCopy, {}, {0xFF}},
      {"text", velkSP_TXTCopy, {0x00, 0xFF, 0x41}, {0xFF, 0xFF, 0x00, 0xBE}},
      {"wav", velkSP_WAVCopy, wav, qave},
      {"4-byte wav", velkSP_WAVCopy, {'R', 'I', 'F', 'F'}, {'R', 'I', 'F', 'F', 'Q'}},
      {"8-byte wav", velkSP_WAVCopy, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8, 'Q'}},
      {"9-byte wav", velkSP_WAVCopy, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 4, 5, 6, 7, 8, 'Q'}},
  };
  for (const auto& c : cases) {
    WriteFile(dir / "in", c.source);
    ASSERT_EQ(c.fn((dir / "in").c_str(), (dir / "out").c_str()), 1) << c.name;
    EXPECT_EQ(ReadFile(dir / "out"), c.release) << c.name;
  }
  EXPECT_EQ(velkSP_TXTCopy((dir / "missing").c_str(), (dir / "out").c_str()), 0);
  EXPECT_EQ(velkSP_WAVCopy((dir / "in").c_str(), (dir / "no/folder/out").c_str()), 0);
}

// A target that is another name of the source (a hard link, as a release
// folder made by linking the author's files has, or a link to it) becomes a
// new file in release form; the source keeps its bytes and its name. Only a
// target that is the source's own entry is refused.
TEST(ReleaseCopies, ASecondNameOfTheSourceBecomesANewFileTheSourceKept) {
  namespace fs = std::filesystem;
  Bytes wav = velktest::MakeWav(8000, 1, {1, -1});
  Bytes qave = wav;
  qave[8] = 'Q';
  const Bytes png = velktest::MakePng(2, 2);
  Bytes qpng = {'Q'};
  qpng.insert(qpng.end(), png.begin(), png.end());
  struct Copy {
    const char* name;
    int32_t (*fn)(const char*, const char*);
    Bytes source, release;
  };
  const Copy copies[] = {
      {"png", velkSP_PNGCopy, png, qpng},
      {"bmp", velkSP_BMPCopy, {'B', 'M', 1}, {'Q', 'B', 'M', 1}},
      {"txt", velkSP_TXTCopy, {'h', 'i'}, {0xFF, uint8_t(~'h'), uint8_t(~'i')}},
      {"wav", velkSP_WAVCopy, wav, qave},
  };
  for (const Copy& c : copies) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fs::create_directories(dir / "game");
    fs::create_directories(dir / "rel");
    const std::string source = dir / "game/f";
    WriteFile(source, c.source);
    ASSERT_EQ(::link(source.c_str(), (dir / "rel/hard").c_str()), 0);
    ASSERT_EQ(::symlink(source.c_str(), (dir / "rel/soft").c_str()), 0);
    for (const char* name : {"rel/hard", "rel/soft"}) {
      EXPECT_EQ(c.fn(source.c_str(), (dir / name).c_str()), 1) << name;
      EXPECT_EQ(ReadFile(dir / name), c.release) << name;
      EXPECT_FALSE(fs::is_symlink(dir / name)) << name;
      EXPECT_FALSE(fs::equivalent(dir / name, source)) << name;
      EXPECT_EQ(ReadFile(source), c.source) << name;
    }
    EXPECT_EQ(fs::hard_link_count(source), 1u);

    // The source's own entry, by its name or through a linked folder.
    ASSERT_EQ(::symlink((dir / "game").c_str(), (dir / "rel/linked").c_str()), 0);
    for (const char* name : {"game/f", "game/../game/f", "rel/linked/f"}) {
      EXPECT_EQ(c.fn(source.c_str(), (dir / name).c_str()), 0) << name;
      EXPECT_EQ(ReadFile(source), c.source) << name;
    }
  }
}

}  // namespace

namespace {

// Killed at any moment, every writer of the library leaves the old target or
// the new one whole, never a truncated or half-written file.
TEST(LibraryWriters, KilledMidWriteLeaveTheOldOrTheNewTarget) {
  struct Case {
    const char* name;
    int32_t (*fn)(const char*, const char*);
    std::string head;
  };
  const Case cases[] = {
      {"velkConvData", &velkConvData, "packed"},
      {"velkSP_TXTCopy", &velkSP_TXTCopy, "text"},
      {"velkSP_PNGCopy", &velkSP_PNGCopy, "\x89PNG\r\n\x1A\n"},
      {"velkSP_BMPCopy", &velkSP_BMPCopy, "BM"},
      {"velkSP_WAVCopy", &velkSP_WAVCopy, "RIFF....WAVE"},
  };
  TempDir dir;
  ScopedChdir cd(dir.path());
  for (const Case& c : cases) {
    const std::string sources[2] = {"a.src", "b.src"};
    WriteFile(dir / "a.src", c.head + std::string(200000, 'a'));
    WriteFile(dir / "b.src", c.head + std::string(150000, '\0'));
    std::string expect[2];
    for (int k = 0; k < 2; ++k) {
      ASSERT_EQ(c.fn(sources[k].c_str(), "out.dat"), 1) << c.name;
      const Bytes b = ReadFile(dir / "out.dat");
      expect[k].assign(b.begin(), b.end());
    }
    const auto report = velktest::KillDuringWrite(
        dir / "out.dat", expect, [&](int k) { c.fn(sources[k].c_str(), "out.dat"); }, 25, 5000);
    EXPECT_EQ(report.torn, 0) << c.name << ": " << report.lastTorn;
  }
}

}  // namespace
