// 1000 sprites of 32 x 32 on a 640 x 480 target, drawn the way a game
// draws them with and without "-3d":
//
//   2D   the keyed blit of the sprite (host surfaces' BltFast with the
//        source colour key, as method 0 draws a character)
//   3D   the device drawing each sprite as the runtime's flats do: the
//        blend mode set and one draw call of a four-vertex quad (rhw 0.99,
//        depth 0, texture coordinates of the source rectangle as the flats
//        compute them), texture x diffuse, alpha blend, Z test and write,
//        point or linear filter, dithering on (16-bit targets dither)
//
// on 32-bit targets (A8R8G8B8 textures) and 16-bit ones (A1R5G5B5, the
// format the runtime picks there). Also the per-frame clear of target and Z
// buffer against memset of the same bytes. Prints the ratios of medians.
// Before timing, the point-filtered frame must show the 2D path's pixels (on
// 32-bit targets exactly; on 16-bit ones, which dither and whose A1R5G5B5
// texture keeps 5 bits of green where the target keeps 6, within one step of
// red and blue and two of green), and the run stops if it does not. With the linear filter the
// sprite's edges blend with the transparent texels around them, so that
// frame has no 2D twin to be checked against.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "host/core/results.h"
#include "host/d3d/device.h"
#include "host/video/surface.h"

namespace {

namespace d3d = host::d3d;
constexpr int kW = 640, kH = 480, kSprite = 32, kCount = 1000;

struct Sprites {
  std::unique_ptr<host::Surface> target, keyed, texture;
  std::unique_ptr<host::ZBuffer> zbuffer;
  std::unique_ptr<host::D3DDevice> device;
  std::unique_ptr<host::D3DVertexBuffer> quad;
  std::vector<int> xs, ys;
  uint32_t key = 0;

  explicit Sprites(bool is16) {
    const auto screen = is16 ? host::PixelFormat::R5G6B5 : host::PixelFormat::X8R8G8B8;
    target = std::make_unique<host::Surface>(kW, kH, screen, host::MemoryKind::System);
    keyed = std::make_unique<host::Surface>(kSprite, kSprite, screen, host::MemoryKind::System);
    texture = std::make_unique<host::Surface>(
        kSprite, kSprite, is16 ? host::PixelFormat::A1R5G5B5 : host::PixelFormat::A8R8G8B8, host::MemoryKind::System);
    key = is16 ? 0xF81Fu : 0xFF00FFu;
    uint32_t seed = 4242;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int y = 0; y < kSprite; ++y)
      for (int x = 0; x < kSprite; ++x) {
        // A round sprite: transparent outside the circle.
        const int dx = x - 16, dy = y - 16;
        const bool in = dx * dx + dy * dy < 15 * 15;
        const uint32_t rgb = (next() >> 8) & 0xFFFFFF;
        if (is16) {
          const uint32_t c565 = (rgb >> 8 & 0xF800) | (rgb >> 5 & 0x7E0) | (rgb >> 3 & 0x1F);
          keyed->PutRaw(x, y, in ? (c565 == key ? c565 ^ 1 : c565) : key);
          texture->PutRaw(x, y, in ? 0x8000u | (rgb >> 9 & 0x7C00) | (rgb >> 6 & 0x3E0) | (rgb >> 3 & 0x1F) : 0);
        } else {
          keyed->PutRaw(x, y, in ? (rgb == key ? rgb ^ 1 : rgb) : key);
          texture->PutRaw(x, y, in ? 0xFF000000u | rgb : 0);
        }
      }
    keyed->SetColorKey(key);
    for (int i = 0; i < kCount; ++i) {
      xs.push_back(int(next() >> 8) % (kW - kSprite));
      ys.push_back(int(next() >> 8) % (kH - kSprite));
    }
    zbuffer = std::make_unique<host::ZBuffer>(kW, kH, 16);
    device = std::make_unique<host::D3DDevice>(target.get(), zbuffer.get());
    host::D3DDevice& d = *device;
    // The runtime's state after start-up, with blend mode 1 (alpha).
    d.SetTextureStageState(0, d3d::TSS_COLOROP, d3d::TOP_MODULATE);
    d.SetTextureStageState(0, d3d::TSS_COLORARG1, d3d::TA_TEXTURE);
    d.SetTextureStageState(0, d3d::TSS_COLORARG2, d3d::TA_DIFFUSE);
    d.SetTextureStageState(0, d3d::TSS_ALPHAOP, d3d::TOP_MODULATE);
    d.SetTextureStageState(0, d3d::TSS_ALPHAARG1, d3d::TA_TEXTURE);
    d.SetTextureStageState(0, d3d::TSS_ALPHAARG2, d3d::TA_DIFFUSE);
    d.SetRenderState(d3d::RS_TEXTUREPERSPECTIVE, 1);
    d.SetRenderState(d3d::RS_SPECULARENABLE, 1);
    d.SetRenderState(d3d::RS_DITHERENABLE, 1);  // the runtime's default; 16-bit targets dither
    d.SetRenderState(d3d::RS_ZENABLE, d3d::ZB_TRUE);
    d.SetRenderState(d3d::RS_ZFUNC, d3d::CMP_LESSEQUAL);
    d.SetRenderState(d3d::RS_ALPHABLENDENABLE, 1);
    d.SetRenderState(d3d::RS_SRCBLEND, d3d::BLEND_SRCALPHA);
    d.SetRenderState(d3d::RS_DESTBLEND, d3d::BLEND_INVSRCALPHA);
    d.SetTexture(0, texture.get());
    quad = std::make_unique<host::D3DVertexBuffer>(d3d::FVF_TLVERTEX, 4, true);
  }
  void Background() {
    uint32_t seed = 777;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) target->PutRaw(x, y, ((seed = seed * 1664525u + 1013904223u) >> 8) & 0x7F7F7F);
  }
  // A flat at (x, y) showing the whole 32 x 32 picture.
  void Flat(int x, int y) {
    void* data = nullptr;
    quad->Lock(&data);
    const float W = kSprite, uL = 0.5f / (W + 0.5f), uR = (W + 0.5f) / (W + 0.5f);
    const float x0 = float(x), y0 = float(y), x1 = x0 + W, y1 = y0 + W;
    const host::TLVertex v[4] = {{x0, y1, 0, 0.99f, 0xFFFFFFFFu, 0xFF000000u, uL, uR},
                                 {x0, y0, 0, 0.99f, 0xFFFFFFFFu, 0xFF000000u, uL, uL},
                                 {x1, y1, 0, 0.99f, 0xFFFFFFFFu, 0xFF000000u, uR, uR},
                                 {x1, y0, 0, 0.99f, 0xFFFFFFFFu, 0xFF000000u, uR, uL}};
    std::memcpy(data, v, sizeof v);
    quad->Unlock();
    static const uint16_t kIndices[6] = {0, 1, 2, 1, 3, 2};
    // The runtime sets the sprite's blend mode before each one.
    device->SetRenderState(d3d::RS_ALPHABLENDENABLE, 1);
    device->SetRenderState(d3d::RS_SRCBLEND, d3d::BLEND_SRCALPHA);
    device->SetRenderState(d3d::RS_DESTBLEND, d3d::BLEND_INVSRCALPHA);
    device->DrawIndexedPrimitiveVB(*quad, 0, 4, kIndices, 6);
  }
};

Sprites& S(bool is16) {
  static Sprites s32(false), s16(true);
  return is16 ? s16 : s32;
}

void BM_Keyed2D(benchmark::State& state) {
  Sprites& s = S(state.range(0) == 16);
  s.Background();
  const host::Rect whole{0, 0, kSprite, kSprite};
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) s.target->BltFast(s.xs[size_t(i)], s.ys[size_t(i)], *s.keyed, &whole,
                                                       host::kBltFastSrcColorKey);
    benchmark::ClobberMemory();
  }
}

void BM_Device3D(benchmark::State& state) {
  Sprites& s = S(state.range(0) == 16);
  const bool linear = state.range(1) != 0;
  s.Background();
  host::D3DDevice& d = *s.device;
  d.SetTextureStageState(0, d3d::TSS_MINFILTER, linear ? d3d::TFN_LINEAR : d3d::TFN_POINT);
  d.SetTextureStageState(0, d3d::TSS_MAGFILTER, linear ? d3d::TFG_LINEAR : d3d::TFG_POINT);
  d.BeginScene();
  d.Clear(0, nullptr, d3d::CLEAR_ZBUFFER, 0, 1.0f, 0);
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) s.Flat(s.xs[size_t(i)], s.ys[size_t(i)]);
    benchmark::ClobberMemory();
  }
  d.EndScene();
}

// The runtime's clear of every frame: target and Z buffer. The Z buffer
// writes a whole clear when a row is first asked for, as a frame's first
// draw does: asking for one here counts that write.
void BM_Clear(benchmark::State& state) {
  Sprites& s = S(state.range(0) == 16);
  host::D3DDevice& d = *s.device;
  d.BeginScene();
  for (auto _ : state) {
    d.Clear(0, nullptr, d3d::CLEAR_TARGET | d3d::CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    benchmark::DoNotOptimize(s.zbuffer->Row(0));
    benchmark::ClobberMemory();
  }
  d.EndScene();
}

void BM_Memset(benchmark::State& state) {
  Sprites& s = S(state.range(0) == 16);
  const size_t row = size_t(kW) * (state.range(0) == 16 ? 2 : 4);
  for (auto _ : state) {
    for (int y = 0; y < kH; ++y) std::memset(s.target->Row(y), 0, row);
    for (int y = 0; y < kH; ++y) std::fill(s.zbuffer->Row(y), s.zbuffer->Row(y) + kW, 1.0f);
    benchmark::ClobberMemory();
  }
}

// The 2D path's frame and the device's point-filtered one over the same
// background: how many colour channels differ by more than allowed (in the
// target's own steps: 8 bits, or 5-6-5).
int ChannelsBeyond(bool is16, const int (&allowed)[3]) {
  Sprites& s = S(is16);
  s.Background();
  const host::Rect whole{0, 0, kSprite, kSprite};
  for (int i = 0; i < kCount; ++i)
    s.target->BltFast(s.xs[size_t(i)], s.ys[size_t(i)], *s.keyed, &whole, host::kBltFastSrcColorKey);
  std::vector<uint32_t> keyed;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) keyed.push_back(s.target->GetRaw(x, y));
  s.Background();
  host::D3DDevice& d = *s.device;
  d.SetTextureStageState(0, d3d::TSS_MINFILTER, d3d::TFN_POINT);
  d.SetTextureStageState(0, d3d::TSS_MAGFILTER, d3d::TFG_POINT);
  d.BeginScene();
  d.Clear(0, nullptr, d3d::CLEAR_ZBUFFER, 0, 1.0f, 0);
  for (int i = 0; i < kCount; ++i) s.Flat(s.xs[size_t(i)], s.ys[size_t(i)]);
  d.EndScene();
  const int shifts32[] = {0, 8, 16}, masks32[] = {0xFF, 0xFF, 0xFF};
  const int shifts16[] = {0, 5, 11}, masks16[] = {0x1F, 0x3F, 0x1F};
  int beyond = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const uint32_t a = keyed[size_t(y) * kW + size_t(x)], b = s.target->GetRaw(x, y);
      for (int k = 0; k < 3; ++k) {
        const int shift = is16 ? shifts16[k] : shifts32[k], mask = is16 ? masks16[k] : masks32[k];
        beyond += std::abs(int(a >> shift & uint32_t(mask)) - int(b >> shift & uint32_t(mask))) > allowed[k];
      }
    }
  return beyond;
}

BENCHMARK(BM_Keyed2D)->Arg(32)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Device3D)->ArgsProduct({{32, 16}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Clear)->Arg(32)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memset)->Arg(32)->Arg(16)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Allowed steps of blue, green and red.
  constexpr int kExact[3] = {0, 0, 0}, kDithered[3] = {1, 2, 1};
  for (bool is16 : {false, true})
    if (const int n = ChannelsBeyond(is16, is16 ? kDithered : kExact))
      CheckBeforeTiming(false, std::string(is16 ? "16" : "32") + " bit: " + std::to_string(n) +
                                   " colour channels of the device's point-filtered sprites differ from the 2D path's "
                                   "by more than allowed");
  std::printf("checked before timing: the point-filtered frame shows the 2D path's pixels\n");
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  auto t = [&](const std::string& name) { return reporter.Seconds(name); };
  auto line = [](const char* what, double a, double b, double goal) {
    if (a <= 0 || b <= 0) return;
    char label[128];
    std::snprintf(label, sizeof label, "%-44s %8.3f ms / %8.3f ms", what, a * 1e3, b * 1e3);
    PrintRatio(label, a / b, goal);
  };
  // Figures without a goal: printed for comparison only.
  auto plain = [](const char* what, double a, double b) {
    if (a <= 0 || b <= 0) return;
    char label[128];
    std::snprintf(label, sizeof label, "%-44s %8.3f ms / %8.3f ms", what, a * 1e3, b * 1e3);
    PrintComparison(label, a / b);
  };
  std::printf("\n1000 sprites of 32 x 32, alpha blend, Z (ratios of medians)\n");
  // The goals against the 2D path hold for 32-bit targets.
  const double keyed32 = t("BM_Keyed2D/32"), keyed16 = t("BM_Keyed2D/16");
  line("3D point / 2D keyed, 32 bit", t("BM_Device3D/32/0"), keyed32, 2.0);
  line("3D linear / 2D keyed, 32 bit", t("BM_Device3D/32/1"), keyed32, 3.0);
  plain("3D point / 2D keyed, 16 bit", t("BM_Device3D/16/0"), keyed16);
  plain("3D linear / 2D keyed, 16 bit", t("BM_Device3D/16/1"), keyed16);
  line("3D point, 16 bit / 32 bit", t("BM_Device3D/16/0"), t("BM_Device3D/32/0"), 1.5);
  line("3D linear, 16 bit / 32 bit", t("BM_Device3D/16/1"), t("BM_Device3D/32/1"), 1.5);
  // What 3D costs over 2D on 16-bit targets, against the same on 32-bit ones.
  auto overDepth = [&](const char* what, const char* d16, const char* d32) {
    if (keyed16 <= 0 || keyed32 <= 0 || t(d16) <= 0 || t(d32) <= 0) return;
    const double r16 = t(d16) / keyed16, r32 = t(d32) / keyed32;
    char label[128];
    std::snprintf(label, sizeof label, "%-44s %8.2f / %8.2f", what, r16, r32);
    PrintRatio(label, r16 / r32, 1.5);
  };
  overDepth("3D/2D point, 16 bit / the same, 32 bit", "BM_Device3D/16/0", "BM_Device3D/32/0");
  overDepth("3D/2D linear, 16 bit / the same, 32 bit", "BM_Device3D/16/1", "BM_Device3D/32/1");
  std::printf("\nclear of target and Z buffer, 640 x 480\n");
  line("device Clear / memset, 32 bit", t("BM_Clear/32"), t("BM_Memset/32"), 1.25);
  line("device Clear / memset, 16 bit", t("BM_Clear/16"), t("BM_Memset/16"), 1.25);
  return 0;
}
