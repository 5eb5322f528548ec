// Characters of an installed face rendered at a small pixel size as grey
// coverage, for the build-time tool that makes the runtime's built-in font
// sheet. The runtime's own text goes through text.h.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace host {

struct CoverageGlyph {
  int left = 0;     // left edge of the bitmap, from the pen position
  int top = 0;      // rows of the bitmap above the baseline
  int advance = 0;  // pen advance in whole pixels
  int width = 0, rows = 0;
  std::vector<uint8_t> levels;  // rows x width, 0 to 255
};

class PixelFace {
 public:
  // The file of the first fontconfig pattern ("DejaVu Sans Mono:bold",
  // "monospace") that matches an installed face; empty when none does.
  static std::string MatchFile(std::initializer_list<const char*> patterns);
  // The face in `file` at an em of `pixels` pixels; null when it cannot be
  // opened.
  static std::unique_ptr<PixelFace> Open(const std::string& file, int pixels);
  ~PixelFace();
  PixelFace(const PixelFace&) = delete;
  PixelFace& operator=(const PixelFace&) = delete;

  // Renders the Unicode character `code` with light hinting; false (and an
  // empty glyph) when the face cannot render it.
  bool Render(uint32_t code, CoverageGlyph& out) const;

 private:
  PixelFace() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace host
