// Loading an Ogg Vorbis file that carries junk after its stream (16 and 64
// MiB): opening and decoding it, against the clean file's open and decode
// plus two plain reads of the whole file with its junk (the peer, timed in
// the same run). Judged: time / (clean decode + 2 x read) at most 1, so the
// junk may cost up to two reads of it but never a decode of it or a search
// that grows faster than the file. Before timing, each file must open and
// decode to the same sound as the file without junk; the run stops if one
// does not.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "host/audio/ogg_vorbis.h"
#include "ratio_reporter.h"
#include "bench/scratch_folder.h"
#include "tests/host/audio/ogg_writer/ogg_writer.h"

namespace {

// The files lie in the run's scratch folder, removed with it at the end.
const std::string& Folder() { return ScratchFolder(); }

// A two-second tone followed by `junkMiB` MiB of random bytes.
std::string FileWithJunk(int junkMiB) {
  const std::string path = Folder() + "/junk" + std::to_string(junkMiB) + ".ogg";
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fclose(f);
    return path;
  }
  std::vector<uint8_t> bytes = velktest::MakeOgg(22050, 2, velktest::Tone(22050, 2, 44100));
  std::mt19937 rng(7);
  std::vector<uint8_t> junk(size_t(junkMiB) << 20);
  for (auto& b : junk) b = uint8_t(rng());
  bytes.insert(bytes.end(), junk.begin(), junk.end());
  FILE* f = std::fopen(path.c_str(), "wb");
  const bool written = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if ((f && std::fclose(f) != 0) || !written) {
    std::remove(path.c_str());
    StopRun("before timing", "could not write " + path);
  }
  return path;
}

// The whole sound decoded from a file, or nothing when it does not open.
std::vector<uint8_t> Decoded(const std::string& path) {
  host::OggVorbisReader r;
  std::vector<uint8_t> pcm, chunk(1 << 16);
  if (!r.Open(path)) return pcm;
  for (long n; (n = r.Read(chunk.data(), int(chunk.size()))) > 0;) pcm.insert(pcm.end(), chunk.begin(), chunk.begin() + n);
  return pcm;
}

void BM_ReadFile(benchmark::State& state) {
  const std::string path = FileWithJunk(int(state.range(0)));
  std::vector<uint8_t> buf(1 << 20);
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) StopRun("while timing", "the file does not open: " + path);
    while (std::fread(buf.data(), 1, buf.size(), f) == buf.size()) {
    }
    std::fclose(f);
    benchmark::DoNotOptimize(buf.data());
  }
}

// The runtime's load of a sound effect or music file: open, decode all.
void BM_OpenAndDecode(benchmark::State& state) {
  const std::string path = FileWithJunk(int(state.range(0)));
  std::vector<uint8_t> pcm(1 << 16);
  for (auto _ : state) {
    host::OggVorbisReader r;
    if (!r.Open(path)) StopRun("while timing", "the reader does not open " + path);
    while (r.Read(pcm.data(), int(pcm.size())) > 0) {
    }
    benchmark::DoNotOptimize(pcm.data());
  }
}

BENCHMARK(BM_ReadFile)->Arg(0)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAndDecode)->Arg(0)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const std::vector<uint8_t> clean = Decoded(FileWithJunk(0));
  CheckBeforeTiming(!clean.empty(), "the file without junk does not decode");
  for (int mib : {16, 64})
    CheckBeforeTiming(Decoded(FileWithJunk(mib)) == clean,
                      "the file with " + std::to_string(mib) + " MiB of junk does not decode to the sound without junk");
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double cleanLoad = reporter.Seconds("BM_OpenAndDecode/0");
  if (cleanLoad <= 0) return 0;
  // Bound: the junk may cost at most as much as reading the whole file
  // twice on top of the clean file's decode.
  std::printf("\nclean file: open and decode %.2f ms\n", cleanLoad * 1e3);
  for (const char* mib : {"16", "64"}) {
    const double read = reporter.Seconds(std::string("BM_ReadFile/") + mib);
    const double load = reporter.Seconds(std::string("BM_OpenAndDecode/") + mib);
    if (read <= 0 || load <= 0) continue;
    const double bound = cleanLoad + 2 * read;
    char label[128];
    std::snprintf(label, sizeof label, "%3s MiB of junk: %.2f ms, read %.2f ms, bound %.2f ms; time / bound", mib,
                  load * 1e3, read * 1e3, bound * 1e3);
    PrintRatio(label, load / bound, 1.0);
  }
  return 0;
}
