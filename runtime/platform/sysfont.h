#pragma once
// The built-in font sheet "SYSFONT": 128 x 48 pixels, 8 bits with a palette,
// 16 x 6 cells of 8 x 8 for the codes 32 to 127 (cell = code - 32).

#include <optional>
#include <string>

#include "host/video/dib.h"

inline constexpr int32_t kSysFontWidth = 128;
inline constexpr int32_t kSysFontHeight = 48;

// Palette entries of the sheet, 0x00RRGGBB.
inline constexpr uint32_t kSysFontBackground = 0x404040;
inline constexpr uint32_t kSysFontTopRow = 0x606060;
inline constexpr uint32_t kSysFontBottomRow = 0x202020;
inline constexpr uint32_t kSysFontGlyph = 0xFFFFFF;
inline constexpr uint32_t kSysFontBoxLight = 0xC0C0C0;

host::Dib SysFontSheet();
// The program's named bitmaps, which the image loader looks up before a
// file: "SYSFONT" (any case); nothing else.
std::optional<host::Dib> RuntimeBitmapResource(const std::string& nameSjis);
