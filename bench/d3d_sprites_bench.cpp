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
// Before timing every timed variant is checked, and the run stops with
// status 1 if one is wrong: the 2D frame must equal a plain keyed copy of
// the sprites. Each device frame is checked after its first draw and after a
// second over the depths the first left, as the timed draws after the first
// run, in colour and depth: its Z buffer must hold the flats' depth 0 on
// every sprite's square and 1 elsewhere; the point-filtered frame must show
// the 2D path's pixels (on 32-bit targets exactly; on 16-bit ones, which
// dither and whose A1R5G5B5 texture keeps 5 bits of green where the target
// keeps 6, within one step of red and blue and two of green); the
// linear-filtered frame, whose sprite edges blend with the transparent
// texels around them and so has no 2D twin, must match a bilinear reference
// worked out here in doubles (within two 8-bit steps on 32-bit targets and
// one level on 16-bit ones, see main). The clear must leave black and a Z of
// 1 everywhere.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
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
  void UseFilter(bool linear) {
    device->SetTextureStageState(0, d3d::TSS_MINFILTER, linear ? d3d::TFN_LINEAR : d3d::TFN_POINT);
    device->SetTextureStageState(0, d3d::TSS_MAGFILTER, linear ? d3d::TFG_LINEAR : d3d::TFG_POINT);
  }
  // One frame's sprites through the device: what is timed and what is
  // checked before timing.
  void DrawAll() {
    for (int i = 0; i < kCount; ++i) Flat(xs[size_t(i)], ys[size_t(i)]);
  }
  // One frame's sprites through the 2D path.
  void BlitAll() {
    const host::Rect whole{0, 0, kSprite, kSprite};
    for (int i = 0; i < kCount; ++i)
      target->BltFast(xs[size_t(i)], ys[size_t(i)], *keyed, &whole, host::kBltFastSrcColorKey);
  }
  // The runtime's clear of every frame: target and Z buffer.
  void ClearFrame() { device->Clear(0, nullptr, d3d::CLEAR_TARGET | d3d::CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0); }
};

Sprites& S(bool is16) {
  static Sprites s32(false), s16(true);
  return is16 ? s16 : s32;
}

void BM_Keyed2D(benchmark::State& state) {
  Sprites& s = S(state.range(0) == 16);
  s.Background();
  for (auto _ : state) {
    s.BlitAll();
    benchmark::ClobberMemory();
  }
}

void BM_Device3D(benchmark::State& state) {
  Sprites& s = S(state.range(0) == 16);
  const bool linear = state.range(1) != 0;
  s.Background();
  host::D3DDevice& d = *s.device;
  s.UseFilter(linear);
  d.BeginScene();
  d.Clear(0, nullptr, d3d::CLEAR_ZBUFFER, 0, 1.0f, 0);
  for (auto _ : state) {
    s.DrawAll();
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
    s.ClearFrame();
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

// A frame's pixels, row after row.
using Frame = std::vector<uint32_t>;
Frame Pixels(const host::Surface& target) {
  Frame f;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) f.push_back(target.GetRaw(x, y));
  return f;
}

// The 2D path's frame over the background.
Frame Keyed2DFrame(bool is16) {
  Sprites& s = S(is16);
  s.Background();
  s.BlitAll();
  return Pixels(*s.target);
}

// The same worked out here: every pixel of each sprite but the key's, copied.
Frame KeyedReference(bool is16) {
  Sprites& s = S(is16);
  s.Background();
  Frame f = Pixels(*s.target);
  for (int i = 0; i < kCount; ++i)
    for (int y = 0; y < kSprite; ++y)
      for (int x = 0; x < kSprite; ++x)
        if (const uint32_t p = s.keyed->GetRaw(x, y); p != s.key)
          f[size_t(s.ys[size_t(i)] + y) * kW + size_t(s.xs[size_t(i)] + x)] = p;
  return f;
}

// Empty when the device's clear left black everywhere and a Z of 1, else
// what it left.
std::string ClearLeft(bool is16) {
  Sprites& s = S(is16);
  s.Background();
  host::D3DDevice& d = *s.device;
  d.BeginScene();
  s.ClearFrame();
  std::string wrong;
  const uint32_t rgb = is16 ? 0xFFFFu : 0xFFFFFFu;
  for (int y = 0; y < kH && wrong.empty(); ++y)
    for (int x = 0; x < kW && wrong.empty(); ++x)
      if ((s.target->GetRaw(x, y) & rgb) != 0 || s.zbuffer->Row(y)[x] != 1.0f)
        wrong = "pixel " + std::to_string(s.target->GetRaw(x, y)) + ", Z " + std::to_string(s.zbuffer->Row(y)[x]) +
                " at " + std::to_string(x) + ", " + std::to_string(y);
  d.EndScene();
  return wrong;
}

// What a draw of every sprite left: the target's pixels and the Z buffer.
struct Drawn {
  Frame colour;
  std::vector<float> depth;
};
Drawn Left(Sprites& s) {
  Drawn d{Pixels(*s.target), {}};
  for (int y = 0; y < kH; ++y) d.depth.insert(d.depth.end(), s.zbuffer->Row(y), s.zbuffer->Row(y) + kW);
  return d;
}

// The device's frames over the background, drawn as BM_Device3D draws them:
// the first after the Z clear, the second over the depths the first wrote (as
// every timed draw after the first), on the background laid again.
std::pair<Drawn, Drawn> DeviceFrames(bool is16, bool linear) {
  Sprites& s = S(is16);
  s.Background();
  host::D3DDevice& d = *s.device;
  d.BeginScene();
  d.Clear(0, nullptr, d3d::CLEAR_ZBUFFER, 0, 1.0f, 0);
  s.UseFilter(linear);
  s.DrawAll();
  Drawn first = Left(s);
  s.Background();
  s.DrawAll();
  d.EndScene();
  return {std::move(first), Left(s)};
}

// The depths a frame's draws leave: every sprite's square (its transparent
// texels too, there is no alpha test) at the flats' depth 0, 1 elsewhere.
std::vector<float> DepthReference() {
  const Sprites& s = S(false);
  std::vector<float> z(size_t(kW) * kH, 1.0f);
  for (int i = 0; i < kCount; ++i)
    for (int y = 0; y < kSprite; ++y)
      std::fill_n(z.begin() + std::ptrdiff_t(size_t(s.ys[size_t(i)] + y) * kW + size_t(s.xs[size_t(i)])), kSprite,
                  0.0f);
  return z;
}

// Empty when the depths are the reference's exactly, else how many differ
// and the first.
std::string DepthsWrong(const std::vector<float>& want, const std::vector<float>& got) {
  size_t n = 0, first = 0;
  for (size_t p = 0; p < want.size(); ++p)
    if (got[p] != want[p] && n++ == 0) first = p;
  if (n == 0) return {};
  char text[160];
  std::snprintf(text, sizeof text, "%zu depths differ from the flats', the first at %zu, %zu: %.9g (want %.9g)", n,
                first % kW, first / kW, double(got[first]), double(want[first]));
  return text;
}

// The linear-filtered frame worked out here the plain way, in doubles,
// sprite after sprite over the background: at each covered pixel (pixel
// centres on whole coordinates, so a flat from x to x + 32 covers x .. x + 31)
// the texture address the flat's corners give, less half a texel; the four
// texels around it (addresses wrap, the device's default) mixed by their
// distances, straight colour and alpha alike; times the white diffuse; blended
// by that alpha over the pixel there; rounded to the target's channels, or on
// 16-bit targets dithered (the device's 4 x 4 ordered threshold). Every
// sprite lies at depth 0, so the Z test (less or equal, after a clear to 1)
// passes every pixel.
Frame LinearReference(bool is16) {
  Sprites& s = S(is16);
  s.Background();
  Frame f = Pixels(*s.target);
  // Channel maxima of blue, green, red: the target's, and the texture's.
  const int dstMax[3] = {is16 ? 31 : 255, is16 ? 63 : 255, is16 ? 31 : 255};
  const int dstShift[3] = {0, is16 ? 5 : 8, is16 ? 11 : 16};
  const int texMax = is16 ? 31 : 255;
  const int texShift[3] = {0, is16 ? 5 : 8, is16 ? 10 : 16};
  // A texel as blue, green, red, alpha in 0..1.
  auto texel = [&](int tx, int ty, double out[4]) {
    tx = (tx % kSprite + kSprite) % kSprite, ty = (ty % kSprite + kSprite) % kSprite;
    const uint32_t t = s.texture->GetRaw(tx, ty);
    for (int k = 0; k < 3; ++k) out[k] = double(t >> texShift[k] & uint32_t(texMax)) / texMax;
    out[3] = is16 ? double(t >> 15 & 1u) : double(t >> 24) / 255.0;
  };
  // The flat's texture coordinates, as Flat() stores them (floats).
  const float W = kSprite, uL = 0.5f / (W + 0.5f), uR = (W + 0.5f) / (W + 0.5f);
  for (int i = 0; i < kCount; ++i) {
    const int x0 = s.xs[size_t(i)], y0 = s.ys[size_t(i)];
    for (int py = 0; py < kSprite; ++py)
      for (int px = 0; px < kSprite; ++px) {
        const double fx = (double(uL) + px * (double(uR) - double(uL)) / kSprite) * kSprite - 0.5;
        const double fy = (double(uL) + py * (double(uR) - double(uL)) / kSprite) * kSprite - 0.5;
        const double bx = std::floor(fx), by = std::floor(fy), ax = fx - bx, ay = fy - by;
        double c00[4], c10[4], c01[4], c11[4];
        texel(int(bx), int(by), c00), texel(int(bx) + 1, int(by), c10);
        texel(int(bx), int(by) + 1, c01), texel(int(bx) + 1, int(by) + 1, c11);
        double src[4];
        for (int k = 0; k < 4; ++k)
          src[k] = (c00[k] * (1 - ax) + c10[k] * ax) * (1 - ay) + (c01[k] * (1 - ax) + c11[k] * ax) * ay;
        uint32_t& dst = f[size_t(y0 + py) * kW + size_t(x0 + px)];
        // 16-bit targets dither: a 4 x 4 ordered threshold in place of rounding's half.
        static constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
        const double threshold = (kBayer[(y0 + py) & 3][(x0 + px) & 3] + 0.5) / 16;
        uint32_t out = 0;
        for (int k = 0; k < 3; ++k) {
          const double d = double(dst >> dstShift[k] & uint32_t(dstMax[k])) / dstMax[k];
          const double v = std::clamp(src[k] * src[3] + d * (1 - src[3]), 0.0, 1.0);
          const double level = is16 ? std::min(std::floor(v * dstMax[k] + threshold), double(dstMax[k]))
                                    : std::floor(v * dstMax[k] + 0.5);
          out |= uint32_t(level) << dstShift[k];
        }
        dst = out;
      }
  }
  return f;
}

// How many colour channels of two frames differ by more than allowed (in the
// target's own steps: 8 bits, or 5-6-5), and the largest difference of each
// channel (blue, green, red).
struct Difference {
  int beyond = 0;
  int largest[3] = {0, 0, 0};
};
Difference Compare(bool is16, const Frame& a, const Frame& b, const int (&allowed)[3]) {
  const int shifts32[] = {0, 8, 16}, masks32[] = {0xFF, 0xFF, 0xFF};
  const int shifts16[] = {0, 5, 11}, masks16[] = {0x1F, 0x3F, 0x1F};
  Difference d;
  for (size_t p = 0; p < a.size(); ++p)
    for (int k = 0; k < 3; ++k) {
      const int shift = is16 ? shifts16[k] : shifts32[k], mask = is16 ? masks16[k] : masks32[k];
      const int n = std::abs(int(a[p] >> shift & uint32_t(mask)) - int(b[p] >> shift & uint32_t(mask)));
      d.beyond += n > allowed[k];
      d.largest[k] = std::max(d.largest[k], n);
    }
  return d;
}

BENCHMARK(BM_Keyed2D)->Arg(32)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Device3D)->ArgsProduct({{32, 16}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Clear)->Arg(32)->Arg(16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memset)->Arg(32)->Arg(16)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Allowed steps of blue, green and red. The point filter copies texels:
  // exact on 32-bit targets; on 16-bit ones dithering and the texture's 5
  // bits of green against the target's 6 cost a step (two of green). The
  // linear filter mixes with weights in 256ths and rounds each of its three
  // passes to a whole 8-bit step, so a channel may lie two 8-bit steps from
  // the exact mix; on 16-bit targets, whose levels are 4 or 8 such steps,
  // that can tip a channel over the dither threshold: one level.
  constexpr int kExact[3] = {0, 0, 0}, kDithered[3] = {1, 2, 1};
  constexpr int kLinear32[3] = {2, 2, 2}, kLinear16[3] = {1, 1, 1};
  std::string seen;
  for (bool is16 : {false, true}) {
    const std::string depth = is16 ? "16 bit: " : "32 bit: ";
    const Frame keyed2D = Keyed2DFrame(is16);
    const Difference keyed = Compare(is16, KeyedReference(is16), keyed2D, kExact);
    CheckBeforeTiming(keyed.beyond == 0, depth + std::to_string(keyed.beyond) +
                                             " colour channels of the 2D path's sprites differ from a keyed copy");
    // Each timed variant's colour and depth, after its first draw and after
    // a draw over the depths the first left.
    const std::vector<float> flats = DepthReference();
    auto checkDepths = [&](const char* filter, const std::pair<Drawn, Drawn>& frames) {
      for (const Drawn* f : {&frames.first, &frames.second}) {
        const std::string wrong = DepthsWrong(flats, f->depth);
        CheckBeforeTiming(wrong.empty(), depth + filter + (f == &frames.first ? " first" : " second") +
                                             " draw: " + wrong);
      }
    };
    const std::pair<Drawn, Drawn> pointFrames = DeviceFrames(is16, false);
    for (const Drawn* f : {&pointFrames.first, &pointFrames.second}) {
      const Difference point = Compare(is16, keyed2D, f->colour, is16 ? kDithered : kExact);
      CheckBeforeTiming(point.beyond == 0, depth + std::to_string(point.beyond) +
                                               " colour channels of the device's point-filtered sprites (" +
                                               (f == &pointFrames.first ? "first" : "second") +
                                               " draw) differ from the 2D path's by more than allowed");
    }
    checkDepths("point-filtered", pointFrames);
    const int(&allowed)[3] = is16 ? kLinear16 : kLinear32;
    const Frame bilinear = LinearReference(is16);
    const std::pair<Drawn, Drawn> linearFrames = DeviceFrames(is16, true);
    Difference linear;
    for (const Drawn* f : {&linearFrames.first, &linearFrames.second}) {
      const Difference d = Compare(is16, bilinear, f->colour, allowed);
      CheckBeforeTiming(d.beyond == 0, depth + std::to_string(d.beyond) +
                                           " colour channels of the device's linear-filtered sprites (" +
                                           (f == &linearFrames.first ? "first" : "second") +
                                           " draw) differ from the bilinear reference by more than allowed");
      for (int k = 0; k < 3; ++k) linear.largest[k] = std::max(linear.largest[k], d.largest[k]);
    }
    checkDepths("linear-filtered", linearFrames);
    char text[160];
    std::snprintf(text, sizeof text,
                  "  %sallowed %d-%d-%d of the target's steps (blue-green-red), largest seen %d-%d-%d\n", depth.c_str(),
                  allowed[0], allowed[1], allowed[2], linear.largest[0], linear.largest[1], linear.largest[2]);
    seen += text;
    const std::string cleared = ClearLeft(is16);
    CheckBeforeTiming(cleared.empty(), depth + "the device's clear left " + cleared);
  }
  std::printf("checked before timing: the 2D frame is a keyed copy, the point-filtered frames show the 2D path's\n"
              "pixels, every device frame leaves Z 0 on the sprites and 1 elsewhere, the clear leaves black and\n"
              "Z 1; the linear-filtered frames match a bilinear reference:\n%s",
              seen.c_str());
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
