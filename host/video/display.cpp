#include "host/video/display.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <type_traits>

#include "host/core/clock.h"
#include "host/core/desktop.h"
#include "host/video/client_origin.h"

namespace host {
namespace {

std::vector<DisplayMode> g_refused;
std::vector<DisplayMode> g_attempts;
bool g_scanLineFails = false;
std::deque<uint32_t> g_scriptedLines;
bool g_vblankFails = false;
bool g_capture = false;
std::vector<uint32_t> g_frame;
int32_t g_frameW = 0, g_frameH = 0;
int32_t g_presents = 0;

// The beam runs over the visible lines and 45 blank ones at 60 Hz.
constexpr int64_t kRefreshHz = 60;
constexpr int32_t kBlankLines = 45;

bool EnsureVideo() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  if (StartVideo()) return true;
  // A display that will not open still leaves us the headless driver.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

// Where the clock stands inside the current refresh, in QPC ticks.
void RefreshPhase(int64_t* phase, int64_t* period) {
  const int64_t freq = std::max<int64_t>(1, QueryPerformanceFrequency());
  *period = std::max<int64_t>(1, freq / kRefreshHz);
  *phase = QueryPerformanceCounter() % *period;
  if (*phase < 0) *phase += *period;
}

uint32_t ToXrgb(const Surface& s, int32_t x, int32_t y) {
  const uint32_t v = s.GetRaw(x, y);
  if (BytesPerPixel(s.Format()) == 4) return v & 0xFFFFFF;
  const PixelFormatDesc d = Describe(s.Format());
  auto chan = [&](uint32_t mask) -> uint32_t {
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const uint32_t max = mask >> shift;
    return ((v & mask) >> shift) * 255 / max;
  };
  return (chan(d.redMask) << 16) | (chan(d.greenMask) << 8) | chan(d.blueMask);
}


// 5- and 6-bit channels widened the way the display widens them: the top
// bits repeated below.
inline uint32_t Widen565(uint32_t p) {
  const uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
  return ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}
inline uint32_t Narrow8888(uint32_t p) {
  return ((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x001F);
}

// Which source pixel each window pixel of one axis shows: -1 for none
// (a bar, or the part of the picture outside the presented rectangle).
struct AxisMap {
  std::vector<int32_t> at;
  bool contiguous = false;  // one source pixel per window pixel, in order, no gaps
};

// Window pixels 0 .. window-1 show the picture at [toStart, toStart + toSize),
// a picture of `picture` pixels; picture pixels [d0, d1) show source pixels
// [s0, s1).
AxisMap MapAxis(int32_t window, int32_t toStart, int32_t toSize, int32_t picture, int32_t d0, int32_t d1,
                int32_t s0, int32_t s1) {
  AxisMap m;
  m.at.assign(size_t(std::max(0, window)), -1);
  const int64_t dw = d1 - d0, sw = s1 - s0;
  for (int32_t w = std::max(0, toStart); w < std::min(window, toStart + toSize); ++w) {
    const int64_t p = int64_t(w - toStart) * picture / toSize;
    if (p < d0 || p >= d1) continue;
    m.at[size_t(w)] = s0 + int32_t((p - d0) * sw / dw);
  }
  m.contiguous = !m.at.empty();
  for (size_t i = 0; i < m.at.size() && m.contiguous; ++i)
    m.contiguous = m.at[i] >= 0 && m.at[i] == m.at[0] + int32_t(i);
  return m;
}

// Rows of `out` (window pixels, `outPitch` bytes apart) from the source rows
// the maps name. A window row showing the same source row as the one above
// it is a copy of that row; rows and columns that show nothing are left as
// they are unless `clearRest` (then black).
template <class In, class Out, class Conv>
void ScaleInto(const Surface& back, const AxisMap& cols, const AxisMap& rows, uint8_t* out, int32_t outPitch,
               bool clearRest, Conv conv) {
  const int32_t width = int32_t(cols.at.size());
  int32_t first = 0, last = width;  // the columns that show something
  while (first < width && cols.at[size_t(first)] < 0) ++first;
  while (last > first && cols.at[size_t(last - 1)] < 0) --last;
  const bool sameKind = sizeof(In) == sizeof(Out) && std::is_same_v<Conv, std::identity>;
  int32_t previous = -1;
  for (size_t y = 0; y < rows.at.size(); ++y) {
    Out* o = reinterpret_cast<Out*>(out + y * size_t(outPitch));
    const int32_t sy = rows.at[y];
    if (sy < 0) {
      if (clearRest) std::memset(o, 0, size_t(width) * sizeof(Out));
      previous = -1;
      continue;
    }
    if (clearRest) {
      std::memset(o, 0, size_t(first) * sizeof(Out));
      std::memset(o + last, 0, size_t(width - last) * sizeof(Out));
    }
    if (sy == previous) {
      std::memcpy(o + first, reinterpret_cast<const Out*>(out + (y - 1) * size_t(outPitch)) + first,
                  size_t(last - first) * sizeof(Out));
      continue;
    }
    previous = sy;
    const In* in = reinterpret_cast<const In*>(back.Row(sy));
    if (cols.contiguous && sameKind) {
      std::memcpy(o, in + cols.at[0], size_t(width) * sizeof(Out));
    } else if (cols.contiguous) {
      const In* from = in + cols.at[0];
      for (int32_t x = 0; x < width; ++x) o[x] = Out(conv(from[x]));
    } else {
      for (int32_t x = first; x < last; ++x) {
        const int32_t c = cols.at[size_t(x)];
        o[x] = c >= 0 ? Out(conv(in[c])) : Out(0);
      }
    }
  }
}


// X8R8G8B8 value of every 16-bit pixel value of `format`, for captures.
const std::vector<uint32_t>& WideValues(PixelFormat format) {
  static std::vector<uint32_t> widen;
  static PixelFormat made = PixelFormat::X8R8G8B8;
  if (widen.empty() || made != format) {
    Surface one(1, 1, format, MemoryKind::System);
    widen.resize(65536);
    for (uint32_t v = 0; v < 65536; ++v) {
      one.PutRaw(0, 0, v);
      widen[v] = ToXrgb(one, 0, 0);
    }
    made = format;
  }
  return widen;
}

// A copy of the presented picture as X8R8G8B8 values, primary-sized, for
// tests: `src` of the back buffer on `dst` of the primary surface, whose own
// pixels stand outside it.
void Capture(const Surface& back, const Surface& primary, const Rect& src, const Rect& dst) {
  g_frameW = primary.Width();
  g_frameH = primary.Height();
  g_frame.resize(size_t(g_frameW) * size_t(g_frameH));
  const AxisMap cols = MapAxis(g_frameW, 0, g_frameW, g_frameW, dst.left, dst.right, src.left, src.right);
  const AxisMap rows = MapAxis(g_frameH, 0, g_frameH, g_frameH, dst.top, dst.bottom, src.top, src.bottom);
  const bool wide = BytesPerPixel(back.Format()) == 4;
  const std::vector<uint32_t>& backWide = wide ? g_frame : WideValues(back.Format());
  for (int32_t y = 0; y < g_frameH; ++y) {
    uint32_t* out = &g_frame[size_t(y) * g_frameW];
    for (int32_t x = 0; x < g_frameW; ++x) {
      const int32_t c = cols.at[size_t(x)], r = rows.at[size_t(y)];
      if (c < 0 || r < 0) {
        out[x] = ToXrgb(primary, x, y);
      } else {
        const uint32_t v = back.GetRaw(c, r);
        out[x] = wide ? v & 0xFFFFFF : backWide[v & 0xFFFF];
      }
    }
  }
}

// The geometry of the last present: the maps are made again, and the bars
// painted black, only when it changes.
struct ShownGeometry {
  const void* pixels = nullptr;
  int32_t windowW = 0, windowH = 0, pitch = 0;
  uint32_t windowFormat = 0;
  int32_t backW = 0, backH = 0;
  PictureFit fit;
  Rect src, dst;
  AxisMap cols, rows;
  bool Same(const ShownGeometry& o) const {
    auto same = [](const Rect& a, const Rect& b) {
      return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    return pixels == o.pixels && windowW == o.windowW && windowH == o.windowH && pitch == o.pitch &&
           windowFormat == o.windowFormat && backW == o.backW && backH == o.backH &&
           fit.left == o.fit.left && fit.top == o.fit.top && fit.width == o.fit.width &&
           fit.height == o.fit.height && fit.pictureWidth == o.fit.pictureWidth &&
           fit.pictureHeight == o.fit.pictureHeight && same(src, o.src) && same(dst, o.dst);
  }
};
ShownGeometry g_shown;

// The back buffer that lives in the window's pixels, and what it was lent.
Surface* g_borrower = nullptr;
const void* g_lentPixels = nullptr;
int32_t g_lentW = 0, g_lentH = 0;

}  // namespace

namespace detail {
void BorrowerGone(Surface* surface) {
  if (surface != g_borrower) return;
  g_borrower = nullptr;
  g_lentPixels = nullptr;
}
}  // namespace detail

void Display::ReturnLent() {
  if (g_borrower) g_borrower->ReturnPixels();
  g_borrower = nullptr;
  g_lentPixels = nullptr;
}

Display& Display::Get() {
  static Display display;
  return display;
}

int32_t DesktopWidth() {
  const DesktopMode m = GetDesktopMode();
  return m.width > 0 ? m.width : 1024;
}

int32_t DesktopHeight() {
  const DesktopMode m = GetDesktopMode();
  return m.height > 0 ? m.height : 768;
}

int32_t DesktopDepth() {
  const DesktopMode m = GetDesktopMode();
  return (m.bitsPerPixel == 15 || m.bitsPerPixel == 16) ? 16 : 32;
}

int32_t Display::Open(SDL_Window* window, int32_t clientWidth, int32_t clientHeight) {
  if (open_) return DD_OK;
  if (!EnsureVideo()) return DDERR_NODIRECTDRAWHW;
  // The window's pixels go to the screen as they are (shared memory under X)
  // rather than through a GL texture, which without a graphics driver is
  // drawn by software, several times slower for a desktop-sized window. The
  // environment variable still decides where it is set.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  clientWidth_ = std::max(1, clientWidth);
  clientHeight_ = std::max(1, clientHeight);
  window_ = window;
  ownWindow_ = false;
  if (!window_) {
    window_ = SDL_CreateWindow("Velk", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               clientWidth_, clientHeight_, SDL_WINDOW_HIDDEN);
    if (!window_) return DDERR_NODIRECTDRAWHW;
    ownWindow_ = true;
  }
  open_ = true;
  fullScreen_ = false;
  mode_ = {DesktopWidth(), DesktopHeight(), DesktopDepth()};
  return DD_OK;
}

void Display::Close() {
  if (!open_) return;
  ReturnLent();
  primary_.reset();
  if (fullScreen_) RestoreDisplayMode();
  if (ownWindow_ && window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  ownWindow_ = false;
  open_ = false;
}

int32_t Display::SetCooperativeLevel(bool fullScreen) {
  if (!open_) return DDERR_NOCOOPERATIVELEVELSET;
  fullScreen_ = fullScreen;
  return DD_OK;
}

int32_t Display::SetDisplayMode(int32_t width, int32_t height, int32_t bitCount, int32_t) {
  g_attempts.push_back({width, height, bitCount});
  if (!open_ || !fullScreen_) return DDERR_NOEXCLUSIVEMODE;
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384 ||
      (bitCount != 16 && bitCount != 32))
    return DDERR_INVALIDMODE;
  for (const DisplayMode& r : g_refused)
    if (r.width == width && r.height == height && r.bitCount == bitCount) return DDERR_INVALIDMODE;
  mode_ = {width, height, bitCount};
  if (window_) {
    ReturnLent();  // the window's pixels are made anew at its new size
    // The mode is shown scaled onto the desktop instead of switching the real
    // one. The window keeps the desktop's size: without a window manager
    // nothing would resize it again, and the surface SDL gives it would no
    // longer match the window on the screen.
    const DesktopMode desk = GetDesktopMode();
    if (desk.width > 0 && desk.height > 0) SDL_SetWindowSize(window_, desk.width, desk.height);
    SDL_SetWindowPosition(window_, 0, 0);
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
  return DD_OK;
}

int32_t Display::RestoreDisplayMode() {
  ReturnLent();
  if (window_) SDL_SetWindowFullscreen(window_, 0);
  mode_ = {DesktopWidth(), DesktopHeight(), DesktopDepth()};
  return DD_OK;
}

int32_t Display::CreatePrimary() {
  if (!open_) return DDERR_NOCOOPERATIVELEVELSET;
  if (primary_) return DDERR_PRIMARYSURFACEALREADYEXISTS;
  const int32_t w = fullScreen_ ? mode_.width : clientWidth_;
  const int32_t h = fullScreen_ ? mode_.height : clientHeight_;
  const int32_t bits = fullScreen_ ? mode_.bitCount : DesktopDepth();
  Surface* s = CreateSurface(w, h, bits == 16 ? PixelFormat::R5G6B5 : PixelFormat::X8R8G8B8,
                             MemoryKind::Video);
  if (!s) return DDERR_OUTOFVIDEOMEMORY;
  primary_.reset(s);
  return DD_OK;
}

void Display::PrefaultFrame(Surface& back) {
  if (g_borrower) return;  // the window's pixels are in use already
  // Full screen, the window is still changing size, and a window surface
  // made now would be made again.
  SDL_Surface* ws = window_ && !fullScreen_ ? SDL_GetWindowSurface(window_) : nullptr;
  MemoryRange window;
  if (ws && ws->pixels) window = {ws->pixels, size_t(ws->pitch) * size_t(ws->h)};
  // Presenting writes the window's pixels, not the primary surface's.
  Prefault({PixelsOf(back), window});
}

std::pair<int32_t, int32_t> Display::ClientOrigin() const {
  if (fullScreen_ || !window_) return {0, 0};
  // The runtime's window knows where it is from its messages, also where
  // SDL missed a window manager's move; the display rectangles the runtime
  // gives are placed by that same origin.
  int32_t wx = 0, wy = 0;
  if (ClientOriginOf(window_, &wx, &wy)) return {wx, wy};
  int x = 0, y = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  return {x, y};
}

int32_t Display::Present(Surface& back, const Rect& src, const Rect& dst) {
  if (!primary_) return DDERR_INVALIDOBJECT;
  if (primary_->IsLost() || back.IsLost()) return DDERR_SURFACELOST;
  const auto [ox, oy] = ClientOrigin();
  const Rect d{dst.left - ox, dst.top - oy, dst.right - ox, dst.bottom - oy};
  const Rect s = src;
  if (s.left < 0 || s.top < 0 || s.right > back.Width() || s.bottom > back.Height() ||
      s.right <= s.left || s.bottom <= s.top)
    return DDERR_INVALIDRECT;
  if (d.right <= d.left || d.bottom <= d.top) return DDERR_INVALIDRECT;
  if (BytesPerPixel(back.Format()) != BytesPerPixel(primary_->Format())) return DDERR_INVALIDPIXELFORMAT;
  ++g_presents;
  if (g_capture) Capture(back, *primary_, s, d);
  ShowFrame(back, s, d);
  return DD_OK;
}

int32_t Display::Repaint(Surface& back, const Rect& src, const Rect& dst) {
  // Forgetting the geometry shown makes the next frame paint the bars black
  // again and send the whole window.
  g_shown = ShownGeometry{};
  return Present(back, src, dst);
}

int32_t Display::FlipToGDISurface() {
  if (!open_ || !primary_) return DDERR_NOTFOUND;
  // The window's pixels already hold the picture last presented, unless the
  // back buffer lives in them: then the screen keeps showing it as it is.
  ++g_presents;
  if (!g_borrower && window_ && SDL_GetWindowSurface(window_)) SDL_UpdateWindowSurface(window_);
  return DD_OK;
}

void Display::ShowFrame(Surface& back, const Rect& src, const Rect& dst) {
  if (!window_) return;
  // SDL makes the window's pixels anew, freeing the old ones, once its size
  // changed: a back buffer living in them moves out while they still exist.
  if (g_borrower) {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    if (g_borrower != &back || ww != g_lentW || wh != g_lentH) ReturnLent();
  }
  SDL_Surface* ws = SDL_GetWindowSurface(window_);
  if (g_borrower && (!ws || ws->pixels != g_lentPixels)) {
    // Made anew for another reason: the frame went with the old pixels.
    g_borrower->DropBorrowedPixels();
    g_borrower = nullptr;
    g_lentPixels = nullptr;
  }
  if (!ws || !ws->pixels || ws->w <= 0 || ws->h <= 0) return;
  if (g_borrower || Lend(back, src, dst, ws)) {
    // The picture drawn is already in the window's pixels.
    SDL_UpdateWindowSurface(window_);
    return;
  }
  // The primary surface stands in the window: scaled onto the whole desktop
  // in full screen, over the client area in window modes; the back buffer's
  // `src` goes onto `dst` of it. All of it in one pass into the window's pixels.
  const int32_t pw = primary_->Width(), ph = primary_->Height();
  ShownGeometry now;
  now.pixels = ws->pixels;
  now.windowW = ws->w;
  now.windowH = ws->h;
  now.pitch = ws->pitch;
  now.windowFormat = ws->format->format;
  now.backW = back.Width();
  now.backH = back.Height();
  // Full screen scales the mode onto the desktop; a window shows it one to
  // one, or, when the window manager forced another client size on it, as
  // large as that allows with its shape kept, as full screen does.
  now.fit = PictureFit::Of(pw, ph, ws->w, ws->h);
  now.src = src;
  now.dst = dst;
  const bool changed = !g_shown.Same(now);
  if (changed) {
    now.cols = MapAxis(ws->w, now.fit.left, now.fit.width, pw, dst.left, dst.right, src.left, src.right);
    now.rows = MapAxis(ws->h, now.fit.top, now.fit.height, ph, dst.top, dst.bottom, src.top, src.bottom);
    g_shown = std::move(now);
  }
  const AxisMap& cols = g_shown.cols;
  const AxisMap& rows = g_shown.rows;
  if (SDL_MUSTLOCK(ws) && SDL_LockSurface(ws) != 0) return;
  uint8_t* out = static_cast<uint8_t*>(ws->pixels);
  const uint32_t wf = ws->format->format;
  const bool wide = BytesPerPixel(back.Format()) == 4;
  const bool outWide = wf == SDL_PIXELFORMAT_RGB888 || wf == SDL_PIXELFORMAT_ARGB8888;
  bool done = true;
  if (wide && outWide) {
    ScaleInto<uint32_t, uint32_t>(back, cols, rows, out, ws->pitch, changed, std::identity{});
  } else if (!wide && outWide) {
    ScaleInto<uint16_t, uint32_t>(back, cols, rows, out, ws->pitch, changed, Widen565);
  } else if (!wide && wf == SDL_PIXELFORMAT_RGB565) {
    ScaleInto<uint16_t, uint16_t>(back, cols, rows, out, ws->pitch, changed, std::identity{});
  } else if (wide && wf == SDL_PIXELFORMAT_RGB565) {
    ScaleInto<uint32_t, uint16_t>(back, cols, rows, out, ws->pitch, changed, Narrow8888);
  } else {
    done = false;
  }
  if (SDL_MUSTLOCK(ws)) SDL_UnlockSurface(ws);
  if (!done) {
    // Another window format: SDL converts, from the back buffer still.
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(back.Row(src.top)) + size_t(src.left) * (wide ? 4 : 2), src.Width(), src.Height(),
        wide ? 32 : 16, back.Pitch(), wide ? SDL_PIXELFORMAT_XRGB8888 : SDL_PIXELFORMAT_RGB565);
    if (!frame) return;
    SDL_Rect to{g_shown.fit.left, g_shown.fit.top, g_shown.fit.width, g_shown.fit.height};
    if (changed) SDL_FillRect(ws, nullptr, SDL_MapRGB(ws->format, 0, 0, 0));
    SDL_BlitScaled(frame, nullptr, ws, &to);
    SDL_FreeSurface(frame);
  }
  // The bars, once black, need not travel to the screen again.
  const SDL_Rect picture{g_shown.fit.left, g_shown.fit.top, g_shown.fit.width, g_shown.fit.height};
  if (changed || (picture.w >= ws->w && picture.h >= ws->h)) SDL_UpdateWindowSurface(window_);
  else SDL_UpdateWindowSurfaceRects(window_, &picture, 1);
}

namespace {
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }
}  // namespace

bool Display::Lend(Surface& back, const Rect& src, const Rect& dst, SDL_Surface* ws) {
  // A window showing the whole back buffer one to one in its own format: the
  // back buffer can be the window's pixels, and presenting copies nothing.
  const uint32_t wf = ws->format->format;
  const bool sameFormat = (back.Format() == PixelFormat::X8R8G8B8 && wf == SDL_PIXELFORMAT_RGB888) ||
                          (back.Format() == PixelFormat::R5G6B5 && wf == SDL_PIXELFORMAT_RGB565);
  const int32_t w = back.Width(), h = back.Height();
  auto whole = [&](const Rect& r) { return r.left == 0 && r.top == 0 && r.right == w && r.bottom == h; };
  if (fullScreen_ || !sameFormat || SDL_MUSTLOCK(ws) || ws->w != w || ws->h != h || !whole(src) ||
      !whole(dst) || primary_->Width() != w || primary_->Height() != h || back.Borrowed())
    return false;
  back.BorrowPixels(static_cast<uint8_t*>(ws->pixels), ws->pitch);
  g_borrower = &back;
  g_lentPixels = ws->pixels;
  g_lentW = ws->w;
  g_lentH = ws->h;
  g_shown = ShownGeometry{};  // a copy made later paints the whole window again
  return true;
}

PictureFit PictureFit::Of(int32_t pictureWidth, int32_t pictureHeight, int32_t windowWidth,
                          int32_t windowHeight) {
  PictureFit f;
  f.pictureWidth = std::max(1, pictureWidth);
  f.pictureHeight = std::max(1, pictureHeight);
  const int64_t pw = f.pictureWidth, ph = f.pictureHeight;
  const int64_t ww = std::max(1, windowWidth), wh = std::max(1, windowHeight);
  f.width = int32_t(ww);
  f.height = int32_t(wh);
  if (ww * ph <= wh * pw) {
    f.height = int32_t(std::max<int64_t>(1, ww * ph / pw));
  } else {
    f.width = int32_t(std::max<int64_t>(1, wh * pw / ph));
  }
  f.left = int32_t((ww - f.width) / 2);
  f.top = int32_t((wh - f.height) / 2);
  return f;
}

void PictureFit::ToPicture(int32_t* x, int32_t* y) const {
  if (x) *x = int32_t(FloorDiv(int64_t(*x - left) * pictureWidth, width));
  if (y) *y = int32_t(FloorDiv(int64_t(*y - top) * pictureHeight, height));
}

void PictureFit::ToWindow(int32_t* x, int32_t* y) const {
  if (x) *x = left + int32_t(CeilDiv(int64_t(*x) * width, pictureWidth));
  if (y) *y = top + int32_t(CeilDiv(int64_t(*y) * height, pictureHeight));
}

PictureFit Display::Fit() const {
  const int32_t w = primary_ ? primary_->Width() : clientWidth_;
  const int32_t h = primary_ ? primary_->Height() : clientHeight_;
  if (!primary_ || !window_) return PictureFit::Of(w, h, w, h);
  // The window's size as presenting finds it (SDL's window surface follows it).
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  if (ww <= 0 || wh <= 0) return PictureFit::Of(w, h, w, h);
  return PictureFit::Of(w, h, ww, wh);
}

int32_t Display::WaitForVerticalBlank() {
  if (g_vblankFails) return DDERR_NOVSYNCHW;
  int64_t phase, period;
  RefreshPhase(&phase, &period);
  const int64_t freq = std::max<int64_t>(1, QueryPerformanceFrequency());
  const int64_t visible = period * DesktopHeight() / (DesktopHeight() + kBlankLines);
  int64_t wait = visible - phase;
  if (wait <= 0) wait += period;
  const uint32_t ms = uint32_t((wait * 1000 + freq - 1) / freq);
  if (ms) Sleep(ms);
  return DD_OK;
}

int32_t Display::GetScanLine(uint32_t* line) {
  if (g_scanLineFails) return DDERR_VERTICALBLANKINPROGRESS;
  if (!g_scriptedLines.empty()) {
    if (line) *line = g_scriptedLines.front();
    g_scriptedLines.pop_front();
    return DD_OK;
  }
  int64_t phase, period;
  RefreshPhase(&phase, &period);
  const int64_t lines = DesktopHeight() + kBlankLines;
  if (line) *line = uint32_t(phase * lines / period);
  return DD_OK;
}

int32_t DwmFlush() {
  Display& d = Display::Get();
  if (!d.IsOpen()) return E_FAIL;
  return d.WaitForVerticalBlank() == DD_OK ? S_OK : E_FAIL;
}

namespace test {
void RefuseDisplayMode(int32_t width, int32_t height, int32_t bitCount) {
  g_refused.push_back({width, height, bitCount});
}
void ClearDisplayModeRefusals() { g_refused.clear(); }
const std::vector<DisplayMode>& DisplayModeAttempts() { return g_attempts; }
void SetScanLineFails(bool fail) { g_scanLineFails = fail; }
void ScriptScanLines(const std::vector<uint32_t>& lines) {
  g_scriptedLines.assign(lines.begin(), lines.end());
}
void SetVerticalBlankFails(bool fail) { g_vblankFails = fail; }
void CaptureFrames(bool on) { g_capture = on; }
const std::vector<uint32_t>& CapturedFrame() { return g_frame; }
int32_t CapturedWidth() { return g_frameW; }
int32_t CapturedHeight() { return g_frameH; }
int32_t PresentCount() { return g_presents; }
void ResetDisplay() {
  Display::Get().Close();
  g_refused.clear();
  g_attempts.clear();
  g_scanLineFails = false;
  g_scriptedLines.clear();
  g_vblankFails = false;
  g_capture = false;
  g_frame.clear();
  g_frameW = g_frameH = 0;
  g_presents = 0;
}
}  // namespace test

}  // namespace host
