// Map files: a bad header never allocates without bound or reads past the data.
#include <cstdlib>

#include "formats/map_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  formats::MapFile m;
  if (formats::ParseMapFile({data, size}, m) == formats::MapFileError::kNone) {
    if (m.cells.size() != size_t(m.header.width) * size_t(m.header.height)) std::abort();
    (void)m.Cell(m.header.width - 1, m.header.height - 1);
    (void)formats::SerializeMapFile(m);
  }
  return 0;
}
