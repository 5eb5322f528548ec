// GDI-like fonts and text on software surfaces, over FreeType and fontconfig.
// Face names and text are Shift-JIS bytes as the runtime stores them; they
// are converted only here, where a glyph is looked up. Windows face names
// ("ＭＳ ゴシック", "標準明朝", ...) that are not installed map to the
// installed Japanese gothic or mincho faces.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/video/surface.h"

namespace host {

constexpr uint8_t ANSI_CHARSET = 0;
constexpr uint8_t DEFAULT_CHARSET = 1;
constexpr uint8_t SYMBOL_CHARSET = 2;
constexpr uint8_t SHIFTJIS_CHARSET = 128;

constexpr int32_t FW_DONTCARE = 0;
constexpr int32_t FW_NORMAL = 400;
constexpr int32_t FW_BOLD = 700;

constexpr size_t LF_FACESIZE = 32;

// The font description. Height > 0 asks for that cell height (ascent plus
// descent), < 0 for that character (em) height, 0 for the default.
struct LogFont {
  int32_t height = 0;
  int32_t width = 0;        // average character width; 0 keeps the face's proportions
  int32_t escapement = 0;   // tenths of a degree, counter-clockwise
  int32_t orientation = 0;
  int32_t weight = FW_DONTCARE;
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t strikeOut = 0;
  uint8_t charSet = 0;
  char faceName[LF_FACESIZE] = {};  // Shift-JIS, NUL-terminated
};

struct TextMetric {
  int32_t height = 0, ascent = 0, descent = 0;
  int32_t aveCharWidth = 0, maxCharWidth = 0;
};

struct GlyphMetrics {
  uint32_t blackBoxX = 0, blackBoxY = 0;
  int32_t originX = 0, originY = 0;  // origin: left edge and top, above the baseline
  int16_t cellIncX = 0, cellIncY = 0;
};

constexpr uint32_t GDI_ERROR = 0xFFFFFFFFu;

class Font;
struct FontDeleter {
  void operator()(Font* font) const;
};
using FontPtr = std::unique_ptr<Font, FontDeleter>;

// Null when no installed face can serve the description.
FontPtr CreateFontIndirect(const LogFont& desc);

// The installed file a face name resolves to (for logs and tests).
std::string FontFileOf(const Font& font);
const LogFont& FontDescriptionOf(const Font& font);
TextMetric GetTextMetrics(const Font& font);

// The 8-bit grey bitmap of one character, levels 0..64, rows padded to a
// multiple of 4 bytes. `code` is a single byte or lead byte x 256 + trail
// byte of Shift-JIS. With a null buffer the result is the size needed;
// otherwise the bytes written. A character the font lacks gives an empty
// bitmap (size 0, black box 1 x 1) and its advance; GDI_ERROR when the
// buffer is too small.
uint32_t GetGlyphOutlineGray8(const Font& font, uint32_t code, GlyphMetrics* metrics, uint32_t bufferSize,
                              uint8_t* buffer);

// The same character without grey levels, in the same layout: every pixel
// 0 or 64. For a surface whose alpha has too few bits for grey levels: the
// one-bit rasteriser closes the gaps of strokes thinner than a pixel, which
// a cut of the grey bitmap at half coverage would lose. Same outline and
// advance as the grey bitmap; the black box may be tighter.
uint32_t GetGlyphOutlineBilevel(const Font& font, uint32_t code, GlyphMetrics* metrics, uint32_t bufferSize,
                                uint8_t* buffer);

// Width and height of a line of text (no line breaks processed).
struct TextSize {
  int32_t cx = 0, cy = 0;
};
TextSize GetTextExtent(const Font& font, std::string_view textSjis);

constexpr int32_t TRANSPARENT = 1;
constexpr int32_t OPAQUE = 2;

// DrawText flags used by the runtime.
constexpr uint32_t DT_LEFT = 0x0;
constexpr uint32_t DT_CENTER = 0x1;
constexpr uint32_t DT_RIGHT = 0x2;
constexpr uint32_t DT_WORDBREAK = 0x10;
constexpr uint32_t DT_CALCRECT = 0x400;
constexpr uint32_t DT_NOPREFIX = 0x800;

// A drawing context on a surface. It draws only while the surface can be
// locked; every pixel is clipped to the surface.
class TextContext {
 public:
  explicit TextContext(Surface* surface) : surface_(surface) {}

  Surface* Target() const { return surface_; }
  // Selects a font (not owned) and gives back the previous one.
  const Font* SelectFont(const Font* font) {
    const Font* old = font_;
    font_ = font;
    return old;
  }
  const Font* SelectedFont() const { return font_; }
  uint32_t SetTextColor(uint32_t colorRef);
  uint32_t SetBkColor(uint32_t colorRef);
  int32_t SetBkMode(int32_t mode);
  uint32_t TextColor() const { return textColor_; }
  uint32_t BkColor() const { return bkColor_; }
  int32_t BkMode() const { return bkMode_; }

  // Writes a line at (x, y), the top of its cell; false without a font or
  // when the surface cannot be locked.
  bool TextOut(int32_t x, int32_t y, std::string_view textSjis);
  // Word-wrapped text in a rectangle (DT_* flags). With DT_CALCRECT the
  // rectangle is only widened or heightened to what the text needs. Result:
  // the height of the text.
  int32_t DrawText(std::string_view textSjis, Rect* rect, uint32_t flags);

 private:
  Surface* surface_;
  const Font* font_ = nullptr;
  uint32_t textColor_ = 0;
  uint32_t bkColor_ = 0xFFFFFF;
  int32_t bkMode_ = OPAQUE;
};

// One installed face as the font enumeration reports it: the family name in
// Shift-JIS (faces whose name has no Shift-JIS form are left out) and its
// character set (Shift-JIS for faces covering Japanese, symbol for symbol
// fonts, else ANSI).
struct FontFaceInfo {
  std::string faceSjis;
  uint8_t charSet = ANSI_CHARSET;
};
std::vector<FontFaceInfo> EnumInstalledFaces();

// Starts the font set-up on a worker thread, so that a program can do other
// start-up work meanwhile: the face lookups an earlier run kept (see
// font_lookups.h) are read, and the font configuration too unless they serve
// the start-up. A font call that needs what it is making waits for it.
// Later calls do nothing.
void StartFontSetup();
// Whether a font call would now go ahead without waiting for that worker:
// true once it has ended, and when no worker was started.
bool FontSetupReady();

// The character at the start of Shift-JIS text: its code (lead x 256 +
// trail, or the byte) and its length in bytes (0 for empty text). A lead
// byte without a trail byte is taken as that single byte.
uint32_t SjisCharAt(std::string_view text, size_t pos, size_t* length);

}  // namespace host
