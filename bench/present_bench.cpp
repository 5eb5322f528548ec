// Where a player waits for the screen: an empty frame (clear the back buffer
// and present it to the window) against a plain SDL2 program that clears its
// window surface and updates the window, in one pass (two peers: one clears with
// memset, the fastest clear for a black frame, against which the goal is set,
// and one with SDL_FillRect, for comparison only), and, when the runtime and the
// test fixtures are built, the whole process that starts a game and quits
// after one frame against an SDL2 program that opens a window, shows one frame
// and quits. The two processes run in turn, pair by pair, and their ratio is
// the median of the pairs' ratios: on a shared machine one slow run or a
// change of load between the two sides would move a ratio of means. Prints
// the ratios at the end (ours / peer: below 1 is faster; with repetitions,
// of the medians). Uses SDL's dummy video driver unless SDL_VIDEODRIVER
// names another. The dummy driver's SDL_UpdateWindowSurface does nothing, so
// headless the empty frames time only the clear and our copy to the window:
// bench/present_under_xvfb.sh runs this under Xvfb with SDL's x11 driver,
// where both sides put their pixels on the X server. A side that cannot run
// (no window, a screen that does not start, a program that fails) stops the
// run.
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
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/scratch_folder.h"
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
  if (!window || kaDraw::Screen() == 0) StopRun("before timing", "empty frame: the screen does not start");
  host::Surface* back = kaDraw::BackBuffer();
  for (auto _ : state) {
    back->Blt(nullptr, nullptr, nullptr, host::kBltColorFill | host::kBltWait, 0);
    kaDraw::Present();
  }
  kaDraw::test::ResetScreen();
  SDL_DestroyWindow(window);
}

// An idle 16-bit game's frame (clear and present) at 320 x 240, in a window
// of its size (at the desktop's depth, as a window runs) and in full screen,
// where the mode is shown scaled onto the whole desktop. The goal: full
// screen keeps 60 frames a second with half of each 16.7 ms frame left to the
// game's drawing and scripts, so its idle frame takes at most half a frame.
// Meant for SDL's x11 driver on a real desktop (under Xvfb, the desktop is
// Xvfb's screen).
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
  if (!window || kaDraw::Screen() == 0 || (fullScreen && kaDraw::State.colorDepth != 16))
    StopRun("before timing", std::string("idle frame: the ") + (fullScreen ? "full-screen" : "windowed") +
                                 " 16-bit screen does not start");
  host::Surface* back = kaDraw::BackBuffer();
  for (auto _ : state) {
    back->Blt(nullptr, nullptr, nullptr, host::kBltColorFill | host::kBltWait, 0x1234);
    kaDraw::Present();
  }
  kaDraw::test::ResetScreen();
  SDL_DestroyWindow(window);
}

// Clears a surface to black (all-zero bytes) with memset, row by row where
// the rows are padded.
void MemsetBlack(SDL_Surface* s) {
  const size_t row = size_t(s->w) * s->format->BytesPerPixel;
  auto* p = static_cast<uint8_t*>(s->pixels);
  if (size_t(s->pitch) == row) {
    std::memset(p, 0, row * size_t(s->h));
    return;
  }
  for (int y = 0; y < s->h; ++y) std::memset(p + size_t(y) * size_t(s->pitch), 0, row);
}

// The way an SDL2 program draws without a renderer: clear the window's own
// surface and update the window; one pass.
void SdlEmptyFrame(benchmark::State& state, bool memsetClear) {
  SDL_Window* window = SDL_CreateWindow("peer", 0, 0, kW, kH, SDL_WINDOW_HIDDEN);
  if (!window || !SDL_GetWindowSurface(window)) StopRun("before timing", "the peer's window does not open");
  for (auto _ : state) {
    SDL_Surface* ws = SDL_GetWindowSurface(window);
    if (memsetClear)
      MemsetBlack(ws);
    else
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
    if (sa < 0 || sb < 0) StopRun("while timing", sa < 0 ? "our one-frame program failed" : "the peer's program failed");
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
  // The screen writes its log in the current folder: the run's scratch
  // folder, which also holds the game, removed at the end.
  const std::string& folder = ScratchFolder();
  if (chdir(folder.c_str()) != 0) return 1;
  benchmark::RegisterBenchmark("ours/empty-frame", OursEmptyFrame);
  benchmark::RegisterBenchmark("sdl2-memset/empty-frame", SdlEmptyFrame, true);
  benchmark::RegisterBenchmark("sdl2-fillrect/empty-frame", SdlEmptyFrame, false);
  benchmark::RegisterBenchmark("ours/idle-frame-16bit/window", OursIdleFrame, false)->UseRealTime();
  benchmark::RegisterBenchmark("ours/idle-frame-16bit/full-screen", OursIdleFrame, true)->UseRealTime();
#ifdef VELK_DEBUG_EXE
  velktest::GameFolder game;
  const std::string exe = MakeOneFrameGame(game);
  if (!exe.empty())
    benchmark::RegisterBenchmark("ours-vs-sdl2/one-frame-process", TimeProcessPairs,
                                 std::vector<std::string>{exe, "-wm", "window", "-novsync"}, game.path(),
                                 std::vector<std::string>{SDL2_ONE_FRAME_EXE}, folder)
        ->UseManualTime()
        ->Iterations(41);
#endif
  benchmark::Initialize(&argc, argv);
  TimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // goal 0: printed for comparison only.
  auto ratio = [&](const char* a, const char* b, double goal) {
    const double ta = reporter.Seconds(a), tb = reporter.Seconds(b);
    if (ta <= 0 || tb <= 0) return;
    char label[96];
    std::snprintf(label, sizeof label, "%-24s / %-26s", a, b);
    if (goal > 0) PrintRatio(label, ta / tb, goal);
    else PrintComparison(label, ta / tb);
  };
  const char* driver = SDL_GetCurrentVideoDriver();
  std::printf("\nvideo driver: %s%s\n", driver ? driver : "none",
              driver && std::strcmp(driver, "dummy") == 0 ? " (presents nothing: the empty frames time the clear and the copy)"
                                                          : "");
  ratio("ours/empty-frame", "sdl2-memset/empty-frame", 1.3);
  ratio("ours/empty-frame", "sdl2-fillrect/empty-frame", 0);
  {
    // What the idle frames cost; the goal is on the full-screen one alone.
    const double window = reporter.Seconds("ours/idle-frame-16bit/window/real_time");
    const double full = reporter.Seconds("ours/idle-frame-16bit/full-screen/real_time");
    constexpr double kFrame = 1.0 / 60;
    if (window > 0 && full > 0) {
      char label[192];
      std::snprintf(label, sizeof label, "16-bit idle frame, full screen %.3f ms / window %.3f ms (desktop %d x %d)",
                    full * 1e3, window * 1e3, host::DesktopWidth(), host::DesktopHeight());
      PrintComparison(label, full / window);
      std::snprintf(label, sizeof label, "16-bit idle frame, full screen %.3f ms / one 60 fps frame %.1f ms", full * 1e3,
                    kFrame * 1e3);
      PrintRatio(label, full / kFrame, 0.5);
    }
  }
  for (const auto& [name, c] : reporter.counters) {
    if (name.rfind("ours-vs-sdl2/one-frame-process", 0) != 0 || !c.count("ratio")) continue;
    char label[160];
    std::snprintf(label, sizeof label,
                  "ours/one-frame-process / sdl2/one-frame-process (medians %.1f / %.1f ms, median of alternating pairs)",
                  double(c.at("ours_ms")), double(c.at("sdl2_ms")));
    PrintRatio(label, double(c.at("ratio")), 4.0);
    if (c.count("ratio_net")) {
      std::snprintf(label, sizeof label,
                    "ours/one-frame-process / sdl2/one-frame-process, our first frame's %.0f ms pacing wait taken off",
                    kFirstFrameWait * 1e3);
      PrintComparison(label, double(c.at("ratio_net")));
    }
  }
  benchmark::Shutdown();
  SDL_Quit();
  return 0;
}
