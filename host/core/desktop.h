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

// Starts SDL's video subsystem for the process, or says why it cannot: SDL's
// dummy driver when there is no display (no DISPLAY or WAYLAND_DISPLAY and no
// driver chosen). A display server that refuses a new client for a moment is
// asked again for a few seconds: an X server turns clients away while it is
// closing another one's connection, which is what a relaunched runtime meets
// when its old process ends. Each success counts as one SDL_InitSubSystem.
bool StartVideo();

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
