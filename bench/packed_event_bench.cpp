// Packing and loading the largest event file (32767 events, about 33.8 MB)
// against memcpy of the same bytes, through the code the programs ship: the
// file library's packer and the game's scene load (decoded straight into the
// event array; from memory, and from disk with the file read in one go).
// Targets: loading within 1.5x of memcpy, packing within 6x. Before timing,
// the packer's output must decode to the file, and each load must give the
// file's header, records and trailer; the run stops if one does not.
#include <benchmark/benchmark.h>

#include "bench/ratio_reporter.h"
#include "bench/scratch_folder.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>

#include <stdlib.h>
#include <unistd.h>

#include "formats/blocks.h"
#include "formats/char_record.h"
#include "formats/event_record.h"
#include "formats/packed_event.h"
#include "runtime/core/scene_readers.h"
#include "runtime/state/events.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A full event file shaped like real ones: characters with positions,
// pictures and a few variables, scripts with some lines, empty events.
const Bytes& LargestEventFile() {
  static const Bytes bytes = [] {
    std::mt19937 rng(7);
    formats::EventFile f;
    const int32_t n = formats::kMaxEvents;
    f.header = {n, 100, 8000, n - 8100, 8100, n - 8100};
    f.records.resize(size_t(n));
    for (int32_t id = 0; id < n; ++id) {
      auto& r = f.records[size_t(id)];
      switch (rng() % 4) {
        case 0:
          r.setStatus(formats::velkIS_DEAD);
          break;
        case 1: {
          r.setStatus(formats::velkIS_DATA);
          r.setKind(formats::kKindScriptData);
          for (int line = 0; line < int(rng() % 30); ++line)
            formats::ScriptDataBlock::SetLine(
                r.block, line, {int32_t(rng() % 300), {int32_t(rng() % 700), int32_t(rng() % 1000), 0, 0}});
          break;
        }
        default: {
          namespace C = formats::CharRecord;
          r.setStatus(formats::velkIS_ACTIVE);
          r.setKind(formats::kKindCharacter);
          const int32_t x = int32_t(rng() % 4000), y = int32_t(rng() % 4000);
          r.block.Set(C::cInitX, x);
          r.block.Set(C::cInitY, y);
          r.block.Set(C::cXnpos, float(x));
          r.block.Set(C::cYnpos, float(y));
          r.block.Set(C::dZoom, 100.0f);
          r.block.Set(C::dBMPID, int32_t(rng() % 20));
          r.block.Set(C::CellWidth, 32);
          r.block.Set(C::CellHeight, 32);
          for (int k = 0; k < 8; ++k) r.block.Set(C::i(int(rng() % 64)), int32_t(rng()));
        }
      }
    }
    f.trailer = {0, 0, 640, 480, 0, 0, 0, 0};
    return formats::SerializeEventFile(f);
  }();
  return bytes;
}

const Bytes& Packed() {
  static const Bytes p = formats::PackEventBytes(LargestEventFile());
  return p;
}

// The scene file BM_LoadFile reads: the packed bytes in the run's scratch
// folder.
struct SceneFile {
  std::string path = ScratchFolder() + "/scene.evd";
  bool written = false;
  SceneFile() {
    FILE* f = std::fopen(path.c_str(), "wb");
    written = f && std::fwrite(Packed().data(), 1, Packed().size(), f) == Packed().size();
    if (f && std::fclose(f) != 0) written = false;
  }
};
const SceneFile& TheSceneFile() {
  static const SceneFile f;
  return f;
}

// What the loaded scene holds against the file it came from: what is wrong,
// or empty when the header, every record (and the zeroed scratch record
// after them) and the trailer are the file's.
std::string LoadedDifferences() {
  const Bytes& file = LargestEventFile();
  const formats::EventFileHeader h = formats::EventFileHeader::Load(file.data());
  const size_t records = size_t(h.total) * formats::EventRecord::kSize;
  const formats::EventFileTrailer t =
      formats::EventFileTrailer::Load(file.data() + formats::EventFileHeader::kSize + records);
  if (!EventArray || EventCount != h.total) return "the event count is not the file's";
  const SceneHeader& g = SceneEventHeader;
  if (g.count != h.total || g.drawSize != h.drawAreaSize || g.dataSize != h.dataAreaSize ||
      g.charSize != h.charAreaSize || g.firstChar != h.firstCharId || g.charCount != h.charCount)
    return "the scene header is not the file's";
  const SceneRect& v = SceneViewport;
  if (v.left != t.left || v.top != t.top || v.right != t.right || v.bottom != t.bottom || v.keyMode != t.colorKeyMode ||
      v.r != t.r || v.g != t.g || v.b != t.b)
    return "the screen rectangle is not the file's";
  if (std::memcmp(EventArray, file.data() + formats::EventFileHeader::kSize, records) != 0) {
    size_t i = 0;
    while (EventArray[i] == file[formats::EventFileHeader::kSize + i]) ++i;
    return "event " + std::to_string(i / formats::EventRecord::kSize) + " differs from the file's at byte " +
           std::to_string(i % formats::EventRecord::kSize);
  }
  for (size_t i = 0; i < formats::EventRecord::kSize; ++i)
    if (EventArray[records + i] != 0) return "the scratch record after the events is not zeroed";
  return {};
}

// The checks before timing: what is wrong, or empty.
std::string Differences() {
  const Bytes& file = LargestEventFile();
  // The stream the packer writes (as BM_Pack times it) decodes to the file.
  Bytes stream;
  formats::EncodePackedStream(file, stream);
  Bytes decoded(file.size());
  formats::PackedStreamReader reader(stream, formats::PackedMode::kStrict);
  if (reader.Read(decoded) != file.size() || decoded != file) return "the packed stream does not decode to the file";
  if (!LoadPackedEventBytes(Packed())) return "the packed file does not load";
  std::string wrong = LoadedDifferences();
  ev::Free();
  if (!wrong.empty()) return "load: " + wrong;
  if (!TheSceneFile().written) return "the scene file could not be written";
  if (!LoadPackedEventFile(TheSceneFile().path)) return "the scene file does not load";
  wrong = LoadedDifferences();
  ev::Free();
  if (!wrong.empty()) return "load file: " + wrong;
  return {};
}

void BM_Memcpy(benchmark::State& state) {
  const Bytes& src = LargestEventFile();
  Bytes dst(src.size() + 1);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size()));
}

// One memcpy into memory just allocated, as a load must: the peer of the
// loads below.
void BM_MemcpyFresh(benchmark::State& state) {
  const Bytes& src = LargestEventFile();
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> dst(new uint8_t[src.size()]);
    std::memcpy(dst.get(), src.data(), src.size());
    benchmark::DoNotOptimize(dst.get());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size()));
}

void BM_Pack(benchmark::State& state) {
  const Bytes& src = LargestEventFile();
  Bytes out;
  for (auto _ : state) {
    out.clear();
    formats::EncodePackedStream(src, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size()));
  state.counters["packed_MB"] = double(Packed().size()) / 1e6;
}

void BM_Load(benchmark::State& state) {
  const Bytes& packed = Packed();
  for (auto _ : state) {
    if (!LoadPackedEventBytes(packed)) StopRun("while timing", "the packed file does not load");
    benchmark::DoNotOptimize(EventArray);
    ev::Free();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(LargestEventFile().size()));
}

// The scene load as the loader calls it: open, read, decode.
void BM_LoadFile(benchmark::State& state) {
  const std::string& path = TheSceneFile().path;
  for (auto _ : state) {
    if (!LoadPackedEventFile(path)) StopRun("while timing", "the scene file does not load");
    benchmark::DoNotOptimize(EventArray);
    ev::Free();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(LargestEventFile().size()));
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyFresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFile)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const std::string wrong = Differences();
  CheckBeforeTiming(wrong.empty(), wrong);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const double copy = reporter.seconds["BM_Memcpy"];
  const double fresh = reporter.seconds["BM_MemcpyFresh"];
  if (copy <= 0 || fresh <= 0) return 0;
  const double mb = double(LargestEventFile().size()) / 1e6;
  auto line = [&](const char* what, const char* name, double peer, const char* peerName, double target) {
    const double t = reporter.seconds[name];
    if (t <= 0) return;
    char label[96];
    std::snprintf(label, sizeof label, "%-9s %8.1f MB/s, time / %-13s", what, mb / t, peerName);
    PrintRatio(label, t / peer, target);
  };
  std::printf("\nevent file %.1f MB, packed %.1f MB, memcpy %.1f MB/s, into fresh memory %.1f MB/s\n", mb,
              double(Packed().size()) / 1e6, mb / copy, mb / fresh);
  line("load", "BM_Load", fresh, "fresh memcpy", 1.5);
  line("load file", "BM_LoadFile", fresh, "fresh memcpy", 1.5);
  line("pack", "BM_Pack", copy, "memcpy", 6.0);
  return 0;
}
