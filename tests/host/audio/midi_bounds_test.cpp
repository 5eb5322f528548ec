// The work a MIDI file makes, whatever it holds: the caller's operations
// (open, play, seek, a loop's rewind, the MCI commands) never render, and
// what is rendered hands the synthesizer a bounded number of events per
// block, a burst beyond it carried on. Ordinary files are handed on whole.
#include <gtest/gtest.h>

#include <string>

#include "host/audio/mci.h"
#include "host/audio/media_player.h"
#include "host/audio/midi_synth.h"
#include "host/audio/sound_buffer.h"
#include "tests/host/audio/manual_mixer_test.h"
#include "tests/host/core/temp_folder.h"
#include "tests/support/fixtures.h"
#include "tests/support/music/music_files.h"

namespace {

// Far fewer than the bursts below, far more than any song hands on at once.
constexpr uint64_t kMostInABlock = 2048;

uint64_t Blocks() { return host::test::SynthWorkSoFar().blocks; }

class MidiBounds : public velktest::ManualMixerTest {
 protected:
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir_.path() + "/" + name;
    velktest::WriteFile(path, bytes);
    return path;
  }
  velktest::TempFolder dir_;
};

const struct {
  const char* name;
  std::vector<uint8_t> (*make)();
} kFloods[] = {
    {"20,000 events in the first tick", [] { return velktest::MakeMidiBurst(20000); }},
    {"a storm of 90,000 events", [] { return velktest::MakeMidiStorm(30000); }},
};

TEST_F(MidiBounds, ALoopingFloodOfEventsIsRenderedOnTheMixersSideInBoundedBlocks) {
  for (const auto& f : kFloods) {
    SCOPED_TRACE(f.name);
    const uint64_t most = host::test::SynthWorkSoFar().mostEventsInABlock;
    auto p = host::MediaPlayer::Open(Write("flood.mid", f.make()));
    ASSERT_TRUE(p);
    p->Run();
    int loops = 0;
    for (int i = 0; i < 200; ++i) {
      host::test::Mix(1024);
      const uint64_t before = Blocks();
      if (p->TakeEndEvent()) {
        ++loops;
        p->SetPosition(0);  // as a looping row does at each end
      }
      EXPECT_EQ(Blocks(), before) << "rendered on the caller's thread";
    }
    EXPECT_GT(loops, 50);
    const host::test::SynthWork w = host::test::SynthWorkSoFar();
    EXPECT_LE(w.mostEventsInABlock, std::max(most, kMostInABlock));
    EXPECT_GT(w.events, 0u);
  }
}

TEST_F(MidiBounds, TheSequencerCommandsNeverRender) {
  for (const auto& f : kFloods) {
    SCOPED_TRACE(f.name);
    const std::string file = Write("flood.mid", f.make());
    const uint64_t before = Blocks();
    ASSERT_EQ(host::mciSendString("open \"" + file + "\" type sequencer alias flood", nullptr, nullptr), 0);
    for (const char* c : {"play flood", "stop flood", "seek flood to start", "play flood"})
      EXPECT_EQ(host::mciSendString(std::string(c), nullptr, nullptr), 0) << c;
    EXPECT_EQ(Blocks(), before);
    host::test::Mix(44100);
    EXPECT_LE(host::test::SynthWorkSoFar().mostEventsInABlock, kMostInABlock);
    EXPECT_EQ(host::mciSendString("close flood", nullptr, nullptr), 0);
  }
}

// What a song's first tick holds (every channel set up, a chord on each) goes
// to the synthesizer at once, as it always did, and sounds.
TEST_F(MidiBounds, ASongsFirstTickIsHandedOnWhole) {
  std::vector<uint8_t> t;
  int events = 0;
  for (uint8_t ch = 0; ch < 16; ++ch) {
    for (uint8_t cc : {0, 32, 7, 10, 11, 91, 93, 101, 100, 6, 38}) t.insert(t.end(), {0x00, uint8_t(0xB0 | ch), cc, 64}), ++events;
    t.insert(t.end(), {0x00, uint8_t(0xC0 | ch), uint8_t(ch * 5)}), ++events;
    t.insert(t.end(), {0x00, uint8_t(0xE0 | ch), 0, 64}), ++events;
    for (uint8_t k : {60, 64, 67, 72}) t.insert(t.end(), {0x00, uint8_t(0x90 | ch), k, 90}), ++events;
  }
  t.insert(t.end(), {0x60, 0xFF, 0x2F, 0x00});
  auto p = host::MediaPlayer::Open(Write("song.mid", velktest::MidiOfOneTrack(t)));
  ASSERT_TRUE(p);
  p->Run();
  const uint64_t handed = host::test::SynthWorkSoFar().events;
  // The first block starts the clock; its events sound from the second.
  host::test::Mix(128);
  EXPECT_EQ(host::test::SynthWorkSoFar().events - handed, uint64_t(events));
  EXPECT_GT(velktest::Peak(host::test::Mix(4410)), 1000);
}

// Every synthesizer plays with the one sound font read for the process.
TEST_F(MidiBounds, EverySynthesizerSharesOneSoundFont) {
  const std::string file = Write("a.mid", velktest::MakeMidi(8, 48));
  std::vector<std::unique_ptr<host::MediaPlayer>> rows;
  rows.push_back(host::MediaPlayer::Open(file));  // the font is read by now
  const uint64_t loads = host::test::SynthWorkSoFar().fontLoads;
  for (int i = 0; i < 5; ++i) rows.push_back(host::MediaPlayer::Open(file));
  ASSERT_EQ(host::mciSendString("open \"" + file + "\" type sequencer alias a", nullptr, nullptr), 0);
  EXPECT_EQ(host::test::SynthWorkSoFar().fontLoads, loads);
  for (auto& r : rows) {
    ASSERT_TRUE(r);
    r->Run();
  }
  host::mciSendString("play a", nullptr, nullptr);
  EXPECT_GT(velktest::Peak(host::test::Mix(4410)), 1000);
  rows.clear();
  EXPECT_GT(velktest::Peak(host::test::Mix(4410)), 1000);  // the sequence plays on after the rows end
  host::mciSendString("close a", nullptr, nullptr);
}

}  // namespace
