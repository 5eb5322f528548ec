// The system cursor (placing and confining it), the window mode, and the
// input switches, key capture and message counting the scripts use.
#include "runtime/platform/system.h"

namespace kaSystem {

ClipRect cursorClipRect;
int32_t cursorConfined = 0;
int32_t keyCapture = 0;
int32_t lastKey = 0;

namespace detail {
Hooks hooks;
}
using detail::hooks;

void ClipCursorToWindow() {
  int32_t w = 0, h = 0;
  if (hooks.screenSize) hooks.screenSize(&w, &h);
  ClipRect rect{0, 0, w, h};
  if (hooks.isWindowed && hooks.isWindowed()) {
    int32_t ox = 0, oy = 0;
    if (hooks.clientOrigin) hooks.clientOrigin(&ox, &oy);
    rect = {ox, oy, ox + w, oy + h};
  }
  if (hooks.clipCursor) hooks.clipCursor(&rect);
  cursorClipRect = rect;
  cursorConfined = 1;
}

void SetCursorToClient(int32_t x, int32_t y) {
  int32_t ox = 0, oy = 0;
  if (hooks.clientOrigin) hooks.clientOrigin(&ox, &oy);
  if (hooks.setCursorPos) hooks.setCursorPos(ox + x, oy + y);
  if (hooks.cursorPlaced) hooks.cursorPlaced(x, y);
}

void ClipCursorTo(const ClipRect& rect) {
  if (hooks.clipCursor) hooks.clipCursor(&rect);
  cursorClipRect = rect;
  cursorConfined = 1;
}

void UnclipCursor() {
  if (hooks.clipCursor) hooks.clipCursor(nullptr);
  cursorConfined = 0;
}

int32_t IsCursorConfined() { return cursorConfined; }

int32_t IsWindowed() { return hooks.isWindowed && hooks.isWindowed() ? 1 : 0; }

void SetInputDeviceMask(int16_t mask) {
  if (hooks.setInputDeviceMask) hooks.setInputDeviceMask(mask);
}

void SetKeyCapture(int32_t on) {
  keyCapture = on ? 1 : 0;
  if (!on) lastKey = 0;
}

void EnableSystemKeys() {
  if (hooks.setSystemKeyMode) hooks.setSystemKeyMode(1);
}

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

const char* GetStartupExePath() { return hooks.startupExePath ? hooks.startupExePath() : ""; }

const char* GetStartupCommandLine() {
  return hooks.startupCommandLine ? hooks.startupCommandLine() : "";
}

// The runtime never starts text input, so the input method stays off.
void DisableIME() {}

}  // namespace kaSystem
