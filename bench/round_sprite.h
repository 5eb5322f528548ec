// The keyed sprite the blit benchmarks draw: a square of side pixels holding
// a disc of varied colours, the colour key outside it (transparent corners,
// as real sprites have), and the same pixels on an SDL surface for the SDL2
// peers.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <vector>

inline std::vector<uint32_t> RoundSpritePixels(int side, int bits, uint32_t key) {
  std::vector<uint32_t> px(size_t(side) * size_t(side));
  uint32_t seed = 4242;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const int dx = 2 * x + 1 - side, dy = 2 * y + 1 - side;
      uint32_t c = ((seed = seed * 1664525u + 1013904223u) >> 8) & (bits == 16 ? 0xFFFFu : 0xFFFFFFu);
      if (c == key) c ^= 1;
      px[size_t(y) * size_t(side) + size_t(x)] = dx * dx + dy * dy < side * side ? c : key;
    }
  return px;
}

// The sprite as an SDL2 program keeps it: keyed, no blending, run-length
// encoded when rle is set.
inline SDL_Surface* SdlRoundSprite(int side, int bits, uint32_t key, bool rle) {
  const Uint32 fmt = bits == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_XRGB8888;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, side, side, bits, fmt);
  const std::vector<uint32_t> px = RoundSpritePixels(side, bits, key);
  for (int y = 0; y < side; ++y) {
    uint8_t* row = static_cast<uint8_t*>(s->pixels) + y * s->pitch;
    for (int x = 0; x < side; ++x) {
      const uint32_t v = px[size_t(y) * size_t(side) + size_t(x)];
      if (bits == 16) {
        const uint16_t v16 = uint16_t(v);
        std::memcpy(row + x * 2, &v16, 2);
      } else {
        std::memcpy(row + x * 4, &v, 4);
      }
    }
  }
  SDL_SetColorKey(s, SDL_TRUE, key);
  SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
  SDL_SetSurfaceRLE(s, rle ? 1 : 0);
  return s;
}
