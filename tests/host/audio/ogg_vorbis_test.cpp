/*
 * Encodes sine tones to Ogg Vorbis in memory, writes them to a temporary folder, whole or damaged,
 * and checks what OggVorbisReader makes of them. The decode of the undamaged file is the
 * reference: variants with bytes before or after the stream must give the same PCM, byte for byte.
 * One reader is opened again and again with no close between, so Open must also replace whatever
 * was open before. OggPagesLength is tested apart, on byte ranges in memory.
 */
#include "host/audio/ogg_vorbis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ogg_writer/ogg_writer.h"
#include "tests/support/fixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Every sample of the file, as the reader decodes it.
Bytes DecodeAll(host::OggVorbisReader& r) {
  Bytes pcm;
  uint8_t buf[4096];
  for (;;) {
    const long got = r.Read(buf, sizeof buf);
    // Zero and a negative count end the loop alike, so a decode that fails midway shows only as
    // missing bytes.
    if (got <= 0) break;
    pcm.insert(pcm.end(), buf, buf + got);
  }
  return pcm;
}

// Encoded once, on first use, and shared by the tests: 22050 stereo frames at 22050 Hz, one
// second.
const Bytes& Clean() {
  static const Bytes ogg = velktest::MakeOgg(22050, 2, velktest::Tone(22050, 2, 22050));
  return ogg;
}

// Whatever follows the stream is never searched: the decoder sees exactly
// the stream, and a stream cut short plays what it holds.
TEST(OggVorbisReader, JunkAfterTheStreamIsIgnoredAndACutStreamPlaysWhatItHolds) {
  velktest::TempDir dir;
  velktest::WriteFile(dir / "clean.ogg", Clean());
  host::OggVorbisReader reader;
  ASSERT_TRUE(reader.Open(dir / "clean.ogg"));
  EXPECT_EQ(reader.Channels(), 2);
  EXPECT_EQ(reader.Rate(), 22050u);
  EXPECT_EQ(reader.TotalFrames(), 22050);
  const Bytes expected = DecodeAll(reader);
  // Two channels of 16 bits make 4 bytes a frame, so 88200 bytes in all.
  ASSERT_EQ(expected.size(), 22050u * 4);

  Bytes pageLike;  // capture patterns with nonsense after them
  for (int i = 0; i < 4096; ++i) pageLike.insert(pageLike.end(), {'O', 'g', 'g', 'S', 0, 2, 0xFF, 0xFF});
  struct Case {
    const char* name;
    Bytes tail;
  };
  const Case cases[] = {
      {"zeros", Bytes(1 << 20, 0)},
      {"text", Bytes(300000, 'j')},
      {"page-like junk", pageLike},
      {"a second copy of the file", Clean()},
  };
  // Bytes before the first page are skipped, as the decoder always did.
  Bytes lead(100, 'x');
  lead.insert(lead.end(), Clean().begin(), Clean().end());
  lead.insert(lead.end(), 100000, 'j');
  velktest::WriteFile(dir / "lead.ogg", lead);
  ASSERT_TRUE(reader.Open(dir / "lead.ogg"));
  EXPECT_EQ(DecodeAll(reader), expected);
  for (const Case& c : cases) {
    Bytes file = Clean();
    file.insert(file.end(), c.tail.begin(), c.tail.end());
    velktest::WriteFile(dir / "junk.ogg", file);
    ASSERT_TRUE(reader.Open(dir / "junk.ogg")) << c.name;
    EXPECT_EQ(reader.TotalFrames(), 22050) << c.name;
    EXPECT_EQ(DecodeAll(reader), expected) << c.name;
    // Looping music goes back to the start.
    ASSERT_TRUE(reader.SeekSeconds(0)) << c.name;
    // The seek follows a decode to the very end, so a full second pass proves that the end can be
    // left again.
    EXPECT_EQ(DecodeAll(reader).size(), expected.size()) << c.name;
  }

  // Cut inside the last pages: what is whole still plays.
  const Bytes longer = velktest::MakeOgg(22050, 1, velktest::Tone(22050, 1, 22050 * 8));
  velktest::WriteFile(dir / "long.ogg", longer);
  ASSERT_TRUE(reader.Open(dir / "long.ogg"));
  const Bytes whole = DecodeAll(reader);
  const Bytes cut(longer.begin(), longer.begin() + longer.size() * 2 / 3);
  velktest::WriteFile(dir / "cut.ogg", cut);
  ASSERT_TRUE(reader.Open(dir / "cut.ogg"));
  const Bytes part = DecodeAll(reader);
  // Bytes and playing time need not run in step, so the bounds for two thirds of the file are
  // loose.
  EXPECT_GT(part.size(), whole.size() / 3);
  EXPECT_LT(part.size(), whole.size());
  // Only the first half is compared, which keeps the samples near the cut out of it.
  EXPECT_TRUE(std::equal(part.begin(), part.begin() + part.size() / 2, whole.begin()));
}

TEST(OggVorbisReader, FilesThatAreNoOggVorbisAreRefused) {
  velktest::TempDir dir;
  // The last case holds the identification page, 27 + 1 + 30 = 58 bytes, and 2 bytes of the next
  // page, so the other two Vorbis headers are missing.
  const std::pair<const char*, Bytes> cases[] = {
      {"empty", {}},
      {"wave", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}},
      {"header page only", Bytes(Clean().begin(), Clean().begin() + 60)},
  };
  host::OggVorbisReader reader;
  for (const auto& [name, bytes] : cases) {
    velktest::WriteFile(dir / "f.ogg", bytes);
    EXPECT_FALSE(reader.Open(dir / "f.ogg")) << name;
    EXPECT_FALSE(reader.IsOpen()) << name;
    // The null buffer shows that a closed reader returns 0 before it writes anything.
    EXPECT_EQ(reader.Read(nullptr, 10), 0) << name;
  }
  EXPECT_FALSE(reader.Open(dir / "missing.ogg"));
}

TEST(OggVorbisReader, PagesLengthStopsAtTheFirstPlaceThatIsNoWholePage) {
  const Bytes& ogg = Clean();
  EXPECT_EQ(host::OggPagesLength(ogg.data(), ogg.size()), ogg.size());
  Bytes junk = ogg;
  junk.insert(junk.end(), {'O', 'g', 'g', 'S', 0, 0, 0});
  EXPECT_EQ(host::OggPagesLength(junk.data(), junk.size()), ogg.size());
  // One byte short, the last page is no longer whole and drops out of the length entirely.
  EXPECT_LT(host::OggPagesLength(ogg.data(), ogg.size() - 1), ogg.size());
  // A page header takes at least 27 bytes.
  EXPECT_EQ(host::OggPagesLength(ogg.data(), 26), 0u);
  const Bytes version1 = {'O', 'g', 'g', 'S', 1};
  EXPECT_EQ(host::OggPagesLength(version1.data(), version1.size()), 0u);
}

}  // namespace
