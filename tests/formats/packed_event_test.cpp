/*
 * Packs byte sources and event files, decodes them again and checks the results against exact
 * bytes, random inputs and damaged streams. The packed form is a four-byte little-endian L, then
 * literals, with a run of zeros stored as a zero and a count from 1 to 255, then 0xFF as the end
 * byte. L counts the end byte too, so a decoded buffer is one byte longer than its source.
 * UnpackEventBytes joins the length check to the stream reader for the byte tests, while
 * ParsePackedEventFile and PackedEventFileReader serve the event file tests.
 */
#include "formats/packed_event.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <random>

namespace formats {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Zeros(size_t n) { return Bytes(n, 0); }

// A whole file through the pieces the game's loader is made of: its length,
// then L bytes from the stream reader. `out` is empty on error; in lenient
// mode it holds what the stream holds.
PackedError UnpackEventBytes(std::span<const uint8_t> file, Bytes& out, PackedMode mode = PackedMode::kStrict,
                             uint32_t maxLength = kMaxPackedLength) {
  out.clear();
  uint32_t length = 0;
  if (PackedError e = ReadPackedLength(file, length, maxLength); e != PackedError::kNone) return e;
  // L has passed the maxLength check by now, which bounds this allocation even when the stream
  // behind it is tiny.
  out.resize(length);
  PackedStreamReader reader(file.subspan(kPackedHeaderSize), mode);
  const size_t got = reader.Read(out);
  if (got == out.size()) return PackedError::kNone;
  // A short count is accepted only in lenient mode and only for a stream that ran out; `out`
  // shrinks to the bytes really decoded, so no zero filler from the resize remains.
  if (mode == PackedMode::kLenient && reader.error() == PackedError::kShortStream) {
    out.resize(got);
    return PackedError::kNone;
  }
  out.clear();
  return reader.error();
}

TEST(PackedEvent, EncodesByteExact) {
  struct Case {
    const char* name;
    Bytes source;
    Bytes packed;
  };
  // Runs longer than 255 are split: 256 zeros become 00 FF and 00 01, with L = 257 stored as 01 01
  // 00 00. A 0xFF in the source needs no escape, because L and not the value marks where decoding
  // ends.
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
  // The fixed seed repeats the same 300 sources on every run. Neighbouring zero pieces can merge
  // into runs longer than either.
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
    ASSERT_EQ(UnpackEventBytes(packed, out, PackedMode::kStrict, 0xFFFFFFFFu), PackedError::kNone);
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
  // The length is judged before the stream. L = 0 is refused since even an empty source has L = 1.
  // In the last case L is 65536, but 00 FF yields only 255 zeros.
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
  // One literal and the first two of the 200 zeros fill L = 3; the unread rest of the stream is no
  // error, even in strict mode.
  EXPECT_EQ(out, (Bytes{0x41, 0, 0}));

  // Straight into a caller's buffer: the guard bytes stay untouched, and the
  // rest of the cut run comes with the next read.
  uint8_t buf[6] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
  const Bytes stream = {0x00, 0x06, 0x41};
  PackedStreamReader reader(stream, PackedMode::kStrict);
  // Four of the six zeros go between the two guard bytes; the reader has to remember the two still
  // owed.
  EXPECT_EQ(reader.Read(std::span<uint8_t>(buf + 1, 4)), 4u);
  EXPECT_EQ(Bytes(buf, buf + 6), (Bytes{0xAA, 0, 0, 0, 0, 0xAA}));
  EXPECT_EQ(reader.Read(std::span<uint8_t>(buf, 3)), 3u);
  EXPECT_EQ(Bytes(buf, buf + 3), (Bytes{0, 0, 0x41}));
  EXPECT_EQ(reader.error(), PackedError::kNone);
}

TEST(PackedEvent, DecodesTheSameInPiecesAsInOneGo) {
  std::mt19937 rng(7);
  Bytes src;
  for (int k = 0; k < 3000; ++k) {
    src.insert(src.end(), rng() % 600, 0);
    for (unsigned n = rng() % 40; n > 0; --n) src.push_back(uint8_t(1 + rng() % 255));
  }
  const Bytes packed = PackEventBytes(src);
  for (PackedMode mode : {PackedMode::kStrict, PackedMode::kLenient}) {
    PackedStreamReader reader(std::span<const uint8_t>(packed).subspan(4), mode);
    Bytes out(src.size() + 1, 0xAA);
    size_t at = 0;
    while (at < out.size()) {
      // Pieces of 1 to 700 bytes end at random places, often within a run, so state carried
      // between reads is exercised; the min keeps the last piece inside the buffer.
      const size_t n = std::min<size_t>(out.size() - at, 1 + rng() % 700);
      ASSERT_EQ(reader.Read(std::span(out).subspan(at, n)), n);
      at += n;
    }
    EXPECT_TRUE(std::equal(src.begin(), src.end(), out.begin()));
    EXPECT_EQ(out.back(), 0xFF);
  }
}

// Inputs the packer never writes. The strict reader refuses them; the game's
// loader takes what the stream holds, and the caller decides whether that is
// enough (an event file needs everything but the final 0xFF).
TEST(PackedEvent, StreamsThePackerNeverWritesByMode) {
  struct Case {
    const char* name;
    Bytes file;
    PackedError strict;
    Bytes lenient;  // decoded bytes in lenient mode
  };
  // Lenient mode takes a zero with count 0 as no output and goes on, so 41 00 00 42 43 FF gives
  // four bytes. A zero whose count is missing adds nothing either: 41 42 00 gives two bytes.
  const std::vector<Case> cases = {
      {"zero run with count 0", {0x04, 0, 0, 0, 0x41, 0x00, 0x00, 0x42, 0x43, 0xFF}, PackedError::kZeroCount,
       {0x41, 0x42, 0x43, 0xFF}},
      {"missing final 0xFF", {0x04, 0, 0, 0, 0x41, 0x00, 0x02}, PackedError::kShortStream, {0x41, 0, 0}},
      {"ends on a zero without its count", {0x04, 0, 0, 0, 0x41, 0x42, 0x00}, PackedError::kTruncatedRun,
       {0x41, 0x42}},
      {"count 0 as the last byte pair", {0x02, 0, 0, 0, 0x41, 0x00, 0x00}, PackedError::kZeroCount, {0x41}},
  };
  for (const auto& c : cases) {
    Bytes out = {9};
    EXPECT_EQ(UnpackEventBytes(c.file, out, PackedMode::kStrict), c.strict) << c.name;
    EXPECT_TRUE(out.empty()) << c.name;
    EXPECT_EQ(UnpackEventBytes(c.file, out, PackedMode::kLenient), PackedError::kNone) << c.name;
    EXPECT_EQ(out, c.lenient) << c.name;
  }
}

Bytes PackedEvents(const EventFile& f) { return PackEventBytes(SerializeEventFile(f)); }

// All n records sit in one area, so words 0, 3 and 5 hold n and the others are 0, which passes the
// area check for n = 0 too. Record k has kind k + 1.
EventFile Events(int32_t n) {
  EventFile f;
  f.header = {n, 0, 0, n, 0, n};
  f.records.resize(size_t(n));
  for (int32_t k = 0; k < n; ++k) f.records[size_t(k)].setKind(k + 1);
  f.trailer = {1, 2, 3, 4, 2, 5, 6, 7};
  return f;
}

TEST(PackedEventFile, LoadsWhatTheGameNeedsAndNoMore) {
  const EventFile two = Events(2);
  const Bytes good = PackedEvents(two);
  // The trailer's last bytes are 5 6 7, then the end byte.
  ASSERT_EQ(Bytes(good.end() - 4, good.end()), (Bytes{0x05, 0x06, 0x07, 0xFF}));
  Bytes noEnd(good.begin(), good.end() - 1);
  Bytes zeroCount = good;
  // A pair placed right after the four length bytes: it decodes to nothing in lenient mode, so the
  // file stays whole.
  zeroCount.insert(zeroCount.begin() + 4, {0x00, 0x00});
  // A trailer ending in a zero run whose count and end byte are missing.
  EventFile zeroTail = Events(2);
  zeroTail.trailer.b = 0;
  const Bytes zeroTailGood = PackedEvents(zeroTail);
  ASSERT_EQ(Bytes(zeroTailGood.end() - 3, zeroTailGood.end()), (Bytes{0x00, 0x01, 0xFF}));
  // Removes the count and the end byte, leaving a bare zero; the trailer's last byte is then never
  // decoded, and the file is short by a byte it needs.
  Bytes endsOnZero(zeroTailGood.begin(), zeroTailGood.end() - 2);
  const Bytes twoEvt = SerializeEventFile(two);
  // One byte less goes into the packer, so L equals the plain file's size and the end byte would
  // sit where the trailer's last byte belongs. L has to be at least the plain size plus one.
  Bytes lastRecordCut = PackEventBytes(Bytes(twoEvt.begin(), twoEvt.end() - 1));
  Bytes badAreas = twoEvt;
  StoreI32(badAreas.data() + 12, 1);  // header word 3, the character area
  Bytes longL = good;
  // An L ten too large passes, because every byte the file needs can still be decoded.
  StoreU32(longL.data(), LoadU32(good.data()) + 10);

  struct Case {
    const char* name;
    Bytes file;
    EventFileError error;
  };
  const std::vector<Case> cases = {
      {"as packed", good, EventFileError::kNone},
      {"no events", PackedEvents(Events(0)), EventFileError::kNone},
      {"missing final 0xFF", noEnd, EventFileError::kNone},
      {"zero run with count 0", zeroCount, EventFileError::kNone},
      {"ends on a zero the file needs", endsOnZero, EventFileError::kSizeMismatch},
      {"L too short for N", lastRecordCut, EventFileError::kSizeMismatch},
      {"stream shorter than L says, file whole", longL, EventFileError::kNone},
      {"areas do not add up", PackEventBytes(badAreas), EventFileError::kBadAreas},
      {"no length", {1, 0}, EventFileError::kBadPacking},
      {"L = 0", {0, 0, 0, 0, 0xFF}, EventFileError::kBadPacking},
  };
  for (const auto& c : cases) {
    EventFile out;
    ASSERT_EQ(ParsePackedEventFile(c.file, out), c.error) << c.name;
    if (c.error != EventFileError::kNone) continue;
    EXPECT_EQ(out.records.size(), size_t(out.header.total)) << c.name;
  }
  EventFile out;
  ASSERT_EQ(ParsePackedEventFile(noEnd, out), EventFileError::kNone);
  EXPECT_EQ(out.records, two.records);
  EXPECT_EQ(out.trailer, two.trailer);

  // Straight into the caller's memory, which must fit the header's count.
  PackedEventFileReader reader(good);
  EventFileHeader h;
  ASSERT_EQ(reader.ReadHeader(h), EventFileError::kNone);
  std::vector<EventRecord> records(3);
  EventFileTrailer t;
  // A span for three records does not match the header's two and is refused before the stream
  // moves, so the same reader can still fill the right span below.
  EXPECT_EQ(reader.ReadBody(std::span(records.front().data(), 3 * EventRecord::kSize), t),
            EventFileError::kSizeMismatch);
  EXPECT_EQ(reader.ReadBody(std::span(records.front().data(), 2 * EventRecord::kSize), t), EventFileError::kNone);
  EXPECT_EQ(records[1].kind(), 2);
  EXPECT_EQ(records[2], EventRecord{});
  EXPECT_EQ(t, two.trailer);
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
  // Source literals are nonzero and counts are never 0, so a zero byte found here starts a run and
  // the byte after it is the count.
  size_t zeroAt = good.size() / 2;
  while (good[zeroAt] != 0) ++zeroAt;

  Bytes zeroCount = good;
  zeroCount[zeroAt + 1] = 0;
  // kShortStream is expected because this cut falls after a whole literal or run; with another
  // seed the byte before it could be a run's zero, and the error would be kTruncatedRun.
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
    // Damage starts at byte 4, so L stays valid and the errors come from the stream. Odd rounds
    // also cut the file, but keep the four length bytes.
    for (int k = 0; k < 3; ++k) bad[4 + rng() % (bad.size() - 4)] = uint8_t(rng());
    if (iter % 2) bad.resize(4 + rng() % (bad.size() - 4));
    if (UnpackEventBytes(bad, out) == PackedError::kNone) {
      EXPECT_EQ(out.size(), LoadU32(bad.data()));
    }
    else EXPECT_TRUE(out.empty());
  }
}

TEST(PackedEvent, LargestEventFileFitsTheLimit) {
  // Header, 32767 records of 1032 bytes, trailer and end byte: 33815589 bytes in all.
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
