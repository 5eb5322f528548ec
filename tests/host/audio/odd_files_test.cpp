// Every loader of sound and music given a name that holds a pipe, a device, a
// socket or a folder instead of a file: it fails at once, as it fails on a
// missing file, and leaves the thing as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/audio/mci.h"
#include "host/audio/media_player.h"
#include "host/audio/ogg_vorbis.h"
#include "host/audio/sound_buffer.h"
#include "host/core/results.h"
#include "tests/host/audio/manual_mixer_test.h"
#include "tests/host/audio/ogg_writer/ogg_writer.h"
#include "tests/support/odd_files.h"
#include "tests/support/fixtures.h"

namespace {

using velktest::Odd;

// A one-track MIDI file: one note.
std::vector<uint8_t> Midi() {
  return {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,  // header
          'M', 'T', 'r', 'k', 0, 0, 0, 12,  // track of 12 bytes
          0x00, 0x90, 60, 100, 48, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00};  // note on, off, end
}

int32_t OpenSequence(const std::string& file) {
  const int32_t r = host::mciSendString("open \"" + file + "\" type sequencer alias odd", nullptr, nullptr);
  host::mciSendString("close odd", nullptr, nullptr);
  return r;
}

class AudioOddFiles : public velktest::ManualMixerTest {
 protected:
  void TearDown() override {
    host::test::SetSoundFont("");
    ManualMixerTest::TearDown();
  }
};

TEST_F(AudioOddFiles, EveryLoaderFailsAtOnceAndLeavesItAlone) {
  struct Loader {
    const char* name;
    // Makes in `dir` a file the loader takes ("" where it needs none).
    std::function<std::string(velktest::TempDir&)> file;
    // Loads `at`; true when it failed as on a missing file.
    std::function<bool(velktest::TempDir&, const std::string& at)> fails;
  };
  const Loader loaders[] = {
      {"Ogg Vorbis reader",
       [](velktest::TempDir& dir) {
         velktest::WriteFile(dir / "a.ogg", velktest::MakeOgg(22050, 1, velktest::Tone(22050, 1, 2205)));
         return dir / "a.ogg";
       },
       [](velktest::TempDir&, const std::string& at) {
         host::OggVorbisReader reader;
         return !reader.Open(at) && !reader.IsOpen();
       }},
      {"media player",
       [](velktest::TempDir& dir) {
         velktest::WriteFile(dir / "a.wav", velktest::MakeWav(22050, 1, std::vector<int16_t>(2205, 100)));
         return dir / "a.wav";
       },
       [](velktest::TempDir&, const std::string& at) { return host::MediaPlayer::Open(at) == nullptr; }},
      {"MIDI sequence",
       [](velktest::TempDir& dir) {
         velktest::WriteFile(dir / "a.mid", Midi());
         return dir / "a.mid";
       },
       [](velktest::TempDir&, const std::string& at) { return OpenSequence(at) == host::MCIERR_FILE_NOT_FOUND; }},
      // The sequence's sound font: "" is the one installed.
      {"sound font", [](velktest::TempDir&) { return std::string(); },
       [](velktest::TempDir& dir, const std::string& at) {
         velktest::WriteFile(dir / "b.mid", Midi());
         host::test::SetSoundFont(at);
         const int32_t r = OpenSequence(dir / "b.mid");
         host::test::SetSoundFont("");
         return r == host::MCIERR_FILE_NOT_FOUND;
       }},
  };
  const Odd kinds[] = {Odd::kPipe, Odd::kHeldPipe, Odd::kDevice, Odd::kSocket, Odd::kFolder, Odd::kLinkToPipe};
  for (const Loader& loader : loaders) {
    {
      // The same call loads a file, and fails on a missing one.
      velktest::TempDir dir;
      EXPECT_FALSE(loader.fails(dir, loader.file(dir))) << loader.name << " on a file";
      EXPECT_TRUE(loader.fails(dir, dir / "missing")) << loader.name << " on a missing file";
    }
    for (const Odd kind : kinds) {
      const std::string what = std::string(loader.name) + " on " + velktest::OddName(kind);
      velktest::TempDir dir;
      const std::string at = dir / "odd";
      velktest::OddFile odd;
      if (!odd.MakeForCase(kind, at, what)) continue;
      bool waited = false;
      const bool failed =
          velktest::ReturnsAtOnce<bool>([&] { return loader.fails(dir, at); }, odd.Pipe(), &waited);
      EXPECT_FALSE(waited) << what << ": waited on the pipe";
      EXPECT_TRUE(failed) << what;
      EXPECT_TRUE(odd.LeftAlone()) << what;
    }
  }
}

}  // namespace
