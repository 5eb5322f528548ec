// The font lookups a run keeps in the user's cache folder are read back at
// every start. The input is a file without its closing checksum, which is
// added so the reader gets past it to the records. Reading must never crash,
// and what it accepts must be written back as the same bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "host/gdi/font_lookups.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fl = host::fontlookups;
  std::vector<uint8_t> file(data, data + size);
  const uint64_t sum = fl::Checksum(file);
  for (int i = 0; i < 8; ++i) file.push_back(uint8_t(sum >> (8 * i)));
  const auto lookups = fl::Decode(file);
  if (lookups && fl::Encode(*lookups) != file) std::abort();
  return 0;
}
