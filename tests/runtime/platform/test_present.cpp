/*
 * Drives kaDraw::Present through its waiting modes with a clock, scan line and display that the
 * tests control. The fixture starts a 4 x 2 screen, resets the present state, empties the log and
 * notes the display's running count, so a test sees just its own frames. A test then chooses a
 * mode, through SetRefreshMode or by writing VsyncMode directly, presents, and checks results such
 * as the returned time, the copies made, the log and the mode left behind.
 */
#include <gtest/gtest.h>

#include "host/core/clock.h"
#include "screen_fixture.h"

using velk_test::ScreenFixture;

namespace {

class Present : public ScreenFixture {
 protected:
  void SetUp() override {
    ScreenFixture::SetUp();
    // The clock starts 256 ms before its 32 bits wrap to zero, so times taken in a test may run
    // across zero and need unsigned differences.
    host::test::UseVirtualClock(0xFFFFFF00u);
    ASSERT_EQ(Start(4, 2, 32), 1);
    // Starting the screen itself presents frames and writes to the log, so the reset and the base
    // of the count must come after Start.
    kaDraw::test::ResetPresent();
    ClearReport();
    presents_ = host::test::PresentCount();
  }
  void TearDown() override {
    host::test::UseRealClock();
    ScreenFixture::TearDown();
  }
  int Presents() const { return host::test::PresentCount() - presents_; }
  int presents_ = 0;
};

// A global, because DwmFlushEntry is a plain function pointer and SlowFlush cannot carry its own
// sleeping time.
uint32_t g_flushMs = 0;
int32_t SlowFlush() {
  host::Sleep(g_flushMs);
  return 0;
}
int32_t FailingFlush() { return host::E_FAIL; }

}  // namespace

TEST_F(Present, RefreshModeChangesAreLoggedOnce) {
  kaDraw::SetRefreshMode(1);
  kaDraw::SetRefreshMode(1);
  kaDraw::SetRefreshMode(0);
  EXPECT_EQ(Report(), "リフレッシュモード変更:1\nリフレッシュモード変更:0\n");
  EXPECT_EQ(kaDraw::FirstRefreshMode, 1);
  EXPECT_EQ(kaDraw::VsyncMode, 0);
}

TEST_F(Present, ImmediateModesCopyAtOnceAndReturnTheTime) {
  for (int mode : {0, 4, 99}) {
    kaDraw::VsyncMode = mode;
    const uint32_t before = host::timeGetTime();
    EXPECT_EQ(kaDraw::Present(), before) << mode;
  }
  EXPECT_EQ(Presents(), 3);
  // The back buffer's picture reaches the display.
  host::test::CaptureFrames(true);
  kaDraw::BackBuffer()->PutRaw(3, 1, 0xABCDEF);
  kaDraw::Present();
  EXPECT_EQ(host::test::CapturedFrame()[1 * 4 + 3], 0xABCDEFu);
}

TEST_F(Present, VerticalBlankModeSkipsTheCopyWhenTheWaitFails) {
  kaDraw::VsyncMode = 1;
  EXPECT_NE(kaDraw::Present(), 0u);
  EXPECT_EQ(Presents(), 1);
  host::test::SetVerticalBlankFails(true);
  EXPECT_EQ(kaDraw::Present(), 0u);
  EXPECT_EQ(Presents(), 1);
}

TEST_F(Present, DwmFlushModeFallsBackWhenSlowOrFailing) {
  // 20 ms still counts as fast enough and 21 ms does not; a slow, failing or null flush goes back
  // to the first mode set, here 1, and logs it.
  struct Case {
    int first;
    uint32_t flushMs;
    int32_t (*flush)();
    int wantMode;
    const char* wantLog;
  } cases[] = {
      {1, 20, SlowFlush, 3, "リフレッシュモード変更:1\nリフレッシュモード変更:3\n"},
      {1, 21, SlowFlush, 1, "リフレッシュモード変更:1\nリフレッシュモード変更:3\nリフレッシュモード変更:1\n"},
      {1, 0, FailingFlush, 1, "リフレッシュモード変更:1\nリフレッシュモード変更:3\nリフレッシュモード変更:1\n"},
      {1, 0, nullptr, 1, "リフレッシュモード変更:1\nリフレッシュモード変更:3\nリフレッシュモード変更:1\n"},
      // 3 first: it is its own fallback; a slow flush keeps it and logs nothing more.
      {3, 30, SlowFlush, 3, "リフレッシュモード変更:3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wantLog);
    kaDraw::test::ResetPresent();
    ClearReport();
    kaDraw::SetRefreshMode(c.first);
    kaDraw::SetRefreshMode(3);
    g_flushMs = c.flushMs;
    kaDraw::DwmFlushEntry = c.flush;
    const uint32_t before = host::timeGetTime();
    const uint32_t t = kaDraw::Present();
    EXPECT_EQ(kaDraw::VsyncMode, c.wantMode);
    EXPECT_EQ(Report(), c.wantLog);
    // Even the flush that costs the mode returns the time after it, so 21 ms gives before + 21;
    // without a successful flush the result is 0.
    if (c.flush == SlowFlush) {
      EXPECT_EQ(t, before + c.flushMs);
    }
    else EXPECT_EQ(t, 0u);
  }
}

TEST_F(Present, ScanLineModeCalibratesOnceAndCopiesTwice) {
  kaDraw::VsyncMode = 2;
  // First read, then ten wraps (a reading below the previous one) with the
  // last line before the tenth at 1000; then the wait: s0, a line at the limit.
  std::vector<uint32_t> lines{5};
  for (int w = 0; w < 10; ++w) {
    lines.push_back(500);
    lines.push_back(w == 9 ? 1000 : 1150);
    lines.push_back(3);
  }
  lines.push_back(10);    // s0 of the wait
  lines.push_back(1000);  // reaches the limit
  host::test::ScriptScanLines(lines);
  const uint32_t before = host::timeGetTime();
  kaDraw::Present();
  EXPECT_EQ(kaDraw::ScanLineLimit, 1000u);
  EXPECT_EQ(Presents(), 2);
  EXPECT_GE(host::timeGetTime() - before, 1000u);
  // Later presents do not calibrate again.
  host::test::ScriptScanLines({10, 999, 5});
  // 999 stays below the limit of 1000, and 5 then lies below the start at 10.
  kaDraw::Present();
  EXPECT_EQ(Presents(), 3);
}

TEST_F(Present, ScanLineModeEndsWhenTheLineCannotBeRead) {
  kaDraw::VsyncMode = 2;
  host::test::SetScanLineFails(true);
  kaDraw::Present();
  kaDraw::Present();
  EXPECT_EQ(Presents(), 3);  // the calibration copy and two frames
  EXPECT_EQ(kaDraw::ScanLineLimit, 1200u);
}

TEST_F(Present, SurfaceLossRestoresAndLosesTheFrame) {
  kaDraw::VsyncMode = 0;
  host::test::LoseAllSurfaces();
  kaDraw::Present();
  EXPECT_EQ(Presents(), 0);
  EXPECT_FALSE(kaDraw::BackBuffer()->IsLost());
  // The first call goes into restoring the surfaces, so the frame appears with the second.
  kaDraw::Present();
  EXPECT_EQ(Presents(), 1);
}
