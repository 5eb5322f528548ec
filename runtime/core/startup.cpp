/*
 * Takes the program from its command line to the running main loop. RuntimeMain joins the
 * arguments into CommandLine, which the option parsers search as text. Settings are layered: early
 * options, then the scene 0 rows of the scene list, then the late options that override those
 * rows. DecideWindowMode turns the outcome into a window layout without touching globals;
 * RuntimeMain stores it, creates the window, fills kaDraw::State and starts the screen. The
 * optional music library is bound on the way, and the functions that use it leave it alone while
 * TuneLibraryBound is false.
 */
#include "runtime/core/startup.h"

#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "host/core/desktop.h"
#include "host/core/dynlib.h"
#include "host/core/msgbox.h"
#include "host/core/paths.h"
#include "host/core/random.h"
#include "host/gdi/text.h"
#include "host/window/window.h"
#include "runtime/core/char_draw.h"
#include "runtime/core/char_draw_effects.h"
#include "runtime/core/char_draw_rotate.h"
#include "runtime/core/char_draw_text.h"
#include "runtime/core/engine_life.h"
#include "runtime/core/flat_scene.h"
#include "runtime/core/frame_step.h"
#include "runtime/core/main_loop.h"
#include "runtime/core/particles.h"
#include "runtime/core/path.h"
#include "runtime/core/scene_readers.h"
#include "runtime/core/warning_box.h"
#include "runtime/core/window_proc.h"
#include "runtime/platform/input.h"
#include "runtime/platform/platform_ops.h"
#include "runtime/platform/present.h"
#include "runtime/platform/report.h"
#include "runtime/platform/screen.h"
#include "runtime/platform/system.h"
#include "runtime/platform/text.h"
#include "runtime/script/angles.h"
#include "runtime/script/commands_sound.h"
#include "runtime/state/runtime_globals.h"
#include "runtime/state/scene_tables.h"

namespace {

bool Has(std::string_view option) { return FindOption(option) >= 0; }

// The number after an option found anywhere in the command line; nullopt-like
// `found` false when the option is absent.
int32_t NumberAfter(std::string_view option, size_t skip, bool* found) {
  // The first occurrence in the joined line decides. `skip` counts the option's own characters and
  // one separator: it is 4 for "-vs", so "-vs 50" is read from the 5 on.
  const size_t pos = CommandLine.find(option);
  *found = pos != std::string::npos;
  return *found ? OptionNumber(CommandLine, pos, skip) : 0;
}

}  // namespace

// ParseEarlyOptions and RuntimeMain set the refresh mode through this pointer, so another function
// can be put in its place before start-up. -novsync goes past it and writes the mode variables
// directly.
void (*StartupSetRefreshMode)(int32_t mode) = &SetRefreshModeSynced;

// Matches plain text anywhere, even inside a longer word, so a new option must not contain the
// text of an existing one. A match too far along for the int32_t result counts as absent.
int32_t FindOption(std::string_view option) {
  const size_t pos = CommandLine.find(option);
  return pos == std::string::npos || pos > size_t(INT32_MAX) ? -1 : int32_t(pos);
}

int32_t OptionNumber(std::string_view text, size_t pos, size_t skip) {
  // Comparing skip with what is left, instead of adding it to pos, cannot wrap. An option at the
  // very end, such as "-vs" alone, has skip 4 against 3 characters left and gives 0.
  if (pos > text.size() || skip > text.size() - pos) return 0;
  size_t i = pos + skip;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // The value is held at 2147483648, one past INT32_MAX, so that the lowest int32_t can still be
  // reached: "-3000000000" gives -2147483648, while "3000000000" is cut to 2147483647. Text
  // without digits gives 0.
  int64_t v = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    v = v * 10 + (text[i++] - '0');
    if (v > int64_t{INT32_MAX} + 1) v = int64_t{INT32_MAX} + 1;  // saturate, no overflow
  }
  if (negative) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  return static_cast<int32_t>(v);
}

// Runs before the scene list is read, so only settings that ApplySceneSettings does not reset
// belong here. -color is merely noted in ColorOption and takes effect in ParseLateOptions.
void ParseEarlyOptions() {
  if (Has("-reload")) ReloadOption = ReloadPending = 1;
  if (Has("-novsync")) NoVsync = 1;
  if (Has("-sleep0")) SleepMode = 0;
  if (Has("-nosleep")) SleepMode = -1;
  if (Has("-nostop")) NoStop = 1;
  if (Has("-no360")) Mode360 = 0;
  if (Has("-noalpha")) NoAlpha = 1;
  if (Has("-bdless")) BorderlessOption = 1;
  if (Has("-wm")) {
    static constexpr const char* kModes[] = {"-wm full", "-wm window", "-wm w2", "-wm w3",
                                             "-wm w4",   "-wm wh",     "-wm wq", "-wm bl"};
    // The order of the list decides, not the order on the command line: "-wm w2 -wm full" gives
    // mode 1. The stored mode is the index plus one, so "-wm bl" is 8, matching the cases in
    // DecideWindowMode.
    for (int32_t k = 0; k < 8; ++k) {
      if (Has(kModes[k])) {
        WindowModeOption = k + 1;
        break;
      }
    }
  }
  if (Has("-color 16")) ColorOption = 1;
  else if (Has("-color 32")) ColorOption = 2;
  if (Has("-ws")) {
    static constexpr struct {
      const char* text;
      int32_t mode;
    } kRefresh[] = {{"-ws vsync", 1}, {"-ws vs2", 2}, {"-ws novsync", 0}, {"-ws adsync", 4}};
    for (const auto& r : kRefresh) {
      if (Has(r.text)) {
        // -novsync wins over the mode named here. RefreshModeGiven is raised either way and tells
        // RuntimeMain not to replace the choice by mode 3, the compositor flush.
        if (!NoVsync) StartupSetRefreshMode(r.mode);
        RefreshModeGiven = 1;
        break;
      }
    }
  } else if (!NoVsync) {
    StartupSetRefreshMode(1);
  }
  bool found = false;
  int32_t n = NumberAfter("-vs", 4, &found);
  if (found) SoundVolume = static_cast<float>(n * 0.01);
  n = NumberAfter("-va", 4, &found);
  if (found) MusicVolume = static_cast<float>(n * 0.01);
  n = NumberAfter("-fps", 5, &found);
  // The two ends are treated differently: 0 is raised to 1, but 1200 falls back to 60 and not to
  // 999.
  if (found) TargetFps = n < 1 ? 1 : (n > 999 ? 60 : n);
}

// Each setting gets its default first, so an earlier value cannot linger when the list has no row
// for it. Only rows of scene 0 count, and when a code appears twice the later row wins.
// SetAngleSteps comes after the loop, when the step count is final.
void ApplySceneSettings() {
  GameWidth = 640;
  GameHeight = 480;
  StartMode = 1;
  Use32BitColor = 0;
  AngleSettingSteps = 256;
  ReleasedGame = 0;
  Direct3DSetting = 0;
  ScreenOffsetX = ScreenOffsetY = 0;
  for (const SceneRow& row : SceneRows) {
    if (row.scene != 0) continue;
    const std::string text = row.Text();
    const int32_t v = OptionNumber(text, 0, 0);
    switch (row.code) {
      case 10100: GameWidth = v; break;
      case 10110: GameHeight = v; break;
      case 10200: StartMode = v; break;
      case 10300: Use32BitColor = v != 0 ? 1 : 0; break;
      case 10400: Direct3DSetting = v; break;
      case 11000: AngleSettingSteps = v; break;
      case kCodeReleased: ReleasedGame = v; break;
      default: break;
    }
  }
  SetAngleSteps(AngleSettingSteps);
}

// Must follow ApplySceneSettings, which would reset most of these values and which supplies
// ReleasedGame: when that is 1, -scene is ignored. With both -3d and -dd given, -dd wins because
// it is tested last.
void ParseLateOptions() {
  if (Has("-3d")) Direct3DSetting = 1;
  if (Has("-dd")) Direct3DSetting = 0;
  bool found = false;
  int32_t n = NumberAfter("-ww", 4, &found);
  if (found) GameWidth = WidthOption = n < 1 ? 1 : n;
  n = NumberAfter("-wh", 4, &found);
  if (found) GameHeight = HeightOption = n < 1 ? 1 : n;
  n = NumberAfter("-ox", 4, &found);
  if (found) ScreenOffsetX = n;
  n = NumberAfter("-oy", 4, &found);
  if (found) ScreenOffsetY = n;
  n = NumberAfter("-waitvs", 8, &found);
  if (found) VsyncWaitMs = n < 0 ? 0 : n;
  n = NumberAfter("-scene", 7, &found);
  if (found && ReleasedGame != 1) StartScene = n < 0 ? 0 : n;
  if (ColorOption == 1) Use32BitColor = 0;
  if (ColorOption == 2) Use32BitColor = 1;
}

// Works only on its input and the callback's answer. Option 0 is the case without a chosen window
// mode, where startMode picks: 1 asks, 2 takes a window, anything else goes full screen. A null
// askFullScreen counts as a no.
WindowModeResult DecideWindowMode(const WindowModeInput& in, bool (*askFullScreen)()) {
  WindowModeResult r;
  r.width = in.width;
  r.height = in.height;
  r.use32BitColor = in.use32BitColor;
  const int32_t W = in.width, H = in.height, DW = in.desktopWidth, DH = in.desktopHeight;

  auto full = [&] {
    r.fullScreen = 1;
    r.fullScreenRequest = 1;
    r.windowWidth = W;
    r.windowHeight = H;
  };
  auto window = [&](int32_t cw, int32_t ch, bool display) {
    r.fullScreen = 0;
    r.fullScreenRequest = 0;
    // A window takes its depth from the desktop: 32-bit colour only when the desktop has exactly
    // 32 bits, whatever the game or -color asked for.
    r.use32BitColor = in.desktopDepth == 32 ? 1 : 0;
    // A size that divides to nothing still makes a window of one pixel.
    r.windowWidth = cw < 1 ? 1 : cw;
    r.windowHeight = ch < 1 ? 1 : ch;
    if (display) {
      r.displayWidth = r.windowWidth;
      r.displayHeight = r.windowHeight;
    }
  };
  auto fitted = [&] {
    // Without a known desktop there is nothing to fit to: a plain window.
    if (DW <= 0 || DH <= 0) return window(W, H, false);
    r.borderless = 1;
    // The smaller of the two scales is taken, so the whole picture fits and keeps its shape. A 640
    // x 480 game on a 1920 x 1080 desktop is the narrower one (1.33 against 1.78), so s = 1080 /
    // 480 = 2.25 and the window is 1440 x 1080. A 1280 x 480 game is the wider one, so s = 1920 /
    // 1280 = 1.5 and the window is 1920 x 720.
    const double s = static_cast<float>(W) / static_cast<float>(H) >= static_cast<float>(DW) / static_cast<float>(DH)
                         ? static_cast<double>(DW) / W
                         : static_cast<double>(DH) / H;
    window(static_cast<int32_t>(W * s), static_cast<int32_t>(H * s), true);
  };
  // Window mode 2; a game width of -1 asks for the whole desktop.
  auto plainWindow = [&] {
    if (W == -1) {
      // Below 16 bits per pixel no desktop-sized window is made and the result is full screen at
      // 640 x 480. Otherwise the result's width stays -1 and desktopSized marks the case for the
      // caller.
      if (in.desktopDepth < 16) {
        r.fullScreen = 1;
        r.fullScreenRequest = 1;
        r.width = 640;
        r.height = 480;
        r.windowWidth = 640;
        r.windowHeight = 480;
        return;
      }
      window(DW, DH, false);
      r.desktopSized = 1;
      return;
    }
    window(W, H, false);
  };
  auto scaled = [&](int32_t k) {
    if (W == -1) return plainWindow();
    // The products are taken in 64 bits so that a large size cannot overflow. The test is strict:
    // 640 x 480 doubled is 1280 x 960 and fits a 1920 x 1080 desktop, while 640 x 360 tripled is
    // exactly 1920 x 1080 and falls back to the plain window.
    const int64_t w = int64_t{W} * k, h = int64_t{H} * k;
    if (w < DW && h < DH) window(static_cast<int32_t>(w), static_cast<int32_t>(h), true);
    else plainWindow();
  };

  bool fullResult = false;
  switch (in.windowModeOption) {
    case 0:
      if (in.startMode == 1) {
        if (askFullScreen && askFullScreen()) fullResult = true;
        else plainWindow();
      } else if (in.startMode == 2) {
        plainWindow();
      } else {
        fullResult = true;
      }
      break;
    case 1: fullResult = true; break;
    case 2: plainWindow(); break;
    case 3: scaled(2); break;
    case 4: scaled(3); break;
    case 5: scaled(4); break;
    case 6: W == -1 ? plainWindow() : window(W / 2, H / 2, true); break;
    case 7: W == -1 ? plainWindow() : window(W / 4, H / 4, true); break;
    case 8: W == -1 ? plainWindow() : fitted(); break;
    default: fullResult = true; break;
  }
  if (fullResult) {
    // The size test keeps fitted() from dividing by zero or scaling the special width -1; with
    // such sizes the result is real full screen even under -bdless.
    if (in.borderlessOption && W > 0 && H > 0) fitted();
    else full();
  }
  return r;
}

namespace {

constexpr const char* kMsgAskFull = "フルスクリーンモードで起動しますか？";
constexpr const char* kMsgScreenFailed = "スクリーンの初期化に失敗しました。\nアプリケーションを終了します。";
constexpr const char* kMsgPxtone = "pxtone.dllを正常に読み込めませんでした。";

host::DynamicLibrary& DwmLibrary() {
  static host::DynamicLibrary lib;
  return lib;
}

// The outside music library: bound by name, all 12 entries or none
// (TuneLibraryBound says which).
struct PxtoneApi {
  host::DynamicLibrary lib;
  void* fn[12] = {};
};
PxtoneApi& Pxtone() {
  static PxtoneApi api;
  return api;
}
constexpr const char* kPxtoneNames[12] = {
    "pxtone_Ready",         "pxtone_Reset",           "pxtone_Release",        "pxtone_Tune_Load",
    "pxtone_Tune_Release",  "pxtone_Tune_Start",      "pxtone_Tune_Fadeout",   "pxtone_Tune_SetVolume",
    "pxtone_Tune_Stop",     "pxtone_Tune_IsStreaming", "pxtone_Tune_SetLoop",  "pxtone_GetLastError"};
// These are indexes into PxtoneApi::fn and must keep the order of kPxtoneNames: kStart is 5 and so
// reaches "pxtone_Tune_Start". A swap would call a function through the wrong signature.
enum { kReady, kReset, kRelease, kLoad, kTuneRelease, kStart, kFade, kVolume, kStop, kStreaming, kLoop, kLastError };

void BindLibraries() {
  host::DynamicLibrary& dwm = DwmLibrary();
  // The outcome is judged by DwmFlushEntry alone: RuntimeMain sets it to null beforehand, and it
  // stays null when the library or the symbol is missing.
  if (dwm.Open("dwmapi.dll")) {
    kaDraw::DwmFlushEntry = reinterpret_cast<int32_t (*)()>(dwm.Symbol("DwmFlush"));
    if (!kaDraw::DwmFlushEntry) dwm.Close();
  }
  PxtoneApi& px = Pxtone();
  if (!px.lib.Open("pxtone.dll")) return;
  bool all = true;
  // One missing entry is enough to refuse the library. TuneLibraryBound then stays false, so the
  // tune functions further down never call through a null entry.
  for (int k = 0; k < 12; ++k) {
    px.fn[k] = px.lib.Symbol(kPxtoneNames[k]);
    all = all && px.fn[k] != nullptr;
  }
  if (!all) {
    host::MessageBox(Sjis(kMsgPxtone), kEngineBanner, host::MB_OK | host::MB_ICONWARNING);
    return;  // the library stays mapped but unused
  }
  TuneLibraryBound = true;
  // The tune commands call the library through these entries.
  script::Tune.isStreaming = [] { return int32_t(reinterpret_cast<int (*)()>(Pxtone().fn[kStreaming])()); };
  script::Tune.release = [] { return int32_t(reinterpret_cast<int (*)()>(Pxtone().fn[kTuneRelease])()); };
  script::Tune.load = [](const char* path) {
    using LoadFn = int (*)(void*, void*, const char*);
    return int32_t(reinterpret_cast<LoadFn>(Pxtone().fn[kLoad])(nullptr, nullptr, path));
  };
  script::Tune.setLoop = [](int32_t loop) {
    reinterpret_cast<void (*)(int)>(Pxtone().fn[kLoop])(loop);
    return int32_t(1);
  };
  script::Tune.start = [](int32_t position, int32_t fade) {
    return int32_t(reinterpret_cast<int (*)(int, int)>(Pxtone().fn[kStart])(position, fade));
  };
  script::Tune.setVolume = [](float volume) {
    reinterpret_cast<void (*)(float)>(Pxtone().fn[kVolume])(volume);
    return int32_t(1);
  };
  script::Tune.stop = [] { return int32_t(reinterpret_cast<int (*)()>(Pxtone().fn[kStop])()); };
  script::Tune.lastError = [] { return reinterpret_cast<const char* (*)()>(Pxtone().fn[kLastError])(); };
}

bool AskFullScreen() {
  return host::MessageBox(Sjis(kMsgAskFull), kEngineBanner, host::MB_YESNO | host::MB_ICONQUESTION) == host::IDYES;
}

// The window icon "MAIN": 32 x 32 in 16 colours, a framed letter V.
std::array<uint32_t, 32 * 32> MainIcon() {
  std::array<uint32_t, 32 * 32> px{};
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      uint32_t c = 0xFF000080;  // navy
      if (x == 0 || y == 0 || x == 31 || y == 31) c = 0xFFC0C0C0;
      const int half = y / 2;  // the V's arms close in towards the bottom
      if (y >= 6 && y <= 26 && (std::abs(x - (6 + half)) <= 1 || std::abs(x - (25 - half)) <= 1)) c = 0xFFFFFF00;
      px[static_cast<size_t>(y) * 32 + x] = c;
    }
  }
  return px;
}

host::Window* CreateMainWindow(const WindowModeResult& mode) {
  const host::DesktopMode desk = host::GetDesktopMode();
  host::WindowDesc d;
  d.titleSjis = kEngineBanner;
  d.proc = &WindowProc;
  d.doubleClicks = true;
  if (mode.fullScreen || mode.desktopSized) {
    d.style = host::kStylePopup;
    d.x = d.y = 0;
    d.clientWidth = desk.width > 0 ? desk.width : mode.windowWidth;
    d.clientHeight = desk.height > 0 ? desk.height : mode.windowHeight;
  } else {
    d.style = mode.borderless ? host::kStylePopup : host::kStyleCaption;
    d.clientWidth = mode.windowWidth;
    d.clientHeight = mode.windowHeight;
    d.x = (desk.width - mode.windowWidth) / 2;
    d.y = (desk.height - mode.windowHeight) / 2;
  }
  host::Window* w = host::CreateAppWindow(d);
  if (!w) return nullptr;
  const auto icon = MainIcon();
  host::SetWindowIcon(w, icon.data(), 32, 32);
  if (!mode.fullScreen && !mode.desktopSized) {
    // The client area keeps its size; the outer frame is centred.
    const host::WindowRect f = host::GetFrameSize(w);
    // The frame can be measured only once the window exists, so the window is first placed by its
    // client size and then moved. With a 640 x 480 client and a frame of 8 left, 8 right, 31 top
    // and 8 bottom the outer size is 656 x 519, which on a 1920 x 1080 desktop puts the corner at
    // 632, 280.
    const int32_t ow = mode.windowWidth + f.left + f.right, oh = mode.windowHeight + f.top + f.bottom;
    host::SetWindowPos(w, (desk.width - ow) / 2, (desk.height - oh) / 2, ow, oh, mode.borderless != 0);
  }
  return w;
}

}  // namespace

// Does nothing while the library is unbound, as do ReleaseTune and ShutdownTuneLibrary, so callers
// need not check first.
void StopTune() {
  if (TuneLibraryBound) reinterpret_cast<int (*)()>(Pxtone().fn[kStop])();
}

void ReleaseTune() {
  if (TuneLibraryBound) reinterpret_cast<int (*)()>(Pxtone().fn[kTuneRelease])();
}

void ShutdownTuneLibrary() {
  PxtoneApi& p = Pxtone();
  if (!TuneLibraryBound) return;
  reinterpret_cast<int (*)()>(p.fn[kRelease])();
  // The flag falls together with the library, so later calls of StopTune or ReleaseTune return at
  // once instead of jumping into code that is gone. A second shut-down returns early for the same
  // reason.
  TuneLibraryBound = false;
  p.lib.Close();
}

bool ReadyTuneLibrary(std::string* error) {
  PxtoneApi& p = Pxtone();
  // Without the library there is nothing to start, and that counts as success. False means that a
  // bound library refused; *error, if given, then holds its message, or an empty text when it has
  // none.
  if (!TuneLibraryBound) return true;
  using ReadyFn = int (*)(void*, int, int, int, float, int, void*);
  const int ok = reinterpret_cast<ReadyFn>(p.fn[kReady])(MainWindow, 2, 22050, 16, 0.1f, 1, nullptr);
  if (ok == 0 && error) {
    const char* text = reinterpret_cast<const char* (*)()>(p.fn[kLastError])();
    *error = text ? text : "";
  }
  return ok != 0;
}

namespace {

void StartScreen() {
  // A screen that fails to start does not end the run here: ScreenFailed is set and the caller
  // carries on. VsyncMode is read back afterwards, so it shows the mode kaDraw holds once the
  // start is over.
  if (kaDraw::Screen() == 0) {
    host::MessageBox(Sjis(kMsgScreenFailed), kEngineBanner, host::MB_OK | host::MB_ICONWARNING);
    ScreenFailed = 1;
  }
  VsyncMode = kaDraw::VsyncMode;
}

}  // namespace

void RestartScreen() {
  kaDraw::State.colorDepth = Use32BitColor == 1 ? 32 : 16;
  // The display of the first start goes first, so the new one can be made.
  kaDraw::detail::ReleaseScreenSurfaces();
  StartScreen();
  TickState = 1;
}

bool AsksForHelp(const std::vector<std::string>& args) {
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") return true;
  return false;
}

std::string UsageText(const std::string& programPath) {
  const size_t slash = programPath.rfind('/');
  std::string name = slash == std::string::npos ? programPath : programPath.substr(slash + 1);
  if (name.empty()) name = "VelkDebug";
  return "Usage: " + name + " [option ...]\n" +
         R"(Plays the Velk game whose scene file, scene.scn, lies in the same folder as the
program. The game's own files are read and written relative to the current
folder, which should be the game's folder; its log is REPORT.TXT there.

Options are looked for anywhere in the command line; a number follows its
option after a space.
  -wm full|window|w2|w3|w4|wh|wq|bl
                     window mode: full screen, a window of the game's size,
                     two, three or four times it, half or a quarter of it,
                     or a borderless window fitted to the desktop
  -bdless            a full-screen start becomes a borderless window fitted
                     to the desktop; no effect on the window modes
  -color 16|32       colour depth of full screen
  -3d, -dd           draw through the 3D device, or through the 2D path
  -no3d              leave the 3D device unused: everything draws through the
                     2D path, whatever the scene or -3d says, and the draw
                     methods only the 3D device has draw nothing
  -ww WIDTH, -wh HEIGHT
                     the game's screen size in pixels
  -ox X, -oy Y       offset of the game's screen inside the window
  -scene N           start at scene N (not for a released game)
  -fps N             frames per second, 1 to 999
  -ws vsync|vs2|novsync|adsync
                     present with the display's refresh, every second
                     refresh, at once, or adaptively
  -novsync           present every frame at once
  -waitvs MS         milliseconds of each frame left for the presentation
  -sleep0, -nosleep  wait for the next frame by yielding, or by spinning
  -vs PERCENT        volume of the sound effects, 0 to 100: 100 is full
                     volume, each point less 1 dB softer (90 when not given);
                     an Ogg Vorbis tune follows it only once a script sets
                     its volume
  -va PERCENT        the same for music played from other music files (WAV,
                     FLAC, MP3 and the like); MIDI files, CD tracks, pxtone
                     tunes and Ogg Vorbis tunes keep their own volume
  -noalpha           colour keys apply to pictures with an alpha channel too
  -no360             a joystick's hat is not read as its stick, nor button 7
                     as Space
  -nostop            keep playing while the window is not active, and accept
                     the editor's preview messages
  -reload            carry on from velketemp.bin, which the runtime writes
                     itself before it restarts (Alt+Enter, F11, or a script
                     changing the window mode or colour depth): the scene
                     saved there loads, then its state; without the file the
                     run ends with a message
  -h, --help         print this help and exit
)";
}

int RuntimeMain(const std::string& programPath, const std::vector<std::string>& args) {
  // Answered before ReportReset, so asking for help leaves an existing log alone and opens no
  // window.
  if (AsksForHelp(args)) {
    const std::string usage = UsageText(programPath);
    std::fwrite(usage.data(), 1, usage.size(), stdout);
    std::fflush(stdout);
    return 0;
  }
  // The log starts afresh before anything writes to it: reading the options
  // already logs the refresh mode.
  ReportReset();
  kaDraw::State.logStarted = 1;
  // The command line, and the program a relaunch starts again.
  CommandLine.clear();
  // Single spaces between the arguments are what lets two-word options match: "-wm" and "full"
  // become "-wm full", the exact text ParseEarlyOptions looks for.
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) CommandLine += ' ';
    CommandLine += args[i];
  }
  ProgramPath = host::ExePath();
  if (ProgramPath.empty()) ProgramPath = programPath;
  // Loading until the first scene is in; no reload unless asked for.
  SceneLoading = 1;
  ReloadOption = 0;
  kaDraw::DwmFlushEntry = nullptr;
  // Optional libraries.
  BindLibraries();
  // The font configuration is first needed by the "Initializing..." lines of
  // the screen start-up, the angle tables by the first tick; both are made
  // meanwhile, on workers. A new thread is often run first on its maker's
  // processor, holding the maker off for milliseconds: the main thread makes
  // one worker, placed away from it, and that one starts the font worker.
  // They start after the library look-ups, which take longer while they do.
  StartAngleTables(&host::StartFontSetup);
  // The destructor runs at every return from here on, including the early ones for an unreadable
  // scene file or a window that could not be made, so the workers are always finished before
  // RuntimeMain is left.
  struct WaitForWorkers {
    ~WaitForWorkers() { FinishStartupWorkers(); }
  } waitForWorkers;
  // "-novsync" presents at once from the first "Initializing…" line on,
  // as the frame step does every frame.
  ParseEarlyOptions();
  // Both copies are set because StartScreen later copies kaDraw::VsyncMode over VsyncMode;
  // changing only the latter would be undone there.
  if (NoVsync) VsyncMode = kaDraw::VsyncMode = 0;
  // Scene 0 of the scene file beside the program.
  ReadSceneList(host::ResolvePath(host::ExeFolder(), "scene.scn"));
  if (QuitFlag) return 0;
  ApplySceneSettings();
  // The options that override the scene file.
  ParseLateOptions();
  // The display stays open from here to the end: opening and closing it
  // for each question would make an X server turn the window's own
  // connection away a moment later.
  host::StartVideo();
  const host::DesktopMode desk = host::GetDesktopMode();
  // An unknown depth is taken as 32, so DecideWindowMode neither enters its branch for less than
  // 16 bits nor turns 32-bit colour off for a window.
  DesktopDepth = desk.bitsPerPixel > 0 ? desk.bitsPerPixel : 32;
  WindowModeInput in;
  in.width = GameWidth;
  in.height = GameHeight;
  in.desktopWidth = desk.width;
  in.desktopHeight = desk.height;
  in.desktopDepth = DesktopDepth;
  in.windowModeOption = WindowModeOption;
  in.startMode = StartMode;
  in.borderlessOption = BorderlessOption;
  in.use32BitColor = Use32BitColor;
  const WindowModeResult mode = DecideWindowMode(in, &AskFullScreen);
  // The decision can differ from the request, as when a width of -1 becomes 640 x 480 on a
  // low-depth desktop, so the globals are written back from it before the window and screen are
  // made from them.
  GameWidth = mode.width;
  GameHeight = mode.height;
  FullScreenRequest = mode.fullScreenRequest;
  FullScreenActive = mode.fullScreen;
  Borderless = mode.borderless;
  DesktopSizedWindow = mode.desktopSized;
  WindowWidth = mode.windowWidth;
  WindowHeight = mode.windowHeight;
  Use32BitColor = mode.use32BitColor;
  // A window with a compositor flush paces by it unless told otherwise.
  if (RefreshModeGiven == 0 && kaDraw::DwmFlushEntry && mode.fullScreen == 0 && !NoVsync)
    StartupSetRefreshMode(3);
  // The window, owner of the message boxes from now on.
  MainWindow = CreateMainWindow(mode);
  if (!MainWindow) return 0;
  host::SetMessageBoxOwner(host::GetSdlWindow(MainWindow));
  // Shown; the random generator seeded from the clock; no input method.
  host::ShowWindow(MainWindow, true);
  host::UpdateWindow(MainWindow);
  host::srand(static_cast<uint32_t>(std::time(nullptr)));
  kaSystem::DisableIME();
  // The screen, with the size, mode and depth decided above.
  kaDraw::State.configuredWidth = GameWidth;
  kaDraw::State.configuredHeight = GameHeight;
  kaDraw::State.displayWidth = mode.displayWidth;
  kaDraw::State.displayHeight = mode.displayHeight;
  kaDraw::State.fullScreen = mode.fullScreen;
  kaDraw::State.desktopSized = mode.desktopSized;
  kaDraw::State.colorDepth = Use32BitColor == 1 ? 32 : 16;
  kaDraw::State.window = host::GetSdlWindow(MainWindow);
  kaDraw::State.commandLine = CommandLine;
  StartScreen();
  // The mouse starts where the system cursor is.
  int32_t cx = 0, cy = 0;
  // This has to wait for the window, because the position is turned into coordinates of its client
  // area.
  host::GetCursorPos(&cx, &cy);
  kaSystem::CursorToClient(cx, cy, &kaSystem::mouseX, &kaSystem::mouseY);
  if (kaSystem::InputDeviceMask & kaSystem::kMaskMouse) kaSystem::cursorMoved = 0;
  return RunMainLoop();
}
