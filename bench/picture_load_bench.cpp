// Putting a loaded picture on its surface (what every scene load does per
// picture object): ours against the pixel-by-pixel way, in which each pixel
// looks its source layout and the target's channel masks up again. Prints the
// ratios at the end (ours / per pixel: below 1 is faster). Also the stretch
// between two surfaces that a stretched draw does every frame. Before timing,
// each pair must give the same pixels; the run stops if one does not.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bench/ratio_reporter.h"
#include "host/gdi/pixels.h"
#include "tests/host/gdi/pixels_reference.h"

namespace {

// Size of the source picture and of the unstretched target. A target's height follows from its
// width to keep the 4:3 shape: a width of 800 gives 800 * 480 / 640 = 600.
constexpr int kW = 640, kH = 480;

// The seed is fixed, so each call with the same depth gives the same picture; the check before
// timing and both timed ways therefore convert the same pixels.
host::Dib Picture(int bitCount) {
  host::Dib d;
  d.width = kW;
  d.height = kH;
  d.bitCount = uint16_t(bitCount);
  d.stride = host::Dib::StrideFor(kW, bitCount);
  d.bits.resize(size_t(d.stride) * kH);
  uint32_t seed = 12345;
  // Unsigned overflow wraps, as the generator needs. The byte comes from bits 16 to 23 of the
  // state, because the low bits of such a generator repeat after short periods.
  for (auto& b : d.bits) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
  // Only indexed pictures get a palette, with one entry per possible index. Entry 0 is 0x5A3C96
  // and entry 1 is 0x5B3E95; the low bytes of all 256 entries differ, so no two indices share an
  // entry.
  if (bitCount <= 8)
    for (int i = 0; i < (1 << bitCount); ++i) d.palette.push_back(0x010203u * uint32_t(i) ^ 0x5A3C96u);
  return d;
}

host::PixelFormat Fmt(int bits) { return bits == 16 ? host::PixelFormat::R5G6B5 : host::PixelFormat::X8R8G8B8; }

// The picture and the surface are made outside the loop, so only the conversion is timed.
// ClobberMemory makes the compiler treat the written pixels as used.
void Ours(benchmark::State& state, int dibBits, int surfaceBits, int dstW) {
  const host::Dib dib = Picture(dibBits);
  host::Surface dst(dstW, dstW * kH / kW, Fmt(surfaceBits), host::MemoryKind::System);
  for (auto _ : state) {
    host::StretchDibToSurface(dib, {0, 0, kW, kH}, dst, {0, 0, dst.Width(), dst.Height()});
    benchmark::ClobberMemory();
  }
}

// Must keep the same setup as Ours, or the ratio would compare more than the two conversions.
void Slow(benchmark::State& state, int dibBits, int surfaceBits, int dstW) {
  const host::Dib dib = Picture(dibBits);
  host::Surface dst(dstW, dstW * kH / kW, Fmt(surfaceBits), host::MemoryKind::System);
  for (auto _ : state) {
    velk_test::RefStretchDib(dib, {0, 0, kW, kH}, dst, {0, 0, dst.Width(), dst.Height()});
    benchmark::ClobberMemory();
  }
}

// A 320x240 object (a picture of varied pixels) stretched onto a 640x480
// surface of the same format.
void FillStretchSource(host::Surface& src, int surfaceBits) {
  uint32_t seed = 777;
  // The shift leaves 24 bits, so a 32-bit pixel has a zero top byte; a 16-bit pixel keeps the
  // lower 16 of them.
  for (int y = 0; y < src.Height(); ++y)
    for (int x = 0; x < src.Width(); ++x)
      src.PutRaw(x, y, ((seed = seed * 1664525u + 1013904223u) >> 8) & (surfaceBits == 16 ? 0xFFFFu : 0xFFFFFFu));
}

// Both the check and the timed loop go through this function, so the call that is timed is the one
// that was compared.
void StretchSurfaceOurs(host::Surface& dst, host::Surface& src) {
  host::StretchSurface(dst, {0, 0, kW, kH}, src, {0, 0, kW / 2, kH / 2});
}

// Takes the nearest source pixel, rounding down: target (5, 7) reads source (2, 3), so each source
// pixel fills a 2 x 2 block. The y / 2 relies on the source being exactly half as high.
void StretchSurfacePerPixel(host::Surface& dst, host::Surface& src) {
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) dst.PutRaw(x, y, src.GetRaw(int32_t(int64_t(x) * (kW / 2) / kW), y / 2));
}

void StretchOurs(benchmark::State& state, int surfaceBits) {
  host::Surface src(kW / 2, kH / 2, Fmt(surfaceBits), host::MemoryKind::System);
  FillStretchSource(src, surfaceBits);
  host::Surface dst(kW, kH, Fmt(surfaceBits), host::MemoryKind::System);
  for (auto _ : state) {
    StretchSurfaceOurs(dst, src);
    benchmark::ClobberMemory();
  }
}

void StretchPerPixel(benchmark::State& state, int surfaceBits) {
  host::Surface src(kW / 2, kH / 2, Fmt(surfaceBits), host::MemoryKind::System);
  FillStretchSource(src, surfaceBits);
  host::Surface dst(kW, kH, Fmt(surfaceBits), host::MemoryKind::System);
  for (auto _ : state) {
    StretchSurfacePerPixel(dst, src);
    benchmark::ClobberMemory();
  }
}

// How many pixels of two surfaces of one size differ.
int PixelsDiffering(const host::Surface& a, const host::Surface& b) {
  int n = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) n += a.GetRaw(x, y) != b.GetRaw(x, y);
  return n;
}

// Builds the key, such as ours/dib24/to32/stretched, under which a benchmark is registered and its
// time later looked up; both uses must pass the same values.
std::string Name(const char* who, int dibBits, int surfaceBits, int dstW) {
  return std::string(who) + "/dib" + std::to_string(dibBits) + "/to" + std::to_string(surfaceBits) +
         (dstW == kW ? "" : "/stretched");
}

}  // namespace

int main(int argc, char** argv) {
  struct Case { int dibBits, surfaceBits, dstW; };
  // Only the last case, 800 wide, changes the picture's size; the others convert one to one.
  const Case cases[] = {{24, 32, kW}, {24, 16, kW}, {8, 32, kW}, {8, 16, kW}, {32, 32, kW}, {24, 32, 800}};
  for (const Case& c : cases) {
    benchmark::RegisterBenchmark(Name("ours", c.dibBits, c.surfaceBits, c.dstW).c_str(), Ours, c.dibBits,
                                 c.surfaceBits, c.dstW);
    benchmark::RegisterBenchmark(Name("perpixel", c.dibBits, c.surfaceBits, c.dstW).c_str(), Slow, c.dibBits,
                                 c.surfaceBits, c.dstW);
  }
  // These names are built again from their parts when the pairs are listed below, so a change here
  // must be made there too.
  benchmark::RegisterBenchmark("ours/stretchsurface/32", StretchOurs, 32);
  benchmark::RegisterBenchmark("perpixel/stretchsurface/32", StretchPerPixel, 32);
  benchmark::RegisterBenchmark("ours/stretchsurface/16", StretchOurs, 16);
  benchmark::RegisterBenchmark("perpixel/stretchsurface/16", StretchPerPixel, 16);
  benchmark::Initialize(&argc, argv);
  // Every case is compared, even when the command line selects only some benchmarks.
  for (const Case& c : cases) {
    const host::Dib dib = Picture(c.dibBits);
    host::Surface ours(c.dstW, c.dstW * kH / kW, Fmt(c.surfaceBits), host::MemoryKind::System);
    host::Surface slow(c.dstW, c.dstW * kH / kW, Fmt(c.surfaceBits), host::MemoryKind::System);
    host::StretchDibToSurface(dib, {0, 0, kW, kH}, ours, {0, 0, ours.Width(), ours.Height()});
    velk_test::RefStretchDib(dib, {0, 0, kW, kH}, slow, {0, 0, slow.Width(), slow.Height()});
    if (const int n = PixelsDiffering(ours, slow))
      CheckBeforeTiming(false, Name("ours", c.dibBits, c.surfaceBits, c.dstW) + ": " + std::to_string(n) +
                                   " pixels differ from the per-pixel way's");
  }
  for (int bits : {32, 16}) {
    host::Surface src(kW / 2, kH / 2, Fmt(bits), host::MemoryKind::System);
    FillStretchSource(src, bits);
    host::Surface ours(kW, kH, Fmt(bits), host::MemoryKind::System), slow(kW, kH, Fmt(bits), host::MemoryKind::System);
    StretchSurfaceOurs(ours, src);
    StretchSurfacePerPixel(slow, src);
    if (const int n = PixelsDiffering(ours, slow))
      CheckBeforeTiming(false, "stretch surface, " + std::to_string(bits) + " bit: " + std::to_string(n) +
                                   " pixels differ from the per-pixel way's");
  }
  std::printf("checked before timing: every pair gives the same pixels\n");
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  // Ours comes first in each pair, since the quotient below divides the first time by the second.
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const Case& c : cases)
    pairs.emplace_back(Name("ours", c.dibBits, c.surfaceBits, c.dstW), Name("perpixel", c.dibBits, c.surfaceBits, c.dstW));
  for (const char* bits : {"32", "16"})
    pairs.emplace_back(std::string("ours/stretchsurface/") + bits, std::string("perpixel/stretchsurface/") + bits);
  for (const auto& [a, b] : pairs) {
    // A pair lacking a positive time on either side, as when a filter leaves one out, is skipped,
    // which also avoids a division by zero.
    if (reporter.Seconds(a) > 0 && reporter.Seconds(b) > 0) {
      char label[128];
      std::snprintf(label, sizeof label, "%-28s / %-32s (%.3f ms)", a.c_str(), b.c_str(), reporter.Seconds(a) * 1e3);
      PrintComparison(label, reporter.Seconds(a) / reporter.Seconds(b));
    }
  }
  benchmark::Shutdown();
  return 0;
}
