// Packed event files (".evd"): uint32 L = source length + 1, then a coded
// stream of the source followed by one 0xFF byte. A non-zero byte stands for
// itself; a run of k zeros (1 <= k <= 255) is 0x00 k; longer runs are split
// into runs of 255. The packer never writes a count byte of 0.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "formats/event_record.h"

namespace formats {

constexpr uint8_t kPackedEndByte = 0xFF;
constexpr size_t kPackedHeaderSize = 4;
// Largest L a reader accepts: the largest legal event file plus the end byte.
constexpr uint32_t kMaxPackedLength = uint32_t(kMaxEventFileSize + 1);
// Largest source the packer accepts: L must fit in 32 bits.
constexpr uint64_t kMaxPackSource = 0xFFFFFFFEull;
// No packer output is longer than its header, two bytes per decoded byte and
// the end byte; a longer file cannot be a packed event file.
constexpr size_t kMaxPackedFileSize = kPackedHeaderSize + 2 * size_t(kMaxPackedLength) + 1;

// Coded stream only (no L), of source + end byte. Appends to `out`.
void EncodePackedStream(std::span<const uint8_t> source, std::vector<uint8_t>& out);
// The whole file: L then the stream. Empty when the source is too large for
// a 32-bit L (see kMaxPackSource).
std::vector<uint8_t> PackEventBytes(std::span<const uint8_t> source);

// How the decoder treats streams the packer never writes.
enum class PackedMode {
  // Exactly the packer's form: a count byte of 0, a zero without its count
  // and a stream that ends before L bytes are errors.
  kStrict,
  // The game's loader: a count byte of 0 stands for no zeros, and the stream
  // simply ends where the file ends (a last zero without its count adds
  // nothing). The caller checks that the bytes it needs were decoded; the
  // final 0xFF is never among them.
  kLenient,
};

enum class PackedError {
  kNone,
  kTooShort,       // no 4-byte length
  kBadLength,      // L is 0 or larger than the reader's limit
  kZeroCount,      // a zero run with count byte 0 (strict)
  kTruncatedRun,   // stream ends between a zero byte and its count (strict)
  kShortStream,    // stream ends before the bytes asked for
};
const char* PackedErrorText(PackedError e);

// Decodes a coded stream piece by piece into the caller's buffers, so that a
// file can be decoded straight into the memory that keeps it.
class PackedStreamReader {
 public:
  PackedStreamReader(std::span<const uint8_t> stream, PackedMode mode) : r_(stream.data()), end_(r_ + stream.size()), mode_(mode) {}

  // Decodes the next dst.size() bytes into dst and returns how many were
  // written: all of them, or fewer when the stream ends or is bad (error()
  // says which). Never writes past dst. After a shortfall every later read
  // returns 0.
  size_t Read(std::span<uint8_t> dst);
  PackedError error() const { return error_; }

 private:
  const uint8_t* r_;
  const uint8_t* end_;
  size_t zeros_ = 0;  // zeros of the current run not handed out yet
  PackedMode mode_;
  PackedError error_ = PackedError::kNone;
  bool ended_ = false;
};

// Reads L; kTooShort or kBadLength when it is missing, 0 or above maxLength,
// kShortStream when the stream is too short to code L bytes at all.
PackedError ReadPackedLength(std::span<const uint8_t> file, uint32_t& length,
                             uint32_t maxLength = kMaxPackedLength);

// A packed event file as the game loads it: L, then the decoded event file
// read with EventFileRules::Game(). The records are decoded straight into
// the caller's memory: ReadHeader first, then ReadBody with room for the
// header's N records.
class PackedEventFileReader {
 public:
  explicit PackedEventFileReader(std::span<const uint8_t> file);

  // Checks L, decodes and checks the header, and that L holds the whole
  // event file of N records.
  EventFileError ReadHeader(EventFileHeader& header);
  // Decodes the N records into `records` (exactly N * 1032 bytes) and the
  // trailer. kSizeMismatch when the stream ends before the trailer does.
  EventFileError ReadBody(std::span<uint8_t> records, EventFileTrailer& trailer);
  // The decoder's own complaint after kBadPacking.
  PackedError packedError() const { return packedError_; }

 private:
  std::span<const uint8_t> file_;
  PackedStreamReader stream_;
  uint32_t length_ = 0;
  int32_t count_ = -1;
  PackedError packedError_ = PackedError::kNone;
};

// The same in one call, into an EventFile.
EventFileError ParsePackedEventFile(std::span<const uint8_t> file, EventFile& out);

}  // namespace formats
