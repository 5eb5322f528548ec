// Packed event files through the game's loader: the stream reader never
// writes past the buffer it is given nor more than L bytes, reading in pieces
// gives what one read gives, a whole stream re-encodes to one that decodes
// the same, and the event file reader takes or refuses the file without
// overrunning either.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "formats/packed_event.h"

namespace {

// L bytes of the file's stream in pieces of `piece` bytes (the last one
// shorter); what the reader handed out.
std::vector<uint8_t> ReadInPieces(std::span<const uint8_t> file, uint32_t length, size_t piece) {
  formats::PackedStreamReader reader(file.subspan(formats::kPackedHeaderSize), formats::PackedMode::kLenient);
  std::vector<uint8_t> out(length);
  size_t at = 0;
  while (at < out.size()) {
    const size_t n = std::min(piece, out.size() - at);
    const size_t got = reader.Read({out.data() + at, n});
    at += got;
    if (got < n) break;
  }
  out.resize(at);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  formats::EventFile parsed;
  const auto e = formats::ParsePackedEventFile(file, parsed);
  if (e == formats::EventFileError::kNone &&
      formats::SerializeEventFile(parsed).size() + 1 > formats::LoadU32(data))
    std::abort();

  uint32_t length = 0;
  if (formats::ReadPackedLength(file, length) != formats::PackedError::kNone) return 0;
  const std::vector<uint8_t> whole = ReadInPieces(file, length, length);
  if (whole.size() > length) std::abort();
  const size_t piece = size > 4 ? 1 + data[4] % 64 : 1;
  if (ReadInPieces(file, length, piece) != whole) std::abort();
  if (whole.size() != length) return 0;

  // Round trip of the decoded source (without its end byte).
  const std::vector<uint8_t> again = formats::PackEventBytes({whole.data(), whole.size() - 1});
  uint32_t againLength = 0;
  if (formats::ReadPackedLength(again, againLength, 0xFFFFFFFFu) != formats::PackedError::kNone ||
      againLength != length)
    std::abort();
  const std::vector<uint8_t> back = ReadInPieces(again, againLength, againLength);
  if (back.size() != length || !std::equal(whole.begin(), whole.end() - 1, back.begin())) std::abort();
  if (back.back() != formats::kPackedEndByte) std::abort();
  return 0;
}
