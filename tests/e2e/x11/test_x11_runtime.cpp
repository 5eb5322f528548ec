// The built runtime on a real X server (Xvfb, SDL's x11 driver): what the
// screen shows, read back from the server; restarts that keep a window in
// every process; full screen with and without a window manager; key presses
// that reach the game through the server.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "examples/sample_game.h"
#include "formats/stage_info.h"
#include "host/audio/sound_buffer.h"
#include "host/core/sjis.h"
#include "tests/e2e/speakers.h"
#include "tests/e2e/x11/runtime_on_x.h"
#include "tests/e2e/x11/x_display.h"
#include "tests/support/fixtures.h"

namespace {

using formats::ScriptLine;
using namespace velkgame;

// The hero's round face: rows and columns 1 to 31 of its picture.
constexpr int kFaceLeft = sample::kHeroX + 1, kFaceTop = sample::kHeroY + 1, kFaceSize = sample::kHeroSize - 1;

// The sample game in a window, at both desktop depths: the window has the
// game's size, the hero is drawn where it stands, keys pressed on the
// keyboard reach the game (an arrow walks the hero, F12 shows the load graph,
// Space changes the scene) and Esc ends it in order.
TEST_F(SampleGame, AWindowShowsTheHeroAndTheKeyboardDrivesTheGame) {
  for (int depth : {24, 16}) {
    SCOPED_TRACE("depth " + std::to_string(depth));
    velkx::XDisplay x(1024, 768, depth);
    ASSERT_TRUE(x.Ok()) << x.Error();
    Game game(x, folder_, {"-wm", "window"});
    velkx::WindowInfo w;
    ASSERT_TRUE(game.WaitForWindow(x, &w)) << ReportText(folder_);
    EXPECT_EQ(w.width, sample::kScreenW);
    EXPECT_EQ(w.height, sample::kScreenH);

    // The hero's face where it stands, read from what the server shows.
    Box face;
    EXPECT_TRUE(velkx::WaitFor(
        [&] {
          face = Find(GrabWindow(x, w), sample::kHeroFace);
          return face.left == kFaceLeft && face.top == kFaceTop && face.Width() == kFaceSize &&
                 face.Height() == kFaceSize;
        },
        kPatience))
        << face.left << "," << face.top << " " << face.Width() << "x" << face.Height();

    // The keys go where the pointer is, as they do without a window manager.
    x.MovePointer(w.x + w.width / 2, w.y + w.height / 2);

    // Right walks the hero to the right along its row. The game reads the
    // keys it polls once a frame, so each key is held until the picture shows
    // the game saw it: a slow frame on a loaded machine cannot miss it.
    x.KeyDown("Right");
    EXPECT_TRUE(velkx::WaitFor(
        [&] {
          face = Find(GrabWindow(x, w), sample::kHeroFace);
          return face.left > kFaceLeft && face.top == kFaceTop;
        },
        kPatience))
        << face.left << "," << face.top;
    x.KeyUp("Right");

    // F12: the load graph across the top rows, with its marker line of one
    // colour down x 160 over what the field showed there.
    const velkx::Picture before = GrabWindow(x, w);
    auto graphShown = [&] {
      const velkx::Picture pic = GrabWindow(x, w);
      for (int y = 0; y < 8; ++y)
        if (pic.At(160, y) != pic.At(160, 0) || pic.At(160, y) == before.At(160, y)) return false;
      return true;
    };
    EXPECT_FALSE(graphShown());
    x.Key("F12");
    EXPECT_TRUE(velkx::WaitFor(graphShown, kPatience)) << [&] {
      const velkx::Picture pic = GrabWindow(x, w);
      std::string column;
      for (int y = 0; y < 8; ++y) column += std::to_string(pic.At(160, y)) + " ";
      return column;
    }();

    // Space: the cave, where the blue star moves and the hero is not.
    x.KeyDown("space");
    EXPECT_TRUE(velkx::WaitFor(
        [&] {
          const velkx::Picture pic = GrabWindow(x, w);
          return !Find(pic, sample::kStarColour).Empty() && Find(pic, sample::kHeroFace).Empty();
        },
        kPatience));
    x.KeyUp("space");

    // Esc ends the game through its own shut-down.
    // Esc is held until the game has gone: a press that lands while a scene
    // loads is ignored, as it should be, and the key repeats.
    x.KeyDown("Escape");
    const bool ended = game.WaitForExit();
    x.KeyUp("Escape");
    ASSERT_TRUE(ended);
    EXPECT_TRUE(WIFEXITED(game.status()) && WEXITSTATUS(game.status()) == 0) << game.status();
    EXPECT_NE(ReportText(folder_).find(EndLine()), std::string::npos);
  }
}

// "-wm full": one window over the whole screen showing the whole picture,
// scaled with its shape kept (a 4:3 game on a 16:9 screen stands between
// black bars), with no window manager and under a small one.
TEST_F(SampleGame, FullScreenShowsTheWholePictureWithAndWithoutAWindowManager) {
  struct Case {
    const char* name;
    int depth;
    std::vector<std::string> windowManager;
  };
  const Case cases[] = {
      {"no window manager", 24, {}},
      {"no window manager, 16-bit", 16, {}},
      {"matchbox", 24, {"matchbox-window-manager", "-use_titlebar", "no"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.windowManager.empty() && !ProgramExists(c.windowManager[0].c_str())) {
      ADD_FAILURE() << c.windowManager[0] << " is not installed (scripts/install-deps.sh installs it)";
      continue;
    }
    // 1280 × 720 shows 320 × 240 three times as large, 160 pixels in from each side.
    velkx::XDisplay x(1280, 720, c.depth);
    ASSERT_TRUE(x.Ok()) << x.Error();
    if (!c.windowManager.empty()) {
      ASSERT_TRUE(x.StartWindowManager(c.windowManager));
    }
    Game game(x, folder_, {"-wm", "full"});
    velkx::WindowInfo w;
    ASSERT_TRUE(game.WaitForWindow(x, &w)) << ReportText(folder_);
    EXPECT_TRUE(velkx::WaitFor(
        [&] {
          for (const velkx::WindowInfo& now : x.WindowsOf(game.pid()))
            if (now.viewable) w = now;
          return w.x == 0 && w.y == 0 && w.width == 1280 && w.height == 720;
        },
        kPatience))
        << w.x << "," << w.y << " " << w.width << "x" << w.height;

    Box face;
    ASSERT_TRUE(velkx::WaitFor(
        [&] {
          face = Find(x.Grab(0, 0, 1280, 720), sample::kHeroFace);
          return !face.Empty() && face.Height() == kFaceSize * 3;
        },
        kPatience))
        << face.left << "," << face.top << " " << face.Width() << "x" << face.Height();
    EXPECT_EQ(face.top, kFaceTop * 3);
    EXPECT_EQ(face.left, 160 + kFaceLeft * 3);
    EXPECT_EQ(face.Width(), kFaceSize * 3);
    // The bars stay black.
    const velkx::Picture left = x.Grab(0, 0, 160, 720), right = x.Grab(1120, 0, 160, 720);
    EXPECT_TRUE(std::all_of(left.pixels.begin(), left.pixels.end(), [](uint32_t p) { return p == 0; }));
    EXPECT_TRUE(std::all_of(right.pixels.begin(), right.pixels.end(), [](uint32_t p) { return p == 0; }));

    x.MovePointer(640, 360);
    x.KeyDown("Escape");
    const bool ended = game.WaitForExit();
    x.KeyUp("Escape");
    ASSERT_TRUE(ended);
    EXPECT_TRUE(WIFEXITED(game.status()) && WEXITSTATUS(game.status()) == 0);
  }
}


// Full screen shows the 320 x 240 mode scaled between bars: the cursor the
// game places, the pointer the player moves and the clip all land on the
// same game pixel as the picture, at two desktop sizes, with the bars at the
// sides and above and below.
TEST(X11FullScreenMouse, PointerAndPlacementLandOnTheGamePixelShown) {
  REQUIRE_PROGRAM("Xvfb");
  struct Case {
    int width, height;
    int left, top, shownWidth;  // the picture on the desktop
  } cases[] = {{1920, 1080, 240, 0, 1440}, {1280, 1024, 0, 32, 1280}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    // Game pixel to the first desktop pixel showing it.
    auto desktopX = [&](int gx) { return c.left + (gx * c.shownWidth + 319) / 320; };
    auto desktopY = [&](int gy) { return c.top + (gy * c.shownWidth + 319) / 320; };
    velkx::XDisplay x(c.width, c.height, 24);
    ASSERT_TRUE(x.Ok()) << x.Error();
    velktest::GameFolder folder;
    MakeMouseGame(folder);
    x.MovePointer(5, 5);
    Game game(x, folder.path(), {"-wm", "full"});
    velkx::WindowInfo w;
    ASSERT_TRUE(game.WaitForWindow(x, &w)) << ReportText(folder.path());

    // The game put the cursor on (160, 120), and the character is drawn there.
    int px = -1, py = -1;
    EXPECT_TRUE(velkx::WaitFor([&] { return x.PointerAt(&px, &py) && px == desktopX(160) && py == desktopY(120); },
                               kPatience))
        << px << "," << py;
    Box box;
    EXPECT_TRUE(velkx::WaitFor(
        [&] {
          box = Find(x.Grab(0, 0, c.width, c.height), kPointerColour);
          return box.left == desktopX(160) && box.top == desktopY(120);
        },
        kPatience))
        << box.left << "," << box.top;

    // The pointer moved by the player: on the picture, then into a bar,
    // where the clip holds it on the picture's edge.
    struct Move {
      int x, y;      // desktop
      int gx, gy;    // the game pixel it lands on
    };
    const Move moves[] = {
        {c.left + c.shownWidth / 2, c.height / 2, 160, 120},
        {c.left + 10, c.top + 10, 10 * 320 / c.shownWidth, 10 * 320 / c.shownWidth},
        {c.left + c.shownWidth - 1, c.height - 1 - c.top, 319, 239},
        {c.left / 2, c.top / 2, 0, 0},
    };
    for (const Move& m : moves) {
      SCOPED_TRACE("pointer at " + std::to_string(m.x) + "," + std::to_string(m.y));
      x.MovePointer(m.x, m.y);
      EXPECT_TRUE(velkx::WaitFor(
          [&] {
            box = Find(x.Grab(0, 0, c.width, c.height), kPointerColour);
            return box.left == desktopX(m.gx) && box.top == desktopY(m.gy);
          },
          kPatience))
          << box.left << "," << box.top << " want " << desktopX(m.gx) << "," << desktopY(m.gy);
    }
    x.KeyDown("Escape");
    EXPECT_TRUE(game.WaitForExit());
    x.KeyUp("Escape");
  }
}

std::string ProcFile(pid_t pid, const char* name) {
  const velktest::Bytes b = velktest::ReadFile("/proc/" + std::to_string(pid) + "/" + name);
  return std::string(b.begin(), b.end());
}

pid_t ParentOf(pid_t pid) {
  // "pid (name) state ppid ...": the name may hold blanks, so read after its ')'.
  const std::string stat = ProcFile(pid, "stat");
  const size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 4 >= stat.size()) return 0;
  return pid_t(std::atol(stat.c_str() + close + 4));
}

// Processes running `exe`, now. A copy the program forks for a moment to
// start a helper (the session bus's launcher) has the same command line as
// its parent and is left out.
std::set<pid_t> ProcessesOf(const std::string& exe) {
  std::set<pid_t> out;
  std::error_code ec;
  const std::filesystem::path real = std::filesystem::canonical(exe, ec);
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code linkError;
    const auto target = std::filesystem::read_symlink(entry.path() / "exe", linkError);
    if (linkError || target != real) continue;
    const pid_t pid = pid_t(std::stol(name));
    const std::string cmdline = ProcFile(pid, "cmdline");
    if (!cmdline.empty() && cmdline == ProcFile(ParentOf(pid), "cmdline")) continue;
    out.insert(pid);
  }
  return out;
}

// A script that asks for another window mode every 40 frames, alternately
// "w2" (sScreen 2) and the plain window (sScreen 0), and ends the game after
// eight restarts; g0 counts the restarts across the processes.
void MakeRestartChainGame(velktest::GameFolder& game) {
  constexpr int32_t kLet = 6, kEnd = 8, kAdd = 14, kQuit = 37, kIfEq = 40, kIfGe = 43;
  constexpr int32_t kI0 = 200, kG0 = 500, kScreen = 630;
  game.Settings("Restart Chain", 320, 240);
  velktest::EventFileBuilder ev(2, 2, 2);
  ev.Set(2, velktest::ScriptEvent({
                {kAdd, {kI0, 0, 100, 0}},      // 0: one more frame
                {kIfGe, {kI0, 0, 4000, 3}},    // 1: 40 frames: go to 3
                {kEnd, {}},                    // 2
                {kLet, {kI0, 0, 0, 0}},        // 3
                {kAdd, {kG0, 0, 100, 0}},      // 4: one more restart
                {kIfGe, {kG0, 0, 900, 11}},    // 5: the ninth process ends the game
                {kIfEq, {kScreen, 0, 200, 9}}, // 6: in w2: go to 9
                {kLet, {kScreen, 0, 200, 0}},  // 7: w2
                {kEnd, {}},                    // 8
                {kLet, {kScreen, 0, 0, 0}},    // 9: the plain window
                {kEnd, {}},                    // 10
                {kQuit, {}},                   // 11
            }));
  velktest::CharSpec hero;
  hero.x = 10;
  hero.y = 20;
  hero.action = 3;
  hero.scriptEvent = 2;
  ev.Set(5, velktest::CharacterEvent(hero));
  game.Row(1, formats::kCodeBmp, game.WriteBmp("pic\\hero.bmp", 32, 32));
  game.Row(1, formats::kCodePackedEvents, game.WriteEvents("scene1", ev));
  game.WriteSceneFile();
}

// Script restarts under X: every process of the chain shows its window, at
// the size of the mode it was started in, and the chain runs to its end.
TEST(X11RestartChain, EveryProcessOfAChainOfScriptRestartsShowsItsWindow) {
  REQUIRE_PROGRAM("Xvfb");
  velkx::XDisplay x(1024, 768, 24);
  ASSERT_TRUE(x.Ok()) << x.Error();
  velktest::GameFolder folder;
  MakeRestartChainGame(folder);
  Game first(x, folder.path(), {"-wm", "window"});
  ASSERT_GT(first.pid(), 0);

  std::vector<pid_t> order;                   // processes in the order they appeared
  std::map<pid_t, velkx::WindowInfo> shown;   // each one's window, once viewable
  const bool ended = velkx::WaitFor(
      [&] {
        first.Exited();  // reaps our own child; the others are their parents'
        const std::set<pid_t> now = ProcessesOf(first.exe());
        for (pid_t p : now)
          if (std::find(order.begin(), order.end(), p) == order.end()) order.push_back(p);
        for (const velkx::WindowInfo& w : x.Windows())
          if (w.viewable && now.count(w.pid) && !shown.count(w.pid)) shown[w.pid] = w;
        return now.empty() && first.Exited();
      },
      9 * kPatience);
  ASSERT_TRUE(ended) << order.size() << " processes so far";

  ASSERT_EQ(order.size(), 9u) << ReportText(folder.path());
  for (size_t i = 0; i < order.size(); ++i) {
    SCOPED_TRACE("process " + std::to_string(i));
    auto it = shown.find(order[i]);
    ASSERT_NE(it, shown.end()) << "no window";
    // The first and every other one after it run in the plain window; the rest in w2.
    const int scale = i % 2 == 0 ? 1 : 2;
    EXPECT_EQ(it->second.width, 320 * scale);
    EXPECT_EQ(it->second.height, 240 * scale);
  }
  EXPECT_NE(ReportText(folder.path()).find(EndLine()), std::string::npos);
}

// The restart keys under X: F11 (the preview window mode) and Alt+Enter (full
// screen) end the process and start one that shows its own window, which
// Esc then ends.
TEST_F(SampleGame, RestartKeysLeaveTheNewProcessWithItsWindow) {
  struct Case {
    const char* name;
    std::vector<const char*> keys;
    int width, height;
    int holdMs = 150, gapMs = 30;
  };
  const Case cases[] = {
      {"F11", {"F11"}, sample::kScreenW, sample::kScreenH},
      {"Alt+Enter", {"Alt_L", "Return"}, 1024, 768},
      {"Alt+Enter in one burst", {"Alt_L", "Return"}, 1024, 768, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    velkx::XDisplay x(1024, 768, 24);
    ASSERT_TRUE(x.Ok()) << x.Error();
    Game game(x, folder_, {"-wm", "window"});
    velkx::WindowInfo w;
    ASSERT_TRUE(game.WaitForWindow(x, &w)) << ReportText(folder_);
    // Keys are taken once the game runs its frames: wait for the hero.
    ASSERT_TRUE(velkx::WaitFor([&] { return !Find(GrabWindow(x, w), sample::kHeroFace).Empty(); }, kPatience));
    x.MovePointer(w.x + w.width / 2, w.y + w.height / 2);
    x.Chord(c.keys, c.holdMs, c.gapMs);
    ASSERT_TRUE(game.WaitForExit());
    EXPECT_TRUE(WIFEXITED(game.status()) && WEXITSTATUS(game.status()) == 0);

    pid_t next = 0;
    velkx::WindowInfo shown;
    ASSERT_TRUE(velkx::WaitFor(
        [&] {
          for (pid_t p : ProcessesOf(game.exe()))
            if (p != game.pid()) next = p;
          for (const velkx::WindowInfo& now : x.WindowsOf(next))
            if (now.viewable && now.width == c.width && now.height == c.height) shown = now;
          return shown.viewable;
        },
        kPatience))
        << "process " << next << ": " << shown.width << "x" << shown.height;
    x.MovePointer(shown.x + shown.width / 2, shown.y + shown.height / 2);
    ASSERT_TRUE(velkx::WaitFor([&] { return !Find(GrabWindow(x, shown), sample::kHeroFace).Empty(); }, kPatience));
    // The new process loads its carried-over state at its second frame; Esc
    // is held until it has gone.
    x.KeyDown("Escape");
    EXPECT_TRUE(velkx::WaitFor([&] { return ProcessesOf(game.exe()).empty(); }, kPatience));
    x.KeyUp("Escape");
  }
}

using velktest::Speakers;

// Every restart a player makes, each step of the F11 chain and Alt+Enter,
// brings the music back within a second: the relaunched runtime restores the
// game from a temp state that holds no music, so the sample's own play line
// must start it again. Each runtime writes its speakers into the disk
// driver's file afresh when it opens its device, before its first frame.
TEST_F(SampleGame, TheMusicPlaysWithinASecondOfEveryRestart) {
  struct Step {
    const char* name;
    std::vector<const char*> keys;
    int width, height;
  };
  const Step steps[] = {
      {"F11 to the preview window", {"F11"}, sample::kScreenW, sample::kScreenH},
      {"F11 to half size", {"F11"}, sample::kScreenW / 2, sample::kScreenH / 2},
      {"F11 to quarter size", {"F11"}, sample::kScreenW / 4, sample::kScreenH / 4},
      {"F11 back to the window", {"F11"}, sample::kScreenW, sample::kScreenH},
      {"Alt+Enter to full screen", {"Alt_L", "Return"}, 1024, 768},
  };
  velkx::XDisplay x(1024, 768, 24);
  ASSERT_TRUE(x.Ok()) << x.Error();
  const std::string speakers = dir_.path() + "/speakers.raw";
  Game game(x, folder_, {"-wm", "window"}, {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + speakers});
  velkx::WindowInfo w;
  ASSERT_TRUE(game.WaitForWindow(x, &w)) << ReportText(folder_);
  // Keys are taken once the game runs its frames: wait for the hero.
  ASSERT_TRUE(velkx::WaitFor([&] { return !Find(GrabWindow(x, w), sample::kHeroFace).Empty(); }, kPatience));
  std::set<pid_t> seen = {game.pid()};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    x.MovePointer(w.x + w.width / 2, w.y + w.height / 2);
    x.Chord(s.keys);
    // The next process, its window of the step's size running frames.
    pid_t next = 0;
    velkx::WindowInfo shown;
    ASSERT_TRUE(velkx::WaitFor(
        [&] {
          game.Exited();  // reaps our own child; the others are their parents'
          for (pid_t p : ProcessesOf(game.exe()))
            if (!seen.count(p)) next = p;
          for (const velkx::WindowInfo& now : x.WindowsOf(next))
            if (now.viewable && now.width == s.width && now.height == s.height) shown = now;
          return shown.viewable && !Find(GrabWindow(x, shown), sample::kHeroFace).Empty();
        },
        kPatience))
        << "process " << next << ": " << shown.width << "x" << shown.height;
    seen.insert(next);
    std::vector<double> mono;
    ASSERT_TRUE(velkx::WaitFor([&] { return (mono = Speakers(speakers)).size() >= host::kMixRate * 3 / 2; },
                               kPatience));
    EXPECT_LT(velktest::FirstLoud(mono), size_t(host::kMixRate)) << "no music in the first second after the restart";
    w = shown;
  }
  x.MovePointer(w.x + w.width / 2, w.y + w.height / 2);
  x.KeyDown("Escape");
  EXPECT_TRUE(velkx::WaitFor([&] { return ProcessesOf(game.exe()).empty(); }, kPatience));
  x.KeyUp("Escape");
}

}  // namespace
