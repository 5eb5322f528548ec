// WinMM-style joysticks 0 to 5 over the input layer's game controllers:
// rest positions, directions, button edges and the ramped values.
#include <algorithm>

#include "host/input/devices.h"
#include "runtime/platform/system.h"

namespace kaSystem {

// WinMM-style joysticks.
namespace {

struct WinmmJoystick {
  uint32_t restX = 0, restY = 0;
  // Holds the button bits from the last successful ReadJoystickButtonEdges call; the other readers
  // leave it alone.
  uint32_t previousButtons = 0;
  float ramps[4] = {0, 0, 0, 0};
  float analogX = 0, analogY = 0;
  float rate = 100.0f;
};
WinmmJoystick gJoysticks[kWinmmJoysticks];

// The position read with the dead-zone flag: the input layer reports the
// controller's own centred values, which WinMM's dead zone leaves as they are.
bool ReadJoystick(int id, uint32_t* x, uint32_t* y, uint32_t* buttons) {
  if (id < 0 || id >= kWinmmJoysticks) return false;
  host::JoystickPosition p;
  if (!host::GetJoystickPosition(id, &p)) return false;
  *x = p.x, *y = p.y, *buttons = p.buttons;
  return true;
}

// Compares in 64 bits so that doubling and tripling cannot overflow. The neutral band runs from
// half the rest value to one and a half times it, both ends included: with rest 32767, 16383 gives
// -1, 16384 to 49150 give 0 and 49151 gives 1.
int32_t AxisDirection(uint32_t value, uint32_t rest) {
  uint64_t v = value;
  if (v * 2 < rest) return -1;
  if (v * 2 > static_cast<uint64_t>(rest) * 3) return 1;
  return 0;
}

// Stops on the target instead of passing it, given a step of 0 or more: 90 towards 100 by 25 gives
// 100.
float Toward(float value, float target, float step) {
  if (value < target) return std::min(target, value + step);
  if (value > target) return std::max(target, value - step);
  return value;
}

}  // namespace

void InitJoysticks() {
  for (int id = 0; id < kWinmmJoysticks; ++id) {
    gJoysticks[id] = WinmmJoystick{};
    uint32_t x = 0, y = 0, buttons = 0;
    // Without a reading the rest position stays 0 until CalibrateJoystick or another call here
    // succeeds.
    if (ReadJoystick(id, &x, &y, &buttons)) gJoysticks[id].restX = x, gJoysticks[id].restY = y;
  }
}

void CalibrateJoystick(int id) {
  uint32_t x = 0, y = 0, buttons = 0;
  if (!ReadJoystick(id, &x, &y, &buttons)) return;
  gJoysticks[id].restX = x;
  gJoysticks[id].restY = y;
}

void ReadJoystickAxes(int id, int32_t* dx, int32_t* dy) {
  uint32_t x = 0, y = 0, buttons = 0;
  int32_t ax = 0, ay = 0;
  if (ReadJoystick(id, &x, &y, &buttons)) {
    ax = AxisDirection(x, gJoysticks[id].restX);
    ay = AxisDirection(y, gJoysticks[id].restY);
  }
  if (dx) *dx = ax;
  if (dy) *dy = ay;
}

int32_t ReadJoystickKeypad(int id) {
  uint32_t x = 0, y = 0, buttons = 0;
  if (!ReadJoystick(id, &x, &y, &buttons)) return 0;
  int32_t dx = AxisDirection(x, gJoysticks[id].restX);
  int32_t dy = AxisDirection(y, gJoysticks[id].restY);
  // Numeric keypad layout, with smaller y meaning up: centred gives 5, up and right (dx 1, dy -1)
  // gives 9, down and left gives 1. The 0 returned above therefore matches no direction.
  return 5 + dx - 3 * dy;
}

void ReadJoystickButtons(int id, int32_t out[4]) {
  uint32_t x = 0, y = 0, buttons = 0;
  bool ok = ReadJoystick(id, &x, &y, &buttons);
  for (int b = 0; b < 4; ++b) out[b] = ok && (buttons >> b & 1u) ? 1 : 0;
}

void ReadJoystickButtonEdges(int id, int32_t out[4]) {
  uint32_t x = 0, y = 0, buttons = 0;
  if (!ReadJoystick(id, &x, &y, &buttons)) {
    for (int b = 0; b < 4; ++b) out[b] = 0;
    return;
  }
  WinmmJoystick& j = gJoysticks[id];
  for (int b = 0; b < 4; ++b) {
    bool now = buttons >> b & 1u;
    bool before = j.previousButtons >> b & 1u;
    // 0 is up, 1 just pressed, 2 just released, 3 held.
    int32_t state = now ? (before ? 3 : 1) : (before ? 2 : 0);
    out[b] = keyCapture ? 0 : state;
  }
  // Stored even while keyCapture zeroes the results, so a button held through the capture comes
  // out as 3 afterwards and not as a new press.
  j.previousButtons = buttons;
}

void ReadJoystickButtonRamps(int id, float out[4]) {
  uint32_t x = 0, y = 0, buttons = 0;
  if (!ReadJoystick(id, &x, &y, &buttons)) {
    for (int b = 0; b < 4; ++b) out[b] = 0;
    return;
  }
  WinmmJoystick& j = gJoysticks[id];
  for (int b = 0; b < 4; ++b) {
    // Each call adds one step, so two calls in a frame ramp twice as fast. With rate 100 and
    // frameDelta 0.25 a held button goes 25, 50, 75, 100; release drops it to 0 at once.
    j.ramps[b] = (buttons >> b & 1u) ? std::min(100.0f, j.ramps[b] + j.rate * frameDelta) : 0.0f;
    out[b] = j.ramps[b];
  }
}

void ReadJoystickAnalog(int id, float* outX, float* outY) {
  uint32_t x = 0, y = 0, buttons = 0;
  float ax = 0, ay = 0;
  if (ReadJoystick(id, &x, &y, &buttons)) {
    WinmmJoystick& j = gJoysticks[id];
    float step = j.rate * frameDelta;
    // A centred stick glides back to 0 rather than jumping. A failed read reports 0 but keeps the
    // stored value, and the next good read continues from it.
    j.analogX = Toward(j.analogX, 100.0f * static_cast<float>(AxisDirection(x, j.restX)), step);
    j.analogY = Toward(j.analogY, 100.0f * static_cast<float>(AxisDirection(y, j.restY)), step);
    ax = j.analogX;
    ay = j.analogY;
  }
  if (outX) *outX = ax;
  if (outY) *outY = ay;
}

void SetJoystickRate(int id, float rate) {
  if (id >= 0 && id < kWinmmJoysticks) gJoysticks[id].rate = rate;
}

void test::ResetWinmmJoysticks() {
  for (WinmmJoystick& j : gJoysticks) j = WinmmJoystick{};
}

}  // namespace kaSystem
