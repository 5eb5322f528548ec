/*
 * Answers with the primary display's size and colour depth, taken from a test's override or else
 * from SDL. GetDesktopMode checks the override first, and without one holds the video subsystem
 * through StartVideo just for the query. StartVideo settles the driver before the first
 * SDL_InitSubSystem, then retries for a bounded time if a real display refuses.
 */
#include "host/core/desktop.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace host {
namespace {
// Guards gOverride; GetDesktopMode releases it before StartVideo, so a setter never waits out the
// retries.
std::mutex gMutex;
std::optional<DesktopMode> gOverride;

// How long a display that refuses us is asked again.
constexpr auto kDisplayPatience = std::chrono::seconds(10);

bool Headless() {
  const char* hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (!hint) hint = std::getenv("SDL_VIDEODRIVER");
  return hint && (std::strcmp(hint, "dummy") == 0 || std::strcmp(hint, "offscreen") == 0);
}
}  // namespace

bool StartVideo() {
  if (!SDL_WasInit(SDL_INIT_VIDEO) && !SDL_GetHint(SDL_HINT_VIDEODRIVER) && !std::getenv("SDL_VIDEODRIVER") &&
      !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
  // These drivers need no display server, so waiting would not help.
  if (Headless()) return false;
  const auto deadline = std::chrono::steady_clock::now() + kDisplayPatience;
  auto pause = std::chrono::milliseconds(5);
  std::string error = SDL_GetError();
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(pause);
    // The pauses run 5, 10, 20, 40, 80, then 100 ms.
    pause = std::min(pause * 2, std::chrono::milliseconds(100));
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    error = SDL_GetError();
  }
  std::fprintf(stderr, "The display cannot be opened: %s\n", error.c_str());
  return false;
}

DesktopMode GetDesktopMode() {
  {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gOverride) return *gOverride;
  }
  DesktopMode mode;
  // Reference-counted: leaves video running when the window layer started it.
  if (!StartVideo()) return mode;
  SDL_DisplayMode dm{};
  if (SDL_GetDesktopDisplayMode(0, &dm) == 0) {
    mode.width = dm.w;
    mode.height = dm.h;
    // XRGB8888 gives 24 bits in 4 bytes, hence 32; RGB565 stays 16.
    int bits = static_cast<int>(SDL_BITSPERPIXEL(dm.format));
    // 24 colour bits stored in 4 bytes is what a 32-bit desktop reports.
    if (SDL_BYTESPERPIXEL(dm.format) == 4) bits = 32;
    mode.bitsPerPixel = bits;
  }
  // Balances StartVideo's success, even when the mode query failed.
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
