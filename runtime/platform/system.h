#pragma once
// kaSystem services, one file per concern:
//   system_folders.cpp  the folder per-user files come from, value files
//   system_boxes.cpp    message boxes, the desktop's size and colour depth
//   system_clock.cpp    frame delta, wait slots, busy waits, time and date
//   system_cursor.cpp   cursor placing and clipping, window mode, input
//                       switches, key capture and message counting
//   joysticks.cpp       the WinMM-style joysticks
#include <cstdint>
#include <string>

#include "host/window/window.h"

namespace kaSystem {

// A screen rectangle, the host's own.
using ClipRect = host::WindowRect;

// Folder replacing the executable's folder for per-user files; empty unless
// ReadPathFile set it.
extern std::string saveFolderBase;
// The confinement the runtime asked for, in screen coordinates, and whether
// it is in force. Kept apart from the host's clip: the host lets its clip go
// with the window, while this request holds and the full-screen mouse
// position stays clamped to it.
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


// The folder of the running executable (host path, file-system encoding)
// ending in '/': pass it as the base to host::ResolvePath. With flag 1 and a
// non-empty saveFolderBase: saveFolderBase + '/' + the executable folder's
// own name + '/'. The returned text stays valid until the next call.
const char* GetBasePath(int flag);
// Confines the cursor to the screen (full screen) or the client area (window,
// at the window procedure's ClientOriginX, ClientOriginY).
void ClipCursorToWindow();
// The desktop resolution.
void GetScreenSize(int32_t* width, int32_t* height);
// Bits per pixel of the window's device context: the screen's depth once the
// screen has started, the desktop's before.
int32_t GetColorDepth();

// Small services without callers in the runtime.
// The Windows version number; -1 here, as for any platform that is not Windows.
int32_t GetOSVersion();
// The first line of `nameSjis` in the per-user configuration folder
// ($XDG_CONFIG_HOME, else ~/.config) becomes saveFolderBase (empty when the
// file cannot be read).
void ReadPathFile(const char* nameSjis);
// Warns when a window's desktop has fewer bits than `requiredDepth` (8, 16,
// 24 or 32) and offers full screen: yes restarts the runtime in full screen
// (WindowServices.relaunch), no ends it (WindowServices.endRun); 1 to go on,
// 0 when the runtime was ended.
int32_t CheckColorDepth(const char* settingsNameSjis, int32_t requiredDepth);
int32_t AskYesNo(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Warn(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Value files live under GetBasePath(1); names that climb out of it ("..",
// absolute paths) read 0 and are never written.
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
// Free bytes of the file system holding the executable (drive letters do not
// exist here; every letter names that one).
uint64_t GetFreeDisk(char driveLetter);
// Places the system cursor at a client position; with the mouse enabled the
// input layer takes it as mouseX, mouseY and sets cursorMoved.
void SetCursorToClient(int32_t x, int32_t y);
// The system cursor's position in client pixels; in full screen, in the
// pixels of the mode, which is shown scaled onto the desktop.
void CursorToClient(int32_t cursorX, int32_t cursorY, int32_t* x, int32_t* y);
void ClipCursorTo(const ClipRect& rect);
void UnclipCursor();
int32_t IsCursorConfined();
// 1 while the runtime runs in a window (FullScreenActive 0).
int32_t IsWindowed();
void SetInputDeviceMask(int16_t mask);
void SetKeyCapture(int32_t on);
void EnableSystemKeys();
void WatchMessage(uint32_t message);
void CountMessage(uint32_t message);
int32_t WatchedMessageCount();
// Turns the decoded current input record (its code, value and age) into a
// state word for `code`: 0xFF01 pressed, 0xFF02 released, which become 0xFF03
// held and 0xFF00 up at the next call; a mouse axis code gives its value,
// doubled from magnitude 5 on. Returns the record's age.
constexpr int32_t kKeyUp = 0xFF00, kKeyPressed = 0xFF01, kKeyReleased = 0xFF02, kKeyHeld = 0xFF03;
float KeyStateFromInput(uint16_t currentCode, int32_t currentValue, float currentAge, uint16_t code,
                        int32_t* state);
// The runtime's ProgramPath and CommandLine.
const char* GetStartupExePath();
const char* GetStartupCommandLine();
void DisableIME();

// WinMM-style joysticks 0 .. 5: the game controllers in the input layer's
// enumeration order; every output is 0 when the joystick cannot be read.
constexpr int kWinmmJoysticks = 6;
// The joystick step of screen start-up: every joystick's record cleared and
// its rest position read (0, 0 when it cannot be read).
void InitJoysticks();
// Records the X and Y position at rest.
void CalibrateJoystick(int id);
// -1, 0 or 1 per axis against half and one and a half times the rest value.
void ReadJoystickAxes(int id, int32_t* dx, int32_t* dy);
// The keypad direction 1 .. 9, 5 = centre.
int32_t ReadJoystickKeypad(int id);
// The first four buttons: 0 / 1.
void ReadJoystickButtons(int id, int32_t out[4]);
// 1 pressed, 3 held, 2 released, 0 up; all 0 while key capture is on.
void ReadJoystickButtonEdges(int id, int32_t out[4]);
// Values that grow by the joystick's rate x frame delta up to 100 while held
// and drop to 0 when released.
void ReadJoystickButtonRamps(int id, float out[4]);
// Values that move towards +-100 at the joystick's rate while the stick is off
// centre and back to 0 at the same rate when it is released.
void ReadJoystickAnalog(int id, float* x, float* y);
// Units per second for the ramps and analog values (initially 100).
void SetJoystickRate(int id, float rate);

namespace test {
// Test hook: every WinMM-style joystick back to its start (no rest position,
// no buttons seen, ramps and analog values 0, rate 100).
void ResetWinmmJoysticks();
}  // namespace test

}  // namespace kaSystem
