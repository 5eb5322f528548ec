#pragma once
// The character draw methods that draw a value or a text: the digits of l0
// from the picture's cell grid (22, 31, 32, 42, 43), the event's text
// formatted with l0 from the picture's character cells (38, 46, 47), and the
// debug method (37), which outlines the character and labels it in the
// built-in system font. Also the runtime's one-line debug text in that font.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/core/char_draw.h"
#include "runtime/platform/debug_text.h"

// Formats `format` into at most 255 characters with every conversion taking
// the next of five int32 values (there are no others). Only integer
// conversions (d i u o x X c, with flags, width, precision and length
// letters) and "%%" are understood; anything else is copied as it stands.
// Game data supplies the format, so it is never handed to printf.
std::string FormatWithIntegers(std::string_view format, const int32_t (&values)[5]);

// DrawDebugTextLine (runtime/platform/debug_text.h) for a format taking five int32 values.
void DrawDebugText(int32_t x, int32_t y, std::string_view format, const int32_t (&values)[5]);

// The rotated flat draw of the 3D layer that the rotated number methods use
// (flat, mirroring mode, x, y, angle in radians, source rectangle, size).
// A seam like FlatDrawOps (char_draw.h).
namespace flat_default {
void DrawFlatRotated(int32_t flat, int32_t mirror, float x, float y, float angle, float left, float top, float right,
                     float bottom, float width, float height);
}  // namespace flat_default

struct NumberFlatOps {
  void (*drawFlatRotated)(int32_t flat, int32_t mirror, float x, float y, float angle, float left, float top,
                          float right, float bottom, float width, float height) = &flat_default::DrawFlatRotated;
};
extern NumberFlatOps NumberFlatDraw;

namespace chardraw {
void Number(int32_t id);           // 22 DirectDraw
void NumberSpBlend32(int32_t id);  // 31
void NumberSpBlend16(int32_t id);
void NumberSpAddBlend32(int32_t id);  // 32
void NumberSpAddBlend16(int32_t id);
void Number3D(int32_t id);          // 22 Direct3D
void NumberNorBlend3D(int32_t id);  // 42, and 31 under Direct3D
void NumberAddBlend3D(int32_t id);  // 43, and 32 under Direct3D
// The event's text formatted with l0, one character cell of the picture per
// byte from the draw position: blitted with the colour key (DirectDraw), or
// as one unrotated quad of the event's flat in blend `mode` at `opacity`
// (Direct3D; nothing without a flat).
void DrawCellText(int32_t id);
void DrawCellTextFlat(int32_t id, int32_t mode, float opacity);
void StringNumber(int32_t id);      // 38 DirectDraw
void StringNumber3D(int32_t id);    // 38 Direct3D
void StrNumNorBlend3D(int32_t id);  // 46
void StrNumAddBlend3D(int32_t id);  // 47
void Debug32(int32_t id);           // 37
void Debug16(int32_t id);
}  // namespace chardraw

// Puts these methods' routines into the draw table's registry (char_draw.cpp
// calls it when it builds the registry).
void AddTextRoutines(std::array<CharDrawRoutines, kCharDrawMethods>& table);
