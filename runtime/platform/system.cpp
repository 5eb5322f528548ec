/*
 * Gives the runtime its surroundings: message boxes, one-number files, timers, cursor confinement
 * and WinMM-style joysticks. Whatever depends on the window goes through the function pointers in
 * hooks; with a pointer unset, the call does nothing or falls back to a default. ReadPathFile
 * chooses the base of the save folder, GetBasePath builds the folder from it, and the value files
 * live there. FrameDelta stores the seconds since its last call, and the joystick ramps and analog
 * values use that stored number for their steps, so it should run once a frame before them.
 * Message boxes and BusyWait restart this clock, so that the time they take does not count as one
 * long frame.
 */
#include "runtime/platform/system.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <vector>

#include "host/core/clock.h"
#include "host/core/desktop.h"
#include "host/core/files.h"
#include "host/core/msgbox.h"
#include "host/core/paths.h"
#include "host/core/sjis.h"
#include "host/input/devices.h"
#include "host/video/display.h"
#include "host/window/window.h"
#include "runtime/platform/report.h"

namespace kaSystem {

// While this is empty, GetBasePath gives the executable's folder whatever the flag.
std::string saveFolderBase;
// The last rectangle set; UnclipCursor leaves it in place, so it describes the confinement only
// while cursorConfined is 1.
ClipRect cursorClipRect;
int32_t cursorConfined = 0;
float frameDelta = 0.0f;
uint32_t frameDeltaLast = 0;
int32_t keyCapture = 0;
int32_t lastKey = 0;
// Deadlines in clock milliseconds. InitWait and SetWait accept slots 1 to 10, and BusyWait uses
// slot 10 as its own.
uint32_t waitSlots[kWaitSlots] = {kWaitNotArmed, kWaitNotArmed, kWaitNotArmed, kWaitNotArmed,
                                  kWaitNotArmed, kWaitNotArmed, kWaitNotArmed, kWaitNotArmed,
                                  kWaitNotArmed, kWaitNotArmed, kWaitNotArmed};

namespace detail {
Hooks hooks;
}
using detail::hooks;

namespace {

// Bytes including the terminator: box texts and the save folder's line are cut to 255.
constexpr size_t kTextSize = 256;

const std::string& MessageCaption() {
  static const std::string caption = host::Utf8ToSjis("メッセージ");
  return caption;
}

// A stored name that stays inside its base folder.
bool StaysInside(const char* nameSjis) { return nameSjis && host::StoredPathStaysInside(nameSjis); }

std::string FormatBox(const char* fmt, va_list ap) {
  char text[kTextSize];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::vsnprintf(text, sizeof text, fmt ? fmt : "", ap);
#pragma GCC diagnostic pop
  return std::string(text) + "\r\n";
}

int ShowBox(const std::string& text, uint32_t type) {
  // The box must be seen: the picture the player last saw, and the cursor.
  host::Display::Get().FlipToGDISurface();
  host::ShowCursor(true);
  int answer = host::MessageBox(text, MessageCaption(), type);
  // Without this, a box left open for 8 seconds would make the next FrameDelta return about 8.0.
  ResetFrameDelta();
  return answer;
}

bool WaitSlotValid(int n, const char* func) {
  if (n >= 1 && n <= 10) return true;
  static const std::string message = host::Utf8ToSjis("ウェイトNoが範囲外です");
  kaDraw::Error(func, message.c_str(), 0);
  return false;
}

// Deadlines are uint32 milliseconds that wrap; compare by distance.
bool Reached(uint32_t now, uint32_t deadline) { return static_cast<int32_t>(now - deadline) >= 0; }

std::string ConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored, as the XDG rules ask, and HOME is tried instead. With
  // neither usable the result is empty and ReadPathFile sets no base.
  if (xdg && *xdg == '/') return std::string(xdg) + "/";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.config/";
  return {};
}

}  // namespace

// The result points into a static string that the next call overwrites, so use or copy it at once.
const char* GetBasePath(int flag) {
  static std::string path;
  std::string exeFolder = host::ExeFolder();
  if (flag == 0 || saveFolderBase.empty()) {
    path = exeFolder;
  } else {
    // The executable folder's own name, trailing separator kept.
    std::string trimmed = exeFolder.substr(0, exeFolder.size() - 1);
    size_t slash = trimmed.rfind('/');
    // For the folder "/games/foo/" this is "foo/", so a base of "/saves" gives "/saves/foo/" and
    // programs sharing one base keep separate folders.
    std::string own = exeFolder.substr(slash == std::string::npos ? 0 : slash + 1);
    std::string base = host::ResolvePath("", saveFolderBase);
    if (!base.empty() && base.back() != '/') base += '/';
    path = base + own;
  }
  return path.c_str();
}

void ClipCursorToWindow() {
  int32_t w = 0, h = 0;
  if (hooks.screenSize) hooks.screenSize(&w, &h);
  // In full screen the picture starts at 0,0. In a window the rectangle moves with the client
  // area: 640 x 480 at 100,50 becomes 100,50 to 740,530.
  ClipRect rect{0, 0, w, h};
  if (hooks.isWindowed && hooks.isWindowed()) {
    int32_t ox = 0, oy = 0;
    if (hooks.clientOrigin) hooks.clientOrigin(&ox, &oy);
    rect = {ox, oy, ox + w, oy + h};
  }
  if (hooks.clipCursor) hooks.clipCursor(&rect);
  cursorClipRect = rect;
  cursorConfined = 1;
}

void GetScreenSize(int32_t* width, int32_t* height) {
  host::DesktopMode mode = host::GetDesktopMode();
  if (width) *width = mode.width;
  if (height) *height = mode.height;
}

int32_t GetColorDepth() {
  if (hooks.windowColorDepth) return hooks.windowColorDepth();
  return host::GetDesktopMode().bitsPerPixel;
}

int32_t GetOSVersion() { return -1; }

void ReadPathFile(const char* nameSjis) {
  // Cleared before anything can fail, so a missing or unreadable file means the executable's
  // folder, not an earlier base.
  saveFolderBase.clear();
  std::string folder = ConfigFolder();
  if (folder.empty() || !nameSjis || !*nameSjis) return;
  std::ifstream in(host::ResolvePath(folder, nameSjis), std::ios::binary);
  if (!in) return;
  std::string line;
  std::getline(in, line);
  // The file is opened as binary, so a line ending in CR LF still carries its CR here.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kTextSize - 1) line.resize(kTextSize - 1);
  saveFolderBase = line;
}

// Returns 1 when the program may go on and 0 after endRuntime has been asked for. Full screen
// passes unchecked.
int32_t CheckColorDepth(const char* settingsNameSjis, int32_t requiredDepth) {
  if (!IsWindowed()) return 1;
  int32_t have = GetColorDepth();
  const char* below = nullptr;
  const char* need = nullptr;
  // The texts name colour counts, not bits: a required depth of 16 on an 8-bit desktop warns of
  // "256" or fewer and asks for "65536". Other depths leave need null and pass.
  if (requiredDepth == 8) below = "16", need = "256";
  else if (requiredDepth == 16) below = "256", need = "65536";
  else if (requiredDepth == 24 || requiredDepth == 32) below = "65536", need = "1677万";
  if (!need || have >= requiredDepth) return 1;

  static const std::string warning = host::Utf8ToSjis(
      "　ウィンドウ状態で実行しようとしていますが、"
      "画面が%s色以下に設定されています。\n"
      "正しく動作させるには、%s色以上に設定するか、"
      "フルスクリーンで実行させて下さい。");
  std::string belowSjis = host::Utf8ToSjis(below);
  std::string needSjis = host::Utf8ToSjis(need);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  Warn(warning.c_str(), belowSjis.c_str(), needSjis.c_str());
#pragma GCC diagnostic pop

  std::string name = settingsNameSjis ? settingsNameSjis : "";
  // Without a settings name the warning is all that happens; no switch is offered.
  if (name.empty()) return 1;
  // "*" asks the other question and switches without writing a value file; any other name is a
  // value file that receives 1.
  bool star = name == "*";
  static const std::string resetQuestion = host::Utf8ToSjis("フルスクリーンに設定し直しますか？");
  static const std::string switchQuestion = host::Utf8ToSjis("フルスクリーンに切り換えますか？");
  if (AskYesNo("%s", star ? resetQuestion.c_str() : switchQuestion.c_str())) {
    if (!star) WriteValueFileOne(name.c_str());
    if (hooks.switchToFullScreen) hooks.switchToFullScreen();
    return 1;
  }
  if (hooks.endRuntime) hooks.endRuntime();
  return 0;
}

int32_t AskYesNo(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string text = FormatBox(fmt, ap);
  va_end(ap);
  return ShowBox(text, host::MB_YESNO | host::MB_ICONQUESTION) == host::IDYES ? 1 : 0;
}

void Warn(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string text = FormatBox(fmt, ap);
  va_end(ap);
  ShowBox(text, host::MB_OK | host::MB_ICONWARNING | host::MB_SYSTEMMODAL);
}

// Returns 0 for a refused name, a missing file or text without a number, so a caller cannot tell
// these from a stored 0. Parsing stops at the first character that is not a digit: "12abc" gives
// 12.
int32_t ReadValueFile(const char* nameSjis) {
  if (!StaysInside(nameSjis)) return 0;
  // A value file holds one number; its first bytes are all that is read.
  std::vector<uint8_t> bytes;
  if (!host::ReadFileHead(host::ResolvePath(GetBasePath(1), nameSjis), bytes, 4096)) return 0;
  const std::string text(bytes.begin(), bytes.end());
  return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

int32_t ReadValueFile2(const char* nameSjis) { return ReadValueFile(nameSjis); }

void WriteValueFile(const char* nameSjis, int32_t value) {
  if (!StaysInside(nameSjis)) return;
  host::WriteFileAtomic(host::ResolvePath(GetBasePath(1), nameSjis), std::to_string(value));
}

void WriteValueFileOne(const char* nameSjis) { WriteValueFile(nameSjis, 1); }

float FrameDelta() {
  uint32_t now = host::timeGetTime();
  // The unsigned difference stays right when the millisecond clock wraps; 16 ms give 0.016. Since
  // frameDeltaLast starts at 0, ResetFrameDelta should come before the first call.
  frameDelta = static_cast<float>(now - frameDeltaLast) / 1000.0f;
  frameDeltaLast = now;
  return frameDelta;
}

void ResetFrameDelta() {
  frameDelta = 0.0f;
  frameDeltaLast = host::timeGetTime();
}

void InitWait(int n) {
  if (WaitSlotValid(n, "kaSystem::InitWait")) waitSlots[n] = kWaitNotArmed;
}

void SetWait(int n, uint32_t ms) {
  if (WaitSlotValid(n, "kaSystem::SetWait")) waitSlots[n] = host::timeGetTime() + ms;
}

int32_t IsWaitOver(int n) {
  if (n < 0 || n >= kWaitSlots) return 0;
  uint32_t now = host::timeGetTime();
  // An unarmed slot holds no deadline, so the wrapping comparison is not used: it counts as over
  // just when the clock itself stands at kWaitNotArmed or above.
  if (waitSlots[n] == kWaitNotArmed) return now >= kWaitNotArmed ? 1 : 0;
  return Reached(now, waitSlots[n]) ? 1 : 0;
}

void BusyWait(uint32_t ms) {
  // This overwrites a wait the caller has set in slot 10.
  waitSlots[10] = host::timeGetTime() + ms;
  // A virtual clock only moves when slept on.
  while (!Reached(host::timeGetTime(), waitSlots[10])) host::Sleep(host::test::VirtualClockActive() ? 1 : 0);
  ResetFrameDelta();
}

void GetTime(int32_t* hour, int32_t* minute, int32_t* second) {
  time_t t = std::time(nullptr);
  tm local{};
  localtime_r(&t, &local);
  if (hour) *hour = local.tm_hour;
  if (minute) *minute = local.tm_min;
  if (second) *second = local.tm_sec;
}

void GetDate(int32_t* year, int32_t* month, int32_t* day, std::string* weekdaySjis) {
  static const char* const kWeekdays[7] = {"日", "月", "火", "水", "木", "金", "土"};
  time_t t = std::time(nullptr);
  tm local{};
  localtime_r(&t, &local);
  if (year) *year = local.tm_year + 1900;
  // tm_year counts from 1900 and tm_mon from 0, so a tm_mon of 11 is month 12.
  if (month) *month = local.tm_mon + 1;
  if (day) *day = local.tm_mday;
  if (weekdaySjis) *weekdaySjis = host::Utf8ToSjis(kWeekdays[local.tm_wday % 7]);
}

uint64_t GetFreeMemory() { return host::FreeMemoryBytes(); }

// The drive letter is ignored; the figure is for the disk that holds the executable's folder.
uint64_t GetFreeDisk(char) { return host::FreeDiskBytes(host::ExeFolder()); }

void SetCursorToClient(int32_t x, int32_t y) {
  int32_t ox = 0, oy = 0;
  if (hooks.clientOrigin) hooks.clientOrigin(&ox, &oy);
  // setCursorPos takes the point with the client origin added, while cursorPlaced gets the client
  // coordinates as given.
  if (hooks.setCursorPos) hooks.setCursorPos(ox + x, oy + y);
  if (hooks.cursorPlaced) hooks.cursorPlaced(x, y);
}

void ClipCursorTo(const ClipRect& rect) {
  if (hooks.clipCursor) hooks.clipCursor(&rect);
  cursorClipRect = rect;
  cursorConfined = 1;
}

void UnclipCursor() {
  if (hooks.clipCursor) hooks.clipCursor(nullptr);
  cursorConfined = 0;
}

int32_t IsCursorConfined() { return cursorConfined; }

int32_t IsWindowed() { return hooks.isWindowed && hooks.isWindowed() ? 1 : 0; }

void SetInputDeviceMask(int16_t mask) {
  if (hooks.setInputDeviceMask) hooks.setInputDeviceMask(mask);
}

void SetKeyCapture(int32_t on) {
  keyCapture = on ? 1 : 0;
  // Forgetting the key when capture ends keeps a later reader from taking it for a new one.
  if (!on) lastKey = 0;
}

void EnableSystemKeys() {
  if (hooks.setSystemKeyMode) hooks.setSystemKeyMode(1);
}

namespace {
// 0 means that nothing is watched, so message 0 itself cannot be counted.
uint32_t gWatchedMessage = 0;
int32_t gWatchedCount = 0;
}  // namespace

void WatchMessage(uint32_t message) {
  gWatchedMessage = message;
  gWatchedCount = 0;
}

void CountMessage(uint32_t message) {
  if (gWatchedMessage != 0 && message == gWatchedMessage) ++gWatchedCount;
}

int32_t WatchedMessageCount() { return gWatchedCount; }

float KeyStateFromInput(uint16_t currentCode, int32_t currentValue, float currentAge, uint16_t code,
                        int32_t* state) {
  if (!state) return currentAge;
  // Ageing comes before the new event, so pressed and released each last one call unless the event
  // repeats them: a press followed by a call without an event for this code reads as held.
  if (*state == kKeyPressed) *state = kKeyHeld;
  else if (*state == kKeyReleased) *state = kKeyUp;
  if (currentCode == code) {
    // For these codes the state is a movement, not a key state: 4 stays 4, 5 becomes 10 and -7
    // becomes -14.
    if (code == 4096 || code == 4100 || code == 4104) {
      // Mouse axes are doubled from magnitude 5 on, as the input queue does.
      int32_t v = currentValue;
      *state = (v >= 5 || v <= -5) ? v * 2 : v;
    } else {
      *state = currentValue ? kKeyPressed : kKeyReleased;
    }
  }
  return currentAge;
}

const char* GetStartupExePath() { return hooks.startupExePath ? hooks.startupExePath() : ""; }

const char* GetStartupCommandLine() {
  return hooks.startupCommandLine ? hooks.startupCommandLine() : "";
}

// The runtime never starts text input, so the input method stays off.
void DisableIME() {}

// WinMM-style joysticks.
namespace {

// One stick's memory between reads: the rest position that directions are judged against, the last
// buttons for edge detection, ramps from 0 to 100 and analog values from -100 to 100. The rate is
// in units per second, so 100 covers the way from 0 to full in one second.
struct WinmmJoystick {
  uint32_t restX = 0, restY = 0;
  uint32_t previousButtons = 0;
  float ramps[4] = {0, 0, 0, 0};
  float analogX = 0, analogY = 0;
  float rate = 100.0f;
};
WinmmJoystick gJoysticks[kWinmmJoysticks];

// The position read with the dead-zone flag: the input layer reports the
// controller's own centred values, which WinMM's dead zone leaves as they are.
bool ReadJoystick(int id, uint32_t* x, uint32_t* y, uint32_t* buttons) {
  // The id is checked here for every reader, so callers may index gJoysticks once this returns
  // true. On false the outputs are untouched.
  if (id < 0 || id >= kWinmmJoysticks) return false;
  host::JoystickPosition p;
  if (!host::GetJoystickPosition(id, &p)) return false;
  *x = p.x, *y = p.y, *buttons = p.buttons;
  return true;
}

int32_t AxisDirection(uint32_t value, uint32_t rest) {
  uint64_t v = value;
  // Below half the rest value is -1 and above one and a half times it is 1. With a rest of 32767,
  // values up to 16383 give -1 and values from 49151 give 1. The 64-bit arithmetic keeps the
  // doubling and tripling from overflowing.
  if (v * 2 < rest) return -1;
  if (v * 2 > static_cast<uint64_t>(rest) * 3) return 1;
  return 0;
}

float Toward(float value, float target, float step) {
  // The clamp stops the value at its target, so a long frame cannot make it overshoot and swing
  // back.
  if (value < target) return std::min(target, value + step);
  if (value > target) return std::max(target, value - step);
  return value;
}

}  // namespace

void InitJoysticks() {
  for (int id = 0; id < kWinmmJoysticks; ++id) {
    gJoysticks[id] = WinmmJoystick{};
    uint32_t x = 0, y = 0, buttons = 0;
    // Wherever the stick stands now becomes its centre, so it should be untouched during this
    // call. A stick that cannot be read keeps a rest of 0.
    if (ReadJoystick(id, &x, &y, &buttons)) gJoysticks[id].restX = x, gJoysticks[id].restY = y;
  }
}

void CalibrateJoystick(int id) {
  uint32_t x = 0, y = 0, buttons = 0;
  if (!ReadJoystick(id, &x, &y, &buttons)) return;
  gJoysticks[id].restX = x;
  gJoysticks[id].restY = y;
}

void ReadJoystickAxes(int id, int32_t* dx, int32_t* dy) {
  uint32_t x = 0, y = 0, buttons = 0;
  int32_t ax = 0, ay = 0;
  if (ReadJoystick(id, &x, &y, &buttons)) {
    ax = AxisDirection(x, gJoysticks[id].restX);
    ay = AxisDirection(y, gJoysticks[id].restY);
  }
  if (dx) *dx = ax;
  if (dy) *dy = ay;
}

int32_t ReadJoystickKeypad(int id) {
  uint32_t x = 0, y = 0, buttons = 0;
  if (!ReadJoystick(id, &x, &y, &buttons)) return 0;
  int32_t dx = AxisDirection(x, gJoysticks[id].restX);
  int32_t dy = AxisDirection(y, gJoysticks[id].restY);
  // Directions follow the numeric keypad, with y growing downward: centre is 5, up is 5 + 3 = 8,
  // down and left is 5 - 1 - 3 = 1. An unreadable stick gives 0, which no direction does.
  return 5 + dx - 3 * dy;
}

void ReadJoystickButtons(int id, int32_t out[4]) {
  uint32_t x = 0, y = 0, buttons = 0;
  bool ok = ReadJoystick(id, &x, &y, &buttons);
  for (int b = 0; b < 4; ++b) out[b] = ok && (buttons >> b & 1u) ? 1 : 0;
}

void ReadJoystickButtonEdges(int id, int32_t out[4]) {
  uint32_t x = 0, y = 0, buttons = 0;
  if (!ReadJoystick(id, &x, &y, &buttons)) {
    for (int b = 0; b < 4; ++b) out[b] = 0;
    return;
  }
  WinmmJoystick& j = gJoysticks[id];
  for (int b = 0; b < 4; ++b) {
    bool now = buttons >> b & 1u;
    bool before = j.previousButtons >> b & 1u;
    // 0 is up, 1 just pressed, 2 just released, 3 held. The comparison is with the previous call,
    // so a second call in the same frame would turn a 1 into a 3.
    int32_t state = now ? (before ? 3 : 1) : (before ? 2 : 0);
    out[b] = keyCapture ? 0 : state;
  }
  // Stored even while keyCapture hides the states, so a button held throughout comes back as 3 and
  // not as a new press.
  j.previousButtons = buttons;
}

void ReadJoystickButtonRamps(int id, float out[4]) {
  uint32_t x = 0, y = 0, buttons = 0;
  if (!ReadJoystick(id, &x, &y, &buttons)) {
    for (int b = 0; b < 4; ++b) out[b] = 0;
    return;
  }
  WinmmJoystick& j = gJoysticks[id];
  for (int b = 0; b < 4; ++b) {
    // At a rate of 100 and frames of 0.016 s a held button gains 1.6 per call and is full after 63
    // calls; letting go drops it to 0 at once.
    j.ramps[b] = (buttons >> b & 1u) ? std::min(100.0f, j.ramps[b] + j.rate * frameDelta) : 0.0f;
    out[b] = j.ramps[b];
  }
}

void ReadJoystickAnalog(int id, float* outX, float* outY) {
  uint32_t x = 0, y = 0, buttons = 0;
  float ax = 0, ay = 0;
  if (ReadJoystick(id, &x, &y, &buttons)) {
    WinmmJoystick& j = gJoysticks[id];
    float step = j.rate * frameDelta;
    // The target is -100, 0 or 100, and the value glides there in both directions: at the default
    // rate a full reversal takes two seconds. After a failed read the outputs are 0, but the
    // stored values stay and the glide resumes from them.
    j.analogX = Toward(j.analogX, 100.0f * static_cast<float>(AxisDirection(x, j.restX)), step);
    j.analogY = Toward(j.analogY, 100.0f * static_cast<float>(AxisDirection(y, j.restY)), step);
    ax = j.analogX;
    ay = j.analogY;
  }
  if (outX) *outX = ax;
  if (outY) *outY = ay;
}

void SetJoystickRate(int id, float rate) {
  if (id >= 0 && id < kWinmmJoysticks) gJoysticks[id].rate = rate;
}

void test::ResetWinmmJoysticks() {
  // Rest positions go back to 0 too, which makes any nonzero axis value read as 1 until
  // InitJoysticks or CalibrateJoystick runs.
  for (WinmmJoystick& j : gJoysticks) j = WinmmJoystick{};
}

}  // namespace kaSystem
