/*
 * Turns the results of font lookups into a checksummed block of bytes and back, and refuses a
 * block that is damaged, made under another key or out of date. Save encodes and then writes; Load
 * reads, decodes, compares the key and then looks at every stamped path again. Encode and Decode
 * must name the same fields in the same order, since nothing in the bytes tells one field from the
 * next. Writer and Reader carry the position for one call, and no state outlives it.
 */
#include "host/gdi/font_lookups.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "host/core/files.h"

namespace host::fontlookups {
namespace {

constexpr char kMagic[] = "velk font lookups";  // with its NUL
// Decode refuses any other number, so raise this whenever the layout changes; older files are then
// dropped instead of misread.
constexpr uint32_t kVersion = 3;
constexpr size_t kMaxFileBytes = 8u << 20;

class Writer {
 public:
  std::vector<uint8_t> out;
  void U8(uint8_t v) { out.push_back(v); }
  // Lowest byte first whatever the machine's own order: 3 becomes 03 00 00 00.
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  }
  void U64(uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(uint8_t(v >> (8 * i)));
  }
  void I32(int32_t v) { U32(uint32_t(v)); }
  void I64(int64_t v) { U64(uint64_t(v)); }
  // The byte length goes first and no terminator follows, so "ab" takes 6 bytes and a NUL inside
  // the text survives.
  void Str(const std::string& s) {
    U32(uint32_t(s.size()));
    out.insert(out.end(), s.begin(), s.end());
  }
};

// Every read checks the bytes left; a short or malformed file sets `bad`.
class Reader {
 public:
  Reader(const uint8_t* p, size_t n) : p_(p), left_(n) {}
  bool bad = false;
  size_t Left() const { return left_; }
  uint8_t U8() { return uint8_t(Take(1)); }
  uint32_t U32() { return uint32_t(Take(4)); }
  uint64_t U64() { return Take(8); }
  int32_t I32() { return int32_t(U32()); }
  int64_t I64() { return int64_t(U64()); }
  bool Bool() {
    const uint8_t v = U8();
    if (v > 1) bad = true;
    return v == 1;
  }
  std::string Str() {
    const uint32_t n = U32();
    // Tested before the string is made, so a corrupt length neither allocates much nor reads past
    // the end.
    if (bad || n > left_) {
      bad = true;
      return {};
    }
    std::string s(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    left_ -= n;
    return s;
  }
  // A record count, refused when the bytes left cannot hold that many
  // records of at least `minBytes` each.
  uint32_t Count(size_t minBytes) {
    const uint32_t n = U32();
    // Dividing cannot overflow as n * minBytes could: with 100 bytes left and 45 a record, a count
    // of 3 is refused. minBytes must not be 0.
    if (bad || n > left_ / minBytes) {
      bad = true;
      return 0;
    }
    return n;
  }

 private:
  // Once `bad` is set every later read gives 0 and moves nothing, so Decode can read many fields
  // and test once at the end. n is at most 8.
  uint64_t Take(size_t n) {
    if (bad || left_ < n) {
      bad = true;
      return 0;
    }
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= uint64_t(p_[i]) << (8 * i);
    p_ += n;
    left_ -= n;
    return v;
  }
  const uint8_t* p_;
  size_t left_;
};

uint64_t Fnv1a(const uint8_t* p, size_t n) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
  return h;
}

int64_t Nanoseconds(const timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

}  // namespace

uint64_t Checksum(std::span<const uint8_t> bytes) { return Fnv1a(bytes.data(), bytes.size()); }

// When stat fails for whatever reason, the other fields stay zero, so two failed looks at one path
// compare equal. Links are followed: the stamp is the target's.
Stamp StampOf(const std::string& path) {
  Stamp s;
  s.path = path;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return s;
  s.exists = true;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.size = st.st_size;
  s.modifiedNs = Nanoseconds(st.st_mtim);
  s.changedNs = Nanoseconds(st.st_ctim);
  return s;
}

bool StampsHold(const std::vector<Stamp>& stamps) {
  for (const Stamp& s : stamps)
    if (StampOf(s.path) != s) return false;
  return true;
}

std::vector<uint8_t> Encode(const Lookups& l) {
  Writer w;
  w.out.assign(kMagic, kMagic + sizeof kMagic);
  w.U32(kVersion);
  w.Str(l.key);
  w.U32(uint32_t(l.stamps.size()));
  for (const Stamp& s : l.stamps) {
    w.Str(s.path);
    w.U8(s.exists);
    w.U64(s.device);
    w.U64(s.inode);
    w.I64(s.size);
    w.I64(s.modifiedNs);
    w.I64(s.changedNs);
  }
  w.U32(uint32_t(l.matches.size()));
  for (const auto& [query, match] : l.matches) {
    w.Str(query);
    w.U8(match.has_value());
    // A query that found no face is kept as a bare 0 flag, so the next run need not search for it
    // again.
    if (!match) continue;
    w.Str(match->file);
    w.I32(match->index);
    w.I32(match->weight);
    w.I32(match->slant);
  }
  w.U8(l.faces.has_value());
  if (l.faces) {
    w.U32(uint32_t(l.faces->size()));
    for (const FontFaceInfo& f : *l.faces) {
      w.Str(f.faceSjis);
      w.U8(f.charSet);
    }
  }
  w.Str(l.firstQuery);
  // The sum is worked out before U64 appends it, so it covers everything ahead of it, magic and
  // version included.
  w.U64(Fnv1a(w.out.data(), w.out.size()));
  return std::move(w.out);
}

std::optional<Lookups> Decode(std::span<const uint8_t> bytes) {
  // The smallest size is 18 + 4 + 8 = 30 bytes; testing it first keeps the comparison and the
  // subtraction below in range.
  if (bytes.size() < sizeof kMagic + 4 + 8 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
    return std::nullopt;
  const size_t body = bytes.size() - 8;
  Reader sum(bytes.data() + body, 8);
  if (sum.U64() != Fnv1a(bytes.data(), body)) return std::nullopt;
  Reader r(bytes.data() + sizeof kMagic, body - sizeof kMagic);
  if (r.U32() != kVersion) return std::nullopt;
  Lookups l;
  l.key = r.Str();
  // The least a stamp can take: 4 for an empty path's length, 1 flag and five 8-byte numbers, 45
  // in all.
  const uint32_t stamps = r.Count(4 + 1 + 5 * 8);
  for (uint32_t i = 0; i < stamps && !r.bad; ++i) {
    Stamp s;
    s.path = r.Str();
    s.exists = r.Bool();
    s.device = r.U64();
    s.inode = r.U64();
    s.size = r.I64();
    s.modifiedNs = r.I64();
    s.changedNs = r.I64();
    l.stamps.push_back(std::move(s));
  }
  const uint32_t matches = r.Count(4 + 1);
  for (uint32_t i = 0; i < matches && !r.bad; ++i) {
    std::string query = r.Str();
    std::optional<FaceMatch> match;
    if (r.Bool()) {
      FaceMatch m;
      m.file = r.Str();
      m.index = r.I32();
      m.weight = r.I32();
      m.slant = r.I32();
      match = std::move(m);
    }
    // In the writer's order: each query once, ascending.
    if (!l.matches.empty() && !(l.matches.rbegin()->first < query)) r.bad = true;
    l.matches.emplace_hint(l.matches.end(), std::move(query), std::move(match));
  }
  if (r.Bool()) {
    const uint32_t faces = r.Count(4 + 1);
    l.faces.emplace();
    for (uint32_t i = 0; i < faces && !r.bad; ++i) {
      FontFaceInfo f;
      f.faceSjis = r.Str();
      f.charSet = r.U8();
      l.faces->push_back(std::move(f));
    }
  }
  l.firstQuery = r.Str();
  // Bytes left over are refused too, so a file is taken whole or not at all.
  if (r.bad || r.Left() != 0) return std::nullopt;
  return l;
}

std::optional<Lookups> Load(const std::string& file, const std::string& key) {
  if (file.empty()) return std::nullopt;
  std::vector<uint8_t> bytes;
  if (!ReadFileCapped(file, bytes, kMaxFileBytes)) return std::nullopt;
  std::optional<Lookups> l = Decode(bytes);
  // The key is compared first, which spares a stat of every path when it differs.
  if (!l || l->key != key || !StampsHold(l->stamps)) return std::nullopt;
  return l;
}

bool Save(const std::string& file, const Lookups& lookups) {
  if (file.empty()) return false;
  const std::vector<uint8_t> bytes = Encode(lookups);
  return bytes.size() <= kMaxFileBytes && WriteFileAtomic(file, bytes);
}

std::string DefaultFile(const std::string& key) {
  const std::string folder = UserCacheFolder("velk");
  if (folder.empty()) return {};
  // Room enough: 14 characters of prefix, 16 hex digits and the NUL make 31.
  char name[40];
  std::snprintf(name, sizeof name, "/font-lookups-%016llx",
                static_cast<unsigned long long>(Fnv1a(reinterpret_cast<const uint8_t*>(key.data()), key.size())));
  return folder + name;
}

// Weights fall into two groups split at 600, as in MatchFace, so 400 and 500 share an entry.
// "Arial" at 700, neither Japanese nor italic, gives "Arial|abr".
std::string QueryKey(const std::string& faceUtf8, bool japanese, int32_t weight, bool italic) {
  return faceUtf8 + (japanese ? "|j" : "|a") + (weight >= 600 ? "b" : "n") + (italic ? "i" : "r");
}

}  // namespace host::fontlookups
