#include "host/video/display.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "host/core/clock.h"
#include "host/core/desktop.h"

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

// A copy of the presented picture as X8R8G8B8 values, for tests.
void Capture(const Surface& p) {
  g_frameW = p.Width();
  g_frameH = p.Height();
  g_frame.resize(size_t(g_frameW) * size_t(g_frameH));
  if (BytesPerPixel(p.Format()) == 4) {
    for (int32_t y = 0; y < g_frameH; ++y) {
      const uint32_t* row = reinterpret_cast<const uint32_t*>(p.Row(y));
      uint32_t* out = &g_frame[size_t(y) * g_frameW];
      for (int32_t x = 0; x < g_frameW; ++x) out[x] = row[x] & 0xFFFFFF;
    }
    return;
  }
  static std::vector<uint32_t> widen;
  if (widen.empty()) {
    Surface one(1, 1, p.Format(), MemoryKind::System);
    widen.resize(65536);
    for (uint32_t v = 0; v < 65536; ++v) {
      one.PutRaw(0, 0, v);
      widen[v] = ToXrgb(one, 0, 0);
    }
  }
  for (int32_t y = 0; y < g_frameH; ++y) {
    const uint16_t* row = reinterpret_cast<const uint16_t*>(p.Row(y));
    uint32_t* out = &g_frame[size_t(y) * g_frameW];
    for (int32_t x = 0; x < g_frameW; ++x) out[x] = widen[row[x]];
  }
}

}  // namespace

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
  // Full screen, the window is still changing size, and a window surface
  // made now would be made again.
  SDL_Surface* ws = window_ && !fullScreen_ ? SDL_GetWindowSurface(window_) : nullptr;
  MemoryRange window;
  if (ws && ws->pixels) window = {ws->pixels, size_t(ws->pitch) * size_t(ws->h)};
  Prefault({PixelsOf(back), primary_ ? PixelsOf(*primary_) : MemoryRange{}, window});
}

std::pair<int32_t, int32_t> Display::ClientOrigin() const {
  if (fullScreen_ || !window_) return {0, 0};
  int x = 0, y = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  return {x, y};
}

int32_t Display::Present(Surface& back, const Rect& src, const Rect& dst) {
  if (!primary_) return DDERR_INVALIDOBJECT;
  if (primary_->IsLost() || back.IsLost()) return DDERR_SURFACELOST;
  const auto [ox, oy] = ClientOrigin();
  Rect d{dst.left - ox, dst.top - oy, dst.right - ox, dst.bottom - oy};
  Rect s = src;
  // Clamp both rectangles to their surfaces, keeping the scale.
  if (s.left < 0 || s.top < 0 || s.right > back.Width() || s.bottom > back.Height() ||
      s.right <= s.left || s.bottom <= s.top)
    return DDERR_INVALIDRECT;
  if (d.right <= d.left || d.bottom <= d.top) return DDERR_INVALIDRECT;
  if (BytesPerPixel(back.Format()) != BytesPerPixel(primary_->Format())) return DDERR_INVALIDPIXELFORMAT;
  const int32_t dw = d.Width(), dh = d.Height(), sw = s.Width(), sh = s.Height();
  const int bpp = BytesPerPixel(back.Format());
  const int32_t c0 = std::max(0, d.left), c1 = std::min(d.right, primary_->Width());
  if (c1 > c0) {
    std::vector<int32_t> cols(size_t(c1 - c0));
    for (int32_t c = c0; c < c1; ++c) cols[size_t(c - c0)] = s.left + int32_t(int64_t(c - d.left) * sw / dw);
    for (int32_t r = std::max(0, d.top); r < std::min(d.bottom, primary_->Height()); ++r) {
      const int32_t sy = s.top + int32_t(int64_t(r - d.top) * sh / dh);
      const uint8_t* from = back.Row(sy);
      uint8_t* to = primary_->Row(r);
      if (dw == sw) {
        std::memcpy(to + size_t(c0) * bpp, from + size_t(cols[0]) * bpp, size_t(c1 - c0) * bpp);
      } else if (bpp == 2) {
        const uint16_t* f = reinterpret_cast<const uint16_t*>(from);
        uint16_t* t = reinterpret_cast<uint16_t*>(to);
        for (int32_t c = c0; c < c1; ++c) t[c] = f[cols[size_t(c - c0)]];
      } else {
        const uint32_t* f = reinterpret_cast<const uint32_t*>(from);
        uint32_t* t = reinterpret_cast<uint32_t*>(to);
        for (int32_t c = c0; c < c1; ++c) t[c] = f[cols[size_t(c - c0)]];
      }
    }
  }
  ShowPrimary();
  return DD_OK;
}

int32_t Display::FlipToGDISurface() {
  if (!open_ || !primary_) return DDERR_NOTFOUND;
  ShowPrimary();
  return DD_OK;
}

void Display::ShowPrimary() {
  ++g_presents;
  const Surface& p = *primary_;
  if (g_capture) Capture(p);
  if (!window_) return;
  SDL_Surface* ws = SDL_GetWindowSurface(window_);
  if (!ws) return;
  // One pass: the primary surface's own pixels go straight to the window,
  // converted and scaled by the same blit.
  const bool wide = BytesPerPixel(p.Format()) == 4;
  SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint8_t*>(p.Row(0)), p.Width(), p.Height(), wide ? 32 : 16, p.Pitch(),
      wide ? SDL_PIXELFORMAT_XRGB8888 : SDL_PIXELFORMAT_RGB565);
  if (!frame) return;
  SDL_Rect to{0, 0, ws->w, ws->h};
  if (fullScreen_) {
    const PictureFit fit = PictureFit::Of(p.Width(), p.Height(), ws->w, ws->h);
    to = {fit.left, fit.top, fit.width, fit.height};
  }
  if (to.w != ws->w || to.h != ws->h) SDL_FillRect(ws, nullptr, SDL_MapRGB(ws->format, 0, 0, 0));
  SDL_BlitScaled(frame, nullptr, ws, &to);
  SDL_FreeSurface(frame);
  SDL_UpdateWindowSurface(window_);
}

namespace {
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }
}  // namespace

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
  if (!fullScreen_ || !primary_ || !window_) {
    const int32_t w = primary_ ? primary_->Width() : clientWidth_;
    const int32_t h = primary_ ? primary_->Height() : clientHeight_;
    return PictureFit::Of(w, h, w, h);
  }
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  return PictureFit::Of(primary_->Width(), primary_->Height(), ww, wh);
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
