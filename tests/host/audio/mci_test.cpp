#include "host/audio/mci.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "host/audio/media_player.h"
#include "host/audio/sound_buffer.h"
#include "host/core/results.h"
#include "tests/host/core/temp_folder.h"
#include "tests/support/fixtures.h"

namespace {

// A one-track MIDI file: middle C for `ticks` ticks at 96 ticks per half second.
std::vector<uint8_t> Midi(uint8_t ticks) {
  std::vector<uint8_t> track = {0x00, 0x90, 60, 100, ticks, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00};
  std::vector<uint8_t> f = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0,
                            static_cast<uint8_t>(track.size())};
  f.insert(f.end(), track.begin(), track.end());
  return f;
}

std::atomic<int> successes{0}, aborts{0};
void Notice(uint32_t code) {
  if (code == host::MCI_NOTIFY_SUCCESSFUL) ++successes;
  if (code == host::MCI_NOTIFY_ABORTED) ++aborts;
}

class SoundMci : public testing::Test {
 protected:
  void SetUp() override {
    host::test::SetManualMixer(true);
    ASSERT_EQ(host::AudioOpen(), host::DS_OK);
    successes = 0;
    aborts = 0;
  }
  void TearDown() override {
    host::mciSendString("close midi", nullptr, nullptr);
    host::AudioClose();
    host::test::SetManualMixer(false);
    EXPECT_EQ(host::test::LiveMediaPlayerCount(), 0);
  }
  std::string Status(const char* cmd) {
    std::string r;
    host::mciSendString(cmd, &r, nullptr);
    return r;
  }
  static bool Loud(const std::vector<int16_t>& v) {
    return std::any_of(v.begin(), v.end(), [](int16_t s) { return std::abs(s) > 100; });
  }
  velktest::TempFolder dir_;
};

TEST_F(SoundMci, NoCdDriveAnswersNoAndRefusesToOpen) {
  EXPECT_EQ(Status("status cdaudio media present"), "false");
  EXPECT_EQ(Status("status cdaudio ready"), "false");
  EXPECT_NE(host::mciSendString("open cdaudio", nullptr, nullptr), 0);
  EXPECT_NE(host::mciSendString("play cdaudio from 01:00:00 notify", nullptr, &Notice), 0);
  EXPECT_EQ(Status("status cdaudio number of tracks"), "");
}

TEST_F(SoundMci, MidiPlaysToItsEndAndNotifiesOnce) {
  const std::string file = dir_.path() + "/music 3.mid";
  velktest::WriteFile(file, Midi(48));
  ASSERT_EQ(host::mciSendString("open \"" + file + "\" type sequencer alias midi", nullptr, nullptr), 0);
  EXPECT_EQ(host::mciSendString("open \"" + file + "\" type sequencer alias midi", nullptr, nullptr),
            host::MCIERR_DUPLICATE_ALIAS);
  EXPECT_EQ(host::mciSendString("seek midi to start", nullptr, nullptr), 0);
  EXPECT_EQ(host::mciSendString("play midi notify", nullptr, &Notice), 0);
  EXPECT_EQ(Status("status midi mode"), "playing");
  EXPECT_TRUE(Loud(host::test::Mix(4410)));
  for (int i = 0; i < 10; ++i) host::test::Mix(4410);  // past the quarter second
  EXPECT_EQ(successes.load(), 1);
  EXPECT_EQ(Status("status midi mode"), "stopped");
  // From the start again, then stopped early: the pending notice is aborted.
  host::mciSendString("seek midi to start", nullptr, nullptr);
  host::mciSendString("play midi notify", nullptr, &Notice);
  EXPECT_EQ(Status("status midi mode"), "playing");
  EXPECT_TRUE(Loud(host::test::Mix(4410)));
  host::mciSendString("stop midi", nullptr, nullptr);
  EXPECT_EQ(aborts.load(), 1);
  EXPECT_EQ(successes.load(), 1);
  EXPECT_EQ(host::mciSendString("close midi", nullptr, nullptr), 0);
  EXPECT_EQ(host::mciSendString("stop midi", nullptr, nullptr), host::MCIERR_INVALID_DEVICE_NAME);
}

TEST_F(SoundMci, RefusesFilesThatAreNoMidiAndUnknownCommands) {
  const std::string junk = dir_.path() + "/junk.mid";
  velktest::WriteFile(junk, std::string_view("MThd but not really"));
  EXPECT_EQ(host::mciSendString("open \"" + junk + "\" type sequencer alias midi", nullptr, nullptr),
            host::MCIERR_FILE_NOT_FOUND);
  EXPECT_EQ(host::mciSendString("open \"" + dir_.path() + "/none.mid\" type sequencer alias midi", nullptr, nullptr),
            host::MCIERR_FILE_NOT_FOUND);
  EXPECT_EQ(host::mciSendString("", nullptr, nullptr), host::MCIERR_UNRECOGNIZED_COMMAND);
  EXPECT_EQ(host::mciSendString("open \"x\" alias", nullptr, nullptr), host::MCIERR_UNRECOGNIZED_COMMAND);
}

}  // namespace
