#include "host/audio/media_player.h"

#include <gtest/gtest.h>

#include <atomic>

#include "host/audio/sound_buffer.h"
#include "host/core/results.h"
#include "tests/host/audio/manual_mixer_test.h"
#include "tests/host/audio/ogg_writer/ogg_writer.h"
#include "tests/host/core/temp_folder.h"
#include "tests/support/fixtures.h"

namespace {

class SoundMediaPlayer : public velktest::ManualMixerTest {
 protected:
  std::string Wav(int rate, int channels, int frames, int16_t value) {
    const std::string path = dir_.path() + "/m.wav";
    velktest::WriteFile(path, velktest::MakeWav(rate, channels, std::vector<int16_t>(frames * channels, value)));
    return path;
  }
  velktest::TempFolder dir_;
};

std::atomic<int> notices{0};

TEST_F(SoundMediaPlayer, PlaysAFileToItsEndOnce) {
  auto p = host::MediaPlayer::Open(Wav(44100, 1, 1000, 8192));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Duration(), 1000 * 10000000LL / 44100);
  notices = 0;
  p->SetEndNotice([] { ++notices; });
  auto out = host::test::Mix(10);
  EXPECT_EQ(out[0], 0);  // not running yet
  p->Run();
  out = host::test::Mix(600);
  EXPECT_NEAR(out[0], 8192, 1);
  EXPECT_NEAR(out[1], 8192, 1);
  EXPECT_EQ(p->Position(), 600 * 10000000LL / 44100);
  EXPECT_FALSE(p->TakeEndEvent());
  out = host::test::Mix(600);
  EXPECT_NEAR(out[2 * 398], 8192, 1);
  EXPECT_EQ(out[2 * 401], 0);  // silent after the end
  EXPECT_TRUE(p->TakeEndEvent());
  EXPECT_FALSE(p->TakeEndEvent());
  EXPECT_EQ(notices.load(), 1);
  EXPECT_EQ(p->Position(), p->Duration());
  p->SetPosition(0);  // a rewind plays it again
  out = host::test::Mix(2);
  EXPECT_NEAR(out[0], 8192, 1);
}

TEST_F(SoundMediaPlayer, RateVolumeBalanceAndSeeking) {
  auto p = host::MediaPlayer::Open(Wav(22050, 2, 22050, 10000));
  ASSERT_TRUE(p);
  p->Run();
  host::test::Mix(4410);
  EXPECT_EQ(p->Position(), 2205 * 10000000LL / 22050);
  p->SetRate(2.0);
  host::test::Mix(4410);
  EXPECT_EQ(p->Position(), (2205 + 4410) * 10000000LL / 22050);
  p->SetPosition(p->Duration() / 2);
  EXPECT_EQ(p->Position(), 5000000);
  p->SetVolume(-2000);
  p->SetBalance(10000);
  auto out = host::test::Mix(1);
  EXPECT_EQ(out[0], 0);
  EXPECT_NEAR(out[1], 1000, 1);
  p->SetVolume(5);  // out of range: ignored
  out = host::test::Mix(1);
  EXPECT_NEAR(out[1], 1000, 1);
  p->Pause();
  const int64_t at = p->Position();
  host::test::Mix(1000);
  EXPECT_EQ(p->Position(), at);
}

TEST_F(SoundMediaPlayer, DecodesOtherFormatsAndRefusesNonAudio) {
  const std::string ogg = dir_.path() + "/m.ogg";
  velktest::WriteFile(ogg, velktest::MakeOgg(22050, 1, velktest::Tone(22050, 1, 11025)));
  auto p = host::MediaPlayer::Open(ogg);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Duration(), 5000000);
  const std::string junk = dir_.path() + "/junk.mp3";
  velktest::WriteFile(junk, std::string_view("not music at all"));
  EXPECT_FALSE(host::MediaPlayer::Open(junk));
  EXPECT_FALSE(host::MediaPlayer::Open(dir_.path() + "/missing.wav"));
}

// A file with no header the decoder knows is taken as its name's extension
// says: raw 8 kHz mono, here u-law. Any other name refuses it, and so does
// a header of a known format that is damaged, whatever the name.
TEST_F(SoundMediaPlayer, AHeaderlessFileIsTakenByItsExtension) {
  const std::vector<uint8_t> raw(4000, 0xFF);  // u-law silence, half a second
  velktest::WriteFile(dir_.path() + "/m.AU", raw);
  auto p = host::MediaPlayer::Open(dir_.path() + "/m.AU");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Duration(), 5000000);
  velktest::WriteFile(dir_.path() + "/m.wav", raw);
  EXPECT_FALSE(host::MediaPlayer::Open(dir_.path() + "/m.wav"));
  // A sound file header (".snd", 24 bytes) naming an encoding there is not.
  std::vector<uint8_t> damaged = {'.', 's', 'n', 'd', 0, 0, 0, 24, 0xFF, 0xFF, 0xFF, 0xFF,
                                  0, 0, 0, 99,       0, 0, 0x1F, 0x40, 0, 0, 0, 1};
  damaged.insert(damaged.end(), raw.begin(), raw.end());
  velktest::WriteFile(dir_.path() + "/d.au", damaged);
  EXPECT_FALSE(host::MediaPlayer::Open(dir_.path() + "/d.au"));
}

}  // namespace
