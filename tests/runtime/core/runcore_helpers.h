// Shared set-up for the runtime core tests: a clean runtime, captured boxes
// and a recording platform.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "formats/blocks.h"
#include "formats/event_record.h"
#include "host/core/msgbox.h"
#include "host/core/sjis.h"
#include "runtime/core/motion_ops.h"
#include "runtime/core/particles.h"
#include "runtime/core/routine_tables.h"
#include "runtime/core/scene_loader.h"
#include "runtime/platform/platform_ops.h"
#include "runtime/state/events.h"
#include "runtime/state/runtime_globals.h"
#include "runtime/state/scene_tables.h"

namespace runcore {

inline std::string U8(const std::string& sjis) { return host::SjisToUtf8(sjis); }

// Value n of an array-data event's block.
inline float ArrayValue(int32_t id, uint32_t n) {
  return ev::F32(id, int32_t(formats::ArrayDataBlock::ValueOffset(n)));
}

// Puts every piece of runtime state the tests touch back to its start value.
inline void ResetRuntime() {
  ev::Free();
  SceneEventHeader = {};
  SceneViewport = {};
  CurrentEventIndex = 0;
  FreeParticleArrays();
  PictureObjectTable.clear();
  PictureTextureTable.clear();
  PictureUsageFlags.clear();
  SoundTable.clear();
  AudioTable.clear();
  MapTable.clear();
  SaveNameRows.clear();
  FontRows.clear();
  EventFlatTable.clear();
  MessageTable.clear();
  SceneRows.clear();
  sceneRowsLast = -1;
  pictureCount = picturesDone = 0;
  LoaderStage = rowsTotal = rowsDone = nextRow = 0;
  FreeCarryOver();
  Platform = PlatformOps{};
  Motion = MotionOps{};
  EventKindFunc.fill(nullptr);
  CharActionFunc.fill(nullptr);
  CharDrawFunc.fill(nullptr);
  MapDrawFunc.fill(nullptr);
  CharDrawStats.fill({});
  ParticleDrawStats.fill({});
  QuitFlag = ScreenFailed = EngineEnding = ShutdownDone = TempStateWritten = 0;
  InitDone = 0;
  TickState = 1;
  SceneLoading = 0;
  SceneLoadRequest = 0;
  CurrentScene = 1;
  StartScene = 0;
  Use3D = 0;
  Direct3DSetting = 0;
  GameWidth = 640;
  GameHeight = 480;
  ScreenOffsetX = ScreenOffsetY = 0;
  FrameSkipFlag = 0;
  LastSkipTestTime = 0;
  HalfFrameFlag = 0;
  sFrmSkp = 0;
  sLoadIf = 0;
  VsyncMode = 1;
  MinFilterState = MagFilterState = 0;
  NoStop = NoVsync = 0;
  SleepMode = 1;
  SoundVolume = MusicVolume = 0.9f;
  TargetFps = 60;
  Mode360 = 1;
  NoAlpha = BorderlessOption = WindowModeOption = ColorOption = RefreshModeGiven = 0;
  VsyncWaitMs = 4;
  FullScreenRequest = FullScreenActive = Borderless = 0;
  // A minimised or deactivated window left by one test would make the main
  // loop of the next one wait for messages forever.
  WindowActive = WindowVisible = CursorShown = 1;
  ReleasedGame = PendingSave = 0;
  sRefrsh = 1;
  DesktopDepth = 32;
  WidthOption = HeightOption = 0;
  ReloadPending = ReloadOption = 0;
  CommandLine.clear();
  ProgramPath.clear();
  DrawWorkObject = SysFontObject = 0;
  FullScreenFlat = -1;
  RandomSeed = 1;
  SaveSlot = 0;
  std::memset(GlobalVariableBlock, 0, sizeof GlobalVariableBlock);
  host::test::CaptureMessageBoxes(true);
  host::test::TakeMessageBoxCalls();
}

// Texts of the boxes shown since the last call, as UTF-8.
inline std::vector<std::string> TakeBoxes() {
  std::vector<std::string> out;
  for (const auto& c : host::test::TakeMessageBoxCalls()) out.push_back(U8(c.textSjis));
  return out;
}

// Loads an event file straight into the runtime (no file involved).
inline void InstallEvents(const formats::EventFile& f) {
  const int32_t n = f.header.total;
  ev::Allocate(n);
  for (int32_t i = 0; i < n; ++i) std::memcpy(ev::Record(i), f.records[static_cast<size_t>(i)].data(), kEventRecordSize);
  SceneEventHeader = SceneHeader{n, f.header.drawAreaSize, f.header.dataAreaSize, f.header.charAreaSize,
                                 f.header.firstCharId, f.header.charCount};
  SceneViewport = SceneRect{f.trailer.left, f.trailer.top, f.trailer.right, f.trailer.bottom, f.trailer.colorKeyMode,
                            f.trailer.r, f.trailer.g, f.trailer.b};
}

}  // namespace runcore
