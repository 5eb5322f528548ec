#include <filesystem>

#include "host/core/results.h"
#include "tests/host/audio/ogg_writer/ogg_writer.h"
#include "tests/support/kill_during_write.h"
#include "tests/runtime/platform/test_sound_fixture.h"

namespace {

using kaSound::SoundObjectTable;
using velktest::MakeWav;

class SoundPacks : public velktest::SoundFixture {
 protected:
  // Samples 0, 1, 2, ... of 8000 Hz mono 16-bit: every frame tells where it came from.
  static std::vector<int16_t> Ramp(int frames, int start = 0) {
    std::vector<int16_t> s(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) s[static_cast<size_t>(i)] = static_cast<int16_t>((start + i) % 30000);
    return s;
  }
  static int16_t SampleAt(const std::vector<uint8_t>& b, size_t frame) {
    return static_cast<int16_t>(b[2 * frame] | b[2 * frame + 1] << 8);
  }
};

TEST_F(SoundPacks, BuildsAPackAndLoadsEntriesByNameInAnyCase) {
  std::filesystem::create_directory(dir_.path() + "/se");
  Write("se/hit.wav", MakeWav(22050, 1, Ramp(100)));
  Write("se/Jump.WAV", MakeWav(11025, 2, Ramp(50)));
  Write("se/notes.txt", {1, 2, 3});
  Write("top.wav", MakeWav(8000, 1, Ramp(10)));
  kaSound::BuildSoundPack("se", "snd.pak", 1);
  kaSound::BuildSoundPack("se", "snd.pak", 0);  // appended again: the first entry of a name wins
  kaSound::SetPackFile("snd.pak");
  const int32_t jump = kaSound::LoadPack("jump.wav", 2);
  ASSERT_GE(jump, 0);
  EXPECT_EQ(SoundObjectTable[jump].fromPack, 1);
  EXPECT_EQ(SoundObjectTable[jump].duplicateCount, 2);
  EXPECT_EQ(SoundObjectTable[jump].baseFrequency, 11025);
  EXPECT_EQ(SoundObjectTable[jump].dup[1].buffer->Size(), 100u);
  const int32_t hit = kaSound::LoadPack("HIT.WAV", 1);
  ASSERT_GE(hit, 0);
  const auto bytes = Contents(SoundObjectTable[hit].dup[0].buffer);
  EXPECT_EQ(SampleAt(bytes, 99), 99);

  // A fresh build starts over, with the files of the executable's folder.
  kaSound::BuildSoundPack("", "snd.pak", 1);
  EXPECT_GE(kaSound::LoadPack("top.wav", 1), 0);
  EXPECT_EQ(kaSound::LoadPack("hit.wav", 1), -1);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"WAVEファイルを読み込めません"});
  kaSound::SetPackFile("none.pak");
  EXPECT_EQ(kaSound::LoadPack("top.wav", 1), -1);
  EXPECT_EQ(kaSound::LoadPack(std::string(31, 'a'), 1), -1);
  EXPECT_EQ(kaSound::LoadPack("top.wav", 11), -1);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"パックファイル名が指定されていません", "ファイル名が長すぎます",
                                                "ミックス数が多過ぎます"}));
}

// The pack is written in many appends; a crash among them keeps the old pack.
TEST_F(SoundPacks, BuildKilledMidWriteLeavesTheOldOrTheNewPack) {
  const char* folders[2] = {"a", "b"};
  for (int k = 0; k < 2; ++k) {
    std::filesystem::create_directory(dir_.path() + "/" + folders[k]);
    for (int i = 0; i < 6 + 4 * k; ++i)
      Write(std::string(folders[k]) + "/s" + std::to_string(i) + ".wav", MakeWav(8000, 1, Ramp(20000, i + k)));
  }
  const std::string pack = dir_.path() + "/snd.pak";
  std::string expect[2];
  for (int k = 0; k < 2; ++k) {
    kaSound::BuildSoundPack(folders[k], "snd.pak", 1);
    expect[k] = velktest::FileBytes(pack);
  }
  ASSERT_NE(expect[0], expect[1]);
  const auto report = velktest::KillDuringWrite(
      pack, expect, [&](int k) { kaSound::BuildSoundPack(folders[k], "snd.pak", 1); }, 25, 20000);
  EXPECT_EQ(report.torn, 0) << report.lastTorn.size();
}

TEST_F(SoundPacks, DamagedPacksAndUnsafeNamesAreRefused) {
  Write("a.wav", MakeWav(8000, 1, Ramp(10)));
  kaSound::BuildSoundPack("", "good.pak", 1);
  const std::vector<uint8_t> good = velktest::ReadFile(dir_.path() + "/good.pak");
  ASSERT_FALSE(good.empty());
  std::vector<uint8_t> bad = good;
  bad[0] = 0xFF;  // sample count beyond the file
  bad[1] = 0xFF;
  Write("bad.pak", bad);
  Write("short.pak", std::vector<uint8_t>(good.begin(), good.begin() + 9));
  for (const char* pack : {"bad.pak", "short.pak"}) {
    kaSound::SetPackFile(pack);
    EXPECT_EQ(kaSound::LoadPack("a.wav", 1), -1) << pack;
    EXPECT_EQ(Boxes(), std::vector<std::string>{"WAVEファイルを読み込めません"}) << pack;
  }
  for (const char* unsafe : {"..\\out.pak", "/tmp/out.pak", "C:\\out.pak"}) {
    kaSound::BuildSoundPack("", unsafe, 1);
    EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/../out.pak")) << unsafe;
  }
  kaSound::BuildSoundPack("..", "x.pak", 1);
  EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/x.pak"));

  // A linked folder inside the game that leads out of it receives nothing.
  velktest::TempDir outside;
  std::filesystem::create_directory_symlink(outside.path(), dir_.path() + "/out");
  kaSound::BuildSoundPack("", "out\\snd.pak", 1);
  kaSound::BuildSoundPack("", "OUT\\snd.pak", 0);
  EXPECT_TRUE(std::filesystem::is_empty(outside.path()));

  // A link at the pack's own name is not read into an appended pack: its
  // target outside is neither taken in nor changed, and nothing is written.
  const std::string theirs = outside.path() + "/their.pak";
  velktest::WriteFile(theirs, good);
  std::filesystem::create_symlink(theirs, dir_.path() + "/linked.pak");
  kaSound::BuildSoundPack("", "linked.pak", 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.path() + "/linked.pak"));
  EXPECT_EQ(velktest::ReadFile(theirs), good);
}

TEST_F(SoundPacks, LongEntriesStreamThroughAFourSecondBuffer) {
  // 6 s of 8000 Hz mono: 96000 bytes; short ones load whole.
  Write("long.wav", MakeWav(8000, 1, Ramp(48000)));
  Write("short.wav", MakeWav(8000, 1, Ramp(8000 * 4)));
  kaSound::BuildSoundPack("", "snd.pak", 1);
  kaSound::SetPackFile("snd.pak");
  const int32_t shortObj = kaSound::LoadStream("short.wav", 0);
  ASSERT_GE(shortObj, 0);
  EXPECT_EQ(SoundObjectTable[shortObj].stream.mark, 0);
  EXPECT_EQ(SoundObjectTable[shortObj].dup[0].buffer->Size(), 64000u);

  const int32_t obj = kaSound::LoadStream("long.wav", 0);
  ASSERT_GE(obj, 0);
  auto& o = SoundObjectTable[obj];
  auto* b = o.dup[0].buffer;
  ASSERT_EQ(o.stream.mark, 1);
  ASSERT_EQ(b->Size(), 64000u);
  EXPECT_EQ(SampleAt(Contents(b), 31999), 31999 % 30000);

  kaSound::Play(obj, -1);  // once: the data ends in silence, then the stream stops
  EXPECT_TRUE(Playing(b));
  host::test::Mix(44100 * 2 + 100);  // cursor in the second half
  kaSound::Streaming();
  auto c = Contents(b);
  EXPECT_EQ(SampleAt(c, 0), 32000 % 30000);  // half 0 := frames 32000 .. 47999
  EXPECT_EQ(SampleAt(c, 15999), 47999 % 30000);
  kaSound::Streaming();  // same half: nothing more
  EXPECT_EQ(Contents(b), c);
  host::test::Mix(44100 * 2);  // back in the first half
  kaSound::Streaming();  // half 1 := silence (the data ended)
  c = Contents(b);
  EXPECT_EQ(SampleAt(c, 16000), 0);
  EXPECT_EQ(SampleAt(c, 31999), 0);
  host::test::Mix(44100 * 2);
  kaSound::Streaming();
  EXPECT_FALSE(Playing(b));

  // Looping: the data goes on from its start within the refill that meets the end.
  kaSound::PlayLoop(obj, -1);
  EXPECT_EQ(SampleAt(Contents(b), 0), 0);  // the play started over from the data's start
  host::test::Mix(44100 * 2 + 100);
  kaSound::Streaming();
  host::test::Mix(44100 * 2);
  kaSound::Streaming();
  c = Contents(b);
  EXPECT_EQ(SampleAt(c, 16000), 0);  // frame 48000 wraps to frame 0
  EXPECT_EQ(SampleAt(c, 16001), 1);
  EXPECT_TRUE(Playing(b));
}

TEST_F(SoundPacks, FormatChangesRebuildEveryObjectAsItWasSet) {
  Write("a.wav", MakeWav(22050, 1, Ramp(100)));
  velktest::WriteFile(dir_.path() + "/m.ogg", velktest::MakeOgg(22050, 1, velktest::Tone(22050, 1, 30000)));
  const int32_t a = kaSound::LoadObject("a.wav", 3);
  int32_t stream = 0;
  const int32_t music = kaSound::LoadObjectOgg("m.ogg", &stream);
  ASSERT_EQ(a, 0);
  ASSERT_EQ(music, 1);
  kaSound::SetPan(a, -400, -1);
  kaSound::SetVolume(a, 5000, -2);
  kaSound::SetFrequencyOffset(a, 3);
  kaSound::Play(a, -3);
  auto* old = SoundObjectTable[a].dup[0].buffer;

  kaSound::SelectFormat(2, 44, 16);
  auto& o = SoundObjectTable[a];
  ASSERT_NE(o.dup[0].buffer, nullptr);
  EXPECT_NE(o.dup[0].buffer, old);
  EXPECT_EQ(o.duplicateCount, 3);
  EXPECT_EQ(o.current, 1);
  EXPECT_EQ(o.echoCounter, 0);
  EXPECT_EQ(o.baseFrequency, 22050);
  // Duplicate 0 got the volume and the frequency, every duplicate the pan.
  int32_t v = 0, p = 0;
  uint32_t hz = 0;
  o.dup[0].buffer->GetVolume(&v);
  o.dup[0].buffer->GetFrequency(&hz);
  o.dup[2].buffer->GetPan(&p);
  EXPECT_EQ(v, -5501);
  EXPECT_EQ(hz, 22350u);
  EXPECT_EQ(p, -400);
  o.dup[1].buffer->GetFrequency(&hz);
  EXPECT_EQ(hz, 22050u);
  EXPECT_EQ(SoundObjectTable[music].dup[0].buffer->Size(), 44100u);  // the music keeps its one second
  kaSound::PlayOgg(music, stream, 1);
  EXPECT_TRUE(Playing(SoundObjectTable[music].dup[0].buffer));

  kaSound::SelectFormat(3, 44, 16);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"再生フォーマットを変更できません"});
  EXPECT_NE(SoundObjectTable[a].dup[2].buffer, nullptr);

  // A file gone in the meantime leaves its slot free.
  std::filesystem::remove(dir_.path() + "/a.wav");
  kaSound::Reinitialize();
  EXPECT_EQ(SoundObjectTable[a].inUse, 0);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"WAVEリソースが見つかりません"});
  EXPECT_EQ(SoundObjectTable[music].inUse, 1);
  kaSound::FreeOggStream(stream);
}

TEST_F(SoundPacks, SystemSoundPlaysAloneAndBringsTheObjectsBack) {
  Write("a.wav", MakeWav(22050, 1, Ramp(2205)));
  Write("ding.wav", MakeWav(22050, 1, Ramp(2205)));
  const int32_t a = kaSound::LoadObject("a.wav", 1);
  ASSERT_EQ(a, 0);
  kaSound::PlaySystemSound("ding.wav");
  EXPECT_EQ(kaSound::SoundAvailable, 1);
  ASSERT_NE(SoundObjectTable[a].dup[0].buffer, nullptr);
  EXPECT_EQ(host::test::LiveBufferCount(), 1);
  kaSound::Beep();
  EXPECT_EQ(host::test::LiveBufferCount(), 2);
}

TEST_F(SoundPacks, WaveHeaderDescribesSixteenBitPcm) {
  const auto h = kaSound::BuildWaveHeader(2, 22050, 8);
  ASSERT_EQ(h.size(), 44u);
  std::vector<uint8_t> file = h;
  file.insert(file.end(), {1, 0, 2, 0, 3, 0, 4, 0});
  EXPECT_EQ(file, MakeWav(22050, 2, {1, 2, 3, 4}));
}

}  // namespace
