#include <gtest/gtest.h>

#include "host/core/clock.h"
#include "host/core/desktop.h"
#include "host/video/display.h"

namespace {

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::test::ResetDisplay();
    host::test::SetDesktopMode({1920, 1200, 32});
  }
  void TearDown() override {
    host::test::ResetDisplay();
    host::test::ClearDesktopMode();
    host::test::UseRealClock();
  }
};

}  // namespace

TEST_F(DisplayTest, RefusedModesFailAndAreRecorded) {
  host::Display& d = host::Display::Get();
  ASSERT_EQ(d.Open(nullptr, 320, 240), host::DD_OK);
  EXPECT_EQ(d.SetDisplayMode(640, 480, 16, 60), host::DDERR_NOEXCLUSIVEMODE);  // not full screen
  ASSERT_EQ(d.SetCooperativeLevel(true), host::DD_OK);
  host::test::RefuseDisplayMode(640, 480, 16);
  EXPECT_EQ(d.SetDisplayMode(640, 480, 16, 60), host::DDERR_INVALIDMODE);
  EXPECT_EQ(d.SetDisplayMode(640, 480, 24, 60), host::DDERR_INVALIDMODE);
  EXPECT_EQ(d.SetDisplayMode(640, 480, 32, 60), host::DD_OK);
  EXPECT_EQ(d.CurrentMode().bitCount, 32);
  const auto& tries = host::test::DisplayModeAttempts();
  ASSERT_EQ(tries.size(), 4u);
  EXPECT_EQ(tries[1].bitCount, 16);
  EXPECT_EQ(tries[3].bitCount, 32);
  ASSERT_EQ(d.CreatePrimary(), host::DD_OK);
  EXPECT_EQ(d.Primary()->Width(), 640);
  EXPECT_EQ(d.Primary()->Format(), host::PixelFormat::X8R8G8B8);
}

TEST_F(DisplayTest, PresentStretchesSourceIntoDisplayRectAndCaptures) {
  host::Display& d = host::Display::Get();
  ASSERT_EQ(d.Open(nullptr, 4, 2), host::DD_OK);
  ASSERT_EQ(d.CreatePrimary(), host::DD_OK);
  host::Surface back(2, 1, host::PixelFormat::X8R8G8B8, host::MemoryKind::System);
  back.PutRaw(0, 0, 0x112233);
  back.PutRaw(1, 0, 0x445566);
  const auto [ox, oy] = d.ClientOrigin();
  // Presenting copies nothing aside until a test asks for it.
  ASSERT_EQ(d.Present(back, {0, 0, 2, 1}, {ox, oy, ox + 4, oy + 2}), host::DD_OK);
  EXPECT_TRUE(host::test::CapturedFrame().empty());
  host::test::CaptureFrames(true);
  ASSERT_EQ(d.Present(back, {0, 0, 2, 1}, {ox, oy, ox + 4, oy + 2}), host::DD_OK);
  EXPECT_EQ(host::test::PresentCount(), 2);
  ASSERT_EQ(host::test::CapturedWidth(), 4);
  const auto& f = host::test::CapturedFrame();
  const uint32_t want[8] = {0x112233, 0x112233, 0x445566, 0x445566,
                            0x112233, 0x112233, 0x445566, 0x445566};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(f[i], want[i]) << i;
  back.MarkLost();
  EXPECT_EQ(d.Present(back, {0, 0, 2, 1}, {ox, oy, ox + 4, oy + 2}), host::DDERR_SURFACELOST);
  EXPECT_EQ(host::test::PresentCount(), 2);
}

TEST_F(DisplayTest, PrefaultFrameLeavesTheFramesAsTheyWereAndPresentShowsThem) {
  host::Display& d = host::Display::Get();
  ASSERT_EQ(d.Open(nullptr, 64, 48), host::DD_OK);
  ASSERT_EQ(d.CreatePrimary(), host::DD_OK);
  host::Surface back(64, 48, host::PixelFormat::X8R8G8B8, host::MemoryKind::System);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) back.PutRaw(x, y, uint32_t(y * 64 + x));
  d.Primary()->PutRaw(3, 4, 0x123456);
  d.PrefaultFrame(back);
  EXPECT_EQ(d.Primary()->GetRaw(3, 4), 0x123456u);
  EXPECT_EQ(d.Primary()->GetRaw(4, 4), 0u);
  host::test::CaptureFrames(true);
  const auto [ox, oy] = d.ClientOrigin();
  ASSERT_EQ(d.Present(back, {0, 0, 64, 48}, {ox, oy, ox + 64, oy + 48}), host::DD_OK);
  const auto& f = host::test::CapturedFrame();
  ASSERT_EQ(f.size(), size_t(64 * 48));
  for (int i = 0; i < 64 * 48; ++i) ASSERT_EQ(f[size_t(i)], uint32_t(i)) << i;
}

TEST_F(DisplayTest, ScanLineAndVerticalBlankFollowTheClock) {
  host::test::UseVirtualClock(0xFFFFFF00u);
  host::Display& d = host::Display::Get();
  ASSERT_EQ(d.Open(nullptr, 4, 4), host::DD_OK);
  uint32_t line = 0;
  ASSERT_EQ(d.GetScanLine(&line), host::DD_OK);
  EXPECT_LT(line, 1200u + 45u);
  const uint32_t before = host::timeGetTime();
  ASSERT_EQ(d.WaitForVerticalBlank(), host::DD_OK);
  EXPECT_LE(host::timeGetTime() - before, 17u);
  host::test::SetScanLineFails(true);
  EXPECT_NE(d.GetScanLine(&line), host::DD_OK);
  host::test::SetVerticalBlankFails(true);
  EXPECT_NE(d.WaitForVerticalBlank(), host::DD_OK);
}
