#pragma once
// Process-wide runtime state shared by the event runtime, the frame step,
// the scene loader, the save files and the script machine.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/state/events.h"

namespace host {
struct Window;
}

// Caption of every warning box the runtime shows.
inline constexpr const char* kEngineBanner = "Velk-Engine v2.8.5 Debug";

// ---- Settings (command line and scene 0) ----
extern int32_t GameWidth;
extern int32_t GameHeight;
extern int32_t ScreenOffsetX;      // "-ox"
extern int32_t ScreenOffsetY;      // "-oy"
extern int32_t Use32BitColor;
extern int32_t Direct3DSetting;    // scene-0 code 10400 as the command line settles it
extern int32_t NoStop;             // "-nostop"
extern int32_t NoVsync;            // "-novsync"
extern int32_t SleepMode;
extern int32_t TargetFps;         // "-fps"
extern float SoundVolume;       // factor, "-vs" percent * 0.01 (0.9 by default)
extern float MusicVolume;       // factor, "-va" percent * 0.01
extern int32_t ReleasedGame;       // scene-0 code 30000
extern int32_t StartScene;         // "-scene"
extern int32_t ReloadOption;       // "-reload" given
extern int32_t ReloadPending;      // the second tick reads "velketemp.bin"
extern int32_t Mode360;            // 0 under "-no360"
extern int32_t NoAlpha;            // "-noalpha"
extern int32_t BorderlessOption;   // "-bdless"
extern int32_t WindowModeOption;   // "-wm" word as a window-mode number (1 full .. 8 bl)
// The window-mode numbers of full screen and of a plain window.
inline constexpr int32_t kWindowModeFull = 1;
inline constexpr int32_t kWindowModeWindow = 2;
extern int32_t ColorOption;        // "-color": 1 16-bit, 2 32-bit
extern int32_t RefreshModeGiven;   // "-ws" given or a script chose a refresh mode
extern int32_t VsyncMode;          // refresh mode as scripts read it: a copy of kaDraw::VsyncMode, set with it
extern int32_t VsyncWaitMs;        // "-waitvs"
extern int32_t FullScreenRequest;  // start in full screen
extern int32_t FullScreenActive;   // the screen runs in full screen now
extern int32_t Borderless;         // the window is the borderless desktop-fitted one
extern int32_t DesktopDepth;
extern int32_t WidthOption;            // "-ww" value, 0 = not given
extern int32_t HeightOption;           // "-wh" value, 0 = not given
extern std::string ProgramPath;        // the executable's full path
extern std::string CommandLine;        // the command line as given (options only)

// ---- Window (decided at start-up, kept by the window procedure) ----
extern int32_t StartMode;             // scene code 10200
extern int32_t AngleSettingSteps;     // scene code 11000 (256 or 4096 in use)
extern int32_t DesktopSizedWindow;    // popup over the whole desktop
extern int32_t WindowWidth;           // client size
extern int32_t WindowHeight;
extern host::Window* MainWindow;
extern int32_t ClientOriginX;
extern int32_t ClientOriginY;
extern int32_t GameMouseX;           // game pixels (sMse_X)
extern int32_t GameMouseY;
extern int32_t MouseLeftDown;        // from button down to button up
extern int32_t MouseRightDown;
extern int32_t MouseLeftClick;       // set during a tick, cleared after it
extern int32_t MouseRightClick;
extern int32_t MouseLeftDouble;
extern int32_t MouseRightDouble;

// Angle steps and the sine tables belong to the script machine (runtime/script/angles.h).

// ---- Engine life ----
extern int32_t TickState;          // 1 first ticks, 2 running
extern int32_t InitDone;
extern int32_t QuitFlag;
extern int32_t ScreenFailed;
extern int32_t EngineEnding;
extern int32_t ShutdownDone;
extern int32_t TempStateWritten;
extern int32_t SceneLoading;       // from start-up until the first scene has loaded
extern int32_t SceneLoadRequest;
extern int32_t CurrentScene;
extern int32_t Use3D;              // drawing goes through Direct3D
extern uint32_t LastTickTime;
extern float FrameDelta;
extern uint32_t TickTime;
extern int32_t WindowActive;
extern int32_t WindowVisible;
extern int32_t CursorShown;

extern int32_t DrawWorkObject;     // square work object, the game's longer side ("WorkObject")
extern int32_t DrawWorkSide;
extern int32_t SysFontObject;
extern int32_t FullScreenFlat;

// ---- Frame state ----
extern int32_t FrameSkipFlag;
extern uint32_t LastSkipTestTime;
extern int32_t HalfFrameFlag;      // dHalfAB
extern std::array<uint32_t, 3> EventPassTimes;
extern int32_t MinFilterState;
extern int32_t MagFilterState;

struct DrawStat {
  uint64_t ticks = 0;
  int32_t count = 0;
};
extern std::array<DrawStat, 49> CharDrawStats;
extern std::array<DrawStat, 30> ParticleDrawStats;

// Frame switches scripts read and write through their variables.
extern int32_t sFrmSkp;            // frame-skip test on
extern int32_t sLoadIf;            // loader progress lines on
extern int32_t sRefrsh;            // present switch
extern int32_t sScrOut;            // fade level -100 .. 100
extern int32_t sSleepT;            // the frame's time slot (ms)
extern float HitCorrection;   // sHitCom

// Restart requests of scripts.
extern int32_t RequestedWindowMode;  // sScreen: 1..8
extern int32_t RequestedColor;       // sColor: 1 = 16, 2 = 32

// ---- Input as the frame step decodes it ----
// Game keys: up, right, down, left, space, shift, z, x, c (1 while held).
extern int32_t GameKeys[9];
// Hold counters in the same order (frames held, 0 when released).
extern int32_t HoldCounters[9];
// Script mouse flags.
extern int32_t sMse_LC, sMse_RC, sMse_LP, sMse_RP, sMse_LD, sMse_RD;

// Save and load requests of the script commands.
extern int32_t PendingLoad;
extern int32_t PendingSave;
extern int32_t SaveSlot;

// Global script variables g0..g99; stored whole in every save file.
extern int32_t GlobalVariableBlock[100];
// Seed of the script random generator; reseeded at every scene teardown.
extern int32_t RandomSeed;
// Last combined input bits seen by the input-change test command.
extern int32_t InputChangeLast;

