#include <cmath>

#include "host/core/results.h"
#include "tests/host/audio/ogg_writer/ogg_writer.h"
#include "tests/runtime/platform/test_sound_fixture.h"

namespace {

using kaSound::SoundObjectTable;

class SoundOggMusic : public velktest::SoundFixture {
 protected:
  // A tone whose loudness grows with time, so each stretch of the music is told apart by its level.
  std::string Music(const std::string& name, int rate, int channels, int frames) {
    auto s = velktest::Tone(rate, channels, frames, 441.0);
    for (size_t i = 0; i < s.size(); ++i)
      s[i] = static_cast<int16_t>(s[i] * (0.05 + 0.95 * static_cast<double>(i / channels) / frames));
    return Write(name, velktest::MakeOgg(rate, channels, s));
  }
  // Mean absolute sample of bytes [from, to) of the 16-bit buffer.
  static double Level(const std::vector<uint8_t>& b, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i + 1 < to; i += 2) sum += std::abs(static_cast<int16_t>(b[i] | b[i + 1] << 8));
    return sum / static_cast<double>((to - from) / 2);
  }
  void TearDown() override {
    for (int32_t s : streams_) kaSound::FreeOggStream(s);
    EXPECT_EQ(kaSound::detail::OggStreamCount(), 0);
    SoundFixture::TearDown();
  }
  int32_t Load(const std::string& name) {
    int32_t stream = 0;
    const int32_t obj = kaSound::LoadObjectOgg(name, &stream);
    streams_.push_back(stream);
    stream_ = stream;
    return obj;
  }
  std::vector<int32_t> streams_;
  int32_t stream_ = 0;
};

TEST_F(SoundOggMusic, OneSecondBufferSplitInHalves) {
  struct Case {
    int rate, channels;
    uint32_t size, half;
  };
  for (const Case c : {Case{44100, 2, 176400, 88200}, {22050, 1, 44100, 22050}, {11025, 2, 44100, 22048}}) {
    const int32_t obj = Load(Music("m.ogg", c.rate, c.channels, c.rate * 2));
    ASSERT_GE(obj, 0);
    const auto& o = SoundObjectTable[obj];
    EXPECT_EQ(o.dup[0].buffer->Size(), c.size);
    EXPECT_EQ(kaSound::detail::OggHalfSize(stream_), c.half);
    EXPECT_EQ(o.duplicateCount, 1);
    EXPECT_EQ(o.echoCounter, -1);
    EXPECT_EQ(o.baseFrequency, c.rate);
    // The buffer holds the first second, not yet playing.
    EXPECT_FALSE(Playing(o.dup[0].buffer));
    EXPECT_GT(Level(Contents(o.dup[0].buffer), c.size - 400, c.size), 100.0);
    kaSound::FreeObject(obj);
  }
}

TEST_F(SoundOggMusic, RefillsTheHalfTheCursorLeftOncePerPass) {
  const int32_t obj = Load(Music("m.ogg", 22050, 1, 22050 * 4));
  ASSERT_GE(obj, 0);
  auto* b = SoundObjectTable[obj].dup[0].buffer;
  const auto first = Contents(b);
  kaSound::PlayOgg(obj, stream_, 1);  // starts; nothing decoded
  EXPECT_TRUE(Playing(b));
  EXPECT_EQ(SoundObjectTable[obj].loopFlag, 1);
  EXPECT_EQ(Contents(b), first);
  EXPECT_EQ(kaSound::detail::OggNextHalf(stream_), 0);

  host::test::Mix(44100 / 2 + 100);  // cursor past the middle
  kaSound::PlayOgg(obj, stream_, 1);
  EXPECT_EQ(kaSound::detail::OggNextHalf(stream_), 1);
  const auto refilled = Contents(b);
  // The first half now holds the second 1.0 .. 1.5 s: louder than before; the second half is untouched.
  EXPECT_GT(Level(refilled, 0, 22050), Level(first, 0, 22050) * 1.5);
  EXPECT_TRUE(std::equal(refilled.begin() + 22050, refilled.end(), first.begin() + 22050));
  kaSound::PlayOgg(obj, stream_, 1);  // still the same half: nothing more
  EXPECT_EQ(Contents(b), refilled);

  host::test::Mix(44100 / 2);  // cursor wrapped into the first half
  kaSound::PlayOgg(obj, stream_, 1);
  EXPECT_EQ(kaSound::detail::OggNextHalf(stream_), 0);
  const auto second = Contents(b);
  EXPECT_GT(Level(second, 22050, 44100), Level(first, 22050, 44100) * 1.3);
}

TEST_F(SoundOggMusic, LoopingMusicContinuesAcrossItsEndAndOnceEndsInSilence) {
  // 0.7 s of music: the second refill meets the end part-way.
  for (int loop : {1, 0}) {
    const int32_t obj = Load(Music("m.ogg", 22050, 1, 15435));
    ASSERT_GE(obj, 0);
    auto* b = SoundObjectTable[obj].dup[0].buffer;
    const auto first = Contents(b);
    EXPECT_NEAR(Level(first, 30870 + 400, 44100), 0.0, 0.5);  // one second of buffer, 0.7 s of music
    kaSound::PlayOgg(obj, stream_, loop);
    host::test::Mix(44100 / 2 + 10);
    kaSound::PlayOgg(obj, stream_, loop);  // first half := music from 1.0 s
    const auto after = Contents(b);
    if (loop) {
      // Rewound at the end: the half is music again all through, without a silent gap.
      for (size_t at = 0; at + 2000 <= 22050; at += 2000) EXPECT_GT(Level(after, at, at + 2000), 50.0) << at;
    } else {
      EXPECT_NEAR(Level(after, 0, 22050), 0.0, 0.5);
      EXPECT_TRUE(Playing(b));  // the buffer keeps playing its silence
    }
    kaSound::FreeObject(obj);
  }
}

TEST_F(SoundOggMusic, StopRewindsToTheFirstSampleAndFreeingIsClean) {
  const int32_t obj = Load(Music("m.ogg", 22050, 2, 22050 * 3));
  ASSERT_GE(obj, 0);
  auto* b = SoundObjectTable[obj].dup[0].buffer;
  const auto first = Contents(b);
  kaSound::PlayOgg(obj, stream_, 0);
  host::test::Mix(30000);
  kaSound::PlayOgg(obj, stream_, 0);
  ASSERT_NE(Contents(b), first);
  kaSound::StopOgg(obj, stream_);
  EXPECT_FALSE(Playing(b));
  EXPECT_EQ(Cursor(b), 0u);
  EXPECT_EQ(Contents(b), first);
  EXPECT_EQ(kaSound::detail::OggNextHalf(stream_), 0);
  // Stop and play with no record, or an unknown one, do nothing.
  kaSound::StopOgg(obj, 0);
  kaSound::PlayOgg(obj, 999, 1);
  EXPECT_FALSE(Playing(b));
}

TEST_F(SoundOggMusic, FilesThatDoNotOpenGiveMinusOneWithoutAMessage) {
  Write("bad.ogg", velktest::MakeWav(22050, 1));
  for (const char* name : {"bad.ogg", "missing.ogg"}) {
    const int32_t obj = Load(name);
    EXPECT_EQ(obj, -1) << name;
    EXPECT_NE(stream_, 0);  // the caller keeps the unopened record
    kaSound::PlayOgg(obj, stream_, 1);
    kaSound::StopOgg(obj, stream_);
    uint8_t out[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(kaSound::ReadOggPcm(stream_, out, 8, 1), 0u);
    EXPECT_EQ(out[7], 0);
  }
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(SoundObjectTable[0].inUse, 0);
}

TEST_F(SoundOggMusic, ReadingAnEmptyLoopEndsAndLongNamesAreRefused) {
  const int32_t obj = Load(Music("m.ogg", 22050, 1, 100));
  ASSERT_GE(obj, 0);
  std::vector<uint8_t> out(100000, 1);
  // 100 frames looped over and over until the destination is full.
  EXPECT_EQ(kaSound::ReadOggPcm(stream_, out.data(), 100000, 1), 100000u);
  EXPECT_EQ(kaSound::ReadOggPcm(stream_, nullptr, 100, 1), 0u);
  kaSound::FreeObject(obj);

  const std::string longName = std::string(27, 'm') + ".ogg";
  Music(longName, 22050, 1, 1000);
  int32_t stream = -7;
  EXPECT_EQ(kaSound::LoadObjectOgg(longName, &stream), -1);
  EXPECT_EQ(stream, 0);  // closed and cleared
  EXPECT_EQ(Boxes(), std::vector<std::string>{"ファイル名またはリソース名が長すぎます"});
  EXPECT_EQ(SoundObjectTable[0].inUse, 0);
}

}  // namespace
