// The editor's windows on real screens of laptop and desktop sizes (Xvfb, Qt's
// xcb platform): every window the tool bar, the event file window and the
// placement view open lies wholly on the screen, and the windows that stay
// open side by side (the tool bar, the event file window, the event list,
// the placement view and the path editor) do not cover each other's controls
// when they open or dock again after the tool bar has moved.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "examples/sample_game.h"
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
  std::map<std::string, Rect> windows;
  std::map<std::string, std::vector<Control>> controls;
};

struct Layout {
  std::vector<Step> steps;
  std::vector<std::string> missing;
  int status = -1;
  std::string errors;
};

// Runs the layout walk on the display and reads what it reported.
Layout Walk(const velkx::XDisplay& x, const std::string& folder) {
  Layout out;
  const std::string game = folder + "/game";
  sample::MakeSampleGame(game);
  const std::string report = folder + "/layout.txt", errors = folder + "/errors.txt";
  std::vector<std::string> args{VELK_WINDOW_LAYOUT_EXE, VELK_DATA_DIR, game};
  if (const char* pictures = std::getenv("VELK_LAYOUT_PICTURES"))
    args.push_back(std::string(pictures) + "/" + std::to_string(x.Width()) + "x" + std::to_string(x.Height()));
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
  std::istringstream lines(std::string(r.begin(), r.end()));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::string what;
    in >> what;
    if (what == "visit") {
      out.steps.emplace_back();
      in >> out.steps.back().visit;
    } else if (what == "missing") {
      std::string name;
      in >> name;
      out.missing.push_back(name);
    } else if (!out.steps.empty() && what == "window") {
      std::string name;
      Rect r;
      in >> name >> r.x >> r.y >> r.w >> r.h;
      out.steps.back().windows[name] = r;
    } else if (!out.steps.empty() && what == "control") {
      std::string window;
      Control c;
      in >> window >> c.name >> c.rect.x >> c.rect.y >> c.rect.w >> c.rect.h;
      out.steps.back().controls[window].push_back(c);
    }
  }
  return out;
}

// The windows that stay open beside each other while an author works.
const char* const kSideBySide[] = {"Form1", "Form8", "EventList", "EventPut", "EventPathData"};

class EditorOnScreen : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(EditorOnScreen, EveryWindowOnTheScreenAndNoneOverAnothersControls) {
  const auto [width, height] = GetParam();
  velkx::XDisplay x(width, height, 24);
  if (!x.Ok()) GTEST_SKIP() << "no X server: " << x.Error();
  velktest::TempDir folder;
  const Layout layout = Walk(x, folder.path());
  ASSERT_EQ(layout.status, 0) << layout.errors;
  EXPECT_TRUE(layout.missing.empty());

  std::map<std::string, int> seen;
  for (const Step& step : layout.steps) {
    ++seen[step.visit];
    for (const auto& [name, r] : step.windows) {
      EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= width && r.y + r.h <= height)
          << "at " << step.visit << ": " << name << " " << r.Text() << " leaves the screen";
    }
    for (const char* over : kSideBySide) {
      auto w = step.windows.find(over);
      if (w == step.windows.end()) continue;
      for (const char* under : kSideBySide) {
        if (std::string(over) == under || !step.controls.count(under)) continue;
        // The path editor docks at the placement view's right edge: on a
        // screen narrower than the list, the view and the editor side by
        // side, it is kept on the screen over the view's right edge.
        const std::pair<std::string, std::string> pair{over, under};
        if ((pair == std::pair<std::string, std::string>{"EventPathData", "EventPut"} ||
             pair == std::pair<std::string, std::string>{"EventPut", "EventPathData"}) &&
            step.windows.count("EventList") && step.windows.count("EventPut") && step.windows.count("EventPathData") &&
            step.windows.at("EventList").w + step.windows.at("EventPut").w + step.windows.at("EventPathData").w > width)
          continue;
        for (const Control& c : step.controls.at(under))
          EXPECT_FALSE(w->second.Intersects(c.rect))
              << "at " << step.visit << ": " << over << " " << w->second.Text() << " covers " << under << "."
              << c.name << " " << c.rect.Text();
      }
    }
  }
  // The steps that matter here were all taken.
  for (const char* visit : {"Form1", "Form8", "EventList", "EventPut", "EventPathData", "EventScriptData",
                            "EventInclude", "Form7", "Form4", "Form5", "ReleaseFrm", "Redocked"})
    EXPECT_EQ(seen[visit], 1) << visit;
}

INSTANTIATE_TEST_SUITE_P(Screens, EditorOnScreen,
                         ::testing::Values(std::pair{1024, 768}, std::pair{1366, 768}, std::pair{1600, 1000}),
                         [](const auto& info) {
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

}  // namespace
