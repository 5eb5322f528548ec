/*
 * Checks the command strings that the CD and MIDI code sends, with no real device behind them.
 * FakeMci takes the place of mciSend, records each command and answers from a table of scripted
 * replies. A test fills in the replies, calls a player function or delivers an end-of-play notice
 * through HandleMciNotify, then compares what Take returns. The player keeps its state in the
 * globals Cd and Midi, so the fixture resets both around each test.
 */
#include "runtime/platform/sound_cd_midi.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "runtime/platform/image_objects.h"

namespace {

// A scripted command-string device: records every command and answers status queries.
struct FakeMci {
  // Static, because Send is installed without an object; SetUp must therefore empty both
  // containers, or one test's commands and replies would reach the next.
  static inline std::vector<std::string> sent;
  static inline std::map<std::string, std::string> replies;
  static int32_t Send(std::string_view command, std::string* reply, host::MciNotify notify) {
    // The suffix makes it visible in comparisons that the command asked for a notice at its end.
    sent.push_back(std::string(command) + (notify ? " [cb]" : ""));
    auto it = replies.find(std::string(command));
    // A command without a scripted reply still succeeds, with an empty text; callers that want no
    // reply pass null.
    if (reply) *reply = it != replies.end() ? it->second : "";
    return 0;
  }
};

class SoundCdMidi : public testing::Test {
 protected:
  void SetUp() override {
    FakeMci::sent.clear();
    FakeMci::replies.clear();
    kaSound::detail::mciSend = &FakeMci::Send;
    kaSound::ResetCdState();
    kaSound::ResetMidiState();
    kaDraw::AssetFolder = [] { return std::string("/game/"); };
  }
  void TearDown() override {
    kaSound::detail::mciSend = &host::mciSendString;
    kaSound::ResetCdState();
    kaSound::ResetMidiState();
    kaDraw::AssetFolder = &kaDraw::ExecutableFolder;
  }
  // A disc of 12 four-minute tracks, track i starting at minute 4 (i - 1) + 2 seconds.
  void Disc() {
    auto& r = FakeMci::replies;
    r["status cdaudio media present"] = "true";
    r["status cdaudio ready"] = "true";
    r["status cdaudio number of tracks"] = "12";
    r["status cdaudio length"] = "48:02:10";
    for (int i = 1; i <= 12; ++i) {
      char b[16];
      // The frame field carries the track number, so each start is distinct: track 5 is at
      // 16:02:05 and track 6 at 20:02:06.
      std::snprintf(b, sizeof b, "%02d:02:%02d", 4 * (i - 1), i);
      r["status cdaudio position track " + std::to_string(i)] = b;
      r["status cdaudio length track " + std::to_string(i)] = "04:00:00";
    }
  }
  // Returns the commands sent since the last call and forgets them, so each comparison covers one
  // step.
  std::vector<std::string> Take() {
    auto s = FakeMci::sent;
    FakeMci::sent.clear();
    return s;
  }
};

TEST_F(SoundCdMidi, ReadsTheTrackTable) {
  Disc();
  EXPECT_EQ(kaSound::IsCdReady(), 1);
  kaSound::QueryCdTracks();
  EXPECT_EQ(kaSound::Cd.trackCount, 12);
  // Entry 0 holds the length of the whole disc; track i is at index i.
  EXPECT_EQ(kaSound::Cd.tracks[0].lenMinutes, 48);
  EXPECT_EQ(kaSound::Cd.tracks[0].lenFrames, 10);
  EXPECT_EQ(kaSound::Cd.tracks[5].posMinutes, 16);
  EXPECT_EQ(kaSound::Cd.tracks[5].posSeconds, 2);
  EXPECT_EQ(kaSound::Cd.tracks[5].posFrames, 5);
  const auto sent = Take();
  EXPECT_EQ(sent.front(), "status cdaudio media present");
  // Two queries come before the open, and the table is read between open and close.
  EXPECT_EQ(sent[2], "open cdaudio");
  EXPECT_EQ(sent.back(), "close cdaudio");
  // Odd replies give what their digit pairs say; a count above 99 is 99.
  FakeMci::replies["status cdaudio number of tracks"] = "150";
  // "x1" does not start with a digit and counts as 0 minutes; the lone "2" gives 2 seconds.
  FakeMci::replies["status cdaudio length"] = "x1:2";
  kaSound::QueryCdTracks();
  EXPECT_EQ(kaSound::Cd.trackCount, 99);
  EXPECT_EQ(kaSound::Cd.tracks[0].lenMinutes, 0);
  EXPECT_EQ(kaSound::Cd.tracks[0].lenSeconds, 2);
  FakeMci::replies["status cdaudio ready"] = "false";
  EXPECT_EQ(kaSound::IsCdReady(), 0);
}

TEST_F(SoundCdMidi, PlaysATrackToTheNextOrToTheDiscEndAndRepeatsIt) {
  Disc();
  kaSound::QueryCdTracks();
  Take();
  kaSound::PlayCdTrack(5);
  // The range ends where track 6 starts.
  EXPECT_EQ(Take(), (std::vector<std::string>{"open cdaudio", "play cdaudio from 16:02:05 to 20:02:06 notify [cb]"}));
  kaSound::PlayCdTrack(12);  // stops the open CD first; the last track plays to the end
  EXPECT_EQ(Take(), (std::vector<std::string>{"stop cdaudio", "close cdaudio", "open cdaudio",
                                              "play cdaudio from 44:02:12 notify [cb]"}));
  EXPECT_EQ(kaSound::Cd.open, 1);
  // Its end replays the range; other notice codes change nothing.
  FakeMci::replies["status cdaudio mode"] = "stopped";
  // An aborted play does not even lead to a status query.
  kaSound::HandleMciNotify(host::MCI_NOTIFY_ABORTED);
  EXPECT_TRUE(Take().empty());
  kaSound::HandleMciNotify(host::MCI_NOTIFY_SUCCESSFUL);
  EXPECT_EQ(Take().back(), "play cdaudio from 44:02:12 notify [cb]");
  kaSound::SetCdRepeatOff();
  kaSound::HandleMciNotify(host::MCI_NOTIFY_SUCCESSFUL);
  // With repeat off, the same notice stops and closes the CD instead of replaying the range.
  EXPECT_EQ(Take(), (std::vector<std::string>{"status cdaudio mode", "stop cdaudio", "close cdaudio"}));
  EXPECT_EQ(kaSound::Cd.open, 0);
  // Track numbers out of range, and a stop with nothing open, send no command.
  kaSound::PlayCdTrack(100);
  kaSound::PlayCdTrack(-1);
  kaSound::StopCd();
  EXPECT_TRUE(Take().empty());
}

TEST_F(SoundCdMidi, HoldResumeAndSeeksKeepTheRangeEnd) {
  Disc();
  kaSound::QueryCdTracks();
  kaSound::PlayCdTrack(5);  // 16:02:05 .. 20:02:06
  Take();
  FakeMci::replies["status cdaudio position"] = "17:30:40";
  kaSound::CdSeekBack(100);
  // 17:30:40 less 100 seconds is 15:50:40; the frames are kept, and the end is still that of track
  // 5.
  EXPECT_EQ(Take().back(), "play cdaudio from 15:50:40 to 20:02:06 notify [cb]");
  EXPECT_EQ(kaSound::Cd.heldMinutes, -1);
  kaSound::CdSeekForward(45);
  // The scripted position does not move with the seeks, so this one also counts from 17:30:40:
  // plus 45 seconds is 18:15:40.
  EXPECT_EQ(Take().back(), "play cdaudio from 18:15:40 to 20:02:06 notify [cb]");
  // 5000 seconds are 83:20, more than the 17:30 played.
  kaSound::CdSeekBack(5000);  // before the disc's start: its start
  EXPECT_EQ(Take().back(), "play cdaudio from 00:00:00 to 20:02:06 notify [cb]");
  kaSound::PlayCdTrack(12);
  FakeMci::replies["status cdaudio position"] = "47:50:00";
  kaSound::CdSeekForward(3600);  // beyond the disc's end: its end, and the last track plays to it
  // A play of the last track has no "to", but a seek within it names the disc's length as the end.
  EXPECT_EQ(Take().back(), "play cdaudio from 48:02:10 to 48:02:10 notify [cb]");
  kaSound::StopCd();
  Take();
  kaSound::CdHoldResume(1);  // nothing open: nothing held
  kaSound::CdHoldResume(0);
  EXPECT_TRUE(Take().empty());
}

TEST_F(SoundCdMidi, MidiReplacesTheOpenFileAndLoopsOrClosesAtItsEnd) {
  kaSound::PlayMidi("music3.mid", 1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"open \"/game/music3.mid\" type sequencer alias midi",
                                              "seek midi to start", "play midi notify [cb]"}));
  // The old file is stopped and closed first, since both are opened under the alias midi.
  kaSound::PlayMidi("music4.mid", 0);
  EXPECT_EQ(Take(), (std::vector<std::string>{"stop midi", "close midi",
                                              "open \"/game/music4.mid\" type sequencer alias midi",
                                              "seek midi to start", "play midi notify [cb]"}));
  // A notice that comes while the device is playing leads to the query and nothing more.
  FakeMci::replies["status midi mode"] = "playing";
  kaSound::HandleMciNotify(host::MCI_NOTIFY_SUCCESSFUL);
  EXPECT_EQ(Take(), (std::vector<std::string>{"status midi mode"}));
  FakeMci::replies["status midi mode"] = "stopped";
  kaSound::HandleMciNotify(host::MCI_NOTIFY_SUCCESSFUL);
  EXPECT_EQ(Take(), (std::vector<std::string>{"status midi mode", "stop midi", "close midi"}));
  EXPECT_EQ(kaSound::Midi.open, 0);
  kaSound::PlayMidi("music3.mid", 1);
  Take();
  kaSound::HandleMciNotify(host::MCI_NOTIFY_SUCCESSFUL);
  // Looping rewinds the file that is already open and does not open it again.
  EXPECT_EQ(Take(), (std::vector<std::string>{"status midi mode", "seek midi to start", "play midi notify [cb]"}));
}

// A name from game data cannot close the quoted file name and add words of its own.
TEST_F(SoundCdMidi, AMidiNameWithAQuoteOpensNothing) {
  kaSound::PlayMidi("a.mid\" type sequencer alias cd x\"", 0);
  // Only the open command is left out; Midi.open is still set, so StopMidi sends its usual two
  // commands.
  EXPECT_EQ(Take(), (std::vector<std::string>{"seek midi to start", "play midi notify [cb]"}));
  EXPECT_EQ(kaSound::Midi.open, 1);
  kaSound::StopMidi();
  EXPECT_EQ(Take(), (std::vector<std::string>{"stop midi", "close midi"}));
}

}  // namespace
