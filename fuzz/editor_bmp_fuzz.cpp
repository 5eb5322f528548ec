// The editor's bitmap reader on arbitrary bytes, plain and with the release
// mark, as its picture windows load a game's files. A picture it returns has
// a sane size and every pixel can be read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "editor/picture/picture_loader.h"
#include "formats/release_copy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto bytes = formats::ReadPictureBytes(std::span(data, size));
  const editor::picture::BitmapLoad load = editor::picture::LoadBitmapFile(bytes);
  if (load.flags == 0 && !load.image.isNull()) std::abort();  // refused, yet a picture
  const QImage& img = load.image;
  if (img.isNull()) return 0;
  if (img.width() <= 0 || img.height() <= 0 || img.width() > (1 << 16) || img.height() > (1 << 16))
    std::abort();
  if (img.depth() != 32) std::abort();
  uint32_t sum = 0;
  for (int y = 0; y < img.height(); ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x) sum += row[x];
  }
  (void)sum;
  return 0;
}
