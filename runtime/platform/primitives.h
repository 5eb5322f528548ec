// kaDraw's pixel primitives, drawn straight into the locked target: pixels,
// additive pixels, lines and ellipse outlines, in a 32-bit and a 16-bit member.
#pragma once

#include <cstdint>

namespace kaDraw {

int32_t LockScreen32();
int32_t LockScreen16();
void UnlockScreen();

// The scaled form of a 0x00BBGGRR colour in the screen's pixel format.
uint32_t ScaleColor(int32_t color);

int32_t Pixel32(int32_t x, int32_t y, int32_t color);
int32_t Pixel16(int32_t x, int32_t y, int32_t color);
uint32_t AddPixel32(int32_t x, int32_t y, int32_t color);
uint32_t AddPixel16(int32_t x, int32_t y, int32_t color);
int32_t PixelAdd32(int32_t x, int32_t y, int32_t color);
int32_t PixelAdd16(int32_t x, int32_t y, int32_t color);
int32_t PixelAddInPlace32(int32_t x, int32_t y, int32_t color);
int32_t PixelAddInPlace16(int32_t x, int32_t y, int32_t color);
int32_t Line32(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t color, int32_t clip);
int32_t Line16(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t color, int32_t clip);
int32_t LineAdd32(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t color);
int32_t LineAdd16(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t color);
int32_t Ellipse32(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t color);
int32_t Ellipse16(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t color);

}  // namespace kaDraw
