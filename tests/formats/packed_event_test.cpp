#include "formats/packed_event.h"

#include <gtest/gtest.h>

#include <random>

namespace formats {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Zeros(size_t n) { return Bytes(n, 0); }

TEST(PackedEvent, EncodesByteExact) {
  struct Case {
    const char* name;
    Bytes source;
    Bytes packed;
  };
  const std::vector<Case> cases = {
      {"empty", {}, {0x01, 0, 0, 0, 0xFF}},
      {"inner run", {0x41, 0, 0, 0x42}, {0x05, 0, 0, 0, 0x41, 0x00, 0x02, 0x42, 0xFF}},
      {"trailing zero closed before end byte", {0x41, 0}, {0x03, 0, 0, 0, 0x41, 0x00, 0x01, 0xFF}},
      {"255 zeros", Zeros(255), {0x00, 0x01, 0, 0, 0x00, 0xFF, 0xFF}},
      {"256 zeros", Zeros(256), {0x01, 0x01, 0, 0, 0x00, 0xFF, 0x00, 0x01, 0xFF}},
      {"510 zeros", Zeros(510), {0xFF, 0x01, 0, 0, 0x00, 0xFF, 0x00, 0xFF, 0xFF}},
      {"source holding 0xFF", {0xFF, 0xFF}, {0x03, 0, 0, 0, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PackEventBytes(c.source), c.packed) << c.name;
    Bytes decoded;
    ASSERT_EQ(UnpackEventBytes(c.packed, decoded), PackedError::kNone) << c.name;
    Bytes expect = c.source;
    expect.push_back(0xFF);
    EXPECT_EQ(decoded, expect) << c.name;
  }
}

TEST(PackedEvent, RoundTripsRandomInputsWithLongZeroRuns) {
  std::mt19937 rng(12345);
  for (int iter = 0; iter < 300; ++iter) {
    Bytes src;
    const int pieces = int(rng() % 40);
    for (int p = 0; p < pieces; ++p) {
      switch (rng() % 3) {
        case 0: src.insert(src.end(), rng() % 1200, 0); break;         // long runs
        case 1: src.insert(src.end(), 250 + rng() % 12, 0); break;     // around 255
        default:
          for (unsigned k = rng() % 50; k > 0; --k) src.push_back(uint8_t(rng()));
      }
    }
    const Bytes packed = PackEventBytes(src);
    // The count byte is never 0 and the stream ends with the end byte.
    for (size_t i = 4; i + 1 < packed.size(); ++i)
      if (packed[i] == 0) {
        ASSERT_NE(packed[i + 1], 0) << "iteration " << iter;
        ++i;
      }
    ASSERT_EQ(packed.back(), 0xFF);
    Bytes out;
    ASSERT_EQ(UnpackEventBytes(packed, out, 0xFFFFFFFFu), PackedError::kNone);
    ASSERT_EQ(out.size(), src.size() + 1);
    EXPECT_TRUE(std::equal(src.begin(), src.end(), out.begin())) << "iteration " << iter;
    EXPECT_EQ(out.back(), 0xFF);
  }
}

TEST(PackedEvent, RefusesBadFilesWithoutOverrun) {
  struct Case {
    const char* name;
    Bytes file;
    PackedError error;
  };
  const std::vector<Case> cases = {
      {"no length", {0x01, 0x00}, PackedError::kTooShort},
      {"L = 0", {0, 0, 0, 0, 0xFF}, PackedError::kBadLength},
      {"L = 0xFFFFFFFF", {0xFF, 0xFF, 0xFF, 0xFF, 0x41, 0xFF}, PackedError::kBadLength},
      {"L one above the largest event file",
       [] {
         Bytes b(4);
         StoreU32(b.data(), kMaxPackedLength + 1);
         b.push_back(0xFF);
         return b;
       }(),
       PackedError::kBadLength},
      {"truncated stream", {0x05, 0, 0, 0, 0x41, 0x42}, PackedError::kShortStream},
      {"ends inside a zero run", {0x05, 0, 0, 0, 0x41, 0x00}, PackedError::kTruncatedRun},
      {"zero count", {0x05, 0, 0, 0, 0x41, 0x00, 0x00, 0x42, 0xFF}, PackedError::kZeroCount},
      {"large L with a tiny stream", {0x00, 0x00, 0x01, 0x00, 0x00, 0xFF}, PackedError::kShortStream},
  };
  for (const auto& c : cases) {
    Bytes out = {1, 2, 3};
    EXPECT_EQ(UnpackEventBytes(c.file, out), c.error) << c.name;
    EXPECT_TRUE(out.empty()) << c.name;
    EXPECT_STRNE(PackedErrorText(c.error), "ok");
  }
}

TEST(PackedEvent, NeverWritesMoreThanL) {
  // A run of 200 zeros and extra literals, but L = 3: decoding stops at 3.
  const Bytes file = {0x03, 0, 0, 0, 0x41, 0x00, 200, 0x42, 0x43, 0xFF};
  Bytes out;
  ASSERT_EQ(UnpackEventBytes(file, out), PackedError::kNone);
  EXPECT_EQ(out, (Bytes{0x41, 0, 0}));

  // Straight into a caller's buffer: the guard bytes stay untouched.
  uint8_t buf[6] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
  const Bytes stream = {0x00, 0xFF, 0x41};
  EXPECT_EQ(DecodePackedStream(stream, std::span<uint8_t>(buf + 1, 4)), PackedError::kNone);
  EXPECT_EQ(Bytes(buf, buf + 6), (Bytes{0xAA, 0, 0, 0, 0, 0xAA}));
}

TEST(PackedEvent, ErrorsDeepInALongStream) {
  // Long inputs take the decoder's wide-copy path; its errors must match.
  std::mt19937 rng(99);
  Bytes src;
  for (int k = 0; k < 4000; ++k) {
    src.insert(src.end(), 1 + rng() % 300, 0);
    for (unsigned n = rng() % 20; n > 0; --n) src.push_back(uint8_t(1 + rng() % 255));
  }
  const Bytes good = PackEventBytes(src);
  size_t zeroAt = good.size() / 2;
  while (good[zeroAt] != 0) ++zeroAt;

  Bytes zeroCount = good;
  zeroCount[zeroAt + 1] = 0;
  Bytes cut = Bytes(good.begin(), good.begin() + long(good.size() / 2));
  Bytes cutInRun = Bytes(good.begin(), good.begin() + long(zeroAt) + 1);
  Bytes out;
  EXPECT_EQ(UnpackEventBytes(zeroCount, out), PackedError::kZeroCount);
  EXPECT_EQ(UnpackEventBytes(cut, out), PackedError::kShortStream);
  EXPECT_EQ(UnpackEventBytes(cutInRun, out), PackedError::kTruncatedRun);

  // Random damage never reads or writes out of bounds (checked by the
  // sanitizers) and a success always has exactly L bytes.
  for (int iter = 0; iter < 200; ++iter) {
    Bytes bad = good;
    for (int k = 0; k < 3; ++k) bad[4 + rng() % (bad.size() - 4)] = uint8_t(rng());
    if (iter % 2) bad.resize(4 + rng() % (bad.size() - 4));
    if (UnpackEventBytes(bad, out) == PackedError::kNone) EXPECT_EQ(out.size(), LoadU32(bad.data()));
    else EXPECT_TRUE(out.empty());
  }
}

TEST(PackedEvent, LargestEventFileFitsTheLimit) {
  EXPECT_EQ(kMaxPackedLength, 24u + 32767u * 1032u + 20u + 1u);
  Bytes src(kMaxEventFileSize, 0);
  src[0] = 0xFF;
  src[1] = 0x7F;
  Bytes out;
  ASSERT_EQ(UnpackEventBytes(PackEventBytes(src), out), PackedError::kNone);
  EXPECT_EQ(out.size(), kMaxPackedLength);
}

}  // namespace
}  // namespace formats
