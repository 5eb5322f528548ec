/*
 * Loads small WAV and Ogg files, written on the spot, into the global sound object table and
 * checks what the table, the buffers, the warning boxes and the log hold afterwards. Most tests go
 * the same way: write a file, call LoadObject for an index, drive that index through the setters
 * and play calls, then read state back from SoundObjectTable and the buffer. Time passes only when
 * a test calls Mix, so play cursors can be compared exactly. Taking the warning texts empties
 * their record, so each check covers the boxes since the last one.
 */
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "host/core/results.h"
#include "host/core/gcc12_string_warning.h"
#include "runtime/state/runtime_globals.h"
#include "tests/host/audio/ogg_writer/ogg_writer.h"
#include "tests/runtime/platform/test_sound_fixture.h"

namespace {

using kaSound::SoundObjectTable;
using velktest::Bytes;
using velktest::MakeWav;

class SoundObjects : public velktest::SoundFixture {};

// Puts "|" after each text, so one string comparison checks number, order and wording together:
// two boxes give "a|b|", none gives an empty string.
std::string Messages(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& m : v) s += m + "|";
  return s;
}

TEST_F(SoundObjects, LoadsWavFilesInBothFormsAndRefusesOthers) {
  const Bytes wav = MakeWav(22050, 1, std::vector<int16_t>(300, 1234));
  Bytes qave = wav;
  // Offset 8 holds the form type, after "RIFF" and the 4-byte size.
  std::memcpy(qave.data() + 8, "QAVE", 4);
  Bytes other = wav;
  std::memcpy(other.data() + 8, "AVIX", 4);
  Bytes shortFmt = wav;
  shortFmt[16] = 14;  // "fmt " of 14 bytes
  Bytes longData = wav;
  // The two low size bytes become 0xFFFF, so the chunk claims 65535 bytes where 600 follow.
  longData[40] = 0xFF;  // data chunk claims more bytes than the file holds
  longData[41] = 0xFF;
  struct Case {
    const char* name;
    Bytes bytes;
    bool loads;
  };
  const Case cases[] = {
      {"a.wav", wav, true},   {"q.wav", qave, true},      {"x.wav", other, false},
      {"s.wav", shortFmt, false}, {"l.wav", longData, false}, {"e.wav", Bytes{}, false},
  };
  for (const Case& c : cases) {
    Write(c.name, c.bytes);
    const int32_t obj = kaSound::LoadObject(std::string(".\\") + c.name, 1);
    if (c.loads) {
      ASSERT_GE(obj, 0) << c.name;
      const auto& o = SoundObjectTable[obj];
      EXPECT_EQ(o.baseFrequency, 22050);
      EXPECT_EQ(o.duplicateCount, 1);
      EXPECT_EQ(o.echoCounter, -1);
      ASSERT_NE(o.dup[0].buffer, nullptr);
      const auto bytes = Contents(o.dup[0].buffer);
      // 300 samples of 2 bytes each; the samples start after the 44 header bytes.
      ASSERT_EQ(bytes.size(), 600u);
      EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), wav.begin() + 44)) << c.name;
      EXPECT_STREQ(o.name, (std::string(".\\") + c.name).c_str());
      kaSound::FreeObject(obj);
    } else {
      EXPECT_EQ(obj, -1) << c.name;
      EXPECT_EQ(Messages(Boxes()), "WAVEリソースが見つかりません|") << c.name;
    }
  }
  EXPECT_EQ(kaSound::LoadObject(".\\missing.wav", 1), -1);
  EXPECT_EQ(Messages(Boxes()), "WAVEリソースが見つかりません|");
}

TEST_F(SoundObjects, ReadWaveFileKeepsTheExtraFormatBytesAndFindsLaterChunks) {
  // Tag 2 with 4 extra bytes, a "LIST" chunk of odd size (padded) before "data".
  Bytes f = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  // Appends one RIFF chunk: the id, the body size as four bytes with the lowest first, the body,
  // and a zero byte after an odd body. The size excludes that pad byte, so "LIST" says 3 but takes
  // 4, and a reader that forgets the pad misses "data" by one byte.
  auto put = [&](const char* id, const Bytes& body) {
    f.insert(f.end(), id, id + 4);
    const uint32_t n = static_cast<uint32_t>(body.size());
    for (int i = 0; i < 4; ++i) f.push_back(static_cast<uint8_t>(n >> (8 * i)));
    f.insert(f.end(), body.begin(), body.end());
    if (n & 1) f.push_back(0);
  };
  put("fmt ", {2, 0, 1, 0, 0x22, 0x56, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 4, 0, 9, 8, 7, 6});
  put("LIST", {1, 2, 3});
  put("data", {10, 20, 30, 40});
  // The RIFF size leaves out its own 8 leading bytes: the file has 66 bytes, so 58 is stored.
  const uint32_t riff = static_cast<uint32_t>(f.size() - 8);
  std::memcpy(f.data() + 4, &riff, 4);
  const std::string path = dir_.path() + "/" + Write("adpcm.wav", f);
  kaSound::WaveData w;
  ASSERT_EQ(kaSound::ReadWaveFile(path, &w), 0);
  EXPECT_EQ(w.format, (Bytes{2, 0, 1, 0, 0x22, 0x56, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 4, 0, 9, 8, 7, 6}));
  EXPECT_EQ(w.samples, (Bytes{10, 20, 30, 40}));
  // Extra bytes promised beyond the chunk make it no WAV file.
  Bytes bad = f;
  // 12 bytes of RIFF header, 8 of chunk header and 16 into the "fmt " body reach the low byte of
  // the extra-byte count. It now promises 40 where the chunk has 4.
  bad[12 + 8 + 16] = 40;
  ASSERT_EQ(kaSound::ReadWaveFile(dir_.path() + "/" + Write("bad.wav", bad), &w), 1);
  // A format the device cannot play loads as no buffer.
  EXPECT_EQ(kaSound::LoadObject("adpcm.wav", 1), -1);
  EXPECT_EQ(Messages(Boxes()), "サウンドバッファが生成できません|");
  // The failed load has given its slot back.
  EXPECT_EQ(SoundObjectTable[0].inUse, 0);
}

TEST_F(SoundObjects, ParseWaveSurvivesEveryCutAndOddChunkSizes) {
  const Bytes wav = MakeWav(8000, 1, std::vector<int16_t>(20, 5));
  kaSound::WaveData w;
  // Tries each proper prefix, from the empty input to one byte short of the whole; all must give
  // 1, and only the full file gives 0.
  for (size_t n = 0; n < wav.size(); ++n)
    EXPECT_EQ(kaSound::ParseWave(Bytes(wav.begin(), wav.begin() + static_cast<std::ptrdiff_t>(n)), &w), 1) << n;
  EXPECT_EQ(kaSound::ParseWave(wav, &w), 0);
  // Chunk sizes near 2^32 must not wrap the walk around.
  Bytes huge = wav;
  // The "fmt " body starts at offset 20, and 20 + 0xFFFFFFFF is 19 in 32 bits, so a walk with
  // wrapping sums would step backwards instead of ending.
  huge[16] = huge[17] = huge[18] = huge[19] = 0xFF;  // "fmt " size
  EXPECT_EQ(kaSound::ParseWave(huge, &w), 1);
  huge = wav;
  huge[40] = huge[41] = huge[42] = huge[43] = 0xFF;  // "data" size
  EXPECT_EQ(kaSound::ParseWave(huge, &w), 1);
}

VELK_GCC12_STRING_WARNING_OFF  // std::string below: GCC 12 false -Wrestrict
TEST_F(SoundObjects, OggEffectsKeepEverySample) {
  // Decoded lengths above, at and below the 4096-byte read size.
  for (int frames : {5000, 2048, 1000, 700}) {
    const std::string name = "t" + std::to_string(frames) + ".ogg";
    Write(name, velktest::MakeOgg(22050, 2, velktest::Tone(22050, 2, frames)));
    const int32_t obj = kaSound::LoadObject(name, 1);
    ASSERT_GE(obj, 0) << frames;
    const auto bytes = Contents(SoundObjectTable[obj].dup[0].buffer);
    // Two channels of 16 bits make 4 bytes a frame. 5000 frames give 20000 bytes, four full reads
    // and a rest of 3616; 2048 frames give exactly two reads; the other two lengths stay below
    // one.
    ASSERT_EQ(bytes.size(), static_cast<size_t>(frames) * 4) << frames;
    // The last read is kept: the tone reaches the final frames.
    const bool tail = std::any_of(bytes.end() - 64, bytes.end(), [](uint8_t b) { return b != 0; });
    EXPECT_TRUE(tail) << frames;
    EXPECT_EQ(SoundObjectTable[obj].baseFrequency, 22050);
    kaSound::FreeObject(obj);
  }
}
VELK_GCC12_STRING_WARNING_ON

// Bytes this process has read from files so far; -1 where the system does not say.
int64_t BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  int64_t value = 0;
  // The file is a list of "key: number" lines, so reading pairs walks it line by line. If it
  // cannot be opened, the first read fails and the result is -1.
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}

TEST_F(SoundObjects, AHugeSoundIsRefusedAfterABoundedRead) {
  // Sparse files of 5 GB: nothing but zeros, and an Ogg Vorbis file's pages
  // followed by zeros. Neither is ever decoded whole.
  struct Case {
    const char* name;
    Bytes head;
    const char* message;
  };
  const Case cases[] = {
      {"snd/bell.wav", {}, "WAVEリソースが見つかりません|"},
      {"snd/bell2.wav", velktest::MakeOgg(22050, 1, velktest::Tone(22050, 1, 2205)),
       "メモリが確保できないため、Oggファイルの読み込みに失敗しました。|"},
  };
  for (const Case& c : cases) {
    const std::string path = dir_.path() + "/" + c.name;
    Write(c.name, c.head);
    // Lengthens the file to 5368709120 bytes without writing them, so it takes hardly any disk
    // space, yet its size does not fit in 32 bits.
    ASSERT_EQ(::truncate(path.c_str(), int64_t(5) << 30), 0) << c.name;
    const int64_t before = BytesRead();
    std::string stored = std::string(".\\") + c.name;
    // Stored names use backslashes, while the file was written under a path with slashes; loading
    // has to map one to the other.
    std::replace(stored.begin(), stored.end(), '/', '\\');
    EXPECT_EQ(kaSound::LoadObject(stored, 1), -1) << c.name;
    EXPECT_EQ(Messages(Boxes()), c.message) << c.name;
    if (before >= 0) {
      // The limit of 1 MiB leaves room for header checks and for reading the counter itself, but
      // not for a pass through the file.
      EXPECT_LT(BytesRead() - before, int64_t(1) << 20) << c.name << ": read far into the file";
    }
    std::filesystem::remove(path);
  }
}

TEST_F(SoundObjects, VolumePanAndFrequencySettersCompute) {
  Write("a.wav", MakeWav(44100, 1));
  const int32_t obj = kaSound::LoadObject("a.wav", 1);
  ASSERT_EQ(obj, 0);
  auto& d = SoundObjectTable[obj].dup[0];
  struct VolumeCase {
    int32_t level, volume;
  };
  // The expected values fit level times 0.9, cut to a whole number, less 10000. Level 11112 gives
  // 10000.8, so 10000 and volume 0. The float 0.9 lies slightly below 0.9, so level 10000 gives
  // 8999 and volume -1001. Results below -10000 are held there.
  for (const VolumeCase c : {VolumeCase{10000, -1001}, {5000, -5501}, {0, -10000}, {11111, -1}, {11112, 0},
                             {-5000, -10000}}) {
    kaSound::SetVolume(obj, c.level, -1);
    EXPECT_EQ(d.volume, c.volume) << c.level;
    int32_t v = 1;
    d.buffer->GetVolume(&v);
    EXPECT_EQ(v, c.volume) << c.level;
  }
  // The last SetVolume left -10000; this call does not build on it but gives what level 10000
  // gave.
  kaSound::ApplyMasterVolume(obj, -2);
  EXPECT_EQ(d.volume, -1001);
  // A factor above 1 gives a volume the buffer refuses; the table keeps it.
  SoundVolume = 1.2f;
  // 10000 times 1.2, less 10000, is 2000. Buffer volumes end at 0, so the buffer stays at -1001.
  kaSound::ApplyMasterVolume(obj, -1);
  EXPECT_EQ(d.volume, 2000);
  int32_t v = 0;
  d.buffer->GetVolume(&v);
  EXPECT_EQ(v, -1001);
  // SoundVolume is global and outlives the test; the echo test's expected -1001 and -9911 depend
  // on 0.9.
  SoundVolume = 0.9f;

  // Pan is held within -10000 to 10000, and values inside pass unchanged.
  for (auto [pan, want] : {std::pair{20000, 10000}, {-20000, -10000}, {300, 300}}) {
    kaSound::SetPan(obj, pan, -1);
    EXPECT_EQ(d.pan, want);
  }
  // A step is 100 Hz on the file's 44100, held within 100 to 100000: 100 steps give 54100, and
  // -450 would give -900, so 100. The two extreme values check that multiplying by 100 does not
  // overflow into the wrong limit.
  for (auto [steps, hz] : {std::pair{-450, 100}, {100, 54100}, {600, 100000}, {INT32_MIN, 100}, {INT32_MAX, 100000}}) {
    kaSound::SetFrequencyOffset(obj, steps);
    EXPECT_EQ(d.frequency, hz) << steps;
  }
}

TEST_F(SoundObjects, PlaysRotateThroughTheDuplicates) {
  Write("a.wav", MakeWav(44100, 1, std::vector<int16_t>(44100, 100)));
  const int32_t one = kaSound::LoadObject("a.wav", 1);
  // A negative count asks for that many duplicates without echo, so echoCounter stays -1.
  const int32_t three = kaSound::LoadObject("a.wav", -3);
  ASSERT_EQ(one, 0);
  ASSERT_EQ(three, 1);
  auto& o = SoundObjectTable[three];
  EXPECT_EQ(o.echoCounter, -1);
  for (int i = 0; i < 3; ++i) {
    kaSound::Play(three, -1);
    host::test::Mix(100);
  }
  // Mixing 100 frames moves a playing 16-bit mono buffer by 200 bytes. The first duplicate has run
  // through three mixes, the second through two, the third through one.
  EXPECT_EQ(Cursor(o.dup[0].buffer), 600u);
  EXPECT_EQ(Cursor(o.dup[1].buffer), 400u);
  EXPECT_EQ(Cursor(o.dup[2].buffer), 200u);
  kaSound::Play(three, -1);  // the fourth play restarts the first
  EXPECT_EQ(Cursor(o.dup[0].buffer), 0u);
  EXPECT_TRUE(Playing(o.dup[0].buffer));
  EXPECT_EQ(o.current, 1);
  // A given duplicate leaves the rotation alone; one out of range does nothing.
  kaSound::PlayLoop(three, 2);
  EXPECT_EQ(o.current, 1);
  EXPECT_EQ(o.loopFlag, 1);
  kaSound::Play(three, 7);
  EXPECT_EQ(o.loopFlag, 1);
  // One duplicate cuts itself off.
  kaSound::Play(one, -1);
  host::test::Mix(100);
  kaSound::Play(one, -1);
  EXPECT_EQ(Cursor(SoundObjectTable[one].dup[0].buffer), 0u);
  EXPECT_EQ(SoundObjectTable[one].current, 0);
  kaSound::Stop(three);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(Playing(o.dup[i].buffer));
    EXPECT_EQ(Cursor(o.dup[i].buffer), 0u);
  }
}

TEST_F(SoundObjects, PlayWithMinusTwoStartsTheEchoOfAnObjectThatCanEcho) {
  Write("a.wav", MakeWav(22050, 1));
  const int32_t echo = kaSound::LoadObject("a.wav", 3);
  const int32_t plain = kaSound::LoadObject("a.wav", -3);
  for (int32_t obj : {echo, plain}) {
    auto& o = SoundObjectTable[obj];
    // Moving current through 0 to 2 gives each duplicate changed values before the play, so a
    // reset of any of them shows.
    for (int i = 0; i < 3; ++i) {
      o.current = i;
      kaSound::SetFrequencyOffset(obj, 10);
      kaSound::SetPan(obj, 500, -2);
      kaSound::SetVolume(obj, 100, -2);
    }
    o.current = 0;
    kaSound::Play(obj, -2);
    for (int i = 0; i < 3; ++i) {
      // The echo object goes back to its base frequency, centre pan and master volume on all
      // duplicates. The plain one keeps what was set: 22050 + 10 * 100 Hz, pan 500, and 89 - 10000
      // for level 100.
      EXPECT_EQ(o.dup[i].frequency, obj == echo ? 22050 : 23050);
      EXPECT_EQ(o.dup[i].pan, obj == echo ? 0 : 500);
      EXPECT_EQ(o.dup[i].volume, obj == echo ? -1001 : -9911);
    }
    EXPECT_EQ(o.echoCounter, obj == echo ? 1 : -1);
  }
  kaSound::Stop(echo);
  // Zero means no echo is running, unlike the -1 of an object that cannot echo.
  EXPECT_EQ(SoundObjectTable[echo].echoCounter, 0);
}

TEST_F(SoundObjects, TableLimitsNamesAndMixCounts) {
  Write("a.wav", MakeWav(22050, 1));
  EXPECT_EQ(kaSound::LoadObject("a.wav", 11), -1);
  EXPECT_EQ(kaSound::LoadObject("a.wav", -11), -1);
  EXPECT_EQ(Messages(Boxes()), "ミックス数が多過ぎます|ミックス数が多過ぎます|");

  // 26 letters and ".wav" make 30 characters, the longest name accepted; one more is refused.
  const std::string name30 = std::string(26, 'n') + ".wav";
  Write(name30, MakeWav(22050, 1));
  Write(name30 + "x", MakeWav(22050, 1));
  EXPECT_EQ(kaSound::LoadObject(name30 + "x", 1), -1);
  EXPECT_EQ(Messages(Boxes()), "ファイル名またはリソース名が長すぎます|");
  EXPECT_EQ(SoundObjectTable[0].inUse, 0);  // the slot is free again
  EXPECT_EQ(kaSound::LoadObject(name30, 1), 0);
  EXPECT_STREQ(SoundObjectTable[0].name, name30.c_str());

  // A load takes the lowest free slot, so the indices come in order and the table ends up full.
  for (int i = 1; i < kaSound::kObjectCount; ++i) ASSERT_EQ(kaSound::LoadObject("a.wav", 1), i);
  EXPECT_EQ(kaSound::LoadObject("a.wav", 1), -1);
  EXPECT_EQ(Messages(Boxes()), "オブジェクト数が多過ぎます|");
  kaSound::FreeObject(33);
  // Freeing a free slot again, or an index outside the table, changes nothing; 33 is then the only
  // slot to reuse.
  kaSound::FreeObject(33);
  kaSound::FreeObject(-1);
  kaSound::FreeObject(70);
  EXPECT_EQ(kaSound::LoadObject("a.wav", 1), 33);
  // Operations on indices outside the table do nothing.
  for (int32_t bad : {-1, 70, INT32_MIN}) {
    kaSound::Play(bad, -1);
    kaSound::SetVolume(bad, 0, -1);
    kaSound::SetFrequencyOffset(bad, 1);
    kaSound::Stop(bad);
    EXPECT_EQ(kaSound::GetPlayPosition(bad), 0u);
  }
}

TEST_F(SoundObjects, LoadAndFreeAreLogged) {
  // 524288 samples of 2 bytes are 1048576 bytes, which the log shows as 1.000 MB.
  Write("a.wav", MakeWav(22050, 1, std::vector<int16_t>(524288, 0)));
  ASSERT_EQ(kaSound::LoadObject("a.wav", 2), 0);
  kaSound::FreeObject(0);
  const Bytes log = velktest::ReadFile("REPORT.TXT");
  const std::string text(log.begin(), log.end());
  EXPECT_EQ(text.find("CreateSoundBuffer = No.0 (SIZE 1.000 MB) / RAM "), 0u) << text;
  // Two duplicates were made, so freeing the object logs its number twice.
  EXPECT_NE(text.find("FreeSoundBuffer = No.0\r\nFreeSoundBuffer = No.0\r\n"), std::string::npos) << text;
}

TEST_F(SoundObjects, PauseAndPositionOfTheFirstBuffer) {
  Write("a.wav", MakeWav(44100, 1, std::vector<int16_t>(1000, 5)));
  const int32_t obj = kaSound::LoadObject("a.wav", 1);
  kaSound::PlayLoop(obj, -1);
  host::test::Mix(100);
  EXPECT_EQ(kaSound::GetPlayPosition(obj), 200u);
  kaSound::TogglePause(obj, -1);
  host::test::Mix(100);
  // Moving the cursor during a pause has no lasting effect: resuming goes back to the 200 bytes
  // reached when it was paused.
  kaSound::SetPlayPosition(obj, 0);
  kaSound::TogglePause(obj, -1);  // continues where it paused, looping again
  auto* b = SoundObjectTable[obj].dup[0].buffer;
  EXPECT_EQ(Cursor(b), 200u);
  uint32_t status = 0;
  b->GetStatus(&status);
  EXPECT_EQ(status, host::DSBSTATUS_PLAYING | host::DSBSTATUS_LOOPING);
}

// Does not use the fixture, whose SetUp requires InitSound to return 1.
TEST(SoundWithoutDevice, EverythingDoesNothing) {
  velktest::TempFolder dir(true);
  host::test::SetNoSoundDevice(true);
  host::test::CaptureMessageBoxes(true);
  EXPECT_EQ(kaSound::InitSound(), 0);
  velktest::WriteFile("a.wav", MakeWav(22050, 1));
  EXPECT_EQ(kaSound::LoadObject("a.wav", 1), -1);
  // An arbitrary value that shows the failed load leaves the output argument alone.
  int32_t stream = 5;
  EXPECT_EQ(kaSound::LoadObjectOgg("a.ogg", &stream), -1);
  EXPECT_EQ(stream, 5);
  kaSound::Play(0, -1);
  kaSound::FreeObject(0);
  EXPECT_TRUE(host::test::TakeMessageBoxCalls().empty());
  kaSound::ReleaseSound();
  host::test::CaptureMessageBoxes(false);
  host::test::SetNoSoundDevice(false);
}

}  // namespace
