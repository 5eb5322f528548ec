// The software 3D device drawing a full 640 x 480 screen of 16 x 16 textured
// quads (1200 quads, 2400 triangles, one draw call) the way the runtime draws
// chips: texture x diffuse, blend modes 0 (opaque), 1 (alpha) and 2
// (additive), on 32 and 16-bit targets, in three states: point sampling
// without Z, point sampling with Z (test less-or-equal, write), and the
// runtime's defaults, linear filtering with Z. The chips' diffuse colour is
// white at three quarters alpha (a layer drawn see-through), so the texture's
// colours pass unchanged and its alpha is scaled. The peer is pixman doing the
// same work on the same coverage, one composite a chip, as a pixman user
// writes it: opaque is SRC of the texture's colours (as X8R8G8B8), alpha is
// OVER and additive ADD of the premultiplied texture through a solid
// three-quarter mask, with pixman's nearest filter against the device's point
// sampling and its bilinear one against the linear filter; the ratio says how
// far the device is from a plain 2D blitter. (With a blend, pixman filters
// premultiplied colours and the device straight ones: those frames are checked
// against a straight reference computed here, see StraightLinearReference.) pixman takes the texture as 8-8-8-8 on both targets (on 16-bit
// ones the A4R4G4B4 texels widened, the same colours). Before timing, each
// mode's frame from the device is compared with pixman's, pixel by pixel,
// within the rounding of the two (each colour channel within a few steps);
// a larger difference stops the run.
#include <benchmark/benchmark.h>

#include "bench/ratio_reporter.h"
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/core/results.h"
#include "host/d3d/device.h"
#include "host/video/surface.h"

namespace {

namespace d3d = host::d3d;
constexpr int kW = 640, kH = 480, kChip = 16;
constexpr int kCols = kW / kChip, kRows = kH / kChip;
constexpr uint32_t kDiffuse = 0xC0FFFFFFu;  // white, alpha 0xC0

struct Scene {
  std::unique_ptr<host::Surface> target, texture;
  std::unique_ptr<host::Surface> wideTexture;  // pixman's A8R8G8B8 copy on 16-bit targets
  std::unique_ptr<host::ZBuffer> zbuffer;
  std::unique_ptr<host::D3DDevice> device;
  std::vector<host::TLVertex> vertices;
  std::vector<uint16_t> indices;
  std::unique_ptr<host::Surface> premultiplied;  // pixman's premultiplied A8R8G8B8 copy
  pixman_image_t* pixTarget = nullptr;
  pixman_image_t* pixOpaque = nullptr;  // the texture's colours, alpha ignored
  pixman_image_t* pixTexture = nullptr;  // premultiplied
  pixman_image_t* pixMask = nullptr;     // the diffuse alpha, solid
  bool is16;

  explicit Scene(bool sixteen) : is16(sixteen) {
    target = std::make_unique<host::Surface>(kW, kH, is16 ? host::PixelFormat::R5G6B5 : host::PixelFormat::X8R8G8B8,
                                             host::MemoryKind::System);
    texture = std::make_unique<host::Surface>(kChip, kChip,
                                              is16 ? host::PixelFormat::A4R4G4B4 : host::PixelFormat::A8R8G8B8,
                                              host::MemoryKind::System);
    uint32_t seed = 4242;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int y = 0; y < kChip; ++y)
      for (int x = 0; x < kChip; ++x) {
        const uint32_t argb = next();
        texture->PutRaw(x, y, is16 ? (argb >> 16) : argb);
      }
    if (is16) {
      wideTexture = std::make_unique<host::Surface>(kChip, kChip, host::PixelFormat::A8R8G8B8, host::MemoryKind::System);
      for (int y = 0; y < kChip; ++y)
        for (int x = 0; x < kChip; ++x) {
          const uint32_t t = texture->GetRaw(x, y);
          uint32_t wide = 0;
          for (int k = 0; k < 4; ++k) wide |= ((t >> (4 * k)) & 0xF) * 0x11u << (8 * k);
          wideTexture->PutRaw(x, y, wide);
        }
    }
    zbuffer = std::make_unique<host::ZBuffer>(kW, kH, 16);
    device = std::make_unique<host::D3DDevice>(target.get(), zbuffer.get());
    host::D3DDevice& d = *device;
    d.SetTextureStageState(0, d3d::TSS_COLOROP, d3d::TOP_MODULATE);
    d.SetTextureStageState(0, d3d::TSS_COLORARG1, d3d::TA_TEXTURE);
    d.SetTextureStageState(0, d3d::TSS_COLORARG2, d3d::TA_DIFFUSE);
    d.SetTextureStageState(0, d3d::TSS_ALPHAOP, d3d::TOP_MODULATE);
    d.SetTextureStageState(0, d3d::TSS_ALPHAARG1, d3d::TA_TEXTURE);
    d.SetTextureStageState(0, d3d::TSS_ALPHAARG2, d3d::TA_DIFFUSE);
    d.SetTextureStageState(0, d3d::TSS_MINFILTER, d3d::TFN_POINT);
    d.SetTextureStageState(0, d3d::TSS_MAGFILTER, d3d::TFG_POINT);
    d.SetRenderState(d3d::RS_TEXTUREPERSPECTIVE, 1);
    d.SetRenderState(d3d::RS_SPECULARENABLE, 1);
    d.SetRenderState(d3d::RS_ZENABLE, d3d::ZB_FALSE);
    d.SetTexture(0, texture.get());
    host::D3DViewport vp;
    vp.width = kW;
    vp.height = kH;
    d.SetViewport(vp);
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c) {
        const float x0 = float(c * kChip), y0 = float(r * kChip), x1 = x0 + kChip, y1 = y0 + kChip;
        const uint32_t diffuse = kDiffuse;
        const auto base = uint16_t(vertices.size());
        vertices.push_back({x0, y1, 0, 1, diffuse, 0xFF000000u, 0, 1});
        vertices.push_back({x0, y0, 0, 1, diffuse, 0xFF000000u, 0, 0});
        vertices.push_back({x1, y1, 0, 1, diffuse, 0xFF000000u, 1, 1});
        vertices.push_back({x1, y0, 0, 1, diffuse, 0xFF000000u, 1, 0});
        for (int k : {0, 1, 2, 1, 3, 2}) indices.push_back(uint16_t(base + k));
      }
    const auto tf = is16 ? PIXMAN_r5g6b5 : PIXMAN_x8r8g8b8;
    pixTarget = pixman_image_create_bits(tf, kW, kH, reinterpret_cast<uint32_t*>(target->Row(0)), target->Pitch());
    host::Surface& texels = is16 ? *wideTexture : *texture;
    pixOpaque = pixman_image_create_bits(PIXMAN_x8r8g8b8, kChip, kChip, reinterpret_cast<uint32_t*>(texels.Row(0)),
                                         texels.Pitch());
    premultiplied = std::make_unique<host::Surface>(kChip, kChip, host::PixelFormat::A8R8G8B8, host::MemoryKind::System);
    for (int y = 0; y < kChip; ++y)
      for (int x = 0; x < kChip; ++x) {
        const uint32_t t = texels.GetRaw(x, y), a = t >> 24;
        uint32_t p = a << 24;
        for (int k = 0; k < 3; ++k) p |= ((t >> (8 * k) & 0xFF) * a + 127) / 255 << (8 * k);
        premultiplied->PutRaw(x, y, p);
      }
    pixTexture = pixman_image_create_bits(PIXMAN_a8r8g8b8, kChip, kChip,
                                          reinterpret_cast<uint32_t*>(premultiplied->Row(0)), premultiplied->Pitch());
    const uint16_t alpha = uint16_t((kDiffuse >> 24) * 0x101);
    const pixman_color_t maskColour{alpha, alpha, alpha, alpha};
    pixMask = pixman_image_create_solid_fill(&maskColour);
  }
  ~Scene() {
    pixman_image_unref(pixTarget);
    pixman_image_unref(pixOpaque);
    pixman_image_unref(pixTexture);
    pixman_image_unref(pixMask);
  }
  // Nearest or bilinear sampling of pixman's texture images. The device samples at pixel
  // centres on whole coordinates with texel centres half a texel in, wrapping: pixman's
  // centres are both half a unit in, so its source moves half a texel back, repeating.
  void PixmanFilter(bool linear) {
    pixman_transform_t t;
    pixman_transform_init_translate(&t, linear ? -pixman_double_to_fixed(0.5) : 0,
                                    linear ? -pixman_double_to_fixed(0.5) : 0);
    for (pixman_image_t* image : {pixOpaque, pixTexture}) {
      pixman_image_set_filter(image, linear ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
      pixman_image_set_transform(image, linear ? &t : nullptr);
      pixman_image_set_repeat(image, linear ? PIXMAN_REPEAT_NORMAL : PIXMAN_REPEAT_NONE);
    }
  }
  // One frame of pixman's chips in blend mode `mode`.
  void PixmanFrame(int mode) {
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c) {
        if (mode == 0)
          pixman_image_composite32(PIXMAN_OP_SRC, pixOpaque, nullptr, pixTarget, 0, 0, 0, 0, c * kChip, r * kChip,
                                   kChip, kChip);
        else
          pixman_image_composite32(mode == 1 ? PIXMAN_OP_OVER : PIXMAN_OP_ADD, pixTexture, pixMask, pixTarget, 0, 0,
                                   0, 0, c * kChip, r * kChip, kChip, kChip);
      }
  }
  std::vector<uint32_t> Pixels() const {
    std::vector<uint32_t> v;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) v.push_back(target->GetRaw(x, y));
    return v;
  }
  void Background() {
    uint32_t seed = 777;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) target->PutRaw(x, y, (seed = seed * 1664525u + 1013904223u) >> 8);
  }
};

Scene& S(bool is16) {
  static Scene s32(false), s16(true);
  return is16 ? s16 : s32;
}

void SetBlend(host::D3DDevice& d, int mode) {
  d.SetRenderState(d3d::RS_ALPHABLENDENABLE, mode != 0);
  d.SetRenderState(d3d::RS_SRCBLEND, d3d::BLEND_SRCALPHA);
  d.SetRenderState(d3d::RS_DESTBLEND, mode == 2 ? d3d::BLEND_ONE : d3d::BLEND_INVSRCALPHA);
}

// Sets the device up for blend mode `mode` and state `states` (0 point, 1 point and Z,
// 2 linear and Z) and begins a scene with a cleared Z buffer.
void BeginDevice(Scene& s, int mode, int states) {
  const bool z = states != 0, linear = states == 2;
  SetBlend(*s.device, mode);
  s.device->SetRenderState(d3d::RS_ZENABLE, z ? d3d::ZB_TRUE : d3d::ZB_FALSE);
  s.device->SetTextureStageState(0, d3d::TSS_MINFILTER, linear ? d3d::TFN_LINEAR : d3d::TFN_POINT);
  s.device->SetTextureStageState(0, d3d::TSS_MAGFILTER, linear ? d3d::TFG_LINEAR : d3d::TFG_POINT);
  s.device->BeginScene();
  // Every chip at depth 0 passes less-or-equal over a cleared buffer.
  s.device->Clear(0, nullptr, d3d::CLEAR_ZBUFFER, 0, 1.0f, 0);
}

bool DeviceFrame(Scene& s) {
  return s.device->DrawIndexedTL(s.vertices.data(), uint32_t(s.vertices.size()), s.indices.data(),
                                 uint32_t(s.indices.size())) == host::D3D_OK;
}

// Channel k (0 blue, 1 green, 2 red) of a target pixel as 8 bits.
int Channel(uint32_t pixel, int k, bool is16) {
  if (!is16) return int(pixel >> (8 * k) & 0xFF);
  const int shift[] = {0, 5, 11}, bits[] = {5, 6, 5};
  const int v = int(pixel >> shift[k] & ((1u << bits[k]) - 1));
  return v << (8 - bits[k]) | v >> (2 * bits[k] - 8);
}

// pixman's bilinear filter works on premultiplied colours and the device's on
// straight ones, so with a blend and the linear filter the two pictures differ
// where neighbouring texels' alphas differ. Those frames are checked against
// this one instead: each pixel the mean of the four texels around its sample
// point (half a texel back on both axes, wrapping), straight, its alpha times
// the diffuse alpha, blended over the background in double precision.
std::vector<uint32_t> StraightLinearReference(Scene& s, int mode) {
  s.Background();
  const std::vector<uint32_t> background = s.Pixels();
  const host::Surface& texels = s.is16 ? *s.wideTexture : *s.texture;
  const double diffuseAlpha = double(kDiffuse >> 24) / 255.0;
  std::vector<uint32_t> out(background.size());
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const int tx = x % kChip, ty = y % kChip;
      double c[4] = {};
      for (int ny : {(ty + kChip - 1) % kChip, ty})
        for (int nx : {(tx + kChip - 1) % kChip, tx}) {
          const uint32_t t = texels.GetRaw(nx, ny);
          for (int k = 0; k < 4; ++k) c[k] += double(t >> (8 * k) & 0xFF) / 4;
        }
      const double a = c[3] / 255.0 * diffuseAlpha;
      const uint32_t bg = background[size_t(y) * kW + size_t(x)];
      uint32_t pixel = 0;
      for (int k = 0; k < 3; ++k) {
        const double d = Channel(bg, k, s.is16);
        const double v = std::min(255.0, c[k] * a + (mode == 2 ? d : d * (1 - a)));
        if (!s.is16) {
          pixel |= uint32_t(std::lround(v)) << (8 * k);
        } else {
          const int shift[] = {0, 5, 11}, bits[] = {5, 6, 5};
          pixel |= uint32_t(std::lround(v * ((1 << bits[k]) - 1) / 255.0)) << shift[k];
        }
      }
      out[size_t(y) * kW + size_t(x)] = pixel;
    }
  return out;
}

// The largest difference of one colour channel between the device's frame
// and pixman's (or the straight reference's), both drawn once over the same
// background (in the target's own channel steps: 8 bits, or 5-6-5).
int LargestDifference(bool is16, int mode, int states) {
  Scene& s = S(is16);
  s.Background();
  BeginDevice(s, mode, states);
  const bool drawn = DeviceFrame(s);
  s.device->EndScene();
  if (!drawn) return 1 << 30;
  const std::vector<uint32_t> device = s.Pixels();
  std::vector<uint32_t> peer;
  if (states == 2 && mode != 0) {
    peer = StraightLinearReference(s, mode);
  } else {
    s.Background();
    s.PixmanFilter(states == 2);
    s.PixmanFrame(mode);
    peer = s.Pixels();
  }
  int largest = 0;
  const int shifts32[] = {0, 8, 16}, masks32[] = {0xFF, 0xFF, 0xFF};
  const int shifts16[] = {0, 5, 11}, masks16[] = {0x1F, 0x3F, 0x1F};
  for (size_t i = 0; i < device.size(); ++i)
    for (int k = 0; k < 3; ++k) {
      const int shift = is16 ? shifts16[k] : shifts32[k], mask = is16 ? masks16[k] : masks32[k];
      const int d = int(device[i] >> shift & uint32_t(mask)) - int(peer[i] >> shift & uint32_t(mask));
      largest = std::max(largest, d < 0 ? -d : d);
    }
  return largest;
}

// Rounding apart (the device blends in single precision, pixman in 8-bit
// steps), the two frames agree within this many steps of a channel.
constexpr int kTolerance = 2;

void BM_Device(benchmark::State& state) {
  const bool is16 = state.range(0) != 0;
  const int mode = int(state.range(1));
  const int states = int(state.range(2));
  Scene& s = S(is16);
  s.Background();
  BeginDevice(s, mode, states);
  for (auto _ : state) {
    if (!DeviceFrame(s)) StopRun("while timing", "the device's draw failed");
    benchmark::ClobberMemory();
  }
  s.device->EndScene();
  state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}

void BM_Pixman(benchmark::State& state) {
  Scene& s = S(state.range(0) != 0);
  const int mode = int(state.range(1));
  s.Background();
  s.PixmanFilter(state.range(2) != 0);
  for (auto _ : state) {
    s.PixmanFrame(mode);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kW * kH);
}

BENCHMARK(BM_Device)->ArgsProduct({{0, 1}, {0, 1, 2}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pixman)->ArgsProduct({{0, 1}, {0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  for (int is16 : {0, 1})
    for (int states : {0, 1, 2})
      for (int mode : {0, 1, 2})
        if (const int d = LargestDifference(is16, mode, states); d > kTolerance)
          CheckBeforeTiming(false, std::to_string(is16 ? 16 : 32) + " bit, blend " + std::to_string(mode) + ", " +
                                       (states == 0 ? "point" : states == 1 ? "point, Z" : "linear, Z") +
                                       ": the device's pixels differ from " +
                                       (states == 2 && mode != 0 ? "the straight reference's" : "pixman's") +
                                       " by up to " + std::to_string(d) + " steps (allowed " +
                                       std::to_string(kTolerance) + ")");
  std::printf("checked before timing: each frame of the device within %d steps of a channel of pixman's\n",
              kTolerance);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\nfull 640 x 480 screen of 16 x 16 chips (one 60 fps frame is 16.7 ms)\n");
  const char* const ops[] = {"SRC ", "OVER", "ADD "};
  for (int is16 : {0, 1})
    for (int z : {0, 1, 2})
      for (int mode : {0, 1, 2}) {
        const double peer = reporter.Seconds("BM_Pixman/" + std::to_string(is16) + "/" + std::to_string(mode) + "/" +
                                             (z == 2 ? "1" : "0"));
        const double ours = reporter.Seconds("BM_Device/" + std::to_string(is16) + "/" + std::to_string(mode) + "/" +
                                             std::to_string(z));
        if (ours <= 0 || peer <= 0) continue;
        char label[160];
        std::snprintf(label, sizeof label, "%2d bit, blend %d, %s: device %7.3f ms  pixman %s %s %7.3f ms  device/pixman",
                      is16 ? 16 : 32, mode, z == 0 ? "point    " : z == 1 ? "point, Z " : "linear, Z", ours * 1e3,
                      ops[mode], z == 2 ? "bilinear" : "nearest ", peer * 1e3);
        PrintComparison(label, ours / peer);
        // A blended full-screen layer with the linear filter and Z should take under 2 ms.
        if (z == 2 && mode == 1) {
          std::snprintf(label, sizeof label, "%2d bit, blend 1, linear, Z: device frame in ms", is16 ? 16 : 32);
          PrintRatio(label, ours * 1e3, 2.0);
        }
      }
  return 0;
}
