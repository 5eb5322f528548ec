// Where a player waits for the screen: an empty frame (clear the back buffer
// and present it to the window) against a plain SDL2 program that clears its
// window surface and updates the window, in one pass, and, when the runtime and the
// test fixtures are built, the whole process that starts a game and quits
// after one frame against an SDL2 program that opens a window, shows one frame
// and quits. The two processes run in turn, pair by pair, and their ratio is
// the median of the pairs' ratios: on a shared machine one slow run or a
// change of load between the two sides would move a ratio of means. Prints
// the ratios at the end (ours / peer: below 1 is faster; with repetitions,
// of the medians). Uses SDL's dummy video driver unless SDL_VIDEODRIVER
// names another.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "host/video/display.h"
#include "host/video/surface.h"
#include "runtime/platform/present.h"
#include "runtime/platform/screen.h"
#ifdef VELK_DEBUG_EXE
#include "tests/support/fixtures.h"
#endif

extern char** environ;

namespace {

constexpr int kW = 640, kH = 480;

// The ratio reporter, also keeping each benchmark's counters: the median
// aggregate's where repetitions report one, else the last run's.
class TimeReporter : public RatioReporter {
 public:
  std::map<std::string, benchmark::UserCounters> counters;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      const std::string name = r.run_name.str();
      if (r.run_type == Run::RT_Aggregate) {
        if (r.aggregate_name == "median") {
          counters[name] = r.counters;
          fromMedian_.insert(name);
        }
      } else if (!r.error_occurred && r.iterations > 0 && !fromMedian_.count(name)) {
        counters[name] = r.counters;
      }
    }
    RatioReporter::ReportRuns(runs);
  }

 private:
  std::set<std::string> fromMedian_;
};

void OursEmptyFrame(benchmark::State& state) {
  SDL_Window* window = SDL_CreateWindow("ours", 0, 0, kW, kH, SDL_WINDOW_HIDDEN);
  kaDraw::test::ResetScreen();
  kaDraw::State.configuredWidth = kW;
  kaDraw::State.configuredHeight = kH;
  kaDraw::State.colorDepth = 32;
  kaDraw::State.window = window;
  kaDraw::VsyncMode = 0;  // presents at once, as "-novsync" does
  if (!window || kaDraw::Screen() == 0) {
    state.SkipWithError("the screen does not start");
    return;
  }
  host::Surface* back = kaDraw::BackBuffer();
  for (auto _ : state) {
    back->Blt(nullptr, nullptr, nullptr, host::kBltColorFill | host::kBltWait, 0);
    kaDraw::Present();
  }
  kaDraw::test::ResetScreen();
  SDL_DestroyWindow(window);
}

// An idle 16-bit game's frame (clear and present) at 320 x 240, in a window
// of its size (at the desktop's depth, as a window runs) and in full screen, where the mode is shown scaled onto the
// whole desktop: run side by side, their ratio is what full screen keeps of
// the windowed frame rate. Meant for SDL's x11 driver on a real desktop.
void OursIdleFrame(benchmark::State& state, bool fullScreen) {
  constexpr int kGameW = 320, kGameH = 240;
  SDL_Window* window = SDL_CreateWindow("ours", 0, 0, kGameW, kGameH, 0);
  kaDraw::test::ResetScreen();
  kaDraw::State.configuredWidth = kGameW;
  kaDraw::State.configuredHeight = kGameH;
  kaDraw::State.fullScreen = fullScreen ? 1 : 0;
  kaDraw::State.colorDepth = 16;
  kaDraw::State.window = window;
  kaDraw::VsyncMode = 0;
  // A window takes the desktop's depth.
  if (!window || kaDraw::Screen() == 0 || (fullScreen && kaDraw::State.colorDepth != 16)) {
    state.SkipWithError("the screen does not start");
    return;
  }
  host::Surface* back = kaDraw::BackBuffer();
  for (auto _ : state) {
    back->Blt(nullptr, nullptr, nullptr, host::kBltColorFill | host::kBltWait, 0x1234);
    kaDraw::Present();
  }
  kaDraw::test::ResetScreen();
  SDL_DestroyWindow(window);
}

// The way an SDL2 program draws without a renderer: clear the window's own
// surface and update the window; one pass.
void SdlEmptyFrame(benchmark::State& state) {
  SDL_Window* window = SDL_CreateWindow("peer", 0, 0, kW, kH, SDL_WINDOW_HIDDEN);
  if (!window || !SDL_GetWindowSurface(window)) {
    state.SkipWithError("no window");
    return;
  }
  for (auto _ : state) {
    SDL_Surface* ws = SDL_GetWindowSurface(window);
    SDL_FillRect(ws, nullptr, 0);
    SDL_UpdateWindowSurface(window);
  }
  SDL_DestroyWindow(window);
}

// Runs a program to its end; its wall time, or a negative value on failure.
double RunOnce(const std::vector<std::string>& argv, const std::string& folder) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0.0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// The frame step paces every frame, the first one too: it sleeps the frame
// time less 1 ms (16 ms at 60 frames a second) before presenting, even when
// the game quits in that frame. The peer presents at once.
constexpr double kFirstFrameWait = 0.016;

// Each iteration runs our program, then the peer; the iteration's time is
// ours. The counters give both sides' median times, the median of the pairs'
// ratios and the same with our first frame's pacing wait taken off.
void TimeProcessPairs(benchmark::State& state, const std::vector<std::string>& ours, const std::string& oursFolder,
                      const std::vector<std::string>& peer, const std::string& peerFolder) {
  std::vector<double> a, b, ratio, ratioNet;
  for (auto _ : state) {
    const double sa = RunOnce(ours, oursFolder);
    const double sb = RunOnce(peer, peerFolder);
    if (sa < 0 || sb < 0) {
      state.SkipWithError(sa < 0 ? "our program failed" : "the peer failed");
      return;
    }
    a.push_back(sa);
    b.push_back(sb);
    ratio.push_back(sa / sb);
    ratioNet.push_back((sa - kFirstFrameWait) / sb);
    state.SetIterationTime(sa);
  }
  state.counters["ours_ms"] = Median(a) * 1e3;
  state.counters["sdl2_ms"] = Median(b) * 1e3;
  state.counters["ratio"] = Median(ratio);
  state.counters["ratio_net"] = Median(ratioNet);
}

#ifdef VELK_DEBUG_EXE
// A game of one scene whose script ends the game at its first frame.
std::string MakeOneFrameGame(velktest::GameFolder& game) {
  constexpr int32_t kQuit = 37;
  game.Settings("One Frame", kW, kH);
  velktest::EventFileBuilder ev(2, 2, 2);
  ev.Set(2, velktest::ScriptEvent({{kQuit, {}}}));
  velktest::CharSpec c;
  c.action = 3;
  c.scriptEvent = 2;
  ev.Set(5, velktest::CharacterEvent(c));
  game.Row(1, formats::kCodeBmp, game.WriteBmp("pic\\c.bmp", 32, 32));
  game.Row(1, formats::kCodePackedEvents, game.WriteEvents("scene1", ev));
  game.WriteSceneFile();
  const std::string exe = game.Path("VelkDebug");
  std::error_code ec;
  std::filesystem::copy_file(VELK_DEBUG_EXE, exe, std::filesystem::copy_options::overwrite_existing, ec);
  return ec ? std::string() : exe;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  // Headless unless told otherwise; the processes inherit it.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // Both sides show their window's pixels the same way: the runtime's, as
  // they are rather than through a GL texture.
  setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  char folder[] = "/tmp/velkbench-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  // The screen writes its log in the current folder: this one, removed at the end.
  struct RemoveFolder {
    const char* path;
    ~RemoveFolder() {
      std::error_code ec;
      std::filesystem::current_path("/", ec);
      std::filesystem::remove_all(path, ec);
    }
  } removeFolder{folder};
  if (chdir(folder) != 0) return 1;
  benchmark::RegisterBenchmark("ours/empty-frame", OursEmptyFrame);
  benchmark::RegisterBenchmark("sdl2/empty-frame", SdlEmptyFrame);
  benchmark::RegisterBenchmark("ours/idle-frame-16bit/window", OursIdleFrame, false)->UseRealTime();
  benchmark::RegisterBenchmark("ours/idle-frame-16bit/full-screen", OursIdleFrame, true)->UseRealTime();
#ifdef VELK_DEBUG_EXE
  velktest::GameFolder game;
  const std::string exe = MakeOneFrameGame(game);
  if (!exe.empty())
    benchmark::RegisterBenchmark("ours-vs-sdl2/one-frame-process", TimeProcessPairs,
                                 std::vector<std::string>{exe, "-wm", "window", "-novsync"}, game.path(),
                                 std::vector<std::string>{SDL2_ONE_FRAME_EXE}, std::string(folder))
        ->UseManualTime()
        ->Iterations(41);
#endif
  benchmark::Initialize(&argc, argv);
  TimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const char* a, const char* b, const char* target) {
    const double ta = reporter.Seconds(a), tb = reporter.Seconds(b);
    if (ta <= 0 || tb <= 0) return;
    std::printf("%-24s / %-24s = %.3f  (target %s)\n", a, b, ta / tb, target);
  };
  std::printf("\n");
  ratio("ours/empty-frame", "sdl2/empty-frame", "<= 1.3");
  {
    // Frame rates: the runtime paces at 60 frames a second at most.
    const double window = reporter.Seconds("ours/idle-frame-16bit/window/real_time");
    const double full = reporter.Seconds("ours/idle-frame-16bit/full-screen/real_time");
    if (window > 0 && full > 0) {
      const double fw = 1 / window, ff = 1 / full;
      std::printf("16-bit idle frame, full screen / window: %.0f / %.0f frames a second = %.3f; "
                  "paced at 60: %.3f  (target >= 0.9; desktop %d x %d)\n",
                  ff, fw, ff / fw, std::min(ff, 60.0) / std::min(fw, 60.0), host::DesktopWidth(),
                  host::DesktopHeight());
    }
  }
  for (const auto& [name, c] : reporter.counters) {
    if (name.rfind("ours-vs-sdl2/one-frame-process", 0) != 0 || !c.count("ratio")) continue;
    std::printf("%-24s / %-24s = %.3f  (target <= 4; medians %.1f / %.1f ms, %s)\n", "ours/one-frame-process",
                "sdl2/one-frame-process", double(c.at("ratio")), double(c.at("ours_ms")), double(c.at("sdl2_ms")),
                "median of alternating pairs");
    if (c.count("ratio_net"))
      std::printf("%-24s / %-24s = %.3f  (our first frame's %.0f ms pacing wait taken off)\n",
                  "ours/one-frame-process", "sdl2/one-frame-process", double(c.at("ratio_net")),
                  kFirstFrameWait * 1e3);
  }
  benchmark::Shutdown();
  SDL_Quit();
  return 0;
}
