/*
 * Reads and edits ini files by loading the whole file into a list of lines on each call; nothing
 * is cached in between. A lookup first finds the range of lines that belongs to the section, then
 * scans it for the key, so the first match wins. The writer changes the same list and writes the
 * whole file back with the line ending found on reading.
 */
#include "host/core/profile.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/core/files.h"
#include "host/core/gcc12_string_warning.h"
#include "host/core/sjis.h"

namespace host {
namespace {

// A file split into lines without their endings, and the ending to put back on writing. CRLF
// stands for new files and for files without a line break.
struct Lines {
  std::vector<std::string> lines;
  std::string eol = "\r\n";
  // The file is there but could not be read (too large, a folder, no
  // permission): it reads as empty and is never rewritten.
  bool unreadable = false;
};

VELK_GCC12_STRING_WARNING_OFF  // std::string below: GCC 12 false -Wrestrict
Lines ReadLines(const std::string& file) {
  Lines out;
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadFileCapped(file, bytes, kMaxProfileFileSize, &error)) {
    // A missing file is no error: it reads as empty, and a write may create it. Only one that
    // exists and still fails is marked unreadable.
    if (::access(file.c_str(), F_OK) == 0) {
      out.unreadable = true;
      std::fprintf(stderr, "profile file %s not read: %s\n", file.c_str(), error.c_str());
    }
    return out;
  }
  const std::string all(bytes.begin(), bytes.end());
  // A single CRLF anywhere selects CRLF, so a file with mixed endings becomes uniform when it is
  // written back.
  if (all.find('\n') != std::string::npos && all.find("\r\n") == std::string::npos) out.eol = "\n";
  size_t pos = 0;
  // A final line break ends the last line and does not start an empty one: "a\nb\n" gives two
  // lines.
  while (pos < all.size()) {
    size_t nl = all.find('\n', pos);
    std::string line = all.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.lines.push_back(std::move(line));
    if (nl == std::string::npos) break;
    pos = nl + 1;
  }
  return out;
}
VELK_GCC12_STRING_WARNING_ON

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Compares Shift-JIS names ignoring the case of single-byte letters only; the
// trail byte of a double-byte character is never folded.
bool EqualNames(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto ca = static_cast<uint8_t>(a[i]);
    auto cb = static_cast<uint8_t>(b[i]);
    if (IsDBCSLeadByte(ca)) {
      if (ca != cb || i + 1 >= a.size() || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    if (ca >= 'A' && ca <= 'Z') ca += 32;
    if (cb >= 'A' && cb <= 'Z') cb += 32;
    if (ca != cb) return false;
  }
  return true;
}

// The section name of a "[name]" line, or nullopt-like false.
bool SectionName(std::string_view line, std::string_view* name) {
  line = Trim(line);
  if (line.size() < 2 || line.front() != '[') return false;
  // The first ']' ends the name and the text after it is ignored, so "[a] x" names a.
  size_t close = line.find(']');
  if (close == std::string_view::npos) return false;
  *name = Trim(line.substr(1, close - 1));
  return true;
}

bool KeyOf(std::string_view line, std::string_view* key, std::string_view* value) {
  // Only the first '=' splits, so "a=b=c" gives the key a and the value b=c. Both views point into
  // the line and last only as long as it does.
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  *key = Trim(line.substr(0, eq));
  *value = Trim(line.substr(eq + 1));
  return true;
}

// Range [begin, end) of the section's body lines; begin is the header line.
bool FindSection(const std::vector<std::string>& lines, std::string_view section, size_t* header,
                 size_t* end) {
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view name;
    if (!SectionName(lines[i], &name) || !EqualNames(name, section)) continue;
    // The body runs to the next header or the end of the file.
    size_t j = i + 1;
    std::string_view other;
    while (j < lines.size() && !SectionName(lines[j], &other)) ++j;
    *header = i;
    *end = j;
    return true;
  }
  return false;
}

bool WriteAtomically(const std::string& file, const std::string& data) {
  return WriteFileAtomic(file, std::string_view(data));
}

}  // namespace

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view def, const std::string& file) {
  Lines f = ReadLines(file);
  size_t header = 0, end = 0;
  if (!FindSection(f.lines, section, &header, &end)) return std::string(def);
  for (size_t i = header + 1; i < end; ++i) {
    std::string_view k, v;
    if (!KeyOf(f.lines[i], &k, &v) || !EqualNames(k, key)) continue;
    // The size check keeps a lone quote, which is both front and back, from counting as a pair.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
      v = v.substr(1, v.size() - 2);
    }
    return std::string(v);
  }
  return std::string(def);
}

int GetPrivateProfileInt(std::string_view section, std::string_view key, int def,
                         const std::string& file) {
  // Passed as the default, the marker tells a missing key, which gives def, from an empty or
  // non-numeric value, which gives 0.
  const std::string marker("\x01");
  std::string v = GetPrivateProfileString(section, key, marker, file);
  if (v == marker) return def;
  size_t i = 0;
  bool negative = false;
  if (i < v.size() && (v[i] == '-' || v[i] == '+')) negative = v[i++] == '-';
  long long n = 0;
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
    n = n * 10 + (v[i] - '0');
    // Capping at each digit keeps a long run from overflowing; 4294967295 and anything above it
    // come back as -1.
    if (n > 0xFFFFFFFFLL) n = 0xFFFFFFFFLL;
  }
  // Large values wrap to 32 bits: stored settings may hold them.
  return static_cast<int>(static_cast<uint32_t>(negative ? -n : n));
}

VELK_GCC12_STRING_WARNING_OFF  // std::string below: GCC 12 false -Wrestrict
bool WritePrivateProfileString(std::string_view section, const char* key, const char* value,
                               const std::string& file) {
  Lines f = ReadLines(file);
  // Writing would replace what could not be read with the one new line.
  if (f.unreadable) return false;
  size_t header = 0, end = 0;
  bool haveSection = FindSection(f.lines, section, &header, &end);
  if (!key) {
    if (!haveSection) return true;
    f.lines.erase(f.lines.begin() + static_cast<long>(header), f.lines.begin() + static_cast<long>(end));
  } else if (!value) {
    if (!haveSection) return true;
    bool removed = false;
    for (size_t i = header + 1; i < end; ++i) {
      std::string_view k, v;
      if (KeyOf(f.lines[i], &k, &v) && EqualNames(k, key)) {
        // The erase invalidates k, v and end, so the loop has to stop here.
        f.lines.erase(f.lines.begin() + static_cast<long>(i));
        removed = true;
        break;
      }
    }
    if (!removed) return true;
  } else {
    std::string line = std::string(key) + "=" + value;
    if (!haveSection) {
      f.lines.push_back("[" + std::string(section) + "]");
      f.lines.push_back(line);
    } else {
      bool replaced = false;
      size_t lastKey = header;
      for (size_t i = header + 1; i < end; ++i) {
        std::string_view k, v;
        // Remembers the last line with text, so a new key goes before the blank lines that close
        // the section. With the header at 3, keys at 4 and 5 and a blank line at 6, the key is
        // inserted at 6.
        if (!Trim(f.lines[i]).empty()) lastKey = i;
        if (KeyOf(f.lines[i], &k, &v) && EqualNames(k, key)) {
          f.lines[i] = line;
          replaced = true;
          break;
        }
      }
      if (!replaced) f.lines.insert(f.lines.begin() + static_cast<long>(lastKey + 1), line);
    }
  }
  std::string out;
  // The last line gets an ending too, even if the file had none there.
  for (const std::string& l : f.lines) out += l + f.eol;
  return WriteAtomically(file, out);
}
VELK_GCC12_STRING_WARNING_ON

}  // namespace host
