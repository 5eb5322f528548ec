#include "formats/packed_event.h"

#include <cstring>

namespace formats {

namespace {

// Writes a zero run of `run` bytes (run >= 1) as 00 FF chunks and a rest.
inline uint8_t* PutZeroRun(uint8_t* w, size_t run) {
  while (run >= 255) {
    *w++ = 0;
    *w++ = 255;
    run -= 255;
  }
  if (run) {
    *w++ = 0;
    *w++ = uint8_t(run);
  }
  return w;
}

}  // namespace

void EncodePackedStream(std::span<const uint8_t> source, std::vector<uint8_t>& out) {
  // Worst case: every zero costs two bytes; one more for the end byte.
  const size_t start = out.size();
  out.resize(start + 2 * source.size() + 1);
  uint8_t* const base = out.data() + start;
  uint8_t* w = base;
  const uint8_t* p = source.data();
  const uint8_t* const end = p + source.size();
  while (p < end) {
    const uint8_t* z = static_cast<const uint8_t*>(std::memchr(p, 0, size_t(end - p)));
    if (!z) z = end;
    const size_t lit = size_t(z - p);
    std::memcpy(w, p, lit);
    w += lit;
    p = z;
    if (p == end) break;
    const uint8_t* q = p;
    while (q < end && *q == 0) ++q;
    w = PutZeroRun(w, size_t(q - p));
    p = q;
  }
  *w++ = kPackedEndByte;
  out.resize(start + size_t(w - base));
}

std::vector<uint8_t> PackEventBytes(std::span<const uint8_t> source) {
  std::vector<uint8_t> out;
  if (uint64_t(source.size()) > kMaxPackSource) return out;
  out.resize(kPackedHeaderSize);
  StoreU32(out.data(), uint32_t(source.size() + 1));
  EncodePackedStream(source, out);
  return out;
}

const char* PackedErrorText(PackedError e) {
  switch (e) {
    case PackedError::kNone: return "ok";
    case PackedError::kTooShort: return "packed file too short for its length";
    case PackedError::kBadLength: return "packed file length is 0 or too large";
    case PackedError::kZeroCount: return "packed file holds a zero run of count 0";
    case PackedError::kTruncatedRun: return "packed file ends inside a zero run";
    case PackedError::kShortStream: return "packed file ends before its length";
  }
  return "unknown error";
}

PackedError DecodePackedStream(std::span<const uint8_t> stream, std::span<uint8_t> dst) {
  const uint8_t* r = stream.data();
  const uint8_t* const rend = r + stream.size();
  uint8_t* w = dst.data();
  uint8_t* const wend = w + dst.size();
  while (w < wend) {
    if (r >= rend) return PackedError::kShortStream;
    // Copy literals up to the next zero or until dst is full.
    size_t avail = size_t(rend - r);
    const size_t room = size_t(wend - w);
    if (avail > room) avail = room;
    const uint8_t* z = static_cast<const uint8_t*>(std::memchr(r, 0, avail));
    const size_t lit = z ? size_t(z - r) : avail;
    std::memcpy(w, r, lit);
    w += lit;
    r += lit;
    if (!z) continue;
    // r points at a zero byte with room left in dst.
    if (r + 1 >= rend) return PackedError::kTruncatedRun;
    const size_t count = r[1];
    if (count == 0) return PackedError::kZeroCount;
    const size_t n = count < size_t(wend - w) ? count : size_t(wend - w);
    std::memset(w, 0, n);
    w += n;
    r += 2;
  }
  return PackedError::kNone;
}

PackedError UnpackEventBytes(std::span<const uint8_t> file, std::vector<uint8_t>& out,
                             uint32_t maxLength) {
  out.clear();
  if (file.size() < kPackedHeaderSize) return PackedError::kTooShort;
  const uint32_t length = LoadU32(file.data());
  if (length == 0 || length > maxLength) return PackedError::kBadLength;
  // Two coded bytes stand for at most 255 decoded ones, so a stream this
  // short cannot fill L: refuse before allocating.
  const uint64_t stream = file.size() - kPackedHeaderSize;
  if (uint64_t(length) > stream * 128) return PackedError::kShortStream;
  out.resize(length);
  PackedError e = DecodePackedStream(file.subspan(kPackedHeaderSize), out);
  if (e != PackedError::kNone) out.clear();
  return e;
}

}  // namespace formats
