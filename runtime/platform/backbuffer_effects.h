// kaDraw's in-place effects on a 16-bit back buffer (noise, circular mosaic,
// 4x and 2x zoom, blur, rising smoke), GDI-style primitives drawn on the
// back buffer, a pair of alternating pictures, and the clip-rectangle wipe.
//
// The 16-bit effects work on the rectangle given by its top-left corner and
// size, clipped to clipRect and to the back buffer; each gives 1 when it ran
// and 0 when the back buffer could not be locked or is not 16-bit. Colours
// of the GDI forms are COLORREF (0x00BBGGRR).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/gdi/text.h"

namespace kaDraw {

int32_t NoiseChannels16(int32_t red, int32_t green, int32_t blue, int32_t shift, int32_t x, int32_t y,
                        int32_t width, int32_t height);
int32_t Noise16(int32_t shift, int32_t x, int32_t y, int32_t width, int32_t height);
int32_t CircleMosaic16(int32_t cx, int32_t cy, int32_t radius, int32_t block);
int32_t Zoom4x16(int32_t x, int32_t y, int32_t width, int32_t height, int32_t dots);
int32_t Zoom2x16(int32_t x, int32_t y, int32_t width, int32_t height, int32_t dots);
int32_t BlurFade16(int32_t red, int32_t green, int32_t blue, int32_t x, int32_t y, int32_t width, int32_t height);
int32_t Blur16(int32_t x, int32_t y, int32_t width, int32_t height);
int32_t RiseFade16(int32_t red, int32_t green, int32_t blue, int32_t x, int32_t y, int32_t width, int32_t height);
int32_t Rise16(int32_t x, int32_t y, int32_t width, int32_t height);

struct GdiPoint {
  int32_t x = 0, y = 0;
};

// Cubic Bézier segments: 1 + 3n points (extra points are ignored).
void GdiBezier(const std::vector<GdiPoint>& points, uint32_t color, int32_t width);
// Filled with the brush colour, outlined with the pen; right and bottom
// exclusive.
void GdiRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t brushColor,
                  uint32_t penColor, int32_t width);
// fill 0: outline only; otherwise a diagonal-cross hatch in the pen colour
// over `background` (fill 2: over what is there).
void GdiPolygon(const std::vector<GdiPoint>& points, uint32_t penColor, int32_t width, int32_t fill,
                uint32_t background);
// From (x1, y1) to (x2, y2), the end point not drawn.
void GdiLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color, int32_t width);
void GdiPixel(int32_t x, int32_t y, uint32_t color);
// 1 with the pixel's channels, 0 (channels 0) outside the back buffer.
int32_t GdiGetPixel(int32_t x, int32_t y, uint8_t* red, uint8_t* green, uint8_t* blue);
void InvertRect(int32_t left, int32_t top, int32_t right, int32_t bottom);

// White text on dark blue at (x, y), as the frame-rate line. The format is
// the program's own, never game data.
void TextOutFormat(int32_t x, int32_t y, const char* format, ...) __attribute__((format(printf, 3, 4)));
void TextOut(int32_t x, int32_t y, const std::string& textSjis);

// The back buffer's drawing context, one at a time.
host::TextContext* GetScreenDC();
void ReleaseScreenDC();
// The display's current scan line; ours cannot be read, so 0.
int32_t GetScanLine();

// A picture as kind 2 without a colour key.
int32_t LoadPlain(const std::string& nameSjis);
// Loads two pictures as kind 2 without a colour key into two remembered
// slots (reloaded in place later) and stores the enable flag. 1 when both
// are there.
int32_t LoadAlternatePair(const std::string& firstSjis, const std::string& secondSjis, int32_t enable);
// While enabled: 1 and 0 on alternate calls; otherwise 0.
int32_t ToggleAlternate();
int32_t AlternateSlot(int32_t which);  // 0 or 1; 0 when not loaded

// Two main-loop values: the transition step and direction.
extern int32_t TransitionStep;
extern int32_t TransitionDirection;
void SetTransition();    // 1 and 1
void ClearTransition();  // 10 and -1

// The clip-rectangle wipe. Phases: 2 closing, 1 opening, 0 finished, -1
// closed. Types 1..9 (0: one at random).
struct WipeState {
  int32_t phase = 0;
  int32_t type = 0;
  float speed = 0.0f;
  int32_t band = 0;
  int32_t closing = 0;
  int32_t saved[4] = {0, 0, 0, 0};
};
extern WipeState WipeNow;
// 0 while a wipe is in progress (left alone), or for a type outside 0..9.
int32_t StartWipe(int32_t type, int32_t closing, float speed, int32_t band);
// One frame's move; `frameFactor` scales the speed. Returns the phase.
int32_t Wipe(float frameFactor);
void CloseWipe();

namespace test {
void ResetBackbufferEffects();
}  // namespace test

}  // namespace kaDraw
