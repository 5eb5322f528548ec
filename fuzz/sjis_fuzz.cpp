// Shift-JIS text reaches the converters from every game file. Whatever the
// bytes, the UTF-8 side must be well formed and the way back stable.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/core/sjis.h"

namespace {

bool ValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<uint8_t>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    uint32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
      auto t = static_cast<uint8_t>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = cp << 6 | (t & 0x3F);
    }
    static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);

  std::string utf8 = host::SjisToUtf8(in);
  if (!ValidUtf8(utf8)) std::abort();

  // The same bytes read as UTF-8 (broken or not) give Shift-JIS that reads back.
  std::string sjis = host::Utf8ToSjis(in);
  std::string again = host::SjisToUtf8(sjis);
  if (!ValidUtf8(again)) std::abort();
  // Text already in its Shift-JIS form converts back to the same bytes.
  if (host::Utf8ToSjis(again) != sjis) std::abort();
  return 0;
}
