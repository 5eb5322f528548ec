/*
 * Converts UTF-8 literals to Shift-JIS and passes them on, as formatted pieces to the report
 * through Log or as errors through Fail.
 */
#include "runtime/platform/draw_log.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "host/core/sjis.h"
#include "runtime/platform/report.h"

namespace kaDraw::detail {

const std::string& Sjis(const char* utf8Literal) {
  // Keyed by the pointer, not the text, so only strings that keep their address and content, such
  // as literals, may be passed. References into the map stay valid as it grows.
  static std::unordered_map<const char*, std::string> cache;
  auto it = cache.find(utf8Literal);
  if (it == cache.end()) it = cache.emplace(utf8Literal, host::Utf8ToSjis(utf8Literal)).first;
  return it->second;
}

void Log(const char* utf8Format, ...) {
  const std::string& fmt = Sjis(utf8Format);
  va_list ap;
  va_start(ap, utf8Format);
  va_list copy;
  va_copy(copy, ap);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  // The first pass only measures and uses up the copy, leaving `ap` fresh for the second.
  const int n = std::vsnprintf(nullptr, 0, fmt.c_str(), copy);
  va_end(copy);
  if (n >= 0) {
    std::vector<char> buf(size_t(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), fmt.c_str(), ap);
    ReportWrite(std::string_view(buf.data(), size_t(n)));
  }
#pragma GCC diagnostic pop
  va_end(ap);
}

int Fail(const char* func, const char* utf8Message, int32_t result, const std::string& tailSjis) {
  const std::string message = Sjis(utf8Message) + tailSjis;
  return kaDraw::Error(func, message.c_str(), result);
}

}  // namespace kaDraw::detail
