/*
 * Drives keyboard, mouse and controller input from injected device events to the records the game
 * reads. Init sets up the devices, OnActivate acquires or releases them, PollInput gathers a
 * tick's events into InputQueue, and NextInputEvent hands them out one by one through
 * CurrentInput. The state is global and shared with the screen code, so the fixture sets it before
 * a test and puts it back afterwards. A virtual clock and a temporary working folder keep event
 * ages and the log apart from the real machine.
 */
#include "runtime/platform/input.h"

#include <SDL_scancode.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "host/core/clock.h"
#include "host/core/desktop.h"
#include "host/video/display.h"
#include "host/window/window.h"
#include "runtime/platform/screen.h"
#include "runtime/platform/system.h"
#include "runtime/state/runtime_globals.h"
#include "tests/support/fixtures.h"

namespace fs = std::filesystem;
namespace t = host::test;
using namespace kaSystem;

namespace {

// The runtime's state that input reads and writes.
int32_t& gWindowActive = ::WindowActive;
uint32_t& gTickTime = ::TickTime;
int32_t& gOriginX = ::ClientOriginX;
int32_t& gOriginY = ::ClientOriginY;
// The runtime keeps the opposite flag, so windowed means FullScreenActive is 0.
void SetWindowed(bool windowed) { ::FullScreenActive = windowed ? 0 : 1; }

class InputTest : public ::testing::Test {
 protected:
  // Starts from an active full-screen window of 640×480 with the mouse at the origin. The folder
  // is checked before it becomes the working directory, since the log is opened by a relative
  // name.
  void SetUp() override {
    folder_.emplace();
    ASSERT_TRUE(fs::is_directory(folder_->path())) << folder_->path();
    cwd_.emplace(folder_->path());
    gWindowActive = 1;
    gTickTime = 1000;
    SetWindowed(false);
    gOriginX = gOriginY = 0;
    kaDraw::State.screenWidth = 640;
    kaDraw::State.screenHeight = 480;
    host::SetInputForeground(true);
    // The clock stands 100 ms before the tick time set above, so event times lie in the tick's
    // past.
    host::test::UseVirtualClock(900);
    mouseX = mouseY = 0;
    cursorMoved = 0;
  }
  // Release runs after tests that never called Init or have already released, so it has to accept
  // having no devices. The working directory is left before its folder is removed.
  void TearDown() override {
    Release();
    t::DetachJoysticks();
    host::test::UseRealClock();
    ::FullScreenActive = 0;
    gWindowActive = 1;
    gTickTime = 0;
    gOriginX = gOriginY = 0;
    kaDraw::State = kaDraw::ScreenState{};
    cwd_.reset();
    folder_.reset();
  }

  void StartAndActivate() {
    // A failed ASSERT returns from this helper alone; the calling test goes on.
    ASSERT_EQ(Init(), 1);
    OnActivate(1);
  }

  // Drains the queue reader into (class, joystick, code, value) tuples.
  static std::vector<std::array<int32_t, 4>> ReadQueue() {
    // Reads until NextInputEvent returns 0, which uses up the tick's records. Ages are left out,
    // so tests can compare whole lists.
    std::vector<std::array<int32_t, 4>> out;
    while (NextInputEvent())
      out.push_back({CurrentInput.cls, CurrentInput.joystick, CurrentInput.code, CurrentInput.value});
    return out;
  }

  // Returns the log's raw Shift-JIS bytes, which is why the searches below spell Japanese words as
  // escapes.
  static std::string Report() {
    std::ifstream f("REPORT.TXT", std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }

  // Members, so the log's folder is left and removed even when SetUp or TearDown stops early.
  std::optional<velktest::TempDir> folder_;
  // Declared after the folder and so destroyed before it: the process leaves the directory before
  // it is deleted.
  std::optional<velktest::ScopedChdir> cwd_;
};

TEST_F(InputTest, InitLogsDevicesAndSetsTheMask) {
  t::AttachJoystick("Pad", 6, 12, 1, true);
  ASSERT_EQ(Init(), 1);
  // Keyboard and mouse give 3, and an attached controller adds 8.
  EXPECT_EQ(InputDeviceMask, 11);
  EXPECT_EQ(SystemKeyMode, 1);
  EXPECT_EQ(joystickCount, 1);
  EXPECT_EQ(waitSlots[1], kWaitNotArmed);
  EXPECT_EQ(cursorConfined, 1);  // full screen confines the cursor
  EXPECT_EQ(cursorClipRect.right, 640);
  std::string r = Report();
  EXPECT_NE(r.find("\x83L\x81[\x83{\x81[\x83h = "), std::string::npos);  // keyboard
  // The literal is split before the E because a hex escape takes in every hex digit that follows:
  // without the split, \x83E would be read as one number.
  EXPECT_NE(r.find("\x83}\x83""E\x83X = 3 \x8E\xB2 / 4 \x83{\x83^\x83\x93\r\n"), std::string::npos);
  EXPECT_NE(r.find("No.1 / Pad / 6 \x8E\xB2 / 12 \x83{\x83^\x83\x93 / 1 POV / \x83t\x83H"),
            std::string::npos);
  EXPECT_EQ(r.substr(r.size() - 4), "\r\n\r\n");
}

TEST_F(InputTest, WithoutJoysticksTheMaskIsThree) {
  ASSERT_EQ(Init(), 1);
  EXPECT_EQ(InputDeviceMask, 3);
}

TEST_F(InputTest, SeventeenthControllerIsNotKept) {
  for (int i = 0; i < 17; ++i) t::AttachJoystick("Pad" + std::to_string(i), 2, 4, 0);
  ASSERT_EQ(Init(), 1);
  // Sixteen is the limit: the last one kept is Pad15 at index 15, and the one after it does not
  // reach the log either.
  EXPECT_EQ(joystickCount, 16);
  EXPECT_EQ(JoystickDevices[15]->ProductName(), "Pad15");
  EXPECT_EQ(Report().find("No.17"), std::string::npos);
}

TEST_F(InputTest, ControllerWithoutSticksIsSkippedSilently) {
  t::AttachJoystick("NoAxes", 0, 4, 0);  // no X and Y: cannot take a dead zone
  t::AttachJoystick("Good", 2, 4, 0);
  ASSERT_EQ(Init(), 1);
  // The skipped controller leaves no gap, so the good one moves up to index 0.
  ASSERT_EQ(joystickCount, 1);
  EXPECT_EQ(JoystickDevices[0]->ProductName(), "Good");
  EXPECT_EQ(Report().find("NoAxes"), std::string::npos);
}

// Without the focus a tick still yields one record, with class 0 and code 0xFFFF, so a loop that
// reads until 0 runs its body once. The key injected before the focus was lost does not appear.
TEST_F(InputTest, InactiveWindowGivesOneEmptyRecordThenTheEnd) {
  StartAndActivate();
  t::InjectKey(0x1E, true);
  gWindowActive = 0;
  PollInput();
  EXPECT_EQ(inputCount, 0);
  ASSERT_EQ(NextInputEvent(), 1);
  EXPECT_EQ(CurrentInput.cls, 0);
  EXPECT_EQ(CurrentInput.code, 0xFFFF);
  EXPECT_EQ(CurrentInput.value, 0);
  EXPECT_EQ(NextInputEvent(), 0);
  // The next tick starts over.
  PollInput();
  EXPECT_EQ(NextInputEvent(), 1);
  EXPECT_EQ(NextInputEvent(), 0);
}

// Records come device by device, keyboard, mouse, then controllers, whatever the order of the
// events; within a device the order is kept. The first controller has index 0 when injected but
// number 1 in the records.
TEST_F(InputTest, QueueOrderCodesAndDecoding) {
  t::AttachJoystick("Pad", 4, 12, 1);
  StartAndActivate();
  t::InjectJoystickButton(0, 0, true);
  t::InjectKey(0x39, true);
  t::InjectMouseButton(1, true);
  t::InjectJoystickAxis(0, 0, 32767);
  // The full deflection 32767 is reported as 1000. 10000 is about 305 on that scale, below half,
  // so the axis reports 0; 12000 is still centre and adds no record. The hat's right is 9000, in
  // hundredths of a degree.
  t::InjectJoystickAxis(0, 0, 10000);  // back inside half the range: centre
  t::InjectJoystickAxis(0, 0, 12000);  // still inside: nothing
  t::InjectJoystickHat(0, 0, 2);       // right
  t::InjectKey(0x39, false);
  PollInput();
  std::vector<std::array<int32_t, 4>> want = {
      {1, 0, 0x39, 1}, {1, 0, 0x39, 0},       // keyboard first
      {2, 0, 269, 1},                          // mouse button 1
      {3, 1, 560, 1}, {3, 1, 8192, 1000}, {3, 1, 8192, 0}, {3, 1, 8224, 9000},
  };
  EXPECT_EQ(ReadQueue(), want);
  // The controller number is also kept by queue position: record 3 is the first from a controller.
  EXPECT_EQ(inputJoystick[3], 1);
}

TEST_F(InputTest, AgeIsMeasuredAgainstTickTimeAcrossTheWrap) {
  host::test::UseVirtualClock(0xFFFFFF00u);
  StartAndActivate();
  t::InjectKey(0x01, true);
  // Unsigned subtraction carries over the wrap: 0x100 - 0xFFFFFF00 = 0x200, which is 512 ms or
  // 0.512 s.
  gTickTime = 0x00000100u;  // 512 ms later, past the wrap
  PollInput();
  ASSERT_EQ(NextInputEvent(), 1);
  EXPECT_FLOAT_EQ(CurrentInput.age, 0.512f);
}

TEST_F(InputTest, FullScreenMouseDoublesLargeMovesAndStaysInTheClip) {
  StartAndActivate();  // full screen: confined to 640 x 480
  mouseX = 100;
  mouseY = 100;
  t::InjectMouseMotion(3, 0);
  PollInput();
  EXPECT_EQ(mouseX, 103);
  t::InjectMouseMotion(7, -4);
  PollInput();
  // The doubling works per axis: 7 counts as 14 and takes x from 103 to 117, while -4 on y counts
  // once.
  EXPECT_EQ(mouseX, 117);
  EXPECT_EQ(mouseY, 96);
  auto q = ReadQueue();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0][2], 4096);
  EXPECT_EQ(q[0][3], 117);  // the record carries the new position
  EXPECT_EQ(q[1][2], 4100);
  t::InjectMouseMotion(5000, -5000);
  PollInput();
  // The right edge of the clip is exclusive, so the largest x is 639.
  EXPECT_EQ(mouseX, 639);
  EXPECT_EQ(mouseY, 0);
  t::InjectMouseWheel(1);  // the wheel moves Y in full screen
  PollInput();
  // A wheel notch is 120 units, which is a large move and counts double: y goes from 0 to 240.
  EXPECT_EQ(mouseY, 240);
}

// Full screen shows the 320 x 240 mode five times as large on a 1920 x 1200
// desktop, from x 160 between black bars: the clip, the cursor placed by
// the game, the cursor read back and the mouse's motion all go through that
// scale and offset.
TEST_F(InputTest, FullScreenShownScaledMapsClipPlacementAndMotion) {
  host::test::SetDesktopMode({1920, 1200, 32});
  host::Display& display = host::Display::Get();
  ASSERT_EQ(display.Open(nullptr, 320, 240), host::DD_OK);
  ASSERT_EQ(display.SetCooperativeLevel(true), host::DD_OK);
  ASSERT_EQ(display.SetDisplayMode(320, 240, 32, 60), host::DD_OK);
  ASSERT_EQ(display.CreatePrimary(), host::DD_OK);
  // The scale is 1200 / 240 = 5, the picture is 1600 wide, and (1920 - 1600) / 2 = 160 is left on
  // either side.
  ASSERT_EQ(display.Fit().left, 160);
  ASSERT_EQ(display.Fit().width, 1600);
  kaDraw::State.screenWidth = 320;
  kaDraw::State.screenHeight = 240;
  StartAndActivate();

  host::WindowRect clip;
  ASSERT_TRUE(host::CursorClipped(&clip));
  EXPECT_EQ(clip.left, 160);
  EXPECT_EQ(clip.top, 0);
  EXPECT_EQ(clip.right, 1760);
  EXPECT_EQ(clip.bottom, 1200);
  EXPECT_EQ(cursorClipRect.right, 320);  // the game's own clip stays in its pixels
  EXPECT_EQ(cursorClipRect.bottom, 240);

  struct Point {
    // Desktop x is 160 + 5 * x and y is 5 * y, so the last pixel (319, 239) lands on (1755, 1195).
    int32_t x, y, desktopX, desktopY;
  } points[] = {{160, 120, 960, 600}, {0, 0, 160, 0}, {319, 239, 1755, 1195}, {1, 1, 165, 5}};
  for (const Point& p : points) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    SetCursorToClient(p.x, p.y);
    int32_t cx = 0, cy = 0;
    host::GetCursorPos(&cx, &cy);
    EXPECT_EQ(cx, p.desktopX);
    EXPECT_EQ(cy, p.desktopY);
    // Puts the mouse at a place outside the points, so the checks prove that ReadCursor wrote the
    // position.
    mouseX = mouseY = -1;
    ReadCursor(1);
    EXPECT_EQ(mouseX, p.x);
    EXPECT_EQ(mouseY, p.y);
    PollInput();
    const std::vector<std::array<int32_t, 4>> want = {{2, 0, 4096, p.x}, {2, 0, 4100, p.y}};
    EXPECT_EQ(ReadQueue(), want);
  }
  // The cursor pushed into a bar stays on the picture's edge.
  host::SetCursorPos(20, 600);
  ReadCursor(0);
  EXPECT_EQ(mouseX, 0);

  // Motion in desktop pixels counts in the mode's, with what is left over
  // kept for the next move; large moves still count double first.
  mouseX = 100;
  mouseY = 100;
  t::InjectMouseMotion(3, 0);
  PollInput();
  // Three desktop pixels are less than one pixel of the mode: the mouse stays, and 3 is carried
  // over.
  EXPECT_EQ(mouseX, 100);
  t::InjectMouseMotion(3, -3);
  PollInput();
  EXPECT_EQ(mouseX, 101);
  // On x, 3 + 3 = 6 gives one step with 1 left over. On y, -3 is rounded down to a whole step of
  // -1, which leaves 2.
  EXPECT_EQ(mouseY, 99);
  t::InjectMouseMotion(-20, 0);  // doubled: 40 desktop pixels
  PollInput();
  // With the 1 left over, x has -40 + 1 = -39 to move, rounded down to -8 steps: 101 - 8 = 93.
  EXPECT_EQ(mouseX, 93);
  // TearDown does not touch the display or the desktop mode, so they are put back here for the
  // tests that follow.
  host::test::ResetDisplay();
  host::test::ClearDesktopMode();
}

TEST_F(InputTest, WindowedMouseRecordsCarryTheCursorPosition) {
  SetWindowed(true);
  gOriginX = 100;
  gOriginY = 50;
  StartAndActivate();
  host::SetCursorPos(300, 170);
  t::InjectMouseWheel(-1);
  t::InjectMouseMotion(9, 0);
  PollInput();
  auto q = ReadQueue();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0][2], 4104);
  EXPECT_EQ(q[0][3], 120);  // the cursor's Y in the client area, not the wheel's turn
  EXPECT_EQ(q[1][2], 4096);
  // In a window the record holds the cursor's place, 300 - 100 = 200, and the 9 units of motion
  // are not added.
  EXPECT_EQ(q[1][3], 200);
}

TEST_F(InputTest, CursorRecordsFollowAReadCursorAndNeedRoom) {
  SetWindowed(true);
  gOriginX = 10;
  gOriginY = 20;
  StartAndActivate();
  host::SetCursorPos(50, 70);
  // Asks for records as well: the next PollInput appends one for x and one for y, then clears
  // cursorMoved.
  ReadCursor(1);
  EXPECT_EQ(mouseX, 40);
  EXPECT_EQ(mouseY, 50);
  PollInput();
  auto q = ReadQueue();
  std::vector<std::array<int32_t, 4>> want = {{2, 0, 4096, 40}, {2, 0, 4100, 50}};
  EXPECT_EQ(q, want);
  EXPECT_EQ(cursorMoved, 0);

  // A full queue gets no cursor records.
  for (int i = 0; i < 300; ++i) t::InjectKey(0x10, i % 2 == 0);
  ReadCursor(1);
  PollInput();
  EXPECT_EQ(inputCount, 256);
  // The queue holds 256 records. The 300 key events fill it, and since keyboard codes stay below
  // 256 while the cursor's start at 4096, this shows that no cursor record pushed a key out.
  for (int i = 0; i < inputCount; ++i) EXPECT_LT(InputQueue[i].code, 256);
}

// Activation may be reported twice in a row, or a deactivation may come first, and the devices
// must still end up in the state last asked for.
TEST_F(InputTest, ActivationAcquiresAndReleases) {
  ASSERT_EQ(Init(), 1);
  OnActivate(0);
  OnActivate(1);
  OnActivate(1);
  EXPECT_EQ(gWindowActive, 1);
  EXPECT_TRUE(Keyboard->Acquired());
  EXPECT_TRUE(Mouse->Acquired());
  OnActivate(0);
  EXPECT_EQ(gWindowActive, 0);
  EXPECT_FALSE(Keyboard->Acquired());
}

TEST_F(InputTest, LostKeyboardIsAcquiredAgainWhileReading) {
  StartAndActivate();
  host::SetInputForeground(false);  // another program took the input
  host::SetInputForeground(true);
  // The first poll finds the keyboard lost and acquires it again. The key is injected after that,
  // so the next poll has exactly one event to deliver.
  PollInput();
  EXPECT_TRUE(Keyboard->Acquired());
  t::InjectKey(0x2C, true);
  PollInput();
  EXPECT_EQ(inputCount, 1);
}

TEST_F(InputTest, AssignButtonDrivesTheLogicalButtonsOfItsSet) {
  ResetInputAssignments();
  // A physical button's mask has one bit for each logical button it drives. After the reset,
  // button 2 drives logical button 2, hence 1 << 2 = 4.
  EXPECT_EQ(InputAssign[1][kAssignMasks + 2], 4);
  // One physical button may drive several logical ones: pressing it sets 0 and 5 in its own
  // record, and record 0 stays as it was.
  InputAssign[1][kAssignMasks + 2] = (1 << 0) | (1 << 5);
  AssignButton(1, 2, 1);
  for (int k = 0; k < kAssignButtons; ++k)
    EXPECT_EQ(InputAssign[1][kAssignLogical + k], (k == 0 || k == 5) ? 1 : 0) << k;
  EXPECT_EQ(InputAssign[0][kAssignLogical + 0], 0);
  AssignButton(1, 2, 0);
  EXPECT_EQ(InputAssign[1][kAssignLogical + 5], 0);
  // Out-of-range records and buttons change nothing.
  AssignButton(7, 0, 1);
  AssignButton(-1, 0, 1);
  AssignButton(1, 12, 1);
  InputAssign[1][0] = 500;
  InputAssign[1][kAssignLogical + 3] = 1;
  ClearInputAssignments();
  EXPECT_EQ(InputAssign[1][0], 0);
  EXPECT_EQ(InputAssign[1][kAssignLogical + 3], 0);
  // Clearing drops the momentary state but keeps the player's button layout.
  EXPECT_EQ(InputAssign[1][kAssignMasks + 2], (1 << 0) | (1 << 5));
}

TEST_F(InputTest, PlacingTheCursorMovesTheMouseOnlyWhileItIsEnabled) {
  StartAndActivate();
  SetWindowed(true);
  gOriginX = 100;
  gOriginY = 50;
  kaSystem::SetInputDeviceMask(kMaskKeyboard);
  EXPECT_EQ(InputDeviceMask, kMaskKeyboard);
  kaSystem::SetCursorToClient(33, 44);
  int32_t cx = 0, cy = 0;
  host::GetCursorPos(&cx, &cy);
  // The system cursor moves even with the mouse masked off, to 100 + 33 = 133. The game's own
  // mouse position follows only once the mouse bit is set.
  EXPECT_EQ(cx, 133);
  EXPECT_EQ(cy, 94);
  EXPECT_EQ(mouseX, 0);
  EXPECT_EQ(cursorMoved, 0);
  kaSystem::SetInputDeviceMask(kMaskKeyboard | kMaskMouse);
  kaSystem::SetCursorToClient(33, 44);
  EXPECT_EQ(mouseX, 33);
  EXPECT_EQ(mouseY, 44);
  EXPECT_EQ(cursorMoved, 1);
}

TEST_F(InputTest, KeyEdgesAndKeyCapture) {
  host::test::ResetMessageState();
  host::WindowDesc d;
  host::Window* w = host::CreateAppWindow(d);
  ASSERT_NE(w, nullptr);
  // Pushed keys arrive as window messages, so the queue must be emptied before the key state is
  // asked for.
  auto pump = [] {
    host::Msg m;
    while (host::PeekMessage(&m, true)) host::DispatchMessage(m);
  };
  int32_t state = 0;
  std::vector<int32_t> edges;
  edges.push_back(GetKeyEdge(host::VK_SPACE, &state));
  host::test::PushKey(SDL_SCANCODE_SPACE, true);
  pump();
  edges.push_back(GetKeyEdge(host::VK_SPACE, &state));
  edges.push_back(GetKeyEdge(host::VK_SPACE, &state));
  host::test::PushKey(SDL_SCANCODE_SPACE, false);
  pump();
  edges.push_back(GetKeyEdge(host::VK_SPACE, &state));
  edges.push_back(GetKeyEdge(host::VK_SPACE, &state));
  // Bit 0 says the key is down now, bit 1 that it was down at the last call: 1 is the press, 3
  // held, 2 the release. The caller's state variable carries the memory between calls.
  EXPECT_EQ(edges, (std::vector<int32_t>{0, 1, 3, 2, 0}));

  host::test::PushKey(SDL_SCANCODE_SPACE, true);
  pump();
  // While a key capture runs, a key that is held down reads as up and the remembered state is
  // cleared as well.
  keyCapture = 1;
  EXPECT_EQ(GetKeyEdge(host::VK_SPACE, &state), 0);
  EXPECT_EQ(state, 0);
  // TearDown does not reset this flag, and later tests would see no key edges with it set.
  keyCapture = 0;
  host::DestroyWindow(w);
  pump();
  host::test::ResetMessageState();
}

TEST_F(InputTest, ReleaseDropsDevicesAndTheClip) {
  t::AttachJoystick("Pad", 2, 4, 0);
  StartAndActivate();
  Release();
  EXPECT_EQ(Keyboard, nullptr);
  EXPECT_EQ(JoystickDevices[0], nullptr);
  EXPECT_EQ(cursorConfined, 0);
  OnActivate(1);  // no devices: nothing to acquire, no crash
}

}  // namespace
