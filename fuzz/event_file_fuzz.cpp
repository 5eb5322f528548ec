// Event files as each reader takes them: the editor opening a plain file or
// an include source, and the game loading a packed file.
#include <cstdlib>

#include "formats/event_record.h"
#include "formats/packed_event.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> in(data, size);
  formats::EventFile f;
  for (const auto& rules : {formats::EventFileRules::Editor(), formats::EventFileRules::IncludeSource(),
                            formats::EventFileRules::Game()}) {
    const auto e = formats::ParseEventFile(in, f, rules);
    if (e != formats::EventFileError::kNone) continue;
    if (f.records.size() != size_t(f.header.total)) std::abort();
    // A whole file of exactly its size writes back byte for byte.
    if (f.hasTrailer && size == formats::EventFileSize(f.records.size()) &&
        formats::SerializeEventFile(f) != std::vector<uint8_t>(data, data + size))
      std::abort();
  }
  if (formats::ParsePackedEventFile(in, f) == formats::EventFileError::kNone &&
      (f.records.size() != size_t(f.header.total) || !f.hasTrailer))
    std::abort();
  return 0;
}
