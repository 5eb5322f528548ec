#pragma once
// The runtime's start: command line, optional libraries, scene-0 settings,
// the window-mode decision, the window and the screen, then the main loop.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>


namespace host {
struct Window;
}

// Reads the decimal number that starts `skip` characters after `pos` in
// `text` the way atoi does (blanks, sign, digits); 0 past the end of the text,
// saturated at the int32 limits.
int32_t OptionNumber(std::string_view text, size_t pos, size_t skip);

// Where `option` first appears in CommandLine (a plain substring search, as
// every option is found), or -1.
int32_t FindOption(std::string_view option);

// Starts the screen again: the colour depth from Use32BitColor, kaDraw::Screen
// with the start-up failure box and ScreenFailed, then the first ticks again.
void RestartScreen();

// The outside music library, bound at start when it is present. Each call
// does nothing (Ready succeeds) while it is not loaded (TuneLibraryBound,
// runtime/platform/platform_ops.h).
void StopTune();
void ReleaseTune();
void ShutdownTuneLibrary();
// Readies the library for the main window: false with the library's error text.
bool ReadyTuneLibrary(std::string* error);

// Refresh-mode calls made while the options are read and before the window
// opens: a seam whose default is SetRefreshModeSynced
// (runtime/platform/present.h); the option tests
// record the calls there (without the report log) and put the default back.
extern void (*StartupSetRefreshMode)(int32_t mode);

// The options read before the scene file ("-reload" .. "-fps"), from CommandLine.
void ParseEarlyOptions();
// Defaults and the scene-0 rows of SceneRows.
void ApplySceneSettings();
// The options read after the scene file ("-3d" .. "-scene"), then "-color".
void ParseLateOptions();

struct WindowModeInput {
  int32_t width = 640, height = 480;            // GameWidth, GameHeight
  int32_t desktopWidth = 0, desktopHeight = 0;
  int32_t desktopDepth = 32;
  int32_t windowModeOption = 0;
  int32_t startMode = 1;
  int32_t borderlessOption = 0;
  int32_t use32BitColor = 0;
};

struct WindowModeResult {
  int32_t fullScreen = 1;
  int32_t fullScreenRequest = 0;
  int32_t borderless = 0;
  int32_t desktopSized = 0;
  int32_t windowWidth = 0, windowHeight = 0;    // client size
  int32_t displayWidth = 0, displayHeight = 0;  // 0: the screen size
  int32_t use32BitColor = 0;
  int32_t width = 0, height = 0;                // the game size (changed by the desktop fallback)
};

// The window-mode table. `askFullScreen` answers the start-mode question
// (true = full screen); it is asked only for start mode 1 without "-wm".
WindowModeResult DecideWindowMode(const WindowModeInput& in, bool (*askFullScreen)());

// "--help" or "-h" as one of the arguments: the program prints its usage
// and starts no game. The game's own options are read from the whole line
// as before; neither word is one of them.
bool AsksForHelp(const std::vector<std::string>& args);
// The usage the program prints, for the name it was started as.
std::string UsageText(const std::string& programPath);

// The whole start: from the arguments (without the program) to the end of
// the main loop. Returns the process exit code.
int RuntimeMain(const std::string& programPath, const std::vector<std::string>& args);
