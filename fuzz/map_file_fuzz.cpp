// Map files as the editor and the game read them: a bad header never
// allocates without bound or reads past the data.
#include <cstdlib>

#include "formats/map_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (auto mode : {formats::MapReadMode::kEditor, formats::MapReadMode::kGame}) {
    formats::MapFile m;
    if (formats::ParseMapFile({data, size}, m, mode) != formats::MapFileError::kNone) continue;
    const size_t cells = m.header.width > 0 && m.header.height > 0
                             ? size_t(m.header.width) * size_t(m.header.height)
                             : 0;
    if (m.cells.size() != cells || m.hitRecords < 0 || m.hitRecords > formats::kChipHitCount) std::abort();
    if (cells) (void)m.Cell(m.header.width - 1, m.header.height - 1);
    (void)formats::SerializeMapFile(m);
  }
  return 0;
}
