#pragma once
// The client area's real place on the screen, asked of the window system.
struct SDL_Window;

namespace host::detail {
// False where the window system cannot be asked (then SDL's position stands).
bool TrueClientOrigin(SDL_Window* window, int* x, int* y);
}  // namespace host::detail
