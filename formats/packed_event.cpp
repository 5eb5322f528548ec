#include "formats/packed_event.h"

#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Pointer past the zero bytes starting at p (p <= end).
inline const uint8_t* SkipZeros(const uint8_t* p, const uint8_t* end) {
  while (end - p >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    if (w) return p + (__builtin_ctzll(w) >> 3);  // little-endian: lowest set byte first
    p += 8;
  }
  while (p < end && *p == 0) ++p;
  return p;
}

}  // namespace

void EncodePackedStream(std::span<const uint8_t> source, std::vector<uint8_t>& out) {
  // Worst case: every zero costs two bytes; one more for the end byte. The
  // scratch block is left uninitialised so only the bytes written are touched.
  const size_t bound = 2 * source.size() + 1;
  std::unique_ptr<uint8_t[]> scratch(new uint8_t[bound]);
  uint8_t* const base = scratch.get();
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
    const uint8_t* q = SkipZeros(p, end);
    w = PutZeroRun(w, size_t(q - p));
    p = q;
  }
  *w++ = kPackedEndByte;
  out.insert(out.end(), base, w);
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

namespace {

// Fast path: while at least kStreamSlack stream bytes remain and dst has room
// for a whole run plus one over-wide store, copy 16 bytes at a time; stores
// may run past the bytes they mean but never past dst, and later stores
// overwrite the excess.
constexpr size_t kChunk = 16;
constexpr size_t kStreamSlack = kChunk + 2;
constexpr size_t kZeroStep = 4 * kChunk;
constexpr size_t kDstSlack = 255 + kZeroStep;

inline void Store16(uint8_t* w, const uint8_t* r) { std::memcpy(w, r, kChunk); }

// Index of the first zero byte in r[0..16), or 16.
inline unsigned FirstZero16(const uint8_t* r) {
#if defined(__SSE2__)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r));
  const unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
  return mask ? unsigned(__builtin_ctz(mask)) : 16u;
#else
  for (unsigned i = 0; i < kChunk; ++i)
    if (r[i] == 0) return i;
  return 16u;
#endif
}

}  // namespace

size_t PackedStreamReader::Read(std::span<uint8_t> dst) {
  uint8_t* w = dst.data();
  uint8_t* const wend = w + dst.size();
  if (ended_ || dst.empty()) return 0;
  // The rest of a run that the previous read cut off.
  if (zeros_) {
    const size_t n = zeros_ < dst.size() ? zeros_ : dst.size();
    std::memset(w, 0, n);
    w += n;
    zeros_ -= n;
  }
  const uint8_t* r = r_;
  const uint8_t* const rend = end_;
  static const uint8_t kZeros[kChunk] = {};
  auto fail = [&](PackedError e) {
    error_ = e;
    ended_ = true;
    r_ = r;
    return size_t(w - dst.data());
  };
  while (size_t(rend - r) >= kStreamSlack && size_t(wend - w) >= kDstSlack) {
    const unsigned z = FirstZero16(r);
    Store16(w, r);
    w += z;
    r += z;
    if (z == kChunk) continue;
    const size_t count = r[1];
    if (count == 0 && mode_ == PackedMode::kStrict) return fail(PackedError::kZeroCount);
    for (size_t k = 0; k < count; k += kZeroStep) {
      Store16(w + k, kZeros);
      Store16(w + k + kChunk, kZeros);
      Store16(w + k + 2 * kChunk, kZeros);
      Store16(w + k + 3 * kChunk, kZeros);
    }
    w += count;
    r += 2;
  }
  while (w < wend) {
    if (r >= rend) return fail(PackedError::kShortStream);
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
    if (r + 1 >= rend) {
      if (mode_ == PackedMode::kStrict) return fail(PackedError::kTruncatedRun);
      r = rend;  // a zero without its count adds nothing
      continue;
    }
    const size_t count = r[1];
    if (count == 0 && mode_ == PackedMode::kStrict) return fail(PackedError::kZeroCount);
    const size_t n = count < size_t(wend - w) ? count : size_t(wend - w);
    std::memset(w, 0, n);
    w += n;
    zeros_ = count - n;
    r += 2;
  }
  r_ = r;
  return dst.size();
}

PackedError ReadPackedLength(std::span<const uint8_t> file, uint32_t& length, uint32_t maxLength) {
  length = 0;
  if (file.size() < kPackedHeaderSize) return PackedError::kTooShort;
  const uint32_t l = LoadU32(file.data());
  if (l == 0 || l > maxLength) return PackedError::kBadLength;
  // Two coded bytes stand for at most 255 decoded ones, so a stream this
  // short cannot code L bytes: refuse before anything is allocated.
  const uint64_t stream = file.size() - kPackedHeaderSize;
  if (uint64_t(l) > stream * 128) return PackedError::kShortStream;
  length = l;
  return PackedError::kNone;
}

namespace {

std::span<const uint8_t> StreamOf(std::span<const uint8_t> file) {
  return file.size() < kPackedHeaderSize ? std::span<const uint8_t>() : file.subspan(kPackedHeaderSize);
}

}  // namespace

PackedEventFileReader::PackedEventFileReader(std::span<const uint8_t> file)
    : file_(file), stream_(StreamOf(file), PackedMode::kLenient) {}

EventFileError PackedEventFileReader::ReadHeader(EventFileHeader& header) {
  count_ = -1;
  packedError_ = ReadPackedLength(file_, length_);
  if (packedError_ != PackedError::kNone) return EventFileError::kBadPacking;
  uint8_t bytes[EventFileHeader::kSize];
  if (stream_.Read(bytes) != sizeof bytes) return EventFileError::kTooShort;
  const EventFileHeader h = EventFileHeader::Load(bytes);
  const EventFileRules rules = EventFileRules::Game();
  if (EventFileError e = CheckEventFileHeader(h, rules); e != EventFileError::kNone) return e;
  // L counts the final 0xFF, which is not part of the event file.
  if (EventFileSize(size_t(h.total)) > size_t(length_) - 1) return EventFileError::kSizeMismatch;
  header = h;
  count_ = h.total;
  return EventFileError::kNone;
}

EventFileError PackedEventFileReader::ReadBody(std::span<uint8_t> records, EventFileTrailer& trailer) {
  if (count_ < 0 || records.size() != size_t(count_) * EventRecord::kSize) return EventFileError::kSizeMismatch;
  uint8_t bytes[EventFileTrailer::kSize];
  if (stream_.Read(records) != records.size() || stream_.Read(bytes) != sizeof bytes)
    return EventFileError::kSizeMismatch;
  trailer = EventFileTrailer::Load(bytes);
  count_ = -1;
  return EventFileError::kNone;
}

EventFileError ParsePackedEventFile(std::span<const uint8_t> file, EventFile& out) {
  PackedEventFileReader reader(file);
  EventFileHeader header;
  if (EventFileError e = reader.ReadHeader(header); e != EventFileError::kNone) return e;
  std::vector<EventRecord> records(size_t(header.total));
  EventFileTrailer trailer;
  const std::span<uint8_t> dst(records.empty() ? nullptr : records.front().data(),
                               records.size() * EventRecord::kSize);
  if (EventFileError e = reader.ReadBody(dst, trailer); e != EventFileError::kNone) return e;
  out.header = header;
  out.records = std::move(records);
  out.trailer = trailer;
  out.hasTrailer = true;
  return EventFileError::kNone;
}

}  // namespace formats
