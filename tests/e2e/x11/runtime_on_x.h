// The built runtime started on a test's X server, and what its tests read
// back from the screen: a game process with its window, colour boxes on a
// grabbed picture, and a small game whose one character follows the mouse.
#pragma once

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
#include <string>
#include <vector>

#include "examples/sample_game.h"
#include "formats/stage_info.h"
#include "host/core/sjis.h"
#include "tests/e2e/x11/x_display.h"
#include "tests/support/fixtures.h"

namespace velkgame {

// Generous: a loaded machine runs these sanitizer builds slowly.
inline constexpr double kPatience = 60;

inline bool ProgramExists(const char* name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string file = dirs.substr(start, end - start) + "/" + name;
    if (::access(file.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

#define REQUIRE_PROGRAM(name) \
  if (!ProgramExists(name)) GTEST_SKIP() << name << " is not installed (scripts/install-deps.sh installs it)"

inline std::string ReportText(const std::string& folder) {
  const velktest::Bytes b = velktest::ReadFile(folder + "/REPORT.TXT");
  return std::string(b.begin(), b.end());
}

inline const std::string& EndLine() {
  static const std::string line = host::Utf8ToSjis("……　プログラム終了　……");
  return line;
}

// A runtime started in a game folder on the test's X display; `extraEnv` entries
// ("NAME=value") replace the display's environment entries of that name.
class Game {
 public:
  Game(velkx::XDisplay& x, const std::string& folder, const std::vector<std::string>& args,
       const std::vector<std::string>& extraEnv = {})
      : folder_(folder) {
    exe_ = folder + "/VelkDebug";
    std::filesystem::copy_file(VELK_DEBUG_EXE, exe_, std::filesystem::copy_options::overwrite_existing);
    ::chmod(exe_.c_str(), 0755);
    std::vector<std::string> all{exe_};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<std::string> env;
    for (const std::string& e : velkx::EnvironmentFor(x)) {
      const std::string name = e.substr(0, e.find('=') + 1);
      if (std::none_of(extraEnv.begin(), extraEnv.end(), [&](const std::string& o) { return o.rfind(name, 0) == 0; }))
        env.push_back(e);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> argv, envp;
    for (auto& s : all) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    velktest::ScopedChdir cd(folder);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string errors = folder + "/stderr.txt";
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid_, exe_.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Game() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  pid_t pid() const { return pid_; }
  const std::string& exe() const { return exe_; }

  // The process's viewable window once it has one.
  bool WaitForWindow(velkx::XDisplay& x, velkx::WindowInfo* out, double seconds = kPatience) {
    return velkx::WaitFor(
        [&] {
          for (const velkx::WindowInfo& w : x.WindowsOf(pid_))
            if (w.viewable) {
              *out = w;
              return true;
            }
          return Exited();
        },
        seconds) &&
           !exited_;
  }

  bool Exited() {
    if (exited_) return true;
    int status = 0;
    if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
      exited_ = true;
      status_ = status;
    }
    return exited_;
  }
  bool WaitForExit(double seconds = kPatience) { return velkx::WaitFor([&] { return Exited(); }, seconds); }
  int status() const { return status_; }

 private:
  std::string folder_, exe_;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = -1;
};

// Bounding box of the pixels close to `colour` (channels within `tolerance`).
struct Box {
  int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
  bool Empty() const { return right < 0; }
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};

inline bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
  return true;
}

// Tolerance enough for a 16-bit screen's rounding.
inline Box Find(const velkx::Picture& pic, uint32_t colour, int tolerance = 8) {
  Box b;
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x)
      if (Near(pic.At(x, y), colour, tolerance)) {
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
        b.right = std::max(b.right, x);
        b.bottom = std::max(b.bottom, y);
      }
  return b;
}

inline velkx::Picture GrabWindow(velkx::XDisplay& x, const velkx::WindowInfo& w) {
  return x.Grab(w.x, w.y, w.width, w.height);
}


// A 320 x 240 game whose one character (8 x 8, magenta) follows the mouse:
// the mouse-cursor action places the cursor on the character's start
// (160, 120) at the first frame, then puts the character where the mouse is.
inline constexpr uint32_t kPointerColour = 0xFF00FF;
inline void MakeMouseGame(velktest::GameFolder& game) {
  game.Settings("Mouse", 320, 240);
  velktest::EventFileBuilder ev(2, 2, 2);
  velktest::CharSpec layer;
  layer.kind = formats::kKindCharDraw;
  layer.width = 320;
  layer.height = 240;
  ev.Set(0, velktest::CharacterEvent(layer));
  velktest::CharSpec pointer;
  pointer.x = 160;
  pointer.y = 120;
  pointer.action = 2;
  pointer.width = pointer.height = 8;
  ev.Set(4, velktest::CharacterEvent(pointer));
  game.Row(1, formats::kCodeBmp, game.WriteBmp("pic\\pointer.bmp", 8, 8, [](int, int) { return kPointerColour; }));
  game.Row(1, formats::kCodePackedEvents, game.WriteEvents("scene1", ev));
  game.WriteSceneFile();
}

// The sample game made afresh in a folder of its own for each test.
class SampleGame : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_PROGRAM("Xvfb");
    folder_ = dir_.path() + "/sample";
    sample::MakeSampleGame(folder_);
  }
  velktest::TempDir dir_;
  std::string folder_;
};

}  // namespace velkgame
