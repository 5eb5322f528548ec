// kaDraw's text renderer: one shared font description, the installed face
// table, the text bracket on the back buffer (begin: font created and
// selected; end: font deleted) and glyphs blended into 32-bit image objects.
// Text and face names are Shift-JIS bytes throughout.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/gdi/text.h"

namespace kaDraw {

struct FontFace {
  char face[33] = {};  // NUL-terminated, at most 32 bytes
  uint8_t charSet = 0;
};
constexpr int32_t kFaceTableSize = 200;
extern std::array<FontFace, kFaceTableSize> FaceTable;
extern int32_t FaceCount;

// Null before InitTextRenderer and after FreeFontDescription.
extern host::LogFont* FontDescription;
extern int32_t FontHeight;     // of the last font created: the line height callers step by
extern uint32_t TextColor;     // COLORREF; DrawGlyphText reads it
extern uint32_t ShadowColor;   // the context's background colour and the shadows' colour

// The face-enumeration callback: 1 to go on, 0 once the table is full.
int32_t EnumFontsProc(const host::LogFont& face, const host::TextMetric* metric, uint32_t type, intptr_t user);

void InitTextRenderer();
void FreeFontDescription();

// The text bracket on the current draw surface (kaDraw::Target: the back
// buffer, or an object a command points it at). A begin while a bracket is
// open ends that one first.
void BeginTextDraw(std::string_view faceSjis, int32_t height, int32_t angle, int32_t bold, uint8_t italic,
                   uint8_t underline);
void BeginTextDrawByIndex(int32_t index, int32_t height, int32_t angle, int32_t bold, uint8_t italic,
                          uint8_t underline);
void EndTextDraw();
// The open bracket's context (font selected), or null outside a bracket.
host::TextContext* TextContext();

// Blends the first character of the text into an image object at (x, y),
// the top of the font's cell, the coverage going into the alpha channel
// (an object whose alpha has fewer than 4 bits takes the glyph without grey
// levels, so that its thin strokes stay). Result: the character's advance, or 0 when the object cannot be locked
// (or no bracket is open).
int32_t DrawGlyphText(int32_t object, int32_t x, int32_t y, std::string_view textSjis);

void SetTextColors(uint32_t textColor, uint32_t backgroundColor, int32_t transparent);
// With a glyph object (non-zero) DrawGlyphText of the first character, else
// the whole line through the context. Result: the font height.
int32_t DrawTextLine(int32_t x, int32_t y, std::string_view textSjis, int32_t glyphObject);
// The rectangle word-wrapped text needs: right and bottom are set.
void MeasureTextRect(host::Rect* rect, std::string_view textSjis);
// Word-wrapped text in the rectangle, aligned left (0), centred (1) or right
// (2); other alignments draw nothing.
void DrawTextRect(const host::Rect& rect, std::string_view textSjis, int32_t alignment);

// The bracket on reserved image object 3, the font buffer: twice the height,
// weight 400, no escapement, italic or underline.
void BeginWorkTextDraw(std::string_view faceSjis, int32_t height);
void BeginWorkTextDrawByIndex(int32_t index, int32_t height);
void EndWorkTextDraw();

// Text laid out into character cells on reserved image object 2, the font
// surface, at the same coordinates as on the screen; RevealTextCells puts
// them on the current draw surface one by one. Flags: low byte the extra
// line spacing; 0x100 a shadow one pixel right and down in the shadow
// colour; 0x200 each character again one pixel right; 0x400 again one pixel
// down. Uses the open bracket's font; without one nothing is laid out.
struct TextCell {
  int32_t x = 0, y = 0, w = 0, h = 0;
};
extern std::vector<TextCell> TextCells;
void LayoutTextCells(int32_t left, int32_t top, int32_t right, int32_t bottom, std::string_view textSjis,
                     int32_t flags);
// The same drawn at twice the font height on object 3 (the font buffer) and
// reduced into the cells on object 2, each pixel the average of the
// non-empty pixels it covers.
void LayoutTextCellsSmooth(int32_t left, int32_t top, int32_t right, int32_t bottom, std::string_view textSjis,
                           int32_t flags);
// Draws the cells shown so far, then adds the frame's time; once the
// interval (seconds) is reached one more cell shows from the next call on.
// An interval of 0 shows every cell at once. Result: 1 once every cell is
// shown, else 0.
int32_t RevealTextCells(float intervalSeconds, float frameDeltaSeconds);

// One start-up progress line on the back buffer (bold 12-pixel face,
// 0x404040 on a transparent background).
void DrawProgressText(const char* textSjis, int32_t x, int32_t y);
// One status line on the back buffer in "標準ゴシック" 12, white on an opaque
// dark blue (COLORREF 0x800000); those become the renderer's colours.
void DrawStatusLine(int32_t x, int32_t y, const char* textSjis);

namespace test {
// Closes any bracket and empties the face table and the description.
void ResetTextRenderer();
}  // namespace test

}  // namespace kaDraw
