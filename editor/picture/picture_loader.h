// The editor's picture loading: every window that shows a picture file of
// the game (chip sheets, characters, animations, the placement view) loads
// it here. Pictures keep their alpha; release copies (a leading "Q") read
// like the plain files; bitmap files are read with every size checked.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>

namespace editor::picture {

// Flag words of a loaded picture.
inline constexpr uint32_t kFlagBitmap = 0x1000000;         // handled as a bitmap file
inline constexpr uint32_t kFlagKeepsBytes = 0x400;
inline constexpr uint32_t kAlphaStraight = 0x20000001;     // bit 29
inline constexpr uint32_t kAlphaPremultiplied = 0x40000001;  // bit 30

// The alpha class of 32-bit pixels (0xAARRGGBB) in memory order: 0 (draw
// opaque), kAlphaStraight or kAlphaPremultiplied.
uint32_t AnalyzeAlpha(std::span<const uint32_t> pixels);

// The result of the bitmap file reader. flags 0: not a bitmap file (or one
// it refuses): other readers may try. Otherwise it was handled, and `image`
// may still be null (the file declares more than it holds, say).
struct BitmapLoad {
  uint32_t flags = 0;
  QImage image;
  int dpi = 0;  // from the horizontal resolution; 0 when the file has none
};
BitmapLoad LoadBitmapFile(std::span<const uint8_t> bytes);

// Loads a picture file: nullopt when nothing could be loaded (missing,
// empty or undecodable file); a null QImage for a path that is blank.
// Pictures with usable alpha come as ARGB32 (premultiplied for bitmaps whose
// pixels are stored so), others as RGB32.
std::optional<QImage> LoadPngPicture(const QString& path);

// The same from a file's bytes (the release marker is skipped here too).
std::optional<QImage> LoadPictureBytes(std::span<const uint8_t> bytes);

}  // namespace editor::picture
