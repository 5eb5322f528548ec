// How the editors' logic reads a picture file of the game (a character's
// bitmap, an animation sheet). The logic decodes no pictures itself: the
// window that shows the picture reads it and keeps it to draw, and gives the
// logic its size. This base stands for logic without a window: no picture
// can be read, so every file counts as unreadable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace editor {

struct PictureSize {
  int32_t width = 0, height = 0;
};

class PictureReader {
 public:
  virtual ~PictureReader() = default;
  // The size of the picture at `hostPath`; nullopt when it cannot be read.
  virtual std::optional<PictureSize> read(const std::string& hostPath) { return std::nullopt; }
};

// The reader logic uses until its window gives it one.
inline PictureReader& NoPictureReader() {
  static PictureReader none;
  return none;
}

}  // namespace editor
