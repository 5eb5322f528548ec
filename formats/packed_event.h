// Packed event files (".evd"): uint32 L = source length + 1, then a coded
// stream of the source followed by one 0xFF byte. A non-zero byte stands for
// itself; a run of k zeros (1 <= k <= 255) is 0x00 k; longer runs are split
// into runs of 255. The count byte is never 0.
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

// Coded stream only (no L), of source + end byte. Appends to `out`.
void EncodePackedStream(std::span<const uint8_t> source, std::vector<uint8_t>& out);
// The whole file: L then the stream. Empty when the source is too large for
// a 32-bit L (see kMaxPackSource).
std::vector<uint8_t> PackEventBytes(std::span<const uint8_t> source);

enum class PackedError {
  kNone,
  kTooShort,       // no 4-byte length
  kBadLength,      // L is 0 or larger than the reader's limit
  kZeroCount,      // a zero run with count byte 0
  kTruncatedRun,   // stream ends between a zero byte and its count
  kShortStream,    // stream ends before L bytes are decoded
};
const char* PackedErrorText(PackedError e);

// Decodes `stream` into exactly dst.size() bytes. Never writes past dst;
// coded bytes beyond dst.size() are ignored.
PackedError DecodePackedStream(std::span<const uint8_t> stream, std::span<uint8_t> dst);

// Decodes a whole file into `out` (L bytes: the source then 0xFF). `out` is
// left empty on error. Its capacity is reused, so a caller decoding many
// files can keep one vector.
PackedError UnpackEventBytes(std::span<const uint8_t> file, std::vector<uint8_t>& out,
                             uint32_t maxLength = kMaxPackedLength);

}  // namespace formats
