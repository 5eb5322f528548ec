#include "host/window/window.h"

#include <SDL.h>
#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "host/core/clock.h"
#include "host/core/desktop.h"
#include "host/core/sjis.h"
#include "host/input/devices.h"
#include "host/ipc/copydata.h"
#include "host/video/client_origin.h"
#include "host/window/true_origin.h"

namespace host {

struct Window {
  SDL_Window* sdl = nullptr;
  uint32_t sdlId = 0;
  WindowProcFn proc = nullptr;
  uint32_t style = 0;
  bool doubleClicks = true;
  bool visible = false;
  bool needsPaint = true;
  bool alive = true;
  std::string title;
  int32_t originX = 0, originY = 0;
  int32_t width = 0, height = 0;
  bool minimized = false;
  ipc::Receiver link;
};

namespace {

std::vector<std::unique_ptr<Window>>& Windows() {
  static std::vector<std::unique_ptr<Window>> list;
  return list;
}

std::mutex gPostMutex;
std::deque<Msg> gPosted;      // guarded by gPostMutex
bool gQuitPosted = false;     // guarded by gPostMutex
int gQuitCode = 0;            // guarded by gPostMutex
uint32_t gWakeEvent = 0;      // SDL event type that wakes WaitMessage

bool gActive = false;
int gProcDepth = 0;           // window procedures running now
uint64_t gSentCount = 0;      // messages sent to a procedure so far: a wait ends at one

// Key states, down and toggled: as the system events arrived (for the flags
// a new message carries), and as of the last key message taken from the
// queue (what GetKeyState answers). A burst such as Alt+Enter typed at once
// arrives in one poll; Enter's message must still see Alt down.
struct KeyStates {
  uint8_t down[256] = {};
  uint8_t toggle[256] = {};
  void Set(int vk, bool on) {
    if (vk <= 0 || vk > 255) return;
    if (on && !down[vk]) toggle[vk] ^= 1;
    down[vk] = on;
  }
  // A side's key and the generic code that follows either side.
  void SetSided(int sided, int generic, int otherSide, bool on) {
    Set(sided, on);
    Set(generic, on || down[otherSide]);
  }
};
KeyStates gArrived;
KeyStates gTaken;
int gCursorCount = 0;
bool gCursorKnown = false;
int32_t gCursorX = 0, gCursorY = 0;
bool gClipOn = false;
WindowRect gClip;

bool StartVideoAndEvents() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  // Without a display this runs headless rather than fail.
  if (!host::StartVideo()) return false;
  if (gWakeEvent == 0) gWakeEvent = SDL_RegisterEvents(1);
  return true;
}

Window* FindBySdlId(uint32_t id) {
  for (auto& w : Windows())
    if (w->alive && w->sdlId == id) return w.get();
  // Injected or focus-less events name no window: the first one takes them.
  for (auto& w : Windows())
    if (w->alive) return w.get();
  return nullptr;
}

void Post(Window* w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  std::lock_guard<std::mutex> lock(gPostMutex);
  gPosted.push_back({w, message, wParam, lParam, timeGetTime()});
}

void ClampToClip(int32_t* x, int32_t* y) {
  if (!gClipOn) return;
  *x = std::clamp(*x, gClip.left, std::max(gClip.left, gClip.right - 1));
  *y = std::clamp(*y, gClip.top, std::max(gClip.top, gClip.bottom - 1));
}

// Hands the confinement to SDL in the window's coordinates as they are now.
// SDL on X11 builds its pointer barriers only for a window that has the
// input focus (otherwise it keeps the rectangle for a later pointer-enter,
// which a full-screen window never sees), so this runs again whenever the
// window gains the focus.
void ApplyClip(Window* w) {
  if (!w || !w->sdl) return;
  if (!gClipOn) {
    SDL_SetWindowMouseRect(w->sdl, nullptr);
    return;
  }
  const SDL_Rect r{gClip.left - w->originX, gClip.top - w->originY, gClip.right - gClip.left,
                   gClip.bottom - gClip.top};
  SDL_SetWindowMouseRect(w->sdl, &r);
}

void SetActive(bool active) {
  SetInputForeground(active);
  if (active == gActive) return;
  gActive = active;
  for (auto& w : Windows())
    if (w->alive) SendMessage(w.get(), WM_ACTIVATEAPP, active ? 1 : 0, 0);
}

void SendMove(Window* w) {
  NoteClientOrigin(w->sdl, w->originX, w->originY);
  SendMessage(w, WM_MOVE, 0, MakeLParam(w->originX, w->originY));
}

void SendSize(Window* w, uintptr_t kind) {
  SendMessage(w, WM_SIZE, kind, kind == SIZE_MINIMIZED ? 0 : MakeLParam(w->width, w->height));
}

// SDL may not have seen a window manager move the window (see
// TrueClientOrigin): the origin is checked with the window system whenever
// the window is shown, sized, restored or focused.
void RefreshOrigin(Window* w) {
  int x = 0, y = 0;
  if (!w->sdl || !detail::TrueClientOrigin(w->sdl, &x, &y)) return;
  if (x == w->originX && y == w->originY) return;
  w->originX = x;
  w->originY = y;
  SendMove(w);
}

uintptr_t MouseKeys() {
  uintptr_t mk = 0;
  uint32_t b = SDL_GetMouseState(nullptr, nullptr);
  if (b & SDL_BUTTON(SDL_BUTTON_LEFT)) mk |= MK_LBUTTON;
  if (b & SDL_BUTTON(SDL_BUTTON_RIGHT)) mk |= MK_RBUTTON;
  if (b & SDL_BUTTON(SDL_BUTTON_MIDDLE)) mk |= MK_MBUTTON;
  if (gArrived.down[VK_SHIFT]) mk |= MK_SHIFT;
  if (gArrived.down[VK_CONTROL]) mk |= MK_CONTROL;
  return mk;
}

bool IsKeyMessage(uint32_t m) {
  return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP;
}

// The key state moves on as a key message leaves the queue. The side of
// Shift, Control and Alt comes from the message's scan code and extended bit.
void TakeKeyState(const Msg& m) {
  if (!IsKeyMessage(m.message)) return;
  const int vk = int(m.wParam);
  const bool down = (uint32_t(m.lParam) & (1u << 31)) == 0;
  const bool extended = (uint32_t(m.lParam) & (1u << 24)) != 0;
  const uint32_t scan = (uint32_t(m.lParam) >> 16) & 0x7F;
  switch (vk) {
    case VK_SHIFT:
      if (scan == 0x36) gTaken.SetSided(VK_RSHIFT, VK_SHIFT, VK_LSHIFT, down);
      else gTaken.SetSided(VK_LSHIFT, VK_SHIFT, VK_RSHIFT, down);
      break;
    case VK_CONTROL:
      if (extended) gTaken.SetSided(VK_RCONTROL, VK_CONTROL, VK_LCONTROL, down);
      else gTaken.SetSided(VK_LCONTROL, VK_CONTROL, VK_RCONTROL, down);
      break;
    case VK_MENU:
      if (extended) gTaken.SetSided(VK_RMENU, VK_MENU, VK_LMENU, down);
      else gTaken.SetSided(VK_LMENU, VK_MENU, VK_RMENU, down);
      break;
    default:
      gTaken.Set(vk, down);
      break;
  }
}

void TranslateKey(const SDL_Event& e) {
  Window* w = FindBySdlId(e.key.windowID);
  int sc = e.key.keysym.scancode;
  int vk = ScancodeToVirtualKey(sc);
  if (vk == 0 || !w) return;
  bool down = e.type == SDL_KEYDOWN;
  bool wasDown = false;
  // The generic shift/control/alt codes follow either side.
  int generic = 0;
  if (vk == VK_LSHIFT || vk == VK_RSHIFT) generic = VK_SHIFT;
  if (vk == VK_LCONTROL || vk == VK_RCONTROL) generic = VK_CONTROL;
  if (vk == VK_LMENU || vk == VK_RMENU) generic = VK_MENU;
  if (generic) {
    wasDown = gArrived.down[generic];
    int other = generic == VK_SHIFT ? (vk == VK_LSHIFT ? VK_RSHIFT : VK_LSHIFT)
              : generic == VK_CONTROL ? (vk == VK_LCONTROL ? VK_RCONTROL : VK_LCONTROL)
                                      : (vk == VK_LMENU ? VK_RMENU : VK_LMENU);
    gArrived.SetSided(vk, generic, other, down);
  } else {
    wasDown = gArrived.down[vk];
    gArrived.Set(vk, down);
  }
  int wParamVk = generic ? generic : vk;
  bool alt = gArrived.down[VK_MENU];
  // Alt combinations, Alt itself and F10 are system keys.
  bool system = alt || wParamVk == VK_MENU || wParamVk == VK_F10;
  if (!down && wParamVk == VK_MENU) system = true;
  uint8_t dik = ScancodeToDik(sc);
  uint32_t lp = 1u | uint32_t(dik & 0x7F) << 16;
  if (dik & 0x80) lp |= 1u << 24;
  if (alt) lp |= 1u << 29;
  if (wasDown || !down) lp |= 1u << 30;
  if (!down) lp |= 1u << 31;
  uint32_t msg = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  Post(w, msg, uintptr_t(wParamVk), intptr_t(lp));
}

void Translate(const SDL_Event& e) {
  HandleSdlEvent(e);  // the input devices see everything first
  if (e.type == SDL_WINDOWEVENT) {
    Window* w = FindBySdlId(e.window.windowID);
    if (!w) return;
    switch (e.window.event) {
      case SDL_WINDOWEVENT_SHOWN:
        w->visible = true;
        w->needsPaint = true;
        RefreshOrigin(w);
        break;
      case SDL_WINDOWEVENT_HIDDEN:
        w->visible = false;
        break;
      case SDL_WINDOWEVENT_EXPOSED:
        w->needsPaint = true;
        break;
      case SDL_WINDOWEVENT_MOVED:
        if (w->originX != e.window.data1 || w->originY != e.window.data2) {
          w->originX = e.window.data1;
          w->originY = e.window.data2;
          SendMove(w);
        }
        break;
      case SDL_WINDOWEVENT_SIZE_CHANGED:
      case SDL_WINDOWEVENT_RESIZED:
        if (w->width != e.window.data1 || w->height != e.window.data2) {
          w->width = e.window.data1;
          w->height = e.window.data2;
          SendSize(w, SIZE_RESTORED);
        }
        RefreshOrigin(w);
        break;
      case SDL_WINDOWEVENT_MINIMIZED:
        w->minimized = true;
        SendSize(w, SIZE_MINIMIZED);
        // A minimised application is not active, whether or not the window
        // manager also reports the focus as lost.
        SetActive(false);
        break;
      case SDL_WINDOWEVENT_MAXIMIZED:
        w->minimized = false;
        SendSize(w, SIZE_MAXIMIZED);
        break;
      case SDL_WINDOWEVENT_RESTORED: {
        bool wasMinimized = w->minimized;
        w->minimized = false;
        w->needsPaint = true;
        SendSize(w, SIZE_RESTORED);
        RefreshOrigin(w);
        // Restoring a minimised window brings the application back to the front.
        if (wasMinimized) SetActive(true);
        break;
      }
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        RefreshOrigin(w);
        if (gClipOn) ApplyClip(w);
        SetActive(true);
        break;
      case SDL_WINDOWEVENT_FOCUS_LOST:
        SetActive(false);
        break;
      case SDL_WINDOWEVENT_CLOSE:
        SendMessage(w, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
      default:
        break;
    }
    return;
  }
  switch (e.type) {
    case SDL_QUIT:
      // A termination request from outside closes the window the orderly way.
      for (auto& w : Windows())
        if (w->alive) {
          SendMessage(w.get(), WM_CLOSE, 0, 0);
          break;
        }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      TranslateKey(e);
      break;
    case SDL_MOUSEMOTION: {
      Window* w = FindBySdlId(e.motion.windowID);
      if (!w) break;
      gCursorX = w->originX + e.motion.x;
      gCursorY = w->originY + e.motion.y;
      ClampToClip(&gCursorX, &gCursorY);
      gCursorKnown = true;
      SendMessage(w, WM_SETCURSOR, 0, 0);
      // A confined cursor does not leave its rectangle, whatever the server
      // let through (a warp, an absolute device).
      Post(w, WM_MOUSEMOVE, MouseKeys(), MakeLParam(gCursorX - w->originX, gCursorY - w->originY));
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      Window* w = FindBySdlId(e.button.windowID);
      if (!w) break;
      bool down = e.type == SDL_MOUSEBUTTONDOWN;
      bool dbl = down && w->doubleClicks && e.button.clicks >= 2 && e.button.clicks % 2 == 0;
      uint32_t msg = 0;
      switch (e.button.button) {
        case SDL_BUTTON_LEFT: msg = down ? (dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP; break;
        case SDL_BUTTON_RIGHT: msg = down ? (dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN) : WM_RBUTTONUP; break;
        case SDL_BUTTON_MIDDLE: msg = down ? (dbl ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN) : WM_MBUTTONUP; break;
        default: break;
      }
      if (msg) Post(w, msg, MouseKeys(), MakeLParam(e.button.x, e.button.y));
      break;
    }
    case SDL_MOUSEWHEEL: {
      Window* w = FindBySdlId(e.wheel.windowID);
      if (!w) break;
      int32_t y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      Post(w, WM_MOUSEWHEEL, MouseKeys() | uintptr_t(uint16_t(int16_t(y * 120))) << 16,
           MakeLParam(gCursorX, gCursorY));
      break;
    }
    default:
      break;
  }
}

// Takes in everything the system has for us: SDL events become messages,
// cross-process WM_COPYDATA is handled right here, as sent messages are.
int PumpSources() {
  static int depth = 0;
  if (depth == 0 && gProcDepth == 0) {
    auto& list = Windows();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const std::unique_ptr<Window>& p) { return !p->alive; }),
               list.end());
  }
  if (!SDL_WasInit(SDL_INIT_EVENTS)) return 0;
  ++depth;
  struct Leave {
    ~Leave() { --depth; }
  } leave;
  SDL_Event e;
  while (SDL_PollEvent(&e)) Translate(e);
  int delivered = 0;
  for (size_t i = 0; i < Windows().size(); ++i) {
    Window* w = Windows()[i].get();
    if (!w->alive || !w->link.Registered()) continue;
    delivered += w->link.Poll([w](const ipc::Message& m) -> uint32_t {
      CopyDataStruct cds;
      cds.dwData = m.dwData;
      cds.cbData = uint32_t(m.bytes.size());
      cds.lpData = m.bytes.empty() ? nullptr : m.bytes.data();
      if (!w->alive) return 0;
      return uint32_t(SendMessage(w, WM_COPYDATA, 0, reinterpret_cast<intptr_t>(&cds)));
    });
  }
  return delivered;
}

bool TakeMessage(Msg* msg, bool remove) {
  {
    std::lock_guard<std::mutex> lock(gPostMutex);
    while (!gPosted.empty() && gPosted.front().window && !IsWindow(gPosted.front().window)) {
      // Messages of a destroyed window are dropped; their keys still count.
      TakeKeyState(gPosted.front());
      gPosted.pop_front();
    }
    if (!gPosted.empty()) {
      *msg = gPosted.front();
      if (remove) {
        TakeKeyState(*msg);
        gPosted.pop_front();
      }
      return true;
    }
    if (gQuitPosted) {
      *msg = Msg{nullptr, WM_QUIT, uintptr_t(gQuitCode), 0, timeGetTime()};
      if (remove) gQuitPosted = false;
      return true;
    }
  }
  for (auto& w : Windows()) {
    if (w->alive && w->visible && w->needsPaint && !w->minimized) {
      *msg = Msg{w.get(), WM_PAINT, 0, 0, timeGetTime()};
      if (remove) w->needsPaint = false;
      return true;
    }
  }
  return false;
}

}  // namespace

Window* CreateAppWindow(const WindowDesc& desc) {
  if (!StartVideoAndEvents()) return nullptr;
  uint32_t flags = SDL_WINDOW_HIDDEN;
  if (desc.style & kStylePopup) flags |= SDL_WINDOW_BORDERLESS;
  if (desc.style & kStyleTopmost) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  std::string utf8 = SjisToUtf8(desc.titleSjis);
  SDL_Window* sdl = SDL_CreateWindow(utf8.c_str(), desc.x, desc.y, std::max(1, desc.clientWidth),
                                     std::max(1, desc.clientHeight), flags);
  if (!sdl) return nullptr;
  auto w = std::make_unique<Window>();
  w->sdl = sdl;
  w->sdlId = SDL_GetWindowID(sdl);
  w->proc = desc.proc;
  w->style = desc.style;
  w->doubleClicks = desc.doubleClicks;
  w->title = desc.titleSjis;
  w->originX = desc.x;
  w->originY = desc.y;
  NoteClientOrigin(sdl, desc.x, desc.y);
  w->width = desc.clientWidth;
  w->height = desc.clientHeight;
  w->link.Register(w->title);  // no preview link is not fatal
  Window* raw = w.get();
  Windows().push_back(std::move(w));
  if (!gCursorKnown) {
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    gCursorX = x;
    gCursorY = y;
    gCursorKnown = true;
  }
  // Events SDL queued for the creation carry nothing new.
  SDL_FlushEvent(SDL_WINDOWEVENT);
  SendSize(raw, SIZE_RESTORED);
  SendMove(raw);
  return raw;
}

bool IsWindow(Window* window) {
  if (!window) return false;
  for (auto& w : Windows())
    if (w.get() == window) return w->alive;
  return false;
}

void DestroyWindow(Window* window) {
  if (!IsWindow(window)) return;
  window->alive = false;  // a second DestroyWindow from inside WM_DESTROY does nothing
  ++gProcDepth;
  if (window->proc) window->proc(window, WM_DESTROY, 0, 0);
  --gProcDepth;
  window->link.Unregister();
  if (gClipOn) {
    gClipOn = false;
    SDL_SetWindowMouseRect(window->sdl, nullptr);
  }
  ForgetClientOrigin(window->sdl);
  SDL_DestroyWindow(window->sdl);
  window->sdl = nullptr;
  // The record itself goes at the next pump: the window may be destroyed from
  // inside one of its own messages, even one the pump is delivering.
  bool any = false;
  for (auto& w : Windows()) any = any || w->alive;
  if (!any) gActive = false;
}

void SetWindowText(Window* window, std::string_view titleSjis) {
  if (!IsWindow(window)) return;
  window->title = std::string(titleSjis);
  SDL_SetWindowTitle(window->sdl, SjisToUtf8(titleSjis).c_str());
  window->link.Register(window->title);
}

std::string GetWindowText(Window* window) { return IsWindow(window) ? window->title : std::string(); }

void ShowWindow(Window* window, bool show) {
  if (!IsWindow(window)) return;
  if (show) {
    SDL_ShowWindow(window->sdl);
    window->visible = true;
    window->needsPaint = true;
    SetActive(true);
  } else {
    SDL_HideWindow(window->sdl);
    window->visible = false;
  }
}

bool IsWindowVisible(Window* window) { return IsWindow(window) && window->visible; }

void InvalidateWindow(Window* window) {
  if (IsWindow(window)) window->needsPaint = true;
}

void UpdateWindow(Window* window) {
  if (!IsWindow(window) || !window->needsPaint || !window->visible) return;
  window->needsPaint = false;
  SendMessage(window, WM_PAINT, 0, 0);
}

WindowRect GetFrameSize(Window* window) {
  WindowRect r;
  if (!IsWindow(window) || (window->style & kStylePopup)) return r;
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(window->sdl, &top, &left, &bottom, &right) == 0) {
    r.left = left;
    r.top = top;
    r.right = right;
    r.bottom = bottom;
  }
  return r;
}

WindowRect GetWindowRect(Window* window) {
  WindowRect r;
  if (!IsWindow(window)) return r;
  WindowRect f = GetFrameSize(window);
  r.left = window->originX - f.left;
  r.top = window->originY - f.top;
  r.right = window->originX + window->width + f.right;
  r.bottom = window->originY + window->height + f.bottom;
  return r;
}

WindowRect GetClientRect(Window* window) {
  WindowRect r;
  if (!IsWindow(window)) return r;
  r.right = window->width;
  r.bottom = window->height;
  return r;
}

void GetClientOrigin(Window* window, int32_t* x, int32_t* y) {
  bool ok = IsWindow(window);
  if (x) *x = ok ? window->originX : 0;
  if (y) *y = ok ? window->originY : 0;
}

void SetWindowPos(Window* window, int32_t x, int32_t y, int32_t outerWidth, int32_t outerHeight,
                  bool topmost) {
  if (!IsWindow(window)) return;
  WindowRect f = GetFrameSize(window);
  int32_t ox = x + f.left, oy = y + f.top;
  int32_t w = std::max(1, outerWidth - f.left - f.right);
  int32_t h = std::max(1, outerHeight - f.top - f.bottom);
  SDL_SetWindowAlwaysOnTop(window->sdl, topmost ? SDL_TRUE : SDL_FALSE);
  SDL_SetWindowSize(window->sdl, w, h);
  SDL_SetWindowPosition(window->sdl, ox, oy);
  SDL_FlushEvent(SDL_WINDOWEVENT);  // answered below, once
  if (w != window->width || h != window->height) {
    window->width = w;
    window->height = h;
    SendSize(window, SIZE_RESTORED);
  }
  if (ox != window->originX || oy != window->originY) {
    window->originX = ox;
    window->originY = oy;
    SendMove(window);
  }
}

void SetFullscreen(Window* window, bool on) {
  if (IsWindow(window)) SDL_SetWindowFullscreen(window->sdl, on ? SDL_WINDOW_FULLSCREEN : 0);
}

void MinimizeWindow(Window* window) {
  if (!IsWindow(window)) return;
  SDL_MinimizeWindow(window->sdl);
}

bool IsIconic(Window* window) {
  if (!IsWindow(window)) return false;
  return window->minimized || (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_MINIMIZED) != 0;
}

void SetWindowIcon(Window* window, const uint32_t* argb, int width, int height) {
  if (!IsWindow(window) || !argb || width <= 0 || height <= 0) return;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb), width, height, 32,
                                                      width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return;
  SDL_SetWindowIcon(window->sdl, s);
  SDL_FreeSurface(s);
}

SDL_Window* GetSdlWindow(Window* window) { return IsWindow(window) ? window->sdl : nullptr; }

bool WindowActive() { return gActive; }

bool PeekMessage(Msg* msg, bool remove) {
  PumpSources();
  return TakeMessage(msg, remove);
}

bool GetMessage(Msg* msg) {
  for (;;) {
    if (PeekMessage(msg, true)) return msg->message != WM_QUIT;
    WaitMessage();
  }
}

void WaitMessage() {
  for (;;) {
    // A message from another process, or any message sent to a procedure on
    // the way (activation among them), also ends the wait: it may have
    // changed what the caller waits for.
    const uint64_t sent = gSentCount;
    if (PumpSources() > 0 || gSentCount != sent) return;
    Msg m;
    if (TakeMessage(&m, false)) return;
    std::vector<pollfd> fds;
    for (auto& w : Windows())
      if (w->alive && w->link.Registered()) fds.push_back({w->link.Fd(), POLLIN, 0});
    if (!fds.empty() && poll(fds.data(), fds.size(), 0) > 0) continue;
    if (!SDL_WasInit(SDL_INIT_EVENTS)) {
      // Nothing can arrive but cross-process messages and posts.
      if (!fds.empty()) poll(fds.data(), fds.size(), 10);
      else SDL_Delay(10);
      continue;
    }
    // Short waits so cross-process messages are noticed too.
    SDL_WaitEventTimeout(nullptr, fds.empty() ? 100 : 10);
  }
}

intptr_t DispatchMessage(const Msg& msg) {
  if (msg.message == WM_PAINT && IsWindow(msg.window)) msg.window->needsPaint = false;
  return SendMessage(msg.window, msg.message, msg.wParam, msg.lParam);
}

intptr_t SendMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (!IsWindow(window)) return 0;
  // While a procedure runs, destroyed window records stay allocated: it may
  // still hold its own pointer.
  ++gProcDepth;
  ++gSentCount;
  intptr_t r = window->proc ? window->proc(window, message, wParam, lParam)
                            : DefWindowProc(window, message, wParam, lParam);
  --gProcDepth;
  return r;
}

bool PostMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  {
    std::lock_guard<std::mutex> lock(gPostMutex);
    gPosted.push_back({window, message, wParam, lParam, timeGetTime()});
  }
  if (gWakeEvent != 0 && gWakeEvent != uint32_t(-1) && SDL_WasInit(SDL_INIT_EVENTS)) {
    SDL_Event e{};
    e.type = gWakeEvent;
    SDL_PushEvent(&e);
  }
  return true;
}

void PostQuitMessage(int exitCode) {
  std::lock_guard<std::mutex> lock(gPostMutex);
  gQuitPosted = true;
  gQuitCode = exitCode;
}

intptr_t DefWindowProc(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(window, WM_CLOSE, 0, 0);
      return 0;
    case WM_SYSKEYDOWN:
      // Alt+F4 asks the window to close.
      if (wParam == uintptr_t(VK_F4) && (lParam & (1 << 29)))
        SendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_SETCURSOR:
      SetCursor(true);
      return 0;
    default:
      return 0;
  }
}

int16_t GetKeyState(int virtualKey) {
  if (virtualKey <= 0 || virtualKey > 255) return 0;
  return int16_t((gTaken.down[virtualKey] ? 0x8000 : 0) | gTaken.toggle[virtualKey]);
}

int ShowCursor(bool show) {
  gCursorCount += show ? 1 : -1;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(gCursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return gCursorCount;
}

void GetCursorPos(int32_t* x, int32_t* y) {
  if (!gCursorKnown && SDL_WasInit(SDL_INIT_VIDEO)) {
    int gx = 0, gy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    gCursorX = gx;
    gCursorY = gy;
    gCursorKnown = true;
  }
  if (x) *x = gCursorX;
  if (y) *y = gCursorY;
}

void SetCursorPos(int32_t x, int32_t y) {
  ClampToClip(&x, &y);
  gCursorX = x;
  gCursorY = y;
  gCursorKnown = true;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_WarpMouseGlobal(x, y);
}

void ClipCursor(const WindowRect* rect) {
  Window* w = nullptr;
  for (auto& p : Windows())
    if (p->alive) {
      w = p.get();
      break;
    }
  gClipOn = rect != nullptr;
  if (rect) {
    gClip = *rect;
    ClampToClip(&gCursorX, &gCursorY);
  }
  ApplyClip(w);
}

bool CursorClipped(WindowRect* rect) {
  if (gClipOn && rect) *rect = gClip;
  return gClipOn;
}

void SetCursor(bool arrow) {
  // A window-local cursor change; the show counter still rules over it.
  if (SDL_WasInit(SDL_INIT_VIDEO))
    SDL_ShowCursor(arrow && gCursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
}

namespace test {

void PushKey(int sdlScancode, bool down, bool repeat) {
  if (!StartVideoAndEvents()) return;
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.scancode = SDL_Scancode(sdlScancode);
  e.key.keysym.sym = SDL_GetKeyFromScancode(SDL_Scancode(sdlScancode));
  for (auto& w : Windows())
    if (w->alive) {
      e.key.windowID = w->sdlId;
      break;
    }
  SDL_PushEvent(&e);
}

void PushMouseMotion(Window* window, int32_t x, int32_t y, int32_t dx, int32_t dy) {
  if (!IsWindow(window)) return;
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = window->sdlId;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  SDL_PushEvent(&e);
}

void PushMouseButton(Window* window, int sdlButton, bool down, int clicks, int32_t x, int32_t y) {
  if (!IsWindow(window)) return;
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = window->sdlId;
  e.button.button = uint8_t(sdlButton);
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = uint8_t(clicks);
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

void PushWindowEvent(Window* window, int sdlWindowEvent, int32_t data1, int32_t data2) {
  if (!IsWindow(window)) return;
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = window->sdlId;
  e.window.event = uint8_t(sdlWindowEvent);
  e.window.data1 = data1;
  e.window.data2 = data2;
  SDL_PushEvent(&e);
}

void PushQuit() {
  if (!StartVideoAndEvents()) return;
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
}

void ResetMessageState() {
  gArrived = KeyStates{};
  gTaken = KeyStates{};
  std::lock_guard<std::mutex> lock(gPostMutex);
  gPosted.clear();
  gQuitPosted = false;
  gQuitCode = 0;
}

}  // namespace test

}  // namespace host
