// The integer formatter on format strings and values from game data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "runtime/core/char_draw_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int32_t values[5] = {};
  const size_t head = size < sizeof values ? size : sizeof values;
  std::memcpy(values, data, head);
  const std::string_view format(reinterpret_cast<const char*>(data + head), size - head);
  const std::string out = FormatWithIntegers(format, values);
  // The drawn line is never longer than 255 bytes and holds no NUL.
  if (out.size() > 255 || out.find('\0') != std::string::npos) std::abort();
  return 0;
}
