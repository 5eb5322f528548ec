// The PNG loader on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "runtime/platform/png_loader.h"

// Loads the bytes as a PNG and, if a bitmap comes back, reads every pixel its width and height
// promise.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (auto dib = LoadPngBitmapFromMemory(data, size)) {
    uint32_t sum = 0;
    for (int32_t y = 0; y < dib->height; ++y)
      for (int32_t x = 0; x < dib->width; ++x) sum += dib->PixelArgb(x, y);
    (void)sum;
  }
  return 0;
}
