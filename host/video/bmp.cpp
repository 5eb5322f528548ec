/*
 * Turns the bytes of a BMP file into a bottom-up 32-bit Dib and reads single pixels back out of a
 * Dib. DecodeBmp works in a fixed order: header fields, picture size, channel masks, palette, then
 * pixels, since each step relies on limits the earlier ones have checked. Run-length data and
 * plain rows take separate paths but write through the same `put` helper. The result is built in a
 * local Dib and moved into *out at the very end, so a failed decode leaves *out as it was.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/video/dib.h"

#include "host/core/files.h"

namespace host {
namespace {

constexpr int32_t kMaxSide = 16384;
// Needed besides kMaxSide: 16384 x 16384 would pass the side limit but is 268 million pixels. This
// caps the decoded picture at 256 MiB.
constexpr int64_t kMaxPixels = int64_t(64) << 20;

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

bool Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

// One colour channel of a 16- or 32-bit pixel. Build it with MakeChannel: a nonzero mask with bits
// == 0 would keep the loop in Get from ending.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  uint32_t Get(uint32_t v) const {
    if (!mask) return 0;
    const uint32_t c = (v & mask) >> shift;
    if (bits >= 8) return c >> (bits - 8);
    // Widen by repeating the top bits, so a full channel becomes 255.
    uint32_t r = 0;
    // With 5 bits, c = 16 gives r = 16, then 16 * 32 + 16 = 528 with have = 10, and 528 >> 2 =
    // 132.
    int have = 0;
    while (have < 8) {
      r = (r << bits) | c;
      have += bits;
    }
    return r >> (have - 8);
  }
};

// Finds the lowest set bit, then counts the ones from there: 0x03E0 gives shift 5 and bits 5. A
// zero mask must return early, as the shift loop would find no bit to stop at.
Channel MakeChannel(uint32_t mask) {
  Channel c;
  c.mask = mask;
  if (!mask) return c;
  while (!((mask >> c.shift) & 1)) ++c.shift;
  uint32_t m = mask >> c.shift;
  while (m & 1) {
    ++c.bits;
    m >>= 1;
  }
  return c;
}

}  // namespace

// Does not check x and y, so the caller must keep them inside the picture. A palette index past
// the end of the table reads as black.
uint32_t Dib::PixelArgb(int32_t x, int32_t y) const {
  const int32_t row = bottomUp ? height - 1 - y : y;
  const uint8_t* p = bits.data() + size_t(row) * size_t(stride);
  auto pal = [&](uint32_t i) { return i < palette.size() ? palette[i] & 0xFFFFFF : 0u; };
  switch (bitCount) {
    // The leftmost pixel sits in the highest bit: x = 0 is bit 7 of the first byte, x = 9 is bit 6
    // of the second.
    case 1: return pal((p[x >> 3] >> (7 - (x & 7))) & 1);
    case 4: return pal((p[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF);
    case 8: return pal(p[x]);
    case 24: return uint32_t(p[x * 3]) | (uint32_t(p[x * 3 + 1]) << 8) | (uint32_t(p[x * 3 + 2]) << 16);
    case 32: return U32(p + x * 4);
    default: return 0;
  }
}

bool DecodeBmp(const uint8_t* data, size_t size, Dib* out, std::string* error) {
  if (size < 14 + 12) return Fail(error, "file too short for its headers");
  if (data[0] != 'B' || data[1] != 'M') return Fail(error, "not a BMP file");
  const uint32_t offBits = U32(data + 10);
  const uint32_t hdrSize = U32(data + 14);
  if (hdrSize < 12 || hdrSize > size - 14) return Fail(error, "bad info header size");
  const uint8_t* h = data + 14;
  int32_t width, height;
  uint16_t bitCount;
  uint32_t compression = 0, clrUsed = 0;
  bool core = hdrSize < 40;
  if (core) {
    if (hdrSize != 12) return Fail(error, "bad core header size");
    width = U16(h + 4);
    height = int16_t(U16(h + 6));
    bitCount = U16(h + 10);
  } else {
    width = int32_t(U32(h + 4));
    height = int32_t(U32(h + 8));
    bitCount = U16(h + 14);
    compression = U32(h + 16);
    clrUsed = U32(h + 32);
  }
  bool topDown = height < 0;
  // Must come before the negation below, because INT32_MIN has no positive counterpart in 32 bits.
  if (height == INT32_MIN) return Fail(error, "bad height");
  if (topDown) height = -height;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
      int64_t(width) * height > kMaxPixels)
    return Fail(error, "bad picture size");

  // Channel masks.
  uint32_t rMask = 0, gMask = 0, bMask = 0, aMask = 0;
  size_t paletteAt = 14 + hdrSize;
  if (compression == 3 || compression == 6) {
    if (bitCount != 16 && bitCount != 32) return Fail(error, "bit fields need 16 or 32 bits");
    const size_t n = compression == 6 ? 4 : 3;
    // The masks lie at the same offsets whether a longer header contains them or they follow a
    // 40-byte one. What differs is which length proves that they are there.
    if (hdrSize >= 40 + n * 4) {
      rMask = U32(h + 40);
      gMask = U32(h + 44);
      bMask = U32(h + 48);
      if (n == 4) aMask = U32(h + 52);
    } else {
      // The masks follow a plain 40-byte header.
      if (hdrSize != 40 || size < 14 + 40 + n * 4) return Fail(error, "bit field masks missing");
      rMask = U32(h + 40);
      gMask = U32(h + 44);
      bMask = U32(h + 48);
      if (n == 4) aMask = U32(h + 52);
      paletteAt += n * 4;
    }
  } else if (compression == 0) {
    if (bitCount == 16) {
      rMask = 0x7C00;
      gMask = 0x03E0;
      bMask = 0x001F;
    } else if (bitCount == 24 || bitCount == 32) {
      rMask = 0xFF0000;
      gMask = 0xFF00;
      bMask = 0xFF;
    } else if (bitCount != 1 && bitCount != 4 && bitCount != 8) {
      return Fail(error, "unsupported bit count");
    }
  } else if (compression == 1) {
    if (bitCount != 8 || topDown) return Fail(error, "bad RLE8 picture");
  } else if (compression == 2) {
    if (bitCount != 4 || topDown) return Fail(error, "bad RLE4 picture");
  } else {
    return Fail(error, "unsupported compression");
  }

  // Palette.
  std::vector<uint32_t> palette;
  if (bitCount <= 8) {
    const uint32_t maxColors = 1u << bitCount;
    // A count of 0 stands for the full table, and a larger count than the depth can index is cut
    // down. With the palette at 54, 4-byte entries and pixels at 118, at most (118 - 54) / 4 = 16
    // entries are read.
    uint32_t n = clrUsed ? clrUsed : maxColors;
    if (n > maxColors) n = maxColors;
    const size_t entry = core ? 3 : 4;
    // Files that store fewer entries than the bit count allows end the
    // palette where the pixels start.
    if (offBits > paletteAt) n = std::min<uint32_t>(n, uint32_t((offBits - paletteAt) / entry));
    if (paletteAt > size || (size - paletteAt) / entry < n) return Fail(error, "palette beyond the file");
    // Sized for the whole index range, with black for entries the file lacks, so the pixel loops
    // can index it without a check.
    palette.resize(maxColors, 0);
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* e = data + paletteAt + i * entry;
      palette[i] = uint32_t(e[0]) | (uint32_t(e[1]) << 8) | (uint32_t(e[2]) << 16);
    }
  }
  if (offBits >= size) return Fail(error, "pixel data beyond the file");
  const uint8_t* px = data + offBits;
  const size_t pxSize = size - offBits;

  Dib d;
  d.width = width;
  d.height = height;
  d.bottomUp = true;
  d.bitCount = 32;
  d.stride = width * 4;
  d.bits.assign(size_t(d.stride) * size_t(height), 0);
  // Row `r` in file order maps to picture row y.
  auto put = [&](int32_t x, int32_t y, uint32_t argb) {
    // y counts from the picture's top while memory starts with the bottom row, hence the flip.
    uint8_t* p = d.bits.data() + size_t(height - 1 - y) * size_t(d.stride) + size_t(x) * 4;
    std::memcpy(p, &argb, 4);
  };
  auto fileRowToY = [&](int32_t r) { return topDown ? r : height - 1 - r; };

  if (compression == 1 || compression == 2) {
    // RLE: pixels never written stay index 0.
    const bool four = compression == 2;
    int32_t x = 0, r = 0;
    size_t i = 0;
    auto pal = [&](uint32_t idx) { return palette[idx & (four ? 0xF : 0xFF)]; };
    for (int32_t yy = 0; yy < height; ++yy)
      for (int32_t xx = 0; xx < width; ++xx) put(xx, yy, palette[0]);
    // Each step needs a byte pair. Data that ends without an end-of-bitmap mark is accepted, with
    // the picture as far as it was drawn.
    while (i + 1 < pxSize) {
      const uint8_t n = px[i], v = px[i + 1];
      i += 2;
      if (n > 0) {
        // A run in RLE4 alternates the two nibbles of v: n = 5 with v = 0x3A draws 3, A, 3, A, 3.
        // Pixels past the right edge are skipped, not wrapped to the next row, though x still
        // advances.
        for (int k = 0; k < n; ++k, ++x) {
          if (x >= width || r >= height) continue;
          const uint32_t idx = four ? ((k & 1) ? (v & 0xF) : (v >> 4)) : v;
          put(x, fileRowToY(r), pal(idx));
        }
        continue;
      }
      if (v == 0) {  // end of line
        x = 0;
        ++r;
      } else if (v == 1) {  // end of bitmap
        break;
      } else if (v == 2) {  // delta
        if (i + 2 > pxSize) return Fail(error, "truncated RLE delta");
        x += px[i];
        r += px[i + 1];
        i += 2;
      } else {  // absolute run of v pixels, padded to a word
        // Five RLE4 pixels take 3 bytes, and i then moves on by 4. That padding may carry i one
        // past the end, which the loop condition catches.
        const size_t bytes = four ? (size_t(v) + 1) / 2 : size_t(v);
        if (bytes > pxSize - i) return Fail(error, "truncated RLE run");
        for (int k = 0; k < v; ++k, ++x) {
          if (x >= width || r >= height) continue;
          const uint32_t idx = four ? ((k & 1) ? (px[i + k / 2] & 0xF) : (px[i + k / 2] >> 4)) : px[i + k];
          put(x, fileRowToY(r), pal(idx));
        }
        i += (bytes + 1) & ~size_t(1);
      }
      if (r >= height) break;
    }
    *out = std::move(d);
    return true;
  }

  // Rows are padded to 4 bytes: 5 pixels of 24 bits take 15 bytes, stored as 16. The check below
  // counts the last row's padding too.
  const int64_t rowBytes = ((int64_t(bitCount) * width + 31) / 32) * 4;
  if (rowBytes * height > int64_t(pxSize)) return Fail(error, "pixel data shorter than the picture");
  const Channel cr = MakeChannel(rMask), cg = MakeChannel(gMask), cb = MakeChannel(bMask),
                ca = MakeChannel(aMask);
  for (int32_t r = 0; r < height; ++r) {
    const uint8_t* row = px + size_t(rowBytes) * size_t(r);
    const int32_t y = fileRowToY(r);
    for (int32_t x = 0; x < width; ++x) {
      uint32_t argb;
      switch (bitCount) {
        case 1: argb = palette[(row[x >> 3] >> (7 - (x & 7))) & 1]; break;
        case 4: argb = palette[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF]; break;
        case 8: argb = palette[row[x]]; break;
        case 16: {
          const uint32_t v = U16(row + x * 2);
          argb = (cr.Get(v) << 16) | (cg.Get(v) << 8) | cb.Get(v) | (ca.Get(v) << 24);
          break;
        }
        case 24: argb = uint32_t(row[x * 3]) | (uint32_t(row[x * 3 + 1]) << 8) | (uint32_t(row[x * 3 + 2]) << 16); break;
        default: {
          const uint32_t v = U32(row + x * 4);
          argb = (cr.Get(v) << 16) | (cg.Get(v) << 8) | cb.Get(v) | (ca.Get(v) << 24);
          // Uncompressed pixels have no alpha mask, so ca yields 0 and the top byte is carried
          // over unchanged.
          if (compression == 0) argb = (argb & 0xFFFFFF) | (v & 0xFF000000u);
          break;
        }
      }
      put(x, y, argb);
    }
  }
  *out = std::move(d);
  return true;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* out, size_t limit) {
  return ReadFileCapped(path, *out, limit);
}

}  // namespace host
