// A scene whose looping MIDI music row floods the synthesizer with events
// keeps the game at its frame rate: the script quits at its frame 300 (5 s
// at 60 frames a second) well within the run's deadline, and the flood is heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/stage_info.h"
#include "tests/e2e/run_game.h"
#include "tests/e2e/speakers.h"
#include "tests/support/fixtures.h"
#include "tests/support/music/music_files.h"

namespace {

using formats::ScriptLine;

constexpr int32_t kAdd = 14, kIfGe = 43, kEnd = 8, kQuit = 37, kPlayAudio = 2;
constexpr int32_t kI0 = 200;
constexpr int kQuitFrame = 300;

// Plays the music row looping at the first frame, quits at frame 300.
std::vector<ScriptLine> Script() {
  return {
      {kAdd, {kI0, 0, 100, 0}},                          // 0: frames so far
      {kIfGe, {kI0, 0, kQuitFrame * 100, 5}},            // 1
      {kIfGe, {kI0, 0, 200, 6}},                         // 2
      {kPlayAudio, {0, 0, 1, 0}},                        // 3: looping
      {kEnd, {}},                                        // 4
      {kQuit, {}},                                       // 5
      {kEnd, {}},                                        // 6
  };
}

class MidiStorm : public testing::Test {
 protected:
  // Runs the game with its music row; false when it did not end by itself
  // within `seconds`. `speakers` receives what it played.
  bool Run(const velktest::Bytes& midi, int seconds, std::vector<double>* speakers) {
    velktest::WriteHeroGame(game_, "Storm Game", Script(),
                            {{formats::kCodeMusic, game_.WriteBytes("bgm/storm.mid", midi)}});
    const std::string out = game_.Path("speakers.raw");
    const velktest::GameRun run = velktest::RunHeardGame(game_, VELK_DEBUG_EXE, out, seconds);
    EXPECT_TRUE(run.started);
    EXPECT_TRUE(!run.finished || run.EndedWell()) << "status " << run.status;
    *speakers = velktest::Speakers(out);
    return run.finished;
  }
  velktest::GameFolder game_;
};

TEST_F(MidiStorm, ALoopingFloodOfEventsLeavesTheGameAtItsFrameRate) {
  const struct {
    const char* name;
    velktest::Bytes midi;
  } floods[] = {
      {"20,000 events in the first tick", velktest::MakeMidiBurst(20000)},
      {"a storm of 90,000 events", velktest::MakeMidiStorm(30000)},
  };
  for (const auto& f : floods) {
    SCOPED_TRACE(f.name);
    std::vector<double> speakers;
    // Its 5 s of frames, with room for a slow machine; before the mend the
    // game never reached its quit.
    EXPECT_TRUE(Run(f.midi, 15, &speakers)) << "the game did not reach its frame " << kQuitFrame;
    EXPECT_LT(velktest::FirstLoud(speakers), speakers.size()) << "the flood is heard";
  }
}

}  // namespace
