// Our surface blits against SDL2's blitter on the same rectangles and the
// same colour key, and the opaque blit against a row-wise memcpy. Prints the
// ratios at the end (ours / peer: below 1 is faster).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "host/video/surface.h"

namespace {

constexpr int kW = 640, kH = 480;
const host::Rect kRect{16, 8, 16 + 512, 8 + 384};
constexpr int kX = 40, kY = 30;

template <typename Pixel>
void Pattern(host::Surface& s, uint32_t key) {
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x)
      s.PutRaw(x, y, ((x / 7 + y / 5) % 2) ? key : uint32_t(Pixel(0x1234567u * (x + 1) + y)));
}

host::PixelFormat Fmt(int bits) { return bits == 16 ? host::PixelFormat::R5G6B5 : host::PixelFormat::X8R8G8B8; }

void Ours(benchmark::State& state, int bits, bool keyed) {
  host::Surface src(kW, kH, Fmt(bits), host::MemoryKind::System);
  host::Surface dst(kW, kH, Fmt(bits), host::MemoryKind::System);
  const uint32_t key = bits == 16 ? 0xF81F : 0xFF00FF;
  if (bits == 16) Pattern<uint16_t>(src, key); else Pattern<uint32_t>(src, key);
  src.SetColorKey(key);
  for (auto _ : state) {
    dst.BltFast(kX, kY, src, &kRect, keyed ? host::kBltFastSrcColorKey : 0);
    benchmark::ClobberMemory();
  }
}

void Sdl(benchmark::State& state, int bits, bool keyed) {
  const Uint32 fmt = bits == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_XRGB8888;
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, bits, fmt);
  SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, bits, fmt);
  const uint32_t key = bits == 16 ? 0xF81F : 0xFF00FF;
  host::Surface pattern(kW, kH, Fmt(bits), host::MemoryKind::System);
  if (bits == 16) Pattern<uint16_t>(pattern, key); else Pattern<uint32_t>(pattern, key);
  for (int y = 0; y < kH; ++y)
    std::memcpy(static_cast<uint8_t*>(src->pixels) + y * src->pitch, pattern.Row(y), size_t(kW) * bits / 8);
  SDL_SetColorKey(src, keyed ? SDL_TRUE : SDL_FALSE, key);
  SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
  SDL_Rect s{kRect.left, kRect.top, kRect.Width(), kRect.Height()};
  for (auto _ : state) {
    SDL_Rect d{kX, kY, 0, 0};
    SDL_BlitSurface(src, &s, dst, &d);
    benchmark::ClobberMemory();
  }
  SDL_FreeSurface(src);
  SDL_FreeSurface(dst);
}

void Memcpy(benchmark::State& state) {
  host::Surface src(kW, kH, host::PixelFormat::X8R8G8B8, host::MemoryKind::System);
  host::Surface dst(kW, kH, host::PixelFormat::X8R8G8B8, host::MemoryKind::System);
  for (auto _ : state) {
    for (int r = 0; r < kRect.Height(); ++r)
      std::memcpy(dst.Row(kY + r) + kX * 4, src.Row(kRect.top + r) + kRect.left * 4, size_t(kRect.Width()) * 4);
    benchmark::ClobberMemory();
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("ours/32/opaque", Ours, 32, false);
  benchmark::RegisterBenchmark("ours/32/keyed", Ours, 32, true);
  benchmark::RegisterBenchmark("ours/16/opaque", Ours, 16, false);
  benchmark::RegisterBenchmark("ours/16/keyed", Ours, 16, true);
  benchmark::RegisterBenchmark("sdl/32/opaque", Sdl, 32, false);
  benchmark::RegisterBenchmark("sdl/32/keyed", Sdl, 32, true);
  benchmark::RegisterBenchmark("sdl/16/opaque", Sdl, 16, false);
  benchmark::RegisterBenchmark("sdl/16/keyed", Sdl, 16, true);
  benchmark::RegisterBenchmark("memcpy/32", Memcpy);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const char* a, const char* b, const char* target) {
    if (!reporter.seconds.count(a) || !reporter.seconds.count(b)) return;
    std::printf("%-16s / %-14s = %.3f  (target %s)\n", a, b, reporter.seconds[a] / reporter.seconds[b], target);
  };
  std::printf("\n");
  ratio("ours/32/keyed", "sdl/32/keyed", "<= 1");
  ratio("ours/16/keyed", "sdl/16/keyed", "<= 1");
  ratio("ours/32/opaque", "sdl/32/opaque", "-");
  ratio("ours/16/opaque", "sdl/16/opaque", "-");
  ratio("ours/32/opaque", "memcpy/32", "<= 1.25");
  benchmark::Shutdown();
  return 0;
}
