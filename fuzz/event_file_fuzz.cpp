// Event files, plain and as they come out of a packed file.
#include <cstdlib>

#include "formats/event_record.h"
#include "formats/packed_event.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  formats::EventFile f;
  if (formats::ParseEventFile({data, size}, f, false, true) == formats::EventFileError::kNone) {
    if (formats::SerializeEventFile(f) != std::vector<uint8_t>(data, data + size)) std::abort();
  }
  std::vector<uint8_t> decoded;
  if (formats::UnpackEventBytes({data, size}, decoded) == formats::PackedError::kNone)
    (void)formats::ParseEventFile(decoded, f, true, false);
  return 0;
}
