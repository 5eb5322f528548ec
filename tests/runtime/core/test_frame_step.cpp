// The frame step: time slots on the virtual clock, the waits, input decoding
// into key states, hold counters and assignment records, the frame rate with
// adaptive refresh, skipped and unpresented frames, and restart requests.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/core/clock.h"
#include "host/core/sjis.h"
#include "runcore_helpers.h"
#include "runtime/core/frame_step.h"
#include "runtime/core/save_file.h"
#include "runtime/core/scene_readers.h"
#include "runtime/core/window_proc.h"
#include "runtime/platform/input.h"
#include "runtime/platform/present.h"
#include "runtime/platform/report.h"
#include "tests/support/fixtures.h"

namespace {

// One record of the input layer's polled queue.
struct QueuedInput {
  int32_t code = 0;
  int32_t data = 0;
  uint32_t time = 0;
  uint8_t joystick = 0;  // joystick number + 1
};

// Writes the input layer's polled queue as PollInput leaves it.
struct PolledQueue {
  PolledQueue& operator=(std::initializer_list<QueuedInput> records) {
    clear();
    for (const QueuedInput& r : records) push_back(r);
    return *this;
  }
  void clear() { kaSystem::inputCount = 0; }
  void push_back(const QueuedInput& r) {
    const int32_t i = kaSystem::inputCount++;
    kaSystem::InputQueue[i] = kaSystem::InputEvent{r.code, r.data, r.time, uint32_t(i), 0};
    kaSystem::inputJoystick[i] = r.joystick;
  }
};
PolledQueue gQueue;
int32_t (&gRecords)[kaSystem::kAssignRecords][kaSystem::kAssignFields] = kaSystem::InputAssign;
int gPresents = 0;

class FrameStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runcore::ResetRuntime();
    frame_test::Reset();
    kaDraw::test::ResetPresent();
    host::test::UseVirtualClock(0xFFFFF000u);  // near the wrap
    gQueue.clear();
    gPresents = 0;
    for (auto& r : gRecords)
      for (int32_t& f : r) f = 0;
    for (auto& r : gRecords)
      for (int b = 0; b < 12; ++b) r[34 + b] = 1 << b;
    FramePresent = [] {
      ++gPresents;
      return host::timeGetTime();
    };
    SceneLoading = 0;
    SceneLoadRequest = 0;
    TickTime = host::timeGetTime();
  }
  void TearDown() override {
    gQueue.clear();
    kaSystem::ResetInputAssignments();
    host::test::UseRealClock();
    frame_test::Reset();
    kaDraw::test::ResetPresent();
  }
  static QueuedInput Key(int32_t scan, bool down) { return {scan, down ? 0x80 : 0, host::timeGetTime(), 0}; }
  static QueuedInput Joy(int32_t code, int32_t data, uint8_t joystick = 1) {
    return {code, data, host::timeGetTime(), joystick};
  }

  // The log the frame step may write lands in a scratch folder, not the build folder.
  velktest::TempDir scratch_;
  velktest::ScopedChdir inScratch_{scratch_.path()};
};

TEST_F(FrameStepTest, FrameSlots) {
  VsyncMode = 0;
  TargetFps = 60;
  std::vector<int32_t> slots;
  for (int i = 0; i < 6; ++i) slots.push_back(NextFrameTime());
  EXPECT_EQ(slots, (std::vector<int32_t>{17, 16, 17, 17, 16, 17}));
  TargetFps = 30;
  EXPECT_EQ(NextFrameTime(), 33);
  VsyncMode = 1;
  TargetFps = 60;
  VsyncWaitMs = 4;
  EXPECT_EQ(NextFrameTime(), 12);
  TargetFps = 999;
  EXPECT_EQ(NextFrameTime(), -3);
  VsyncWaitMs = INT32_MAX;
  EXPECT_LT(NextFrameTime(), 0);
}

TEST_F(FrameStepTest, TheDefaultWaitSleepsTheRestOfTheSlotLessOneAcrossTheClockWrap) {
  SleepMode = 1;
  FrameWaitStarted = 1;
  const uint32_t start = host::timeGetTime();
  FrameStartTime = start;
  sSleepT = 17;
  host::test::AdvanceClock(5);  // 5 ms of work, across 2^32 soon after
  WaitForFrameSlot();
  EXPECT_EQ(static_cast<uint32_t>(host::timeGetTime() - start), 16u);
  // A slot already over, or negative, waits nothing in every sleep mode.
  for (int32_t mode : {1, 0, -1}) {
    SleepMode = mode;
    for (int32_t slot : {10, -3, INT32_MIN}) {
      FrameStartTime = host::timeGetTime();
      host::test::AdvanceClock(20);
      sSleepT = slot;
      const uint32_t before = host::timeGetTime();
      WaitForFrameSlot();
      EXPECT_EQ(host::timeGetTime(), before) << "mode " << mode << " slot " << slot;
    }
  }
}

TEST_F(FrameStepTest, AFirstFrameStartsItsSlotNow) {
  SleepMode = 1;
  FrameStartTime = 0;
  sSleepT = 17;
  const uint32_t before = host::timeGetTime();
  WaitForFrameSlot();
  EXPECT_EQ(static_cast<uint32_t>(host::timeGetTime() - before), 16u);
}

TEST_F(FrameStepTest, HoldCountersCountHeldFramesAndDropOnRelease) {
  gQueue = {Key(44, true)};  // Z
  DecodeInput();
  gQueue.clear();
  DecodeInput();
  DecodeInput();
  EXPECT_EQ(HoldCounters[6], 3);
  EXPECT_EQ(GameKeys[6], 1);
  gQueue = {Key(44, false)};
  DecodeInput();
  EXPECT_EQ(HoldCounters[6], 0);
  EXPECT_EQ(GameKeys[6], 0);
}

TEST_F(FrameStepTest, KeysMapToTheNineGameKeys) {
  const int32_t scans[9] = {200, 205, 208, 203, 57, 42, 44, 45, 46};
  for (int k = 0; k < 9; ++k) gQueue.push_back(Key(scans[k], true));
  gQueue.push_back(Key(30, true));  // A: no game key
  DecodeInput();
  for (int k = 0; k < 9; ++k) {
    EXPECT_EQ(GameKeys[k], 1) << k;
    EXPECT_EQ(HoldCounters[k], 1) << k;
  }
  EXPECT_EQ(kaSystem::CurrentInput.code, 30);
  EXPECT_EQ(kaSystem::CurrentInput.cls, 1);
  EXPECT_EQ(kaSystem::CurrentInput.value, 1);
}

TEST_F(FrameStepTest, HatReadingsSteerTheStick) {
  struct Case {
    int32_t hat, x, y;
  } cases[] = {{0, 0, -1},     {4500, 1, -1},  {9000, 1, 0},    {13500, 1, 1}, {18000, 0, 1},
               {22500, -1, 1}, {27000, -1, 0}, {31500, -1, -1}, {-1, 0, 0}};
  for (const Case& c : cases) {
    gRecords[1][0] = gRecords[1][1] = 55;
    gQueue = {Joy(8224, c.hat)};
    DecodeInput();
    EXPECT_EQ(gRecords[1][8], c.hat);
    EXPECT_EQ(gRecords[1][0], c.x) << c.hat;
    EXPECT_EQ(gRecords[1][1], c.y) << c.hat;
  }
  // An odd angle leaves the stick; without the 360 mode only the hat field changes.
  gRecords[1][0] = gRecords[1][1] = 55;
  gQueue = {Joy(8224, 1000)};
  DecodeInput();
  EXPECT_EQ(gRecords[1][0], 55);
  Mode360 = 0;
  gQueue = {Joy(8224, 13500)};
  DecodeInput();
  EXPECT_EQ(gRecords[1][8], 13500);
  EXPECT_EQ(gRecords[1][0], 55);
}

TEST_F(FrameStepTest, TheDiagonalHatCountsRightAndDown) {
  gQueue = {Joy(8224, 13500)};
  DecodeInput();
  EXPECT_EQ(HoldCounters[1], 1);
  EXPECT_EQ(HoldCounters[2], 1);
  EXPECT_EQ(HoldCounters[0], 0);
  EXPECT_EQ(HoldCounters[3], 0);
}

TEST_F(FrameStepTest, JoystickButtonsDriveTheirAssignedLogicalButtons) {
  gRecords[1][34 + 2] = (1 << 0) | (1 << 5);
  gQueue = {Joy(562, 0x80)};
  DecodeInput();
  EXPECT_EQ(gRecords[1][22 + 2], 1);
  EXPECT_EQ(gRecords[1][10 + 0], 1);
  EXPECT_EQ(gRecords[1][10 + 5], 1);
  EXPECT_EQ(gRecords[1][10 + 2], 0);
  EXPECT_EQ(HoldCounters[5], 1);  // logical button 0 counts with Shift
  // Button 7 counts as Space only in the 360 mode.
  gQueue = {Joy(567, 0x80)};
  DecodeInput();
  EXPECT_EQ(HoldCounters[4], 1);
  Mode360 = 0;
  DecodeInput();
  EXPECT_EQ(HoldCounters[4], 0);
}

TEST_F(FrameStepTest, OnlyTheFirstTwelveJoystickButtonsReachTheRecord) {
  gQueue = {Joy(571, 0x80)};
  DecodeInput();
  EXPECT_EQ(gRecords[1][22 + 11], 1);
  // Buttons 12 to 31 have no field; the record stays as it was.
  int32_t before[kaSystem::kAssignRecords][kaSystem::kAssignFields];
  std::memcpy(before, gRecords, sizeof before);
  gQueue = {Joy(572, 0x80), Joy(591, 0x80)};
  DecodeInput();
  EXPECT_EQ(std::memcmp(before, gRecords, sizeof before), 0);
}

TEST_F(FrameStepTest, AxesFillTheirFieldsAndLateJoysticksFillNone) {
  gQueue = {Joy(8192, -1000), Joy(8196, 500), Joy(8220, 77), Joy(8228, 9000, 2)};
  DecodeInput();
  EXPECT_EQ(gRecords[1][0], -1000);
  EXPECT_EQ(gRecords[1][1], 500);
  EXPECT_EQ(gRecords[1][7], 77);
  EXPECT_EQ(gRecords[2][9], 9000);
  EXPECT_EQ(HoldCounters[3], 1);  // X < 0: left
  EXPECT_EQ(HoldCounters[0], 0);  // Y > 0 is down, not up
  // The seventh joystick (device 7) and keyboard-class records change no record.
  int32_t before[kaSystem::kAssignRecords][kaSystem::kAssignFields];
  std::memcpy(before, gRecords, sizeof before);
  gQueue = {Joy(8192, 123, 7), Joy(560, 0x80, 7), Joy(560, 0x80, 0)};
  DecodeInput();
  EXPECT_EQ(std::memcmp(before, gRecords, sizeof before), 0);
  EXPECT_EQ(kaSystem::CurrentInput.cls, 3);
  EXPECT_EQ(kaSystem::CurrentInput.joystick, 0);
}

TEST_F(FrameStepTest, AnEmptyQueueLeavesTheEmptyRecord) {
  gQueue = {Key(57, true)};
  DecodeInput();
  gQueue.clear();
  DecodeInput();
  EXPECT_EQ(kaSystem::CurrentInput.cls, 0);
  EXPECT_EQ(kaSystem::CurrentInput.code, 0xFFFF);
  EXPECT_EQ(kaSystem::CurrentInput.value, 0);
  EXPECT_EQ(GameKeys[4], 1);  // the key stays held until its release arrives
}

TEST_F(FrameStepTest, InputClassesAndAges) {
  TickTime = host::timeGetTime();
  struct Case {
    int32_t code, data;
    uint8_t cls;
    int32_t value;
  } cases[] = {{30, 0x80, 1, 1}, {268, 0x80, 2, 1}, {269, 0x00, 2, 0}, {4096, 250, 2, 250},
               {4104, -5, 2, -5}, {560, 0x80, 3, 1}, {8192, -3, 3, -3}};
  for (const Case& c : cases) {
    gQueue = {{c.code, c.data, TickTime - 1500, 0}};
    DecodeInput();
    EXPECT_EQ(kaSystem::CurrentInput.cls, c.cls) << c.code;
    EXPECT_EQ(kaSystem::CurrentInput.value, c.value) << c.code;
    EXPECT_FLOAT_EQ(kaSystem::CurrentInput.age, 1.5f) << c.code;
  }
}

TEST_F(FrameStepTest, AdaptiveRefreshFallsBackOnceTheRateIsTooHigh) {
  kaDraw::SetRefreshMode(4);
  VsyncMode = 4;
  TargetFps = 60;
  FrameCounter = 200;  // 100 frames a second over the last two seconds
  MeasureFrameRate();
  EXPECT_EQ(VsyncMode, 1);
  EXPECT_EQ(kaDraw::VsyncMode, 1);
  EXPECT_FLOAT_EQ(MeasuredFps, 0.0f);
  // Any other mode falls to 0 when the rate is too high; -novsync keeps it.
  host::test::AdvanceClock(2000);
  FrameCounter = 200;
  MeasureFrameRate();
  EXPECT_EQ(VsyncMode, 0);
  NoVsync = 1;
  kaDraw::SetRefreshMode(4);
  VsyncMode = 4;
  host::test::AdvanceClock(2000);
  FrameCounter = 200;
  MeasureFrameRate();
  EXPECT_EQ(VsyncMode, 4);
}

TEST_F(FrameStepTest, FramesWithoutRefreshOrSkippedDoNotPresent) {
  kaDraw::VsyncMode = 0;
  sRefrsh = 0;
  StepFrame();
  StepFrame();
  EXPECT_EQ(gPresents, 0);
  sRefrsh = 1;
  FrameSkipFlag = 1;
  FrameStartTime = 1234;
  StepFrame();
  EXPECT_EQ(gPresents, 0);
  EXPECT_EQ(FrameStartTime, 0u);
  FrameSkipFlag = 0;
  FrameWaitStarted = 1;
  const uint32_t before = host::timeGetTime();
  StepFrame();
  EXPECT_EQ(gPresents, 1);
  // The frame after a skipped one presents at once.
  EXPECT_EQ(host::timeGetTime(), before);
  EXPECT_EQ(FrameStartTime, before);
}

TEST_F(FrameStepTest, PausedFramesStillWaitAndPresent) {
  kaDraw::VsyncMode = 0;
  Paused = 1;
  PendingSave = 1;
  StepFrame();
  EXPECT_EQ(gPresents, 1);
  EXPECT_EQ(PendingSave, 1);  // no pass, so no save either
}

TEST_F(FrameStepTest, TheLoadGraphKeepsFourFramesOfTimesInPixels) {
  kaDraw::VsyncMode = 0;
  Paused = 1;  // the pass does not run, so its times stay as set here
  FrameWaitStarted = 1;
  const uint32_t t = host::timeGetTime();
  EventPassTimes = {t, t + 2, t + 5};
  FrameStartTime = t - 1;
  host::test::AdvanceClock(7);
  StepFrame();
  EXPECT_FLOAT_EQ(LoadGraph[0][0], 20.0f);          // character area: 2 ms
  EXPECT_FLOAT_EQ(LoadGraph[1][0], 30.0f);          // drawing area: 3 ms
  EXPECT_FLOAT_EQ(LoadGraph[2][0], (8.0f - 5.0f) * 10.0f);  // the rest of the frame's work
  EXPECT_FLOAT_EQ(LoadGraph[3][0], 8.0f * 10.0f);   // the wait: 17 - 8 - 1
  EventPassTimes = {t, t + 4, t + 5};
  StepFrame();
  EXPECT_FLOAT_EQ(LoadGraph[0][0], 40.0f);
  EXPECT_FLOAT_EQ(LoadGraph[0][1], 20.0f);
  EXPECT_FLOAT_EQ(LoadGraph[1][1], 30.0f);
}

TEST_F(FrameStepTest, ARestartRequestWaitsWhileASceneLoads) {
  velktest::TempDir dir;
  velktest::ScopedChdir cd(dir.path());
  kaDraw::VsyncMode = 0;
  RequestedWindowMode = 3;
  SceneLoading = 1;
  sRefrsh = 0;
  StepFrame();
  EXPECT_EQ(TempStateWritten, 0);
  EXPECT_FALSE(velktest::FileExists(dir / "velketemp.bin"));
  EXPECT_EQ(RequestedWindowMode, 3);  // tried again next frame
}

// A restart whose temp state cannot be written (a pipe holds its name) waits
// as long as the request stands, and the game goes on; the refusal, tried
// twice a frame, is one line in the log, not one a frame.
TEST_F(FrameStepTest, ARestartWhoseTempStateIsRefusedIsLoggedOnce) {
  ReportReset();
  ev::Allocate(1);
  SceneEventHeader = SceneHeader{1, 0, 0, 1, 0, 1};
  ProgramPath = "/bin/true";
  ASSERT_EQ(::mkfifo(kTempStateFile, 0600), 0);
  kaDraw::VsyncMode = 0;
  Paused = 1;
  RequestedWindowMode = 3;
  for (int frame = 0; frame < 60; ++frame) StepFrame();
  EXPECT_EQ(gPresents, 60);
  EXPECT_EQ(TempStateWritten, 0);
  EXPECT_EQ(ShutdownDone, 0);
  EXPECT_EQ(RequestedWindowMode, 3);
  const velktest::Bytes bytes = velktest::ReadFile(scratch_ / "REPORT.TXT");
  const std::string log = host::SjisToUtf8(std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(log, "セーブデータを書き込めませんでした: velketemp.bin (同じ名前のものがすでにあります)\r\n");
  std::remove(kTempStateFile);
}

// Scene loads through the frame step, on a fixture game folder.
class FrameLoadTest : public FrameStepTest {
 protected:
  void SetUp() override {
    FrameStepTest::SetUp();
    host::test::CaptureMessageBoxes(true);
    host::test::TakeMessageBoxCalls();
    cd_ = std::make_unique<velktest::ScopedChdir>(game_.path());
    game_.Settings("Load", 320, 240);
    velktest::EventFileBuilder one(1, 1, 1), two(1, 2, 2);
    game_.Row(1, formats::kCodePackedEvents, game_.WriteEvents("one", one));
    game_.Row(2, formats::kCodePackedEvents, game_.WriteEvents("two", two));
    game_.Row(3, formats::kCodePackedEvents, ".\\missing.evd");
    game_.WriteSceneFile();
    ReadSceneList(game_.Path("scene.scn"));
    Platform.endScreen = [] { ++gEnds; };
    gEnds = 0;
    kaDraw::VsyncMode = 0;
    sRefrsh = 0;
  }
  void TearDown() override {
    host::test::CaptureMessageBoxes(false);
    runcore::ResetRuntime();
    cd_.reset();
    FrameStepTest::TearDown();
  }
  // Steps until the load ends; the number of ticks.
  int Load(int32_t scene) {
    CurrentScene = scene;
    SceneLoadRequest = 1;
    int ticks = 0;
    while (SceneLoadRequest && ticks < 100) {
      StepFrame();
      ++ticks;
    }
    return ticks;
  }
  static inline int gEnds = 0;
  velktest::GameFolder game_;
  std::unique_ptr<velktest::ScopedChdir> cd_;
};

TEST_F(FrameLoadTest, ALoadPresentsEachTickAndEndsReadyToRun) {
  const int ticks = Load(1);
  EXPECT_EQ(ticks, 4);         // one event-file row: four loader ticks
  EXPECT_EQ(gPresents, 3);     // the ticks still loading show the progress
  EXPECT_EQ(SceneLoading, 0);
  EXPECT_EQ(EventCount, 3);
  EXPECT_EQ(gEnds, 0);
}

TEST_F(FrameLoadTest, APreviewJumpDuringALoadLoadsItsSceneAfterwards) {
  NoStop = 1;
  CurrentScene = 1;
  SceneLoadRequest = 1;
  SceneLoading = 1;
  StepFrame();
  const char two[] = "2";
  ASSERT_TRUE(HandlePreviewMessage(kPreviewSceneJump, two, 2));
  for (int i = 0; i < 100 && (SceneLoadRequest || SceneLoading); ++i) StepFrame();
  EXPECT_EQ(SceneLoading, 0);
  EXPECT_EQ(CurrentScene, 2);
  EXPECT_EQ(EventCount, 5);
}

TEST_F(FrameLoadTest, AFailedLoadShowsTheSceneAndEnds) {
  Load(3);
  EXPECT_EQ(gEnds, 1);
  EXPECT_EQ(SceneLoadRequest, 0);
  const auto boxes = host::test::TakeMessageBoxCalls();
  bool found = false;
  for (const auto& b : boxes)
    found = found || runcore::U8(b.textSjis).find("シーン:#3 のイベントファイルの呼び出しに失敗しました。") != std::string::npos;
  EXPECT_TRUE(found);
}

TEST_F(FrameLoadTest, AReloadRestoresTheTempStateAfterTheLoad) {
  Load(2);
  GlobalVariableBlock[3] = 77;
  ev::SetStatus(2, 300);
  ASSERT_EQ(WriteSaveFile(std::string(kTempStateFile)), 1);
  GlobalVariableBlock[3] = 0;
  ReloadPending = 1;
  Load(2);
  EXPECT_EQ(ReloadPending, 0);
  EXPECT_EQ(GlobalVariableBlock[3], 77);
  EXPECT_EQ(ev::Status(2), 300);
  EXPECT_EQ(gEnds, 0);
  // A missing temp state ends the run with its box.
  std::remove(kTempStateFile);
  ReloadPending = 1;
  Load(2);
  EXPECT_EQ(QuitFlag, 1);
  EXPECT_EQ(gEnds, 1);
}

TEST_F(FrameLoadTest, APendingSaveIsWrittenAfterThePass) {
  Load(1);
  SaveSlot = 4;
  PendingSave = 1;
  StepFrame();
  EXPECT_EQ(PendingSave, 0);
  EXPECT_TRUE(velktest::FileExists(game_.Path("save4.dat")));
}

}  // namespace
