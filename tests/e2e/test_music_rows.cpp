// A scene's MIDI and WMA music rows heard through SDL's disk audio driver:
// the runtime plays each looping, pauses and resumes it, silences it by its
// level and stops it, as the game's script says.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "formats/stage_info.h"
#include "tests/e2e/speakers.h"
#include "tests/host/audio/ogg_writer/ogg_writer.h"
#include "tests/host/audio/wma_writer/wma_writer.h"
#include "tests/support/fixtures.h"

extern char** environ;

namespace {

using formats::ScriptLine;

constexpr int32_t kAdd = 14, kIfGe = 43, kEnd = 8, kQuit = 37;
constexpr int32_t kPlayAudio = 2, kStopAudio = 3, kSetAudVol = 155, kPauseAudio = 157;
constexpr int32_t kI0 = 200;

// One second a phase, at 60 frames a second: 1-2 the music plays and loops
// (it lasts a second), 3 paused, 4 resumed, 5 at level 0, 6 at full level,
// 7 stopped; then the game ends.
constexpr int kPhase = 60;
std::vector<ScriptLine> MusicScript() {
  const int32_t end = 24, pause = 15, mute = 17, full = 19, stop = 21, quit = 23;
  auto at = [](int frame, int32_t to) { return ScriptLine{kIfGe, {kI0, 0, frame * 100, to}}; };
  return {
      {kAdd, {kI0, 0, 100, 0}},  // 0: frames so far
      at(7 * kPhase + 30, quit),  // 1
      at(6 * kPhase + 1, end), at(6 * kPhase, stop),  // 2, 3
      at(5 * kPhase + 1, end), at(5 * kPhase, full),  // 4, 5
      at(4 * kPhase + 1, end), at(4 * kPhase, mute),  // 6, 7
      at(3 * kPhase + 1, end), at(3 * kPhase, pause),  // 8, 9: resume
      at(2 * kPhase + 1, end), at(2 * kPhase, pause),  // 10, 11
      at(2, end),                                      // 12
      {kPlayAudio, {0, 0, 1, 0}},  {kEnd, {}},          // 13, 14: once, looping
      {kPauseAudio, {0, 0, 0, 0}}, {kEnd, {}},          // 15, 16
      {kSetAudVol, {0, 0, 0, 0}},  {kEnd, {}},          // 17, 18
      {kSetAudVol, {0, 0, 10000, 0}}, {kEnd, {}},       // 19, 20
      {kStopAudio, {0, 0, 0, 0}},  {kEnd, {}},          // 21, 22
      {kQuit, {}},                                      // 23
      {kEnd, {}},                                       // 24
  };
}

class MusicRows : public testing::Test {
 protected:
  // Runs the game with its music row naming `file`; what reached the speakers.
  std::vector<double> Run(const std::string& file, const velktest::Bytes& bytes) {
    game_.Settings("Music Game", 320, 240);
    velktest::EventFileBuilder ev(2, 2, 2);
    ev.Set(2, velktest::ScriptEvent(MusicScript()));
    velktest::CharSpec hero;
    hero.action = 3;
    hero.scriptEvent = 2;
    ev.Set(5, velktest::CharacterEvent(hero));
    game_.Row(1, formats::kCodeBmp, game_.WriteBmp("pic\\hero.bmp", 32, 32));
    game_.Row(1, formats::kCodeMusic, game_.WriteBytes(file, bytes));
    game_.Row(1, formats::kCodePackedEvents, game_.WriteEvents("scene1", ev));
    game_.WriteSceneFile();
    const std::string exe = game_.Path("VelkDebug");
    std::filesystem::copy_file(VELK_DEBUG_EXE, exe, std::filesystem::copy_options::overwrite_existing);
    ::chmod(exe.c_str(), 0755);
    const std::string speakers = game_.Path("speakers.raw");
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "SDL_VIDEODRIVER=", 16) && std::strncmp(*e, "SDL_AUDIODRIVER=", 16)) env.emplace_back(*e);
    env.insert(env.end(), {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + speakers});
    std::vector<std::string> args = {exe, "-wm", "window"};
    std::vector<char*> envp, argv;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    for (auto& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    {
      velktest::ScopedChdir cd(game_.path());
      if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return {};
    }
    int status = 0;
    bool finished = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!finished && std::chrono::steady_clock::now() < deadline) {
      if (waitpid(pid, &status, WNOHANG) == pid) finished = true;
      else std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!finished) {
      ::kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    EXPECT_TRUE(finished && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    return velktest::Speakers(speakers);
  }
  velktest::GameFolder game_;
};

// What the speakers played, tenth of a second by tenth: runs of music
// (louder than `loud`) and of silence, as (heard, seconds); a tenth between
// the two (a fading note) goes with the run before it.
std::vector<std::pair<bool, double>> Runs(const std::vector<double>& mono, double loud) {
  std::vector<std::pair<bool, double>> runs;
  const size_t tenth = host::kMixRate / 10;
  for (size_t at = 0; at + tenth <= mono.size(); at += tenth) {
    double peak = 0;
    for (size_t i = at; i < at + tenth; ++i) peak = std::max(peak, std::abs(mono[i]));
    const bool heard = peak > loud;
    if (!heard && peak >= 20.0 && !runs.empty()) {
      runs.back().second += 0.1;
      continue;
    }
    if (runs.empty() || runs.back().first != heard) runs.emplace_back(heard, 0.0);
    runs.back().second += 0.1;
  }
  return runs;
}

// The script's phases, each about a second long (its frames are counted,
// not timed): played and looped once (its file lasts a second), paused,
// resumed, at level 0, at full level, stopped to the end.
void ExpectThePhases(const std::vector<double>& mono, double loud) {
  std::vector<std::pair<bool, double>> runs = Runs(mono, loud);
  if (!runs.empty() && !runs.front().first) runs.erase(runs.begin());  // before the music starts
  std::string seen;
  for (const auto& [heard, seconds] : runs) seen += (heard ? " heard " : " silent ") + std::to_string(seconds);
  ASSERT_EQ(runs.size(), 6u) << seen;
  const struct {
    const char* what;
    double least, most;
  } expected[] = {{"played and looped", 1.7, 2.3}, {"paused", 0.7, 1.3},  {"resumed", 0.7, 1.3},
                  {"at level 0", 0.7, 1.3},        {"full level", 0.7, 1.3}, {"stopped", 0.5, 10.0}};
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(expected[i].what);
    EXPECT_EQ(runs[i].first, i % 2 == 0) << seen;
    EXPECT_GE(runs[i].second, expected[i].least) << seen;
    EXPECT_LE(runs[i].second, expected[i].most) << seen;
  }
}

TEST_F(MusicRows, AMidiRowLoopsPausesTakesItsLevelAndStops) {
  // Four quarter notes, a second, through the General MIDI synthesizer.
  const std::vector<double> mono = Run("bgm/theme.mid", velktest::MakeMidi(4, 96, 250000));
  ExpectThePhases(mono, 100.0);
}

TEST_F(MusicRows, AWmaRowLoopsPausesTakesItsLevelAndStops) {
  const std::vector<double> mono = Run("bgm/theme.wma", velktest::MakeWma(22050, 2, velktest::Tone(22050, 2, 22050)));
  ExpectThePhases(mono, 2000.0);
}

}  // namespace
