/*
 * Turns the bytes of a picture file into a QImage. LoadPngPicture reads the file and hands it to
 * LoadPictureBytes, which drops the release marker and tries the PNG signature, then
 * LoadBitmapFile, then Qt's decoders. LoadBitmapFile works out from the headers how many bytes the
 * pixels need, and builds a BitmapReader only once they are known to be there. Pixels of 32 bits
 * then go through AnalyzeAlpha, whose answer picks the format ToImage creates. No state is kept
 * between calls.
 */
#include "editor/picture/picture_loader.h"

#include <QPainter>
#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "formats/release_copy.h"
#include "host/core/files.h"

namespace editor::picture {

namespace {

// Bigger pictures than this are refused rather than allocated: the largest
// surface the runtime makes (16384 on a side, 256 MB of 32-bit pixels). A
// run-length file of a few bytes can declare any size, so the cap, not the
// file's length, bounds what its decoding allocates.
constexpr int64_t kMaxPixels = int64_t(1) << 26;
constexpr int64_t kMaxSide = 16384;
// Far past the largest picture of the largest size above in any format.
constexpr size_t kMaxPictureFile = size_t{2} << 30;

// Little-endian reads without a bounds check: the caller must have made sure that the last byte
// read lies inside the span.
uint16_t U16(std::span<const uint8_t> b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }
uint32_t U32(std::span<const uint8_t> b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Bytes per stored row, padded to a multiple of four. Five pixels of 24 bits are 120 bits, rounded
// up to 128, so 16 bytes.
int64_t Stride(int64_t width, int bits) { return ((width * bits + 31) & ~int64_t(31)) / 8; }

bool IsPng(std::span<const uint8_t> b) {
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return b.size() >= 8 && std::equal(sig, sig + 8, b.begin());
}

// Needs a 32-bit image, because each scan line is read as uint32_t.
uint32_t AnalyzeImage(const QImage& argb) {
  std::vector<uint32_t> px;
  px.reserve(size_t(argb.width()) * argb.height());
  for (int y = 0; y < argb.height(); ++y) {
    auto* row = reinterpret_cast<const uint32_t*>(argb.constScanLine(y));
    px.insert(px.end(), row, row + argb.width());
  }
  return AnalyzeAlpha(px);
}

// A decoded image with an alpha channel keeps it when the pixels use it;
// otherwise it is drawn over opaque white.
QImage FinishDecoded(QImage img) {
  if (img.isNull()) return img;
  if (!img.hasAlphaChannel()) return img.convertToFormat(QImage::Format_RGB32);
  img = img.convertToFormat(QImage::Format_ARGB32);
  // The class only decides whether alpha is kept; the image stays ARGB32 even when the answer is
  // kAlphaPremultiplied.
  if (AnalyzeImage(img) != 0) return img;
  // Reached when no alpha class was found. A picture of nothing but zero pixels lands here too and
  // comes out white.
  QImage flat(img.size(), QImage::Format_RGB32);
  flat.fill(Qt::white);
  QPainter p(&flat);
  p.drawImage(0, 0, img);
  p.end();
  return flat;
}

QImage DecodeEmbedded(std::span<const uint8_t> b) {
  QImage img;
  // The length parameter is an int, so the size is clamped before the cast to keep it from turning
  // negative.
  if (!img.loadFromData(b.data(), int(std::min<size_t>(b.size(), INT32_MAX)))) return QImage();
  return FinishDecoded(img);
}

// Channel value of a bit-field mask scaled to 0..255.
struct Mask {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;
  explicit Mask(uint32_t m = 0) : mask(m) {
    // A zero mask keeps max at 0, which get answers with 0; shifting by countr_zero(0), which is
    // 32, would be undefined.
    if (!m) return;
    shift = std::countr_zero(m);
    max = m >> shift;
  }
  // Mask 0x7C00 has shift 10 and max 31, so 0x4000 gives 16 * 255 / 31 = 131. The product is
  // 64-bit because a wide mask would overflow 32 bits.
  uint32_t get(uint32_t v) const { return max ? uint32_t(uint64_t((v & mask) >> shift) * 255 / max) : 0; }
};

struct Header {
  // Signed 64-bit, so sums built from 32-bit file fields cannot overflow. The height keeps its
  // sign, which later tells the row order.
  int64_t width = 0, height = 0;
  int bits = 0;
  uint32_t compression = 0;
  int64_t imageSize = 0;
  int64_t coloursUsed = 0;
  int64_t size = 0;  // of the info header
  bool core = false;
};

// Sizes every sum and decoder below relies on; bigger pictures are refused
// rather than allocated.
bool SaneSize(const Header& h) {
  const int64_t rows = std::llabs(h.height);
  // Both limits are needed: 16384 x 4096 is exactly kMaxPixels and passes, while 16384 x 16384
  // meets the side limit but not the pixel limit.
  return h.width > 0 && rows > 0 && h.width <= kMaxSide && rows <= kMaxSide && h.width * rows <= kMaxPixels;
}

// Decodes the pixels of a header that LoadBitmapFile has accepted. Uncompressed rows are read
// without bounds checks, so the caller must have proved that all of them fit from the offset;
// run-length data is checked while reading.
class BitmapReader {
 public:
  BitmapReader(std::span<const uint8_t> b, const Header& h, int64_t offset, std::vector<uint32_t> palette)
      : b_(b), h_(h), offset_(offset), palette_(std::move(palette)) {}

  // The pixels in memory order (rows as stored), 0xAARRGGBB; false when the
  // data cannot be decoded.
  bool Read(std::vector<uint32_t>& out) {
    const int64_t w = h_.width, rows = std::llabs(h_.height);
    out.assign(size_t(w * rows), 0);
    if (h_.compression == 1 || h_.compression == 2) return ReadRle(out);
    const int64_t stride = Stride(w, h_.bits);
    // Defaults without explicit masks: five bits per channel for 16-bit pixels, eight per channel
    // for 32-bit ones.
    Mask r(0x7C00), g(0x3E0), bl(0x1F), a(0);
    if (h_.bits == 32) r = Mask(0xFF0000), g = Mask(0xFF00), bl = Mask(0xFF), a = Mask(0xFF000000);
    // Compression 3 brings its own masks. If the alpha mask is 0, 32-bit pixels keep their raw top
    // byte.
    if (h_.compression == 3) {
      r = Mask(masks_[0]), g = Mask(masks_[1]), bl = Mask(masks_[2]), a = Mask(masks_[3]);
    }
    for (int64_t y = 0; y < rows; ++y) {
      const size_t row = size_t(offset_ + y * stride);
      uint32_t* dst = out.data() + y * w;
      for (int64_t x = 0; x < w; ++x) {
        switch (h_.bits) {
          // The leftmost pixel sits in the highest bits: at 1 bit, x = 9 reads bit 6 of byte 1; at
          // 4 bits, even x takes the high half.
          case 1: dst[x] = Colour((b_[row + x / 8] >> (7 - x % 8)) & 1); break;
          case 4: dst[x] = Colour((b_[row + x / 2] >> (x % 2 ? 0 : 4)) & 15); break;
          case 8: dst[x] = Colour(b_[row + x]); break;
          case 24: {
            const size_t p = row + x * 3;
            dst[x] = 0xFF000000u | uint32_t(b_[p + 2]) << 16 | uint32_t(b_[p + 1]) << 8 | b_[p];
            break;
          }
          case 16: {
            const uint32_t v = U16(b_, row + x * 2);
            dst[x] = 0xFF000000u | r.get(v) << 16 | g.get(v) << 8 | bl.get(v);
            break;
          }
          case 32: {
            const uint32_t v = U32(b_, row + x * 4);
            // The alpha byte stays as stored: the analysis decides its use.
            dst[x] = (a.mask ? a.get(v) << 24 : v & 0xFF000000u) | r.get(v) << 16 | g.get(v) << 8 | bl.get(v);
            break;
          }
        }
      }
    }
    return true;
  }

  // Red, green, blue, alpha. Must be filled before Read, which uses them only for compression 3.
  uint32_t masks_[4] = {0, 0, 0, 0};

 private:
  uint32_t Colour(unsigned index) const {
    // A palette may be shorter than the bit depth allows, so an index past its end becomes black.
    return 0xFF000000u | (index < palette_.size() ? palette_[index] : 0);
  }

  // Run-length data: rows bottom-up; pixels left out stay black.
  bool ReadRle(std::vector<uint32_t>& out) {
    // The height is used without llabs because LoadBitmapFile refuses run-length data with a
    // negative height.
    const int64_t w = h_.width, rows = h_.height;
    const bool four = h_.compression == 2;
    size_t p = size_t(offset_);
    const size_t end = size_t(std::min<int64_t>(int64_t(b_.size()), offset_ + h_.imageSize));
    int64_t x = 0, y = 0;
    auto put = [&](unsigned index) {
      // Pixels beyond the row or the last line are dropped, but x still advances so that the rest
      // of the run is consumed.
      if (x < w && y < rows) out[size_t(y * w + x)] = Colour(index);
      ++x;
    };
    while (p + 2 <= end) {
      // A count above 0 repeats the value: in 4-bit data 03 12 draws indexes 1, 2, 1. A count of 0
      // makes the second byte a command: 0 ends the row, 1 ends the picture, 2 skips right and up,
      // and 3 or more announces that many literal pixels.
      const uint8_t n = b_[p], v = b_[p + 1];
      p += 2;
      if (n > 0) {
        for (int k = 0; k < n; ++k) put(four ? (k % 2 ? v & 15 : v >> 4) : v);
      } else if (v == 0) {
        x = 0;
        if (++y >= rows) break;
      } else if (v == 1) {
        break;
      } else if (v == 2) {
        if (p + 2 > end) return false;
        x += b_[p];
        y += b_[p + 1];
        p += 2;
        if (y >= rows) break;
      } else {
        // Five literal 4-bit pixels take 3 bytes, and p then moves on by 4.
        const size_t bytes = four ? (v + 1) / 2 : v;
        if (p + bytes > end) return false;
        for (int k = 0; k < v; ++k) put(four ? (k % 2 ? b_[p + k / 2] & 15 : b_[p + k / 2] >> 4) : b_[p + k]);
        p += (bytes + 1) & ~size_t(1);  // runs end on a word boundary
      }
    }
    // Data that stops without an end marker still counts as decoded; the rows read so far are
    // kept.
    return true;
  }

  std::span<const uint8_t> b_;
  Header h_;
  int64_t offset_;
  std::vector<uint32_t> palette_;
};

QImage ToImage(const std::vector<uint32_t>& px, const Header& h, uint32_t alpha) {
  const int w = int(h.width), rows = int(std::llabs(h.height));
  const QImage::Format f = alpha == kAlphaStraight        ? QImage::Format_ARGB32
                           : alpha == kAlphaPremultiplied ? QImage::Format_ARGB32_Premultiplied
                                                          : QImage::Format_RGB32;
  QImage img(w, rows, f);
  if (img.isNull()) return img;
  for (int r = 0; r < rows; ++r) {
    // Stored rows run bottom-up unless the height is negative.
    const int y = h.height < 0 ? r : rows - 1 - r;
    auto* dst = reinterpret_cast<uint32_t*>(img.scanLine(y));
    const uint32_t* src = px.data() + size_t(r) * w;
    for (int x = 0; x < w; ++x) dst[x] = alpha ? src[x] : (src[x] | 0xFF000000u);
  }
  return img;
}

}  // namespace

// Walks the pixels once and collects in s which kinds occur. The order can matter: 0x80404040
// followed by 0x00FFFFFF ends as straight, the reverse order as premultiplied, so callers should
// keep to memory order.
uint32_t AnalyzeAlpha(std::span<const uint32_t> pixels) {
  if (pixels.empty()) return 0;
  // Bits of s: 0x100 all-zero pixel, 1 colour with alpha 0, 2 opaque, 0x10 partial alpha with no
  // channel above it. The value 8 means straight alpha is settled.
  uint32_t s = 0;
  // Differs from the first pixel by construction, so the test that skips repeats cannot skip that
  // one.
  uint32_t prev = pixels[0] ^ 1;
  for (uint32_t p : pixels) {
    if (p == prev) continue;
    prev = p;
    const uint32_t a = p >> 24;
    if (p == 0) {
      s |= 0x100;
    } else if (a == 0) {
      if ((s & ~0x100u) > 2) {
        s = 8;
        break;
      }
      s |= 1;
    } else if (a == 255) {
      if (s & 1) {
        s = 8;
        break;
      }
      s |= 2;
    } else {
      // Premultiplied channels cannot exceed their alpha, so a pixel such as 0x80FF0000 proves
      // straight alpha.
      if (a < ((p >> 16) & 0xFF) || a < ((p >> 8) & 0xFF) || a < (p & 0xFF)) {
        s = 8;
        break;
      }
      s |= 0x10;
    }
  }
  // 0x102 means only all-zero and opaque pixels, a plain cut-out, which is treated as straight.
  // All opaque or all zero gives 0.
  if ((s & ~0x100u) == 8 || s == 0x102) return kAlphaStraight;
  if (s & 0x10) return kAlphaPremultiplied;
  return 0;
}

BitmapLoad LoadBitmapFile(std::span<const uint8_t> b) {
  BitmapLoad out;
  const int64_t total = int64_t(b.size());
  if (total < 16 || b[0] != 'B' || b[1] != 'M') return out;
  // The header size at offset 14 takes four bytes, so 18 are needed before it can be read.
  if (total < 18) return out;
  Header h;
  h.size = U32(b, 14);
  int64_t offset = 0;
  std::vector<uint32_t> palette;
  // A well-formed file names where its pixels start; it is used when it
  // points past the headers and the pixels fit from there.
  const int64_t declaredOffset = U32(b, 10);
  uint32_t masks[4] = {0, 0, 0, 0};

  if (h.size == 12) {
    if (total < 26) return out;
    h.core = true;
    h.width = U16(b, 18);
    h.height = U16(b, 20);
    if (U16(b, 22) != 1) return out;
    h.bits = U16(b, 24);
    if (!SaneSize(h)) return out;
    int64_t required = 0;
    if (h.bits == 1 || h.bits == 4 || h.bits == 8)
      required = 3 * (int64_t(1) << h.bits) + Stride(h.width, h.bits) * h.height + 12;
    else if (h.bits == 24)
      required = Stride(h.width, h.bits) * h.height + 12;
    else
      return out;
    // required counts from the end of the 14-byte file header.
    if (required + 14 > total) return out;
    out.flags = kFlagBitmap;
    offset = 26;
    if (h.bits <= 8) {
      const int n = 1 << h.bits;
      for (int k = 0; k < n; ++k) {
        const size_t p = 26 + size_t(k) * 3;
        palette.push_back(uint32_t(b[p + 2]) << 16 | uint32_t(b[p + 1]) << 8 | b[p]);
      }
      offset += 3 * n;
    }
  } else {
    // Header sizes that hold no bit count, or more than the largest
    // published header, are not bitmaps we can read.
    if (h.size < 16 || h.size > 124 || total < h.size + 14) return out;
    // Offsets count from the info header, which starts at byte 14. Fields that a shorter header
    // lacks read as 0, which the code below takes as the default.
    auto field = [&](int64_t at, int width) -> uint32_t {
      if (at + width > h.size) return 0;  // not in this header version
      return width == 2 ? U16(b, size_t(14 + at)) : U32(b, size_t(14 + at));
    };
    h.width = int32_t(field(4, 4));
    h.height = int32_t(field(8, 4));
    if (field(12, 2) != 1) return out;
    h.bits = int(field(14, 2));
    h.compression = field(16, 4);
    h.imageSize = field(20, 4);
    const int32_t ppm = int32_t(field(24, 4));
    h.coloursUsed = field(32, 4);
    // Pixels per metre to dots per inch: 3780 * 0.0254 is 96.01, so 96.
    if (ppm > 0) out.dpi = int(std::nearbyint(ppm * 0.0254));
    if (h.bits > 32) return out;
    // The flag is set so that LoadPictureBytes stops here instead of passing an oversized picture
    // on to Qt.
    if (h.bits != 0 && !SaneSize(h)) {
      out.flags = kFlagBitmap;
      return out;
    }
    const int64_t head = 14 + h.size;
    int64_t required = 0;
    // A bit count of 0 means the data after the header is a complete picture in another format,
    // which Qt decodes.
    if (h.bits == 0) {
      if (h.compression != 4 && h.compression != 5) return out;
      out.flags = kFlagBitmap;
      if (total < head + h.imageSize) return out;
      out.image = DecodeEmbedded(b.subspan(size_t(head), size_t(h.imageSize)));
      if (!out.image.isNull() && out.image.hasAlphaChannel())
        out.flags |= AnalyzeImage(out.image);
      return out;
    }
    if (h.bits == 1 || h.bits == 4 || h.bits == 8) {
      const int64_t entries = h.coloursUsed ? h.coloursUsed : (int64_t(1) << h.bits);
      offset = head + 4 * entries;
      if (offset > total) {
        out.flags = kFlagBitmap;
        return out;
      }
      // At most 256 entries are kept, although the offset above steps over all that are declared.
      for (int64_t k = 0; k < std::min<int64_t>(entries, 256); ++k)
        palette.push_back(U32(b, size_t(head + 4 * k)) & 0xFFFFFF);
      // Run-length rows have no fixed length, so the declared data size is all that can be checked
      // here.
      if (h.compression == 1 || h.compression == 2)
        required = offset + h.imageSize;
      else
        required = offset + Stride(h.width, h.bits) * std::llabs(h.height);
    } else if (h.bits == 16 || h.bits == 24 || h.bits == 32) {
      offset = head;
      // A 40-byte header is followed by three masks; longer ones hold them inside, from offset 40.
      // A 52-byte header has no fourth mask, so field yields 0 for alpha.
      if (h.compression == 3 && h.size <= 40 && h.bits != 24) {
        if (head + 12 > total) return out;
        for (int k = 0; k < 3; ++k) masks[k] = U32(b, size_t(head + 4 * k));
        offset += 12;
      } else if (h.compression == 3) {
        for (int k = 0; k < 4; ++k) masks[k] = field(40 + 4 * k, 4);
      }
      // A palette is optional at these depths and not used, only stepped over.
      if ((h.compression == 0 || h.compression == 3) && h.coloursUsed > 0) offset += 4 * h.coloursUsed;
      if (h.compression == 4 || h.compression == 5) {
        out.flags = kFlagBitmap;
        return out;
      }
      if (h.compression != 0 && h.compression != 3) return out;
      if (h.compression == 3 && h.bits == 24) return out;
      required = offset + Stride(h.width, h.bits) * std::llabs(h.height);
    } else {
      return out;
    }
    out.flags = kFlagBitmap;
    if (required > total) return out;
  }

  const int64_t rows = std::llabs(h.height);
  const bool rle = h.compression == 1 || h.compression == 2;
  // Run-length data is bottom-up, 8-bit (1) or 4-bit (2) only.
  if (rle && (h.height < 0 || (h.compression == 1 ? h.bits != 8 : h.bits != 4))) return out;
  if (!rle && h.bits <= 8 && h.compression != 0) return out;
  if ((h.size == 12 || h.size == 40) && declaredOffset >= offset) {
    const int64_t need = rle ? h.imageSize : Stride(h.width, h.bits) * rows;
    if (declaredOffset + need <= total) offset = declaredOffset;
  }
  BitmapReader reader(b, h, offset, std::move(palette));
  std::copy(masks, masks + 4, reader.masks_);
  std::vector<uint32_t> px;
  if (!reader.Read(px)) return out;
  // Only 32-bit pixels carry a stored alpha byte; Read gives the others 0xFF.
  const uint32_t alpha = h.bits == 32 ? AnalyzeAlpha(px) : 0;
  out.flags |= alpha;
  out.image = ToImage(px, h, alpha);
  return out;
}

std::optional<QImage> LoadPictureBytes(std::span<const uint8_t> bytes) {
  // A release copy holds the file after its marker.
  bytes = formats::ReadPictureBytes(bytes);
  if (bytes.empty()) return std::nullopt;
  if (IsPng(bytes)) {
    QImage img = DecodeEmbedded(bytes);
    if (img.isNull()) return std::nullopt;
    return img;
  }
  const BitmapLoad bmp = LoadBitmapFile(bytes);
  // Nonzero flags settle the matter: a bitmap that was recognised but not decoded fails here and
  // is not tried again below.
  if (bmp.flags != 0) {
    if (bmp.image.isNull()) return std::nullopt;
    return bmp.image;
  }
  QImage img = DecodeEmbedded(bytes);
  if (img.isNull()) return std::nullopt;
  return img;
}

std::optional<QImage> LoadPngPicture(const QString& path) {
  if (path.trimmed().isEmpty()) return QImage();
  std::vector<uint8_t> data;
  if (!host::ReadFileCapped(path.toStdString(), data, kMaxPictureFile)) return std::nullopt;
  return LoadPictureBytes(data);
}

}  // namespace editor::picture
