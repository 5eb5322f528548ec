/*
 * Keeps one process-wide list of window pointers with the client origin last noted for each.
 * Windows are matched by address and not dereferenced, so an entry left behind would answer for a
 * later window at the same address. There is no locking.
 */
#include "host/video/client_origin.h"

#include <cstddef>
#include <vector>

namespace host {

namespace {
struct Origin {
  SDL_Window* sdl;
  int32_t x, y;
};
// A few windows at most: the game's and, for a moment, a box's.
std::vector<Origin>& Origins() {
  static std::vector<Origin> origins;
  return origins;
}
}  // namespace

void NoteClientOrigin(SDL_Window* sdl, int32_t x, int32_t y) {
  if (!sdl) return;
  for (Origin& o : Origins())
    if (o.sdl == sdl) {
      o.x = x;
      o.y = y;
      return;
    }
  Origins().push_back({sdl, x, y});
}

void ForgetClientOrigin(SDL_Window* sdl) {
  auto& all = Origins();
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].sdl == sdl) {
      all.erase(all.begin() + long(i));
      return;
    }
}

// On false, *x and *y stay untouched; Display::ClientOrigin then asks SDL instead.
bool ClientOriginOf(SDL_Window* sdl, int32_t* x, int32_t* y) {
  if (!sdl) return false;
  for (const Origin& o : Origins())
    if (o.sdl == sdl) {
      *x = o.x;
      *y = o.y;
      return true;
    }
  return false;
}

}  // namespace host
