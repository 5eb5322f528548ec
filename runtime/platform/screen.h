// kaDraw's screen: start-up of the platform layer, the back buffer and the
// display, pixel-format tables, surface restore and shut-down.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/video/surface.h"

struct SDL_Window;

namespace kaDraw {

struct ScreenState {
  // Set by the entry point before Screen.
  int32_t configuredWidth = 640;    // -1: the desktop's size
  int32_t configuredHeight = 480;
  int32_t displayWidth = 0, displayHeight = 0;  // 0: the screen size
  int32_t fullScreen = 0;
  int32_t colorDepth = 16;
  int32_t desktopSized = 0;         // the screen took the desktop's size
  SDL_Window* window = nullptr;     // null: the display opens its own
  std::string commandLine;          // as the program received it
  int32_t logStarted = 0;           // the log was started afresh before its first line

  // Set by Screen.
  int32_t screenWidth = 0, screenHeight = 0;
  int32_t hardwareDevice = 0;
  std::string videoCardName;        // Shift-JIS; "不明" until a device is accepted
  int32_t hardwareStretch = 0;
  host::Rect sourceRect, displayRect;
  int32_t clipRect[4] = {0, 0, 0, 0};  // left, top, right, bottom (exclusive)
  int32_t ended = 0;
  int32_t started = 0;              // the display object exists
  int32_t ready = 0;                // start-up got as far as the system services
};
extern ScreenState State;

// 0 window open, 1 the window procedure handles WM_CLOSE, 2 End has run.
extern int32_t WindowCloseState;

struct PixelFormatInfo {
  uint32_t redMask = 0, greenMask = 0, blueMask = 0;
  uint16_t redShift = 0, greenShift = 0, blueShift = 0;
  uint32_t redMax = 0, greenMax = 0, blueMax = 0;
  uint16_t red5Shift = 0, green5Shift = 0, blue5Shift = 0;
  uint32_t halfMask = 0, halfMask2 = 0, colorMask = 0;
};
extern PixelFormatInfo ScreenPixelFormat;
// Fills `info` from three channel masks.
void AnalysePixelFormat(uint32_t red, uint32_t green, uint32_t blue, PixelFormatInfo* info);

extern std::array<int32_t, 450> SineTable;
// Built only on a 16-bit display: 65536 × {r, g, b} five-bit channels.
extern std::vector<std::array<uint8_t, 3>> PixelDecode16;
extern std::vector<uint16_t> DivideBy3Table;  // 94 entries
extern std::vector<uint8_t> NoiseTable;       // 10000 entries

// The surface every blit draws on: the back buffer, or for the span of one
// call an image object's surface that a caller points it at.
extern host::Surface* Target;
host::Surface* BackBuffer();
// The back buffer's pixel format (objects are made in it).
host::PixelFormat ScreenFormat();


// Brings up the platform layer: the display, the back buffer and the reserved
// objects, then the 3D layer, the text renderer, sound, MIDI, CD, input and
// the joysticks, with a progress line for each; 1 on success, 0 after a
// reported failure.
int32_t Screen();
// After a surface loss: the display's surfaces, the 3D layer's Z buffer and
// vertex buffers, and every named picture reloaded.
void RestoreSurfaces();
// Shuts down once: the engine, the 3D objects and device, input, the cursor
// clip, the fonts, sound and every picture; posts WM_CLOSE to the main window
// unless the window procedure started the end; minimises it in full screen.
int32_t End();
void SetDepth32();
void SetClip(int32_t left, int32_t top, int32_t right, int32_t bottom);

namespace detail {
// Releases the primary surface, the back buffer and the display object.
void ReleaseScreenSurfaces();
// Free video and system memory in MB, as the log prints them.
float VideoMB();
float SystemMB();
}  // namespace detail

namespace test {
// Back to the state before Screen: input, sound and the fonts released,
// objects, display, tables, flags.
void ResetScreen();
}  // namespace test

}  // namespace kaDraw
