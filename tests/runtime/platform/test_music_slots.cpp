#include "runtime/platform/music_slots.h"

#include <filesystem>

#include "host/audio/midi_synth.h"
#include "host/window/window.h"
#include "runtime/platform/engine_hooks.h"
#include "runtime/platform/input.h"
#include "runtime/state/runtime_globals.h"
#include "runtime/state/scene_tables.h"

#include "tests/host/audio/ogg_writer/ogg_writer.h"
#include "tests/host/audio/wma_writer/wma_writer.h"
#include "tests/runtime/platform/test_sound_fixture.h"
#include "tests/support/music/music_files.h"

namespace {

using kaSound::MusicSlotInfo;

class SoundMusicSlots : public velktest::SoundFixture {
 protected:
  void TearDown() override {
    kaSound::CloseAllMusicSlots();
    if (MainWindow) host::DestroyWindow(MainWindow);
    MainWindow = nullptr;
    SoundFixture::TearDown();
  }
  // 0.1 s of 22050 Hz mono.
  std::string Song(const std::string& name = "song.wav") {
    return Write(name, velktest::MakeWav(22050, 1, std::vector<int16_t>(2205, 4000)));
  }
};

TEST_F(SoundMusicSlots, OpensIntoTheFirstClosedSlotUpTo128) {
  Song();
  Write("junk.mid", {1, 2, 3});
  EXPECT_EQ(kaSound::OpenMusicSlot(".\\SONG.WAV"), 0);  // stored paths match in any case
  EXPECT_TRUE(MusicSlotInfo(0).open);
  // A file that cannot be decoded still takes its number but stays closed.
  EXPECT_EQ(kaSound::OpenMusicSlot("junk.mid"), 1);
  EXPECT_FALSE(MusicSlotInfo(1).open);
  EXPECT_EQ(kaSound::OpenMusicSlot("song.wav"), 1);
  for (int i = 2; i < 128; ++i) ASSERT_EQ(kaSound::OpenMusicSlot("song.wav"), i);
  EXPECT_EQ(kaSound::OpenMusicSlot("song.wav"), 128);
  kaSound::CloseMusicSlot(40);
  EXPECT_EQ(kaSound::OpenMusicSlot("song.wav"), 40);
  // Numbers outside the table, negative ones included, do nothing.
  for (int32_t bad : {128, -1, 65535}) {
    kaSound::PlayMusicSlot(bad);
    kaSound::CloseMusicSlot(bad);
    EXPECT_EQ(kaSound::GetMusicSlotProgress(bad), 0);
  }
  EXPECT_FALSE(MusicSlotInfo(3).playing);
  // 65536 + 3 compares as slot 3 in 16 bits.
  kaSound::PlayMusicSlot(65536 + 3);
  EXPECT_TRUE(MusicSlotInfo(3).playing);
}

TEST_F(SoundMusicSlots, DriveLetterPathsStandAsTheyAre) {
  const std::string full = dir_.path() + "/song.wav";
  Song();
  // "C:" is not a drive here; the path after it is taken from the root.
  EXPECT_EQ(kaSound::OpenMusicSlot("C:" + full), 0);
  EXPECT_TRUE(MusicSlotInfo(0).open);
}

TEST_F(SoundMusicSlots, LoopingRewindsAtTheEndAndOnceStops) {
  Song();
  // Each end reaches the window procedure as message 0x8001.
  host::test::ResetMessageState();
  MainWindow = host::CreateAppWindow(host::WindowDesc{});
  ASSERT_NE(MainWindow, nullptr);
  auto takeNotices = [] {
    int n = 0;
    host::Msg m;
    while (host::PeekMessage(&m, true))
      if (m.window == MainWindow && m.message == kMusicSlotEventMessage) ++n;
    return n;
  };
  takeNotices();
  const int32_t loop = kaSound::OpenMusicSlot("song.wav");
  const int32_t once = kaSound::OpenMusicSlot("song.wav");
  kaSound::ApplyMusicMasterVolume(loop);
  EXPECT_EQ(MusicSlotInfo(loop).volume, -1001);
  kaSound::PlayMusicSlotLoop(loop);
  kaSound::PlayMusicSlot(once);
  host::test::Mix(4410 + 100);  // past the 0.1 s end
  EXPECT_EQ(takeNotices(), 2);
  EXPECT_GT(kaSound::GetMusicSlotProgress(loop), 9999);
  kaSound::ProcessMusicSlotEvents();
  auto l = MusicSlotInfo(loop);
  EXPECT_TRUE(l.playing && l.loop);
  EXPECT_EQ(kaSound::GetMusicSlotProgress(loop), 0);
  auto o = MusicSlotInfo(once);
  EXPECT_FALSE(o.playing);
  EXPECT_EQ(kaSound::GetMusicSlotProgress(once), 0);
  host::test::Mix(441);
  EXPECT_NEAR(kaSound::GetMusicSlotProgress(loop), 1000, 5);  // whole frames of the file
  // A play command that still runs starts the stopped one again.
  kaSound::PlayMusicSlot(once);
  EXPECT_TRUE(MusicSlotInfo(once).playing);
}

TEST_F(SoundMusicSlots, ActivationChangesPauseAndResumeTheSceneMusicOnce) {
  Song();
  const int32_t s = kaSound::OpenMusicSlot("song.wav");
  kaSound::PlayMusicSlotLoop(s);
  AudioEntry music;
  music.type = 1;
  music.slot = int16_t(s);
  AudioTable = {music};
  SceneLoading = 1;  // the window comes up while the scene loads
  kaSystem::OnActivate(1);
  SceneLoading = 0;
  kaSystem::OnActivate(0);
  EXPECT_TRUE(MusicSlotInfo(s).paused);
  EXPECT_EQ(WindowActive, 0);
  kaSystem::OnActivate(0);  // no change: stays paused
  EXPECT_TRUE(MusicSlotInfo(s).paused);
  kaSystem::OnActivate(1);
  EXPECT_FALSE(MusicSlotInfo(s).paused);
  EXPECT_EQ(WindowActive, 1);
  // While a scene loads the music is left alone.
  SceneLoading = 1;
  kaSystem::OnActivate(0);
  EXPECT_FALSE(MusicSlotInfo(s).paused);
  kaSystem::OnActivate(1);
  AudioTable.clear();
}

TEST_F(SoundMusicSlots, PauseResumesWhereItWasAndPlayDoesNotResume) {
  Song();
  const int32_t s = kaSound::OpenMusicSlot("song.wav");
  kaSound::TogglePauseMusicSlot(s);  // not playing: nothing
  EXPECT_FALSE(MusicSlotInfo(s).paused);
  kaSound::PlayMusicSlotLoop(s);
  host::test::Mix(882);
  kaSound::TogglePauseMusicSlot(s);
  EXPECT_TRUE(MusicSlotInfo(s).paused);
  host::test::Mix(882);
  kaSound::PlayMusicSlotLoop(s);
  EXPECT_TRUE(MusicSlotInfo(s).paused);
  EXPECT_EQ(kaSound::GetMusicSlotProgress(s), 2000);
  kaSound::TogglePauseMusicSlot(s);
  host::test::Mix(882);
  EXPECT_EQ(kaSound::GetMusicSlotProgress(s), 4000);
  kaSound::StopMusicSlot(s, -9999);
  auto st = MusicSlotInfo(s);
  EXPECT_FALSE(st.playing || st.paused || st.loop);
  EXPECT_EQ(kaSound::GetMusicSlotProgress(s), 0);
}

TEST_F(SoundMusicSlots, SpeedSeekLevelAndPan) {
  Song();
  const int32_t s = kaSound::OpenMusicSlot("song.wav");
  struct SpeedCase {
    int32_t speed;
    double rate;
  };
  for (const SpeedCase c : {SpeedCase{5000, 0.5}, {0, 0.0001}, {-3, 0.0001}, {20000, 2.0}}) {
    kaSound::SetMusicSlotSpeed(s, c.speed);
    EXPECT_DOUBLE_EQ(MusicSlotInfo(s).rate, c.rate) << c.speed;
  }
  kaSound::SeekMusicSlot(s, 20000);
  EXPECT_EQ(kaSound::GetMusicSlotProgress(s), 10000);
  kaSound::SeekMusicSlot(s, -5);
  EXPECT_EQ(kaSound::GetMusicSlotProgress(s), 0);
  kaSound::SeekMusicSlot(s, 2500);
  EXPECT_NEAR(kaSound::GetMusicSlotProgress(s), 2500, 5);
  for (auto [level, volume] : {std::pair{10000, -1001}, {0, -10000}, {20000, -1001}, {-1, -10000}}) {
    kaSound::SetMusicSlotLevel(s, level);
    EXPECT_EQ(MusicSlotInfo(s).volume, volume) << level;
  }
  kaSound::SetMusicSlotPan(s, 12345);
  EXPECT_EQ(MusicSlotInfo(s).balance, 10000);
  kaSound::CenterMusicSlotBalance(s, -1);
  EXPECT_EQ(MusicSlotInfo(s).balance, 0);
}

// MIDI and WMA rows go through the same slot operations as the sample formats.
TEST_F(SoundMusicSlots, MidiAndWmaLoopStopPauseAndVolume) {
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } kinds[] = {
      {"bgm.mid", velktest::MakeMidi(4, 24)},  // half a second
      {"bgm.wma", velktest::MakeWma(22050, 1, velktest::Tone(22050, 1, 11025))},
  };
  auto mix = [](double seconds) { return velktest::Peak(host::test::Mix(uint32_t(seconds * host::kMixRate))); };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.name);
    Write(k.name, k.bytes);
    const int32_t s = kaSound::OpenMusicSlot(std::string(".\\") + k.name);
    ASSERT_TRUE(MusicSlotInfo(s).open);
    kaSound::SetMusicSlotLevel(s, 10000);
    EXPECT_EQ(mix(0.1), 0);  // opened, not playing
    kaSound::PlayMusicSlotLoop(s);
    EXPECT_GT(mix(0.2), 300);
    // The end rewinds the looping slot, which plays on from the start.
    mix(0.4);
    EXPECT_EQ(MusicSlotInfo(s).playing, true);
    kaSound::ProcessMusicSlotEvents();
    EXPECT_LT(kaSound::GetMusicSlotProgress(s), 500);
    EXPECT_TRUE(MusicSlotInfo(s).playing && MusicSlotInfo(s).loop);
    EXPECT_GT(mix(0.1), 300);
    // Paused: silent, and the position holds.
    kaSound::TogglePauseMusicSlot(s);
    const int32_t at = kaSound::GetMusicSlotProgress(s);
    EXPECT_EQ(mix(0.1), 0);
    EXPECT_EQ(kaSound::GetMusicSlotProgress(s), at);
    kaSound::TogglePauseMusicSlot(s);
    EXPECT_GT(mix(0.1), 300);
    // The level: nothing at 0, the music again at full level.
    kaSound::SetMusicSlotLevel(s, 0);
    EXPECT_EQ(mix(0.1), 0);
    kaSound::SetMusicSlotLevel(s, 10000);
    EXPECT_GT(mix(0.05), 300);
    kaSound::SeekMusicSlot(s, 5000);
    EXPECT_NEAR(kaSound::GetMusicSlotProgress(s), 5000, 5);
    // Stopped: rewound and silent.
    kaSound::StopMusicSlot(s, -9999);
    EXPECT_FALSE(MusicSlotInfo(s).playing);
    EXPECT_EQ(kaSound::GetMusicSlotProgress(s), 0);
    EXPECT_EQ(mix(0.1), 0);
    // Played once: at its end the slot stops and rewinds.
    kaSound::PlayMusicSlot(s);
    mix(0.6);
    kaSound::ProcessMusicSlotEvents();
    EXPECT_FALSE(MusicSlotInfo(s).playing);
    EXPECT_EQ(kaSound::GetMusicSlotProgress(s), 0);
    kaSound::CloseMusicSlot(s);
  }
}

// Each kind of music file, plain and after leading bytes, plays in a slot
// exactly when the decoder took it by its name, and is heard.
TEST_F(SoundMusicSlots, EveryKindOfFilePlaysAsTheDecoderTookItByName) {
  for (const velktest::MusicKind& kind : velktest::MusicKinds())
    for (const velktest::LeadingBytes& lead : velktest::kLeadingBytes) {
      const std::string what = std::string(kind.name) + " ." + kind.extension + lead.name;
      const std::string name = std::string("song.") + kind.extension;
      Write(name, velktest::WithLeadingBytes(velktest::MakeMusic(kind), lead.count, lead.fill));
      const int before = velktest::DecoderPeakByName(dir_.path() + "/" + name);
      const int32_t slot = kaSound::OpenMusicSlot(".\\" + name);
      ASSERT_GE(slot, 0) << what;
      EXPECT_EQ(MusicSlotInfo(slot).open, before >= 0) << what;
      kaSound::PlayMusicSlot(slot);
      const int peak = velktest::Peak(host::test::Mix(11025));
      if (before > 4000) {
        EXPECT_GT(peak, 4000) << what << " is heard";
      }
      kaSound::CloseMusicSlot(slot);
    }
}

// A stream whose length the decoder cannot tell (Ogg Vorbis with other
// bytes after it, under a ".wav" name): progress and seeks are defined, and
// once it has played through they use the length it showed.
TEST_F(SoundMusicSlots, AStreamOfUnknownLengthHasDefinedProgressAndSeeks) {
  std::vector<uint8_t> ogg = velktest::MakeOgg(22050, 1, velktest::Tone(22050, 1, 2205));
  ogg.insert(ogg.end(), 100, 'x');
  Write("song.wav", ogg);
  const int32_t s = kaSound::OpenMusicSlot("song.wav");
  ASSERT_TRUE(MusicSlotInfo(s).open);
  EXPECT_EQ(kaSound::GetMusicSlotProgress(s), 0);
  kaSound::SeekMusicSlot(s, 5000);  // unknown length: from the start
  kaSound::PlayMusicSlot(s);
  EXPECT_GT(velktest::Peak(host::test::Mix(2205)), 4000);
  host::test::Mix(4410);  // past its 0.1 s end
  kaSound::ProcessMusicSlotEvents();
  EXPECT_FALSE(MusicSlotInfo(s).playing);
  kaSound::SeekMusicSlot(s, 5000);
  EXPECT_NEAR(kaSound::GetMusicSlotProgress(s), 5000, 5);  // whole frames
  kaSound::SeekMusicSlot(s, 20000);
  EXPECT_EQ(kaSound::GetMusicSlotProgress(s), 10000);
}

// A looping MIDI row whose first tick holds 20,000 events: each end's
// rewind on the game's thread is a short step that renders nothing (the
// synthesizer renders on the mixer's side), and the row loops on.
TEST_F(SoundMusicSlots, ALoopingMidiFloodRewindsWithoutRenderingOnTheGamesThread) {
  Write("flood.mid", velktest::MakeMidiBurst(20000));
  const int32_t s = kaSound::OpenMusicSlot("flood.mid");
  ASSERT_TRUE(MusicSlotInfo(s).open);
  kaSound::PlayMusicSlotLoop(s);
  int rewinds = 0;
  for (int i = 0; i < 100; ++i) {
    host::test::Mix(1024);
    const uint64_t blocks = host::test::SynthWorkSoFar().blocks;
    const int32_t before = kaSound::GetMusicSlotProgress(s);
    kaSound::ProcessMusicSlotEvents();
    EXPECT_EQ(host::test::SynthWorkSoFar().blocks, blocks);
    if (kaSound::GetMusicSlotProgress(s) < before) ++rewinds;
  }
  EXPECT_GT(rewinds, 50);
  EXPECT_TRUE(MusicSlotInfo(s).playing);
}

// A seek into a file lasting centuries lands at its fraction: a sparse
// one-sample-a-second WAV of 400 million samples, whose length in media time
// times a fraction is past 64 bits.
TEST_F(SoundMusicSlots, ASeekIntoTheLongestFileLandsAtItsFraction) {
  velktest::Bytes wav = velktest::MakeWav(1, 1, {0});
  const uint32_t frames = 400000000;
  const auto put32 = [&wav](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) wav[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  put32(4, 36 + 2 * frames);  // the RIFF size
  put32(40, 2 * frames);      // the data's
  const std::string path = Write("ages.wav", wav);
  std::filesystem::resize_file(path, 44 + uintmax_t(2) * frames);
  const int32_t s = kaSound::OpenMusicSlot("ages.wav");
  ASSERT_TRUE(MusicSlotInfo(s).open);
  for (const int32_t fraction : {2500, 5000, 9999}) {
    kaSound::SeekMusicSlot(s, fraction);
    EXPECT_NEAR(kaSound::GetMusicSlotProgress(s), fraction, 1) << fraction;
  }
}

}  // namespace
