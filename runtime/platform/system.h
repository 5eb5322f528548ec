#pragma once
// kaSystem services: the folder assets are opened from, cursor clipping, the
// desktop's size and colour depth, wait slots, frame delta, message boxes and
// small system queries.
#include <cstdint>
#include <string>

namespace kaSystem {

struct ClipRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Folder replacing the executable's folder for per-user files; empty unless
// ReadPathFile set it.
extern std::string saveFolderBase;
// Cursor clip in screen coordinates, and whether it is in force.
extern ClipRect cursorClipRect;
extern int32_t cursorConfined;
// Frame delta in seconds and the time of the last FrameDelta call.
extern float frameDelta;
extern uint32_t frameDeltaLast;
// Key-capture flag and the last key word it forgets when cleared.
extern int32_t keyCapture;
extern int32_t lastKey;

constexpr uint32_t kWaitNotArmed = 999999999u;
constexpr int kWaitSlots = 11;
extern uint32_t waitSlots[kWaitSlots];

// Connections to the window, display and input layers, which own the state
// these services read or change. Unset hooks mean "no window yet".
namespace detail {
struct Hooks {
  // True while the runtime runs in a window (not full screen).
  bool (*isWindowed)() = nullptr;
  // The game screen's size (screenWidth, screenHeight).
  void (*screenSize)(int32_t* width, int32_t* height) = nullptr;
  // The client area's screen position.
  void (*clientOrigin)(int32_t* x, int32_t* y) = nullptr;
  // Confines the system cursor to `rect` (screen coordinates); nullptr frees it.
  void (*clipCursor)(const ClipRect* rect) = nullptr;
  // Places the system cursor at a screen position.
  void (*setCursorPos)(int32_t x, int32_t y) = nullptr;
  // The window's colour depth, when the display knows better than the desktop.
  int32_t (*windowColorDepth)() = nullptr;
  // Shows the cursor and flips to the GDI surface before a question box.
  void (*beforeQuestionBox)() = nullptr;
  // Switches to full screen (CheckColorDepth).
  void (*switchToFullScreen)() = nullptr;
  // Ends the runtime (kaDraw::End).
  void (*endRuntime)() = nullptr;
  // Placing the cursor with the mouse enabled updates the input layer's state.
  void (*cursorPlaced)(int32_t clientX, int32_t clientY) = nullptr;
  // Input switches owned by the input layer.
  void (*setInputDeviceMask)(int16_t mask) = nullptr;
  void (*setSystemKeyMode)(int32_t mode) = nullptr;
  // The runtime's copies of its executable path and command line.
  const char* (*startupExePath)() = nullptr;
  const char* (*startupCommandLine)() = nullptr;
};
extern Hooks hooks;
}  // namespace detail

// The folder of the running executable (host path, file-system encoding)
// ending in '/': pass it as the base to host::ResolvePath. With flag 1 and a
// non-empty saveFolderBase: saveFolderBase + '/' + the executable folder's
// own name + '/'. The returned text stays valid until the next call.
const char* GetBasePath(int flag);
// Confines the cursor to the screen (full screen) or the client area (window).
void ClipCursorToWindow();
// The desktop resolution.
void GetScreenSize(int32_t* width, int32_t* height);
// Bits per pixel of the window's device context.
int32_t GetColorDepth();

// Small services without callers in the runtime.
int32_t GetOSVersion();
void ReadPathFile(const char* nameSjis);
int32_t CheckColorDepth(const char* settingsNameSjis, int32_t requiredDepth);
int32_t AskYesNo(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Warn(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int32_t ReadValueFile(const char* nameSjis);
int32_t ReadValueFile2(const char* nameSjis);
void WriteValueFile(const char* nameSjis, int32_t value);
void WriteValueFileOne(const char* nameSjis);
float FrameDelta();
void ResetFrameDelta();
void InitWait(int n);
void SetWait(int n, uint32_t ms);
int32_t IsWaitOver(int n);
void BusyWait(uint32_t ms);
void GetTime(int32_t* hour, int32_t* minute, int32_t* second);
// `weekdaySjis` receives one Japanese character (Sunday first), Shift-JIS.
void GetDate(int32_t* year, int32_t* month, int32_t* day, std::string* weekdaySjis);
uint64_t GetFreeMemory();
uint64_t GetFreeDisk(char driveLetter);
void SetCursorToClient(int32_t x, int32_t y, bool mouseEnabled);
void ClipCursorTo(const ClipRect& rect);
void UnclipCursor();
int32_t IsCursorConfined();
int32_t IsWindowed();
void SetInputDeviceMask(int16_t mask);
void SetKeyCapture(int32_t on);
void EnableSystemKeys();
void WatchMessage(uint32_t message);
void CountMessage(uint32_t message);
int32_t WatchedMessageCount();
const char* GetStartupExePath();
const char* GetStartupCommandLine();
void DisableIME();

}  // namespace kaSystem
