// A scene's MIDI and WMA music rows heard through SDL's disk audio driver:
// the runtime plays each looping, pauses and resumes it, silences it by its
// level and stops it, as the game's script says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "formats/stage_info.h"
#include "tests/e2e/run_game.h"
#include "tests/e2e/speakers.h"
#include "tests/host/audio/ogg_writer/ogg_writer.h"
#include "tests/host/audio/wma_writer/wma_writer.h"
#include "tests/support/fixtures.h"

namespace {

using formats::ScriptLine;

constexpr int32_t kAdd = 14, kIfGe = 43, kEnd = 8, kQuit = 37;
constexpr int32_t kPlayAudio = 2, kStopAudio = 3, kPlaySound = 13, kSetAudVol = 155, kPauseAudio = 157;
constexpr int32_t kI0 = 200;

// The phases, counted in frames (a second is 60 at full speed): the music
// plays and loops (it lasts a second) until 150, is paused until 210,
// resumed until 270, at level 0 until 330, at full level until 390, then
// stopped; the game ends at 435. Each change of phase also plays a marker, a
// click on the right channel alone, so that the phases are found in what the
// speakers played however slowly the frames went.
constexpr int kChanges[] = {1, 150, 210, 270, 330, 390};
constexpr int kQuitFrame = 435;
std::vector<ScriptLine> MusicScript() {
  const int32_t pause = 16, mute = 19, full = 22, stop = 25, quit = 28, end = 29;
  auto at = [](int frame, int32_t to) { return ScriptLine{kIfGe, {kI0, 0, frame * 100, to}}; };
  const ScriptLine marker{kPlaySound, {0, 0, 0, 0}};
  return {
      {kAdd, {kI0, 0, 100, 0}},  // 0: frames so far
      at(kQuitFrame, quit),      // 1
      at(kChanges[5] + 1, end), at(kChanges[5], stop),  // 2, 3
      at(kChanges[4] + 1, end), at(kChanges[4], full),  // 4, 5
      at(kChanges[3] + 1, end), at(kChanges[3], mute),  // 6, 7
      at(kChanges[2] + 1, end), at(kChanges[2], pause),  // 8, 9: resume
      at(kChanges[1] + 1, end), at(kChanges[1], pause),  // 10, 11
      at(kChanges[0] + 1, end),                          // 12: else on to play
      marker, {kPlayAudio, {0, 0, 1, 0}}, {kEnd, {}},    // 13-15: looping
      marker, {kPauseAudio, {0, 0, 0, 0}}, {kEnd, {}},   // 16-18
      marker, {kSetAudVol, {0, 0, 0, 0}}, {kEnd, {}},    // 19-21
      marker, {kSetAudVol, {0, 0, 10000, 0}}, {kEnd, {}},  // 22-24
      marker, {kStopAudio, {0, 0, 0, 0}}, {kEnd, {}},    // 25-27
      {kQuit, {}},                                       // 28
      {kEnd, {}},                                        // 29
  };
}

// The marker: 20 ms of a loud square wave on the right channel only.
std::vector<int16_t> Click() {
  std::vector<int16_t> click;
  for (int i = 0; i < 441; ++i) click.insert(click.end(), {0, int16_t(i / 10 % 2 ? 30000 : -30000)});
  return click;
}

class MusicRows : public testing::Test {
 protected:
  // Runs the game with its music row naming `file`; what reached the speakers.
  std::vector<std::pair<double, double>> Run(const std::string& file, const velktest::Bytes& bytes) {
    velktest::WriteHeroGame(game_, "Music Game", MusicScript(),
                            {{formats::kCodeSound, game_.WriteWav("se\\mark.wav", 22050, 2, Click())},
                             {formats::kCodeMusic, game_.WriteBytes(file, bytes)}});
    const std::string speakers = game_.Path("speakers.raw");
    const velktest::GameRun run = velktest::RunHeardGame(game_, VELK_DEBUG_EXE, speakers, 90);
    if (!run.started) return {};
    EXPECT_TRUE(run.EndedWell()) << "status " << run.status;
    return velktest::StereoSpeakers(speakers);
  }
  velktest::GameFolder game_;
};

// Where each marker begins: the right channel far from the left (the
// marker plays at the game's sound level, a third of full scale).
std::vector<size_t> Markers(const std::vector<std::pair<double, double>>& sound) {
  std::vector<size_t> at;
  for (size_t i = 0; i < sound.size(); ++i)
    if (std::abs(sound[i].second - sound[i].first) > 5000 && (at.empty() || i > at.back() + host::kMixRate / 4))
      at.push_back(i);
  return at;
}

// Each phase, found between its markers, heard throughout or silent
// throughout (the music louder than `loud` in every tenth of a second, on the
// left channel where the markers are not), a tenth at each edge aside.
void ExpectThePhases(const std::vector<std::pair<double, double>>& sound, double loud) {
  const std::vector<size_t> markers = Markers(sound);
  ASSERT_EQ(markers.size(), std::size(kChanges)) << "one marker a change of phase";
  const struct {
    const char* what;
    bool heard;
  } phases[] = {{"played and looped", true}, {"paused", false}, {"resumed", true},
                {"at level 0", false},       {"full level", true}, {"stopped", false}};
  const size_t tenth = host::kMixRate / 10;
  // Past the file's second: it has looped.
  ASSERT_GT(markers[1] - markers[0], host::kMixRate * 13 / 10) << "the first phase shows the loop";
  ASSERT_GT(sound.size() - markers.back(), 3 * tenth) << "the stop is followed by silence";
  for (size_t p = 0; p < std::size(phases); ++p) {
    SCOPED_TRACE(phases[p].what);
    const size_t from = markers[p] + tenth, to = p + 1 < markers.size() ? markers[p + 1] - tenth : sound.size();
    std::string seen;
    bool all = true;
    for (size_t at = from; at + tenth <= to; at += tenth) {
      double peak = 0;
      for (size_t i = at; i < at + tenth; ++i) peak = std::max(peak, std::abs(sound[i].first));
      all = all && (peak > loud) == phases[p].heard;
      seen += ' ';
      seen += std::to_string(int(peak));
    }
    EXPECT_TRUE(all) << "peaks a tenth:" << seen;
  }
}

TEST_F(MusicRows, AMidiRowLoopsPausesTakesItsLevelAndStops) {
  // Four quarter notes, a second, through the General MIDI synthesizer.
  ExpectThePhases(Run("bgm/theme.mid", velktest::MakeMidi(4, 96, 250000)), 100.0);
}

TEST_F(MusicRows, AWmaRowLoopsPausesTakesItsLevelAndStops) {
  ExpectThePhases(Run("bgm/theme.wma", velktest::MakeWma(22050, 2, velktest::Tone(22050, 2, 22050))), 2000.0);
}

}  // namespace
