// MIDI and WMA music through the media player: every operation the music
// slots use, the decoder chosen by the file's first bytes, and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/audio/media_player.h"
#include "host/audio/sound_buffer.h"
#include "host/core/results.h"
#include "tests/host/audio/manual_mixer_test.h"
#include "tests/host/audio/ogg_writer/ogg_writer.h"
#include "tests/host/audio/wma_writer/wma_writer.h"
#include "tests/host/core/temp_folder.h"
#include "tests/support/fixtures.h"

namespace {

constexpr int64_t kSecond = 10000000;  // media time units

int Peak(const std::vector<int16_t>& v) {
  int p = 0;
  for (int16_t s : v) p = std::max(p, std::abs(int(s)));
  return p;
}
// The peak of each channel of interleaved stereo.
std::pair<int, int> Peaks(const std::vector<int16_t>& v) {
  int l = 0, r = 0;
  for (size_t i = 0; i + 1 < v.size(); i += 2) l = std::max(l, std::abs(int(v[i]))), r = std::max(r, std::abs(int(v[i + 1])));
  return {l, r};
}
// Mixes `seconds` of output.
std::vector<int16_t> Mix(double seconds) {
  return host::test::Mix(static_cast<uint32_t>(seconds * host::kMixRate));
}

// A tone of `seconds`, silent in its first half when `lateHalf`.
std::vector<int16_t> Tone(int rate, int channels, double seconds, bool lateHalf = false) {
  std::vector<int16_t> t = velktest::Tone(rate, channels, static_cast<int>(seconds * rate));
  if (lateHalf) std::fill(t.begin(), t.begin() + static_cast<long>(t.size() / 2), 0);
  return t;
}

struct Kind {
  const char* name;
  velktest::Bytes (*make)(bool lateHalf);
  int64_t duration;  // what the player reports
  int64_t slack;     // how far the decoded length may differ (a lossy codec's delay)
};

const Kind kKinds[] = {
    // 8 notes of an eighth at 120 beats a minute: 2 s.
    {"mid", [](bool late) { return velktest::MakeMidi(8, 48, 500000, 0, 96, late ? 4 : 0); }, 2 * kSecond, 0},
    {"wma", [](bool late) { return velktest::MakeWma(22050, 2, Tone(22050, 2, 2.0, late)); }, 2 * kSecond,
     kSecond / 10},
};

std::atomic<int> notices{0};

class SoundMusicFiles : public velktest::ManualMixerTest {
 protected:
  void SetUp() override {
    ManualMixerTest::SetUp();
    notices = 0;
  }
  std::string Write(const std::string& name, const velktest::Bytes& bytes) {
    const std::string path = dir_.path() + "/" + name;
    velktest::WriteFile(path, bytes);
    return path;
  }
  velktest::TempFolder dir_;
};

TEST_F(SoundMusicFiles, PlayPauseVolumeBalanceSeekAndEndOfEachKind) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.name);
    notices = 0;
    auto p = host::MediaPlayer::Open(Write(std::string("m.") + k.name, k.make(false)));
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->Duration(), k.duration, k.slack + 1);
    p->SetEndNotice([] { ++notices; });
    EXPECT_EQ(Peak(Mix(0.2)), 0);  // not running yet
    p->Run();
    EXPECT_GT(Peak(Mix(0.5)), 1000);
    EXPECT_NEAR(p->Position(), kSecond / 2, kSecond / 100);
    p->Pause();
    EXPECT_EQ(Peak(Mix(0.2)), 0);
    EXPECT_NEAR(p->Position(), kSecond / 2, kSecond / 100);
    p->Run();
    p->SetVolume(host::DSBVOLUME_MIN);
    EXPECT_EQ(Peak(Mix(0.1)), 0);
    p->SetVolume(0);
    EXPECT_GT(Peak(Mix(0.1)), 1000);
    p->SetBalance(host::DSBPAN_LEFT);
    const auto [left, right] = Peaks(Mix(0.1));
    EXPECT_GT(left, 1000);
    EXPECT_LT(right, left / 50);
    p->SetBalance(0);
    // A seek near the end: the rest plays, then the end is reported once.
    p->SetPosition(p->Duration() - kSecond / 2);
    EXPECT_NEAR(p->Position(), p->Duration() - kSecond / 2, kSecond / 100);
    EXPECT_GT(Peak(Mix(0.3)), 1000);
    EXPECT_FALSE(p->TakeEndEvent());
    Mix(0.3);
    EXPECT_TRUE(p->TakeEndEvent());
    EXPECT_FALSE(p->TakeEndEvent());
    EXPECT_EQ(notices.load(), 1);
    EXPECT_EQ(Peak(Mix(0.2)), 0);  // silent after the end
    // A rewind, as a loop does: it plays from the start again.
    p->SetPosition(0);
    EXPECT_EQ(p->Position(), 0);
    EXPECT_GT(Peak(Mix(0.3)), 1000);
    // Twice the rate: the whole file in half its time.
    p->SetPosition(0);
    p->SetRate(2.0);
    Mix(static_cast<double>(p->Duration()) / kSecond / 2 - 0.1);
    EXPECT_FALSE(p->TakeEndEvent());
    Mix(0.2);
    EXPECT_TRUE(p->TakeEndEvent());
  }
}

TEST_F(SoundMusicFiles, SeeksLandWhereTheyAsk) {
  // Files silent in their first half and loud in their second.
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.name);
    auto p = host::MediaPlayer::Open(Write(std::string("half.") + k.name, k.make(true)));
    ASSERT_TRUE(p);
    p->Run();
    EXPECT_LT(Peak(Mix(0.3)), 200);
    p->SetPosition(p->Duration() * 3 / 4);
    const int loud = Peak(Mix(0.1));
    EXPECT_GT(loud, 1000);
    // Back into the rests: what sounded is cut off within a few milliseconds.
    p->SetPosition(p->Duration() / 4);
    Mix(0.03);
    EXPECT_LT(Peak(Mix(0.1)), loud / 10);
    p->SetPosition(p->Duration() * 3 / 5);
    EXPECT_GT(Peak(Mix(0.1)), 1000);
  }
  // A MIDI tempo twice as fast from the middle note: 1 s, then 0.5 s.
  auto m = host::MediaPlayer::Open(Write("tempo.mid", velktest::MakeMidi(8, 48, 500000, 250000)));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Duration(), kSecond * 3 / 2);
  m->Run();
  m->SetPosition(kSecond);  // the fifth note
  EXPECT_GT(Peak(Mix(0.2)), 1000);
  EXPECT_NEAR(m->Position(), kSecond * 12 / 10, kSecond / 100);
  Mix(0.28);
  EXPECT_FALSE(m->TakeEndEvent());
  Mix(0.04);
  EXPECT_TRUE(m->TakeEndEvent());
}

// A MIDI file's times come from its own events: the end of its track after
// a rest, and the tempo map past a change, where the old and the new tempo
// put a time at different ticks.
TEST_F(SoundMusicFiles, MidiTimesFollowTheEndOfTrackAndTheTempoMap) {
  {
    // 2 s of notes, then 1 s of rest before the end of the track.
    auto p = host::MediaPlayer::Open(Write("rest.mid", velktest::MakeMidi(8, 48, 500000, 0, 96, 0, 192)));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Duration(), 3 * kSecond);
    p->Run();
    EXPECT_GT(Peak(Mix(1.9)), 1000);
    Mix(0.95);
    EXPECT_FALSE(p->TakeEndEvent());
    Mix(0.2);
    EXPECT_TRUE(p->TakeEndEvent());
  }
  // Three tempos, four notes each: 120 beats a minute (1 s), 240 (0.5 s), 60
  // (2 s), only the last note loud (3 s to 3.5 s).
  velktest::Bytes t;
  for (int i = 0; i < 12; ++i) {
    if (i % 4 == 0) {
      const uint32_t us = i == 0 ? 500000 : i == 4 ? 250000 : 1000000;
      t.insert(t.end(), {0x00, 0xFF, 0x51, 0x03, uint8_t(us >> 16), uint8_t(us >> 8), uint8_t(us)});
    }
    t.insert(t.end(), {0x00, 0x90, 60, uint8_t(i == 11 ? 127 : 0), 0x30, 0x80, 60, 0x00});
  }
  t.insert(t.end(), {0x00, 0xFF, 0x2F, 0x00});
  // A seek past tempo changes lands just before the loud last note: quiet
  // at first, then loud.
  const struct {
    const char* name;
    velktest::Bytes midi;
    int64_t duration, at;
    double listen;  // seconds mixed for each of the two
  } seeks[] = {
      // Four silent notes at 120 beats a minute (1 s), then at 240 beats a
      // minute three more and a loud last one (1.375 s to 1.5 s). 1.26 s is
      // tick 291, 117 ms before the loud note; at 120 beats it would be tick 241.
      {"tempo.mid", velktest::MakeMidi(8, 48, 500000, 250000, 96, 7), kSecond * 3 / 2, kSecond * 126 / 100, 0.1},
      // 2.8 s is tick 508, 208 ms before the loud note.
      {"three.mid", velktest::MidiOfOneTrack(t), kSecond * 7 / 2, kSecond * 28 / 10, 0.15},
  };
  for (const auto& c : seeks) {
    SCOPED_TRACE(c.name);
    auto p = host::MediaPlayer::Open(Write(c.name, c.midi));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Duration(), c.duration);
    p->Run();
    p->SetPosition(c.at);
    EXPECT_LT(Peak(Mix(c.listen)), 200);
    EXPECT_GT(Peak(Mix(c.listen)), 1000);
  }
}

TEST_F(SoundMusicFiles, TheFirstBytesChooseTheDecoderWhateverTheName) {
  const velktest::Bytes wma = kKinds[1].make(false), midi = kKinds[0].make(false);
  const struct {
    const char* name;
    const velktest::Bytes* bytes;
  } cases[] = {{"wma.mp3", &wma}, {"wma.wav", &wma}, {"wma", &wma}, {"midi.wma", &midi}, {"MIDI.OGG", &midi}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = host::MediaPlayer::Open(Write(c.name, *c.bytes));
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->Duration(), 2 * kSecond, kSecond / 10);
    p->Run();
    EXPECT_GT(Peak(Mix(0.3)), 1000);
  }
  // The sample formats still go to their own decoder under these names.
  auto ogg = host::MediaPlayer::Open(Write("ogg.wma", velktest::MakeOgg(22050, 1, velktest::Tone(22050, 1, 2205))));
  ASSERT_TRUE(ogg);
  EXPECT_EQ(ogg->Duration(), kSecond / 10);
  auto wav = host::MediaPlayer::Open(Write("wav.mid", velktest::MakeWav(22050, 1)));
  ASSERT_TRUE(wav);
  EXPECT_EQ(wav->Duration(), kSecond / 10);
}

// A play time past any file's, as a header may state it.
velktest::Bytes WithPlayTimeOfAges(velktest::Bytes wma) {
  static constexpr uint8_t kFileProperties[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                                  0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
  const auto at = std::search(wma.begin(), wma.end(), std::begin(kFileProperties), std::end(kFileProperties));
  if (at == wma.end()) return {};
  for (int i = 0; i < 8; ++i) at[64 + i] = i == 7 ? 0x3F : 0xFF;  // its play time, in 100 ns units
  return wma;
}

TEST_F(SoundMusicFiles, AWmaWithoutAPlayTimeToBelieveIsMeasuredByItsLastPackets) {
  const struct {
    const char* what;
    velktest::Bytes bytes;
    double seconds;
  } cases[] = {
      {"a stream", velktest::MakeWma(22050, 1, Tone(22050, 1, 1.5, true), /*indexed=*/false), 1.5},
      {"a broadcast", velktest::MakeBroadcastWma(22050, 1, Tone(22050, 1, 1.5, true)), 1.5},
      // Longer than the part of its end that is read.
      {"a long broadcast", velktest::MakeBroadcastWma(22050, 2, Tone(22050, 2, 12.0, true)), 12.0},
      {"a header stating thousands of years", WithPlayTimeOfAges(velktest::MakeWma(22050, 1, Tone(22050, 1, 1.5, true))),
       1.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = host::MediaPlayer::Open(Write("stream.wma", c.bytes));
    ASSERT_TRUE(p);
    // What it decodes to: the tone, give or take the codec's delay and padding.
    const int64_t length = int64_t(c.seconds * kSecond);
    EXPECT_NEAR(p->Duration(), length, 2 * 2048 * kSecond / 22050);
    p->Run();
    p->SetPosition(length * 3 / 4);
    EXPECT_GT(Peak(Mix(0.1)), 1000);
    Mix(static_cast<double>(p->Duration() - length * 3 / 4) / kSecond - 0.25);
    EXPECT_FALSE(p->TakeEndEvent());
    Mix(0.2);
    EXPECT_TRUE(p->TakeEndEvent());
    p->SetPosition(0);
    EXPECT_LT(Peak(Mix(0.2)), 200);
  }
}

// Bytes this process has read from files so far; -1 where the system does not tell.
int64_t BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  int64_t value = -1;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}

TEST_F(SoundMusicFiles, AWmaOfUnknownLengthLoadsAndPlaysInBoundedReadsWhateverItsSize) {
  // A broadcast padded with zeros to 2 GiB (a sparse file): its header
  // tells neither its length nor where its packets end.
  const std::string path = Write("padded.wma", velktest::MakeBroadcastWma(22050, 1, Tone(22050, 1, 1.5, true)));
  std::filesystem::resize_file(path, uintmax_t(2) << 30);
  const int64_t before = BytesRead();
  if (before < 0) GTEST_SKIP() << "no count of bytes read";
  constexpr int64_t kBound = 16 << 20;
  auto p = host::MediaPlayer::Open(path);
  ASSERT_TRUE(p);
  EXPECT_LT(BytesRead() - before, kBound) << "read at the load";
  EXPECT_EQ(p->Duration(), 0) << "unknown until it has played through";
  // It plays what it holds, then ends.
  p->Run();
  EXPECT_LT(Peak(Mix(0.5)), 200);
  EXPECT_GT(Peak(Mix(0.5)), 1000);
  int turns = 0;
  while (!p->TakeEndEvent() && turns++ < 20) Mix(0.1);
  ASSERT_LT(turns, 20) << "played to its end";
  const int64_t length = p->Duration();
  EXPECT_NEAR(length, kSecond * 3 / 2, 2 * 2048 * kSecond / 22050);
  // Its end, once found, holds for seeks and rewinds.
  p->SetPosition(length * 3 / 4);
  EXPECT_NEAR(p->Position(), length * 3 / 4, kSecond / 100);
  EXPECT_GT(Peak(Mix(0.1)), 1000);
  p->SetPosition(0);
  EXPECT_LT(Peak(Mix(0.2)), 200);
  p->SetPosition(INT64_MAX);
  Mix(0.1);
  EXPECT_TRUE(p->TakeEndEvent());
  EXPECT_LT(BytesRead() - before, kBound) << "read in all";
  p.reset();
  // A seek before the end is known is bounded too.
  p = host::MediaPlayer::Open(path);
  ASSERT_TRUE(p);
  const int64_t again = BytesRead();
  p->Run();
  p->SetPosition(kSecond * 5 / 4);
  Mix(0.5);
  EXPECT_LT(BytesRead() - again, kBound) << "read at a seek";
}

// A seek inside a WMA codec frame (2,048 samples at this rate) gives the
// samples from that one on, as decoding from the start gives them: a sweep,
// so that any other place differs.
TEST_F(SoundMusicFiles, AWmaSeekInsideACodecFrameStartsAtTheSampleSought) {
  const int rate = int(host::kMixRate);  // a sample a mixed frame
  std::vector<int16_t> sweep(size_t(rate) * 2);
  for (size_t i = 0; i < sweep.size(); ++i) {
    const double t = double(i) / rate;
    sweep[i] = int16_t(12000 * std::sin(2 * M_PI * (300 * t + 400 * t * t)));
  }
  auto p = host::MediaPlayer::Open(Write("sweep.wma", velktest::MakeWma(rate, 1, sweep)));
  ASSERT_TRUE(p);
  p->Run();
  const std::vector<int16_t> whole = host::test::Mix(uint32_t(rate) * 2);
  for (const int64_t at : {int64_t(700), int64_t(rate / 2 + 1500), int64_t(rate + 333)}) {
    SCOPED_TRACE(at);
    p->SetPosition((at * kSecond + rate - 1) / rate);
    ASSERT_EQ(p->Position(), at * kSecond / rate);
    const std::vector<int16_t> from = host::test::Mix(1024);
    int worst = 0;
    for (size_t i = 0; i < 1024; ++i) worst = std::max(worst, std::abs(from[i * 2] - whole[(size_t(at) + i) * 2]));
    EXPECT_LT(worst, 200) << "what decoding from the start gives there";
  }
}

// Every cut and every damage either refuses the file or plays what it can to
// an end; none crashes or hangs.
TEST_F(SoundMusicFiles, DamagedFilesAreRefusedOrEndWithoutHarm) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.name);
    const velktest::Bytes whole = k.make(false);
    std::vector<std::pair<std::string, velktest::Bytes>> damaged;
    for (size_t cut : {size_t(4), size_t(14), size_t(16), size_t(22), size_t(30), size_t(100), whole.size() / 3,
                       whole.size() / 2, whole.size() - 1})
      damaged.emplace_back("cut at " + std::to_string(cut), velktest::Bytes(whole.begin(), whole.begin() + long(cut)));
    for (size_t at : {size_t(8), size_t(20), size_t(40), whole.size() / 2}) {
      velktest::Bytes b = whole;
      for (size_t i = at; i < std::min(b.size(), at + 16); ++i) b[i] = uint8_t(b[i] * 31 + 7);
      damaged.emplace_back("damaged at " + std::to_string(at), b);
    }
    velktest::Bytes huge = whole;  // a track or header length past the file
    for (size_t i = 4; i < 8; ++i) huge[std::string(k.name) == "mid" ? i + 14 : i + 16] = 0x7F;
    damaged.emplace_back("lengths past the end", huge);
    int refused = 0, played = 0;
    for (const auto& [what, bytes] : damaged) {
      SCOPED_TRACE(what);
      auto p = host::MediaPlayer::Open(Write(std::string("bad.") + k.name, bytes));
      if (!p) {
        ++refused;
        continue;
      }
      ++played;
      EXPECT_GE(p->Duration(), 0);
      p->Run();
      for (int i = 0; i < 30 && !p->TakeEndEvent(); ++i) Mix(0.1);
      p->SetPosition(p->Duration() / 2);
      Mix(0.1);
    }
    EXPECT_GE(refused, 3);  // at least the cuts inside the header
    EXPECT_GE(played, 1);   // damage past the header leaves the rest to play
  }
}

}  // namespace
