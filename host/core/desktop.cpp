#include "host/core/desktop.h"

#include <SDL.h>

#include <cstdlib>
#include <mutex>
#include <optional>

namespace host {
namespace {
std::mutex gMutex;
std::optional<DesktopMode> gOverride;
}  // namespace

DesktopMode GetDesktopMode() {
  {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gOverride) return *gOverride;
  }
  DesktopMode mode;
  // Headless by default: with no display SDL's dummy driver answers.
  if (!SDL_WasInit(SDL_INIT_VIDEO) && !SDL_GetHint(SDL_HINT_VIDEODRIVER) && !std::getenv("DISPLAY") &&
      !std::getenv("WAYLAND_DISPLAY"))
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  // Reference-counted: leaves video running when the window layer started it.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return mode;
  SDL_DisplayMode dm{};
  if (SDL_GetDesktopDisplayMode(0, &dm) == 0) {
    mode.width = dm.w;
    mode.height = dm.h;
    int bits = static_cast<int>(SDL_BITSPERPIXEL(dm.format));
    // 24 colour bits stored in 4 bytes is what a 32-bit desktop reports.
    if (SDL_BYTESPERPIXEL(dm.format) == 4) bits = 32;
    mode.bitsPerPixel = bits;
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return mode;
}

namespace test {
void SetDesktopMode(const DesktopMode& mode) {
  std::lock_guard<std::mutex> lock(gMutex);
  gOverride = mode;
}
void ClearDesktopMode() {
  std::lock_guard<std::mutex> lock(gMutex);
  gOverride.reset();
}
}  // namespace test
}  // namespace host
