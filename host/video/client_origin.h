// Where each window's client area lies on the screen, as the window layer
// last learned it from its messages (also where SDL missed a window
// manager's move). The window layer notes it; the display places what it
// presents by it.
#pragma once

#include <cstdint>

struct SDL_Window;

namespace host {

void NoteClientOrigin(SDL_Window* sdl, int32_t x, int32_t y);
void ForgetClientOrigin(SDL_Window* sdl);
// False for a window nobody noted.
bool ClientOriginOf(SDL_Window* sdl, int32_t* x, int32_t* y);

}  // namespace host
