// The 32-bit software blitters against pixman on the same surfaces: additive
// blend, 50 % blend and rotate-zoom of a 64 x 64 sprite onto a 640 x 480
// target. Before timing, each pair is checked to give the same pixels.
//
//   additive   ours DrawAddBlend32      pixman ADD (saturating per channel)
//   50 %       ours DrawHalf32          pixman OVER of the sprite premultiplied
//                                       at alpha 128 (colour s >> 1, alpha 0
//                                       where the sprite is 0); d * 127 / 255
//                                       rounded equals d >> 1 for every d
//   rotozoom   ours DrawZoomRot32       pixman OVER, nearest, affine transform
//                                       of the same angle and zoom
//   60 %       ours DrawSpBlend32 at    pixman OVER of the keyed sprite (alpha
//              0.6                      255 inside, 0 outside) through a solid
//                                       60 % mask (timed only: pixman rounds
//                                       where we truncate)
#include <benchmark/benchmark.h>

#include "bench/ratio_reporter.h"
#include <pixman.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "host/video/surface.h"
#include "runtime/platform/image_objects.h"
#include "runtime/platform/screen.h"
#include "runtime/platform/soft_blit.h"

namespace {

constexpr int kW = 640, kH = 480, kSprite = 64, kSlot = 10;
constexpr int kX = 101, kY = 77;

struct Setup {
  std::unique_ptr<host::Surface> target;
  host::Surface* sprite = nullptr;
  std::unique_ptr<host::Surface> premultiplied;  // pixman's 50 % input
  std::unique_ptr<host::Surface> alphaSprite;    // pixman's keyed input
  pixman_image_t* pixTarget = nullptr;
  pixman_image_t* pixSprite = nullptr;
  pixman_image_t* pixPremultiplied = nullptr;
  pixman_image_t* pixAlpha = nullptr;

  Setup() {
    kaDraw::AnalysePixelFormat(0xFF0000, 0xFF00, 0xFF, &kaDraw::ScreenPixelFormat);
    for (int i = 0; i < 450; ++i) kaDraw::SineTable[size_t(i)] = int32_t(std::sin(i * M_PI / 180.0) * 360.0);
    target = std::make_unique<host::Surface>(kW, kH, host::PixelFormat::X8R8G8B8, host::MemoryKind::System);
    auto& obj = kaDraw::DrawObjectTable[kSlot];
    obj.surface = std::make_unique<host::Surface>(kSprite, kSprite, host::PixelFormat::X8R8G8B8,
                                                  host::MemoryKind::System);
    sprite = obj.surface.get();
    premultiplied = std::make_unique<host::Surface>(kSprite, kSprite, host::PixelFormat::A8R8G8B8,
                                                    host::MemoryKind::System);
    alphaSprite = std::make_unique<host::Surface>(kSprite, kSprite, host::PixelFormat::A8R8G8B8,
                                                  host::MemoryKind::System);
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int y = 0; y < kSprite; ++y)
      for (int x = 0; x < kSprite; ++x) {
        // A round sprite: transparent (0) outside the circle.
        const int dx = x - 32, dy = y - 32;
        const uint32_t s = dx * dx + dy * dy < 30 * 30 ? (next() >> 8) & 0xFFFFFF : 0;
        sprite->PutRaw(x, y, s);
        premultiplied->PutRaw(x, y, s ? 0x80000000u | ((s >> 1) & 0x7F7F7Fu) : 0);
        alphaSprite->PutRaw(x, y, s ? 0xFF000000u | s : 0);
      }
    kaDraw::Target = target.get();
    kaDraw::State.clipRect[0] = 0;
    kaDraw::State.clipRect[1] = 0;
    kaDraw::State.clipRect[2] = kW;
    kaDraw::State.clipRect[3] = kH;
    pixTarget = Wrap(PIXMAN_x8r8g8b8, *target);
    pixSprite = Wrap(PIXMAN_x8r8g8b8, *sprite);
    pixPremultiplied = Wrap(PIXMAN_a8r8g8b8, *premultiplied);
    pixAlpha = Wrap(PIXMAN_a8r8g8b8, *alphaSprite);
  }
  ~Setup() {
    for (pixman_image_t* i : {pixTarget, pixSprite, pixPremultiplied, pixAlpha}) pixman_image_unref(i);
    kaDraw::Target = nullptr;
    kaDraw::DrawObjectTable[kSlot].surface.reset();
  }
  static pixman_image_t* Wrap(pixman_format_code_t f, host::Surface& s) {
    return pixman_image_create_bits(f, s.Width(), s.Height(), reinterpret_cast<uint32_t*>(s.Row(0)), s.Pitch());
  }
  void Background() {
    uint32_t seed = 777;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) target->PutRaw(x, y, (seed = seed * 1664525u + 1013904223u) >> 8);
  }
};

Setup& S() {
  static Setup s;
  return s;
}

// The transform pixman needs for our rotate-zoom of the whole sprite into
// the rectangle (kX, kY, kX + 64, kY + 64): destination to source, sampled
// at pixel centres.
void RotoTransform(int angle, float zoom) {
  // The same whole-number sine and cosine (scaled by 360) as ours.
  const int a = ((angle % 360) + 360) % 360;
  const double s = kaDraw::SineTable[size_t(a)] / 360.0, c = kaDraw::SineTable[size_t(a + 90)] / 360.0;
  const double hw = std::trunc(zoom * float(kSprite >> 1)), hh = hw;
  // Our mapping: u = ((1 - c) hw + s hh + c i - s j) / z and v = ((1 - c) hh - s hw + s i + c j) / z,
  // i and j relative to the rectangle. pixman samples at X + 0.5 and takes
  // floor(value - e); two units of e make that our truncation.
  const double m00 = c / zoom, m01 = -s / zoom, m10 = s / zoom, m11 = c / zoom;
  const double e2 = 2.0 / 65536.0;
  const double bx = ((1 - c) * hw + s * hh) / zoom - m00 * (kX + 0.5) - m01 * (kY + 0.5) + e2;
  const double by = ((1 - c) * hh - s * hw) / zoom - m10 * (kX + 0.5) - m11 * (kY + 0.5) + e2;
  pixman_transform_t t;
  pixman_transform_init_identity(&t);
  t.matrix[0][0] = pixman_double_to_fixed(m00);
  t.matrix[0][1] = pixman_double_to_fixed(m01);
  t.matrix[0][2] = pixman_double_to_fixed(bx);
  t.matrix[1][0] = pixman_double_to_fixed(m10);
  t.matrix[1][1] = pixman_double_to_fixed(m11);
  t.matrix[1][2] = pixman_double_to_fixed(by);
  pixman_image_set_transform(S().pixAlpha, &t);
  pixman_image_set_filter(S().pixAlpha, PIXMAN_FILTER_NEAREST, nullptr, 0);
  pixman_image_set_repeat(S().pixAlpha, PIXMAN_REPEAT_NONE);
}

void ResetTransform() { pixman_image_set_transform(S().pixAlpha, nullptr); }

void OursAdd() { kaDraw::DrawAddBlend32(kX, kY, kSlot, 0, 0, kSprite, kSprite); }
void PixmanAdd() {
  pixman_image_composite32(PIXMAN_OP_ADD, S().pixSprite, nullptr, S().pixTarget, 0, 0, 0, 0, kX, kY, kSprite,
                           kSprite);
}
void OursHalf() { kaDraw::DrawHalf32(kX, kY, kSlot, 0, 0, kSprite, kSprite); }
void PixmanHalf() {
  pixman_image_composite32(PIXMAN_OP_OVER, S().pixPremultiplied, nullptr, S().pixTarget, 0, 0, 0, 0, kX, kY,
                           kSprite, kSprite);
}
void OursSpBlend() { kaDraw::DrawSpBlend32(kX, kY, 0.6f, kSlot, 0, 0, kSprite, kSprite); }
pixman_image_t* gMask60 = nullptr;
pixman_image_t* gPlainAlpha = nullptr;  // the keyed sprite without the rotozoom's transform
void PixmanSpBlend() {
  if (!gMask60) {
    const pixman_color_t c{0, 0, 0, uint16_t(0.6 * 65535)};
    gMask60 = pixman_image_create_solid_fill(&c);
    gPlainAlpha = Setup::Wrap(PIXMAN_a8r8g8b8, *S().alphaSprite);
  }
  pixman_image_composite32(PIXMAN_OP_OVER, gPlainAlpha, gMask60, S().pixTarget, 0, 0, 0, 0, kX, kY, kSprite,
                           kSprite);
}
int gAngle = 30;
float gZoom = 0.8f;
void OursRoto() {
  kaDraw::DrawZoomRot32(kX, kY, kX + kSprite, kY + kSprite, gAngle, gZoom, kSlot, 0, 0, kSprite, kSprite);
}
void PixmanRoto() {
  pixman_image_composite32(PIXMAN_OP_OVER, S().pixAlpha, nullptr, S().pixTarget, kX, kY, 0, 0, kX, kY, kSprite,
                           kSprite);
}

// Runs both on the same background and counts the differing pixels (colour
// channels only: pixman's x8 byte is its own).
int Differences(void (*ours)(), void (*theirs)()) {
  S().Background();
  ours();
  std::vector<uint32_t> a(size_t(kW) * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) a[size_t(y) * kW + x] = S().target->GetRaw(x, y) & 0xFFFFFF;
  S().Background();
  theirs();
  int diff = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if ((S().target->GetRaw(x, y) & 0xFFFFFF) != a[size_t(y) * kW + x]) ++diff;
  return diff;
}

void Run(benchmark::State& state, void (*fn)()) {
  S().Background();
  for (auto _ : state) {
    fn();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSprite * kSprite);
}

void BM_OursAdd(benchmark::State& st) { Run(st, OursAdd); }
void BM_PixmanAdd(benchmark::State& st) { Run(st, PixmanAdd); }
void BM_OursHalf(benchmark::State& st) { Run(st, OursHalf); }
void BM_PixmanHalf(benchmark::State& st) { Run(st, PixmanHalf); }
void BM_OursRotoZoom(benchmark::State& st) { Run(st, OursRoto); }
void BM_PixmanRotoZoom(benchmark::State& st) { Run(st, PixmanRoto); }
BENCHMARK(BM_OursAdd);
BENCHMARK(BM_PixmanAdd);
BENCHMARK(BM_OursHalf);
BENCHMARK(BM_PixmanHalf);
void BM_OursSpBlend(benchmark::State& st) { Run(st, OursSpBlend); }
void BM_PixmanSpBlend(benchmark::State& st) { Run(st, PixmanSpBlend); }
BENCHMARK(BM_OursSpBlend);
BENCHMARK(BM_PixmanSpBlend);
BENCHMARK(BM_OursRotoZoom);
BENCHMARK(BM_PixmanRotoZoom);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  S();
  const int addDiff = Differences(OursAdd, PixmanAdd);
  const int halfDiff = Differences(OursHalf, PixmanHalf);
  // Angle 0 at zoom 0.5 maps exactly in both; other angles differ at edges
  // (our sine table is whole numbers scaled by 360).
  gAngle = 0;
  gZoom = 0.5f;
  RotoTransform(gAngle, gZoom);
  const int rotoDiff = Differences(OursRoto, PixmanRoto);
  gAngle = 30;
  gZoom = 0.8f;
  RotoTransform(gAngle, gZoom);
  const int rotoDiff30 = Differences(OursRoto, PixmanRoto);
  std::printf("same pixels: add %s (%d differ), 50%% %s (%d differ), rotozoom 0/0.5 %s (%d differ); "
              "rotozoom 30/0.8: %d of %d sprite pixels differ\n",
              addDiff ? "NO" : "yes", addDiff, halfDiff ? "NO" : "yes", halfDiff, rotoDiff ? "NO" : "yes", rotoDiff,
              rotoDiff30, kSprite * kSprite);

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  auto ratio = [&](const char* what, const char* ours, const char* theirs, bool target) {
    const double a = reporter.seconds[ours], b = reporter.seconds[theirs];
    if (a <= 0 || b <= 0) return;
    std::printf("%-10s ours %8.2f us  pixman %8.2f us  ours/pixman %.2f%s\n", what, a * 1e6, b * 1e6, a / b,
                target ? (a <= b ? "  (target <= 1: met)" : "  (target <= 1: MISSED)") : "");
  };
  std::printf("\n64 x 64 sprite onto 640 x 480, 32 bit\n");
  ratio("additive", "BM_OursAdd", "BM_PixmanAdd", true);
  ratio("50% blend", "BM_OursHalf", "BM_PixmanHalf", true);
  ratio("60% blend", "BM_OursSpBlend", "BM_PixmanSpBlend", true);
  ratio("rotozoom", "BM_OursRotoZoom", "BM_PixmanRotoZoom", true);
  ResetTransform();
  for (pixman_image_t* i : {gMask60, gPlainAlpha})
    if (i) pixman_image_unref(i);
  return 0;
}
