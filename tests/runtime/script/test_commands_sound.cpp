// Sound effect and music commands run through the interpreter against real sound objects, Ogg
// Vorbis music and music slots over the hand-run mixer.
#include <cmath>
#include <filesystem>

#include "commands_scene.h"
#include "host/audio/sound_buffer.h"
#include "host/core/sjis.h"
#include "runtime/platform/image_objects.h"
#include "runtime/platform/music_ogg.h"
#include "runtime/platform/music_slots.h"
#include "runtime/platform/platform_ops.h"
#include "runtime/platform/sound.h"
#include "runtime/platform/sound_cd_midi.h"
#include "runtime/script/commands_sound.h"
#include "runtime/state/scene_tables.h"
#include "tests/host/audio/ogg_writer/ogg_writer.h"
#include "tests/host/core/temp_folder.h"

namespace {

using namespace cmdtest;
using kaSound::SoundObjectTable;

// Command numbers as they stand in script data. A test puts one in the first field of a Line, and
// the fields after it hold the literals and variable references of that command.
constexpr int32_t kPlayAudio = 2, kStopAudio = 3, kPlaySound = 13, kStopSound = 94, kSetAudVol = 155,
                  kSetAudPan = 156, kPauseAudio = 157, kPlaySoundVpp = 192, kSetAudPos = 199, kSetAudRate = 200,
                  kGetAudPos = 268, kSetSndPos = 295, kGetSndPos = 296, kSoundLoop = 297, kPlayCd = 96,
                  kStopCd = 97, kPlayMidi = 124, kStopMidi = 95;

// The asset folder hook is a lambda without captures, so it cannot see the fixture's dir_; this
// function-local static carries the path to it. SetUp must fill it before anything is loaded by a
// bare name such as "a.wav".
std::string& Root() {
  static std::string r;
  return r;
}

// Builds a sound system that advances only by host::test::Mix, with files in a temporary folder.
// SoundTable starts with two effects and AudioTable starts empty; a test adds its own music rows,
// and TearDown frees what those rows hold.
class SoundCommands : public CommandScene {
 protected:
  void SetUp() override {
    Root() = dir_.path() + "/";
    kaDraw::AssetFolder = [] { return Root(); };
    // The manual mixer is switched on before InitSound and off again after ReleaseSound, so the
    // sound system lives wholly inside that mode and play positions come out exact.
    host::test::SetManualMixer(true);
    ASSERT_EQ(kaSound::InitSound(), 1);
    kaSound::ResetObjectTable();
    CommandScene::SetUp();
    // Two effects: 1 s of 22050 Hz mono, and one with three duplicates.
    velktest::WriteFile(dir_.path() + "/a.wav", velktest::MakeWav(22050, 1, std::vector<int16_t>(22050, 3000)));
    // Sound 0 has a single buffer and sound 1 has three that take turns. Both hold 22050 samples
    // of two bytes, 44100 bytes in all, which is the range the byte positions in the tests lie in.
    SoundTable = {kaSound::LoadObject("a.wav", 1), kaSound::LoadObject("a.wav", -3)};
  }
  // Slots and streams are released while AudioTable still holds their numbers; clearing the table
  // first would lose them. The type decides which field is in use: 1 has a slot, 3 has a stream,
  // and type 2 rows hold only a path.
  void TearDown() override {
    for (const AudioEntry& e : AudioTable) {
      if (e.type == 1) kaSound::CloseMusicSlot(e.slot);
      if (e.type == 3) kaSound::FreeOggStream(e.stream);
    }
    AudioTable.clear();
    SoundTable.clear();
    kaSound::ResetObjectTable();
    kaSound::ReleaseSound();
    host::test::SetManualMixer(false);
    kaDraw::AssetFolder = &kaDraw::ExecutableFolder;
    // The tune hooks and the platform operations are globals. Left in place, the fakes of one test
    // would make the next one believe that the tune library is loaded.
    script::Tune = script::TuneLink{};
    Platform = PlatformOps{};
    // A tune warning appears once per kind, and that memory outlives a test unless it is cleared
    // here.
    script::ResetTuneWarnings();
    CommandScene::TearDown();
  }

  // Joins the text of the message boxes, so an empty result means that none was shown. Callers
  // that check several commands in a row rely on Boxes() handing over only the boxes since the
  // last call.
  std::string ErrorText() {
    std::string all;
    for (const auto& b : Boxes()) all += host::SjisToUtf8(b.textSjis);
    return all;
  }
  // Takes a script sound ID, not an object number: SoundTable turns the ID into an index into
  // SoundObjectTable, and d picks the duplicate there.
  kaSound::Duplicate& Dup(int32_t sound, int d = 0) { return SoundObjectTable[SoundTable[sound]].dup[d]; }
  static bool Playing(host::SoundBuffer* b) {
    // Starting from 0 makes a status that is never filled in read as not playing.
    uint32_t s = 0;
    b->GetStatus(&s);
    return s & host::DSBSTATUS_PLAYING;
  }
  // Writes a mono Ogg file of the given length and adds it as a streamed row. LoadObjectOgg gives
  // back the object number and fills e.stream, and both are needed later. The returned reference
  // points into AudioTable, so adding another row may invalidate it.
  AudioEntry& AddOgg(int frames) {
    velktest::WriteFile(dir_.path() + "/m.ogg",
                        velktest::MakeOgg(22050, 1, velktest::Tone(22050, 1, frames)));
    AudioEntry e;
    e.type = 3;
    e.object = kaSound::LoadObjectOgg("m.ogg", &e.stream);
    AudioTable.push_back(e);
    return AudioTable.back();
  }
  // Adds a music slot row. The slot number is kept in 16 bits, and 128 in that field stands for no
  // slot, so a test has to check for a smaller number before it relies on the row.
  AudioEntry& AddSlot(int frames) {
    velktest::WriteFile(dir_.path() + "/s.wav", velktest::MakeWav(22050, 1, std::vector<int16_t>(frames, 2000)));
    AudioEntry e;
    e.type = 1;
    e.slot = static_cast<int16_t>(kaSound::OpenMusicSlot("s.wav"));
    AudioTable.push_back(e);
    return AudioTable.back();
  }

  velktest::TempFolder dir_{true};  // also the current folder, for the log
};

TEST_F(SoundCommands, IdsOutOfRangeAreScriptErrorsOnlyWhereMarked) {
  struct Case {
    Line line;
    const char* message;  // null: ignored silently
  };
  // The second case has 0 as its literal, which is a valid ID, and gets 2 through L(0). It fails
  // only if the range check looks at the value of the variable.
  SetVar(L(0), 2);
  // SoundTable has two entries, so 2 is the first ID past its end. AudioTable is empty, so even
  // audio ID 0 is out of range.
  const Case cases[] = {
      {{kPlaySound, 2}, "範囲外のサウンドIDが指定されています。"},
      {{kPlaySound, 0, L(0)}, "範囲外のサウンドIDが指定されています。"},
      {{kPlaySound, -1}, "範囲外のサウンドIDが指定されています。"},
      {{kPlaySoundVpp, 2}, "範囲外のサウンドIDが指定されています。"},
      {{kSetSndPos, 2}, "範囲外のサウンドIDが指定されています。"},
      {{kGetSndPos, 2}, "範囲外のサウンドIDが指定されています。"},
      {{kSoundLoop, 2}, "範囲外のサウンドIDが指定されています。"},
      {{kPlayAudio, 0}, "範囲外のオーディオIDが指定されています。"},
      {{kStopSound, 2}, nullptr},
      {{kStopAudio, 0}, nullptr},
      {{kSetAudVol, 0}, nullptr},
      {{kSetAudPan, 0}, nullptr},
      {{kPauseAudio, 0}, nullptr},
      {{kSetAudPos, 0}, nullptr},
      {{kSetAudRate, 0}, nullptr},
      {{kGetAudPos, 0, 0, L(1)}, nullptr},
  };
  for (const Case& c : cases) {
    // A script error sets QuitFlag to 1; without this reset, the silent cases after it would see
    // the old value.
    QuitFlag = 0;
    RunLine(c.line);
    const std::string text = ErrorText();
    if (c.message) {
      EXPECT_NE(text.find(c.message), std::string::npos) << c.line.cmd << ": " << text;
      EXPECT_EQ(QuitFlag, 1) << c.line.cmd;
    } else {
      EXPECT_EQ(text, "") << c.line.cmd;
      EXPECT_EQ(QuitFlag, 0) << c.line.cmd;
    }
  }
}

TEST_F(SoundCommands, PlaySoundUsesTheEffectVolumeAndRotates) {
  // Sets the duplicates to the lowest volume first, so that a changed volume afterwards must come
  // from play_sound.
  kaSound::SetVolume(SoundTable[1], 0, -1);
  SetVar(L(0), 1);
  RunLine({kPlaySound, 0, L(0), 1});  // ID from the variable, looping
  const auto& o = SoundObjectTable[SoundTable[1]];
  EXPECT_EQ(o.dup[0].volume, -1001);
  EXPECT_EQ(o.dup[1].volume, -10000);  // only the current duplicate got the master volume
  EXPECT_TRUE(Playing(o.dup[0].buffer));
  EXPECT_EQ(o.loopFlag, 1);
  // The duplicate to use next has moved on from 0 to 1, which is why the second play starts dup[1]
  // while dup[0] goes on sounding.
  EXPECT_EQ(o.current, 1);
  RunLine({kPlaySound, 1});
  EXPECT_TRUE(Playing(o.dup[1].buffer));
  // The loop flag belongs to the whole object: the second play, without looping, clears what the
  // first one set.
  EXPECT_EQ(o.loopFlag, 0);
  // With one buffer, playing again restarts it.
  RunLine({kPlaySound, 0});
  // Moves the position away from 0, so that the 0 read after the second play proves a restart.
  host::test::Mix(1000);
  RunLine({kPlaySound, 0});
  EXPECT_EQ(kaSound::GetPlayPosition(SoundTable[0]), 0u);
  // One stop reaches both running duplicates, not just the current one.
  RunLine({kStopSound, 1});
  EXPECT_FALSE(Playing(o.dup[0].buffer));
  EXPECT_FALSE(Playing(o.dup[1].buffer));
}

TEST_F(SoundCommands, PlaySoundVppTakesVolumePitchAndPanFromVariables) {
  struct Case {
    float volume, pitch, pan;
    int32_t wantVolume, wantHz, wantPan;
  };
  // Volumes fit v * 0.9 - 10001: 10000 gives -1001, 5000 gives -5501, and 0 would give -10001 but
  // is held at -10000. Pitch adds 100 Hz per unit to 22050: 10 gives 23050, -300 would be negative
  // and is held at 100, and 1000 would give 122050 and is held at 100000.
  const Case cases[] = {
      {10000, 10, -300, -1001, 23050, -300},
      {0, -300, 20000, -10000, 100, 10000},  // frequency held at 100 Hz, pan at the right edge
      {5000, 1000, 0, -5501, 100000, 0},
  };
  for (const Case& c : cases) {
    SetVar(L(1), c.volume);
    SetVar(L(2), c.pitch);
    SetVar(L(3), c.pan);
    RunLine({kPlaySoundVpp, 0, L(1), L(2), L(3)});
    EXPECT_EQ(Dup(0).volume, c.wantVolume);
    EXPECT_EQ(Dup(0).frequency, c.wantHz);
    EXPECT_EQ(Dup(0).pan, c.wantPan);
    EXPECT_TRUE(Playing(Dup(0).buffer));
  }
  // An omitted volume variable plays silently.
  RunLine({kPlaySoundVpp, 0, 0, L(2), L(3)});
  EXPECT_EQ(Dup(0).volume, -10000);
}

TEST_F(SoundCommands, EffectPositionsAndTheLoopSection) {
  RunLine({kPlaySound, 0, 0, 1});
  RunLine({kSetSndPos, 0, 0, 8000});  // a literal is bytes
  EXPECT_EQ(kaSound::GetPlayPosition(SoundTable[0]), 8000u);
  SetVar(L(1), 30.0f);
  RunLine({kSetSndPos, 0, 0, 0, L(1)});  // a variable is hundreds of bytes
  EXPECT_EQ(kaSound::GetPlayPosition(SoundTable[0]), 3000u);
  // Reading back uses the same unit as the variable form: byte 3000 comes out as 30.
  RunLine({kGetSndPos, 0, 0, F(0)});
  EXPECT_FLOAT_EQ(Var(F(0)), 30.0f);

  SetVar(L(2), 10);  // start at byte 1000
  SetVar(L(3), 50);  // end at byte 5000
  RunLine({kSetSndPos, 0, 0, 4998});
  RunLine({kSoundLoop, 0, 0, L(2), L(3)});
  // Byte 4998 is still short of the end at 5000, so the loop command leaves the position alone.
  EXPECT_EQ(kaSound::GetPlayPosition(SoundTable[0]), 4998u);
  host::test::Mix(2);  // two frames at 22050 Hz on a 44100 Hz device: one sample, two bytes
  // The position is now exactly 5000. Reaching the end is enough for the jump; it need not be
  // passed.
  RunLine({kSoundLoop, 0, 0, L(2), L(3)});
  EXPECT_EQ(kaSound::GetPlayPosition(SoundTable[0]), 1000u);
  RunLine({kSoundLoop, 0, 0, L(2), 0});  // an end of 0 jumps on every call
  EXPECT_EQ(kaSound::GetPlayPosition(SoundTable[0]), 1000u);
}

TEST_F(SoundCommands, OggMusicPlaysStopsFromTheStartAndPausesInPlace) {
  // Three seconds of music, far more than the 30000 device frames mixed below, so the stream does
  // not run out during the test.
  AudioEntry& e = AddOgg(22050 * 3);
  ASSERT_GE(e.object, 0);
  auto* b = SoundObjectTable[e.object].dup[0].buffer;
  RunLine({kPlayAudio, 0, 0, 1});
  EXPECT_TRUE(Playing(b));
  host::test::Mix(30000);
  // A second play on a running stream must not restart it; the position read next is still the
  // full 30000 bytes.
  RunLine({kPlayAudio, 0, 0, 1});
  EXPECT_EQ(kaSound::detail::OggNextHalf(e.stream), 1);
  RunLine({kGetAudPos, 0, 0, F(1)});
  // 30000 device frames at 44100 Hz are 15000 samples at 22050 Hz, or 30000 bytes, read as 300 in
  // hundreds of bytes.
  EXPECT_NEAR(Var(F(1)), 30000 / 2 * 2 * 0.01, 0.02);

  RunLine({kPauseAudio, 0});
  EXPECT_FALSE(Playing(b));
  EXPECT_EQ(kaSound::detail::OggNextHalf(e.stream), 1);  // the stream stays where it was

  // Unlike pause, stop also rewinds the stream: the next half goes back from 1 to 0 and the play
  // position to 0.
  RunLine({kStopAudio, 0});
  EXPECT_EQ(kaSound::detail::OggNextHalf(e.stream), 0);
  EXPECT_EQ(kaSound::GetPlayPosition(e.object), 0u);

  RunLine({kSetAudVol, 0, 0, 5000});
  EXPECT_EQ(SoundObjectTable[e.object].dup[0].volume, -5501);  // the effect volume, not the music volume
  SetVar(L(0), -700);
  RunLine({kSetAudPan, 0, 0, 0, L(0)});
  EXPECT_EQ(SoundObjectTable[e.object].dup[0].pan, -700);
  RunLine({kSetAudPos, 0, 0, 400});
  EXPECT_EQ(kaSound::GetPlayPosition(e.object), 400u);
}

TEST_F(SoundCommands, MusicSlotEntries) {
  AudioEntry& e = AddSlot(22050);
  ASSERT_LT(e.slot, 128);
  // Scripts may issue the play command on every frame; repeating it has to keep the slot playing
  // and looping.
  for (int frame = 0; frame < 3; ++frame) RunLine({kPlayAudio, 0, 0, 1});
  auto st = kaSound::MusicSlotInfo(e.slot);
  EXPECT_TRUE(st.playing && st.loop);
  RunLine({kSetAudPos, 0, 0, 5000});  // 50.00 percent
  RunLine({kGetAudPos, 0, 0, F(0)});
  EXPECT_NEAR(Var(F(0)), 50.0f, 0.01);
  // A rate of 0 is raised to 0.0001. The variable form below counts in percent, so 150 becomes
  // 1.5.
  RunLine({kSetAudRate, 0, 0, 0});
  EXPECT_DOUBLE_EQ(kaSound::MusicSlotInfo(e.slot).rate, 0.0001);
  SetVar(L(0), 150);
  RunLine({kSetAudRate, 0, 0, 0, L(0)});
  EXPECT_DOUBLE_EQ(kaSound::MusicSlotInfo(e.slot).rate, 1.5);
  RunLine({kSetAudVol, 0, 0, 10000});
  EXPECT_EQ(kaSound::MusicSlotInfo(e.slot).volume, -1001);
  // Volumes above 10000 are held there, hence the same -1001 as before. The balance is limited in
  // the same way, at -10000.
  RunLine({kSetAudVol, 0, 0, 20000});
  EXPECT_EQ(kaSound::MusicSlotInfo(e.slot).volume, -1001);
  RunLine({kSetAudPan, 0, 0, -30000});
  EXPECT_EQ(kaSound::MusicSlotInfo(e.slot).balance, -10000);
  RunLine({kPauseAudio, 0});
  EXPECT_TRUE(kaSound::MusicSlotInfo(e.slot).paused);
  RunLine({kPlayAudio, 0, 0, 1});  // a play does not resume a pause
  EXPECT_TRUE(kaSound::MusicSlotInfo(e.slot).paused);
  RunLine({kStopAudio, 0});
  st = kaSound::MusicSlotInfo(e.slot);
  EXPECT_FALSE(st.playing || st.paused || st.loop);
  RunLine({kGetAudPos, 0, 0, F(0)});
  EXPECT_EQ(Var(F(0)), 0.0f);
  // A row without a slot reads position 0 and is otherwise skipped.
  AudioEntry none;
  none.type = 1;
  none.slot = 128;
  AudioTable.push_back(none);
  // The 7 shows that the command really writes 0 for a row without a slot and does not just leave
  // the variable alone.
  SetVar(F(0), 7);
  RunLine({kPlayAudio, 1});
  RunLine({kGetAudPos, 1, 0, F(0)});
  EXPECT_EQ(Var(F(0)), 0.0f);
  EXPECT_EQ(ErrorText(), "");
}

// A stand-in for the outside music library, recording the calls.
struct FakeTune {
  // Static members, because the hooks are lambdas without captures. They keep their values between
  // tests, so the test sets them itself; -1 in loop, startPos and volume means not called yet.
  static inline int streaming = 0, loads = 0, loadResult = 1, loop = -1, starts = 0, stops = 0, startPos = -1;
  static inline float volume = -1;
  static inline std::string lastPath;
};

TEST_F(SoundCommands, TuneEntriesGoThroughTheOutsideLibrary) {
  AudioEntry t;
  t.type = 2;
  // Copies the nine characters without a terminating zero, so the rest of t.path has to be zero
  // already.
  std::memcpy(t.path.data(), ".\\t.ptcop", 9);
  AudioTable.push_back(t);
  // Without the library every command skips the entry.
  RunLine({kPlayAudio, 0, 0, 1});
  EXPECT_EQ(ErrorText(), "");

  // With loadResult at 0 each load fails, which is what the warning checks below need.
  FakeTune::streaming = FakeTune::loads = FakeTune::loadResult = FakeTune::starts = FakeTune::stops = 0;
  FakeTune::loop = FakeTune::startPos = -1;
  FakeTune::volume = -1;
  FakeTune::lastPath.clear();
  Platform.tuneLibraryLoaded = [] { return true; };
  script::Tune.isStreaming = [] { return FakeTune::streaming; };
  script::Tune.release = [] { return 1; };
  script::Tune.load = [](const char* p) {
    ++FakeTune::loads;
    FakeTune::lastPath = p;
    return FakeTune::loadResult;
  };
  script::Tune.setLoop = [](int32_t l) { return FakeTune::loop = l; };
  script::Tune.start = [](int32_t pos, int32_t) {
    FakeTune::startPos = pos;
    return ++FakeTune::starts;
  };
  script::Tune.setVolume = [](float v) {
    FakeTune::volume = v;
    return 1;
  };
  // Counts the call but still returns 42; the multiplication by 0 keeps the counter out of the
  // result. The pause check looks for that 42 in the script's return value.
  script::Tune.stop = [] { return 42 + 0 * ++FakeTune::stops; };
  script::Tune.lastError = [] { return "no tune"; };

  // Each failing kind (looping, once) warns once.
  for (int i = 0; i < 2; ++i) RunLine({kPlayAudio, 0, 0, 1});
  for (int i = 0; i < 2; ++i) RunLine({kPlayAudio, 0, 0, 0});
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(host::SjisToUtf8(boxes[0].textSjis), "audio【再生】関数: pxtone: no tune");
  // Four plays give two boxes but four loads: only the warning is held back after the first
  // failure, while loading is tried again each time.
  EXPECT_EQ(FakeTune::loads, 4);
  // The leading ".\" of the stored path is dropped and the asset folder is put in front.
  EXPECT_EQ(FakeTune::lastPath, Root() + "t.ptcop");

  FakeTune::loadResult = 1;
  RunLine({kPlayAudio, 0, 0, 1});
  EXPECT_EQ(FakeTune::loop, 1);
  EXPECT_EQ(FakeTune::starts, 1);
  FakeTune::streaming = 1;  // still playing: nothing is reloaded
  RunLine({kPlayAudio, 0, 0, 1});
  // Four failed loads and one good one make 5; the play during streaming adds none.
  EXPECT_EQ(FakeTune::loads, 5);

  RunLine({kSetAudVol, 0, 0, 2500});
  // Tune volume is a fraction of 10000: 2500 gives 0.25, and 12000 is held at 1.0.
  EXPECT_FLOAT_EQ(FakeTune::volume, 0.25f);
  RunLine({kSetAudVol, 0, 0, 12000});
  EXPECT_FLOAT_EQ(FakeTune::volume, 1.0f);
  SetVar(L(0), 77.9f);
  RunLine({kSetAudPos, 0, 0, 0, L(0)});  // the plain value for tunes
  // Setting a position starts the tune at that place. The fraction is cut off, so 77.9 becomes 77.
  EXPECT_EQ(FakeTune::startPos, 77);
  RunLine({kPauseAudio, 0});
  // Pausing a tune goes through the stop hook, and what that returns becomes the answer of the
  // command.
  EXPECT_EQ(RetVal(), 42);
  SetVar(F(0), 9);
  RunLine({kGetAudPos, 0, 0, F(0)});
  EXPECT_EQ(Var(F(0)), 9.0f);  // left as it was
}

std::vector<std::string> mciSent;
// Records each command and reports success with an empty reply. The empty reply to the disc query
// is what keeps play_cd from going further.
int32_t RecordMci(std::string_view command, std::string* reply, host::MciNotify) {
  mciSent.emplace_back(command);
  if (reply) reply->clear();
  return 0;
}

TEST_F(SoundCommands, CdAndMidiCommands) {
  mciSent.clear();
  kaSound::detail::mciSend = &RecordMci;
  // Without a disc that is ready, play_cd only asks.
  RunLine({kPlayCd, 3});
  EXPECT_EQ(mciSent, std::vector<std::string>{"status cdaudio media present"});
  RunLine({kStopCd});
  SetVar(L(0), 3);
  RunLine({kPlayMidi, 0, L(0), 1});
  // One command came from play_cd, none from stop_cd and three from play_midi, the first of which
  // is the open.
  ASSERT_EQ(mciSent.size(), 4u);
  EXPECT_EQ(mciSent[1], "open \"" + Root() + "music3.mid\" type sequencer alias midi");
  EXPECT_EQ(kaSound::Midi.loop, 1);
  RunLine({kPlayMidi, -2});
  // With a file already open, two commands go out before the new open, which puts it at index 6.
  // The ID goes into the file name as it is, minus sign included.
  EXPECT_EQ(mciSent[6], "open \"" + Root() + "music-2.mid\" type sequencer alias midi");
  EXPECT_EQ(kaSound::Midi.loop, 0);
  RunLine({kStopMidi});
  EXPECT_EQ(mciSent.back(), "close midi");
  EXPECT_EQ(kaSound::Midi.open, 0);
  // The real function goes back in before the MIDI state is reset, so that later tests do not send
  // to the recorder.
  kaSound::detail::mciSend = &host::mciSendString;
  kaSound::ResetMidiState();
  EXPECT_EQ(ErrorText(), "");
}

}  // namespace
