// A private X server for end-to-end tests: Xvfb on a display number it picks
// itself, an optional window manager, and what a person sees and does there:
// windows found by their owner's process ID, pixels read back from the
// server, pointer moves and key presses sent through XTest.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

struct _XDisplay;

namespace velkx {

struct WindowInfo {
  unsigned long id = 0;
  pid_t pid = 0;                 // _NET_WM_PID
  int x = 0, y = 0;              // on the screen
  int width = 0, height = 0;
  bool viewable = false;
};

struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB, rows top to bottom
  uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

class XDisplay {
 public:
  // Starts Xvfb with one screen; Ok() tells whether it runs and answers.
  XDisplay(int width, int height, int depth);
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  bool Ok() const { return display_ != nullptr; }
  const std::string& Name() const { return name_; }   // ":N"
  std::string Error() const { return error_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Starts a window manager on the display and waits until it has announced
  // itself on the root window and shows the windows it is asked to.
  bool StartWindowManager(const std::vector<std::string>& argv);

  // Every window that carries a _NET_WM_PID, wherever it is in the tree.
  std::vector<WindowInfo> Windows();
  std::vector<WindowInfo> WindowsOf(pid_t pid);

  // What the screen shows in a rectangle of root coordinates.
  Picture Grab(int x, int y, int width, int height);

  void MovePointer(int x, int y);
  // Moves the pointer as a mouse does, by a distance: pointer barriers hold
  // it, where a jump to a place would pass them.
  void MovePointerBy(int dx, int dy);
  // Where the pointer is on the screen.
  bool PointerAt(int* x, int* y);
  // Presses and releases a key, named as X names its key symbol ("space", "F12").
  void Key(const char* keysym, int holdMs = 150);
  // A window of one colour on the screen, another program's as far as the
  // game can tell. `managed`: the window manager frames and focuses it;
  // otherwise it stands where it is put, over everything. 0 on failure.
  unsigned long OpenWindow(int x, int y, int width, int height, uint32_t colour, bool managed);
  void CloseWindow(unsigned long id);
  // Paints the desktop (the root window) one colour.
  void PaintDesktop(uint32_t colour);
  // Gives the keyboard focus to a window directly, as a desktop without a
  // window manager does when a program asks for it.
  void Focus(unsigned long id);
  unsigned long FocusedWindow();
  // Sizes a window from outside, as a window manager or xdotool does.
  void Resize(unsigned long id, int width, int height);
  // Asks the window manager to minimise a window, or to bring it back and
  // give it the focus.
  void Minimise(unsigned long id);
  void Activate(unsigned long id);

  // One half of a key press, for a key held until the game shows it saw it.
  void KeyDown(const char* keysym);
  void KeyUp(const char* keysym);
  // Presses the keys in order, `gapMs` apart, holds them, releases them in
  // reverse ("Alt_L", "Return"). Gap and hold 0 is a burst, as a quick hand
  // or xdotool types it.
  void Chord(const std::vector<const char*>& keysyms, int holdMs = 150, int gapMs = 30);

 private:
  _XDisplay* display_ = nullptr;
  pid_t server_ = -1;
  pid_t windowManager_ = -1;
  std::string name_;
  std::string error_;
  int width_ = 0, height_ = 0;
};

// The environment for a program shown on `display`: the caller's, with the
// display named and SDL told to use X and the silent audio driver.
std::vector<std::string> EnvironmentFor(const XDisplay& display);

// Waits up to `seconds` for `done`, checking every few milliseconds.
template <typename F>
bool WaitFor(F done, double seconds);

}  // namespace velkx

#include <chrono>
#include <thread>

template <typename F>
bool velkx::WaitFor(F done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}
