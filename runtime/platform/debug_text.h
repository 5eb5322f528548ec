#pragma once
// The runtime's one-line debug text, drawn in the built-in font sheet
// (SysFontObject, 16 x 6 cells of 8 x 8 for the codes 32 to 127).

#include <cstdint>
#include <string_view>

// Draws the system-font glyph 127 at (x, y), then each character of the text
// 8 pixels further right, from SysFontObject. Codes outside 32..127 draw
// nothing but still take their place. Empty text draws nothing.
void DrawDebugTextLine(int32_t x, int32_t y, std::string_view text);
