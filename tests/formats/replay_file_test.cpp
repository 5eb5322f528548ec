/*
 * Builds replay files in memory and reads them back. The layout checked is a little-endian seed at
 * byte 0, a count at byte 4, then the entries. The second test shows that the entries returned are
 * limited by the stored count, the caller's maximum and the whole entries present.
 */
#include "formats/replay_file.h"

#include <gtest/gtest.h>

#include <vector>

#include "formats/le.h"

namespace formats {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(ReplayFile, WritesSeedCountEntriesAndReadsThemBack) {
  const std::vector<ReplayFileEntry> entries = {{1, 30}, {255, 0}};
  const Bytes file = MakeReplayFile(-7, entries);
  // Asserted rather than expected, so a short file stops the test before the loads below index
  // into it.
  ASSERT_EQ(file.size(), ReplayFileSizeFor(2));
  EXPECT_EQ(LoadLE<int32_t>(&file[0]), -7);
  EXPECT_EQ(LoadLE<int32_t>(&file[4]), 2);
  const ReplayFileContents c = ReadReplayFile(file, 100);
  EXPECT_EQ(c.seed, -7);
  EXPECT_EQ(c.entries, entries);
}

// The count is never trusted, and a short file gives what it holds.
TEST(ReplayFile, CountsAndCutFilesAreBoundedByWhatIsThere) {
  const Bytes three = MakeReplayFile(5, std::vector<ReplayFileEntry>{{1, 1}, {2, 2}, {3, 3}});
  // Copies the three-entry file and overwrites only bytes 4 to 7, so the count disagrees with the
  // entries that follow.
  auto withCount = [&](int32_t n) {
    Bytes b = three;
    StoreLE<int32_t>(&b[4], n);
    return b;
  };
  // max is the limit passed to the reader; seed says whether the optional seed must be set, which
  // takes the first four bytes.
  struct Case {
    const char* what;
    Bytes file;
    size_t max;
    bool seed;
    size_t entries;
  };
  const Case cases[] = {
      {"empty", {}, 10, false, 0},
      {"seed only", Bytes(three.begin(), three.begin() + 4), 10, true, 0},
      {"header cut", Bytes(three.begin(), three.begin() + 7), 10, true, 0},
      {"last entry cut", Bytes(three.begin(), three.end() - 1), 10, true, 2},
      {"count beyond the file", withCount(1000000), 10, true, 3},
      {"count beyond the log", three, 2, true, 2},
      {"negative count", withCount(-1), 10, true, 0},
      {"smaller count", withCount(1), 10, true, 1},
  };
  for (const Case& c : cases) {
    const ReplayFileContents got = ReadReplayFile(c.file, c.max);
    EXPECT_EQ(got.seed.has_value(), c.seed) << c.what;
    EXPECT_EQ(got.entries.size(), c.entries) << c.what;
  }
}

}  // namespace
}  // namespace formats
