// Engine life: first and second tick, shut-down once, relaunch arguments
// and the temp state.
#include <gtest/gtest.h>

#include "runcore_helpers.h"
#include "runtime/platform/present.h"
#include "runtime/core/engine_life.h"
#include "runtime/core/save_file.h"
#include "tests/support/fixtures.h"

using namespace runcore;
using Args = std::vector<std::string>;

namespace {

int32_t frees = 0;
// -1 means the fake was not called, as the calls under test pass 0 or 1.
int32_t mapUse3d = -1;
std::vector<std::string> titles;
int32_t ends = 0;
void CountFree(int32_t) { ++frees; }
// Returns another number than FakeLoad, so a test can tell which of the two filled an object slot.
int32_t FakeCreate(int32_t, int32_t, int32_t) { return 11; }
int32_t FakeLoad(const std::string&, int32_t) { return 12; }
void FakeMapTable(int32_t use3d, int32_t) { mapUse3d = use3d; }
void FakeTitle(const std::string& t) { titles.push_back(t); }
bool ProbeOk() { return true; }
void FakeEnd() { ++ends; }

// Puts counting fakes in the platform and motion tables and runs each test inside a temporary
// folder, because the temp state file is written to the current directory.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before the fakes are installed; a test that resets again has to install the ones it
    // needs once more.
    ResetRuntime();
    frees = 0;
    mapUse3d = -1;
    titles.clear();
    ends = 0;
    Platform.freeObject = &CountFree;
    Platform.createObject = &FakeCreate;
    Platform.loadObject = &FakeLoad;
    Platform.setWindowTitle = &FakeTitle;
    Platform.beginScene3D = &ProbeOk;
    Platform.endScreen = &FakeEnd;
    Motion.fillMapDrawTable = &FakeMapTable;
    cd_ = std::make_unique<velktest::ScopedChdir>(dir_.path());
  }
  void TearDown() override {
    ResetRuntime();
    // Leaves the folder before dir_ goes away with the fixture.
    cd_.reset();
  }
  velktest::TempDir dir_;
  std::unique_ptr<velktest::ScopedChdir> cd_;
};

TEST_F(EngineTest, RelaunchArguments) {
  // The set function changes globals on a freshly reset runtime. A mode or color of 0 requests no
  // change, so the arguments then follow the current settings; volumes left as the reset sets them
  // are written as 90.
  struct Case {
    const char* what;
    void (*set)();
    int32_t mode, color;
    Args expect;
  } cases[] = {
      {"from full screen", [] { FullScreenActive = 1; }, 0, 0, {"-reload", "-wm", "full", "-vs", "90", "-va", "90"}},
      {"after -wm w2", [] { WindowModeOption = 3; }, 0, 0, {"-reload", "-wm", "w2", "-vs", "90", "-va", "90"}},
      {"after -wm bl", [] { WindowModeOption = 8; }, 0, 0, {"-reload", "-wm", "bl", "-vs", "90", "-va", "90"}},
      {"borderless window that -bdless made from full screen is a window",
       [] {
         BorderlessOption = 1;
         Borderless = 1;
       },
       0, 0, {"-reload", "-bdless", "-wm", "window", "-vs", "90", "-va", "90"}},
      {"-bdless with an ordinary window", [] { BorderlessOption = 1; }, 0, 0,
       {"-reload", "-bdless", "-wm", "window", "-vs", "90", "-va", "90"}},
      {"full volumes write no volume", [] { SoundVolume = MusicVolume = 1.0f; }, 0, 0, {"-reload", "-wm", "window"}},
      {"requested mode and colour",
       [] {
         SoundVolume = MusicVolume = 1.0f;
         ColorOption = 2;
       },
       4, 1, {"-reload", "-wm", "w3", "-color", "16"}},
      {"every flag and number",
       [] {
         // Volumes are written as percentages: 0.5 becomes "50", while a full 1.0 is left out.
         SoundVolume = 0.5f;
         MusicVolume = 1.0f;
         Direct3DSetting = 1;
         NoVsync = NoStop = NoAlpha = 1;
         Mode360 = 0;
         ColorOption = 2;
         RefreshModeGiven = 1;
         VsyncMode = 4;
         TargetFps = 30;
         ScreenOffsetX = -3;
         ScreenOffsetY = 4;
         VsyncWaitMs = 2;
         StartScene = 5;
       },
       0, 0,
       {"-reload", "-3d", "-novsync", "-nostop", "-no360", "-noalpha", "-wm", "window", "-color", "32", "-ws", "adsync",
        "-vs", "50", "-fps", "30", "-ox", "-3", "-oy", "4", "-waitvs", "2", "-scene", "5"}},
      {"settings the player started with are kept",
       [] {
         SoundVolume = MusicVolume = 1.0f;
         WidthOption = 320;
         HeightOption = 200;
         CommandLine = "-no3d -dd -nosleep";
         SleepMode = -1;
       },
       0, 0, {"-reload", "-wm", "window", "-ww", "320", "-wh", "200", "-no3d", "-dd", "-nosleep"}},
  };
  for (const Case& k : cases) {
    // Starts each case afresh, or the flags set by one would show up in the arguments of the next.
    ResetRuntime();
    k.set();
    EXPECT_EQ(BuildRelaunchArgs(k.mode, k.color), k.expect) << k.what;
  }
}

TEST_F(EngineTest, ShutdownReleasesOnceAndBlocksALaterRelaunch) {
  InitEngine();
  EXPECT_EQ(DrawWorkObject, 11);
  EXPECT_EQ(SysFontObject, 12);
  ShutdownEngine();
  ShutdownEngine();
  // The work object and the font are released once each, although shut-down ran twice.
  EXPECT_EQ(frees, 2);
  EXPECT_EQ(EngineEnding, 1);
  EXPECT_EQ(ShutdownDone, 1);
  // A relaunch that still has to write the temp state does nothing now.
  ev::Allocate(1);
  Relaunch(0, 0);
  EXPECT_EQ(TempStateWritten, 0);
  EXPECT_FALSE(velktest::FileExists(dir_ / "velketemp.bin"));
  EXPECT_EQ(ends, 0);
}

TEST_F(EngineTest, FirstTickProbesDirect3DUnlessNo3d) {
  Direct3DSetting = 1;
  EngineTick();
  EXPECT_EQ(Use3D, 1);
  EXPECT_EQ(mapUse3d, 1);
  EXPECT_EQ(InitDone, 1);
  EXPECT_EQ(SceneLoadRequest, 1);
  EXPECT_EQ(CurrentScene, 1);

  // Starts over with the same setting but "-no3d" on the command line, which must win and also
  // clear the setting. mapUse3d still holds 1 from the first half, so the 0 below proves a new
  // call.
  ResetRuntime();
  Platform.beginScene3D = &ProbeOk;
  Motion.fillMapDrawTable = &FakeMapTable;
  Direct3DSetting = 1;
  CommandLine = "-wm window -no3d";
  StartScene = 3;
  EngineTick();
  EXPECT_EQ(Use3D, 0);
  EXPECT_EQ(Direct3DSetting, 0);
  EXPECT_EQ(mapUse3d, 0);
  EXPECT_EQ(CurrentScene, 3);
}

TEST_F(EngineTest, InitStepRunsTheFirstThenTheSecondTick) {
  // The first call does the initialising tick and leaves TickState at 1; only the second call
  // moves it to 2.
  TickState = 1;
  InitStep();
  EXPECT_EQ(InitDone, 1);
  EXPECT_EQ(SceneLoadRequest, 1);
  EXPECT_EQ(TickState, 1);
  InitStep();
  EXPECT_EQ(TickState, 2);
  EXPECT_EQ(ends, 0);
}

TEST_F(EngineTest, SmallEngineQueries) {
  kaDraw::test::ResetPresent();
  NoVsync = 1;
  SetRefreshModeChecked(2);  // "-novsync": left alone
  EXPECT_EQ(kaDraw::VsyncMode, 1);
  NoVsync = 0;
  SetRefreshModeChecked(2);
  // An accepted mode must reach both the presenter's variable and the runtime's own.
  EXPECT_EQ(kaDraw::VsyncMode, 2);
  EXPECT_EQ(VsyncMode, 2);

  EXPECT_EQ(IsEngineEnding(), 0);
  ShutdownEngine();
  EXPECT_EQ(IsEngineEnding(), 1);
}

TEST_F(EngineTest, TitleGetsThePreviewSuffixUnderNoStop) {
  SceneRow r;
  std::strcpy(r.text.data(), "Game");
  r.code = 10000;
  SceneRows.push_back(r);
  InitEngine();
  // The title is built on each initialisation, so the second run adds the suffix to the same row's
  // text.
  NoStop = 1;
  InitEngine();
  EXPECT_EQ(titles, (std::vector<std::string>{"Game", "Game - Preview"}));
}

TEST_F(EngineTest, SecondTickReadsTheTempStateScene) {
  // The scene number is the file's first four bytes, lowest first; the fifth byte, 9, is ignored.
  // A file too short for them counts as missing: one message box and the quit flag. Scene 0 is
  // readable but requests no load.
  struct Case {
    const char* what;
    velktest::Bytes file;  // empty: no file
    int32_t scene, request, quit;
  } cases[] = {
      {"missing", {}, 1, 0, 1},
      {"short", {5, 0}, 1, 0, 1},
      {"scene 5", {5, 0, 0, 0, 9}, 5, 1, 0},
      {"scene 0 keeps the start scene", {0, 0, 0, 0}, 1, 0, 0},
  };
  for (const Case& k : cases) {
    // Removes the previous case's file, and the globals below are set again because the loop does
    // not reset the runtime.
    std::remove((dir_ / "velketemp.bin").c_str());
    if (!k.file.empty()) velktest::WriteFile(dir_ / "velketemp.bin", k.file);
    TickState = 1;
    InitDone = 1;
    ReloadPending = 1;
    CurrentScene = 1;
    SceneLoadRequest = 0;
    QuitFlag = 0;
    // Empties the list of boxes, so the count below belongs to this tick alone.
    TakeBoxes();
    EngineTick();
    EXPECT_EQ(CurrentScene, k.scene) << k.what;
    EXPECT_EQ(SceneLoadRequest, k.request) << k.what;
    EXPECT_EQ(QuitFlag, k.quit) << k.what;
    EXPECT_EQ(TickState, 2) << k.what;
    EXPECT_EQ(TakeBoxes().size(), k.quit ? 1u : 0u) << k.what;
  }
  // With QuitFlag the second tick ends the run and stays at 1.
  TickState = 1;
  QuitFlag = 1;
  EngineTick();
  EXPECT_EQ(TickState, 1);
  EXPECT_EQ(ends, 1);
}

TEST_F(EngineTest, RelaunchWritesTheTempStateThenRestarts) {
  ev::Allocate(1);
  SceneEventHeader = SceneHeader{1, 0, 0, 1, 0, 1};
  // A program that ends at once, so the restart has something harmless to run.
  ProgramPath = "/bin/true";
  // The temp state cannot be written: no relaunch, the run goes on.
  velktest::WriteFile(dir_ / "velketemp.bin/x", std::string_view("x"));
  Relaunch(0, 0);
  EXPECT_EQ(TempStateWritten, 0);
  EXPECT_EQ(ShutdownDone, 0);
  EXPECT_EQ(ends, 0);
  // The file inside goes first, as a directory can only be removed when empty.
  std::remove((dir_ / "velketemp.bin/x").c_str());
  std::remove((dir_ / "velketemp.bin").c_str());
  Relaunch(0, 0);
  EXPECT_EQ(TempStateWritten, 1);
  EXPECT_TRUE(velktest::FileExists(dir_ / "velketemp.bin"));
  EXPECT_EQ(ShutdownDone, 1);
  EXPECT_EQ(ends, 1);
}

TEST_F(EngineTest, TempStateIsWrittenOnce) {
  ev::Allocate(2);
  SceneEventHeader = SceneHeader{2, 0, 0, 2, 0, 2};
  CurrentScene = 3;
  SceneLoading = 1;
  WriteTempState();
  // Nothing is written while a scene is loading, and the flag stays 0 so that a later call can
  // still write.
  EXPECT_EQ(TempStateWritten, 0);
  SceneLoading = 0;
  WriteTempState();
  EXPECT_EQ(TempStateWritten, 1);
  const velktest::Bytes f = velktest::ReadFile(dir_ / "velketemp.bin");
  ASSERT_GE(f.size(), 4u);
  // The file starts with the current scene, 3, lowest byte first, as the second tick reads it.
  EXPECT_EQ(f[0], 3);
}

}  // namespace
