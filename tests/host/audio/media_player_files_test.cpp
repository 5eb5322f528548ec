// Every music file the media player took before it read through its own
// open still plays, whatever comes before its first frame or lies beside it;
// and a stream whose length the decoder cannot tell has a defined duration,
// position and seek.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "host/audio/media_player.h"
#include "host/audio/sound_buffer.h"
#include "host/core/results.h"
#include "tests/host/audio/manual_mixer_test.h"
#include "tests/host/audio/ogg_writer/ogg_writer.h"
#include "tests/support/fixtures.h"
#include "tests/support/music/music_files.h"
#include "tests/support/odd_files.h"
#include "tests/support/without_proc.h"

namespace {

class MediaPlayerFiles : public velktest::ManualMixerTest {};

// The peak of a quarter second of what the player plays.
int PeakOfPlaying(host::MediaPlayer& player) {
  player.Run();
  return velktest::Peak(host::test::Mix(11025));
}

TEST_F(MediaPlayerFiles, EveryKindPlaysWhereTheDecoderTookItByName) {
  for (const velktest::MusicKind& kind : velktest::MusicKinds()) {
    const std::vector<uint8_t> file = velktest::MakeMusic(kind);
    for (const velktest::LeadingBytes& lead : velktest::kLeadingBytes) {
      const std::string what = std::string(kind.name) + " ." + kind.extension + lead.name;
      velktest::TempDir dir;
      const std::string path = dir / (std::string("song.") + kind.extension);
      velktest::WriteFile(path, velktest::WithLeadingBytes(file, lead.count, lead.fill));
      const int before = velktest::DecoderPeakByName(path);
      // Leading bytes stop a file with a header, not one taken by its name.
      const bool byName = std::string(kind.extension) == "mp3" || std::string(kind.name).find("headerless") == 0;
      if (!lead.count || byName) {
        EXPECT_GE(before, 0) << what << ": the decoder took it by name";
      }
      auto player = host::MediaPlayer::Open(path);
      ASSERT_EQ(player != nullptr, before >= 0) << what;
      // Heard as loud as before (a headerless file's leading bytes may put
      // its codec's frames out of step: quieter then, by name too).
      if (player && before > 4000) {
        EXPECT_GT(PeakOfPlaying(*player), 4000) << what << " is heard";
      }
    }
  }
}

TEST_F(MediaPlayerFiles, NothingBesideTheFileChangesItOrMakesTheOpenWait) {
  const velktest::MusicKind kinds[] = {
      {"headerless μ-law", "au"}, {"headerless VOX", "vox"}, {"headerless GSM", "gsm"}, {"MP3", "mp3"}};
  struct Beside {
    const char* name;
    bool (*make)(const std::string& at, velktest::OddFile& odd);
  };
  const Beside besides[] = {
      {"an empty \"._\"", [](const std::string& at, velktest::OddFile&) {
         velktest::WriteFile(at, std::string_view());
         return true;
       }},
      {"a \"._\" holding bytes", [](const std::string& at, velktest::OddFile&) {
         velktest::WriteFile(at, std::string_view("\0\0\1\0\0\0\1\0junk junk junk", 22));
         return true;
       }},
      {"a pipe \"._\"", [](const std::string& at, velktest::OddFile& odd) { return odd.Make(velktest::Odd::kPipe, at); }},
      {"a folder \".AppleDouble\"",
       [](const std::string& at, velktest::OddFile&) {
         return ::mkdir((at.substr(0, at.size() - 2) + ".AppleDouble").c_str(), 0700) == 0;
       }},
  };
  for (const velktest::MusicKind& kind : kinds)
    for (const Beside& beside : besides)
      for (const velktest::LeadingBytes& lead : velktest::kLeadingBytes) {
        if (lead.count && std::string(kind.extension) != "mp3") continue;
        const std::string what = std::string(kind.name) + lead.name + " beside " + beside.name;
        velktest::TempDir dir;
        const std::string path = dir / (std::string("song.") + kind.extension);
        velktest::WriteFile(path, velktest::WithLeadingBytes(velktest::MakeMusic(kind), lead.count, lead.fill));
        velktest::OddFile odd;
        ASSERT_TRUE(beside.make(dir / "._", odd)) << what;
        // The game's folder is the current one, as the runtime runs.
        velktest::ScopedChdir in(dir.path());
        bool waited = false;
        auto player = velktest::ReturnsAtOnce<std::unique_ptr<host::MediaPlayer>>(
            [&] { return host::MediaPlayer::Open(path); }, odd.Pipe(), &waited);
        EXPECT_FALSE(waited) << what << ": the open waited on the pipe";
        ASSERT_TRUE(player) << what;
        EXPECT_GT(PeakOfPlaying(*player), 4000) << what << " is heard";
      }
}

// Plays music as a process that sees no /proc does (some build roots and
// containers): in a mount namespace of its own, with an empty folder over
// /proc. 0 when it is heard and nothing beside the file was taken; 2 where
// the system refuses the namespace.
constexpr int kNoNamespace = 2;
int PlayWithoutProc() {
  if (!velktest::HideProc().empty()) return kNoNamespace;
  if (::access("/proc/self/fdinfo", F_OK) == 0) return 3;
  host::test::SetManualMixer(true);
  if (host::AudioOpen() != host::DS_OK) return 4;
  int result = 0;
  {
    // An MP3 taken by its name, with a "._" beside it that would change how
    // it is read, in the current folder as the runtime runs.
    velktest::TempDir dir;
    const std::string path = dir / "song.mp3";
    velktest::WriteFile(path, velktest::MakeMusic({"MP3", "mp3"}));
    velktest::WriteFile(dir / "._", std::string_view("\0\0\1\0\0\0\1\0junk junk junk", 22));
    velktest::ScopedChdir in(dir.path());
    auto player = host::MediaPlayer::Open(path);
    if (!player) result = 5;
    else if (PeakOfPlaying(*player) <= 4000) result = 6;
  }
  host::AudioClose();
  return result;
}

TEST(MediaPlayerWithoutProc, MusicPlaysAndTakesNothingFromBesideIt) {
  // The child runs this binary afresh: one thread, as a namespace needs.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  int status = -1;
  // _exit: the leak check at exit needs /proc.
  EXPECT_EXIT(::_exit(PlayWithoutProc()),
              [&status](int s) {
                status = s;
                return WIFEXITED(s) && (WEXITSTATUS(s) == 0 || WEXITSTATUS(s) == kNoNamespace);
              },
              "")
      << "exit status " << status;
  GTEST_FLAG_SET(death_test_style, style);
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNoNamespace) GTEST_SKIP() << "no mount namespace to be had";
}

TEST_F(MediaPlayerFiles, AStreamOfUnknownLengthHasADefinedDurationAndClampedSeeks) {
  // An Ogg Vorbis stream with other bytes after its last page, under a
  // ".wav" name: the decoder reads it but cannot tell its length.
  std::vector<uint8_t> ogg = velktest::MakeOgg(11025, 1, velktest::Tone(11025, 1, 11025));
  ogg.insert(ogg.end(), 100, 'x');
  velktest::TempDir dir;
  velktest::WriteFile(dir / "song.wav", ogg);
  auto p = host::MediaPlayer::Open(dir / "song.wav");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Duration(), 0) << "unknown until it has played through";
  for (const int64_t to : {INT64_MAX, INT64_MAX / 2, int64_t(-1), INT64_MIN}) {
    p->SetPosition(to);
    EXPECT_GE(p->Position(), 0);
  }
  p->SetPosition(0);
  p->Run();
  int turns = 0;
  while (!p->TakeEndEvent() && turns++ < 40) host::test::Mix(4410);
  ASSERT_LT(turns, 40) << "played to its end";
  // Its end has shown its length: the second written.
  const int64_t duration = p->Duration();
  EXPECT_EQ(duration, 10000000);
  EXPECT_EQ(p->Position(), duration);
  p->SetPosition(INT64_MAX);
  EXPECT_EQ(p->Position(), duration);
  p->SetPosition(duration / 2);
  EXPECT_NEAR(double(p->Position()), double(duration / 2), 1000.0);
  EXPECT_GT(velktest::Peak(host::test::Mix(441)), 4000);
}

}  // namespace
