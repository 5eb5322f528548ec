#include "host/core/sjis.h"

#include <cerrno>
#include <iconv.h>

namespace host {
namespace {

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// One converter per thread and direction; iconv descriptors are not shareable.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts as much as it can; returns the errno that stopped it (0 at end).
  int Run(const char*& in, size_t& inLeft, std::string& out) {
    char buf[256];
    while (inLeft > 0) {
      char* dst = buf;
      size_t dstLeft = sizeof buf;
      size_t r = iconv(cd_, const_cast<char**>(&in), &inLeft, &dst, &dstLeft);
      out.append(buf, static_cast<size_t>(dst - buf));
      if (r == static_cast<size_t>(-1)) {
        if (errno == E2BIG) continue;
        int e = errno;
        Reset();
        return e;
      }
    }
    return 0;
  }
  void Reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

 private:
  iconv_t cd_;
};

// Length of the valid UTF-8 sequence at p, 0 when it is broken.
size_t Utf8SequenceLength(const unsigned char* p, size_t left) {
  unsigned char c = p[0];
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || n > left) return 0;
  for (size_t i = 1; i < n; ++i)
    if ((p[i] & 0xC0) != 0x80) return 0;
  return n;
}

}  // namespace

bool IsDBCSLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

bool IsDBCSTrailByte(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

std::string SjisToUtf8(std::string_view sjis) {
  thread_local Converter conv("UTF-8", "CP932");
  std::string out;
  out.reserve(sjis.size() * 3 / 2);
  if (!conv.ok()) {
    // Without the converter keep ASCII and mark the rest.
    for (unsigned char c : sjis) out += c < 0x80 ? std::string(1, static_cast<char>(c)) : std::string(kReplacementUtf8);
    return out;
  }
  const char* in = sjis.data();
  size_t left = sjis.size();
  while (left > 0) {
    int e = conv.Run(in, left, out);
    if (e == 0) break;
    out += kReplacementUtf8;
    if (e == EINVAL) break;  // a lead byte at the end
    ++in;                    // skip the byte that does not convert
    --left;
  }
  return out;
}

std::string Utf8ToSjis(std::string_view utf8) {
  thread_local Converter conv("CP932", "UTF-8");
  std::string out;
  out.reserve(utf8.size());
  if (!conv.ok()) {
    for (unsigned char c : utf8) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
  }
  const char* in = utf8.data();
  size_t left = utf8.size();
  while (left > 0) {
    int e = conv.Run(in, left, out);
    if (e == 0) break;
    out += '?';
    size_t n = Utf8SequenceLength(reinterpret_cast<const unsigned char*>(in), left);
    if (n == 0) n = 1;
    in += n;
    left -= n;
  }
  return out;
}

}  // namespace host
