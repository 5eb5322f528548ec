// The system cursor (placing and confining it), the window mode, and the
// input switches, key capture and message counting the scripts use.
#include "runtime/platform/system.h"

#include "host/video/display.h"
#include "host/window/window.h"
#include "runtime/platform/input.h"
#include "runtime/platform/screen.h"
#include "runtime/state/runtime_globals.h"

namespace kaSystem {

ClipRect cursorClipRect;
int32_t cursorConfined = 0;
int32_t keyCapture = 0;
int32_t lastKey = 0;

void ClipCursorToWindow() {
  const int32_t w = kaDraw::State.screenWidth, h = kaDraw::State.screenHeight;
  ClipRect rect{0, 0, w, h};
  // The desktop's cursor stays on the pixels showing the picture: the mode
  // scaled onto the desktop in full screen; in a window the client as asked
  // for, scaled where the window manager forced another size.
  ClipRect shown = rect;
  host::Display::Get().PictureToWindow(&shown.left, &shown.top);
  host::Display::Get().PictureToWindow(&shown.right, &shown.bottom);
  if (IsWindowed()) {
    rect = {ClientOriginX, ClientOriginY, ClientOriginX + w, ClientOriginY + h};
    shown = {ClientOriginX + shown.left, ClientOriginY + shown.top, ClientOriginX + shown.right,
             ClientOriginY + shown.bottom};
  }
  host::ClipCursor(&shown);
  cursorClipRect = rect;
  cursorConfined = 1;
}

void CursorToClient(int32_t cursorX, int32_t cursorY, int32_t* x, int32_t* y) {
  // Full screen: the window covers the desktop from its origin.
  *x = cursorX;
  *y = cursorY;
  if (IsWindowed()) {
    *x -= ClientOriginX;
    *y -= ClientOriginY;
  }
  host::Display::Get().WindowToPicture(x, y);
}

void SetCursorToClient(int32_t x, int32_t y) {
  int32_t cx = x, cy = y;
  host::Display::Get().PictureToWindow(&cx, &cy);
  if (IsWindowed()) {
    cx += ClientOriginX;
    cy += ClientOriginY;
  }
  host::SetCursorPos(cx, cy);
  if (InputDeviceMask & kMaskMouse) {
    mouseX = x;
    mouseY = y;
    cursorMoved = 1;
  }
}

void ClipCursorTo(const ClipRect& rect) {
  host::ClipCursor(&rect);
  cursorClipRect = rect;
  cursorConfined = 1;
}

void UnclipCursor() {
  host::ClipCursor(nullptr);
  cursorConfined = 0;
}

int32_t IsCursorConfined() { return cursorConfined; }

int32_t IsWindowed() { return FullScreenActive == 0 ? 1 : 0; }

void SetInputDeviceMask(int16_t mask) { InputDeviceMask = mask; }

void SetKeyCapture(int32_t on) {
  keyCapture = on ? 1 : 0;
  if (!on) lastKey = 0;
}

void EnableSystemKeys() { SystemKeyMode = 1; }

namespace {
uint32_t gWatchedMessage = 0;
int32_t gWatchedCount = 0;
}  // namespace

void WatchMessage(uint32_t message) {
  gWatchedMessage = message;
  gWatchedCount = 0;
}

void CountMessage(uint32_t message) {
  if (gWatchedMessage != 0 && message == gWatchedMessage) ++gWatchedCount;
}

int32_t WatchedMessageCount() { return gWatchedCount; }

float KeyStateFromInput(uint16_t currentCode, int32_t currentValue, float currentAge, uint16_t code,
                        int32_t* state) {
  if (!state) return currentAge;
  if (*state == kKeyPressed) *state = kKeyHeld;
  else if (*state == kKeyReleased) *state = kKeyUp;
  if (currentCode == code) {
    if (code == 4096 || code == 4100 || code == 4104) {
      // Mouse axes are doubled from magnitude 5 on, as the input queue does.
      int32_t v = currentValue;
      *state = (v >= 5 || v <= -5) ? v * 2 : v;
    } else {
      *state = currentValue ? kKeyPressed : kKeyReleased;
    }
  }
  return currentAge;
}

const char* GetStartupExePath() { return ProgramPath.c_str(); }

const char* GetStartupCommandLine() { return CommandLine.c_str(); }

// The runtime never starts text input, so the input method stays off.
void DisableIME() {}

}  // namespace kaSystem
