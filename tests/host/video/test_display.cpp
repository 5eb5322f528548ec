#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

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

// Presenting writes the window's own pixels in one pass: 16-bit pictures
// widened, full screen scaled between black bars (whatever the window held
// there before), each later frame over the same geometry too.
TEST_F(DisplayTest, PresentWritesTheWindowsPixelsScaledAndWidened) {
  struct Case {
    const char* name;
    int32_t desktopDepth;
    bool fullScreen;
    host::PixelFormat format;
    int32_t w, h;
  } cases[] = {
      {"window, 16-bit", 16, false, host::PixelFormat::R5G6B5, 24, 16},
      {"window, 32-bit", 32, false, host::PixelFormat::X8R8G8B8, 24, 16},
      {"full screen, 16-bit", 32, true, host::PixelFormat::R5G6B5, 40, 30},
      {"full screen, 32-bit", 32, true, host::PixelFormat::X8R8G8B8, 40, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::test::ResetDisplay();
    host::test::SetDesktopMode({1920, 1200, c.desktopDepth});
    SDL_Window* win = SDL_CreateWindow("t", 0, 0, c.w, c.h, SDL_WINDOW_HIDDEN);
    ASSERT_NE(win, nullptr);
    host::Display& d = host::Display::Get();
    ASSERT_EQ(d.Open(win, c.w, c.h), host::DD_OK);
    if (c.fullScreen) {
      ASSERT_EQ(d.SetCooperativeLevel(true), host::DD_OK);
      ASSERT_EQ(d.SetDisplayMode(c.w, c.h, host::BytesPerPixel(c.format) * 8, 60), host::DD_OK);
    }
    ASSERT_EQ(d.CreatePrimary(), host::DD_OK);
    SDL_Surface* ws = SDL_GetWindowSurface(win);
    ASSERT_NE(ws, nullptr);
    ASSERT_EQ(SDL_BYTESPERPIXEL(ws->format->format), 4);
    SDL_FillRect(ws, nullptr, 0x123456);  // what the bars must not keep
    host::Surface back(c.w, c.h, c.format, host::MemoryKind::System);
    const bool wide = host::BytesPerPixel(c.format) == 4;
    for (int frame = 0; frame < 2; ++frame) {
      // Channels whose widening shows: 5 and 6 bits, top and low bits set.
      for (int32_t y = 0; y < c.h; ++y)
        for (int32_t x = 0; x < c.w; ++x) {
          const uint32_t v = uint32_t(x * 7 + y * 131 + frame * 977);
          back.PutRaw(x, y, wide ? v * 0x010203u & 0xFFFFFF : v & 0xFFFF);
        }
      const auto [ox, oy] = d.ClientOrigin();
      ASSERT_EQ(d.Present(back, {0, 0, c.w, c.h}, {ox, oy, ox + c.w, oy + c.h}), host::DD_OK);
      ws = SDL_GetWindowSurface(win);
      const host::PictureFit fit = d.Fit();
      EXPECT_EQ(fit.width == ws->w && fit.height == ws->h, !c.fullScreen || (ws->w * c.h == ws->h * c.w));
      for (int32_t y = 0; y < ws->h; ++y)
        for (int32_t x = 0; x < ws->w; ++x) {
          int32_t px = x, py = y;
          fit.ToPicture(&px, &py);
          uint32_t want = 0;
          if (px >= 0 && px < c.w && py >= 0 && py < c.h) {
            const uint32_t v = back.GetRaw(px, py);
            if (wide) {
              want = v;
            } else {
              const uint32_t r = v >> 11 & 31, g = v >> 5 & 63, b = v & 31;
              want = (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
            }
          }
          const uint32_t got =
              reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(ws->pixels) + y * ws->pitch)[x];
          ASSERT_EQ(got & 0xFFFFFF, want) << "frame " << frame << " at " << x << "," << y;
        }
    }
    host::test::ResetDisplay();
    SDL_DestroyWindow(win);
  }
}

// A window the window manager gave another size than the one asked for
// shows the picture as large as it fits with its shape kept, centred
// between black bars, and maps points through the same fit; an expose
// (Repaint) paints the bars black again, also when nothing else changed.
TEST_F(DisplayTest, AWindowOfAForcedSizeShowsThePictureWholeBetweenBars) {
  struct Case {
    const char* name;
    int32_t windowW, windowH;
    host::PictureFit fit;  // where the 32 x 16 picture stands
  } cases[] = {
      {"as asked", 32, 16, {32, 16, 0, 0, 32, 16}},
      {"wider", 100, 32, {32, 16, 18, 0, 64, 32}},
      {"taller", 48, 60, {32, 16, 0, 18, 48, 24}},
      {"smaller", 16, 16, {32, 16, 0, 4, 16, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::test::ResetDisplay();
    host::test::SetDesktopMode({1920, 1200, 32});
    SDL_Window* win = SDL_CreateWindow("t", 0, 0, 32, 16, SDL_WINDOW_HIDDEN);
    ASSERT_NE(win, nullptr);
    host::Display& d = host::Display::Get();
    ASSERT_EQ(d.Open(win, 32, 16), host::DD_OK);
    ASSERT_EQ(d.CreatePrimary(), host::DD_OK);
    SDL_SetWindowSize(win, c.windowW, c.windowH);
    host::Surface back(32, 16, host::PixelFormat::X8R8G8B8, host::MemoryKind::System);
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 32; ++x) back.PutRaw(x, y, 0x400000u | uint32_t(1 + y * 32 + x) * 0x81u);
    const auto [ox, oy] = d.ClientOrigin();
    const host::Rect whole{0, 0, 32, 16}, shown{ox, oy, ox + 32, oy + 16};
    ASSERT_EQ(d.Present(back, whole, shown), host::DD_OK);

    const host::PictureFit fit = d.Fit();
    EXPECT_EQ(fit.left, c.fit.left);
    EXPECT_EQ(fit.top, c.fit.top);
    EXPECT_EQ(fit.width, c.fit.width);
    EXPECT_EQ(fit.height, c.fit.height);
    // The window's centre is the picture's.
    int32_t px = c.windowW / 2, py = c.windowH / 2;
    d.WindowToPicture(&px, &py);
    EXPECT_EQ(px, 16);
    EXPECT_EQ(py, 8);

    SDL_Surface* ws = SDL_GetWindowSurface(win);
    ASSERT_EQ(ws->w, c.windowW);
    auto check = [&](const char* when) {
      for (int32_t y = 0; y < ws->h; ++y)
        for (int32_t x = 0; x < ws->w; ++x) {
          int32_t bx = x, by = y;
          c.fit.ToPicture(&bx, &by);
          const bool onPicture = bx >= 0 && bx < 32 && by >= 0 && by < 16;
          const uint32_t got =
              reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(ws->pixels) + y * ws->pitch)[x];
          ASSERT_EQ(got & 0xFFFFFF, onPicture ? back.GetRaw(bx, by) : 0u) << when << " at " << x << "," << y;
        }
    };
    check("presented");
    // Something drew over the window's pixels; the expose paints them all again.
    SDL_FillRect(ws, nullptr, SDL_MapRGB(ws->format, 0x12, 0x34, 0x56));
    ASSERT_EQ(d.Repaint(back, whole, shown), host::DD_OK);
    ws = SDL_GetWindowSurface(win);
    check("repainted");
    host::test::ResetDisplay();
    SDL_DestroyWindow(win);
  }
}

// A window that shows the whole back buffer one to one in its own format
// lends the back buffer its pixels: what is drawn is what is shown, and
// presenting copies nothing. When the window's size changes the back buffer
// moves back into its own memory, contents and padded pitch, before the
// window's pixels are made anew; a later present shows it scaled again.
TEST_F(DisplayTest, TheBackBufferLivesInTheWindowsPixelsWhileTheyMatch) {
  host::test::SetDesktopMode({1920, 1200, 32});
  SDL_Window* win = SDL_CreateWindow("t", 0, 0, 32, 16, SDL_WINDOW_HIDDEN);
  ASSERT_NE(win, nullptr);
  host::Display& d = host::Display::Get();
  ASSERT_EQ(d.Open(win, 32, 16), host::DD_OK);
  ASSERT_EQ(d.CreatePrimary(), host::DD_OK);
  auto back = std::make_unique<host::Surface>(32, 16, host::PixelFormat::X8R8G8B8, host::MemoryKind::System);
  const int32_t ownPitch = back->Pitch();
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 32; ++x) back->PutRaw(x, y, uint32_t(y * 32 + x));
  const auto [ox, oy] = d.ClientOrigin();
  const host::Rect whole{0, 0, 32, 16}, shown{ox, oy, ox + 32, oy + 16};
  ASSERT_EQ(d.Present(*back, whole, shown), host::DD_OK);
  SDL_Surface* ws = SDL_GetWindowSurface(win);
  ASSERT_TRUE(back->Borrowed());
  EXPECT_EQ(back->Row(0), ws->pixels);
  EXPECT_EQ(back->Pitch(), ws->pitch);
  EXPECT_EQ(back->GetRaw(31, 15), uint32_t(15 * 32 + 31));  // the contents came along

  // Drawing is showing; a stretch of the surface onto itself still reads what was there.
  host::test::CaptureFrames(true);
  ASSERT_EQ(back->Blt(nullptr, nullptr, nullptr, host::kBltColorFill, 0x00ABCDEF), host::DD_OK);
  back->PutRaw(0, 0, 0x111111);
  const host::Rect corner{0, 0, 2, 2};
  ASSERT_EQ(back->Blt(&whole, back.get(), &corner, 0), host::DD_OK);
  ASSERT_EQ(d.Present(*back, whole, shown), host::DD_OK);
  EXPECT_EQ(static_cast<const uint32_t*>(ws->pixels)[0] & 0xFFFFFF, 0x111111u);
  EXPECT_EQ(static_cast<const uint32_t*>(ws->pixels)[31] & 0xFFFFFF, 0xABCDEFu);
  EXPECT_EQ(host::test::CapturedFrame()[31], 0xABCDEFu);

  // A bigger window: out of the old pixels, then shown twice as large.
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 32; ++x) back->PutRaw(x, y, uint32_t(y * 32 + x));
  SDL_SetWindowSize(win, 64, 32);
  ASSERT_EQ(d.Present(*back, whole, shown), host::DD_OK);
  EXPECT_FALSE(back->Borrowed());
  EXPECT_EQ(back->Pitch(), ownPitch);
  EXPECT_EQ(back->GetRaw(31, 15), uint32_t(15 * 32 + 31));
  ws = SDL_GetWindowSurface(win);
  ASSERT_EQ(ws->w, 64);
  const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(ws->pixels) + 31 * ws->pitch);
  EXPECT_EQ(row[63] & 0xFFFFFF, uint32_t(15 * 32 + 31));

  // Back at the buffer's size it lends again; a surface going away while
  // it holds the window's pixels leaves nothing behind that the display uses.
  SDL_SetWindowSize(win, 32, 16);
  ASSERT_EQ(d.Present(*back, whole, shown), host::DD_OK);
  EXPECT_TRUE(back->Borrowed());
  back.reset();
  EXPECT_EQ(d.FlipToGDISurface(), host::DD_OK);
  host::Surface other(32, 16, host::PixelFormat::X8R8G8B8, host::MemoryKind::System);
  ASSERT_EQ(d.Present(other, whole, shown), host::DD_OK);
  EXPECT_TRUE(other.Borrowed());
  host::test::ResetDisplay();
  EXPECT_FALSE(other.Borrowed());
  SDL_DestroyWindow(win);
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

// Full screen shows the mode scaled onto the desktop with its shape kept:
// bars at the sides or above and below, whole or fractional scales, and a
// mode larger than the desktop. Every mode pixel maps to a desktop pixel
// that maps back to it, and a rectangle's corners map to exactly the
// desktop pixels that show it.
TEST(PictureFit, MapsPointsBothWaysAtEveryScaleAndBarSide) {
  struct Case {
    int32_t pw, ph, ww, wh;
    host::PictureFit want;
  } cases[] = {
      {320, 240, 1920, 1080, {320, 240, 240, 0, 1440, 1080}},   // bars left and right, 4.5
      {320, 240, 1366, 768, {320, 240, 171, 0, 1024, 768}},     // 3.2
      {320, 240, 1280, 1024, {320, 240, 0, 32, 1280, 960}},     // bars above and below, 4
      {640, 480, 2560, 1440, {640, 480, 320, 0, 1920, 1440}},   // 3
      {640, 480, 640, 480, {640, 480, 0, 0, 640, 480}},         // one to one
      {2560, 1440, 1920, 1080, {2560, 1440, 0, 0, 1920, 1080}}, // smaller than the mode
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pw) + "x" + std::to_string(c.ph) + " on " + std::to_string(c.ww) + "x" +
                 std::to_string(c.wh));
    const host::PictureFit f = host::PictureFit::Of(c.pw, c.ph, c.ww, c.wh);
    EXPECT_EQ(f.left, c.want.left);
    EXPECT_EQ(f.top, c.want.top);
    EXPECT_EQ(f.width, c.want.width);
    EXPECT_EQ(f.height, c.want.height);
    const bool enlarged = f.width >= c.pw;
    for (int32_t x = 0; x <= c.pw; ++x) {
      int32_t wx = x, wy = 0;
      f.ToWindow(&wx, &wy);
      int32_t back = wx, unused = wy;
      f.ToPicture(&back, &unused);
      if (x < c.pw && enlarged) {
        ASSERT_EQ(back, x) << x;
      }
      // The pixel before the corner shows the mode pixel before it.
      int32_t before = wx - 1;
      f.ToPicture(&before, nullptr);
      if (enlarged) {
        ASSERT_EQ(before, x - 1) << x;
      }
    }
    for (int32_t y = 0; y < c.ph && enlarged; ++y) {
      int32_t wy = y;
      f.ToWindow(nullptr, &wy);
      f.ToPicture(nullptr, &wy);
      ASSERT_EQ(wy, y);
    }
    // The desktop's corners and the bars map outside the mode.
    int32_t x0 = 0, y0 = 0, x1 = c.ww - 1, y1 = c.wh - 1;
    f.ToPicture(&x0, &y0);
    f.ToPicture(&x1, &y1);
    EXPECT_EQ(x0 < 0, f.left > 0);
    EXPECT_EQ(y0 < 0, f.top > 0);
    EXPECT_EQ(x1 >= c.pw, f.left > 0);
    EXPECT_EQ(y1 >= c.ph, f.top > 0);
    // The desktop's centre is the mode's.
    int32_t cx = c.ww / 2, cy = c.wh / 2;
    f.ToPicture(&cx, &cy);
    EXPECT_EQ(cx, c.pw / 2);
    EXPECT_EQ(cy, c.ph / 2);
  }
}
