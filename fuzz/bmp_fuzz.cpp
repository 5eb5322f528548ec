// The BMP reader on arbitrary bytes, plain and with the release mark.
#include <cstddef>
#include <cstdint>

#include "host/video/dib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  host::Dib dib;
  if (host::DecodeBmp(data, size, &dib)) {
    // Touch every pixel so a wrong size shows as an overrun.
    uint32_t sum = 0;
    for (int32_t y = 0; y < dib.height; ++y)
      for (int32_t x = 0; x < dib.width; ++x) sum += dib.PixelArgb(x, y);
    (void)sum;
  }
  return 0;
}
