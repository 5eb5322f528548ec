#include "runtime/platform/png_loader.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <memory>
#include <cstdio>
#include <cstring>
#include <vector>

#include "formats/release_copy.h"
#include "host/core/files.h"

namespace {

constexpr uint32_t kMaxSide = 16384;
constexpr uint64_t kMaxPixels = uint64_t(64) << 20;

// Pictures are decoded from memory; a PNG file is never larger than this.
constexpr size_t kMaxFileBytes = size_t(256) << 20;

struct Source {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t at = 0;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* src = static_cast<Source*>(png_get_io_ptr(png));
  if (length > src->size - src->at) png_error(png, "short read");
  std::memcpy(out, src->data + src->at, length);
  src->at += length;
}

// A damaged picture is the caller's "cannot load" case; nothing is printed.
void SilentWarning(png_structp, png_const_charp) {}
[[noreturn]] void SilentError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// libpng leaves 2-bit samples packed four to a byte; widen them in place to
// two 4-bit samples per byte, working from the end of the row.
void ExpandRow2To4(png_structp, png_row_infop info, png_bytep row) {
  if (info->bit_depth != 2) return;
  const png_uint_32 width = info->width;
  const size_t outBytes = (size_t(width) + 1) / 2;
  for (size_t o = outBytes; o-- > 0;) {
    const size_t p0 = o * 2;  // first pixel of this output byte
    auto sample = [&](size_t p) -> uint8_t {
      return uint8_t((row[p / 4] >> (6 - 2 * (p % 4))) & 3);
    };
    const uint8_t hi = sample(p0);
    const uint8_t lo = (p0 + 1 < width) ? sample(p0 + 1) : 0;
    row[o] = uint8_t((hi << 4) | lo);
  }
  info->bit_depth = 4;
  info->pixel_depth = 4;
  info->rowbytes = outBytes;
}

// All decoding state lives here, on the heap, so nothing that changes after
// setjmp sits in a local that longjmp could leave indeterminate.
struct Decode {
  png_structp png = nullptr;
  png_infop info = nullptr;
  png_infop end = nullptr;
  Source source;
  host::Dib dib;
  std::vector<png_bytep> rows;
  std::vector<uint8_t> rowBuffer;
  size_t rowRoom = 0;
  ~Decode() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, end ? &end : nullptr);
  }
};

bool DecodeInto(Decode& d) {
  png_set_read_fn(d.png, &d.source, ReadFromMemory);
  png_set_user_limits(d.png, kMaxSide, kMaxSide);
  png_read_info(d.png, d.info);
  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(d.png, d.info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
  if (!width || !height || uint64_t(width) * height > kMaxPixels) return false;

  int bpp = 0;
  int paletteSize = 0;
  switch (colorType) {
    case PNG_COLOR_TYPE_RGB_ALPHA: bpp = 32; break;
    case PNG_COLOR_TYPE_RGB: bpp = 24; break;
    case PNG_COLOR_TYPE_PALETTE:
    case PNG_COLOR_TYPE_GRAY:
      bpp = bitDepth == 2 ? 4 : (bitDepth == 16 ? 8 : bitDepth);
      paletteSize = 1 << bpp;
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      // Two samples per pixel fit no palette bitmap: widen the grey to colour
      // and keep the alpha, a 32-bit bitmap like an RGBA picture.
      bpp = 32;
      png_set_gray_to_rgb(d.png);
      break;
    default: return false;
  }
  if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(d.png);
  if (bitDepth == 2) {
    png_set_read_user_transform_fn(d.png, ExpandRow2To4);
    // Tells libpng the widened depth, so its row buffer has room for it.
    png_set_user_transform_info(d.png, nullptr, 4, 1);
  }
  if (bitDepth == 16) png_set_strip_16(d.png);
  if (colorType == PNG_COLOR_TYPE_RGB || colorType == PNG_COLOR_TYPE_RGB_ALPHA ||
      colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_bgr(d.png);
  png_read_update_info(d.png, d.info);

  host::Dib& dib = d.dib;
  dib.width = int32_t(width);
  dib.height = int32_t(height);
  dib.bottomUp = true;
  dib.bitCount = uint16_t(bpp);
  dib.stride = host::Dib::StrideFor(dib.width, bpp);
  // Rows are decoded into room for whichever is longer, the decoded row or
  // the bitmap's, so no row can overrun.
  const size_t decodedRow = png_get_rowbytes(d.png, d.info);
  d.rowRoom = std::max(decodedRow, size_t(dib.stride));
  d.rowBuffer.assign(d.rowRoom * height, 0);
  d.rows.resize(height);
  for (png_uint_32 i = 0; i < height; ++i)
    d.rows[i] = d.rowBuffer.data() + size_t(height - 1 - i) * d.rowRoom;

  if (paletteSize) {
    dib.palette.assign(size_t(paletteSize), 0);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
      png_colorp plte = nullptr;
      int n = 0;
      if (png_get_PLTE(d.png, d.info, &plte, &n) == PNG_INFO_PLTE)
        for (int i = 0; i < n && i < paletteSize; ++i)
          dib.palette[i] = (uint32_t(plte[i].red) << 16) | (uint32_t(plte[i].green) << 8) | plte[i].blue;
    } else {
      const int levels = bitDepth == 16 ? 256 : (1 << bitDepth);
      const int step = 255 / (levels - 1);
      for (int i = 0; i < levels; ++i) {
        const uint32_t g = uint32_t(i * step);
        dib.palette[i] = (g << 16) | (g << 8) | g;
      }
    }
  }

  png_read_image(d.png, d.rows.data());
  png_read_end(d.png, d.end);

  dib.bits.assign(size_t(dib.stride) * height, 0);
  for (png_uint_32 r = 0; r < height; ++r)
    std::memcpy(dib.bits.data() + size_t(r) * dib.stride, d.rowBuffer.data() + size_t(r) * d.rowRoom,
                size_t(dib.stride));
  return true;
}

}  // namespace

namespace {

std::optional<host::Dib> DecodeFromMemory(const uint8_t* data, size_t size) {
  const auto state = std::make_unique<Decode>();
  Decode& d = *state;
  if (!data || size == 0) return std::nullopt;
  d.source = Source{data, size, 0};
  // The release folder's copy starts with one marker byte before the signature.
  d.source.at = size - formats::ReadPictureBytes({data, size}).size();

  d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, SilentError, SilentWarning);
  if (!d.png) return std::nullopt;
  d.info = png_create_info_struct(d.png);
  d.end = png_create_info_struct(d.png);
  if (!d.info || !d.end) return std::nullopt;
  if (setjmp(png_jmpbuf(d.png))) return std::nullopt;
  if (!DecodeInto(d)) return std::nullopt;
  return std::move(d.dib);
}

}  // namespace

std::optional<host::Dib> LoadPngBitmap(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!host::ReadFileCapped(path, bytes, kMaxFileBytes)) return std::nullopt;
  return DecodeFromMemory(bytes.data(), bytes.size());
}

std::optional<host::Dib> LoadPngBitmapFromMemory(const uint8_t* data, size_t size) {
  return DecodeFromMemory(data, size);
}
