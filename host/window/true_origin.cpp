// Where the window's client area really is on the screen. SDL learns of a
// move only from its own requests and from configure events whose
// parent-relative place changed; a window manager that frames the window
// and moves the frame while it resizes the client (matchbox sizing a window
// to the screen) leaves SDL's idea of the position stale. On X the server
// is asked; elsewhere SDL's position stands.
#include "host/window/true_origin.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace host::detail {

bool TrueClientOrigin(SDL_Window* window, int* x, int* y) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  ::Display* display = info.info.x11.display;
  ::Window child = 0;
  return XTranslateCoordinates(display, info.info.x11.window, DefaultRootWindow(display), 0, 0, x, y, &child) != 0;
#else
  (void)window;
  (void)x;
  (void)y;
  return false;
#endif
}

}  // namespace host::detail
