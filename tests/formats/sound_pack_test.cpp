/*
 * Writes sound pack entries into memory and reads them back through a callback that stands in for
 * file access. Entries lie end to end, so the End() of one is the offset at which the next is
 * read, and a read at the pack's end fails. Damaged heads, sizes and names must be refused too.
 */
#include "formats/sound_pack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace formats {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Entry(const std::string& name, size_t formatBytes, size_t dataBytes) {
  Bytes e = SoundPackEntryHead(name, Bytes(formatBytes, 0x11), uint32_t(dataBytes));
  e.resize(e.size() + dataBytes, 0x22);
  return e;
}

// Reads a pack held in memory, as a file would be read.
PackReadAt Reader(const Bytes& pack) {
  // The lambda holds a reference, so the pack must outlive the reader.
  return [&pack](uint64_t offset, void* dest, size_t size) {
    // Checking the offset first keeps the unsigned subtraction from wrapping.
    if (offset > pack.size() || pack.size() - offset < size) return false;
    std::memcpy(dest, pack.data() + offset, size);
    return true;
  };
}

TEST(SoundPack, EntriesFollowOneAnother) {
  Bytes pack = Entry("A.WAV", 16, 10);
  const Bytes second = Entry("SE\\B.WAV", 18, 0);
  pack.insert(pack.end(), second.begin(), second.end());
  SoundPackEntry e;
  ASSERT_TRUE(ReadSoundPackEntry(Reader(pack), pack.size(), 0, &e));
  EXPECT_EQ(e.name, "A.WAV");
  EXPECT_EQ(e.format, Bytes(16, 0x11));
  // Four leading bytes, "A.WAV" with its zero byte, the 4-byte format size and the 16 format bytes
  // put the samples at 30; ten of them put the next entry at 40.
  EXPECT_EQ(e.dataStart, 4u + 6 + 4 + 16);
  EXPECT_EQ(e.dataBytes, 10u);
  ASSERT_TRUE(ReadSoundPackEntry(Reader(pack), pack.size(), e.End(), &e));
  EXPECT_EQ(e.name, "SE\\B.WAV");
  EXPECT_EQ(e.End(), pack.size());
  EXPECT_FALSE(ReadSoundPackEntry(Reader(pack), pack.size(), e.End(), &e));  // the end
}

TEST(SoundPack, DamagedEntriesAreRefusedBeforeAnySizeIsUsed) {
  struct Case {
    const char* what;
    Bytes pack;
  };
  Bytes longName = Entry(std::string(kMaxSoundPackName + 1, 'N'), 16, 0);
  Bytes noNul = Entry("A.WAV", 16, 0);
  noNul.resize(4 + 5);  // cut inside the name
  Bytes pastEnd = Entry("A.WAV", 16, 10);
  // The entry still claims ten sample bytes, but only nine are left.
  pastEnd.pop_back();
  Bytes hugeFormat = Entry("A.WAV", 16, 0);
  // The format size sits at 4 + 6 = 10, behind the name's zero byte.
  std::memcpy(hugeFormat.data() + 10, "\xFF\xFF\xFF\xFF", 4);
  const Case cases[] = {
      {"name longer than any", longName},
      {"name without its end", noNul},
      {"samples past the end", pastEnd},
      {"format too small", Entry("A.WAV", 15, 0)},
      {"format too large", hugeFormat},
      {"head cut short", Bytes{1, 0, 0}},
  };
  for (const Case& c : cases) {
    SoundPackEntry e;
    EXPECT_FALSE(ReadSoundPackEntry(Reader(c.pack), c.pack.size(), 0, &e)) << c.what;
  }
  // The longest name there may be is still read.
  const Bytes longest = Entry(std::string(kMaxSoundPackName, 'N'), 16, 0);
  SoundPackEntry e;
  EXPECT_TRUE(ReadSoundPackEntry(Reader(longest), longest.size(), 0, &e));
}

}  // namespace
}  // namespace formats
