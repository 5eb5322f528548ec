// The main loop: ticks while active or under "-nostop", waits otherwise,
// and ends on WM_QUIT.
#include <gtest/gtest.h>

#include "host/core/clock.h"
#include "host/window/window.h"
#include "runcore_helpers.h"
#include "runtime/core/main_loop.h"

using namespace runcore;

namespace {

int frames = 0;
int quitAfter = 3;
void CountFrame() {
  if (++frames == quitAfter) host::PostQuitMessage(7);
}

class MainLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRuntime();
    frames = 0;
    Motion.stepFrame = &CountFrame;
    // Past the first two ticks.
    InitDone = 1;
    host::test::UseVirtualClock(0xFFFFFFF0u);
  }
  void TearDown() override {
    host::test::UseRealClock();
    WindowActive = 1;
    WindowVisible = 1;
    ResetRuntime();
  }
};

TEST_F(MainLoopTest, NoStopKeepsTicksGoingWhileInactive) {
  WindowActive = 0;
  NoStop = 1;
  TickState = 2;  // RunMainLoop starts at 1: the second tick moves on to frames
  EXPECT_EQ(RunMainLoop(), 7);
  EXPECT_EQ(frames, quitAfter);
  EXPECT_EQ(TickState, 2);
}

TEST_F(MainLoopTest, InactiveWindowWaitsForMessagesWithoutTicking) {
  WindowActive = 0;
  NoStop = 0;
  host::PostQuitMessage(3);
  EXPECT_EQ(RunMainLoop(), 3);
  EXPECT_EQ(frames, 0);
  EXPECT_EQ(TickState, 1);
}

}  // namespace
