// Message boxes and the desktop the window lives on: its size and colour
// depth, and the offer to switch to full screen when the depth is too low.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "host/core/desktop.h"
#include "host/core/files.h"
#include "host/core/msgbox.h"
#include "host/core/sjis.h"
#include "host/video/display.h"
#include "host/window/window.h"
#include "runtime/platform/engine_hooks.h"
#include "runtime/platform/screen.h"
#include "runtime/platform/system.h"

namespace kaSystem {

namespace {

// Counts the terminator, so a formatted text keeps at most 255 bytes.
constexpr size_t kTextSize = 256;

const std::string& MessageCaption() {
  static const std::string caption = host::Utf8ToSjis("メッセージ");
  return caption;
}

// vsnprintf cuts a long text at the buffer's end, and the line break is added after that, so it
// survives a cut. A null format gives just the line break. The caller owns `ap` and must end it.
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
  // The answer may take the player many seconds. Starting the frame clock again keeps that time
  // out of the next FrameDelta.
  ResetFrameDelta();
  return answer;
}

}  // namespace

void GetScreenSize(int32_t* width, int32_t* height) {
  host::DesktopMode mode = host::GetDesktopMode();
  if (width) *width = mode.width;
  if (height) *height = mode.height;
}

int32_t GetColorDepth() {
  if (kaDraw::State.ready) return kaDraw::State.colorDepth;
  return host::GetDesktopMode().bitsPerPixel;
}

int32_t GetOSVersion() { return -1; }

uint64_t GetFreeMemory() { return host::FreeMemoryBytes(); }

int32_t CheckColorDepth(const char* settingsNameSjis, int32_t requiredDepth) {
  if (!IsWindowed()) return 1;
  int32_t have = GetColorDepth();
  const char* below = nullptr;
  const char* need = nullptr;
  // `below` and `need` are colour counts for the two %s of the warning. A required depth of 16 on
  // an 8-bit desktop reads as "256 or fewer" and "65536 or more". Any other depth leaves `need`
  // null and passes the check.
  if (requiredDepth == 8) below = "16", need = "256";
  else if (requiredDepth == 16) below = "256", need = "65536";
  else if (requiredDepth == 24 || requiredDepth == 32) below = "65536", need = "1677万";
  if (!need || have >= requiredDepth) return 1;

  // The two %s must stay in this order, `below` first, because Warn gets its arguments by
  // position.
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
  // Without a settings name the warning is all the player gets, and the run goes on.
  if (name.empty()) return 1;
  // The name "*" picks the other question and stores nothing. Any other name is a value file that
  // receives 1 before the relaunch is requested.
  bool star = name == "*";
  static const std::string resetQuestion = host::Utf8ToSjis("フルスクリーンに設定し直しますか？");
  static const std::string switchQuestion = host::Utf8ToSjis("フルスクリーンに切り換えますか？");
  if (AskYesNo("%s", star ? resetQuestion.c_str() : switchQuestion.c_str())) {
    if (!star) WriteValueFileOne(name.c_str());
    // The display mode changes only through a restart.
    WindowServices.relaunch(1, 0);
    return 1;
  }
  WindowServices.endRun();
  return 0;
}

int32_t AskYesNo(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string text = FormatBox(fmt, ap);
  va_end(ap);
  // Any answer but yes counts as no.
  return ShowBox(text, host::MB_YESNO | host::MB_ICONQUESTION) == host::IDYES ? 1 : 0;
}

void Warn(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string text = FormatBox(fmt, ap);
  va_end(ap);
  ShowBox(text, host::MB_OK | host::MB_ICONWARNING | host::MB_SYSTEMMODAL);
}

}  // namespace kaSystem
