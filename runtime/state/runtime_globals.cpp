/*
 * Defines the process-wide state with its start-up values and owns the memory behind the event
 * array. Other code reaches the records through EventArray and EventCount, which Allocate and Free
 * change together with the private buffer; the scene header and viewport are not touched by either
 * call.
 */
#include "runtime/state/runtime_globals.h"

#include <vector>

#include "runtime/state/events.h"

int32_t GameWidth = 640;
int32_t GameHeight = 480;
int32_t ScreenOffsetX = 0;
int32_t ScreenOffsetY = 0;
int32_t Use32BitColor = 0;
int32_t Direct3DSetting = 0;
int32_t NoStop = 0;
int32_t NoVsync = 0;
int32_t SleepMode = 1;
int32_t TargetFps = 60;
float SoundVolume = 0.9f;
float MusicVolume = 0.9f;
int32_t ReleasedGame = 0;
int32_t StartScene = 0;
int32_t ReloadOption = 0;
int32_t ReloadPending = 0;
int32_t Mode360 = 1;
int32_t NoAlpha = 0;
int32_t BorderlessOption = 0;
int32_t WindowModeOption = 0;
int32_t ColorOption = 0;
int32_t RefreshModeGiven = 0;
int32_t VsyncMode = 1;
int32_t VsyncWaitMs = 4;
int32_t FullScreenRequest = 0;
int32_t FullScreenActive = 0;
int32_t Borderless = 0;
int32_t DesktopDepth = 32;
int32_t WidthOption = 0;
int32_t HeightOption = 0;
std::string ProgramPath{};
std::string CommandLine{};
int32_t TickState = 1;
int32_t InitDone = 0;
int32_t QuitFlag = 0;
int32_t ScreenFailed = 0;
int32_t EngineEnding = 0;
int32_t ShutdownDone = 0;
int32_t TempStateWritten = 0;
int32_t SceneLoading = 1;
int32_t SceneLoadRequest = 0;
int32_t CurrentScene = 0;
int32_t Use3D = 0;
uint32_t LastTickTime = 0;
float FrameDelta = 0.0f;
uint32_t TickTime = 0;
int32_t WindowActive = 1;
int32_t WindowVisible = 1;
int32_t CursorShown = 1;
int32_t DrawWorkObject = 0;
int32_t DrawWorkSide = 0;
int32_t SysFontObject = 0;
int32_t FullScreenFlat = -1;
int32_t FrameSkipFlag = 0;
uint32_t LastSkipTestTime = 0;
int32_t HalfFrameFlag = 0;
std::array<uint32_t, 3> EventPassTimes{};
int32_t MinFilterState = 0;
int32_t MagFilterState = 0;
std::array<DrawStat, 49> CharDrawStats{};
std::array<DrawStat, 30> ParticleDrawStats{};
int32_t sFrmSkp = 0;
int32_t sLoadIf = 0;
int32_t sRefrsh = 1;
int32_t sScrOut = 0;
int32_t sSleepT = 0;
float HitCorrection = 0.999f;
int32_t PendingLoad = 0;
int32_t PendingSave = 0;
int32_t SaveSlot = 0;
// Held as int32 but read as float through script::ReadPlain, so large values lose precision:
// 16777217 reads as 16777216.
int32_t GlobalVariableBlock[100] = {};
int32_t RandomSeed = 1;
int32_t InputChangeLast = 0;

int32_t StartMode = 1;
int32_t AngleSettingSteps = 256;
int32_t DesktopSizedWindow = 0;
int32_t WindowWidth = 0;
int32_t WindowHeight = 0;
host::Window* MainWindow = nullptr;
int32_t ClientOriginX = 0;
int32_t ClientOriginY = 0;
int32_t GameMouseX = 0;
int32_t GameMouseY = 0;
int32_t MouseLeftDown = 0;
int32_t MouseRightDown = 0;
int32_t MouseLeftClick = 0;
int32_t MouseRightClick = 0;
int32_t MouseLeftDouble = 0;
int32_t MouseRightDouble = 0;
int32_t RequestedWindowMode = 0;
int32_t RequestedColor = 0;
int32_t GameKeys[9] = {};
int32_t HoldCounters[9] = {};
int32_t sMse_LC = 0, sMse_RC = 0, sMse_LP = 0, sMse_RP = 0, sMse_LD = 0, sMse_RD = 0;

uint8_t* EventArray = nullptr;
int32_t EventCount = 0;
SceneHeader SceneEventHeader{};
SceneRect SceneViewport{};
int32_t CurrentEventIndex = 0;

namespace {
std::vector<uint8_t>& EventStorage() {
  // Built on first use, so a call during another source file's static initialisation still finds
  // it constructed.
  static std::vector<uint8_t> storage;
  return storage;
}
}  // namespace

namespace ev {

void Allocate(int32_t n) {
  if (n < 0) n = 0;
  auto& s = EventStorage();
  // assign zeroes reused memory too, so nothing of the previous scene remains. For n = 3 this is 4
  // records, 4128 bytes; for n = 0 only the scratch record.
  s.assign(static_cast<size_t>(n + 1) * kEventRecordSize, 0);
  // assign may move the buffer, so record and block pointers taken before this call must not be
  // used after it.
  EventArray = s.data();
  EventCount = n;
}

void Free() {
  // Swapping with a temporary gives the memory back, where clear() would keep the capacity.
  std::vector<uint8_t>().swap(EventStorage());
  // The null pointer is what makes ev::Valid reject ID 0 from here on; a count of 0 alone would
  // still let it pass as the scratch record.
  EventArray = nullptr;
  EventCount = 0;
}

}  // namespace ev
