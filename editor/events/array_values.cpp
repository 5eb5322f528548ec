/*
 * Converts the 256 floats of an array event between the event block, the text of one number and
 * the clipboard form. ArrayClipboardText and PasteArrayText share the CR LF separator, and the two
 * block functions share one offset rule, so each pair must change together.
 */
#include "editor/events/array_values.h"

#include <cstdio>
#include <cstring>

#include "editor/shell/number_rules.h"
#include "formats/blocks.h"

namespace editor::events {

std::string SingleText(float v) {
  if (v == 0.0f) return "0";  // also -0
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7G", double(v));
  return buf;
}

std::string ArrayClipboardText(const ArrayValues& values) {
  std::string out;
  for (float v : values) out += SingleText(v) + "\r\n";
  return out;
}

void PasteArrayText(std::string_view text, ArrayValues& values) {
  size_t k = 0, start = 0;
  // Stops at the end of the array or after the last part, whichever comes first. An empty part
  // counts as 0, so "1\r\n\r\n3" sets values 0 to 2 to 1, 0 and 3.
  while (k < values.size()) {
    const size_t end = text.find("\r\n", start);
    const std::string_view part = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
    // A number beyond the single range leaves its value as it was.
    if (const auto v = CSng(Val(part))) values[k] = *v;
    ++k;
    if (end == std::string_view::npos) break;
    start = end + 2;
  }
}

ArrayValues ArrayFromBlock(const EventDataBlock& block) {
  ArrayValues v{};
  for (size_t k = 0; k < v.size(); ++k) {
    // The bits are copied, not converted, so the float comes back exactly as stored.
    const uint32_t bits = block.Get(formats::Field<uint32_t>{formats::ArrayDataBlock::ValueOffset(uint32_t(k))});
    std::memcpy(&v[k], &bits, 4);
  }
  return v;
}

EventDataBlock ArrayToBlock(const ArrayValues& values) {
  EventDataBlock b{};
  for (size_t k = 0; k < values.size(); ++k) {
    uint32_t bits;
    std::memcpy(&bits, &values[k], 4);
    b.Set(formats::Field<uint32_t>{formats::ArrayDataBlock::ValueOffset(uint32_t(k))}, bits);
  }
  return b;
}

}  // namespace editor::events
