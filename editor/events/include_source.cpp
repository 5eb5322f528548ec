/*
 * Turns a file path chosen on the host into the form an include record stores. IncludeStoredPath
 * decides whether the path belongs to the work folder and normalises it, and PaddedIncludePath
 * then lays the result out at the record's fixed width.
 */
#include "editor/events/include_source.h"

#include "host/core/gcc12_string_warning.h"
#include "host/core/sjis.h"

namespace editor::events {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// ASCII letters to lower case, separators to "\"; double-byte characters
// stay whole.
std::string Normalise(std::string_view sjis) {
  std::string out;
  for (size_t i = 0; i < sjis.size(); ++i) {
    const char c = sjis[i];
    // A trail byte can have the value of an ASCII letter or of "\", so both bytes are copied
    // untouched.
    if (host::IsDBCSLeadByte(uint8_t(c)) && i + 1 < sjis.size()) {
      out += c;
      out += sjis[++i];
      continue;
    }
    out += c == '/' ? '\\' : Lower(c);
  }
  return out;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (Lower(text[i]) != Lower(prefix[i])) return false;
  return true;
}

}  // namespace

VELK_GCC12_STRING_WARNING_OFF  // std::string below: GCC 12 false -Wrestrict
std::optional<std::string> IncludeStoredPath(std::string_view chosen, std::string_view workFolder) {
  // Trailing separators go so that the remainder starts with one: "/game/" and "/game/Data/A.evt"
  // leave "/Data/A.evt", stored as ".\data\a.evt".
  std::string work(workFolder);
  while (work.size() > 1 && (work.back() == '/' || work.back() == '\\')) work.pop_back();
  if (!work.empty() && StartsWithNoCase(chosen, work)) {
    const std::string_view rest = chosen.substr(work.size());
    // "/game2/x" does not lie in "/game".
    if (!rest.empty() && (rest[0] == '/' || rest[0] == '\\'))
      return "." + Normalise(host::Utf8ToSjis(rest));
  }
  // A path that is already relative is accepted without being compared to the folder.
  if (chosen.size() >= 2 && chosen[0] == '.' && (chosen[1] == '\\' || chosen[1] == '/'))
    return Normalise(host::Utf8ToSjis(chosen));
  return std::nullopt;
}
VELK_GCC12_STRING_WARNING_ON

std::string PaddedIncludePath(std::string_view stored) {
  // A 10-byte path gets its NUL at index 10 and 117 spaces after it.
  std::string path(stored.substr(0, std::min<size_t>(stored.size(), 127)));
  path += '\0';
  path.resize(128, ' ');
  return path;
}

}  // namespace editor::events
