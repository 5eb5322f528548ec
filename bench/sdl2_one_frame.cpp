// The peer of the runtime's start-up benchmark: a plain SDL2 program that
// opens a window, shows one cleared frame through the window surface and quits.
#include <SDL.h>

#include <cstring>

int main(int, char**) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("peer", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480, 0);
  if (!window) return 1;
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface) {
    // Black is all-zero bytes: cleared with memset, the fastest clear.
    const size_t row = size_t(surface->w) * surface->format->BytesPerPixel;
    for (int y = 0; y < surface->h; ++y) std::memset(static_cast<Uint8*>(surface->pixels) + size_t(y) * surface->pitch, 0, row);
    SDL_UpdateWindowSurface(window);
  }
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
