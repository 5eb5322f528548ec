#include "runtime/core/frame_step.h"

#include <algorithm>
#include <cstdio>

#include "host/core/clock.h"
#include "host/window/window.h"
#include "runtime/core/engine_life.h"
#include "runtime/core/event_runtime.h"
#include "runtime/core/flat_scene.h"
#include "runtime/core/save_file.h"
#include "runtime/core/scene_loader.h"
#include "runtime/core/startup.h"
#include "runtime/core/warning_box.h"
#include "runtime/core/window_proc.h"
#include "runtime/platform/blits.h"
#include "runtime/platform/image_objects.h"
#include "runtime/platform/input.h"
#include "runtime/platform/platform_ops.h"
#include "runtime/platform/present.h"
#include "runtime/platform/primitives.h"
#include "runtime/platform/screen.h"
#include "runtime/script/script_machine.h"
#include "runtime/state/runtime_globals.h"
#include "runtime/state/scene_tables.h"

uint32_t FrameStartTime = 0;
int32_t FrameWaitStarted = 0;
int32_t FrameTimeCycle = 0;
uint32_t DrawEndTime = 0;
int32_t Paused = 0;
int32_t FastForward = 0;
int32_t LoadGraphOn = 0;
float LoadGraph[6][4] = {};
int32_t ModeTextFrames = 0;
int32_t ModeLastShown = -1;
int32_t LoadAgainAfterLoad = 0;

namespace {

uint32_t PresentThroughPlatform() { return kaDraw::Present(); }

constexpr const char* kMsgTempState = "一時退避データの読込みに失敗しました。\nアプリケーションを終了します。";
constexpr const char* kMsgSlotLoad = "データの読込みに失敗しました。\nアプリケーションを終了します。";

// Milliseconds from `from` to `to` on the wrapping clock, signed.
int64_t Elapsed(uint32_t from, uint32_t to) { return static_cast<int32_t>(to - from); }

void EndRun() {
  ShutdownEngine();
  Platform.endScreen();
}

void SetRefreshMode(int32_t mode) {
  kaDraw::SetRefreshMode(mode);
  VsyncMode = kaDraw::VsyncMode;
}

// After a load: the colour keys of the scene's pictures and the work object.
void ApplyColorKeys() {
  const int32_t mode = SceneViewport.keyMode;
  const int32_t rgb = SceneViewport.b * 65536 + SceneViewport.g * 256 + SceneViewport.r;
  int32_t pictureKey = 0, workKey = 0;
  switch (mode) {
    case 0: pictureKey = workKey = 0; break;
    case 1: pictureKey = -1; workKey = rgb; break;
    case 2: pictureKey = workKey = rgb; break;
    default: return;  // other modes keep the keys the loader set
  }
  auto key = [](int32_t slot, int32_t color) {
    if (slot <= 0 || slot >= kaDraw::kObjectCount) return;
    kaDraw::DrawObject& o = kaDraw::DrawObjectTable[static_cast<size_t>(slot)];
    if (!o.surface) return;
    o.colorKey = color;
    kaDraw::SetColorKey(o.surface.get(), color);
  };
  for (int32_t slot : PictureObjectTable) key(slot, pictureKey);
  key(DrawWorkObject, workKey);
  if (Use3D == 1) ApplySceneTextureKeys(mode, SceneViewport.r, SceneViewport.g, SceneViewport.b);
}

// One stage of the staged scene load, and once the scene has loaded, the
// work after it.
void SceneLoadStep() {
  SceneLoading = 1;
  const int32_t r = LoadSceneStep();
  if (r == 0) {
    FramePresent();
    return;
  }
  if (r != 1) {
    SceneLoadRequest = 0;
    // The message is built from our own text and the scene number.
    std::string msg = Sjis("シーン:#") + std::to_string(CurrentScene) +
                      Sjis(" のイベントファイルの呼び出しに失敗しました。\nアプリケーションを終了します。");
    if (msg.size() > 255) msg.resize(255);
    WarnBoxSjis(msg);
    EndRun();
    return;
  }
  // The loaded scene gets its flats, what the last scene carried over and
  // its colour keys; then the state of a reload or of a requested save slot.
  BuildSceneFlats();
  RestoreCarryOver();
  ApplyColorKeys();
  if (ReloadPending) {
    if (LoadSaveFile(std::string(kTempStateFile)) == 0) {
      WarnBox(kMsgTempState);
      QuitFlag = 1;
    }
    ReloadPending = 0;
  } else if (PendingLoad) {
    if (LoadSaveFile() == 0) {
      WarnBox(kMsgSlotLoad);
      QuitFlag = 1;
    }
    PendingLoad = 0;
  }
  // A failed load ends the run; otherwise the scene starts clipped to its screen.
  if (QuitFlag) {
    EndRun();
    SceneLoadRequest = 0;
    return;
  }
  SetViewportClip();
  SceneLoading = 0;
  SceneLoadRequest = 0;
  if (LoadAgainAfterLoad) {
    LoadAgainAfterLoad = 0;
    SceneLoadRequest = 1;
  }
}

// The F12 overlay on the back buffer.
void DrawLoadGraph() {
  const int32_t sw = kaDraw::State.screenWidth, sh = kaDraw::State.screenHeight;
  kaDraw::SetClip(0, 0, std::min(sw, GameWidth), std::min(sh, GameHeight));
  const bool c32 = Use32BitColor == 1;
  if ((c32 ? kaDraw::LockScreen32() : kaDraw::LockScreen16()) != 0) {
    static constexpr int32_t kColors[6] = {0xffff00, 0xffff, 0xff0000, 0xff00, 0xbf00ff, 0xff00bf};
    auto line = [c32](int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t c) {
      c32 ? kaDraw::Line32(x1, y1, x2, y2, c, 1) : kaDraw::Line16(x1, y1, x2, y2, c, 1);
    };
    for (int i = 0; i < 4; ++i) {
      const int32_t y = 7 - 2 * i;
      float x = 0.0f;
      for (int s = 0; s < 6; ++s) {
        const float len = std::clamp(LoadGraph[s][i], 0.0f, 100000.0f);
        line(static_cast<int32_t>(x), y, static_cast<int32_t>(x + len), y, kColors[s]);
        x += len;
      }
    }
    for (int32_t x : {160, 320, 480}) line(x, 0, x, 8, 0xffff00);
    kaDraw::UnlockScreen();
  }
  {
    char text[32];
    std::snprintf(text, sizeof text, "FPS:%03d", static_cast<int>(MeasuredFps));
    Platform.drawDebugText(GameWidth - 64, 0, text);
    if (VsyncMode != ModeLastShown) {
      ModeTextFrames = 0;
      ModeLastShown = VsyncMode;
    }
    if (ModeTextFrames < 300) {
      ++ModeTextFrames;
      char mode[64];
      std::snprintf(mode, sizeof mode, "MODE:%s(%sbit)R%1d", Direct3DSetting == 1 ? "3D" : "DD",
                    Use32BitColor ? "32" : "16", static_cast<int>(VsyncMode));
      Platform.drawDebugText(GameWidth - 136, GameHeight - 8, mode);
    }
  }
  SetViewportClip();
}

void PushGraph(int series, float ms) {
  float* s = LoadGraph[series];
  s[3] = s[2];
  s[2] = s[1];
  s[1] = s[0];
  s[0] = ms * 0.0625f * 160.0f;
}

}  // namespace

uint32_t (*FramePresent)() = &PresentThroughPlatform;

int32_t NextFrameTime() {
  const int32_t fps = TargetFps < 1 ? 1 : TargetFps;
  if (VsyncMode == 0) {
    if (fps == 60) {
      FrameTimeCycle = (FrameTimeCycle + 1) % 3;
      return FrameTimeCycle == 2 ? 16 : 17;
    }
    return 1000 / fps;
  }
  // Wide, so a large "-waitvs" gives a negative slot rather than a wrapped one.
  const int64_t slot = int64_t{1000} / fps - VsyncWaitMs;
  return static_cast<int32_t>(std::max<int64_t>(slot, INT32_MIN));
}

bool HatToStick(int32_t hundredths, int32_t* x, int32_t* y) {
  static constexpr struct {
    int32_t v, x, y;
  } kHat[] = {{0, 0, -1},     {4500, 1, -1},  {9000, 1, 0},   {13500, 1, 1}, {18000, 0, 1},
              {22500, -1, 1}, {27000, -1, 0}, {31500, -1, -1}, {-1, 0, 0}};
  for (const auto& h : kHat) {
    if (h.v == hundredths) {
      *x = h.x;
      *y = h.y;
      return true;
    }
  }
  return false;
}

namespace {

// One queued record, decoded, applied to the game keys and to the assignment
// record of its joystick.
void ApplyInputRecord(int32_t code, const kaSystem::CurrentInputRecord& c) {
  namespace ks = kaSystem;
  // Records exist for devices 1 to 6; the keyboard's record 0 takes no joystick data.
  int32_t* rec = (c.joystick >= 1 && c.joystick < ks::kAssignRecords) ? ks::InputAssign[c.joystick] : nullptr;
  switch (code) {
    case ks::kScanUp: GameKeys[0] = c.value; return;
    case ks::kScanRight: GameKeys[1] = c.value; return;
    case ks::kScanDown: GameKeys[2] = c.value; return;
    case ks::kScanLeft: GameKeys[3] = c.value; return;
    case ks::kScanSpace: GameKeys[4] = c.value; return;
    case ks::kScanLeftShift: GameKeys[5] = c.value; return;
    case ks::kScanZ: GameKeys[6] = c.value; return;
    case ks::kScanX: GameKeys[7] = c.value; return;
    case ks::kScanC: GameKeys[8] = c.value; return;
    case ks::kCodeJoyHat1:
      if (rec) rec[9] = c.value;
      return;
    case ks::kCodeJoyHat0:
      if (rec) {
        rec[8] = c.value;
        int32_t x = 0, y = 0;
        if (Mode360 == 1 && HatToStick(c.value, &x, &y)) {
          rec[0] = x;
          rec[1] = y;
        }
      }
      return;
    default:
      break;
  }
  if (!rec) return;
  // The eight axes fill fields 0..7 of the record.
  if (code >= ks::kCodeJoyFirstAxis && code <= ks::kCodeJoyLastAxis && code % 4 == 0) {
    rec[(code - ks::kCodeJoyFirstAxis) / 4] = c.value;
  } else if (code >= ks::kCodeJoyButton0 && code < ks::kCodeJoyButton0 + ks::kAssignButtons) {
    const int32_t button = code - ks::kCodeJoyButton0;
    rec[ks::kAssignPhysical + button] = c.value;
    ks::AssignButton(c.joystick, button, c.value);
  }
}

}  // namespace

void DecodeInput() {
  // The window procedure's mouse flags of this tick join the scripts' ones.
  sMse_LC |= MouseLeftClick;
  sMse_RC |= MouseRightClick;
  sMse_LP |= MouseLeftDown;
  sMse_RP |= MouseRightDown;
  sMse_LD |= MouseLeftDouble;
  sMse_RD |= MouseRightDouble;
  // Every polled record in turn; scripts read the last one decoded.
  const int32_t n = std::clamp(kaSystem::inputCount, 0, kaSystem::kInputQueueSize);
  for (int32_t i = 0; i < n; ++i) {
    kaSystem::CurrentInput = kaSystem::DecodeInputRecord(i);
    ApplyInputRecord(kaSystem::InputQueue[i].code, kaSystem::CurrentInput);
  }
  if (n == 0) {
    kaSystem::CurrentInput = kaSystem::kNoInput;
  }
  // Hold counters: a game key counts while its key or the first joystick's
  // matching stick direction or button is held.
  const int32_t* j = kaSystem::InputAssign[1];
  auto J = [j](int f) { return j[f]; };
  const bool held[9] = {
      GameKeys[0] != 0 || J(1) < 0,
      GameKeys[1] != 0 || J(0) > 0,
      GameKeys[2] != 0 || J(1) > 0,
      GameKeys[3] != 0 || J(0) < 0,
      GameKeys[4] != 0 || (Mode360 == 1 && J(17) != 0),
      GameKeys[5] != 0 || J(10) != 0,
      GameKeys[6] != 0 || J(11) != 0,
      GameKeys[7] != 0 || J(12) != 0,
      GameKeys[8] != 0 || J(13) != 0,
  };
  for (int k = 0; k < 9; ++k) HoldCounters[k] = held[k] ? (HoldCounters[k] < INT32_MAX ? HoldCounters[k] + 1 : INT32_MAX) : 0;
}

void WaitForFrameSlot() {
  const uint32_t now = host::timeGetTime();
  if (!FrameWaitStarted) {
    // The very first frame waits a whole slot from now.
    FrameWaitStarted = 1;
    FrameStartTime = now;
  } else if (FrameStartTime == 0) {
    return;  // the frame after a skipped one presents at once
  }
  const int64_t slot = sSleepT;
  // Signed, wide differences: a slot that is negative or already over waits
  // nothing, and a clock step backwards never waits more than one slot.
  switch (SleepMode) {
    case 1: {
      int64_t rest = slot - Elapsed(FrameStartTime, now) - 1;
      rest = std::clamp<int64_t>(rest, 0, std::max<int64_t>(slot, 0));
      host::Sleep(static_cast<uint32_t>(rest));
      break;
    }
    case 0:
      while (Elapsed(FrameStartTime, host::timeGetTime()) < slot &&
             Elapsed(now, host::timeGetTime()) < std::max<int64_t>(slot, 0))
        host::Sleep(0);
      break;
    default:
      while (Elapsed(FrameStartTime, host::timeGetTime()) < slot &&
             Elapsed(now, host::timeGetTime()) < std::max<int64_t>(slot, 0)) {
      }
      break;
  }
}

void MeasureFrameRate() {
  const uint32_t now = host::timeGetTime();
  if (!FpsDeadlineSet || Elapsed(FpsDeadline, now) >= 0) {
    MeasuredFps = static_cast<float>(FrameCounter) * 0.5f;
    FpsDeadline = now + 2000;
    FpsDeadlineSet = 1;
    FrameCounter = 0;
  }
  FrameCounter = std::min(FrameCounter + 1, 999);
  if (MeasuredFps > static_cast<float>(TargetFps + 1)) {
    if (VsyncMode == 4) {
      if (!NoVsync) SetRefreshMode(1);
      MeasuredFps = 0.0f;
    } else if (!NoVsync) {
      SetRefreshMode(0);
    }
  }
}

void StepFrame() {
  if (NoVsync) kaDraw::VsyncMode = 0;
  VsyncMode = kaDraw::VsyncMode;
  // A scene load in progress takes the whole tick.
  if (SceneLoadRequest) {
    SceneLoadStep();
    return;
  }
  // Input.
  DecodeInput();
  // Drawing.
  if (Paused == 0 && TempStateWritten == 0) {
    kaDraw::FillScreen();
    if (Use3D) RunPassIn3DScene(&RunEventPass);
    else RunEventPass();
    sMse_LC = sMse_RC = sMse_LP = sMse_RP = sMse_LD = sMse_RD = 0;
    for (auto& r : ReplayedInput) r = 0;  // replayed keys last one frame
    if (PendingSave) {
      WriteSaveFile();
      PendingSave = 0;
    }
  }
  // Frame time.
  sSleepT = NextFrameTime();
  // Presentation.
  if (sRefrsh != 0) {
    const uint32_t previousStart = FrameStartTime;
    if (LoadGraphOn) DrawLoadGraph();
    else ModeTextFrames = 0;
    DrawEndTime = host::timeGetTime();
    uint32_t stamp = 0, waitEnd = DrawEndTime;
    if (FrameSkipFlag) {
      stamp = 0;
    } else if (FastForward) {
      const int32_t saved = kaDraw::VsyncMode;
      kaDraw::VsyncMode = 0;
      stamp = FramePresent();
      kaDraw::VsyncMode = saved;
    } else {
      WaitForFrameSlot();
      waitEnd = host::timeGetTime();
      stamp = FramePresent();
    }
    const uint32_t presented = host::timeGetTime();
    FrameStartTime = stamp;
    // Load graph, in milliseconds.
    const float passA = static_cast<float>(Elapsed(EventPassTimes[0], EventPassTimes[1]));
    const float passB = static_cast<float>(Elapsed(EventPassTimes[1], EventPassTimes[2]));
    const float whole = static_cast<float>(Elapsed(EventPassTimes[0], EventPassTimes[2]));
    PushGraph(0, passA);
    PushGraph(1, passB);
    PushGraph(2, static_cast<float>(Elapsed(previousStart, DrawEndTime)) - whole);
    PushGraph(3, static_cast<float>(Elapsed(DrawEndTime, waitEnd)));
    PushGraph(4, stamp ? static_cast<float>(Elapsed(waitEnd, stamp)) : 0.0f);
    PushGraph(5, stamp ? static_cast<float>(Elapsed(stamp, presented)) : 0.0f);
    // Frame rate.
    MeasureFrameRate();
  }
  // End of the frame: the end of the run, or a restart a script asked for.
  if (QuitFlag) {
    EndRun();
    return;
  }
  if (RequestedWindowMode > 0 || RequestedColor > 0) {
    if (SceneLoading == 0 && TempStateWritten == 0 && EngineEnding == 0) {
      if (WriteSaveFile(std::string(kTempStateFile)) == 1) TempStateWritten = 1;
    }
    Relaunch(RequestedWindowMode, RequestedColor);
  }
}

void EndOfTick() {
  MouseLeftClick = MouseRightClick = MouseLeftDouble = MouseRightDouble = 0;
  if (FullScreenActive != 0 || !MainWindow) return;
  int32_t x = 0, y = 0;
  host::GetCursorPos(&x, &y);
  const bool inside = x >= ClientOriginX && y >= ClientOriginY && x < ClientOriginX + WindowWidth &&
                      y < ClientOriginY + WindowHeight;
  if (inside && CursorShown) {
    host::ShowCursor(false);
    CursorShown = 0;
  } else if (!inside && !CursorShown) {
    host::ShowCursor(true);
    CursorShown = 1;
  }
}

namespace frame_test {
void Reset() {
  FrameStartTime = 0;
  FrameWaitStarted = 0;
  FrameTimeCycle = 0;
  DrawEndTime = 0;
  MeasuredFps = 0.0f;
  FrameCounter = 0;
  FpsDeadline = 0;
  FpsDeadlineSet = 0;
  Paused = FastForward = LoadGraphOn = 0;
  for (auto& s : LoadGraph)
    for (float& v : s) v = 0.0f;
  ModeTextFrames = 0;
  ModeLastShown = -1;
  RequestedWindowMode = RequestedColor = 0;
  LoadAgainAfterLoad = 0;
  std::fill(std::begin(GameKeys), std::end(GameKeys), 0);
  std::fill(std::begin(HoldCounters), std::end(HoldCounters), 0);
  sMse_LC = sMse_RC = sMse_LP = sMse_RP = sMse_LD = sMse_RD = 0;
  kaSystem::CurrentInput = kaSystem::kNoInput;
  FramePresent = &PresentThroughPlatform;
}
}  // namespace frame_test
