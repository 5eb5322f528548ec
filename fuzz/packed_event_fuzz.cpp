// Packed event files: decoding never overruns in either mode; what the
// strict reader takes, the lenient one reads the same, and it re-encodes to
// a stream that decodes the same.
#include <cstdlib>

#include "formats/packed_event.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> lenient;
  if (formats::UnpackEventBytes({data, size}, lenient, formats::PackedMode::kLenient) == formats::PackedError::kNone &&
      lenient.size() > formats::LoadU32(data))
    std::abort();
  std::vector<uint8_t> out;
  const auto e = formats::UnpackEventBytes({data, size}, out);
  if (e != formats::PackedError::kNone) {
    if (!out.empty()) std::abort();
    return 0;
  }
  if (out.size() != formats::LoadU32(data) || out != lenient) std::abort();
  // Round trip of the decoded source (without its end byte).
  const std::vector<uint8_t> again =
      formats::PackEventBytes({out.data(), out.size() - 1});
  std::vector<uint8_t> back;
  if (formats::UnpackEventBytes(again, back) != formats::PackedError::kNone) std::abort();
  if (std::vector<uint8_t>(out.begin(), out.end() - 1) != std::vector<uint8_t>(back.begin(), back.end() - 1))
    std::abort();
  if (back.back() != formats::kPackedEndByte) std::abort();
  return 0;
}
