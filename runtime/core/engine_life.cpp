/*
 * Carries the program from its first tick to its end or its restart. While TickState is 1,
 * EngineTick calls InitStep: the first call settles 3D and runs InitEngine, and the next takes up
 * a pending reload and moves TickState to 2, after which ticks go to Motion.stepFrame.
 * StartAngleTables has to be called before InitEngine to be of use, since InitEngine collects its
 * result or does the work itself. Relaunch saves the state first, then ends the run, then starts
 * the new process.
 */
#include "runtime/core/engine_life.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <memory>

#include "host/core/clock.h"
#include "host/core/desktop.h"
#include "host/core/files.h"
#include "host/core/paths.h"
#include "host/core/process.h"
#include "host/core/random.h"
#include "host/core/worker.h"
#include "runtime/core/char_draw.h"
#include "runtime/core/event_runtime.h"
#include "runtime/core/frame_step.h"
#include "runtime/core/map_draw.h"
#include "runtime/core/motion_ops.h"
#include "runtime/core/particle_draw.h"
#include "runtime/core/particle_move.h"
#include "runtime/core/routine_tables.h"
#include "runtime/core/save_file.h"
#include "runtime/core/scene_loader.h"
#include "runtime/core/scene_readers.h"
#include "runtime/core/startup.h"
#include "runtime/core/warning_box.h"
#include "runtime/platform/blits.h"
#include "runtime/platform/d3d.h"
#include "runtime/platform/d3d_objects.h"
#include "runtime/platform/flat.h"
#include "runtime/platform/input.h"
#include "runtime/platform/platform_ops.h"
#include "runtime/platform/present.h"
#include "runtime/platform/preview_link.h"
#include "runtime/script/angles.h"
#include "runtime/script/script_machine.h"
#include "runtime/script/variables.h"
#include "runtime/state/runtime_globals.h"
#include "runtime/state/scene_tables.h"

namespace {

constexpr const char* kMsgTempState = "一時退避データの読込みに失敗しました。\nアプリケーションを終了します。";

// BuildRelaunchArgs replaces 0 by a definite mode before it asks for the word.
const char* ModeWord(int32_t mode) {
  switch (mode) {
    case 1: return "full";
    case 2: return "window";
    case 3: return "w2";
    case 4: return "w3";
    case 5: return "w4";
    case 6: return "wh";
    case 7: return "wq";
    case 8: return "bl";
    default: return "full";
  }
}

const char* RefreshWord(int32_t mode) {
  switch (mode) {
    case 1: return "vsync";
    case 2: return "vs2";
    case 4: return "adsync";
    default: return "novsync";
  }
}

// A plain substring search: an option that merely contains another one's text matches as well, so
// choose new option names with that in mind.
bool CommandLineHas(const char* option) { return CommandLine.find(option) != std::string::npos; }

// The engine goes first because it frees its objects through Platform, which still needs its
// screen then.
void EndRun() {
  ShutdownEngine();
  Platform.endScreen();
}

void SecondTick() {
  if (QuitFlag || ScreenFailed) {
    EndRun();
    return;
  }
  if (ReloadPending) {
    // Only the scene word is needed here; the rest is read after the scene loads.
    std::vector<uint8_t> b;
    // The size test matters because LoadI32 below reads four bytes; a shorter file counts as a
    // failed read.
    const bool ok = host::ReadFileHead(host::ResolvePath("", kTempStateFile), b, 4) && b.size() == 4;
    if (!ok) {
      QuitFlag = 1;
      WarnBox(kMsgTempState);
    } else {
      const int32_t scene = ev::LoadI32(b.data(), 0);
      // Zero or less keeps the scene and the load request that InitEngine set.
      if (scene > 0) {
        CurrentScene = scene;
        SceneLoadRequest = 1;
      }
    }
  }
  TickState = 2;
}

// Valid only from a successful worker start until InitEngine calls get(), so valid() also tells
// whether there is a result to wait for.
std::future<void> AngleTablesDone;

}  // namespace

void StartAngleTables(void (*before)()) {
  if (AngleTablesDone.valid()) return;
  // Shared, so that the lambda can be copied and the promise outlives this function.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> tables = done->get_future();
  const bool started = host::StartWorker([done, before] {
    if (before) before();
    try {
      InitAngleTables();
      done->set_value();
    } catch (...) {
      // The exception travels through the future and is thrown again by get() in InitEngine.
      done->set_exception(std::current_exception());
    }
  });
  if (started) {
    AngleTablesDone = std::move(tables);
  } else if (before) {
    before();  // no thread: InitEngine fills the tables itself
  }
}

void FinishStartupWorkers() {
  // The workers are joined, not only waited for: one still ending its thread
  // when the process ends races that end. A font configuration that never
  // comes (a hung font folder) must not keep the program from ending: the
  // wait gives up after 5 s.
  host::JoinWorkers(std::chrono::seconds(5));
}

void InitEngine() {
  QuitFlag = 0;
  ScreenFailed = 0;
  ShutdownDone = 0;
  RandomSeed = 1;
  host::srand(1);
  InitEventKindFunc();
  // In a window the desktop's depth decides: 32 bits selects the 32-bit routines, and any other
  // depth, 24 for example, the 16-bit ones. A reported depth of 0 leaves DesktopDepth as it was.
  if (FullScreenRequest == 0) {
    const int32_t bpp = host::GetDesktopMode().bitsPerPixel;
    if (bpp > 0) DesktopDepth = bpp;
    Use32BitColor = DesktopDepth == 32 ? 1 : 0;
  }
  if (Use32BitColor != 1) Use32BitColor = 0;
  // Emptied first, so that slots the chosen set does not fill stay null; the callers test for
  // null.
  CharDrawFunc.fill(nullptr);
  if (Use32BitColor == 1) {
    InitCharDrawFunc32();
    InitParticleDrawFunc32();
  } else {
    InitCharDrawFunc16();
    InitParticleDrawFunc16();
  }
  InitParticleMoveFunc();
  InitCharActionFunc();
  MapDrawFunc.fill(nullptr);
  Motion.fillMapDrawTable(Use3D, Direct3DSetting);
  InitScriptCommands();
  InitVariableGetters();
  InitVariableSetters();
  // get() waits for the worker and leaves the future invalid.
  if (AngleTablesDone.valid()) AngleTablesDone.get();
  else InitAngleTables();

  // Square, as large as the game's longer side: the draw methods put areas of
  // up to GameHeight rows into it, which a portrait game needs.
  DrawWorkSide = std::max(GameWidth, GameHeight);
  DrawWorkObject = Platform.createObject(DrawWorkSide, DrawWorkSide, 1);
  SysFontObject = Platform.loadObject("SYSFONT", 2);
  // Leaves before a scene is requested; InitStep sees the same flag and ends the run.
  if (QuitFlag) return;

  SceneLoadRequest = 1;
  CurrentScene = StartScene > 0 ? StartScene : 1;
  PendingLoad = 0;
  PendingSave = 0;
  sSleepT = VsyncWaitMs;
  sRefrsh = 1;
  sFrmSkp = 0;
  sLoadIf = 0;
  sScrOut = 0;
  HitCorrection = 0.999f;
  for (auto& r : ReplayedInput) r = 0;  // replayed keys last one frame
  kaSystem::ResetInputAssignments();
  std::memset(GlobalVariableBlock, 0, sizeof GlobalVariableBlock);

  // The loop does not stop at the first match, so with several title rows the last one gives the
  // window its title.
  for (const SceneRow& row : SceneRows) {
    if (row.scene != 0 || row.code != kCodeTitle) continue;
    std::string title = row.Text();
    if (NoStop) {
      title += " - Preview";
      if (title.size() > 511) title.resize(511);
      kaSystem::ReportPreviewLinkRefusal();
    }
    Platform.setWindowTitle(title);
  }
  if (Use3D == 1) {
    const int32_t flat = ka4D::Flat::Create();
    // A failed creation is kept as -1, the value ShutdownEngine takes to mean that there is
    // nothing to release.
    FullScreenFlat = flat == 0 ? -1 : flat;
  }
  if (NoVsync) VsyncMode = 0;
  if (Platform.tuneLibraryLoaded()) {
    std::string error;
    if (!ReadyTuneLibrary(&error)) {
      std::string text = Sjis("VelkE: pxtoneの初期化に失敗しました。: pxtone: ") + error;
      if (text.size() > 511) text.resize(511);
      WarnBoxSjis(text);
    }
  }
}

void ShutdownEngine() {
  // Set before the early return, so that WriteTempState refuses from here on even if nothing is
  // released.
  EngineEnding = 1;
  if (ShutdownDone || ScreenFailed) return;
  TeardownScene();
  FreeSceneList();
  if (DrawWorkObject) Platform.freeObject(DrawWorkObject);
  if (SysFontObject) Platform.freeObject(SysFontObject);
  DrawWorkObject = SysFontObject = 0;
  FreeCarryOver();
  if (FullScreenFlat != -1) ka4D::ReleasePrimitive(FullScreenFlat);
  FullScreenFlat = -1;
  if (Platform.tuneLibraryLoaded()) {
    StopTune();
    ReleaseTune();
    ShutdownTuneLibrary();
  }
  ShutdownDone = 1;
}

void WriteTempState() {
  if (SceneLoading || TempStateWritten || EngineEnding) return;
  // Marked only on success, so a later call can try a failed write again.
  if (WriteSaveFile(std::string(kTempStateFile)) == 1) TempStateWritten = 1;
}

// Most numeric settings are passed only when they differ from the value tested here: a TargetFps
// of 60 adds nothing, 30 adds "-fps 30". With mode 0, no full screen and a WindowModeOption of 5,
// the result holds "-wm w4".
std::vector<std::string> BuildRelaunchArgs(int32_t mode, int32_t color) {
  std::vector<std::string> a{"-reload"};
  if (Direct3DSetting != 0) a.push_back("-3d");
  if (NoVsync) a.push_back("-novsync");
  if (NoStop) a.push_back("-nostop");
  if (Mode360 == 0) a.push_back("-no360");
  if (NoAlpha) a.push_back("-noalpha");
  if (BorderlessOption) a.push_back("-bdless");
  if (mode == 0) {
    // A borderless window that "-bdless" made from a full-screen start is a
    // window: it comes back as "-wm window" (with "-bdless" kept).
    if (FullScreenActive == 1)
      mode = 1;
    else if (WindowModeOption >= 3 && WindowModeOption <= 8) mode = WindowModeOption;
    else mode = 2;
  }
  a.push_back("-wm");
  a.push_back(ModeWord(mode));
  // If ColorOption is 0 too, no "-color" is passed and the new process chooses for itself.
  if (color == 0) color = ColorOption;
  if (color != 0) {
    a.push_back("-color");
    a.push_back(color == 2 ? "32" : "16");
  }
  if (RefreshModeGiven == 1) {
    a.push_back("-ws");
    a.push_back(RefreshWord(VsyncMode));
  }
  auto num = [&](const char* opt, long v) {
    a.push_back(opt);
    a.push_back(std::to_string(v));
  };
  // Volumes go out as whole percentages, so 0.5 becomes "-vs 50".
  if (SoundVolume < 1.0f) num("-vs", std::lround(SoundVolume * 100.0));
  if (MusicVolume < 1.0f) num("-va", std::lround(MusicVolume * 100.0));
  if (TargetFps != 60) num("-fps", TargetFps);
  if (ScreenOffsetX != 0) num("-ox", ScreenOffsetX);
  if (ScreenOffsetY != 0) num("-oy", ScreenOffsetY);
  if (VsyncWaitMs != 4) num("-waitvs", VsyncWaitMs);
  if (StartScene > 0) num("-scene", StartScene);
  // Settings the player started with that a restart keeps as well.
  if (WidthOption > 0) num("-ww", WidthOption);
  if (HeightOption > 0) num("-wh", HeightOption);
  if (CommandLineHas("-no3d")) a.push_back("-no3d");
  // The first test keeps "-dd" from being passed together with "-3d".
  if (Direct3DSetting == 0 && CommandLineHas("-dd")) a.push_back("-dd");
  if (SleepMode == 0) a.push_back("-sleep0");
  if (SleepMode == -1) a.push_back("-nosleep");
  return a;
}

// Without a written state it returns and the program runs on. The arguments are built before
// EndRun, so they describe the run as it was before shutdown.
void Relaunch(int32_t mode, int32_t color) {
  if (TempStateWritten == 0) {
    if (SceneLoading || EngineEnding) return;
    if (WriteSaveFile(std::string(kTempStateFile)) == 1) TempStateWritten = 1;
    if (TempStateWritten != 1) return;
  }
  const std::vector<std::string> args = BuildRelaunchArgs(mode, color);
  const std::string program = ProgramPath.empty() ? host::ExePath() : ProgramPath;
  EndRun();
  host::StartProcess(program, args);
}

void InitStep() {
  if (InitDone == 0 && ScreenFailed == 0) {
    // Use3D must be settled before InitEngine, which reads it for the map draw table and the
    // full-screen flat. A successful probe has opened a scene, so it is cleared and ended here.
    if (!CommandLineHas("-no3d") && Platform.beginScene3D()) {
      Use3D = 1;
      ka4D::Clear();
      ka4D::EndScene();
    } else {
      Direct3DSetting = 0;
      Use3D = 0;
    }
    InitEngine();
    kaDraw::FillScreen();
    Platform.present();
    if (QuitFlag) EndRun();
    // Set even after a quit, so the next call goes to SecondTick; ShutdownDone then keeps a second
    // EndRun from freeing things twice.
    InitDone = 1;
  } else {
    SecondTick();
  }
}

void EngineTick() {
  if (TickState == 1) InitStep();
  else Motion.stepFrame();
}

void SetRefreshModeChecked(int32_t mode) {
  if (NoVsync) return;
  kaDraw::SetRefreshMode(mode);
  // Read back from kaDraw, so that the runtime's copy matches the mode kaDraw holds.
  VsyncMode = kaDraw::VsyncMode;
}

int32_t IsEngineEnding() { return EngineEnding; }
