#pragma once
// The runtime's window on SDL and a message pump shaped like the one the
// runtime's window procedure was written for: SDL events become window
// messages (activation, paint, close, keys with Alt, mouse with double
// clicks, size and move), cross-process WM_COPYDATA arrives from host/ipc,
// and PeekMessage / GetMessage / DispatchMessage drive it. Works headless
// under SDL's dummy video driver.

#include <cstdint>
#include <string>
#include <string_view>

struct SDL_Window;
union SDL_Event;

namespace host {

struct Window;
using WindowProcFn = intptr_t (*)(Window* window, uint32_t message, uintptr_t wParam,
                                  intptr_t lParam);

// Message numbers, with the values the window procedure compares against.
constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_MOVE = 0x0003;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr uint32_t WM_SETCURSOR = 0x0020;
constexpr uint32_t WM_COPYDATA = 0x004A;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr uint32_t MM_MCINOTIFY = 0x03B9;
constexpr uint32_t WM_USER = 0x0400;
constexpr uint32_t WM_APP = 0x8000;

// WM_SIZE wParam.
constexpr uintptr_t SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2, SIZE_MAXHIDE = 4;
// WM_SYSCOMMAND wParam (low four bits are the system's own).
constexpr uintptr_t SC_CLOSE = 0xF060, SC_SCREENSAVE = 0xF140;
// Mouse message wParam flags.
constexpr uintptr_t MK_LBUTTON = 0x01, MK_RBUTTON = 0x02, MK_SHIFT = 0x04, MK_CONTROL = 0x08,
                    MK_MBUTTON = 0x10;

// Virtual-key codes the runtime names.
constexpr int VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10,
              VK_CONTROL = 0x11, VK_MENU = 0x12, VK_PAUSE = 0x13, VK_ESCAPE = 0x1B,
              VK_SPACE = 0x20, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27,
              VK_DOWN = 0x28, VK_F1 = 0x70, VK_F4 = 0x73, VK_F10 = 0x79, VK_F11 = 0x7A,
              VK_F12 = 0x7B, VK_SCROLL = 0x91, VK_LSHIFT = 0xA0, VK_RSHIFT = 0xA1,
              VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3, VK_LMENU = 0xA4, VK_RMENU = 0xA5;

// SDL scancode → virtual-key code (0 when the key has none).
int ScancodeToVirtualKey(int sdlScancode);

struct Msg {
  Window* window = nullptr;
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
  uint32_t time = 0;
};

// lParam of WM_COPYDATA points at this.
struct CopyDataStruct {
  uintptr_t dwData = 0;
  uint32_t cbData = 0;
  const void* lpData = nullptr;
};

struct WindowRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Packing of coordinates into lParam as the procedure unpacks them.
constexpr intptr_t MakeLParam(int32_t lo, int32_t hi) {
  return intptr_t(uint32_t(uint16_t(lo)) | uint32_t(uint16_t(hi)) << 16);
}

enum WindowStyle : uint32_t {
  kStyleCaption = 1,   // title bar, system menu, minimise box
  kStylePopup = 2,     // no frame
  kStyleTopmost = 4,   // above other windows
};

struct WindowDesc {
  std::string titleSjis;
  uint32_t style = kStyleCaption;
  int32_t x = 0, y = 0;                 // client origin on the screen
  int32_t clientWidth = 640, clientHeight = 480;
  WindowProcFn proc = nullptr;
  bool doubleClicks = true;             // double-click messages instead of a second button down
};

// Creates the window hidden and sends it WM_MOVE and WM_SIZE. Null when the
// video system or the window cannot be created.
Window* CreateAppWindow(const WindowDesc& desc);
// Sends WM_DESTROY, then frees the window. Safe on a destroyed window.
void DestroyWindow(Window* window);
bool IsWindow(Window* window);

// The title (Shift-JIS; shown as UTF-8). Also the name other processes find
// the window by for WM_COPYDATA.
void SetWindowText(Window* window, std::string_view titleSjis);
std::string GetWindowText(Window* window);

// Showing a window activates it (WM_ACTIVATEAPP) when the application is not active yet.
void ShowWindow(Window* window, bool show);
bool IsWindowVisible(Window* window);
void InvalidateWindow(Window* window);
// Sends WM_PAINT now when the window needs painting.
void UpdateWindow(Window* window);

// Outer rectangle (frame included) and its placement, in screen coordinates.
WindowRect GetWindowRect(Window* window);
WindowRect GetClientRect(Window* window);   // 0, 0, width, height
void GetClientOrigin(Window* window, int32_t* x, int32_t* y);
// Frame thickness on each side (0 for popups or without a window manager).
WindowRect GetFrameSize(Window* window);
// Moves and sizes the outer rectangle; sends WM_MOVE / WM_SIZE when they change.
void SetWindowPos(Window* window, int32_t x, int32_t y, int32_t outerWidth, int32_t outerHeight,
                  bool topmost);
void SetFullscreen(Window* window, bool on);
// 32-bit ARGB pixels, rows top to bottom.
void SetWindowIcon(Window* window, const uint32_t* argb, int width, int height);
// Minimises the window (leaving full screen first); IsIconic answers whether it is.
void MinimizeWindow(Window* window);
bool IsIconic(Window* window);
SDL_Window* GetSdlWindow(Window* window);
// The client origin of the window made here that shows `sdl`, as its last
// WM_MOVE told it; false for an SDL window not made by CreateAppWindow.
// What the display presents to is placed by the same origin.
bool ClientOriginOf(SDL_Window* sdl, int32_t* x, int32_t* y);
bool WindowActive();

// The message queue of this thread.
bool PeekMessage(Msg* msg, bool remove);
// Blocks until a message arrives; false for WM_QUIT.
bool GetMessage(Msg* msg);
// Blocks until a message is available (sent messages are handled meanwhile).
void WaitMessage();
intptr_t DispatchMessage(const Msg& msg);
// Calls the window procedure directly.
intptr_t SendMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Queues a message; safe from any thread.
bool PostMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
void PostQuitMessage(int exitCode);
intptr_t DefWindowProc(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Negative while the key is down, as of the messages taken from the queue.
int16_t GetKeyState(int virtualKey);

// Cursor: show counter (visible while >= 0), position in screen coordinates,
// confinement to a screen rectangle (nullptr frees it), window-local arrow.
int ShowCursor(bool show);
void GetCursorPos(int32_t* x, int32_t* y);
void SetCursorPos(int32_t x, int32_t y);
void ClipCursor(const WindowRect* rect);
bool CursorClipped(WindowRect* rect);
void SetCursor(bool arrow);

namespace test {
// Queue SDL events as the system would (they pass through the pump, so the
// input devices see them too).
void PushKey(int sdlScancode, bool down, bool repeat = false);
void PushMouseMotion(Window* window, int32_t x, int32_t y, int32_t dx, int32_t dy);
void PushMouseButton(Window* window, int sdlButton, bool down, int clicks, int32_t x, int32_t y);
// SDL_WindowEventID values: focus, minimise, restore, move, close ...
void PushWindowEvent(Window* window, int sdlWindowEvent, int32_t data1 = 0, int32_t data2 = 0);
void PushQuit();
// Forget key states and the quit request between tests.
void ResetMessageState();
}  // namespace test

}  // namespace host
