/*
 * Exercises the kaSystem services by driving the host layer underneath them: captured message
 * boxes with queued answers, a virtual clock, a pretended desktop mode and injected joystick
 * input. A test arranges that host state, calls the service, then reads back the return value, the
 * recorded boxes and the files on disk. Nearly all of the state involved is global, so the fixture
 * sets a full screen of 640 x 480 before each test and puts the window, clip, clock and desktop
 * globals back afterwards. Requests to restart or to end the program arrive through replaced
 * hooks, which only count them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/core/clock.h"
#include "host/core/desktop.h"
#include "host/core/msgbox.h"
#include "host/core/paths.h"
#include "host/core/sjis.h"
#include "host/input/devices.h"
#include "host/video/display.h"
#include "host/window/window.h"
#include "runtime/platform/engine_hooks.h"
#include "runtime/platform/report.h"
#include "runtime/platform/screen.h"
#include "runtime/platform/system.h"
#include "runtime/state/runtime_globals.h"
#include "tests/host/core/temp_folder.h"
#include "tests/support/kill_during_write.h"

namespace {

using velktest::ReadAll;
using velktest::TempFolder;

// Captured box texts and the log are compared as Shift-JIS bytes, so expected texts are written in
// UTF-8 here and converted first.
std::string Sjis(const char* utf8) { return host::Utf8ToSjis(utf8); }

// The restart and the end that the colour-depth check asks for.
struct Requests {
  int switchedToFullScreen = 0, ended = 0;
};
// The hooks are lambdas without captures and cannot hold the fixture, so they reach its counters
// through this pointer. It is valid only between SetUp and TearDown.
Requests* gRequests = nullptr;

class SystemServices : public testing::Test {
 protected:
  void SetUp() override {
    gRequests = &requests_;
    // A full screen of 640 x 480 until a test says otherwise.
    SetWindowed(false);
    kaDraw::State.screenWidth = 640;
    kaDraw::State.screenHeight = 480;
    // A restart asked for by the depth check must carry mode 1 and colour 0; the hook checks that
    // itself, since the counter alone would not show the arguments.
    WindowServices.relaunch = [](int32_t mode, int32_t color) {
      EXPECT_EQ(mode, 1);
      EXPECT_EQ(color, 0);
      ++gRequests->switchedToFullScreen;
    };
    WindowServices.endRun = [] { ++gRequests->ended; };
    host::test::CaptureMessageBoxes(true);
    kaSystem::saveFolderBase.clear();
    kaSystem::cursorConfined = 0;
    ReportReset();
  }
  // Each of these globals outlives the test. A clip, a virtual clock or a save folder left behind
  // would change the results of the tests that run after it.
  void TearDown() override {
    WindowServices = WindowProcOps{};
    kaDraw::State = kaDraw::ScreenState{};
    FullScreenActive = 0;
    ClientOriginX = ClientOriginY = 0;
    host::ClipCursor(nullptr);
    kaSystem::saveFolderBase.clear();
    host::test::CaptureMessageBoxes(false);
    host::test::UseRealClock();
    host::test::ClearDesktopMode();
    gRequests = nullptr;
  }
  static void SetWindowed(bool windowed) { FullScreenActive = windowed ? 0 : 1; }
  // Gives left, top, right, bottom of the clip the host holds, or an empty vector when the cursor
  // is free, so that both cases compare with one EXPECT_EQ.
  static std::vector<int32_t> SystemClip() {
    host::WindowRect r{};
    if (!host::CursorClipped(&r)) return {};
    return {r.left, r.top, r.right, r.bottom};
  }

  TempFolder dir_{true};  // the log goes here
  Requests requests_;
};

TEST_F(SystemServices, BasePathIsTheExecutableFolderUnlessASaveFolderIsSet) {
  const std::string exeFolder = host::ExeFolder();
  EXPECT_EQ(std::string(kaSystem::GetBasePath(0)), exeFolder);
  EXPECT_EQ(std::string(kaSystem::GetBasePath(1)), exeFolder);  // no save folder read

  // Drops the trailing slash so that rfind meets the one before the last folder: "/opt/game/"
  // becomes "/opt/game", and own becomes "game/". With a save folder set, GetBasePath(1) is that
  // folder followed by the program's own folder name.
  std::string trimmed = exeFolder.substr(0, exeFolder.size() - 1);
  std::string own = trimmed.substr(trimmed.rfind('/') + 1) + "/";
  // The base is held without a trailing slash, as ReadPathFile leaves it, so the slash of
  // dir_.path() is cut here and expected again in the result.
  kaSystem::saveFolderBase = dir_.path().substr(0, dir_.path().size() - 1);
  EXPECT_EQ(std::string(kaSystem::GetBasePath(1)), dir_.path() + own);
  EXPECT_EQ(std::string(kaSystem::GetBasePath(0)), exeFolder);
}

TEST_F(SystemServices, ReadPathFileTakesTheFirstLine) {
  TempFolder config;
  ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  // The file is stored in lower case and asked for as "VelkPath.txt", so the lookup must ignore
  // case. The CR LF and everything after it must not reach the path.
  config.Write("velkpath.txt", "/games/save\r\nsecond line\r\n");
  kaSystem::ReadPathFile("VelkPath.txt");
  EXPECT_EQ(kaSystem::saveFolderBase, "/games/save");
  // A missing file clears the base instead of keeping the earlier one, which sends GetBasePath(1)
  // back to the executable's folder.
  kaSystem::ReadPathFile("missing.txt");
  EXPECT_EQ(kaSystem::saveFolderBase, "");
  ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(SystemServices, ClipCursorToWindow) {
  kaSystem::ClipCursorToWindow();  // full screen 640 x 480
  EXPECT_EQ(SystemClip(), std::vector<int32_t>({0, 0, 640, 480}));
  EXPECT_EQ(kaSystem::cursorConfined, 1);
  EXPECT_EQ(kaSystem::cursorClipRect.right, 640);

  SetWindowed(true);
  // In a window the clip is the client area in desktop coordinates: 100 + 640 = 740 on the right
  // and 50 + 480 = 530 at the bottom. In full screen the origin does not enter.
  ClientOriginX = 100, ClientOriginY = 50;
  kaSystem::ClipCursorToWindow();
  const kaSystem::ClipRect& r = kaSystem::cursorClipRect;
  EXPECT_EQ(std::vector<int32_t>({r.left, r.top, r.right, r.bottom}), std::vector<int32_t>({100, 50, 740, 530}));
  EXPECT_EQ(SystemClip(), std::vector<int32_t>({100, 50, 740, 530}));

  kaSystem::UnclipCursor();
  EXPECT_EQ(SystemClip(), std::vector<int32_t>());
  EXPECT_EQ(kaSystem::IsCursorConfined(), 0);

  // The client origin is still (100, 50), so client point (10, 20) lands at (110, 70) on the
  // desktop.
  kaSystem::SetCursorToClient(10, 20);
  int32_t cx = 0, cy = 0;
  host::GetCursorPos(&cx, &cy);
  EXPECT_EQ(cx, 110);
  EXPECT_EQ(cy, 70);
}

TEST_F(SystemServices, DesktopSizeAndDepth) {
  host::test::SetDesktopMode({1920, 1080, 16});
  int32_t w = 0, h = 0;
  kaSystem::GetScreenSize(&w, &h);
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 1080);
  EXPECT_EQ(kaSystem::GetColorDepth(), 16);

  // Without a display SDL's dummy driver answers.
  host::test::ClearDesktopMode();
  host::DesktopMode mode = host::GetDesktopMode();
  EXPECT_GT(mode.width, 0);
  EXPECT_GT(mode.bitsPerPixel, 0);
}

// Slot numbers start at 1: 0, -1 and 11 are all refused. The whole array is compared before and
// after, so a write to a neighbouring slot would show as well.
TEST_F(SystemServices, WaitSlotOutOfRangeIsReportedAndChangesNothing) {
  uint32_t before[kaSystem::kWaitSlots];
  std::memcpy(before, kaSystem::waitSlots, sizeof before);
  kaSystem::SetWait(11, 100);
  kaSystem::SetWait(0, 100);
  kaSystem::InitWait(-1);
  EXPECT_EQ(std::memcmp(before, kaSystem::waitSlots, sizeof before), 0);

  auto calls = host::test::TakeMessageBoxCalls();
  // Each refused call gives one box and one log entry. The entries are appended in call order, and
  // the log names the function while the box text does not.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].textSjis, Sjis("ウェイトNoが範囲外です"));
  EXPECT_EQ(ReadAll(dir_ / "REPORT.TXT"),
            Sjis("\r\n\r\n　<エラー>　kaSystem::SetWait関数 / ウェイトNoが範囲外です\r\n\r\n"
                 "\r\n\r\n　<エラー>　kaSystem::SetWait関数 / ウェイトNoが範囲外です\r\n\r\n"
                 "\r\n\r\n　<エラー>　kaSystem::InitWait関数 / ウェイトNoが範囲外です\r\n\r\n"));
}

TEST_F(SystemServices, WaitsAcrossTheClockWrap) {
  host::test::UseVirtualClock(0xFFFFFF00u);
  kaSystem::SetWait(3, 0x200);  // deadline wraps to 0x100
  EXPECT_EQ(kaSystem::IsWaitOver(3), 0);
  // Moves the clock to 0xFF, one millisecond short of the deadline 0x100. A plain comparison of
  // clock and deadline would already have called the wait over at 0xFFFFFF00, before the wrap.
  host::test::AdvanceClock(0x1FF);
  EXPECT_EQ(kaSystem::IsWaitOver(3), 0);
  host::test::AdvanceClock(1);
  EXPECT_EQ(kaSystem::IsWaitOver(3), 1);

  // A slot that is not armed counts as not over, the same answer as a running wait, so a caller
  // cannot tell the two apart by IsWaitOver alone.
  kaSystem::InitWait(3);
  EXPECT_EQ(kaSystem::waitSlots[3], kaSystem::kWaitNotArmed);
  EXPECT_EQ(kaSystem::IsWaitOver(3), 0);
  EXPECT_EQ(kaSystem::IsWaitOver(11), 0);
}

TEST_F(SystemServices, FrameDeltaAndBusyWait) {
  host::test::UseVirtualClock(0xFFFFFFF0u);
  kaSystem::ResetFrameDelta();
  EXPECT_EQ(kaSystem::frameDelta, 0.0f);
  // 0xFFFFFFF0 + 250 wraps to 0xEA. The unsigned difference is still 250 ms, hence 0.25 seconds.
  // The second call gives 0 because each call moves the starting point to the current time.
  host::test::AdvanceClock(250);
  EXPECT_FLOAT_EQ(kaSystem::FrameDelta(), 0.25f);  // across the wrap
  EXPECT_FLOAT_EQ(kaSystem::FrameDelta(), 0.0f);

  uint32_t start = host::timeGetTime();
  // A stale value is planted so that the 0 read below proves BusyWait restarts the measurement.
  // Without that restart the pause would be counted as frame time by the next FrameDelta.
  kaSystem::frameDelta = 1.0f;
  kaSystem::BusyWait(30);
  EXPECT_GE(host::timeGetTime() - start, 30u);
  EXPECT_EQ(kaSystem::frameDelta, 0.0f);
  EXPECT_EQ(kaSystem::frameDeltaLast, host::timeGetTime());
}

TEST_F(SystemServices, QuestionAndWarningBoxes) {
  // Each box shows the cursor and re-shows the primary surface first.
  auto& display = host::Display::Get();
  ASSERT_EQ(display.Open(nullptr, 64, 48), host::DD_OK);
  ASSERT_EQ(display.SetCooperativeLevel(false), host::DD_OK);
  ASSERT_EQ(display.CreatePrimary(), host::DD_OK);
  const int presentsBefore = host::test::PresentCount();
  // ShowCursor returns the counter after the change, so adding 1 gives the value from before this
  // hide. With C as the start, the hide leaves C - 1, three boxes bring it to C + 2, and the two
  // hides at the end return it to C.
  const int cursorBefore = host::ShowCursor(false) + 1;
  host::test::QueueMessageBoxAnswer(host::IDYES);
  host::test::QueueMessageBoxAnswer(host::IDNO);
  EXPECT_EQ(kaSystem::AskYesNo("%d", 7), 1);
  EXPECT_EQ(kaSystem::AskYesNo("x"), 0);
  // A buffer of 256 bytes keeps 255 characters and the terminator; the line end is added after the
  // cut, so it survives however long the text is.
  std::string longText(400, 'a');
  kaSystem::Warn("%s", longText.c_str());
  auto calls = host::test::TakeMessageBoxCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].textSjis, "7\r\n");
  EXPECT_EQ(calls[0].captionSjis, Sjis("メッセージ"));
  EXPECT_EQ(calls[0].type, host::MB_YESNO | host::MB_ICONQUESTION);
  EXPECT_EQ(calls[2].textSjis, std::string(255, 'a') + "\r\n");  // formatted to 256 bytes
  EXPECT_EQ(calls[2].type, host::MB_OK | host::MB_ICONWARNING | host::MB_SYSTEMMODAL);
  EXPECT_EQ(host::test::PresentCount() - presentsBefore, 3);
  EXPECT_EQ(host::ShowCursor(false) + 1, cursorBefore + 2);  // one hidden above, three shown
  host::ShowCursor(false);
  display.Close();
}

TEST_F(SystemServices, CheckColorDepth) {
  host::test::SetDesktopMode({1024, 768, 16});
  SetWindowed(false);
  EXPECT_EQ(kaSystem::CheckColorDepth("depth.txt", 32), 1);  // full screen: nothing asked
  SetWindowed(true);
  EXPECT_EQ(kaSystem::CheckColorDepth("depth.txt", 16), 1);  // enough bits
  EXPECT_TRUE(host::test::TakeMessageBoxCalls().empty());

  // The value file lands under GetBasePath(1): point it at a temporary folder.
  const std::string exeFolder = host::ExeFolder();
  // The value file goes into a subfolder of the save folder named after the program's own folder.
  // The test creates that subfolder itself before anything is written.
  std::string trimmed = exeFolder.substr(0, exeFolder.size() - 1);
  std::string own = trimmed.substr(trimmed.rfind('/') + 1);
  TempFolder save;
  std::filesystem::create_directory(save / own);
  kaSystem::saveFolderBase = save.path();

  // Answers are used in the order they are queued: OK closes the warning, then Yes accepts the
  // switch to full screen. Yes leads to one restart request, a "1" in the value file and the
  // result 1.
  host::test::QueueMessageBoxAnswer(host::IDOK);
  host::test::QueueMessageBoxAnswer(host::IDYES);
  EXPECT_EQ(kaSystem::CheckColorDepth("depth.txt", 32), 1);
  auto calls = host::test::TakeMessageBoxCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].textSjis,
            Sjis("　ウィンドウ状態で実行しようとしていますが、画面が65536色以下に設定されています。\n"
                 "正しく動作させるには、1677万色以上に設定するか、フルスクリーンで実行させて下さい。\r\n"));
  EXPECT_EQ(calls[1].textSjis, Sjis("フルスクリーンに切り換えますか？\r\n"));
  EXPECT_EQ(requests_.switchedToFullScreen, 1);
  EXPECT_EQ(ReadAll(save / (own + "/depth.txt")), "1");
  EXPECT_EQ(kaSystem::ReadValueFile("DEPTH.TXT"), 1);

  host::test::QueueMessageBoxAnswer(host::IDOK);
  host::test::QueueMessageBoxAnswer(host::IDNO);
  // With "*" in place of a file name the second box asks a different question. Answering No asks
  // for the end of the run and returns 0, so the caller must not go on.
  EXPECT_EQ(kaSystem::CheckColorDepth("*", 16 + 16), 0);
  calls = host::test::TakeMessageBoxCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].textSjis, Sjis("フルスクリーンに設定し直しますか？\r\n"));
  EXPECT_EQ(requests_.ended, 1);
}

TEST_F(SystemServices, ValueFilesStayInsideTheirFolder) {
  const std::string exeFolder = host::ExeFolder();
  std::string trimmed = exeFolder.substr(0, exeFolder.size() - 1);
  std::string own = trimmed.substr(trimmed.rfind('/') + 1);
  TempFolder save;
  std::filesystem::create_directory(save / own);
  kaSystem::saveFolderBase = save.path();

  kaSystem::WriteValueFile("score.txt", -42);
  EXPECT_EQ(kaSystem::ReadValueFile("score.txt"), -42);
  EXPECT_EQ(kaSystem::ReadValueFile2("Score.TXT"), -42);
  EXPECT_EQ(kaSystem::ReadValueFile("none.txt"), 0);

  // The names climb out by "..", start at the root, name a drive, or climb out after first going
  // down. Each write must be dropped, and a read of the same name gives 0, just as for a missing
  // file.
  for (const char* name : {"..\\escape.txt", "/tmp/escape.txt", "C:\\escape.txt", "a\\..\\..\\escape.txt"}) {
    kaSystem::WriteValueFile(name, 5);
    EXPECT_EQ(kaSystem::ReadValueFile(name), 0) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(save / "escape.txt"));

  // A linked folder inside that leads out of it receives nothing.
  TempFolder outside;
  std::filesystem::create_directory_symlink(outside.path(), save / (own + "/out"));
  kaSystem::WriteValueFile("out\\score.txt", 7);
  EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
}

TEST_F(SystemServices, ValueFileKilledMidWriteHoldsTheOldOrTheNewNumber) {
  const std::string exeFolder = host::ExeFolder();
  std::string trimmed = exeFolder.substr(0, exeFolder.size() - 1);
  std::string own = trimmed.substr(trimmed.rfind('/') + 1);
  TempFolder save;
  std::filesystem::create_directory(save / own);
  kaSystem::saveFolderBase = save.path();
  // The two texts differ in length on purpose. Writing "89" in place over "-1234567" and stopping
  // there would leave "89234567", which is neither expected text and would count as torn.
  const int32_t values[2] = {-1234567, 89};
  const std::string expect[2] = {"-1234567", "89"};
  // The file must already hold one of the two expected texts before the first kill, or a kill
  // ahead of any write would find no file.
  kaSystem::WriteValueFile("score.txt", values[0]);
  const auto report = velktest::KillDuringWrite(save / own + "/score.txt", expect,
                                                [&](int k) { kaSystem::WriteValueFile("score.txt", values[k]); }, 30, 3000);
  EXPECT_EQ(report.torn, 0) << report.lastTorn;
}

TEST_F(SystemServices, SwitchesAndCounters) {
  kaSystem::lastKey = 65;
  kaSystem::SetKeyCapture(1);
  EXPECT_EQ(kaSystem::keyCapture, 1);
  EXPECT_EQ(kaSystem::lastKey, 65);
  kaSystem::SetKeyCapture(0);
  // Switching capture off clears the last key, while switching it on keeps it, so a key caught
  // during capture has to be read before the switch.
  EXPECT_EQ(kaSystem::keyCapture, 0);
  EXPECT_EQ(kaSystem::lastKey, 0);

  kaSystem::WatchMessage(0x400);
  kaSystem::CountMessage(0x400);
  kaSystem::CountMessage(0x401);
  kaSystem::CountMessage(0x400);
  EXPECT_EQ(kaSystem::WatchedMessageCount(), 2);
  // 0x401 was sent once above while another message was watched. Watching it now starts at 0, as
  // only the watched message is counted and the count begins anew with each WatchMessage.
  kaSystem::WatchMessage(0x401);
  EXPECT_EQ(kaSystem::WatchedMessageCount(), 0);

  EXPECT_EQ(kaSystem::GetOSVersion(), -1);
  EXPECT_STREQ(kaSystem::GetStartupCommandLine(), "");
  int32_t hour = -1, minute = -1, second = -1, year = 0, month = 0, day = 0;
  std::string weekday;
  kaSystem::GetTime(&hour, &minute, &second);
  kaSystem::GetDate(&year, &month, &day, &weekday);
  EXPECT_TRUE(hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second <= 60);
  EXPECT_TRUE(year >= 2000 && month >= 1 && month <= 12 && day >= 1 && day <= 31);
  const std::string days = Sjis("日月火水木金土");
  // The weekday is a single double-byte character, so its size is 2 bytes and it must occur in the
  // list of the seven day characters.
  EXPECT_EQ(weekday.size(), 2u);
  EXPECT_NE(days.find(weekday), std::string::npos);
  EXPECT_GT(kaSystem::GetFreeMemory(), 0u);
  EXPECT_GT(kaSystem::GetFreeDisk('C'), 0u);
}

TEST(KeyState, FromTheCurrentInputRecord) {
  int32_t state = 0;
  // The call returns the time passed in and updates the state from its previous value, so the same
  // variable is carried through the steps: pressed, held, released, up. A record about another key
  // turns pressed into held.
  EXPECT_FLOAT_EQ(kaSystem::KeyStateFromInput(30, 1, 0.5f, 30, &state), 0.5f);
  EXPECT_EQ(state, kaSystem::kKeyPressed);
  kaSystem::KeyStateFromInput(31, 1, 0.0f, 30, &state);  // another key
  EXPECT_EQ(state, kaSystem::kKeyHeld);
  kaSystem::KeyStateFromInput(30, 0, 0.0f, 30, &state);
  EXPECT_EQ(state, kaSystem::kKeyReleased);
  kaSystem::KeyStateFromInput(0xFFFF, 0, 0.0f, 30, &state);  // the empty record
  EXPECT_EQ(state, kaSystem::kKeyUp);

  struct Axis {
    int32_t value, expected;
  };
  // Axis records store a distance instead of a key state. Small movements pass unchanged and
  // larger ones are doubled: 4 stays 4, 5 becomes 10 and -7 becomes -14, alike in both directions.
  for (Axis a : {Axis{4, 4}, Axis{5, 10}, Axis{-4, -4}, Axis{-7, -14}, Axis{0, 0}}) {
    int32_t s = 0;
    kaSystem::KeyStateFromInput(4100, a.value, 0.0f, 4100, &s);
    EXPECT_EQ(s, a.expected) << a.value;
  }
}

// A test controller as WinMM-style joystick 2: three attached, positions
// set through the input layer as a real stick's would be.
struct StickAt2 {
  int test = -1;
  StickAt2() {
    host::test::DetachJoysticks();
    // Joystick number 2 exists only after two others, so three are attached. The handle is
    // overwritten on each pass and ends up naming the last one.
    for (int i = 0; i < 3; ++i) test = host::test::AttachJoystick("pad", 2, 4, 0);
  }
  ~StickAt2() { host::test::DetachJoysticks(); }
  bool Ready() const { return host::EnumJoysticks().size() == 3; }  // no system ones here
  // Takes positions in the range 0 to 65535 and shifts them to the signed range of the input
  // layer: 0 becomes -32768, 32768 becomes 0 and 65535 becomes 32767.
  void Move(uint32_t x, uint32_t y) const {
    host::test::InjectJoystickAxis(test, 0, int32_t(x) - 32768);
    host::test::InjectJoystickAxis(test, 1, int32_t(y) - 32768);
  }
  // Bit b stands for button b, and buttons whose bit is 0 are released. Buttons(2) therefore holds
  // button 1 alone.
  void Buttons(uint32_t bits) const {
    for (int b = 0; b < 4; ++b) host::test::InjectJoystickButton(test, b, bits >> b & 1u);
  }
};

TEST_F(SystemServices, WinmmJoysticks) {
  StickAt2 joy;
  if (!joy.Ready()) GTEST_SKIP() << "a system game controller is attached";
  kaSystem::test::ResetWinmmJoysticks();
  // Calibration takes the current position as the rest position, so the stick has to be centred
  // before the call.
  joy.Move(32768, 32768);
  kaSystem::CalibrateJoystick(2);

  struct Dir {
    uint32_t x, y;
    int32_t keypad;
  };
  // Directions are the digits of a numeric keypad with 5 in the middle. Around a rest of 32768 a
  // direction starts below 16384 or above 49152, so the last entry, 20000 and 45000, still counts
  // as the middle.
  const Dir dirs[] = {{32768, 32768, 5}, {0, 32768, 4}, {65535, 32768, 6}, {32768, 0, 8},
                      {32768, 65535, 2}, {0, 0, 7},     {65535, 65535, 3}, {20000, 45000, 5}};
  for (const Dir& d : dirs) {
    joy.Move(d.x, d.y);
    EXPECT_EQ(kaSystem::ReadJoystickKeypad(2), d.keypad) << d.x << "," << d.y;
  }

  // Edges: pressed, held, released, up; nothing while key capture is on.
  int32_t edges[4];
  const uint32_t presses[] = {1, 1, 0, 0};
  const int32_t expected[] = {1, 3, 2, 0};
  for (int i = 0; i < 4; ++i) {
    joy.Buttons(presses[i]);
    kaSystem::ReadJoystickButtonEdges(2, edges);
    EXPECT_EQ(edges[0], expected[i]) << i;
  }
  kaSystem::SetKeyCapture(1);
  joy.Buttons(1);
  kaSystem::ReadJoystickButtonEdges(2, edges);
  EXPECT_EQ(edges[0], 0);
  kaSystem::SetKeyCapture(0);

  // Ramps grow with the frame delta up to 100 and drop when released.
  kaSystem::SetJoystickRate(2, 200.0f);
  kaSystem::frameDelta = 0.25f;
  float ramps[4];
  joy.Buttons(2);
  kaSystem::ReadJoystickButtonRamps(2, ramps);
  // One read adds rate x delta, 200 x 0.25 = 50. The second read reaches 100 and the third stays
  // there because of the limit.
  EXPECT_FLOAT_EQ(ramps[1], 50.0f);
  kaSystem::ReadJoystickButtonRamps(2, ramps);
  kaSystem::ReadJoystickButtonRamps(2, ramps);
  EXPECT_FLOAT_EQ(ramps[1], 100.0f);
  joy.Buttons(0);
  kaSystem::ReadJoystickButtonRamps(2, ramps);
  EXPECT_FLOAT_EQ(ramps[1], 0.0f);

  float ax = 0, ay = 0;
  joy.Move(65535, 32768);
  kaSystem::ReadJoystickAnalog(2, &ax, &ay);
  EXPECT_FLOAT_EQ(ax, 50.0f);
  EXPECT_FLOAT_EQ(ay, 0.0f);
  joy.Move(32768, 32768);
  kaSystem::ReadJoystickAnalog(2, &ax, &ay);
  EXPECT_FLOAT_EQ(ax, 0.0f);

  // A joystick that cannot be read gives 0 everywhere.
  host::test::DetachJoysticks();
  // The 9s make sure the zeros are really written when the joystick is gone, and not just left
  // over from before.
  int32_t buttons[4] = {9, 9, 9, 9};
  kaSystem::ReadJoystickButtons(2, buttons);
  EXPECT_EQ(std::count(buttons, buttons + 4, 0), 4);
  EXPECT_EQ(kaSystem::ReadJoystickKeypad(2), 0);
  int32_t dx = 9, dy = 9;
  kaSystem::ReadJoystickAxes(7, &dx, &dy);  // no such joystick
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 0);
  kaSystem::SetJoystickRate(2, 100.0f);
}

TEST_F(SystemServices, StartUpReadsEveryJoysticksRestPositionAndClearsItsRecord) {
  StickAt2 joy;
  if (!joy.Ready()) GTEST_SKIP() << "a system game controller is attached";
  kaSystem::test::ResetWinmmJoysticks();
  joy.Buttons(1);
  int32_t edges[4];
  kaSystem::ReadJoystickButtonEdges(2, edges);  // remembers button 0 as down
  joy.Move(40000, 20000);  // this stick rests off the middle
  kaSystem::InitJoysticks();
  EXPECT_EQ(kaSystem::ReadJoystickKeypad(2), 5);
  // Thresholds follow each axis's own rest value: 1.5 x 40000 = 60000, so 65535 is right, and
  // 20000 / 2 = 10000, so 9000 is up. At the rest position itself neither is passed, which gives
  // 5.
  joy.Move(65535, 20000);  // above one and a half times 40000
  EXPECT_EQ(kaSystem::ReadJoystickKeypad(2), 6);
  joy.Move(40000, 9000);   // below half of 20000
  EXPECT_EQ(kaSystem::ReadJoystickKeypad(2), 8);
  kaSystem::ReadJoystickButtonEdges(2, edges);
  EXPECT_EQ(edges[0], 1) << "the record was cleared, so the held button is new";
  // Joysticks 0 and 1 are the other attached pads, at the centre; 3 is missing.
  EXPECT_EQ(kaSystem::ReadJoystickKeypad(0), 5);
  EXPECT_EQ(kaSystem::ReadJoystickKeypad(3), 0);
}

}  // namespace
