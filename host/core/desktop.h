#pragma once
// The desktop's display mode (what the window's device context reports as its
// resolution and colour depth).
#include <cstdint>

namespace host {

struct DesktopMode {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;  // 32 for the usual 24-bit-in-32 desktops
};

// The primary display's desktop mode. Without a display (no DISPLAY or
// WAYLAND_DISPLAY and no driver chosen) this is what SDL's dummy video driver
// reports. All zero when no video driver starts at all.
DesktopMode GetDesktopMode();

namespace test {
// Makes GetDesktopMode answer `mode` until ClearDesktopMode.
void SetDesktopMode(const DesktopMode& mode);
void ClearDesktopMode();
}  // namespace test

}  // namespace host
