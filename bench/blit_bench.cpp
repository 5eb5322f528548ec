// Our surface blits against SDL2's blitter, and the opaque blit against a
// row-wise memcpy. Prints the ratios at the end (ours / peer: below 1 is
// faster).
//
//   sprites   1,000 round 32 x 32 sprites (transparent corners) at fixed
//             random places on a 640 x 480 target, keyed: against SDL2 with
//             SDL_SetSurfaceRLE, as a game using SDL2 blits keyed sprites
//   stripes   one 512 x 384 rectangle of 7-pixel key stripes, keyed and
//             opaque, against SDL2 without RLE: kept to compare with older
//             runs; flattering (few games key such pictures, and without
//             RLE SDL2 tests every pixel)
//
// Before timing, each peer's pixels are checked against ours (the same
// pixels, every pair), and the run stops if one differs.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/round_sprite.h"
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

uint32_t StripeKey(int bits) { return bits == 16 ? 0xF81Fu : 0xFF00FFu; }

struct OurStripes {
  host::Surface src, dst;
  bool keyed;
  OurStripes(int bits, bool k)
      : src(kW, kH, Fmt(bits), host::MemoryKind::System), dst(kW, kH, Fmt(bits), host::MemoryKind::System), keyed(k) {
    if (bits == 16) Pattern<uint16_t>(src, StripeKey(bits)); else Pattern<uint32_t>(src, StripeKey(bits));
    src.SetColorKey(StripeKey(bits));
  }
  void Draw() { dst.BltFast(kX, kY, src, &kRect, keyed ? host::kBltFastSrcColorKey : 0); }
};

struct SdlStripes {
  SDL_Surface* src;
  SDL_Surface* dst;
  SdlStripes(int bits, bool keyed) {
    const Uint32 fmt = bits == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_XRGB8888;
    src = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, bits, fmt);
    dst = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, bits, fmt);
    host::Surface pattern(kW, kH, Fmt(bits), host::MemoryKind::System);
    if (bits == 16) Pattern<uint16_t>(pattern, StripeKey(bits)); else Pattern<uint32_t>(pattern, StripeKey(bits));
    for (int y = 0; y < kH; ++y)
      std::memcpy(static_cast<uint8_t*>(src->pixels) + y * src->pitch, pattern.Row(y), size_t(kW) * bits / 8);
    SDL_SetColorKey(src, keyed ? SDL_TRUE : SDL_FALSE, StripeKey(bits));
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
  }
  ~SdlStripes() {
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
  }
  void Draw() {
    SDL_Rect s{kRect.left, kRect.top, kRect.Width(), kRect.Height()};
    SDL_Rect d{kX, kY, 0, 0};
    SDL_BlitSurface(src, &s, dst, &d);
  }
};

void Ours(benchmark::State& state, int bits, bool keyed) {
  OurStripes s(bits, keyed);
  for (auto _ : state) {
    s.Draw();
    benchmark::ClobberMemory();
  }
}

void Sdl(benchmark::State& state, int bits, bool keyed) {
  SdlStripes s(bits, keyed);
  for (auto _ : state) {
    s.Draw();
    benchmark::ClobberMemory();
  }
}

// How many rows of our target differ from the SDL surface's, in the colour
// channels (the fourth byte of an X8R8G8B8 pixel holds nothing: SDL2's keyed
// blit writes 0 there, ours copies the source's).
int RowsDiffering(const host::Surface& ours, const SDL_Surface& peer, int bits) {
  int rows = 0;
  for (int y = 0; y < kH; ++y) {
    const uint8_t* p = static_cast<const uint8_t*>(peer.pixels) + y * peer.pitch;
    for (int x = 0; x < kW; ++x) {
      uint32_t v = 0;
      std::memcpy(&v, p + x * (bits / 8), size_t(bits / 8));
      const uint32_t mask = bits == 16 ? 0xFFFFu : 0xFFFFFFu;
      if ((ours.GetRaw(x, y) & mask) != (v & mask)) {
        ++rows;
        break;
      }
    }
  }
  return rows;
}

// ---- 1,000 round sprites ----

constexpr int kSprite = 32, kSprites = 1000;

uint32_t Key(int bits) { return bits == 16 ? 0xF81Fu : 0xFF00FFu; }

std::vector<uint32_t> RoundSprite(int bits) { return RoundSpritePixels(kSprite, bits, Key(bits)); }

struct Places {
  std::vector<int> x, y;
  Places() {
    uint32_t seed = 99;
    for (int i = 0; i < kSprites; ++i) {
      x.push_back(int(((seed = seed * 1664525u + 1013904223u) >> 8) % (kW - kSprite)));
      y.push_back(int(((seed = seed * 1664525u + 1013904223u) >> 8) % (kH - kSprite)));
    }
  }
};
const Places& Where() {
  static const Places p;
  return p;
}

struct OurSprites {
  host::Surface sprite, dst;
  explicit OurSprites(int bits)
      : sprite(kSprite, kSprite, Fmt(bits), host::MemoryKind::System), dst(kW, kH, Fmt(bits), host::MemoryKind::System) {
    const std::vector<uint32_t> px = RoundSprite(bits);
    for (int y = 0; y < kSprite; ++y)
      for (int x = 0; x < kSprite; ++x) sprite.PutRaw(x, y, px[size_t(y) * kSprite + size_t(x)]);
    sprite.SetColorKey(Key(bits));
    sprite.PrepareKeySpans();  // as the picture loader does
  }
  void Draw() {
    const Places& p = Where();
    const host::Rect whole{0, 0, kSprite, kSprite};
    for (int i = 0; i < kSprites; ++i)
      dst.BltFast(p.x[size_t(i)], p.y[size_t(i)], sprite, &whole, host::kBltFastSrcColorKey | host::kBltFastWait);
  }
};

struct SdlSpriteSet {
  SDL_Surface* sprite;
  SDL_Surface* dst;
  SdlSpriteSet(int bits, bool rle) {
    const Uint32 fmt = bits == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_XRGB8888;
    sprite = SdlRoundSprite(kSprite, bits, Key(bits), rle);
    dst = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, bits, fmt);
  }
  ~SdlSpriteSet() {
    SDL_FreeSurface(sprite);
    SDL_FreeSurface(dst);
  }
  void Draw() {
    const Places& p = Where();
    for (int i = 0; i < kSprites; ++i) {
      SDL_Rect d{p.x[size_t(i)], p.y[size_t(i)], 0, 0};
      SDL_BlitSurface(sprite, nullptr, dst, &d);
    }
  }
};

// Both draw the 1,000 sprites onto a cleared target: the rows that differ.
int SpritesDiffering(int bits, bool rle) {
  OurSprites ours(bits);
  SdlSpriteSet peer(bits, rle);
  ours.Draw();
  peer.Draw();
  return RowsDiffering(ours.dst, *peer.dst, bits);
}

int StripesDiffering(int bits, bool keyed) {
  OurStripes ours(bits, keyed);
  SdlStripes peer(bits, keyed);
  ours.Draw();
  peer.Draw();
  return RowsDiffering(ours.dst, *peer.dst, bits);
}

void OursSprites(benchmark::State& state, int bits) {
  OurSprites s(bits);
  for (auto _ : state) {
    s.Draw();
    benchmark::ClobberMemory();
  }
}

void SdlSprites(benchmark::State& state, int bits, bool rle) {
  SdlSpriteSet s(bits, rle);
  for (auto _ : state) {
    s.Draw();
    benchmark::ClobberMemory();
  }
}

// The peer of the opaque blit: the same rows copied with memcpy, from a
// source holding the same picture as ours. (A source never written would be
// read from the system's one shared page of zeros, always in the cache: a
// copy that no game makes.) Before timing, the copy must give our pixels.
void Memcpy(benchmark::State& state) {
  host::Surface src(kW, kH, host::PixelFormat::X8R8G8B8, host::MemoryKind::System);
  host::Surface dst(kW, kH, host::PixelFormat::X8R8G8B8, host::MemoryKind::System);
  Pattern<uint32_t>(src, 0xFF00FF);
  auto copy = [&] {
    for (int r = 0; r < kRect.Height(); ++r)
      std::memcpy(dst.Row(kY + r) + kX * 4, src.Row(kRect.top + r) + kRect.left * 4, size_t(kRect.Width()) * 4);
  };
  host::Surface ours(kW, kH, host::PixelFormat::X8R8G8B8, host::MemoryKind::System);
  ours.BltFast(kX, kY, src, &kRect, 0);
  copy();
  int rows = 0;
  for (int y = 0; y < kH; ++y)
    rows += std::memcmp(std::as_const(ours).Row(y), std::as_const(dst).Row(y), size_t(kW) * 4) != 0;
  CheckBeforeTiming(rows == 0, "memcpy of the opaque stripes: " + std::to_string(rows) + " rows differ from ours");
  for (auto _ : state) {
    copy();
    benchmark::ClobberMemory();
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Interleaved: each of ours next to its peer.
  for (int bits : {32, 16}) {
    const std::string b = std::to_string(bits);
    benchmark::RegisterBenchmark(("ours/" + b + "/sprites").c_str(), OursSprites, bits);
    benchmark::RegisterBenchmark(("sdl-rle/" + b + "/sprites").c_str(), SdlSprites, bits, true);
    benchmark::RegisterBenchmark(("sdl-plain/" + b + "/sprites").c_str(), SdlSprites, bits, false);
  }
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
  for (int bits : {32, 16}) {
    const std::string b = std::to_string(bits) + " bit: ";
    for (bool rle : {true, false})
      if (const int rows = SpritesDiffering(bits, rle))
        CheckBeforeTiming(false, b + "1,000 sprites, SDL2 " + (rle ? "with" : "without") + " RLE: " +
                                     std::to_string(rows) + " rows differ from ours");
    for (bool keyed : {true, false})
      if (const int rows = StripesDiffering(bits, keyed))
        CheckBeforeTiming(false, b + (keyed ? "keyed" : "opaque") + " stripes, SDL2: " + std::to_string(rows) +
                                     " rows differ from ours");
  }
  std::printf("checked before timing: every peer gives our pixels\n");
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // goal 0: printed for comparison only.
  auto ratio = [&](const char* a, const char* b, double goal) {
    if (!reporter.seconds.count(a) || !reporter.seconds.count(b)) return;
    char label[64];
    std::snprintf(label, sizeof label, "%-16s / %-20s", a, b);
    const double r = reporter.seconds[a] / reporter.seconds[b];
    if (goal > 0) PrintRatio(label, r, goal);
    else PrintComparison(label, r);
  };
  std::printf("\n1,000 round 32 x 32 sprites, keyed (ratios of medians)\n");
  ratio("ours/32/sprites", "sdl-rle/32/sprites", 1.0);
  ratio("ours/16/sprites", "sdl-rle/16/sprites", 1.0);
  ratio("ours/32/sprites", "sdl-plain/32/sprites", 0);
  ratio("ours/16/sprites", "sdl-plain/16/sprites", 0);
  std::printf("\n512 x 384 of 7-pixel key stripes; flattering: SDL2 without RLE\n");
  ratio("ours/32/keyed", "sdl/32/keyed", 0);
  ratio("ours/16/keyed", "sdl/16/keyed", 0);
  ratio("ours/32/opaque", "sdl/32/opaque", 0);
  ratio("ours/16/opaque", "sdl/16/opaque", 0);
  ratio("ours/32/opaque", "memcpy/32", 1.25);
  benchmark::Shutdown();
  return 0;
}
