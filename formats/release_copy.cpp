/*
 * Builds the release forms of pictures, sounds and texts, and undoes those of pictures and texts.
 * A marker byte tells the forms apart, so the readers pass unmarked input through as it is. The
 * makers do not look for an existing marker, and the readers remove just one layer.
 */
#include "formats/release_copy.h"

#include <cstring>

namespace formats {

std::vector<uint8_t> MakeReleasePicture(std::span<const uint8_t> file) {
  std::vector<uint8_t> out;
  out.reserve(file.size() + 1);
  out.push_back(kReleaseMarker);
  out.insert(out.end(), file.begin(), file.end());
  return out;
}

// The result points into the caller's memory, so `file` must outlive it.
std::span<const uint8_t> ReadPictureBytes(std::span<const uint8_t> file) {
  if (!file.empty() && file[0] == kReleaseMarker) return file.subspan(1);
  return file;
}

std::vector<uint8_t> MakeReleaseWav(std::span<const uint8_t> file) {
  std::vector<uint8_t> out(file.begin(), file.end());
  if (out.size() > 8)
    out[8] = kReleaseMarker;
  else
    out.push_back(kReleaseMarker);
  return out;
}

bool IsRiffWave(std::span<const uint8_t> file) {
  if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0) return false;
  return std::memcmp(file.data() + 8, "WAVE", 4) == 0 || std::memcmp(file.data() + 8, "QAVE", 4) == 0;
}

std::vector<uint8_t> MakeReleaseText(std::span<const uint8_t> text) {
  std::vector<uint8_t> out;
  out.reserve(text.size() + 1);
  out.push_back(kTextReleaseMarker);
  // The complement is its own inverse: 'A' (0x41) is stored as 0xBE, and ReadMessageTextBytes
  // turns it back.
  for (uint8_t c : text) out.push_back(uint8_t(~c));
  return out;
}

std::string ReadMessageTextBytes(std::span<const uint8_t> file) {
  if (!file.empty() && file[0] == kTextReleaseMarker) {
    std::string s;
    s.reserve(file.size() - 1);
    for (size_t i = 1; i < file.size(); ++i) s.push_back(char(uint8_t(~file[i])));
    return s;
  }
  return std::string(file.begin(), file.end());
}

std::vector<std::string> SplitMessages(std::string_view text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    // "a%%b%%c" gives "a" and "b"; "%%%%" gives two empty messages.
    size_t end = text.find("%%", start);
    if (end == std::string_view::npos) break;
    out.emplace_back(text.substr(start, end - start));
    start = end + 2;
  }
  return out;
}

}  // namespace formats
