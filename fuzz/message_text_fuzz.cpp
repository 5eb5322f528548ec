// Message texts in either form, and the release readers of pictures and sounds.
#include <cstdlib>

#include "formats/release_copy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = formats::ReadMessageTextBytes({data, size});
  size_t total = 0;
  for (const auto& m : formats::SplitMessages(text)) total += m.size() + 2;
  if (total > text.size()) std::abort();
  (void)formats::ReadPictureBytes({data, size});
  (void)formats::IsRiffWave({data, size});
  return 0;
}
