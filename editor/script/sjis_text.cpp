/*
 * Walks stored text one character at a time, with SjisCharLen giving the size of each step, so
 * that a trail byte is not mistaken for a letter or the start of a match. Searching, replacing and
 * lowering advance by it directly; splitting goes through SjisFind, and SjisEqualsNoCase compares
 * two lowered copies.
 */
#include "editor/script/sjis_text.h"

#include "host/core/sjis.h"

namespace editor::script {

size_t SjisCharLen(std::string_view text, size_t i) {
  if (i + 1 < text.size() && host::IsDBCSLeadByte(uint8_t(text[i]))) {
    // A lead byte pairs only with a byte that can follow it; before any
    // other byte (a "%", a line end) it stands alone.
    const uint8_t trail = uint8_t(text[i + 1]);
    if ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC)) return 2;
  }
  return 1;
}

size_t SjisFind(std::string_view hay, std::string_view needle, size_t from) {
  // A `from` inside a character moves on to the next one: in the bytes 81 40 41, 1 becomes 2.
  size_t i = 0;
  // Walk from the start so that `from` is met on a boundary.
  while (i < from && i < hay.size()) i += SjisCharLen(hay, i);
  if (needle.empty()) return i <= hay.size() ? i : std::string_view::npos;
  for (; i + needle.size() <= hay.size(); i += SjisCharLen(hay, i))
    if (hay.compare(i, needle.size(), needle) == 0) return i;
  return std::string_view::npos;
}

std::string SjisReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(text);
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text.compare(i, from.size(), from) == 0) {
      // Inserted text is not scanned again, so a `to` that contains `from` cannot loop.
      out += to;
      i += from.size();
    } else {
      const size_t n = SjisCharLen(text, i);
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::vector<std::string> SjisSplit(std::string_view text, std::string_view sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    // SjisFind would report an empty separator at `start` forever, so the whole text becomes one
    // piece instead.
    const size_t at = sep.empty() ? std::string_view::npos : SjisFind(text, sep, start);
    if (at == std::string_view::npos) {
      parts.emplace_back(text.substr(start));
      return parts;
    }
    parts.emplace_back(text.substr(start, at - start));
    start = at + sep.size();
  }
}

std::string SjisLower(std::string_view text) {
  std::string out(text);
  for (size_t i = 0; i < out.size();) {
    const size_t n = SjisCharLen(out, i);
    if (n == 1 && out[i] >= 'A' && out[i] <= 'Z') out[i] = char(out[i] - 'A' + 'a');
    i += n;
  }
  return out;
}

bool SjisEqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && SjisLower(a) == SjisLower(b);
}

std::string TrimBlanks(std::string_view text) {
  // A blank (0x20) lies below the trail bytes, which start at 0x40, so trimming by bytes cannot
  // split a character.
  size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  return std::string(text.substr(b, e - b));
}

}  // namespace editor::script
