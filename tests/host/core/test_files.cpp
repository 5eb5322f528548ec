#include "host/core/files.h"
#include "host/core/error_text.h"
#include "host/core/held_folder.h"
#include "host/core/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <fcntl.h>
#include <stdio.h>

#include <atomic>
#include <thread>

#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <fstream>
#include <optional>

#include "temp_folder.h"
#include "tests/support/kill_during_write.h"
#include "tests/support/odd_files.h"

namespace {

using velktest::ReadAll;
using velktest::TempFolder;

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A pid no process has: a child that has exited and been reaped.
pid_t GonePid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

TEST(AtomicWrite, ReplacesWholeKeepsModeAndLeavesNoTemporary) {
  TempFolder dir;
  const std::string file = dir / "scene.scn";
  dir.Write("scene.scn", "old contents");
  ::chmod(file.c_str(), 0640);
  std::string error;
  ASSERT_TRUE(host::WriteFileAtomic(file, std::string_view("new"), &error)) << error;
  EXPECT_EQ(ReadAll(file), "new");
  EXPECT_EQ(host::FileMode(file), 0640);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"scene.scn"});

  // A named mode wins (copies of a runtime stay executable).
  ASSERT_TRUE(host::WriteFileAtomic(dir / "velk", std::string_view("x"), nullptr, 0755));
  EXPECT_EQ(host::FileMode(dir / "velk"), 0755);
}

// The backup made before a save keeps the old bytes exactly, also once the
// file is replaced, and an older backup is replaced only as a whole.
TEST(KeepBackup, KeepsTheOldBytesThroughTheNextAtomicWrite) {
  TempFolder dir;
  const std::string file = dir / "stage1.evt", bak = dir / "stage1.evt.bak";
  dir.Write("stage1.evt", "version 2");
  dir.Write("stage1.evt.bak", "version 1");
  ::chmod(file.c_str(), 0640);
  std::string error;
  ASSERT_TRUE(host::KeepBackup(file, bak, &error)) << error;
  EXPECT_EQ(ReadAll(bak), "version 2");
  ASSERT_TRUE(host::WriteFileAtomic(file, std::string_view("version 3")));
  EXPECT_EQ(ReadAll(file), "version 3");
  EXPECT_EQ(ReadAll(bak), "version 2");
  EXPECT_EQ(host::FileMode(bak), 0640);
  EXPECT_FALSE(host::SameFile(file, bak));
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"stage1.evt", "stage1.evt.bak"}));

  // A save that fails after the backup loses nothing: both names keep the bytes.
  host::MakeFolder(dir / "sub");
  dir.Write("sub/a.evt", "only copy");
  ASSERT_TRUE(host::KeepBackup(dir / "sub/a.evt", dir / "sub/a.evt.bak"));
  ::chmod((dir / "sub").c_str(), 0500);
  const bool writable = ::access((dir / "sub").c_str(), W_OK) == 0;  // root writes anyway
  if (writable) {
    ASSERT_TRUE(host::WriteFileAtomic(dir / "sub/a.evt", std::string_view("new")));
  }
  if (!writable) {
    EXPECT_FALSE(host::WriteFileAtomic(dir / "sub/a.evt", std::string_view("new")));
  }
  ::chmod((dir / "sub").c_str(), 0700);
  EXPECT_EQ(ReadAll(dir / "sub/a.evt"), writable ? "new" : "only copy");
  EXPECT_EQ(ReadAll(dir / "sub/a.evt.bak"), "only copy");
}

TEST(KeepBackup, CopiesAFileThatHasOtherNamesAndFailsOnAMissingOne) {
  TempFolder dir;
  const std::string file = dir / "a.evt", other = dir / "linked.evt";
  dir.Write("a.evt", "shared bytes");
  ASSERT_EQ(::link(file.c_str(), other.c_str()), 0);
  ASSERT_TRUE(host::KeepBackup(file, file + ".bak"));
  EXPECT_FALSE(host::SameFile(file, file + ".bak")) << "a write through the other name must not reach it";
  { std::ofstream(other, std::ios::trunc) << "changed in place"; }
  EXPECT_EQ(ReadAll(file + ".bak"), "shared bytes");

  dir.Write("b.evt.bak", "older backup");
  std::string error;
  EXPECT_FALSE(host::KeepBackup(dir / "b.evt", dir / "b.evt.bak", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(ReadAll(dir / "b.evt.bak"), "older backup");
}

TEST(AtomicWrite, FailureKeepsTheOldFileAndSaysWhy) {
  TempFolder dir;
  dir.Write("keep.dat", "old");
  std::string error;
  // Target is a folder: the rename fails after the temporary was written.
  host::MakeFolder(dir / "sub");
  EXPECT_FALSE(host::WriteFileAtomic(dir / "sub", std::string_view("new"), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(host::IsFolder(dir / "sub"));
  // Folder that does not exist: no temporary can be made.
  error.clear();
  EXPECT_FALSE(host::WriteFileAtomic(dir / "none/keep.dat", std::string_view("new"), &error));
  EXPECT_FALSE(error.empty());
  // Read-only folder (root ignores modes, so only checked as a user).
  if (::geteuid() != 0) {
    ::chmod(dir.path().c_str(), 0555);
    EXPECT_FALSE(host::WriteFileAtomic(dir / "keep.dat", std::string_view("new"), &error));
    ::chmod(dir.path().c_str(), 0755);
  }
  EXPECT_EQ(ReadAll(dir / "keep.dat"), "old");
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"keep.dat", "sub"}));
}

TEST(AtomicWrite, SeveralCallWriterCommitsOrDiscards) {
  TempFolder dir;
  const std::string file = dir / "list.dat";
  dir.Write("list.dat", "old");
  {
    host::AtomicFile f(file);
    ASSERT_TRUE(f.Ready()) << f.Error();
    // Beside the target, named into the folder it opened.
    EXPECT_EQ(std::filesystem::path(f.TempPath()).filename().string().rfind("list.dat.tmp~", 0), 0u);
    EXPECT_EQ(host::RealPath(std::filesystem::path(f.TempPath()).parent_path()), host::RealPath(dir.path()));
    EXPECT_TRUE(host::IsOwnTemporary(f.TempPath()));
    EXPECT_FALSE(host::IsOwnTemporary(file));
    f.Write("a", 1);
    // A writer that opens the temporary by name (the data-file library).
    FILE* byName = std::fopen(f.TempPath().c_str(), "ab");
    std::fputs("bc", byName);
    std::fclose(byName);
    EXPECT_EQ(ReadAll(file), "old");  // nothing visible before the commit
  }
  EXPECT_EQ(ReadAll(file), "old");  // dropped without a commit
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"list.dat"});

  host::AtomicFile f(file);
  FILE* byName = std::fopen(f.TempPath().c_str(), "wb");
  std::fputs("new rows", byName);
  std::fclose(byName);
  ASSERT_TRUE(f.Commit()) << f.Error();
  EXPECT_EQ(ReadAll(file), "new rows");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"list.dat"});
  EXPECT_FALSE(f.Commit());  // once only
}

TEST(AtomicWrite, KilledWriterLeavesOldOrNewAndItsTemporaryIsCleared) {
  TempFolder dir;
  const std::string file = dir / "save.dat";
  // Big enough that a kill often lands inside a write.
  const std::string expect[2] = {std::string(300000, 'a'), std::string(200000, 'b')};
  dir.Write("save.dat", expect[0]);
  const auto report = velktest::KillDuringWrite(
      file, expect, [&](int k) { host::WriteFileAtomic(file, std::string_view(expect[k])); });
  EXPECT_EQ(report.torn, 0) << report.lastTorn;
  EXPECT_GT(report.kills, 20);
  // The killed children's temporaries are leftovers of processes now gone.
  host::RemoveLeftoverTemps(dir.path());
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"save.dat"});
}

TEST(LeftoverTemps, RemovesOnlyOurWritersTemporariesOfGoneProcesses) {
  TempFolder dir;
  const std::string gone = std::to_string(GonePid());
  const std::string live = std::to_string(::getppid());
  dir.Write("a.dat", "x");
  dir.Write("a.dat.tmp~" + gone + "-Ab12Cd", "dead writer");
  dir.Write("a.dat.tmp~" + live + "-Ab12Cd", "running writer");
  dir.Write("pic/c.png.tmp~" + gone + "-zzzzzz", "deeper");
  // Names close to ours that our writer never makes.
  const std::vector<std::string> lookAlikes = {
      "a.dat.tmp~" + gone + "-Ab12C",  "a.dat.tmp~" + gone + "-Ab12Cd!", "a.dat.tmp~" + gone,
      "a.dat.tmp~x" + gone + "-Ab12Cd", "a.dat.tmp~Xy98Zq",             "a.dat.tmp~0-Ab12Cd",
  };
  for (const std::string& name : lookAlikes) dir.Write(name, "someone's");
  EXPECT_FALSE(host::IsOwnTemporary(dir / ("a.dat.tmp~" + gone + "-Ab12Cd")));
  EXPECT_EQ(host::RemoveLeftoverTemps(dir.path()), 1);
  std::vector<std::string> kept = lookAlikes;
  kept.insert(kept.end(), {"a.dat", "a.dat.tmp~" + live + "-Ab12Cd", "pic"});
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(Names(dir.path()), kept);
  EXPECT_EQ(host::RemoveLeftoverTemps(dir.path(), 1), 1);
  EXPECT_TRUE(Names(dir / "pic").empty());
}

TEST(LeftoverTemps, AnAuthorsFilesThatLookLikeTemporariesSurviveASave) {
  TempFolder dir;
  // Each beside the file its name starts with, and long untouched.
  const std::vector<std::string> authors = {"notes",     "notes.tmp",       "level", "level.tmpABC123",
                                            "music.ogg", "music.ogg.tmp",   "a.dat", "a.dat.tmp"};
  for (const std::string& name : authors) dir.Write(name, "the author's " + name);
  const time_t old = std::time(nullptr) - 24 * 3600;
  for (const std::string& name : authors) {
    utimbuf t{old, old};
    ::utime((dir / name).c_str(), &t);
  }
  // The first save into a folder sweeps it.
  ASSERT_TRUE(host::WriteFileAtomic(dir / "save1.dat", std::string_view("game")));
  for (const std::string& name : authors) EXPECT_EQ(ReadAll(dir / name), "the author's " + name) << name;
}

TEST(CappedRead, WholeFileUnderTheCapHeadOfAnyFile) {
  TempFolder dir;
  dir.Write("f", "0123456789");
  std::vector<uint8_t> out;
  std::string error;
  ASSERT_TRUE(host::ReadFileCapped(dir / "f", out, 10, &error)) << error;
  EXPECT_EQ(std::string(out.begin(), out.end()), "0123456789");
  EXPECT_FALSE(host::ReadFileCapped(dir / "f", out, 9, &error));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(error.empty());
  ASSERT_TRUE(host::ReadFileHead(dir / "f", out, 4));
  EXPECT_EQ(std::string(out.begin(), out.end()), "0123");
  ASSERT_TRUE(host::ReadFileHead(dir / "f", out, 100));
  EXPECT_EQ(out.size(), 10u);
  EXPECT_FALSE(host::ReadFileCapped(dir / "missing", out, 100));
  EXPECT_FALSE(host::ReadFileCapped(dir.path(), out, 100));  // a folder
  // A pipe is no file: refused at once, never waited on.
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  EXPECT_FALSE(host::ReadFileCapped(dir / "pipe", out, 100, &error));
  EXPECT_EQ(error, host::kReasonNotRegularFile);  // the reason says what it is not
  EXPECT_FALSE(host::ReadFileHead(dir / "pipe", out, 100));
}

TEST(PieceReads, ReaderAppendAndInPlaceWrites) {
  TempFolder dir;
  dir.Write("f", "0123456789");
  {
    const host::FileReader r(dir / "f");
    ASSERT_TRUE(r.Ready());
    EXPECT_EQ(r.Size(), 10u);
    char buf[4] = {};
    ASSERT_TRUE(r.ReadAt(6, buf, 4));
    EXPECT_EQ(std::string(buf, 4), "6789");
    EXPECT_FALSE(r.ReadAt(7, buf, 4));  // runs past the end
    EXPECT_TRUE(r.ReadAt(10, buf, 0));
  }
  EXPECT_FALSE(host::FileReader(dir / "missing").Ready());
  EXPECT_TRUE(host::CanOpenForReading(dir / "f"));
  EXPECT_FALSE(host::CanOpenForReading(dir / "missing"));
  EXPECT_EQ(host::FileSize(dir / "f"), 10);
  EXPECT_EQ(host::FileSize(dir / "missing"), -1);

  // A log grows at its end and is made when missing.
  ASSERT_TRUE(host::AppendToFile(dir / "log", "a\r\n"));
  ASSERT_TRUE(host::AppendToFile(dir / "log", "b\r\n"));
  EXPECT_EQ(ReadAll(dir / "log"), "a\r\nb\r\n");
  // An in-place write truncates first.
  const uint8_t two[2] = {'x', 'y'};
  ASSERT_TRUE(host::WriteFileInPlace(dir / "f", two));
  EXPECT_EQ(ReadAll(dir / "f"), "xy");
  std::string error;
  EXPECT_FALSE(host::AppendToFile(dir / "none/log", "x", &error));
  EXPECT_FALSE(error.empty());
  {
    // A write that fails midway is seen (a full disk, here a size limit).
    velktest::FileSizeLimit full(1);
    error.clear();
    EXPECT_FALSE(host::WriteFileInPlace(dir / "f", two, &error));
    EXPECT_FALSE(error.empty());
  }

  int err = 0;
  EXPECT_EQ(host::FilesInFolder(dir.path(), &err), (std::vector<std::string>{"f", "log"}));
  EXPECT_EQ(err, 0);
  EXPECT_TRUE(host::FilesInFolder(dir / "none", &err).empty());
  EXPECT_EQ(err, ENOENT);
}

// A name anyone can make into a pipe, a device, a socket or a folder: every
// read and write refuses it at once and leaves it as it was. Only a link is
// different for a writer: it is replaced by a file, never opened.
TEST(OddFiles, ReadsAndWritesRefuseWhatIsNoFileAtOnce) {
  using velktest::Odd;
  struct Op {
    const char* name;
    bool writes;
    std::function<bool(const TempFolder&, const std::string&)> run;
  };
  const Op ops[] = {
      {"capped read", false,
       [](const TempFolder&, const std::string& at) {
         std::vector<uint8_t> out;
         return host::ReadFileCapped(at, out, 100);
       }},
      {"head read", false,
       [](const TempFolder&, const std::string& at) {
         std::vector<uint8_t> out;
         return host::ReadFileHead(at, out, 4);
       }},
      {"piece reader", false, [](const TempFolder&, const std::string& at) { return host::FileReader(at).Ready(); }},
      {"backup of it", false,
       [](const TempFolder& dir, const std::string& at) { return host::KeepBackup(at, dir / "kept.bak"); }},
      {"in-place write", true,
       [](const TempFolder&, const std::string& at) {
         const uint8_t bytes[3] = {'n', 'e', 'w'};
         return host::WriteFileInPlace(at, bytes);
       }},
      {"append", true, [](const TempFolder&, const std::string& at) { return host::AppendToFile(at, "new"); }},
      {"whole-file replace", true,
       [](const TempFolder&, const std::string& at) { return host::WriteFileAtomic(at, std::string_view("new")); }},
      {"backup onto it", true,
       [](const TempFolder& dir, const std::string& at) { return host::KeepBackup(dir / "source", at); }},
  };
  const Odd kinds[] = {Odd::kPipe, Odd::kHeldPipe, Odd::kDevice, Odd::kSocket, Odd::kFolder, Odd::kLinkToPipe};
  for (const Op& op : ops) {
    for (const Odd kind : kinds) {
      const std::string what = std::string(op.name) + " on " + velktest::OddName(kind);
      TempFolder dir;
      dir.Write("source", "new");
      const std::string at = dir / "odd";
      velktest::OddFile odd;
      if (!odd.MakeForCase(kind, at, what)) continue;
      bool waited = false;
      const bool ok = velktest::ReturnsAtOnce<bool>([&] { return op.run(dir, at); }, odd.Pipe(), &waited);
      EXPECT_FALSE(waited) << what << ": waited on the pipe";
      const bool replaced = op.writes && kind == Odd::kLinkToPipe;
      EXPECT_EQ(ok, replaced) << what;
      EXPECT_TRUE(odd.LeftAlone()) << what;
      if (replaced) {
        EXPECT_FALSE(host::IsLink(at)) << what;
        EXPECT_EQ(ReadAll(at), "new") << what;
      }
      EXPECT_FALSE(std::filesystem::exists(dir / "kept.bak")) << what;
    }
  }
}

// The target is checked when the new file is put in place: what took its
// name while the file was being written is left alone and the commit fails.
TEST(OddFiles, AWholeFileReplaceLeavesWhatTookTheNameMeanwhile) {
  using velktest::Odd;
  for (const Odd kind : {Odd::kPipe, Odd::kDevice, Odd::kSocket, Odd::kFolder}) {
    TempFolder dir;
    const std::string at = dir / "scene.scn";
    host::AtomicFile file(at);
    ASSERT_TRUE(file.Ready()) << velktest::OddName(kind);
    ASSERT_TRUE(file.Write("new", 3));
    velktest::OddFile odd;
    if (!odd.MakeForCase(kind, at, velktest::OddName(kind))) continue;
    EXPECT_FALSE(file.Commit()) << velktest::OddName(kind);
    EXPECT_NE(file.ErrorNumber(), 0) << velktest::OddName(kind);
    EXPECT_TRUE(odd.LeftAlone()) << velktest::OddName(kind);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"scene.scn"}) << velktest::OddName(kind);
  }
}

// A pipe that another process keeps swapping onto the name while files
// replace it: no replace ever takes its place (it would be gone for good),
// whether it held the name at the last look or took it just after.
TEST(OddFiles, APipeSwappedOntoTheNameAtTheLastInstantIsNeverReplaced) {
  TempFolder dir;
  const std::string at = dir / "stage.dat", pipe = dir / "pipe";
  ASSERT_TRUE(host::WriteFileAtomic(at, std::string_view("first")));
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const int watch = ::open(pipe.c_str(), O_PATH | O_CLOEXEC);  // sees its names, never opens it
  ASSERT_GE(watch, 0);
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    while (!stop) ::renameat2(AT_FDCWD, pipe.c_str(), AT_FDCWD, at.c_str(), RENAME_EXCHANGE);
  });
  int written = 0, refused = 0;
  // On a loaded machine the pipe can hold the name at each of the first
  // 2,000 tries: go on until one write has gone through.
  for (int k = 0; k < 2000 || (written == 0 && k < 200000); ++k) {
    std::string error;
    if (host::WriteFileAtomic(at, std::string_view("new"), &error)) {
      ++written;
    } else {
      ++refused;
      EXPECT_EQ(error, host::ErrorText(EEXIST));
    }
  }
  stop = true;
  swapper.join();
  struct stat st{};
  ASSERT_EQ(::fstat(watch, &st), 0);
  EXPECT_EQ(st.st_nlink, 1u) << written << " written, " << refused << " refused";
  ::close(watch);
  EXPECT_GT(written, 0);
}

// What takes the name after the last look is swapped out by the replace and
// put back; where that swap back fails, it is moved back over the new file
// (nothing of ours stays), and where that fails too the write says what
// stands where. Forced through the test hook: no race is needed.
TEST(OddFiles, WhatTookTheNameIsPutBackOrTheFailureSaysWhereItIs) {
  if (::renameat2(AT_FDCWD, "", AT_FDCWD, "", RENAME_EXCHANGE) == 0 || errno != ENOENT)
    GTEST_SKIP() << "names cannot be swapped here: the last look comes just before the rename";
  struct Plant : host::LastInstantHook {
    std::string at;
    bool folder = false;
    void BeforeSwap() override {
      ::unlink(at.c_str());
      if (folder) {
        ::mkdir(at.c_str(), 0700);
        std::ofstream(at + "/inside.txt") << "the folder's own";
      } else {
        ::mkfifo(at.c_str(), 0600);
      }
    }
  };
  struct Case {
    bool folder;
    int failures;  // put-back steps that fail
  };
  for (const Case c : {Case{false, 1}, Case{true, 1}, Case{false, 2}, Case{true, 2}}) {
    SCOPED_TRACE(std::string(c.folder ? "folder" : "pipe") + ", failures " + std::to_string(c.failures));
    TempFolder dir;
    Plant plant;
    plant.at = dir / "stage.dat";
    plant.folder = c.folder;
    dir.Write("stage.dat", "old");
    host::SetLastInstantForTests(&plant, c.failures, EIO);
    std::string error;
    const bool written = host::WriteFileAtomic(plant.at, std::string_view("new"), &error);
    host::SetLastInstantForTests(nullptr);
    EXPECT_FALSE(written);
    const auto names = Names(dir.path());
    if (c.failures == 1) {
      EXPECT_EQ(error, host::ErrorText(c.folder ? EISDIR : EEXIST));
      EXPECT_EQ(names, std::vector<std::string>{"stage.dat"});
      EXPECT_EQ(c.folder ? ReadAll(plant.at + "/inside.txt") : std::string(),
                c.folder ? "the folder's own" : "");
      EXPECT_TRUE(c.folder ? std::filesystem::is_directory(plant.at) : std::filesystem::is_fifo(plant.at));
    } else {
      // The new file holds the name; what took it lies under the
      // temporary's name, which the reason gives.
      ASSERT_EQ(names.size(), 2u);
      EXPECT_EQ(ReadAll(plant.at), "new");
      const std::string aside = names[0] == "stage.dat" ? names[1] : names[0];
      EXPECT_TRUE(c.folder ? std::filesystem::is_directory(dir / aside) : std::filesystem::is_fifo(dir / aside));
      EXPECT_NE(error.find(aside), std::string::npos) << error;
      EXPECT_NE(error.find(host::ErrorText(EIO)), std::string::npos) << error;
      EXPECT_NE(error.find("いまその名前には新しく書いたファイルがあり"), std::string::npos) << error;
    }
  }
}

// A fixed-name temporary is always a new plain file of its own, whatever
// holds the name; a pipe there is removed, never opened (an open would wait
// for a reader for good).
TEST(FixedNameTemp, WhateverHoldsTheNameIsRemovedNeverOpened) {
  TempFolder dir;
  dir.Write("notes.txt", "the author's notes");
  struct Case {
    const char* name;
    std::function<void(const std::string&)> put;  // puts something at the name
  };
  const Case cases[] = {
      {"nothing", [](const std::string&) {}},
      {"an old file", [&](const std::string&) { dir.Write("convtemp.dat_", "old bytes, longer than the new"); }},
      {"a second name of the notes",
       [&](const std::string& at) { ASSERT_EQ(::link((dir / "notes.txt").c_str(), at.c_str()), 0); }},
      {"a link to the notes",
       [&](const std::string& at) { ASSERT_EQ(::symlink((dir / "notes.txt").c_str(), at.c_str()), 0); }},
      {"a dangling link",
       [&](const std::string& at) { ASSERT_EQ(::symlink((dir / "never-made").c_str(), at.c_str()), 0); }},
      {"a pipe", [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
  };
  const std::string at = dir / "convtemp.dat_";
  const uint8_t bytes[3] = {'n', 'e', 'w'};
  for (const Case& c : cases) {
    c.put(at);
    // A guard, not a timing: a writer stuck in open() on the pipe is freed by
    // opening its other end.
    auto made = std::async(std::launch::async, [&] {
      auto temp = std::make_unique<host::FixedNameTemp>(at);
      EXPECT_TRUE(temp->Ready()) << c.name << ": " << std::strerror(temp->ErrorNumber());
      EXPECT_TRUE(temp->Write(bytes)) << c.name;
      return temp;
    });
    if (made.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      ADD_FAILURE() << c.name << ": the open waited";
      const int reader = ::open(at.c_str(), O_RDONLY | O_NONBLOCK);
      made.wait();
      if (reader >= 0) ::close(reader);
    }
    auto temp = made.get();
    struct stat st{};
    ASSERT_EQ(::lstat(at.c_str(), &st), 0) << c.name;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << c.name;
    EXPECT_EQ(st.st_nlink, 1u) << c.name;
    std::vector<uint8_t> back;
    EXPECT_TRUE(temp->ReadBack(back, 100)) << c.name;
    EXPECT_EQ(std::string(back.begin(), back.end()), "new") << c.name;
    EXPECT_EQ(ReadAll(at), "new") << c.name;
    EXPECT_EQ(ReadAll(dir / "notes.txt"), "the author's notes") << c.name;
    EXPECT_FALSE(std::filesystem::exists(dir / "never-made")) << c.name;
    temp->Remove();
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(at))) << c.name;
  }

  // A folder of that name is not removed: the temporary cannot be made.
  std::filesystem::create_directories(at);
  host::FixedNameTemp blocked(at);
  EXPECT_FALSE(blocked.Ready());
  EXPECT_EQ(blocked.ErrorNumber(), EISDIR);
  EXPECT_FALSE(blocked.Write(bytes));
  EXPECT_TRUE(std::filesystem::is_directory(at));
}

// Two writers of one name: each reads back its own bytes, and the first one's
// Remove leaves the name to the second.
TEST(FixedNameTemp, EachWriterReadsBackItsOwnBytes) {
  TempFolder dir;
  const std::string at = dir / "convtemp.dat_";
  const std::string one(70000, '1'), two(50000, '2');
  host::FixedNameTemp first(at);
  ASSERT_TRUE(first.Write(std::span(reinterpret_cast<const uint8_t*>(one.data()), one.size())));
  host::FixedNameTemp second(at);
  ASSERT_TRUE(second.Write(std::span(reinterpret_cast<const uint8_t*>(two.data()), two.size())));
  std::vector<uint8_t> back;
  ASSERT_TRUE(first.ReadBack(back, one.size()));
  EXPECT_TRUE(std::string(back.begin(), back.end()) == one);
  EXPECT_FALSE(first.ReadBack(back, one.size() - 1));  // over the cap
  first.Remove();
  EXPECT_EQ(ReadAll(at), two);
  ASSERT_TRUE(second.ReadBack(back, two.size()));
  EXPECT_TRUE(std::string(back.begin(), back.end()) == two);
  second.Remove();
  EXPECT_FALSE(std::filesystem::exists(at));
}

TEST(StoredPath, StaysInsideItsFolder) {
  struct Case {
    std::string stored;
    bool inside;
  };
  const Case cases[] = {
      {"save1.dat", true},
      {".\\save\\slot1.dat", true},
      {"a\\..b\\c", true},
      {"..", false},
      {"save\\..\\..\\x", false},
      {"save/../x", false},
      {"\\etc\\passwd", false},
      {"/etc/passwd", false},
      {"C:\\x.dat", false},
      {"c:x.dat", false},
      {"", false},
      // 0x5C as a trail byte ("表") does not split: no ".." component here.
      {"\x95\x5C..\\a", true},
      // but a real separator after a double-byte character does.
      {"\x82\xA0\\..\\..\\a", false},
      // '/' cannot trail a lead byte: the lone lead byte is a name of its own,
      // as the conversion to a file name takes it, and ".." follows it.
      {"\x81/..\\a", false},
      {"\x81/../evil8.dat", false},
  };
  for (const Case& c : cases) EXPECT_EQ(host::StoredPathStaysInside(c.stored), c.inside) << c.stored;
}

// A game folder holding links: one to a folder outside, one to a folder
// inside, one save that is itself a link to a file outside.
class GameWritePath : public ::testing::Test {
 protected:
  void SetUp() override {
    game_ = dir_ / "game";
    outside_ = dir_ / "outside";
    dir_.Write("game/save/keep.dat", "x");
    dir_.Write("outside/victim.dat", "not the game's");
    dir_.Write("outside/deeper/keep", "x");
    Link(outside_, game_ + "/out");
    Link(outside_ + "/deeper", game_ + "/save/far");
    Link(game_ + "/save", game_ + "/in");
    Link(outside_ + "/victim.dat", game_ + "/link.dat");
    // The name a lone lead byte converts to, leading out of the game.
    Link(outside_ + "/deeper", game_ + "/\xEF\xBF\xBD");
  }
  static void Link(const std::string& to, const std::string& at) { ASSERT_EQ(::symlink(to.c_str(), at.c_str()), 0) << at; }
  TempFolder dir_;
  std::string game_, outside_;
};

TEST_F(GameWritePath, ASaveThatIsALinkIsReplacedNotFollowed) {
  const host::HeldPlace place = host::PlaceBeneath(game_, "link.dat");
  ASSERT_TRUE(place.Ready());
  ASSERT_TRUE(host::WriteFileAtomic(place.Path(), std::string_view("saved")));
  EXPECT_EQ(ReadAll(game_ + "/link.dat"), "saved");
  EXPECT_EQ(ReadAll(outside_ + "/victim.dat"), "not the game's");
  EXPECT_TRUE(host::IsRegularFile(game_ + "/link.dat"));
}

TEST_F(GameWritePath, InPlaceWritesReplaceALinkInsteadOfWritingThroughIt) {
  const uint8_t bytes[3] = {'n', 'e', 'w'};
  struct Case {
    const char* name;
    std::string linkTo;  // where the link at the written name points
    bool append;
  };
  const Case cases[] = {
      {"in place, to a file outside", outside_ + "/victim.dat", false},
      {"appended, to a file outside", outside_ + "/victim.dat", true},
      {"in place, to the game's own file", game_ + "/save/keep.dat", false},
      {"appended, dangling", outside_ + "/never-made", true},
      {"in place, dangling", outside_ + "/never-made", false},
  };
  for (const Case& c : cases) {
    const std::string at = game_ + "/written";
    std::filesystem::remove(at);
    Link(c.linkTo, at);
    std::string error;
    const bool ok = c.append ? host::AppendToFile(at, "new", &error) : host::WriteFileInPlace(at, bytes, &error);
    EXPECT_TRUE(ok) << c.name << ": " << error;
    EXPECT_FALSE(host::IsLink(at)) << c.name;
    EXPECT_EQ(ReadAll(at), "new") << c.name;
    EXPECT_EQ(ReadAll(outside_ + "/victim.dat"), "not the game's") << c.name;
    EXPECT_EQ(ReadAll(game_ + "/save/keep.dat"), "x") << c.name;
    EXPECT_FALSE(std::filesystem::exists(outside_ + "/never-made")) << c.name;
  }
}

TEST(Folders, MakeRemoveAndQuery) {
  TempFolder dir;
  EXPECT_TRUE(host::MakeFolder(dir / "a"));
  EXPECT_TRUE(host::MakeFolder(dir / "a"));  // already there
  dir.Write("f", "x");
  std::string error;
  EXPECT_FALSE(host::MakeFolder(dir / "f", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(host::IsFolder(dir / "a"));
  EXPECT_FALSE(host::IsRegularFile(dir / "a"));
  EXPECT_TRUE(host::SameFile(dir / "f", dir.path() + "a/../f"));
  EXPECT_FALSE(host::SameFile(dir / "f", dir / "a"));
  EXPECT_TRUE(host::RemoveFolder(dir / "a"));
  EXPECT_FALSE(host::IsFolder(dir / "a"));
  EXPECT_TRUE(host::RemoveFile(dir / "f"));
  EXPECT_TRUE(host::RemoveFile(dir / "f"));
  EXPECT_GT(host::FreeDiskBytes(dir.path()), 0u);
  EXPECT_GT(host::FreeMemoryBytes(), 0u);
}

// Sets environment variables for one scope (null removes one).
class ScopedEnv {
 public:
  ScopedEnv(std::initializer_list<std::pair<const char*, const char*>> vars) {
    for (const auto& [name, value] : vars) {
      const char* old = std::getenv(name);
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      if (value)
        ::setenv(name, value, 1);
      else
        ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(Folders, UserCacheFolderFollowsTheBaseDirectoryConvention) {
  TempFolder dir;
  const std::string home = dir / "home", xdg = dir / "xdg";
  ::mkdir(home.c_str(), 0755);
  {
    // The variable's folder is made when missing, private to the user.
    ScopedEnv env({{"HOME", home.c_str()}, {"XDG_CACHE_HOME", xdg.c_str()}});
    EXPECT_EQ(host::UserCacheFolder("velk"), xdg + "/velk");
    struct stat st{};
    ASSERT_EQ(::stat((xdg + "/velk").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  {
    // A relative value counts as unset.
    ScopedEnv env({{"HOME", home.c_str()}, {"XDG_CACHE_HOME", "relative/cache"}});
    EXPECT_EQ(host::UserCacheFolder("velk"), home + "/.cache/velk");
    EXPECT_TRUE(host::IsFolder(home + "/.cache/velk"));
  }
  {
    ScopedEnv env({{"HOME", nullptr}, {"XDG_CACHE_HOME", nullptr}});
    EXPECT_EQ(host::UserCacheFolder("velk"), "");
  }
  {
    // A file where the folder goes: no folder, nothing thrown.
    std::ofstream(dir / "blocked") << "x";
    ScopedEnv env({{"XDG_CACHE_HOME", (dir / "blocked").c_str()}});
    EXPECT_EQ(host::UserCacheFolder("velk"), "");
  }
}

}  // namespace
