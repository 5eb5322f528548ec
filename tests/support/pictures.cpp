/*
 * Lays out BMP and PNG files byte by byte in a growing vector. BMP fields and the deflate block
 * lengths go through the little-endian Put16 and Put32, PNG fields through Put32be. MakeBmp24
 * packs its pixels into a BmpSpec for MakeBmp, while MakePng frames its parts with Chunk. Spec
 * fields are written as given, with no check that they agree.
 */
#include "tests/support/pictures.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace velk_test {
namespace {

void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}
void Put32be(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 3; i >= 0; --i) v.push_back(uint8_t(x >> (8 * i)));
}

// Bitwise CRC-32 as PNG uses it, low bit first. The subtraction gives all ones when the low bit is
// set and zero otherwise, so the polynomial is applied without a branch.
uint32_t Crc32(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

// The length counts the data alone, but the CRC also covers the four type letters, hence the
// joined body.
void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  Put32be(out, uint32_t(data.size()));
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  Put32be(out, Crc32(body.data(), body.size()));
}

}  // namespace

std::vector<uint8_t> MakeBmp(const BmpSpec& s) {
  std::vector<uint8_t> h;
  const bool core = s.headerSize == 12;
  if (core) {
    Put32(h, 12);
    Put16(h, uint32_t(s.width));
    Put16(h, uint32_t(s.height));
    Put16(h, 1);
    Put16(h, s.bitCount);
  } else {
    Put32(h, s.headerSize);
    Put32(h, uint32_t(s.width));
    Put32(h, uint32_t(s.height));
    Put16(h, 1);
    Put16(h, s.bitCount);
    Put32(h, s.compression);
    Put32(h, uint32_t(s.pixels.size()));
    Put32(h, 0);
    Put32(h, 0);
    Put32(h, uint32_t(s.palette.size()));
    Put32(h, 0);
    while (h.size() < s.headerSize) h.push_back(0);
    // Masks follow the padded header and so count towards the pixel offset below.
    for (uint32_t m : s.masks) Put32(h, m);
  }
  for (uint32_t c : s.palette) {
    h.push_back(uint8_t(c));
    h.push_back(uint8_t(c >> 8));
    h.push_back(uint8_t(c >> 16));
    if (!core) h.push_back(0);
  }
  std::vector<uint8_t> f{'B', 'M'};
  Put32(f, uint32_t(14 + h.size() + s.pixels.size()));
  Put32(f, 0);
  Put32(f, uint32_t(14 + h.size()));
  f.insert(f.end(), h.begin(), h.end());
  f.insert(f.end(), s.pixels.begin(), s.pixels.end());
  return f;
}

std::vector<uint8_t> MakeBmp24(int32_t width, int32_t height, const std::vector<uint32_t>& argb) {
  BmpSpec s;
  s.width = width;
  s.height = height;
  s.bitCount = 24;
  // Rows are padded to four bytes: width 3 gives (72 + 31) / 32 = 3 words, 12 bytes for 9 of
  // pixels.
  const int32_t stride = ((24 * width + 31) / 32) * 4;
  s.pixels.assign(size_t(stride) * height, 0);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t c = argb[size_t(y) * width + x];
      uint8_t* p = &s.pixels[size_t(height - 1 - y) * stride + x * 3];
      p[0] = uint8_t(c);
      p[1] = uint8_t(c >> 8);
      p[2] = uint8_t(c >> 16);
    }
  return MakeBmp(s);
}

std::vector<uint8_t> MakePng(const PngSpec& s) {
  std::vector<uint8_t> out{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<uint8_t> ihdr;
  Put32be(ihdr, uint32_t(s.width));
  Put32be(ihdr, uint32_t(s.height));
  ihdr.push_back(s.bitDepth);
  ihdr.push_back(s.colorType);
  ihdr.push_back(0);
  ihdr.push_back(0);
  ihdr.push_back(0);
  Chunk(out, "IHDR", ihdr);
  if (!s.palette.empty()) {
    std::vector<uint8_t> plte;
    for (uint32_t c : s.palette) {
      plte.push_back(uint8_t(c >> 16));
      plte.push_back(uint8_t(c >> 8));
      plte.push_back(uint8_t(c));
    }
    Chunk(out, "PLTE", plte);
  }
  std::vector<uint8_t> raw;
  for (const auto& row : s.rows) {
    raw.push_back(0);
    raw.insert(raw.end(), row.begin(), row.end());
  }
  // zlib stream of stored blocks.
  std::vector<uint8_t> z{0x78, 0x01};
  size_t pos = 0;
  // A stored block holds at most 65535 bytes, so 70000 become 65535 with flag 0 and 4465 with flag
  // 1. Testing at the end gives empty input its final block too.
  do {
    const size_t n = std::min<size_t>(65535, raw.size() - pos);
    z.push_back(pos + n == raw.size() ? 1 : 0);
    Put16(z, uint32_t(n));
    Put16(z, uint32_t(~n & 0xFFFF));
    z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
    pos += n;
  } while (pos < raw.size());
  // Adler-32 of the unpacked bytes, which closes the zlib stream in big-endian order.
  uint32_t a = 1, b = 0;
  for (uint8_t c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  Put32be(z, (b << 16) | a);
  Chunk(out, "IDAT", z);
  Chunk(out, "IEND", {});
  return out;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  // An empty vector still creates the file, with no bytes in it.
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

}  // namespace velk_test
