#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>
#include <chrono>
#include <filesystem>
#include <cstring>
#include <random>
#include <thread>

#include "fileaccess/velk_file_access.h"
#include "formats/stage_info.h"
#include "host/core/files.h"
#include "host/core/gcc12_string_warning.h"
#include "tests/support/fixtures.h"
#include "tests/support/kill_during_write.h"

namespace {

using velktest::Bytes;
using velktest::ReadFile;
using velktest::TempDir;
using velktest::WriteFile;

Bytes Header(int32_t n) {
  Bytes b(4);
  formats::StoreI32(b.data(), n);
  return b;
}

Bytes Row(int32_t scene, int32_t code, std::string_view text) {
  formats::StageInfo s;
  s.scene = scene;
  s.code = code;
  s.SetText(text);
  Bytes b(136);
  s.Store(b.data());
  return b;
}

TEST(SceneRecords, HeaderAndOneRowMakeA140ByteFile) {
  TempDir dir;
  const std::string path = dir / "scene.scn";
  ASSERT_EQ(velkSaveStageInfoNum(0, path.c_str()), 1);
  ASSERT_EQ(velkSaveStageInfo(0, 10000, "Game", 4, path.c_str()), 1);
  Bytes expect = {0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x27, 0, 0, 'G', 'a', 'm', 'e'};
  expect.resize(140, 0);
  EXPECT_EQ(ReadFile(path), expect);
}

TEST(SceneRecords, ValueLengthRules) {
  TempDir dir;
  const std::string path = dir / "scene.scn";
  std::string longValue(200, 0);
  for (size_t i = 0; i < longValue.size(); ++i) longValue[i] = char('A' + i % 26);
  ASSERT_EQ(velkSaveStageInfoNum(3, path.c_str()), 1);
  EXPECT_EQ(velkSaveStageInfo(1, 100, "ignored", 0, path.c_str()), 1);             // length 0
  EXPECT_EQ(velkSaveStageInfo(1, 100, longValue.c_str(), -1, path.c_str()), 1);    // -1: 128 bytes
  EXPECT_EQ(velkSaveStageInfo(1, 100, longValue.c_str(), 200, path.c_str()), 1);   // above 128
  // -1 takes the 128 bytes as they are, past a zero too.
  std::string field(128, 0);
  field.replace(0, 3, "abc");
  field.replace(60, 3, "xyz");
  EXPECT_EQ(velkSaveStageInfo(1, 100, field.data(), -1, path.c_str()), 1);
  EXPECT_EQ(velkSaveStageInfo(1, 100, "abcdef", -7, path.c_str()), 1);  // other negatives: nothing
  const Bytes file = ReadFile(path);
  ASSERT_EQ(file.size(), 4u + 5 * 136u);
  auto value = [&](int row) { return Bytes(file.begin() + 4 + 136 * row + 8, file.begin() + 4 + 136 * (row + 1)); };
  EXPECT_EQ(value(0), Bytes(128, 0));
  const Bytes first128(longValue.begin(), longValue.begin() + 128);
  EXPECT_EQ(value(1), first128);
  EXPECT_EQ(value(2), first128);
  EXPECT_EQ(value(3), Bytes(field.begin(), field.end()));
  EXPECT_EQ(value(4), Bytes(128, 0));

  // Reading the 128-byte value back gives exactly those bytes, unterminated.
  uint8_t record[136 + 8];
  std::memset(record, 0xEE, sizeof record);
  EXPECT_EQ(velkGetStageInfo(1, record, path.c_str()), 1);
  EXPECT_EQ(Bytes(record + 8, record + 136), first128);
  EXPECT_EQ(record[136], 0xEE);  // nothing past the 136-byte buffer
  EXPECT_EQ(formats::StageInfo::Load(record).Text(), std::string(longValue, 0, 128));
}

VELK_GCC12_STRING_WARNING_OFF  // std::string below: GCC 12 false -Wrestrict
TEST(SceneRecords, GetStageInfoKeepsTheLastCompleteRecord) {
  TempDir dir;
  const std::string path = dir / "scene.scn";
  Bytes file = Header(5);
  for (int k = 0; k < 3; ++k) {
    const Bytes r = Row(1, 100 + k, "r" + std::to_string(k));
    file.insert(file.end(), r.begin(), r.end());
  }
  file.resize(file.size() + 60, 0x77);  // a partial fourth record
  WriteFile(path, file);

  struct Case {
    int32_t index;
    int32_t expectCode;  // 0 = buffer unchanged
  };
  for (const Case& c : {Case{5, 102}, Case{2, 102}, Case{0, 100}, Case{1, 101}, Case{-1, 0}}) {
    uint8_t record[formats::StageInfo::kSize];
    std::memset(record, 0, sizeof record);
    EXPECT_EQ(velkGetStageInfo(c.index, record, path.c_str()), 1) << c.index;
    EXPECT_EQ(formats::StageInfo::Load(record).code, c.expectCode) << c.index;
  }

  // No record at all: buffer unchanged, still 1. Missing file: 0.
  const std::string empty = dir / "empty.scn";
  WriteFile(empty, Header(0));
  uint8_t record[136];
  std::memset(record, 0x5A, sizeof record);
  EXPECT_EQ(velkGetStageInfo(0, record, empty.c_str()), 1);
  EXPECT_EQ(velkGetStageInfo(0, record, (dir / "missing.scn").c_str()), 0);
  EXPECT_EQ(Bytes(record, record + 136), Bytes(136, 0x5A));
}
VELK_GCC12_STRING_WARNING_ON

TEST(SceneRecords, GetStageInfoNumCannotTellMissingFromOneRecord) {
  TempDir dir;
  WriteFile(dir / "empty.scn", Bytes{});
  WriteFile(dir / "short.scn", Bytes{7, 0, 0});
  WriteFile(dir / "zero.scn", Header(0));
  WriteFile(dir / "seven.scn", Header(7));
  WriteFile(dir / "none.scn", Header(-1));
  EXPECT_EQ(velkGetStageInfoNum((dir / "missing.scn").c_str()), 0);
  EXPECT_EQ(velkGetStageInfoNum((dir / "empty.scn").c_str()), 0);
  EXPECT_EQ(velkGetStageInfoNum((dir / "short.scn").c_str()), 0);
  EXPECT_EQ(velkGetStageInfoNum((dir / "zero.scn").c_str()), 0);
  EXPECT_EQ(velkGetStageInfoNum((dir / "seven.scn").c_str()), 7);
  EXPECT_EQ(velkGetStageInfoNum((dir / "none.scn").c_str()), -1);
}

TEST(SceneRecords, AppendingWithoutHeaderStartsWithTheRecord) {
  TempDir dir;
  const std::string path = dir / "new.scn";
  ASSERT_EQ(velkSaveStageInfo(2, 500, ".\\a.map", 7, path.c_str()), 1);
  EXPECT_EQ(ReadFile(path), Row(2, 500, ".\\a.map"));
}

TEST(SceneRecords, FilesThatCannotBeOpenedGiveZero) {
  TempDir dir;
  const std::string noFolder = dir / "no/such/folder/scene.scn";
  EXPECT_EQ(velkSaveStageInfoNum(0, noFolder.c_str()), 0);
  EXPECT_EQ(velkSaveStageInfo(0, 0, "x", 1, noFolder.c_str()), 0);
  EXPECT_FALSE(velktest::FileExists(noFolder));
  // A failed write must not be reported as a saved file.
  if (velktest::FileExists("/dev/full")) {
    EXPECT_EQ(velkSaveStageInfoNum(0, "/dev/full"), 0);
    EXPECT_EQ(velkSaveStageInfo(0, 0, "x", 1, "/dev/full"), 0);
  }
  {
    // The header cut short on a full disk (here a size limit).
    velktest::FileSizeLimit full(2);
    EXPECT_EQ(velkSaveStageInfoNum(0, (dir / "full.scn").c_str()), 0);
  }
}

TEST(SceneRecords, WholeFileRoundTripThroughTheCallingOrder) {
  TempDir dir;
  const std::string path = dir / "scene.scn";
  velktest::GameFolder game;
  game.Settings("\x83\x65\x83\x58\x83\x67", 320, 240).Row(1, formats::kCodePackedEvents, ".\\s1.evd");
  const auto& rows = game.Rows();
  ASSERT_EQ(velkSaveStageInfoNum(int32_t(rows.size()) - 1, path.c_str()), 1);
  for (const auto& r : rows) {
    const std::string text = r.Text();
    ASSERT_EQ(velkSaveStageInfo(r.scene, r.code, text.c_str(), int32_t(text.size()), path.c_str()), 1);
  }
  EXPECT_EQ(ReadFile(path), formats::SerializeSceneFile(rows));
  const int32_t n = velkGetStageInfoNum(path.c_str());
  ASSERT_EQ(n, int32_t(rows.size()) - 1);
  for (int32_t i = 0; i <= n; ++i) {
    uint8_t record[136] = {};
    ASSERT_EQ(velkGetStageInfo(i, record, path.c_str()), 1);
    EXPECT_EQ(formats::StageInfo::Load(record), rows[size_t(i)]);
  }
}

// Appending a row replaces the file whole: killed at any moment it holds the
// rows it had, or those and whole new rows; never a part of a row.
VELK_GCC12_STRING_WARNING_OFF  // std::string below: GCC 12 false -Wrestrict
TEST(SceneRecords, KilledWhileAppendingLeavesWholeRows) {
  TempDir dir;
  const std::string path = dir / "scene.scn";
  // Enough rows that copying them takes a while, so kills land inside.
  Bytes old = Header(3000);
  const std::string value = ".\\pic\\a.png";
  const Bytes row = Row(1, 100, value);
  for (int k = 0; k < 3000; ++k) {
    const Bytes r = Row(1, 200, "r" + std::to_string(k));
    old.insert(old.end(), r.begin(), r.end());
  }
  // Kills are spread over a few times what one append takes here and now, so
  // some land inside an append and some after one also on a loaded machine.
  // One append is the middle of five timings, and the spread is capped: a
  // single flush stalled by other work on the disk must not stretch every
  // round of the test.
  std::vector<long long> times;
  for (int k = 0; k < 5; ++k) {
    WriteFile(path, old);
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(velkSaveStageInfo(1, 100, value.c_str(), int32_t(value.size()), path.c_str()), 1);
    times.push_back(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0)
                        .count());
  }
  std::sort(times.begin(), times.end());
  const long long once = times[2];
  std::mt19937 rng(7);
  std::uniform_int_distribution<long long> delay(0, std::clamp<long long>(4 * once, 4000, 100000));
  int torn = 0, grew = 0;
  for (int round = 0; round < 200; ++round) {
    WriteFile(path, old);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;) velkSaveStageInfo(1, 100, value.c_str(), int32_t(value.size()), path.c_str());
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    const Bytes now = ReadFile(path);
    bool whole = now.size() >= old.size() && (now.size() - old.size()) % row.size() == 0 &&
                 std::equal(old.begin(), old.end(), now.begin());
    for (size_t at = old.size(); whole && at < now.size(); at += row.size())
      whole = std::equal(row.begin(), row.end(), now.begin() + std::ptrdiff_t(at));
    torn += whole ? 0 : 1;
    grew += now.size() > old.size() ? 1 : 0;
  }
  EXPECT_EQ(torn, 0);
  EXPECT_GT(grew, 0);  // the kills did not all come before the first append
}
VELK_GCC12_STRING_WARNING_ON

VELK_GCC12_STRING_WARNING_OFF  // std::string below: GCC 12 false -Wrestrict
TEST(SceneRecords, AFullDiskLeavesTheFileAsItWas) {
  TempDir dir;
  const std::string path = dir / "scene.scn";
  Bytes old = Header(1);
  for (int k = 0; k < 2; ++k) {
    const Bytes r = Row(1, 100 + k, "r" + std::to_string(k));
    old.insert(old.end(), r.begin(), r.end());
  }
  WriteFile(path, old);
  {
    // Room for a dozen bytes of the new row, not for all of it.
    velktest::FileSizeLimit full(old.size() + 12);
    EXPECT_EQ(velkSaveStageInfo(1, 300, ".\\bgm.ogg", 9, path.c_str()), 0);
  }
  EXPECT_EQ(ReadFile(path), old);
  // and no temporary beside it
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}
VELK_GCC12_STRING_WARNING_ON

// The editor writes a whole scene file on a temporary of its own and commits
// it once: rows go onto that temporary in place, without a copy per row.
TEST(SceneRecords, RowsOnTheEditorsOwnTemporaryAreAppendedInPlace) {
  TempDir dir;
  const std::string path = dir / "scene.scn";
  WriteFile(path, Header(0));
  host::AtomicFile file(path);
  ASSERT_TRUE(file.Ready());
  ASSERT_EQ(velkSaveStageInfoNum(1, file.TempPath().c_str()), 1);
  struct stat before{}, after{};
  ASSERT_EQ(::stat(file.TempPath().c_str(), &before), 0);
  ASSERT_EQ(velkSaveStageInfo(1, 100, "a", 1, file.TempPath().c_str()), 1);
  ASSERT_EQ(velkSaveStageInfo(1, 200, "b", 1, file.TempPath().c_str()), 1);
  ASSERT_EQ(::stat(file.TempPath().c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(ReadFile(path), Header(0));  // nothing shows before the commit
  ASSERT_TRUE(file.Commit());
  Bytes expect = Header(1);
  for (const Bytes& r : {Row(1, 100, "a"), Row(1, 200, "b")}) expect.insert(expect.end(), r.begin(), r.end());
  EXPECT_EQ(ReadFile(path), expect);
}

}  // namespace
