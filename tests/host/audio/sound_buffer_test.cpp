/*
 * Checks sound buffers by the samples they produce and the positions they report. SoundMixer makes
 * the mixer manual, so a buffer moves on only when a test calls Mix(n), which returns n stereo
 * frames at 44100 Hz, left and right interleaved. DiskDevice instead lets SDL drive the mixer and
 * reads back the file it wrote, so its tests wait for that file to grow. The SoundDevice tests
 * open the device without a fixture.
 */
#include "host/audio/sound_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "host/core/results.h"
#include "tests/support/fixtures.h"

namespace {

using host::SoundBuffer;

// Derives the dependent fields from the other three: 16-bit stereo at 22050 Hz gives a blockAlign
// of 4 and 88200 bytes a second. The format tag keeps its default, which the tests take as plain
// PCM.
host::WaveFormat Pcm(uint16_t channels, uint32_t rate, uint16_t bits) {
  host::WaveFormat f;
  f.channels = channels;
  f.samplesPerSec = rate;
  f.bitsPerSample = bits;
  f.blockAlign = static_cast<uint16_t>(channels * bits / 8);
  f.avgBytesPerSec = rate * f.blockAlign;
  return f;
}

// The mixer runs by hand so every cursor is exact.
class SoundMixer : public testing::Test {
 protected:
  // Manual mode is set before the device opens and lifted after it closes, so the mode does not
  // change under an open device.
  void SetUp() override {
    host::test::SetManualMixer(true);
    ASSERT_EQ(host::AudioOpen(), host::DS_OK);
  }
  void TearDown() override {
    for (SoundBuffer* b : made_) host::ReleaseSoundBuffer(b);
    host::AudioClose();
    host::test::SetManualMixer(false);
    // Catches any buffer that a test created and neither released nor put in made_.
    EXPECT_EQ(host::test::LiveBufferCount(), 0);
  }
  // A 16-bit buffer holding `frames` frames of a constant value per channel.
  SoundBuffer* Constant(uint16_t channels, uint32_t rate, uint32_t frames, int16_t l, int16_t r = 0) {
    SoundBuffer* b = nullptr;
    EXPECT_EQ(host::CreateSoundBuffer(Pcm(channels, rate, 16), frames * channels * 2, &b), host::DS_OK);
    made_.push_back(b);
    void* p1;
    void* p2;
    uint32_t n1, n2;
    // A lock of the whole buffer from 0 cannot wrap, so the first part covers every frame and the
    // second goes back to Unlock unused.
    EXPECT_EQ(b->Lock(0, b->Size(), &p1, &n1, &p2, &n2), host::DS_OK);
    auto* s = static_cast<int16_t*>(p1);
    for (uint32_t i = 0; i < frames; ++i) {
      s[i * channels] = l;
      if (channels == 2) s[i * 2 + 1] = r;
    }
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), host::DS_OK);
    return b;
  }
  // The position is in bytes, not frames: after 60 frames of 16-bit mono it reads 120.
  uint32_t Cursor(SoundBuffer* b) {
    uint32_t play = 0;
    b->GetCurrentPosition(&play, nullptr);
    return play;
  }
  // Buffers owned by the fixture. TearDown releases them, so a test must not release one itself.
  std::vector<SoundBuffer*> made_;
};

TEST_F(SoundMixer, RefusesFormatsAndSizesItCannotPlay) {
  struct Case {
    host::WaveFormat f;
    uint32_t bytes;
    int32_t result;
  };
  host::WaveFormat adpcm = Pcm(1, 22050, 16);
  // Only the tag differs from a format that is accepted.
  adpcm.formatTag = 2;
  host::WaveFormat badAlign = Pcm(2, 22050, 16);
  // 16-bit stereo needs 4, so this contradicts the other fields.
  badAlign.blockAlign = 2;
  // Sizes are whole frames unless the size is the point: 99 bytes are 33 frames of 24-bit mono and
  // 96 are 16 frames of three channels, so those cases fail for their format alone. 6 bytes of
  // 16-bit stereo are one and a half frames.
  const Case cases[] = {
      {Pcm(1, 22050, 16), 100, host::DS_OK},
      {Pcm(2, 8000, 8), 2, host::DS_OK},
      {Pcm(1, 22050, 24), 99, host::DSERR_BADFORMAT},
      {Pcm(3, 22050, 16), 96, host::DSERR_BADFORMAT},
      {Pcm(1, 50, 16), 100, host::DSERR_BADFORMAT},
      {adpcm, 100, host::DSERR_BADFORMAT},
      {badAlign, 100, host::DSERR_BADFORMAT},
      {Pcm(1, 22050, 16), 0, host::DSERR_INVALIDPARAM},
      {Pcm(2, 22050, 16), 6, host::DSERR_INVALIDPARAM},  // not whole frames
  };
  for (const Case& c : cases) {
    SoundBuffer* b = nullptr;
    EXPECT_EQ(host::CreateSoundBuffer(c.f, c.bytes, &b), c.result) << c.f.channels << "/" << c.f.bitsPerSample;
    EXPECT_EQ(b != nullptr, c.result == host::DS_OK);
    // For a refused case b is null, so releasing null must do nothing.
    host::ReleaseSoundBuffer(b);
  }
}

TEST_F(SoundMixer, PlaysOnceToItsEndOrLoops) {
  SoundBuffer* once = Constant(1, 44100, 100, 1000);
  ASSERT_EQ(once->Play(0), host::DS_OK);
  auto out = host::test::Mix(60);
  EXPECT_EQ(out[0], 1000);
  EXPECT_EQ(out[1], 1000);  // mono goes to both sides
  EXPECT_EQ(Cursor(once), 120u);
  // The second 60 frames hold the last 40 of the buffer and then silence. Index 2 * 39 is the left
  // sample of its last frame, 2 * 40 the first one past it.
  out = host::test::Mix(60);
  EXPECT_EQ(out[2 * 39], 1000);
  EXPECT_EQ(out[2 * 40], 0);  // ended after 100 frames
  // Starts at 7 so that a status that was not written cannot pass for stopped.
  uint32_t status = 7;
  once->GetStatus(&status);
  EXPECT_EQ(status, 0u);
  // Running out puts the cursor back to the start instead of leaving it at byte 200.
  EXPECT_EQ(Cursor(once), 0u);

  SoundBuffer* loop = Constant(1, 44100, 100, 500);
  loop->Play(host::DSBPLAY_LOOPING);
  out = host::test::Mix(250);
  EXPECT_EQ(out[2 * 249], 500);
  EXPECT_EQ(Cursor(loop), 100u);  // 250 frames = two passes and 50 frames
  loop->GetStatus(&status);
  EXPECT_EQ(status, host::DSBSTATUS_PLAYING | host::DSBSTATUS_LOOPING);
}

TEST_F(SoundMixer, FrequencyMovesTheCursorAtItsOwnRate) {
  SoundBuffer* b = Constant(2, 22050, 22050, 100, 200);
  b->Play(host::DSBPLAY_LOOPING);
  host::test::Mix(4410);  // 0.1 s at the device rate
  // A 22050 Hz buffer advances half a frame for each device frame: 4410 give 2205, at 4 bytes
  // each.
  EXPECT_EQ(Cursor(b), 2205u * 4);
  ASSERT_EQ(b->SetFrequency(44100), host::DS_OK);
  host::test::Mix(4410);
  // The new rate applies from the current position on: 2205 + 4410 = 6615 frames, still within the
  // first pass.
  EXPECT_EQ(Cursor(b), (2205u + 4410u) * 4);
  // The refused calls must leave the 44100 set above in force.
  for (uint32_t bad : {99u, 100001u}) EXPECT_EQ(b->SetFrequency(bad), host::DSERR_INVALIDPARAM);
  uint32_t hz = 0;
  b->GetFrequency(&hz);
  EXPECT_EQ(hz, 44100u);
  // Goes back to the rate the buffer was created with, and GetFrequency then reports that rate,
  // not the constant.
  b->SetFrequency(host::DSBFREQUENCY_ORIGINAL);
  b->GetFrequency(&hz);
  EXPECT_EQ(hz, 22050u);
}

TEST_F(SoundMixer, VolumeAndPanAttenuateInHundredthsOfADecibel) {
  SoundBuffer* b = Constant(1, 44100, 1000, 10000);
  b->Play(host::DSBPLAY_LOOPING);
  struct Case {
    int32_t volume, pan;
    int16_t left, right;
  };
  // The gain is 10^(v / 2000), so -600 gives 0.5012. A positive pan attenuates the left side and a
  // negative one the right, on top of the volume: volume -600 with pan 600 leaves 10000 *
  // 10^(-1200 / 2000) = 2512 on the left.
  const Case cases[] = {
      {0, 0, 10000, 10000},
      {-600, 0, 5012, 5012},       // -6 dB
      {-2000, 0, 1000, 1000},      // -20 dB
      {-10000, 0, 0, 0},
      {0, 10000, 0, 10000},        // right only
      {0, -2000, 10000, 1000},     // right side 20 dB down
      {-600, 600, 2512, 5012},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(b->SetVolume(c.volume), host::DS_OK);
    ASSERT_EQ(b->SetPan(c.pan), host::DS_OK);
    auto out = host::test::Mix(1);
    EXPECT_NEAR(out[0], c.left, 1) << c.volume << " " << c.pan;
    EXPECT_NEAR(out[1], c.right, 1) << c.volume << " " << c.pan;
  }
  // Values out of range are refused and change nothing.
  EXPECT_EQ(b->SetVolume(1), host::DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetVolume(-10001), host::DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetPan(10001), host::DSERR_INVALIDPARAM);
  int32_t v = 0, p = 0;
  b->GetVolume(&v);
  b->GetPan(&p);
  // The last pair of the table is still in force after the refused calls.
  EXPECT_EQ(v, -600);
  EXPECT_EQ(p, 600);
}

TEST_F(SoundMixer, MixesSeveralBuffersAndClipsTheSum) {
  SoundBuffer* a = Constant(2, 44100, 10, 20000, -20000);
  SoundBuffer* b = Constant(1, 44100, 10, 20000);
  SoundBuffer* u8 = nullptr;
  ASSERT_EQ(host::CreateSoundBuffer(Pcm(1, 44100, 8), 10, &u8), host::DS_OK);
  made_.push_back(u8);
  void* p1;
  uint32_t n1;
  // A region that does not wrap may be locked without asking for a second part.
  ASSERT_EQ(u8->Lock(0, 10, &p1, &n1, nullptr, nullptr), host::DS_OK);
  std::memset(p1, 0x80 + 10, n1);  // 8-bit samples are unsigned around 0x80
  u8->Unlock(p1, n1, nullptr, 0);
  u8->Play(0);
  auto out = host::test::Mix(1);
  // Ten steps above the middle, widened to 16 bits: 10 * 256 = 2560.
  EXPECT_EQ(out[0], 2560);
  EXPECT_EQ(out[1], 2560);
  a->Play(0);
  b->Play(0);
  out = host::test::Mix(1);
  // The left sum is 2560 + 20000 + 20000 = 42560 and is clipped. On the right -20000 and 20000
  // cancel, which leaves the 8-bit buffer alone.
  EXPECT_EQ(out[0], 32767);
  EXPECT_EQ(out[1], 2560);
}

TEST_F(SoundMixer, OutOfFocusOnlyGlobalFocusBuffersAreHeard) {
  SoundBuffer* local = Constant(1, 44100, 100, 1000);
  SoundBuffer* global = nullptr;
  ASSERT_EQ(host::CreateSoundBuffer(Pcm(1, 44100, 16), 200, &global, host::DSBCAPS_GLOBALFOCUS), host::DS_OK);
  made_.push_back(global);
  SoundBuffer* dup = nullptr;
  ASSERT_EQ(host::DuplicateSoundBuffer(global, &dup), host::DS_OK);  // a duplicate keeps the flag
  made_.push_back(dup);
  void* p1;
  uint32_t n1;
  // Written through the source after the duplicate was made, so the duplicate must see later
  // changes too.
  ASSERT_EQ(global->Lock(0, 200, &p1, &n1, nullptr, nullptr), host::DS_OK);
  for (int i = 0; i < 100; ++i) static_cast<int16_t*>(p1)[i] = 7;
  global->Unlock(p1, n1, nullptr, 0);
  local->Play(host::DSBPLAY_LOOPING);
  host::SetAudioFocus(false);
  auto out = host::test::Mix(10);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(Cursor(local), 20u);  // it plays on unheard
  // The source itself is not played: the 7 below comes from the duplicate, which proves both the
  // shared bytes and the kept flag.
  dup->Play(0);
  out = host::test::Mix(1);
  EXPECT_EQ(out[0], 7);
  host::SetAudioFocus(true);
  out = host::test::Mix(1);
  // With the focus back both are heard: 1000 + 7.
  EXPECT_EQ(out[0], 1007);
}

TEST_F(SoundMixer, LockWrapsAtTheEndAndDuplicatesShareTheBytes) {
  SoundBuffer* b = Constant(1, 44100, 8, 7);
  void* p1;
  void* p2;
  uint32_t n1, n2;
  // Bytes 12 to 19 of a 16-byte buffer: the first part is bytes 12 to 15, frames 6 and 7, and the
  // second is bytes 0 to 3, frames 0 and 1.
  ASSERT_EQ(b->Lock(12, 8, &p1, &n1, &p2, &n2), host::DS_OK);
  EXPECT_EQ(n1, 4u);
  EXPECT_EQ(n2, 4u);
  static_cast<int16_t*>(p1)[0] = 1;
  static_cast<int16_t*>(p2)[0] = 2;
  ASSERT_EQ(b->Unlock(p1, n1, p2, n2), host::DS_OK);
  // A second lock before the unlock, a region past the end and a wrapped region
  // without a second part are refused.
  EXPECT_EQ(b->Lock(16, 2, &p1, &n1, &p2, &n2), host::DSERR_INVALIDPARAM);
  EXPECT_EQ(b->Lock(0, 17, &p1, &n1, &p2, &n2), host::DSERR_INVALIDPARAM);
  EXPECT_EQ(b->Lock(12, 8, &p1, &n1, nullptr, nullptr), host::DSERR_INVALIDPARAM);

  SoundBuffer* d = nullptr;
  ASSERT_EQ(host::DuplicateSoundBuffer(b, &d), host::DS_OK);
  made_.push_back(d);
  // Byte 12 is frame 6, which now holds 1. Frame 7 still holds the 7 of the fill.
  d->SetCurrentPosition(12);
  d->Play(0);
  auto out = host::test::Mix(2);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[2], 7);
  EXPECT_EQ(Cursor(b), 0u);  // the source buffer keeps its own cursor
  EXPECT_EQ(Cursor(d), 0u);  // ended at the last frame
  d->Play(host::DSBPLAY_LOOPING);
  // Byte 14 is frame 7, the last, so the second mixed frame must come from the start.
  d->SetCurrentPosition(14);
  out = host::test::Mix(2);
  EXPECT_EQ(out[2], 2);  // wrapped to frame 0, written through the second part
  // Equal to the size, so one past the last valid position.
  EXPECT_EQ(d->SetCurrentPosition(16), host::DSERR_INVALIDPARAM);
}

TEST(SoundDevice, NoDeviceRefusesOpenAndBuffers) {
  host::test::SetNoSoundDevice(true);
  EXPECT_EQ(host::AudioOpen(), host::DSERR_NODRIVER);
  EXPECT_FALSE(host::AudioIsOpen());
  // Not null at first, so that the check below shows that a failed create clears it.
  SoundBuffer* b = reinterpret_cast<SoundBuffer*>(1);
  EXPECT_EQ(host::CreateSoundBuffer(Pcm(1, 22050, 16), 2, &b), host::DSERR_UNINITIALIZED);
  EXPECT_EQ(b, nullptr);
  // The switch outlives the test and would refuse the device to later ones. The checks above are
  // EXPECT, so this line runs even if one fails.
  host::test::SetNoSoundDevice(false);
}

TEST(SoundDevice, OpensUnderTheDummyDriver) {
  // The final 0 keeps a driver already chosen in the environment.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  ASSERT_EQ(host::AudioOpen(), host::DS_OK);
  EXPECT_TRUE(host::AudioIsOpen());
  SoundBuffer* b = nullptr;
  ASSERT_EQ(host::CreateSoundBuffer(Pcm(2, 44100, 16), 4 * 4410, &b), host::DS_OK);
  EXPECT_EQ(b->Play(host::DSBPLAY_LOOPING), host::DS_OK);
  host::ReleaseSoundBuffer(b);
  host::AudioClose();
  EXPECT_FALSE(host::AudioIsOpen());
}

// SDL's disk driver writes what the speakers would play into a file, so the
// device's output can be read back.
class DiskDevice : public testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("SDL_AUDIODRIVER");
    oldDriver_ = old ? old : "";
    // Tells a variable that was unset from one that was empty, so that TearDown can restore either
    // state.
    hadDriver_ = old != nullptr;
    // Both variables must be set before AudioOpen, as SDL takes its driver and file from them
    // while it opens.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out_.c_str(), 1);
  }
  void TearDown() override {
    // Needed when an ASSERT ends a test early. After a test that closed the device itself, this
    // close must do nothing.
    host::AudioClose();
    if (hadDriver_) setenv("SDL_AUDIODRIVER", oldDriver_.c_str(), 1);
    else unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
  }
  // A file that does not exist yet counts as 0 bytes, so waiting can begin before the first write.
  uintmax_t Written() const {
    std::error_code ec;
    const uintmax_t n = std::filesystem::file_size(out_, ec);
    return ec ? 0 : n;
  }
  // Waits (bounded) until the device has written more than `bytes`.
  bool WaitForOutputBeyond(uintmax_t bytes) const {
    // Gives up after 400 waits of 5 ms, about two seconds.
    for (int i = 0; i < 400 && Written() <= bytes; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return Written() > bytes;
  }
  std::vector<int16_t> Samples() const {
    std::ifstream f(out_, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<int16_t> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
  }
  // Loops a tenth of a second of one value, so the output holds that value wherever it is sampled
  // during play. The caller releases the buffer; the result is null if it could not be created.
  SoundBuffer* PlayConstant(int16_t value) {
    SoundBuffer* b = nullptr;
    EXPECT_EQ(host::CreateSoundBuffer(Pcm(1, 44100, 16), 4410 * 2, &b), host::DS_OK);
    if (!b) return nullptr;
    void* p1;
    uint32_t n1;
    EXPECT_EQ(b->Lock(0, b->Size(), &p1, &n1, nullptr, nullptr), host::DS_OK);
    for (uint32_t i = 0; i < n1 / 2; ++i) static_cast<int16_t*>(p1)[i] = value;
    EXPECT_EQ(b->Unlock(p1, n1, nullptr, 0), host::DS_OK);
    b->Play(host::DSBPLAY_LOOPING);
    return b;
  }
  // Must stay above out_, whose initializer uses it: members are built in the order they are
  // declared.
  velktest::TempDir dir_;
  std::string out_ = dir_ / "out.raw";
  std::string oldDriver_;
  bool hadDriver_ = false;
};

TEST_F(DiskDevice, ClosingAtExitWithNothingPlayingStopsTheOutputAndTheDeviceOpensAgain) {
  ASSERT_EQ(host::AudioOpen(), host::DS_OK);
  // No buffer exists yet, so an open device writes output even with nothing to play.
  ASSERT_TRUE(WaitForOutputBeyond(0));
  host::AudioCloseAtExit();
  EXPECT_FALSE(host::AudioIsOpen());
  // Once a buffer that was on its way has landed, the held device hands the
  // driver nothing more.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  const uintmax_t held = Written();
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(Written(), held);
  // Opening again closes the held device first; the new one plays.
  ASSERT_EQ(host::AudioOpen(), host::DS_OK);
  SoundBuffer* b = PlayConstant(1000);
  ASSERT_TRUE(b);
  // Taken after Play, so the growth waited for below comes after the sound was started.
  const uintmax_t start = Written();
  ASSERT_TRUE(WaitForOutputBeyond(start + 8192));
  host::ReleaseSoundBuffer(b);
  host::AudioClose();
  const std::vector<int16_t> s = Samples();
  EXPECT_NE(std::find(s.begin(), s.end(), int16_t{1000}), s.end());
}

TEST_F(DiskDevice, ClosingAtExitWhileASoundPlaysClosesAsUsual) {
  ASSERT_EQ(host::AudioOpen(), host::DS_OK);
  SoundBuffer* b = PlayConstant(1000);
  ASSERT_TRUE(b);
  ASSERT_TRUE(WaitForOutputBeyond(8192));
  host::AudioCloseAtExit();
  EXPECT_FALSE(host::AudioIsOpen());
  // The buffer outlives the device here, so it must stay releasable after the close.
  host::ReleaseSoundBuffer(b);
  host::AudioClose();  // would let a held device write one buffer of silence
  // The device was closed with the sound still in its last buffer: no
  // silence was mixed after it.
  const std::vector<int16_t> s = Samples();
  ASSERT_GE(s.size(), 2u);
  EXPECT_EQ(s.back(), 1000);
}

}  // namespace
