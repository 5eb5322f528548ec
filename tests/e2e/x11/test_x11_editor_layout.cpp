// The editor's windows on real screens of laptop and desktop sizes (Xvfb, Qt's
// xcb platform), bare and under a window manager that draws title bars and
// reserves a panel's room at the bottom: every window the tool bar, the event
// file window and the placement view open lies wholly (frame and title bar
// included) inside the work area, and the windows that stay open side by side
// (the tool bar, the event file window, the event list, the placement view
// and the path editor) do not cover each other's controls when they open or
// dock again after the tool bar has moved; the windows that open over them
// (the path editor, the script editor, the map editor and its palette) cover
// none of their controls where the screen has room for that.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "examples/sample_game.h"
#include "formats/stage_info.h"
#include "tests/e2e/x11/x_display.h"
#include "tests/support/fixtures.h"

namespace {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool Intersects(const Rect& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
  std::string Text() const {
    return "(" + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" + std::to_string(h) + ")";
  }
};

struct Control {
  std::string name;
  Rect rect;
};

struct Step {
  std::string visit;
  std::map<std::string, Rect> windows;  // frames
  std::map<std::string, Rect> clients;
  Rect workArea;  // as the editor sees it
  std::map<std::string, std::vector<Control>> controls;
};

struct Layout {
  std::vector<Step> steps;
  std::vector<std::pair<Rect, Rect>> outsideMoves;  // where the tool bar's window was put, where its frame went
  bool outsideMoveSkipped = false;
  std::vector<std::string> missing;
  int status = -1;
  std::string errors;
};

// The screen, the window manager and the game of one case.
struct Screen {
  int width, height;
  bool windowManager;   // openbox, with title bars and borders
  int panel;            // pixels reserved at the bottom, as a panel would
  int gameWidth, gameHeight;
  std::string Name() const {
    std::string n = std::to_string(width) + "x" + std::to_string(height);
    if (windowManager) n += "_openbox";
    if (panel) n += "_panel" + std::to_string(panel);
    return n + "_game" + std::to_string(gameWidth) + "x" + std::to_string(gameHeight);
  }
};

// Runs the layout walk on the display and reads what it reported.
Layout Walk(const velkx::XDisplay& x, const std::string& folder, const Screen& screen) {
  Layout out;
  const std::string game = folder + "/game";
  if (screen.gameWidth == sample::kScreenW && screen.gameHeight == sample::kScreenH)
    sample::MakeSampleGame(game);
  else
    sample::MakeSampleGame(game, {sample::SettingRow(formats::kCodeScreenWidth, std::to_string(screen.gameWidth)),
                                  sample::SettingRow(formats::kCodeScreenHeight, std::to_string(screen.gameHeight))});
  const std::string report = folder + "/layout.txt", errors = folder + "/errors.txt";
  std::vector<std::string> args{VELK_WINDOW_LAYOUT_EXE};
  if (screen.windowManager) args.push_back("--framed");
  args.insert(args.end(), {VELK_DATA_DIR, game});
  if (const char* pictures = std::getenv("VELK_LAYOUT_PICTURES"))
    args.push_back(std::string(pictures) + "/" + screen.Name());
  std::vector<std::string> env = velkx::EnvironmentFor(x);
  for (auto it = env.begin(); it != env.end();)
    it = it->rfind("QT_QPA_PLATFORM=", 0) == 0 ? env.erase(it) : it + 1;
  env.push_back("QT_QPA_PLATFORM=xcb");
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  if (pid <= 0) return out;
  int status = 0;
  const bool ended = velkx::WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 240);
  if (!ended) {
    ::kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  out.status = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const velktest::Bytes e = velktest::ReadFile(errors);
  out.errors.assign(e.begin(), e.end());
  const velktest::Bytes r = velktest::ReadFile(report);
  // Beside the pictures, what the walk reported at each of them.
  if (const char* pictures = std::getenv("VELK_LAYOUT_PICTURES")) {
    velktest::WriteFile(std::string(pictures) + "/" + screen.Name() + "/layout.txt", r);
    velktest::WriteFile(std::string(pictures) + "/" + screen.Name() + "/errors.txt", e);
  }
  std::istringstream lines(std::string(r.begin(), r.end()));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::string what;
    in >> what;
    if (what == "visit") {
      out.steps.emplace_back();
      in >> out.steps.back().visit;
    } else if (what == "outside-move") {
      std::string word;
      in >> word;
      if (word == "skipped") {
        out.outsideMoveSkipped = true;
        continue;
      }
      Rect to, frame;
      to.x = std::stoi(word);
      in >> to.y >> frame.x >> frame.y;
      out.outsideMoves.emplace_back(to, frame);
    } else if (what == "missing") {
      std::string name;
      in >> name;
      out.missing.push_back(name);
    } else if (!out.steps.empty() && what == "window") {
      std::string name;
      Rect r;
      in >> name >> r.x >> r.y >> r.w >> r.h;
      out.steps.back().windows[name] = r;
    } else if (!out.steps.empty() && what == "workarea") {
      std::string dash;
      Rect& r = out.steps.back().workArea;
      in >> dash >> r.x >> r.y >> r.w >> r.h;
    } else if (!out.steps.empty() && what == "client") {
      std::string name;
      Rect r;
      in >> name >> r.x >> r.y >> r.w >> r.h;
      out.steps.back().clients[name] = r;
    } else if (!out.steps.empty() && what == "control") {
      std::string window;
      Control c;
      in >> window >> c.name >> c.rect.x >> c.rect.y >> c.rect.w >> c.rect.h;
      out.steps.back().controls[window].push_back(c);
    }
  }
  // A window's title bar, which the author moves it by, counts as a control.
  for (Step& step : out.steps) {
    for (const auto& [name, frame] : step.windows) {
      auto client = step.clients.find(name);
      if (client != step.clients.end() && client->second.y > frame.y)
        step.controls[name].push_back({"(title bar)", {frame.x, frame.y, frame.w, client->second.y - frame.y}});
    }
  }
  return out;
}

// The windows that stay open beside each other while an author works.
const char* const kSideBySide[] = {"Form1", "Form8", "EventList", "EventPut", "EventPathData"};

// Windows that open over the side-by-side ones, at the visit that opens them.
// (The script editor and the map editor are taller than what the others
// leave free on any of these screens: they take the place that covers the
// fewest controls.)
const char* const kOpenOver[] = {"EventPathData", "Form5"};

// openbox with its stock look, and the room of a panel kept free at the bottom.
std::string WriteOpenboxConfig(const std::string& folder, int panel) {
  const std::string path = folder + "/rc.xml";
  std::ostringstream rc;
  rc << "<?xml version=\"1.0\"?>\n"
        "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
        "  <margins><top>0</top><bottom>"
     << panel
     << "</bottom><left>0</left><right>0</right></margins>\n"
        "  <desktops><number>1</number></desktops>\n"
        "</openbox_config>\n";
  velktest::WriteFile(path, rc.str());
  return path;
}

// On the laptop screens the path editor is taller than the view's canvas at
// its smallest and nothing beside the view is free: it stands on the canvas
// and may lie over the canvas's scroll bars.
bool MayCover(const std::string& over, const std::string& under, const std::string& control, int width) {
  return width < 1366 && over == "EventPathData" && under == "EventPut" &&
         (control == "HScroll1" || control == "VScroll1");
}

// The windows the tool bar docks around itself when it moves.
const char* const kDocked[] = {"EventList", "Form8", "EventPut", "EventPathData"};

// The tool bar the others dock around is covered last of all: its controls
// weigh more than any number of the others'.
constexpr int64_t kToolBarWeight = int64_t(1) << 32;
int64_t WeightOf(const std::string& window) { return window == "Form1" ? kToolBarWeight : 1; }

// How many controls of the others `name`'s frame covers and how many of its
// own the others' frames cover, at `frame`.
int64_t Conflicts(const Step& step, const std::string& name, const Rect& frame) {
  const Rect& here = step.windows.at(name);
  int64_t n = 0;
  for (const auto& [other, f] : step.windows) {
    if (other == name) continue;
    if (auto c = step.controls.find(other); c != step.controls.end())
      for (const Control& k : c->second) n += frame.Intersects(k.rect) ? WeightOf(other) : 0;
    if (auto c = step.controls.find(name); c != step.controls.end())
      for (const Control& k : c->second)
        n += f.Intersects({k.rect.x - here.x + frame.x, k.rect.y - here.y + frame.y, k.rect.w, k.rect.h});
  }
  return n;
}

// The fewest conflicts `name` could have anywhere in the work area, at its
// size, with the other windows where they are: every position tried.
int64_t FewestAnywhere(const Step& step, const std::string& name, const Rect& area) {
  const Rect& here = step.windows.at(name);
  const int nx = area.w - here.w + 1, ny = area.h - here.h + 1;
  if (nx <= 0 || ny <= 0) return 0;
  // Each rectangle of a conflict costs its weight over a range of top-left positions.
  std::vector<int64_t> grid(size_t(nx + 1) * size_t(ny + 1), 0);
  int64_t* g = grid.data();
  const size_t stride = size_t(nx) + 1;
  auto add = [&](int x0, int x1, int y0, int y1, int64_t weight) {
    x0 = std::max(x0 - area.x, 0), x1 = std::min(x1 - area.x, nx - 1);
    y0 = std::max(y0 - area.y, 0), y1 = std::min(y1 - area.y, ny - 1);
    if (x0 > x1 || y0 > y1) return;
    g[size_t(y0) * stride + size_t(x0)] += weight;
    g[size_t(y0) * stride + size_t(x1) + 1] -= weight;
    g[size_t(y1 + 1) * stride + size_t(x0)] -= weight;
    g[size_t(y1 + 1) * stride + size_t(x1) + 1] += weight;
  };
  for (const auto& [other, f] : step.windows) {
    if (other == name) continue;
    if (auto c = step.controls.find(other); c != step.controls.end())
      for (const Control& k : c->second)
        add(k.rect.x - here.w + 1, k.rect.x + k.rect.w - 1, k.rect.y - here.h + 1, k.rect.y + k.rect.h - 1,
            WeightOf(other));
    if (auto c = step.controls.find(name); c != step.controls.end())
      for (const Control& k : c->second) {
        const int ox = k.rect.x - here.x, oy = k.rect.y - here.y;  // in the frame
        add(f.x - ox - k.rect.w + 1, f.x + f.w - 1 - ox, f.y - oy - k.rect.h + 1, f.y + f.h - 1 - oy, 1);
      }
  }
  int64_t fewest = INT64_MAX;
  for (int y = 0; y < ny; ++y) {
    int64_t* row = g + size_t(y) * stride;
    for (int x = 1; x < nx; ++x) row[x] += row[x - 1];
    if (y > 0)
      for (int x = 0; x < nx; ++x) row[x] += row[x - stride];
    for (int x = 0; x < nx; ++x) fewest = std::min(fewest, row[x]);
  }
  return fewest;
}

class EditorOnScreen : public ::testing::TestWithParam<Screen> {};

TEST_P(EditorOnScreen, EveryWindowOnTheScreenAndNoneOverAnothersControls) {
  const Screen screen = GetParam();
  const int width = screen.width, height = screen.height;
  velkx::XDisplay x(width, height, 24);
  if (!x.Ok()) GTEST_SKIP() << "no X server: " << x.Error();
  velktest::TempDir folder;
  if (screen.windowManager) {
    ASSERT_TRUE(x.StartWindowManager({"openbox", "--config-file", WriteOpenboxConfig(folder.path(), screen.panel)}))
        << "openbox does not start";
  }
  const Layout layout = Walk(x, folder.path(), screen);
  ASSERT_EQ(layout.status, 0) << layout.errors;
  EXPECT_TRUE(layout.missing.empty());
  const Rect workArea{0, 0, width, height - screen.panel};

  std::map<std::string, int> seen;
  for (const Step& step : layout.steps) {
    ++seen[step.visit];
    // The editor sees the panel's room as taken.
    EXPECT_EQ(step.workArea.Text(), workArea.Text()) << "at " << step.visit;
    for (const auto& [name, r] : step.windows) {
      EXPECT_TRUE(r.x >= workArea.x && r.y >= workArea.y && r.x + r.w <= workArea.x + workArea.w &&
                  r.y + r.h <= workArea.y + workArea.h)
          << "at " << step.visit << ": " << name << " " << r.Text() << " leaves the work area " << workArea.Text();
    }
    if (screen.windowManager) {
      // Every frame the window manager drew is known: a title bar above the client.
      for (const auto& [name, r] : step.windows) {
        auto c = step.clients.find(name);
        ASSERT_NE(c, step.clients.end()) << name;
        EXPECT_GT(c->second.y, r.y) << "at " << step.visit << ": " << name << " has no title bar " << r.Text();
      }
    }
    if (step.visit.rfind("Redocked", 0) == 0) {
      // Docked again around the moved tool bar: each window covers no other
      // window's controls (nor has its own covered) wherever the work area
      // holds such a place for it, else no more than the fewest anywhere.
      for (const char* name : kDocked) {
        if (!step.windows.count(name)) continue;
        const int64_t covers = Conflicts(step, name, step.windows.at(name));
        if (covers == 0) continue;
        EXPECT_EQ(covers, FewestAnywhere(step, name, workArea))
            << "at " << step.visit << ": " << name << " " << step.windows.at(name).Text() << " covers " << covers
            << " controls where a place covering fewer is free";
      }
      continue;
    }
    // Dragged far to the right on a narrow screen, the tool bar with the
    // list below it and the view no longer fit side by side: no window
    // covers the tool bar's buttons then, the others may overlap.
    const bool crowded = step.windows.count("Form1") && step.windows.count("EventPut") &&
                         step.windows.at("Form1").x + step.windows.at("Form1").w + step.windows.at("EventPut").w >
                             workArea.x + workArea.w;
    for (const char* over : kSideBySide) {
      auto w = step.windows.find(over);
      if (w == step.windows.end()) continue;
      for (const char* under : kSideBySide) {
        if (std::string(over) == under || !step.controls.count(under)) continue;
        if (crowded && std::string(under) != "Form1") continue;
        // Where nothing else is free the path editor stands on the view's
        // canvas, above the view: the view covers nothing of it then.
        if (std::string(over) == "EventPut" && std::string(under) == "EventPathData") continue;
        for (const Control& c : step.controls.at(under))
          EXPECT_TRUE(MayCover(over, under, c.name, width) || (crowded && c.name == "(title bar)") ||
                      !w->second.Intersects(c.rect))
              << "at " << step.visit << ": " << over << " " << w->second.Text() << " covers " << under << "."
              << c.name << " " << c.rect.Text();
      }
    }
  }
  // A window that opens over the others covers none of their controls where
  // the screen has room for it: the path editor always (over the view's
  // canvas where nothing else is free), the chip palette on the wide screens.
  for (const Step& step : layout.steps) {
    for (const char* over : kOpenOver) {
      if (step.visit != over || (std::string(over) == "Form5" && width < 1366)) continue;
      auto w = step.windows.find(over);
      if (w == step.windows.end()) continue;
      for (const char* under : kSideBySide) {
        if (std::string(over) == under || !step.controls.count(under)) continue;
        for (const Control& c : step.controls.at(under)) {
          if (MayCover(over, under, c.name, width)) continue;
          EXPECT_FALSE(w->second.Intersects(c.rect))
              << "at " << step.visit << ": " << over << " " << w->second.Text() << " covers " << under << "."
              << c.name << " " << c.rect.Text();
        }
      }
    }
  }
  // Moved from outside (xdotool windowmove), the tool bar's frame lands where
  // it was put, its title bar on the screen, as another program's would.
  if (screen.windowManager && !layout.outsideMoveSkipped) {
    ASSERT_EQ(layout.outsideMoves.size(), 2u);
    for (const auto& [to, frame] : layout.outsideMoves)
      EXPECT_EQ(frame.Text(), to.Text()) << "the tool bar's window moved to " << to.x << "," << to.y;
  }
  // The steps that matter here were all taken.
  for (const char* visit : {"Form1", "Form8", "EventList", "EventPut", "EventPathData", "EventScriptData",
                            "EventInclude", "Form7", "Form4", "Form5", "ReleaseFrm", "Redocked", "RedockedFar",
                            "RedockedMiddle1", "RedockedMiddle2", "RedockedMiddle3"})
    EXPECT_EQ(seen[visit], 1) << visit;
}

constexpr int kSmallW = sample::kScreenW, kSmallH = sample::kScreenH;
INSTANTIATE_TEST_SUITE_P(Screens, EditorOnScreen,
                         ::testing::Values(Screen{1024, 768, false, 0, kSmallW, kSmallH},
                                           Screen{1366, 768, false, 0, kSmallW, kSmallH},
                                           Screen{1600, 1000, false, 0, kSmallW, kSmallH},
                                           Screen{1024, 768, true, 0, kSmallW, kSmallH},
                                           Screen{1366, 768, true, 40, kSmallW, kSmallH},
                                           Screen{1024, 768, true, 40, 640, 480},
                                           Screen{1366, 768, true, 0, 640, 480}),
                         [](const auto& info) { return info.param.Name(); });

}  // namespace
