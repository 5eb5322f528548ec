// Preview message payloads arrive from another process.
#include <cstdlib>

#include "formats/preview_message.h"

// Decodes the input as both message kinds; an event update that decodes must encode back to
// identical bytes, length included.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)formats::DecodeSceneJump({data, size});
  auto p = formats::PreviewEventUpdatePayload::Decode({data, size});
  if (p && p->Encode() != std::vector<uint8_t>(data, data + size)) std::abort();
  return 0;
}
