#include "host/audio/mci.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "host/audio/media_player.h"
#include "host/audio/sound_buffer.h"
#include "host/core/results.h"
#include "tests/host/audio/manual_mixer_test.h"
#include "tests/host/core/temp_folder.h"
#include "tests/support/fixtures.h"

namespace {

// A one-track MIDI file: middle C for `ticks` ticks at 96 ticks per half second.
std::vector<uint8_t> Midi(uint8_t ticks) {
  return {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,   // header
          'M', 'T', 'r', 'k', 0, 0, 0, 12,                    // a track of 12 bytes:
          0x00, 0x90, 60, 100, ticks, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00};  // on, off, end
}

std::atomic<int> successes{0}, aborts{0};
void Notice(uint32_t code) {
  if (code == host::MCI_NOTIFY_SUCCESSFUL) ++successes;
  if (code == host::MCI_NOTIFY_ABORTED) ++aborts;
}

class SoundMci : public velktest::ManualMixerTest {
 protected:
  void SetUp() override {
    ManualMixerTest::SetUp();
    successes = 0;
    aborts = 0;
  }
  void TearDown() override {
    host::mciSendString("close midi", nullptr, nullptr);
    ManualMixerTest::TearDown();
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

// The font the synthesizer loads, read through our one open of it: while
// its name is swapped between the font and a pipe, every open returns at
// once, and plays exactly when it found the font. Both the sequencer's opens
// and a music row's (the media player's MIDI decoder) load it so.
TEST_F(SoundMci, AFontSwappedForAPipeNeverMakesAnOpenWait) {
  const char* const installed[] = {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/default-GM.sf2",
                                   "/usr/share/sounds/sf2/FluidR3_GM.sf2"};
  std::string real;
  for (const char* p : installed)
    if (::access(p, R_OK) == 0) real = p;
  if (real.empty()) GTEST_SKIP() << "no sound font installed";
  const std::string font = dir_.path() + "/font.sf2";
  const std::string midi = dir_.path() + "/a.mid";
  velktest::WriteFile(midi, Midi(48));
  ASSERT_EQ(::symlink(real.c_str(), font.c_str()), 0);
  host::test::SetSoundFont(font);
  std::atomic<bool> done{false};
  std::atomic<int> pipes{0};
  auto pipeName = [&](int i) { return dir_.path() + "/pipe" + std::to_string(i); };
  std::thread swapper([&] {
    // Each name is made beside the font, then renamed over it in one step; a
    // pipe keeps a second name, by which a waiting open can be freed.
    for (int i = 0; !done; ++i) {
      const std::string next = dir_.path() + "/next";
      if (i % 2 == 0) {
        const std::string pipe = pipeName(pipes);
        if (::mkfifo(pipe.c_str(), 0600) != 0 || ::link(pipe.c_str(), next.c_str()) != 0) break;
        ++pipes;
      } else if (::symlink(real.c_str(), next.c_str()) != 0) {
        break;
      }
      ::rename(next.c_str(), font.c_str());
      std::this_thread::yield();
    }
  });
  int played = 0, refused = 0, waited = 0;
  for (int i = 0; i < 60; ++i) {
    const bool row = i % 2 == 1;
    std::unique_ptr<host::MediaPlayer> player;
    auto open = std::async(std::launch::async, [&] {
      if (!row) return host::mciSendString("open \"" + midi + "\" type sequencer alias midi", nullptr, nullptr);
      player = host::MediaPlayer::Open(midi);
      return player ? int32_t(0) : host::MCIERR_FILE_NOT_FOUND;
    });
    if (open.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      // An open waits on one of the pipes: opening each both ways frees it.
      ++waited;
      for (int p = 0; p < pipes; ++p) {
        const int fd = ::open(pipeName(p).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
      }
    }
    const int32_t r = open.get();
    if (r == 0) {
      ++played;
      if (row) player->Run();
      else host::mciSendString("play midi", nullptr, nullptr);
      EXPECT_TRUE(Loud(host::test::Mix(4410))) << "open " << i;
      if (row) player.reset();
      else host::mciSendString("close midi", nullptr, nullptr);
    } else {
      EXPECT_EQ(r, host::MCIERR_FILE_NOT_FOUND) << "open " << i;
      ++refused;
    }
    if (waited) break;
  }
  done = true;
  swapper.join();
  host::test::SetSoundFont("");
  EXPECT_EQ(waited, 0) << "an open waited on the pipe in place of the font";
  EXPECT_GT(played + refused, 0);
}

}  // namespace
