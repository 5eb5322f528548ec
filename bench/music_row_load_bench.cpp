// What a scene's music row costs at the load: a further MIDI row (the sound
// font already read for the first) against an MP3 row, the peer, opened the
// same way in the same run. Judged: a further MIDI row at most 10 ms and
// 2 MB; its time and memory against the MP3 row's are printed for
// comparison. Before timing, a MIDI and an MP3 row must open and be heard;
// the run stops if one is not.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/scratch_folder.h"
#include "host/audio/media_player.h"
#include "host/audio/sound_buffer.h"
#include "ratio_reporter.h"
#include "tests/support/music/music_files.h"

namespace {

std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = ScratchFolder() + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  const bool written = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if ((f && std::fclose(f) != 0) || !written) StopRun("before timing", "could not write " + path);
  return path;
}

// A game's tune: two minutes of a melody over a bass line and drums, in 3 tracks.
std::vector<uint8_t> Tune() {
  auto varLen = [](std::vector<uint8_t>& t, uint32_t v) {
    uint8_t p[4];
    int n = 0;
    do p[n++] = uint8_t(v & 0x7F), v >>= 7;
    while (v);
    while (n-- > 0) t.push_back(uint8_t(p[n] | (n ? 0x80 : 0)));
  };
  std::vector<uint8_t> f = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 3, 0, 96};
  for (int track = 0; track < 3; ++track) {
    std::vector<uint8_t> t;
    const uint8_t ch = track == 2 ? 9 : uint8_t(track);
    t.insert(t.end(), {0x00, uint8_t(0xC0 | ch), uint8_t(track * 32), 0x00, uint8_t(0xB0 | ch), 7, 100});
    for (int i = 0; i < 960; ++i) {
      const uint8_t key = track == 2 ? uint8_t(i % 2 ? 38 : 36) : uint8_t((track ? 36 : 60) + (i * 7) % 12);
      varLen(t, 0);
      t.insert(t.end(), {uint8_t(0x90 | ch), key, 90});
      varLen(t, 24);
      t.insert(t.end(), {uint8_t(0x80 | ch), key, 0});
    }
    t.insert(t.end(), {0x00, 0xFF, 0x2F, 0x00});
    f.insert(f.end(), {'M', 'T', 'r', 'k'});
    for (int s = 24; s >= 0; s -= 8) f.push_back(uint8_t(t.size() >> s));
    f.insert(f.end(), t.begin(), t.end());
  }
  return f;
}

const std::string& MidiFile() {
  static const std::string p = Write("tune.mid", Tune());
  return p;
}
const std::string& Mp3File() {
  static const std::string p = [] {
    for (const velktest::MusicKind& k : velktest::MusicKinds())
      if (std::string(k.name) == "MP3") return Write("tune.mp3", velktest::MakeMusic(k, 22050, 22050 * 10));
    StopRun("before timing", "no MP3 writer");
  }();
  return p;
}

long ResidentKiB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Opens one more row beside those already open, as a scene's load does for each of its rows.
void OpenRows(benchmark::State& state, const std::string& file) {
  std::vector<std::unique_ptr<host::MediaPlayer>> rows;
  rows.push_back(host::MediaPlayer::Open(file));  // the first row (for MIDI: the sound font read)
  for (auto _ : state) {
    rows.push_back(host::MediaPlayer::Open(file));
    if (!rows.back()) StopRun("while timing", "a row did not open: " + file);
    if (rows.size() > 30) {
      state.PauseTiming();
      rows.resize(1);
      state.ResumeTiming();
    }
  }
}
void BM_FurtherMidiRow(benchmark::State& state) { OpenRows(state, MidiFile()); }
void BM_Mp3Row(benchmark::State& state) { OpenRows(state, Mp3File()); }
BENCHMARK(BM_FurtherMidiRow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Mp3Row)->Unit(benchmark::kMillisecond)->UseRealTime();

// Memory a further row holds once loaded, in MiB: 30 rows past the first.
double MiBPerRow(const std::string& file) {
  std::vector<std::unique_ptr<host::MediaPlayer>> rows;
  rows.push_back(host::MediaPlayer::Open(file));
  const long before = ResidentKiB();
  for (int i = 0; i < 30; ++i) rows.push_back(host::MediaPlayer::Open(file));
  return double(ResidentKiB() - before) / 1024.0 / 30.0;
}

bool Heard(const std::string& file) {
  auto p = host::MediaPlayer::Open(file);
  if (!p) return false;
  p->Run();
  return velktest::Peak(host::test::Mix(host::kMixRate / 2)) > 1000;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  host::test::SetManualMixer(true);
  CheckBeforeTiming(host::AudioOpen() == 0, "the mixer does not open");
  CheckBeforeTiming(Heard(MidiFile()), "the MIDI row is not heard");
  CheckBeforeTiming(Heard(Mp3File()), "the MP3 row is not heard");
  const double midiMiB = MiBPerRow(MidiFile()), mp3MiB = MiBPerRow(Mp3File());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double midi = reporter.Seconds("BM_FurtherMidiRow/real_time");
  const double mp3 = reporter.Seconds("BM_Mp3Row/real_time");
  std::printf("\nper row at the load: MIDI %.3f ms %.2f MiB, MP3 %.3f ms %.2f MiB\n", midi * 1e3, midiMiB, mp3 * 1e3,
              mp3MiB);
  PrintRatio("further MIDI row: milliseconds", midi * 1e3, 10.0);
  PrintRatio("further MIDI row: MiB", midiMiB > 0 ? midiMiB : 1e-9, 2.0);
  PrintComparison("further MIDI row / MP3 row, time", mp3 > 0 ? midi / mp3 : 0);
  host::AudioClose();
  return 0;
}
