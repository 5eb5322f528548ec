// The runtime as a desktop citizen on a real X server, with and without a
// window manager: what another window or a minimise leaves in the bars
// beside a full-screen picture, play resuming when the focus comes back, a
// window whose size was forced from outside, and the pointer kept on the
// full-screen picture.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "examples/sample_game.h"
#include "tests/e2e/x11/runtime_on_x.h"
#include "tests/e2e/x11/x_display.h"
#include "tests/support/fixtures.h"

namespace {

using namespace velkgame;

struct Area {
  int x = 0, y = 0, width = 0, height = 0;
};

bool AllBlack(const velkx::Picture& pic) {
  return !pic.pixels.empty() &&
         std::all_of(pic.pixels.begin(), pic.pixels.end(), [](uint32_t p) { return p == 0; });
}

size_t NotBlack(const velkx::Picture& pic) {
  return size_t(std::count_if(pic.pixels.begin(), pic.pixels.end(), [](uint32_t p) { return p != 0; }));
}

// Whether the picture in `a` changes within a quarter of a second: the game
// is drawing frames (the sample's slime walks a pixel a frame).
bool Moving(velkx::XDisplay& x, const Area& a) {
  const velkx::Picture before = x.Grab(a.x, a.y, a.width, a.height);
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  return x.Grab(a.x, a.y, a.width, a.height).pixels != before.pixels;
}

bool StartWindowManager(velkx::XDisplay& x, const std::vector<std::string>& argv) {
  if (argv.empty()) return true;
  if (!ProgramExists(argv[0].c_str())) {
    ADD_FAILURE() << argv[0] << " is not installed (scripts/install-deps.sh installs it)";
    return false;
  }
  return x.StartWindowManager(argv);
}

// The game's window once it covers the whole screen.
bool WaitForFullScreen(velkx::XDisplay& x, Game& game, velkx::WindowInfo* w) {
  if (!game.WaitForWindow(x, w)) return false;
  return velkx::WaitFor(
      [&] {
        for (const velkx::WindowInfo& now : x.WindowsOf(game.pid()))
          if (now.viewable) *w = now;
        return w->x == 0 && w->y == 0 && w->width == x.Width() && w->height == x.Height();
      },
      kPatience);
}

class SampleOnDesktop : public SampleGame {};

// Full screen at 1280 x 720 shows the 320 x 240 game three times as large
// between bars 160 pixels wide. The bars are the game's and stay black: after
// another window lay over one and closed, and after a minimise and a restore
// under a window manager, with the desktop painted grey behind.
TEST_F(SampleOnDesktop, TheBarsBesideAFullScreenPictureStayBlack) {
  struct Case {
    const char* name;
    std::vector<std::string> windowManager;
    bool minimise;
  };
  const Case cases[] = {
      {"no window manager", {}, false},
      {"openbox", {"openbox"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    velkx::XDisplay x(1280, 720, 24);
    ASSERT_TRUE(x.Ok()) << x.Error();
    if (!StartWindowManager(x, c.windowManager)) continue;
    x.PaintDesktop(0x808080);
    Game game(x, folder_, {"-wm", "full"});
    velkx::WindowInfo w;
    ASSERT_TRUE(WaitForFullScreen(x, game, &w)) << ReportText(folder_);
    x.MovePointer(640, 360);
    ASSERT_TRUE(velkx::WaitFor([&] { return !Find(x.Grab(160, 0, 960, 720), sample::kHeroFace).Empty(); },
                               kPatience));
    const Area bars[] = {{0, 0, 160, 720}, {1120, 0, 160, 720}};
    auto barsBlack = [&] {
      for (const Area& b : bars)
        if (!AllBlack(x.Grab(b.x, b.y, b.width, b.height))) return false;
      return true;
    };
    ASSERT_TRUE(barsBlack());

    // A white window over the left bar and a strip of the picture, gone again.
    const unsigned long other = x.OpenWindow(20, 100, 200, 300, 0xFFFFFF, false);
    ASSERT_NE(other, 0u);
    ASSERT_TRUE(velkx::WaitFor([&] { return x.Grab(60, 200, 1, 1).pixels == std::vector<uint32_t>{0xFFFFFF}; },
                               kPatience));
    x.CloseWindow(other);
    EXPECT_TRUE(velkx::WaitFor(barsBlack, kPatience))
        << NotBlack(x.Grab(0, 0, 160, 720)) << " pixels of the left bar are not black";

    if (c.minimise) {
      x.Minimise(w.id);
      ASSERT_TRUE(velkx::WaitFor(
          [&] {
            for (const velkx::WindowInfo& now : x.WindowsOf(game.pid()))
              if (now.viewable) return false;
            return true;
          },
          kPatience));
      x.Activate(w.id);
      ASSERT_TRUE(WaitForFullScreen(x, game, &w));
      EXPECT_TRUE(velkx::WaitFor(
          [&] { return barsBlack() && !Find(x.Grab(160, 0, 960, 720), sample::kHeroFace).Empty(); }, kPatience))
          << NotBlack(x.Grab(0, 0, 160, 720)) << " pixels of the left bar are not black";
    }

    x.MovePointer(640, 360);
    x.KeyDown("Escape");
    const bool ended = game.WaitForExit();
    x.KeyUp("Escape");
    EXPECT_TRUE(ended);
  }
}

// A game that has lost the focus stops; when the focus comes back it plays
// on by itself, with no key, pointer move or expose to wake it. The pointer
// stays away from every window, so no crossing does the waking either.
TEST_F(SampleOnDesktop, PlayResumesAsSoonAsTheFocusComesBack) {
  struct Case {
    const char* name;
    std::vector<std::string> windowManager;
    const char* mode;
  };
  const Case cases[] = {
      {"window, no window manager", {}, "window"},
      {"full screen, no window manager", {}, "full"},
      // The window manager focuses a new window and hands the focus back when it closes.
      {"window, openbox", {"openbox"}, "window"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    velkx::XDisplay x(1024, 768, 24);
    ASSERT_TRUE(x.Ok()) << x.Error();
    if (!StartWindowManager(x, c.windowManager)) continue;
    const bool managed = !c.windowManager.empty();
    const bool full = std::string(c.mode) == "full";
    x.MovePointer(full ? 200 : 2, full ? 200 : 2);
    Game game(x, folder_, {"-wm", c.mode});
    velkx::WindowInfo w;
    ASSERT_TRUE(full ? WaitForFullScreen(x, game, &w) : game.WaitForWindow(x, &w)) << ReportText(folder_);
    ASSERT_TRUE(velkx::WaitFor([&] { return x.FocusedWindow() == w.id; }, kPatience));
    const Area shown = full ? Area{128, 0, 768, 768} : Area{w.x, w.y, w.width, w.height};
    ASSERT_TRUE(velkx::WaitFor([&] { return Moving(x, shown); }, kPatience)) << "the game does not run";

    // The focus goes to another program's window in the bottom right corner.
    const unsigned long other = x.OpenWindow(960, 700, 60, 60, 0x2040FF, managed);
    ASSERT_NE(other, 0u);
    if (!managed) x.Focus(other);
    ASSERT_TRUE(velkx::WaitFor([&] { return x.FocusedWindow() == other; }, kPatience));
    EXPECT_TRUE(velkx::WaitFor([&] { return !Moving(x, shown); }, kPatience)) << "the game plays on unfocused";

    // And comes back.
    if (managed) {
      x.CloseWindow(other);
    } else {
      x.Focus(w.id);
    }
    ASSERT_TRUE(velkx::WaitFor([&] { return x.FocusedWindow() == w.id; }, kPatience));
    EXPECT_TRUE(velkx::WaitFor([&] { return Moving(x, shown); }, kPatience)) << "the game stays frozen";
    if (!managed) x.CloseWindow(other);

    x.MovePointer(w.x + w.width / 2, w.y + w.height / 2);
    x.KeyDown("Escape");
    const bool ended = game.WaitForExit();
    x.KeyUp("Escape");
    EXPECT_TRUE(ended);
  }
}

// Where a picture of 320 x 240 stands in a window: as large as the window
// allows with its shape kept, centred.
Area FitIn(int width, int height) {
  Area a;
  if (int64_t(width) * 240 <= int64_t(height) * 320) {
    a.width = width;
    a.height = width * 240 / 320;
  } else {
    a.height = height;
    a.width = height * 320 / 240;
  }
  a.x = (width - a.width) / 2;
  a.y = (height - a.height) / 2;
  return a;
}

// A 320 x 240 window whose size was forced from outside (a window manager
// that sizes windows itself, or a resize request) shows the whole picture
// as large as it fits, shape kept, between black bars, and the mouse is read
// through the same scale and offset: the character that follows the mouse
// is drawn square, under the pointer.
TEST(X11ForcedWindowSize, ThePictureKeepsItsShapeAndTheMouseReadsThroughIt) {
  REQUIRE_PROGRAM("Xvfb");
  struct Case {
    const char* name;
    std::vector<std::string> windowManager;
    int resizeWidth, resizeHeight;  // 0: the window manager's own size
  };
  const Case cases[] = {
      {"resized from outside, no window manager", {}, 800, 480},
      {"matchbox", {"matchbox-window-manager", "-use_titlebar", "no"}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    velkx::XDisplay x(1280, 720, 24);
    ASSERT_TRUE(x.Ok()) << x.Error();
    if (!StartWindowManager(x, c.windowManager)) continue;
    velktest::GameFolder folder;
    MakeMouseGame(folder);
    Game game(x, folder.path(), {"-wm", "window"});
    velkx::WindowInfo w;
    ASSERT_TRUE(game.WaitForWindow(x, &w)) << ReportText(folder.path());
    if (c.resizeWidth > 0) x.Resize(w.id, c.resizeWidth, c.resizeHeight);
    ASSERT_TRUE(velkx::WaitFor(
        [&] {
          for (const velkx::WindowInfo& now : x.WindowsOf(game.pid()))
            if (now.viewable) w = now;
          return (w.width != 320 || w.height != 240) &&
                 (c.resizeWidth == 0 || (w.width == c.resizeWidth && w.height == c.resizeHeight));
        },
        kPatience))
        << w.width << "x" << w.height;
    const Area fit = FitIn(w.width, w.height);
    ASSERT_TRUE(fit.width != w.width || fit.height != w.height) << "the case shows no bars";
    // Game pixel to the first window pixel showing it.
    auto windowX = [&](int gx) { return fit.x + (gx * fit.width + 319) / 320; };
    auto windowY = [&](int gy) { return fit.y + (gy * fit.height + 239) / 240; };

    struct Point {
      int gx, gy;
    };
    for (const Point p : {Point{160, 120}, Point{40, 30}, Point{300, 200}}) {
      SCOPED_TRACE("game pixel " + std::to_string(p.gx) + "," + std::to_string(p.gy));
      x.MovePointer(w.x + windowX(p.gx), w.y + windowY(p.gy));
      Box box;
      EXPECT_TRUE(velkx::WaitFor(
          [&] {
            box = Find(GrabWindow(x, w), kPointerColour);
            return box.left == windowX(p.gx) && box.top == windowY(p.gy) &&
                   box.right == windowX(p.gx + 8) - 1 && box.bottom == windowY(p.gy + 8) - 1;
          },
          kPatience))
          << box.left << "," << box.top << " " << box.Width() << "x" << box.Height() << ", want "
          << windowX(p.gx) << "," << windowY(p.gy) << " " << windowX(p.gx + 8) - windowX(p.gx) << "x"
          << windowY(p.gy + 8) - windowY(p.gy) << " in the window at " << w.x << "," << w.y << " " << w.width
          << "x" << w.height;
    }
    // The bars: nothing of the picture lands there.
    const velkx::Picture pic = GrabWindow(x, w);
    for (int row = 0; row < w.height; row += 7)
      for (int col = 0; col < w.width; col += 7) {
        if (col < fit.x || col >= fit.x + fit.width || row < fit.y || row >= fit.y + fit.height) {
          ASSERT_EQ(pic.At(col, row), 0u) << col << "," << row;
        }
      }

    x.KeyDown("Escape");
    const bool ended = game.WaitForExit();
    x.KeyUp("Escape");
    EXPECT_TRUE(ended);
  }
}

// Full screen at 1280 x 720 (the picture 960 pixels wide, 160 in from each
// side): the mouse moved as a hand moves it cannot carry the pointer into a
// bar, with or without a window manager and after the focus went away and
// came back; the game's reading follows the pointer off the edge at once.
TEST(X11FullScreenMouse, RelativeMotionStaysOnThePicture) {
  REQUIRE_PROGRAM("Xvfb");
  struct Case {
    const char* name;
    std::vector<std::string> windowManager;
    bool refocus;
  };
  const Case cases[] = {
      {"no window manager", {}, false},
      {"no window manager, focus away and back", {}, true},
      {"openbox", {"openbox"}, false},
      {"matchbox", {"matchbox-window-manager", "-use_titlebar", "no"}, false},
  };
  constexpr int kLeft = 160, kShown = 960;
  auto desktopX = [](int gx) { return kLeft + (gx * kShown + 319) / 320; };
  auto gameX = [](int px) { return (px - kLeft) * 320 / kShown; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    velkx::XDisplay x(1280, 720, 24);
    ASSERT_TRUE(x.Ok()) << x.Error();
    if (!StartWindowManager(x, c.windowManager)) continue;
    velktest::GameFolder folder;
    MakeMouseGame(folder);
    Game game(x, folder.path(), {"-wm", "full"});
    velkx::WindowInfo w;
    ASSERT_TRUE(WaitForFullScreen(x, game, &w)) << ReportText(folder.path());
    ASSERT_TRUE(velkx::WaitFor([&] { return x.FocusedWindow() == w.id; }, kPatience));
    // The game has put the cursor on its character, in the middle.
    Box box;
    ASSERT_TRUE(velkx::WaitFor(
        [&] {
          box = Find(x.Grab(0, 0, 1280, 720), kPointerColour);
          return box.left == desktopX(160);
        },
        kPatience))
        << box.left;
    if (c.refocus) {
      const unsigned long other = x.OpenWindow(1200, 640, 60, 60, 0x2040FF, false);
      x.Focus(other);
      ASSERT_TRUE(velkx::WaitFor([&] { return x.FocusedWindow() == other; }, kPatience));
      x.Focus(w.id);
      ASSERT_TRUE(velkx::WaitFor([&] { return x.FocusedWindow() == w.id; }, kPatience));
      x.CloseWindow(other);
      // The game has taken the focus back once it follows a small move: the
      // focus event comes before the motion in its queue. (A hand is never
      // faster than the frame that takes it.)
      int cx = -1, cy = -1;
      x.MovePointerBy(30, 0);
      ASSERT_TRUE(x.PointerAt(&cx, &cy));
      ASSERT_TRUE(velkx::WaitFor(
          [&] {
            box = Find(x.Grab(0, 0, 1280, 720), kPointerColour);
            return box.left == desktopX(gameX(cx));
          },
          kPatience))
          << box.left << " for the pointer at " << cx;
    }

    // Pushed far to the left, then up: the pointer stops on the picture's edge.
    int px = -1, py = -1;
    for (int i = 0; i < 25; ++i) x.MovePointerBy(-40, 0);
    ASSERT_TRUE(x.PointerAt(&px, &py));
    EXPECT_EQ(px, kLeft) << "the pointer went into the left bar";
    for (int i = 0; i < 25; ++i) x.MovePointerBy(40, 0);
    ASSERT_TRUE(x.PointerAt(&px, &py));
    EXPECT_EQ(px, kLeft + kShown - 1) << "the pointer went into the right bar";

    // Back over the picture: the game's character is where the pointer is.
    for (int i = 0; i < 8; ++i) x.MovePointerBy(-30, 0);
    ASSERT_TRUE(x.PointerAt(&px, &py));
    EXPECT_LT(px, kLeft + kShown - 1);
    EXPECT_TRUE(velkx::WaitFor(
        [&] {
          box = Find(x.Grab(0, 0, 1280, 720), kPointerColour);
          return box.left == desktopX(gameX(px));
        },
        kPatience))
        << box.left << " want " << desktopX(gameX(px)) << " for the pointer at " << px;

    x.KeyDown("Escape");
    const bool ended = game.WaitForExit();
    x.KeyUp("Escape");
    EXPECT_TRUE(ended);
  }
}

}  // namespace
